# PNG and JPEG files through both decoders and the texture load. The seeds
# (small, interlaced, palette, progressive and truncated files) were written
# with libpng and libjpeg's compressor.
kavel_add_fuzzer(image_decode_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ImageDecode/ImageDecodeFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ImageDecode/corpus LIBS kavel_graphics)
