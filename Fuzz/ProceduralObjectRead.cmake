# Procedural materials and textures read from arbitrary bytes through the
# three stream readers, then linked, set, cloned, uploaded and read back as
# the loader, renderers and scripts use them. The seeds are written by
# MakeProceduralObjectReadCorpus (normal build) with the objects' own writer.
kavel_add_fuzzer(ProceduralObjectReadFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ProceduralObjectRead/ProceduralObjectReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ProceduralObjectRead/corpus LIBS kavel_procedural)
kavel_add_corpus_maker(MakeProceduralObjectReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/ProceduralObjectRead/MakeProceduralObjectReadCorpus.cpp LIBS kavel_procedural)
