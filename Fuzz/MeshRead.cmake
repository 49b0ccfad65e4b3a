# Meshes read from arbitrary bytes through the three stream readers, raw and
# compressed, then bounded and uploaded to a recording device. The seeds are
# written by MakeMeshReadCorpus (normal build) with the engine's own writer.
kavel_add_fuzzer(MeshReadFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/MeshRead/MeshReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/MeshRead/corpus LIBS kavel_graphics)
kavel_add_corpus_maker(MakeMeshReadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/MeshRead/MakeMeshReadCorpus.cpp
                       LIBS kavel_graphics)
