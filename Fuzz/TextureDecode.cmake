# Compressed texture levels from texture files and bundles: every decoder.
kavel_add_fuzzer(texture_decode_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/TextureDecode/TextureDecodeFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/TextureDecode/corpus LIBS kavel_foundation)
