# The class library's binary reader over a file stream: a sequence of reads,
# chosen by the input's first bytes, of the rest of the input.
kavel_add_fuzzer(binary_reader_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/BinaryReaderScript/BinaryReaderFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/BinaryReaderScript/corpus LIBS kavel_scriptruntime)
