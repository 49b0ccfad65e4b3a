# Whole-file loads into the persistent manager from a fuzzed file on a "mem:/"
# path, through a class made of references and arrays of references. The
# seeds are written by MakePersistentLoadCorpus (normal build) with the tools'
# file builder.
kavel_add_fuzzer(persistent_load_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/PersistentLoad/PersistentLoadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/PersistentLoad/corpus LIBS kavel_foundation)
kavel_add_corpus_maker(MakePersistentLoadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/PersistentLoad/MakePersistentLoadCorpus.cpp)
