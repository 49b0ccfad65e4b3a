# The lighting kit's readers of GI data files (input workspace, cluster albedo
# data, system core, probe-set core, visibility data, RGBX texture): byte 0
# picks the reader. The seeds are written by MakeLightingKitBlobsCorpus
# (normal build) with the kit's data writer.
kavel_add_fuzzer(LightingKitBlobsFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/LightingKitBlobs/LightingKitBlobsFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/LightingKitBlobs/corpus LIBS kavel_lightingkit)
kavel_add_corpus_maker(MakeLightingKitBlobsCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/LightingKitBlobs/MakeLightingKitBlobsCorpus.cpp LIBS kavel_lightingkit)
