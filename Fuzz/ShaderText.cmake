# Shader text as shader assets carry it: lexer and parser.
kavel_add_fuzzer(ShaderTextFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ShaderText/ShaderTextFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ShaderText/corpus LIBS kavel_graphics)
