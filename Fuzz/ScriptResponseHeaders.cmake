# The script side's response headers: header texts parsed into their
# dictionary, the announced character set chosen and the body decoded in it.
kavel_add_fuzzer(script_response_headers_fuzzer
                 ${CMAKE_CURRENT_SOURCE_DIR}/ScriptResponseHeaders/ScriptResponseHeadersFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ScriptResponseHeaders/corpus LIBS kavel_scriptapi)
