# Generated-data cache files of procedural materials read from arbitrary
# bytes. The seeds are written by MakeProceduralCacheFileCorpus (normal build)
# with the cache's own encoder.
kavel_add_fuzzer(ProceduralCacheFileFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ProceduralCacheFile/ProceduralCacheFileFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ProceduralCacheFile/corpus LIBS kavel_procedural)
kavel_add_corpus_maker(MakeProceduralCacheFileCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/ProceduralCacheFile/MakeProceduralCacheFileCorpus.cpp LIBS kavel_procedural)
