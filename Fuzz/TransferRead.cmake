# Reading a test object through the three stream readers, the converting one
# against a fuzzed stored type tree.
kavel_add_fuzzer(transfer_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/TransferRead/TransferReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/TransferRead/corpus LIBS kavel_foundation)
