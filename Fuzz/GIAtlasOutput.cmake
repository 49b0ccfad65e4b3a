# The realtime GI output blocks: fuzzed atlas sizes and system offsets of a
# scene mapping over one loaded system, with the kit's writes of its output
# rows into the blocks, the RGBX copy, the upload and the publication. The
# seeds are written by MakeGIAtlasOutputCorpus.
kavel_add_fuzzer(GIAtlasOutputFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GIAtlasOutput/GIAtlasOutputFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GIAtlasOutput/corpus LIBS kavel_gi kavel_tools)
kavel_add_corpus_maker(MakeGIAtlasOutputCorpus ${CMAKE_CURRENT_SOURCE_DIR}/GIAtlasOutput/MakeGIAtlasOutputCorpus.cpp
                       LIBS kavel_tools)
