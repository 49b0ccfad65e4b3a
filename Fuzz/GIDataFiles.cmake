# The realtime GI data file readers: fuzzed bytes as each of the eight kinds
# of file of one system and probe set, read from a memory folder through the
# engine's stream. The seeds (every kind of a small system and a probe set)
# are written by MakeGIDataFilesCorpus with the GI data writer.
kavel_add_fuzzer(GIDataFilesFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GIDataFiles/GIDataFilesFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GIDataFiles/corpus LIBS kavel_gi)
kavel_add_corpus_maker(MakeGIDataFilesCorpus ${CMAKE_CURRENT_SOURCE_DIR}/GIDataFiles/MakeGIDataFilesCorpus.cpp
                       LIBS kavel_tools)
