# Whole particle system components read from arbitrary bytes through the
# three stream readers, the converting one against a stored type tree given
# by the input (any version and set of module nodes). The seeds are written
# by MakeParticleSystemReadCorpus (normal build): the engine's own writer for
# the current layout, the tools' field writer for older ones.
kavel_add_fuzzer(ParticleSystemRead ${CMAKE_CURRENT_SOURCE_DIR}/ParticleSystemRead/ParticleSystemReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ParticleSystemRead/corpus LIBS kavel_particles)
kavel_add_corpus_maker(MakeParticleSystemReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/ParticleSystemRead/MakeParticleSystemReadCorpus.cpp
                       LIBS kavel_particles)
