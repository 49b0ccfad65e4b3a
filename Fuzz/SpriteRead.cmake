# Sprites read from arbitrary bytes through the three stream readers, then
# awakened, queried and rebuilt from their stored rectangle on a small
# readable texture. The seeds are written by MakeSpriteReadCorpus (normal
# build) with the engine's own writer.
kavel_add_fuzzer(SpriteReadFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/SpriteRead/SpriteReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/SpriteRead/corpus LIBS kavel_graphics)
kavel_add_corpus_maker(MakeSpriteReadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/SpriteRead/MakeSpriteReadCorpus.cpp
                       LIBS kavel_graphics)
