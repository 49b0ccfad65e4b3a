# Text meshes read from arbitrary bytes through the three stream readers and
# laid out on a static font into their own meshes; the seeds are written by
# MakeTextMeshReadCorpus (normal build) with the engine's own writer.
kavel_add_fuzzer(text_mesh_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/TextMeshRead/TextMeshReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/TextMeshRead/corpus LIBS kavel_ui)
kavel_add_corpus_maker(MakeTextMeshReadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/TextMeshRead/MakeTextMeshReadCorpus.cpp
                       LIBS kavel_ui)
