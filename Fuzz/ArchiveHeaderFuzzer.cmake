kavel_add_fuzzer(ArchiveHeaderFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ArchiveHeaderFuzzer/ArchiveHeaderFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ArchiveHeaderFuzzer/corpus LIBS kavel_foundation)
