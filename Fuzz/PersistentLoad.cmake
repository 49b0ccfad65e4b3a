# Whole-file loads into the persistent manager from a fuzzed file on a "mem:/"
# path, through a class made of references and arrays of references. The
# seeds are written by MakePersistentLoadCorpus (normal build) with the tools'
# file builder.
kavel_add_fuzzer(persistent_load_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/PersistentLoad/PersistentLoadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/PersistentLoad/corpus LIBS kavel_foundation)
if(NOT KAVEL_FUZZ)
  add_executable(MakePersistentLoadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/PersistentLoad/MakePersistentLoadCorpus.cpp)
  target_link_libraries(MakePersistentLoadCorpus PRIVATE kavel_tools kavel_newdelete Threads::Threads atomic)
  target_include_directories(MakePersistentLoadCorpus PRIVATE ${PROJECT_SOURCE_DIR})
endif()
