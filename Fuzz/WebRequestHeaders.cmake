# The web layer's header set on arbitrary bytes: parsing response header text,
# the name and value checks, setting and formatting. The seeds are written by
# MakeWebRequestHeadersCorpus (normal build).
kavel_add_fuzzer(WebRequestHeaders ${CMAKE_CURRENT_SOURCE_DIR}/WebRequestHeaders/WebRequestHeadersFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/WebRequestHeaders/corpus LIBS kavel_web)
kavel_add_corpus_maker(MakeWebRequestHeadersCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/WebRequestHeaders/MakeWebRequestHeadersCorpus.cpp)
