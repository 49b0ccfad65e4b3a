# Converting and byte-swapped reads of a test script object, the converting
# one against a fuzzed stored type tree. The script runtime does not compile
# under the fuzz build's clang-14 yet ("Cannot represent a difference across
# sections"), so only ordinary builds make this target, replaying its corpus.
if(NOT KAVEL_FUZZ)
  kavel_add_fuzzer(script_field_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ScriptFieldRead/ScriptFieldReadFuzzer.cpp
                   ${CMAKE_CURRENT_SOURCE_DIR}/ScriptFieldRead/corpus LIBS kavel_scripting)
endif()
