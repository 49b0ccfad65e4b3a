# Fuzzed asset-bundle archives on a "mem:/" path opened, CRC-checked, mounted
# and loaded as the bundle load operation does. The seeds are written by
# MakeBundleLoadCorpus (normal build) with the tools' builders.
kavel_add_fuzzer(bundle_load_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/BundleLoad/BundleLoadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/BundleLoad/corpus LIBS kavel_foundation)
kavel_add_corpus_maker(MakeBundleLoadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/BundleLoad/MakeBundleLoadCorpus.cpp)
