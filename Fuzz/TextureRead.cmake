# Reading the texture classes through the plain, byte-swapped and converting
# readers, then uploading and reading back what was accepted. The readers
# allocate the block a texture's stored sizes describe (up to 2 GiB) before its
# bytes arrive, and a readable texture stored without bytes keeps that block
# zero-filled: beyond the fuzzer's allocation limit, so CI replays the seeds
# only. The seeds are written by MakeTextureReadCorpus (normal build) with the
# tools' texture writers.
kavel_add_fuzzer(texture_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/TextureRead/TextureReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/TextureRead/corpus SEEDS_ONLY LIBS kavel_graphics)
kavel_add_corpus_maker(MakeTextureReadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/TextureRead/MakeTextureReadCorpus.cpp)
