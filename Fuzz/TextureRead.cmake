# Reading the texture classes through the plain, byte-swapped and converting
# readers, then uploading and reading back what was accepted. A readable
# texture stored without bytes gets a zero-filled block of its described size
# (up to 2 GiB), beyond the fuzzer's allocation limit, so CI replays the seeds
# only.
kavel_add_fuzzer(texture_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/TextureRead/TextureReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/TextureRead/corpus SEEDS_ONLY LIBS kavel_graphics)
