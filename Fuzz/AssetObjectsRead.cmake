# Reading an asset bundle's table of contents, the resource manager and
# preload data through the three stream readers, the converting one against a
# fuzzed stored type tree.
kavel_add_fuzzer(asset_objects_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/AssetObjectsRead/AssetObjectsReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/AssetObjectsRead/corpus LIBS kavel_foundation)
