# Reading the texture classes through the plain, byte-swapped and converting
# readers, then uploading and reading back what was accepted.
kavel_add_fuzzer(texture_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/TextureRead/TextureReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/TextureRead/corpus LIBS kavel_graphics)
