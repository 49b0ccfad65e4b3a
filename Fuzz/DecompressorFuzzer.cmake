kavel_add_fuzzer(DecompressorFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/DecompressorFuzzer/DecompressorFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/DecompressorFuzzer/corpus LIBS kavel_foundation)
