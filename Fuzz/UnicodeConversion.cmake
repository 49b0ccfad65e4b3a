# The lenient UTF-8 and UTF-16 conversions over any bytes, read both as UTF-8
# and as 16-bit units into buffers of exactly the promised room: counts stay
# inside it, valid text converts, and text without supplementary characters
# (or surrogates) goes there and back unchanged.
kavel_add_fuzzer(UnicodeConversion ${CMAKE_CURRENT_SOURCE_DIR}/UnicodeConversion/UnicodeConversionFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/UnicodeConversion/corpus LIBS kavel_core)
