# The connect client's persistent values and the legacy user-id search on
# arbitrary text.
kavel_add_fuzzer(persistent_values_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/PersistentValues/PersistentValuesFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/PersistentValues/corpus LIBS kavel_cloud)
