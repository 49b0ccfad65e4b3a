# Compiler flags shared by every target of the project.
add_compile_options(-Wall -Wextra -ffp-contract=off -mcx16)
# lld links the many test, fuzz and benchmark programs in a fraction of the
# time of the default linker.
add_link_options(-fuse-ld=lld)
# Sized deallocation, as GCC has it by default: the engine's global delete
# operators take the size.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fsized-deallocation>)
endif()

# Test code needs no heavy optimisation; the sanitizer builds compile it at
# -O0, where most of their compile time would otherwise go, and without debug
# information (test failures report their own file and line; the libraries
# keep line tables for sanitizer reports). Both sanitizer presets build the
# libraries at -O0 too: optimising instrumented code costs about twice the
# compile time, far more than the test run gives back (at -O0 the
# AddressSanitizer suites take about a tenth longer to run).
set(KAVEL_TEST_OPTIMIZATION "-O1" CACHE STRING "Optimisation flags of test code")
# The environment of every test (NAME=value entries).
set(KAVEL_TEST_ENVIRONMENT "")

if(KAVEL_ASAN AND KAVEL_TSAN)
  message(FATAL_ERROR "KAVEL_ASAN and KAVEL_TSAN cannot be combined")
endif()
if(KAVEL_FUZZ AND NOT (KAVEL_ASAN AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
  message(FATAL_ERROR "KAVEL_FUZZ needs clang and KAVEL_ASAN (use the asan preset)")
endif()
if(KAVEL_ASAN)
  # AddressSanitizer checks every access against its object's bounds, which
  # makes UBSan's costly object-size check redundant.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=object-size -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  # The runtime checks stack use after return only when asked to
  # (detect_stack_use_after_return, off unless set), and no test run asks:
  # the instrumentation for it would be a third of the compile time for
  # code that never runs.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fsanitize-address-use-after-return=never)
  endif()
  add_compile_definitions(KAVEL_SANITIZER_ASAN=1)
  set(KAVEL_TEST_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1" "UBSAN_OPTIONS=print_stacktrace=1")
  # Test code leaves out UBSan's three checks made at every pointer use
  # (null, alignment, pointer-overflow): at -O0 they are a quarter of the
  # compile time of the test objects. The engine libraries and the fuzz
  # targets keep every check; a null dereference in test code still ends the
  # run through AddressSanitizer's signal handler.
  set(KAVEL_TEST_SANITIZER_OPTIONS -fno-sanitize=null,alignment,pointer-overflow)
endif()
if(KAVEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # clang's static runtime brings its own global operators new and delete,
  # which the engine defines itself: take the shared runtime, whose
  # definitions ours override (it starts from the programs' preinit array).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir OUTPUT_VARIABLE runtime_dir
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    add_link_options(-shared-libsan -Wl,-rpath,${runtime_dir})
    add_compile_definitions(KAVEL_TSAN_SHARED_RUNTIME=1)
  endif()
  add_compile_definitions(KAVEL_SANITIZER_TSAN=1)
  set(KAVEL_TSAN_OPTIONS "halt_on_error=1:second_deadlock_stack=1")
endif()
