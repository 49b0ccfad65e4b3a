# Helpers that keep the per-folder CMake files short: sources are picked up
# by folder, so adding a file needs no CMake edit.

# Collects the C++ sources below DIR, leaving out Tests/ folders.
function(kavel_collect_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  list(FILTER found EXCLUDE REGEX "/Tests/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Library sources compile in batches: most of a small file's compile time is
# spent on the headers it shares with its neighbours. File-local names must
# therefore be unique within a library.
function(kavel_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KAVEL_UNITY_BATCH_SIZE})
  # A batched file is no longer the main file, so GCC would flag every class
  # of it that holds a file-local type.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# The precompiled header shared by the test suites, made once per build tree.
# It is compiled with the suites' own flags, or GCC would refuse it.
function(kavel_test_pch_target)
  if(TARGET kavel_test_pch)
    return()
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/kavel_test_pch.cpp "// precompiled header holder\n")
  add_library(kavel_test_pch OBJECT ${PROJECT_BINARY_DIR}/kavel_test_pch.cpp)
  target_link_libraries(kavel_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_include_directories(kavel_test_pch PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(kavel_test_pch PRIVATE -O1)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(kavel_test_pch PRIVATE -Wno-subobject-linkage)
  endif()
  target_precompile_headers(kavel_test_pch PRIVATE <gtest/gtest.h> <string> <vector>)
endfunction()

# One GoogleTest executable from DIR/Tests/*.cpp, registered with CTest.
# Each test runs in its own process: the engine keeps process-wide state
# (memory manager, main-thread id) that a test may tear down.
function(kavel_add_test_suite name dir)
  if(NOT KAVEL_TESTS)
    return()
  endif()
  # SANITIZED: the suite runs again in the ASan and TSan builds.
  # TSAN_SUPPRESSIONS: a suppressions file its tests get under ThreadSanitizer.
  cmake_parse_arguments(ARG "SANITIZED" "TSAN_SUPPRESSIONS" "LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS "${dir}/Tests/*.cpp")
  if(NOT test_sources)
    return()
  endif()
  add_executable(${name} ${test_sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kavel_newdelete GTest::gtest_main GTest::gmock Threads::Threads atomic)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Test code needs no heavy optimisation (the engine libraries keep theirs),
  # and -O1 roughly halves the compile time of assertion-heavy test files.
  target_compile_options(${name} PRIVATE -O1)
  kavel_unity_build(${name})
  # GoogleTest's headers dominate the compile time of small test files; one
  # precompiled header serves every suite.
  kavel_test_pch_target()
  target_precompile_headers(${name} REUSE_FROM kavel_test_pch)
  set(label unsanitized)
  if(ARG_SANITIZED)
    set(label sanitized)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${label})
  if(ARG_TSAN_SUPPRESSIONS)
    kavel_tsan_suppressions(${name} ${ARG_TSAN_SUPPRESSIONS})
  endif()
endfunction()

# Under ThreadSanitizer, the discovered tests of a suite get the suppressions
# file through their environment. Call after gtest_discover_tests: this
# include must run after the one that lists the tests in <suite>_TESTS.
function(kavel_tsan_suppressions suite file)
  if(NOT KAVEL_TESTS OR NOT KAVEL_TSAN)
    return()
  endif()
  set(tsan_options "suppressions=${file} halt_on_error=1 second_deadlock_stack=1")
  set(tsan_include ${CMAKE_CURRENT_BINARY_DIR}/${suite}_tsan.cmake)
  file(WRITE ${tsan_include}
       "if(${suite}_TESTS)\n"
       "  set_tests_properties(\${${suite}_TESTS} PROPERTIES ENVIRONMENT \"TSAN_OPTIONS=${tsan_options}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${tsan_include})
endfunction()

# A libFuzzer target. Under clang with KAVEL_FUZZ it is a fuzzer; otherwise
# it is built against a small driver that replays the seed corpus, and the
# replay is registered as an ordinary test.
function(kavel_add_fuzzer name source corpus)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(KAVEL_FUZZ)
    add_executable(${name} ${source})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # A short run on the seed corpus; new inputs go to a folder in the build
    # tree so the sources stay untouched.
    set(work_corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus_${name})
    file(MAKE_DIRECTORY ${work_corpus})
    add_test(NAME fuzz_${name} COMMAND ${name} -max_total_time=${KAVEL_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=4096
             ${work_corpus} ${corpus})
  else()
    add_executable(${name} ${source} ${PROJECT_SOURCE_DIR}/Fuzz/ReplayMain.cpp)
    if(KAVEL_TESTS)
      add_test(NAME fuzz_replay_${name} COMMAND ${name} ${corpus})
    endif()
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kavel_newdelete Threads::Threads atomic)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY KAVEL_FUZZERS ${name})
endfunction()
