# The physics manager read from arbitrary bytes (it comes from the global
# managers file) through the plain, byte-swapped and converting readers, with
# the kit loaded so that every read rule applies. The seeds are written by
# MakePhysicsManagerReadCorpus (normal build) with the data tool's writer.
kavel_add_fuzzer(PhysicsManagerRead ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsManagerRead/PhysicsManagerReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsManagerRead/corpus LIBS kavel_physics)
kavel_add_corpus_maker(MakePhysicsManagerReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsManagerRead/MakePhysicsManagerReadCorpus.cpp)
