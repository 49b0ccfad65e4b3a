# Converting and byte-swapped reads of a test script object, the converting
# one against a fuzzed stored type tree.
kavel_add_fuzzer(script_field_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ScriptFieldRead/ScriptFieldReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ScriptFieldRead/corpus LIBS kavel_scripting)
