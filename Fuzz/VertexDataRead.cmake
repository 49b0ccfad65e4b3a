# Stored vertex data read from arbitrary bytes through the three stream
# readers, then every channel of every vertex touched.
kavel_add_fuzzer(VertexDataReadFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/VertexDataRead/VertexDataReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/VertexDataRead/corpus LIBS kavel_graphics)
