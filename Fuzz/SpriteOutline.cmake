# Sprite pixels' alpha through outline tracing, simplification and
# triangulation. Each input is a small header (size, threshold, holes, mode,
# extrusion, detail, offset) followed by one alpha byte per pixel.
kavel_add_fuzzer(sprite_outline_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/SpriteOutline/SpriteOutlineFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/SpriteOutline/corpus LIBS kavel_graphics)
