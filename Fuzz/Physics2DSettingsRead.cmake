# The 2D physics settings read from arbitrary bytes (they come from the global
# managers file) through the plain, byte-swapped and converting readers, then
# clamped and woken into the 2D world. The seeds are written by
# MakePhysics2DSettingsReadCorpus (normal build) with the data tool's writer.
kavel_add_fuzzer(Physics2DSettingsRead ${CMAKE_CURRENT_SOURCE_DIR}/Physics2DSettingsRead/Physics2DSettingsReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/Physics2DSettingsRead/corpus LIBS kavel_physics)
kavel_add_corpus_maker(MakePhysics2DSettingsReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/Physics2DSettingsRead/MakePhysics2DSettingsReadCorpus.cpp)
