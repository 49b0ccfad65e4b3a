# Response header lines as a transfer hands them over, and the credentials
# taken out of request URLs.
kavel_add_fuzzer(HttpResponseHeaders ${CMAKE_CURRENT_SOURCE_DIR}/HttpResponseHeaders/HttpResponseHeadersFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/HttpResponseHeaders/corpus LIBS kavel_platform_http)
