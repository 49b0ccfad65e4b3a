# Mesh filters, mesh renderers and trail renderers read from arbitrary bytes
# through the three stream readers, then woken and bounded against a
# two-sub-mesh mesh; trails also record points and build their strips. The
# seeds are written by MakeMeshComponentsReadCorpus (normal build) with the
# engine's own writer.
kavel_add_fuzzer(MeshComponentsReadFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/MeshComponentsRead/MeshComponentsReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/MeshComponentsRead/corpus LIBS kavel_graphics)
kavel_add_corpus_maker(MakeMeshComponentsReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/MeshComponentsRead/MakeMeshComponentsReadCorpus.cpp LIBS kavel_graphics)
