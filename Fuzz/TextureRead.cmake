# Reading the texture classes through the plain, byte-swapped and converting
# readers, then uploading and reading back what was accepted. The seeds are
# written by MakeTextureReadCorpus (normal build) with the tools' texture
# writers; the reproducers of faults found are kept beside them.
kavel_add_fuzzer(texture_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/TextureRead/TextureReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/TextureRead/corpus LIBS kavel_graphics)
kavel_add_corpus_maker(MakeTextureReadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/TextureRead/MakeTextureReadCorpus.cpp)
