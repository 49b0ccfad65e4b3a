# A scene's lightmap settings, with its GI scene mapping, read from arbitrary
# bytes through the plain, byte-swapped and converting readers, then looked up
# as the lighting code does. The seeds are written by
# MakeLightmapSettingsReadCorpus (normal build) with the data tool's writer.
kavel_add_fuzzer(LightmapSettingsRead ${CMAKE_CURRENT_SOURCE_DIR}/LightmapSettingsRead/LightmapSettingsReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/LightmapSettingsRead/corpus LIBS kavel_graphics)
kavel_add_corpus_maker(MakeLightmapSettingsReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/LightmapSettingsRead/MakeLightmapSettingsReadCorpus.cpp LIBS kavel_tools)
