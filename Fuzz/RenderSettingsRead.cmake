# A scene's render settings read from arbitrary bytes through the plain,
# byte-swapped and converting readers, then repaired and used. The seeds are
# written by MakeRenderSettingsReadCorpus (normal build) with the data tool's
# writer.
kavel_add_fuzzer(RenderSettingsRead ${CMAKE_CURRENT_SOURCE_DIR}/RenderSettingsRead/RenderSettingsReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/RenderSettingsRead/corpus LIBS kavel_graphics)
kavel_add_corpus_maker(MakeRenderSettingsReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/RenderSettingsRead/MakeRenderSettingsReadCorpus.cpp LIBS kavel_tools)
