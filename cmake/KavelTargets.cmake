# Helpers that keep the per-folder CMake files short: sources are picked up
# by folder, so adding a file needs no CMake edit.

# Names the Debian package that provides a requirement of the build, beside
# the requirement. Configuring fails when scripts/packages (what
# scripts/setup installs) does not list it.
function(kavel_debian_package)
  file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/packages lines REGEX "^[^#]")
  set(listed)
  foreach(line ${lines})
    string(REGEX MATCH "^[^ ]+" name "${line}")
    list(APPEND listed ${name})
  endforeach()
  foreach(package ${ARGN})
    if(NOT package IN_LIST listed)
      message(FATAL_ERROR "The build needs the Debian package ${package}, which scripts/packages does not list")
    endif()
  endforeach()
endfunction()

# Collects the C++ sources below DIR, leaving out Tests/ folders.
function(kavel_collect_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  list(FILTER found EXCLUDE REGEX "/Tests/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Sources compile in batches: most of a small file's compile time is spent on
# the headers it shares with its neighbours. File-local names must therefore
# be unique within a library.
function(kavel_batch_sources target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KAVEL_BATCH_SIZE})
  # A batched file is no longer the main file, so GCC would flag every class
  # of it that holds a file-local type.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# The precompiled headers of library and program code, made once per build
# tree: the standard headers that most sources include, which would otherwise
# be parsed again by every batch of every library. Script code has its own
# (a header serves only code compiled with its options).
#   kavel_library_pch_target(<name> [NO_COVERAGE] <compile options>...)
function(kavel_library_pch_target name)
  if(TARGET ${name})
    return()
  endif()
  cmake_parse_arguments(ARG "NO_COVERAGE" "" "" ${ARGN})
  file(WRITE ${PROJECT_BINARY_DIR}/${name}.cpp "// precompiled header holder\n")
  add_library(${name} OBJECT ${PROJECT_BINARY_DIR}/${name}.cpp)
  kavel_batch_sources(${name})
  target_compile_options(${name} PRIVATE ${ARG_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES KAVEL_PCH_OPTIONS "${ARG_UNPARSED_ARGUMENTS}")
  if(KAVEL_FUZZ AND NOT ARG_NO_COVERAGE)
    kavel_fuzz_coverage(${name})
  endif()
  target_precompile_headers(${name} PRIVATE <algorithm> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
                            <cstring> <functional> <limits> <map> <memory> <mutex> <new> <set> <string> <thread>
                            <type_traits> <utility> <vector>)
  # clang stamps the header with its build time otherwise, so every build
  # tree's header differs and ccache can reuse none of the objects.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

# A library or program compiled in batches over a shared precompiled header.
#   kavel_batch_build(<target> [SCRIPT_CODE])
# SCRIPT_CODE marks script-side code, which wraps on integer overflow as the
# script language does. A header compiled for coverage serves only code
# compiled for coverage, so the fuzz build instruments every such target (the
# fuzzers read through most of them anyway) until kavel_fuzz_coverage_only_in
# takes it off those that the fuzz program does not link.
function(kavel_batch_build target)
  cmake_parse_arguments(ARG "SCRIPT_CODE" "" "" ${ARGN})
  kavel_batch_sources(${target})
  if(KAVEL_FUZZ)
    kavel_fuzz_coverage(${target})
    set_property(GLOBAL APPEND PROPERTY KAVEL_BATCH_BUILT ${target})
  endif()
  if(ARG_SCRIPT_CODE)
    target_compile_options(${target} PRIVATE -fwrapv)
    kavel_library_pch_target(kavel_script_pch -fwrapv)
    target_precompile_headers(${target} REUSE_FROM kavel_script_pch)
  else()
    kavel_library_pch_target(kavel_library_pch)
    target_precompile_headers(${target} REUSE_FROM kavel_library_pch)
  endif()
endfunction()

# The data builders (Tools/) write the fixtures of many suites, and the Data
# folder of every player process the suites start, a field and often a byte
# at a time; compiled like the engine at -O0, the sanitizer suites spent
# about half of such a process's time in them. The sanitizer builds compile
# them with KAVEL_DATA_BUILDER_OPTIMIZATION instead (still instrumented, with
# the same line tables), over a precompiled header of their own, since a
# header serves only code compiled with its options.
#   kavel_optimise_data_builders(<library>...)
set(KAVEL_DATA_BUILDER_OPTIMIZATION "" CACHE STRING "Optimisation flags of the data builders (empty: as the engine)")
function(kavel_optimise_data_builders)
  if(NOT KAVEL_DATA_BUILDER_OPTIMIZATION)
    return()
  endif()
  foreach(lib ${ARGN})
    target_compile_options(${lib} PRIVATE ${KAVEL_DATA_BUILDER_OPTIMIZATION})
    get_target_property(reused ${lib} PRECOMPILE_HEADERS_REUSE_FROM)
    if(reused)
      kavel_library_pch_target(kavel_data_builder_pch ${KAVEL_DATA_BUILDER_OPTIMIZATION})
      set_target_properties(${lib} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM kavel_data_builder_pch)
    endif()
  endforeach()
endfunction()

# The engine code that every play keeps busy, compiled at -O0 like the rest,
# took a large share of the sanitizer suites' plays: the allocator behind
# every new and delete, the object map behind every instance ID lookup, the
# canvas batching of every frame, and the audio kit, whose mixer thread
# mixes at the clock's pace beside every play (so the slower a loaded
# machine runs the play, the more it mixes). The sanitizer builds compile
# those sources with KAVEL_DATA_BUILDER_OPTIMIZATION too (still
# instrumented, with the same line tables), each alone and without the
# precompiled header, which serves only code compiled with the engine's
# options.
#   kavel_optimise_hot_sources(<target> <sources>...)
function(kavel_optimise_hot_sources target)
  if(NOT KAVEL_DATA_BUILDER_OPTIMIZATION)
    return()
  endif()
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES
    COMPILE_OPTIONS "${KAVEL_DATA_BUILDER_OPTIMIZATION}" SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Test files batch by their place among all of their folder's test files, in
# every build: the ThreadSanitizer build, which compiles only some of them,
# then batches each file with some of its usual neighbours and never with
# others, so a clash of file-local names shows in every build or in none.
function(kavel_batch_build_by_place target all_sources)
  kavel_batch_sources(${target})
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  set(place 0)
  foreach(f ${all_sources})
    set(group 0)
    if(KAVEL_TEST_BATCH_SIZE GREATER 0)
      math(EXPR group "${place} / ${KAVEL_TEST_BATCH_SIZE}")
    endif()
    set_source_files_properties(${f} PROPERTIES UNITY_GROUP "${target}_${group}")
    math(EXPR place "${place} + 1")
  endforeach()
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
  target_compile_options(kavel_test_pch PRIVATE ${KAVEL_TEST_OPTIMIZATION} ${KAVEL_TEST_SANITIZER_OPTIONS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(kavel_test_pch PRIVATE -Wno-subobject-linkage)
  endif()
  target_precompile_headers(kavel_test_pch PRIVATE <gtest/gtest.h> <string> <vector>)
  # clang stamps the header with its build time otherwise, so every build
  # tree's header differs and ccache can reuse none of the suites' objects.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(kavel_test_pch PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

# One GoogleTest executable from DIR/Tests/*.cpp, registered with CTest.
#   kavel_add_test_suite(<name> <dir> LIBS <libraries>
#                        [THREADED <test files>] [SUPPORT <test files>])
# THREADED names the files (in DIR/Tests) whose tests start threads, directly
# or through the engine. ThreadSanitizer builds and runs exactly those files,
# with the SUPPORT files they need (helpers, and test files that declare
# classes or images the threaded ones use); every other
# build fails a test that starts a thread outside them, so a threaded test
# cannot miss ThreadSanitizer.
function(kavel_add_test_suite name dir)
  if(NOT KAVEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "LIBS;THREADED;SUPPORT" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS "${dir}/Tests/*.cpp")
  if(NOT test_sources)
    return()
  endif()
  list(SORT test_sources)
  set(all_test_sources ${test_sources})
  foreach(f ${ARG_THREADED} ${ARG_SUPPORT})
    if(NOT EXISTS ${dir}/Tests/${f})
      message(FATAL_ERROR "${name}: ${f} is declared but ${dir}/Tests/${f} does not exist")
    endif()
  endforeach()
  if(KAVEL_TSAN)
    if(NOT ARG_THREADED)
      return()
    endif()
    list(TRANSFORM ARG_THREADED PREPEND ${dir}/Tests/ OUTPUT_VARIABLE threaded_sources)
    list(TRANSFORM ARG_SUPPORT PREPEND ${dir}/Tests/ OUTPUT_VARIABLE support_sources)
    set(test_sources ${threaded_sources} ${support_sources})
  endif()
  add_executable(${name} ${test_sources})
  kavel_add_to_tests(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kavel_newdelete kavel_testsupport Threads::Threads atomic)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Test code needs no heavy optimisation (the engine libraries keep theirs).
  target_compile_options(${name} PRIVATE ${KAVEL_TEST_OPTIMIZATION} ${KAVEL_TEST_SANITIZER_OPTIONS})
  kavel_batch_build_by_place(${name} "${all_test_sources}")
  # GoogleTest's headers dominate the compile time of small test files; one
  # precompiled header serves every suite.
  kavel_test_pch_target()
  target_precompile_headers(${name} REUSE_FROM kavel_test_pch)

  # The suite runs whole in one process: a process per test would spend most
  # of the run starting processes. Tests that need a process of their own
  # start one (TestSupport/FreshProcess.h).
  set(environment ${KAVEL_TEST_ENVIRONMENT})
  if(KAVEL_TSAN)
    list(APPEND environment "TSAN_OPTIONS=${KAVEL_TSAN_OPTIONS}")
  else()
    string(REPLACE ";" "," threaded "${ARG_THREADED}")
    list(APPEND environment "KAVEL_THREADED_FILES=${threaded}")
  endif()
  set(labels suite)
  if(ARG_THREADED)
    list(APPEND labels threaded)
  endif()
  # A long suite runs as SHARDS tests of its own, a share of its tests each,
  # so the shares run side by side; ${name}_TESTS names them for the caller.
  if(ARG_SHARDS)
    set(tests)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}_${shard} COMMAND ${name} --gtest_brief=1)
      set_tests_properties(${name}_${shard} PROPERTIES TIMEOUT 1200 LABELS "${labels}" ENVIRONMENT
        "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
      list(APPEND tests ${name}_${shard})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 1200 LABELS "${labels}" ENVIRONMENT "${environment}")
    set(tests ${name})
  endif()
  set(${name}_TESTS ${tests} PARENT_SCOPE)
endfunction()

# kavel_tests builds every program that a test of this build runs.
function(kavel_add_to_tests target)
  if(NOT TARGET kavel_tests)
    add_custom_target(kavel_tests)
  endif()
  add_dependencies(kavel_tests ${target})
endfunction()

# A libFuzzer target. All targets link into one program, kavel_fuzz (made in
# Fuzz/CMakeLists.txt), so the big libraries are linked once however many
# targets there are; a link named after each target stands beside the
# program, which runs the target its name says. The targets' sources compile
# in batches like a library's (a file made here gives each entry point a name
# of its own), so file-local names must be unique among the fuzz sources.
# With KAVEL_FUZZ (the clang AddressSanitizer build) the program is a fuzzer,
# each target runs briefly on its seed corpus as a test, and the libraries it
# fuzzes get coverage instrumentation; otherwise it is built with a small
# driver that replays the seed corpus as an ordinary test.
function(kavel_add_fuzzer name source corpus)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(KAVEL_TSAN)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(entry ${PROJECT_BINARY_DIR}/Fuzz/Entries/${id}.cpp)
  file(CONFIGURE OUTPUT ${entry} CONTENT
"// Made by kavel_add_fuzzer: the target's entry point under a name of its own.
#define LLVMFuzzerTestOneInput KavelFuzzTarget_${id}
#include \"${source}\"
#undef LLVMFuzzerTestOneInput
")
  set_property(GLOBAL APPEND PROPERTY KAVEL_FUZZ_ENTRIES ${entry})
  set_property(GLOBAL APPEND PROPERTY KAVEL_FUZZ_LIBS ${ARG_LIBS})
  set(program $<TARGET_FILE_DIR:kavel_fuzz>/${name})
  if(KAVEL_FUZZ)
    # The targets' own code is instrumented too (Fuzz/CMakeLists.txt): the
    # program takes each inline function from whichever object comes first,
    # and an uninstrumented copy would hide its coverage.
    foreach(lib ${ARG_LIBS})
      kavel_fuzz_coverage(${lib})
    endforeach()
    # New inputs go to a folder in the build tree so the sources stay
    # untouched.
    set(work_corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus_${name})
    file(MAKE_DIRECTORY ${work_corpus})
    set(test_name fuzz_${name})
    set(run -max_total_time=${KAVEL_FUZZ_SECONDS})
    add_test(NAME ${test_name} COMMAND ${program} ${run} -timeout=10
             -rss_limit_mb=2048 -malloc_limit_mb=1024
             ${work_corpus} ${corpus})
  else()
    set(test_name fuzz_replay_${name})
    if(KAVEL_TESTS)
      add_test(NAME ${test_name} COMMAND ${program} ${corpus})
    endif()
  endif()
  if(TEST ${test_name})
    set_tests_properties(${test_name} PROPERTIES LABELS fuzz ENVIRONMENT "${KAVEL_TEST_ENVIRONMENT}")
  endif()
  set_property(GLOBAL APPEND PROPERTY KAVEL_FUZZERS ${name})
endfunction()

# Coverage instrumentation is a fifth of the compile time of an instrumented
# batch and most of its object size, and serves only code that runs in the
# fuzz program: once every target is declared, the batch-built targets that
# PROGRAM does not link (script-side code, the iOS layer) lose it and take a
# precompiled header without it.
function(kavel_fuzz_coverage_only_in program)
  if(NOT KAVEL_FUZZ OR NOT TARGET ${program})
    return()
  endif()
  set(linked)
  set(queue ${program})
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST linked OR NOT TARGET ${t})
      continue()
    endif()
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    list(APPEND linked ${t})
    get_target_property(deps ${t} LINK_LIBRARIES)
    if(deps)
      list(FILTER deps EXCLUDE REGEX "^::@")
      list(APPEND queue ${deps})
    endif()
  endwhile()
  get_property(batched GLOBAL PROPERTY KAVEL_BATCH_BUILT)
  foreach(t ${batched})
    if(t IN_LIST linked)
      continue()
    endif()
    get_target_property(options ${t} COMPILE_OPTIONS)
    list(REMOVE_ITEM options -fsanitize=fuzzer-no-link)
    set_target_properties(${t} PROPERTIES COMPILE_OPTIONS "${options}" KAVEL_FUZZ_COVERAGE OFF)
    get_target_property(pch ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(pch)
      get_target_property(pch_options ${pch} KAVEL_PCH_OPTIONS)
      if(NOT pch_options)
        set(pch_options)
      endif()
      kavel_library_pch_target(${pch}_uncovered NO_COVERAGE ${pch_options})
      set_target_properties(${t} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${pch}_uncovered)
    endif()
  endforeach()
endfunction()

# Coverage instrumentation for a library that a fuzzer reads through, once.
function(kavel_fuzz_coverage lib)
  get_property(done TARGET ${lib} PROPERTY KAVEL_FUZZ_COVERAGE)
  if(NOT done)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    set_property(TARGET ${lib} PROPERTY KAVEL_FUZZ_COVERAGE ON)
  endif()
endfunction()
