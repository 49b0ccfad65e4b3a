# The JSON library's binary form and its Base64 text.
kavel_add_fuzzer(JsonBinary ${CMAKE_CURRENT_SOURCE_DIR}/JsonBinary/JsonBinaryFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/JsonBinary/corpus LIBS kavel_json)
