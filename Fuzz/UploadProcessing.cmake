# Texture data converted for the upload (scaled main images, edge-extended and
# block-copied alternates) with the sizes damaged files can give. The seeds
# were written by hand from the header layout in the source.
kavel_add_fuzzer(upload_processing_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/UploadProcessing/UploadProcessingFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/UploadProcessing/corpus LIBS kavel_graphics)
