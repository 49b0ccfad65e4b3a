# Streamed archive conversion in random pieces, threaded and not; the seeds
# are written by MakeArchiveConverterCorpus (normal build) with the tools'
# archive builder.
kavel_add_fuzzer(ArchiveConverterFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ArchiveConverterFuzzer/ArchiveConverterFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ArchiveConverterFuzzer/corpus LIBS kavel_foundation)
if(NOT KAVEL_FUZZ)
  add_executable(MakeArchiveConverterCorpus
                 ${CMAKE_CURRENT_SOURCE_DIR}/ArchiveConverterFuzzer/MakeArchiveConverterCorpus.cpp)
  target_link_libraries(MakeArchiveConverterCorpus PRIVATE kavel_tools kavel_newdelete Threads::Threads atomic)
  target_include_directories(MakeArchiveConverterCorpus PRIVATE ${PROJECT_SOURCE_DIR})
endif()
