# JSON text through the JSON library's reader and both writers.
kavel_add_fuzzer(JsonText ${CMAKE_CURRENT_SOURCE_DIR}/JsonText/JsonTextFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/JsonText/corpus LIBS kavel_json)
