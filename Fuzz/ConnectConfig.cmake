# The remote configuration's ApplyJson on arbitrary text and the dispatch
# settings built from it; the seeds are written by MakeConnectConfigCorpus
# (normal build).
kavel_add_fuzzer(ConnectConfig ${CMAKE_CURRENT_SOURCE_DIR}/ConnectConfig/ConnectConfigFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ConnectConfig/corpus LIBS kavel_cloud)
kavel_add_corpus_maker(MakeConnectConfigCorpus ${CMAKE_CURRENT_SOURCE_DIR}/ConnectConfig/MakeConnectConfigCorpus.cpp)
