# Serialized files: header and metadata over arbitrary bytes, and stored type
# trees in both forms. The seed corpora are written by the builder in Tools/
# (Tools/Programs/MakeSerializedFileCorpus).
kavel_add_fuzzer(serialized_file_header_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/SerializedFileHeader/SerializedFileHeaderFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/SerializedFileHeader/corpus LIBS kavel_foundation)
kavel_add_fuzzer(serialized_type_tree_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/SerializedTypeTree/SerializedTypeTreeFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/SerializedTypeTree/corpus LIBS kavel_foundation)
