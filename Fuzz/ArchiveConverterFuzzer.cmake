# Streamed archive conversion in random pieces, threaded and not; the seeds
# are written by MakeArchiveConverterCorpus (normal build) with the tools'
# archive builder.
kavel_add_fuzzer(ArchiveConverterFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ArchiveConverterFuzzer/ArchiveConverterFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ArchiveConverterFuzzer/corpus LIBS kavel_foundation)
kavel_add_corpus_maker(MakeArchiveConverterCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/ArchiveConverterFuzzer/MakeArchiveConverterCorpus.cpp)
