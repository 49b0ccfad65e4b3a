# The player's command line: the stand-in's options and the engine's queries.
kavel_add_fuzzer(command_line_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/CommandLine/CommandLineFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/CommandLine/corpus LIBS kavel_platform_system kavel_foundation)
