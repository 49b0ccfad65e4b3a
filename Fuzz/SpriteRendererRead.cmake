# Sprite renderers read from arbitrary bytes through the three stream
# readers, then woken, bounded, filled into a node and drawn with a sprite.
# The seeds are written by MakeSpriteRendererReadCorpus (normal build) with
# the engine's own writer.
kavel_add_fuzzer(SpriteRendererReadFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/SpriteRendererRead/SpriteRendererReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/SpriteRendererRead/corpus LIBS kavel_graphics)
kavel_add_corpus_maker(MakeSpriteRendererReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/SpriteRendererRead/MakeSpriteRendererReadCorpus.cpp LIBS kavel_graphics)
