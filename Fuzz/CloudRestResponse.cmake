# The REST client's parse of arbitrary response header texts and error
# texts; the seeds are written by MakeCloudRestResponseCorpus (normal build).
kavel_add_fuzzer(CloudRestResponse ${CMAKE_CURRENT_SOURCE_DIR}/CloudRestResponse/CloudRestResponseFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/CloudRestResponse/corpus LIBS kavel_cloud)
kavel_add_corpus_maker(MakeCloudRestResponseCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/CloudRestResponse/MakeCloudRestResponseCorpus.cpp)
