# Converting and byte-swapped reads of a test script object, the converting
# one against a fuzzed stored type tree, and the UI toolkit's event system
# and event trigger the same way; the script runtime that holds the
# managed strings, arrays and lists is instrumented too; GUI styles are read
# through the immediate-mode GUI of the UI library. The seeds of the input
# field, the raw image, the shadow and the physics raycaster are written by
# MakeScriptFieldReadCorpus (normal build).
kavel_add_fuzzer(script_field_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ScriptFieldRead/ScriptFieldReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ScriptFieldRead/corpus LIBS kavel_scripting kavel_scriptruntime kavel_uitoolkit kavel_ui)
kavel_add_corpus_maker(MakeScriptFieldReadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/ScriptFieldRead/MakeScriptFieldReadCorpus.cpp
                       LIBS kavel_scripting kavel_scriptruntime kavel_uitoolkit kavel_ui)
if(KAVEL_FUZZ)
  # clang-14 cannot emit the function sanitizer's per-function type data next
  # to the coverage instrumentation in the runtime ("Cannot represent a
  # difference across sections"); that one check is left out of the runtime
  # in the fuzz build, every other check stays.
  target_compile_options(kavel_scriptruntime PRIVATE -fno-sanitize=function)
  # The same holds for the UI toolkit's batches once they are instrumented.
  target_compile_options(kavel_uitoolkit PRIVATE -fno-sanitize=function)
endif()
