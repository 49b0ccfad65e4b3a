# The right-to-left fixer over any UTF-16 text, with each of its four option
# pairs: no crash, never longer than its input, and no U+0000 or U+FFFF that
# the input did not hold.
kavel_add_fuzzer(RtlTextFix ${CMAKE_CURRENT_SOURCE_DIR}/RtlTextFix/RtlTextFixFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/RtlTextFix/corpus LIBS kavel_localization)
