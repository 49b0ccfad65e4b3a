# A 2D rigid body and a 2D box collider read from arbitrary bytes (they come
# from scenes and bundles) through the plain, byte-swapped and converting
# readers; their clamped values then make a live body and a live box that
# step once. The seeds are written by
# MakeRigidbody2DReadCorpus (normal build).
kavel_add_fuzzer(Rigidbody2DRead ${CMAKE_CURRENT_SOURCE_DIR}/Rigidbody2DRead/Rigidbody2DReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/Rigidbody2DRead/corpus LIBS kavel_physics)
kavel_add_corpus_maker(MakeRigidbody2DReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/Rigidbody2DRead/MakeRigidbody2DReadCorpus.cpp)
