# Materials read from arbitrary bytes through the three stream readers, then
# woken and used as renderers and scripts use them. The seeds are written by
# MakeMaterialReadCorpus (normal build) with the tools' field writer.
kavel_add_fuzzer(MaterialReadFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/MaterialRead/MaterialReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/MaterialRead/corpus LIBS kavel_graphics)
kavel_add_corpus_maker(MakeMaterialReadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/MaterialRead/MakeMaterialReadCorpus.cpp)
