# The download cache's "__info" texts (entry and cache forms) from fuzzed
# bytes on a "mem:/" path.
kavel_add_fuzzer(bundle_cache_info_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/BundleCacheInfo/BundleCacheInfoFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/BundleCacheInfo/corpus LIBS kavel_foundation)
