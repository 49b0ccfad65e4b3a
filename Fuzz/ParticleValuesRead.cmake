# The particle system's curve, colour and main-settings values read from
# arbitrary bytes through the three stream readers, the converting one against
# a stored type tree given by the input. The seeds are written by
# MakeParticleValuesReadCorpus (normal build) with the tools' field writer.
kavel_add_fuzzer(ParticleValuesRead ${CMAKE_CURRENT_SOURCE_DIR}/ParticleValuesRead/ParticleValuesReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ParticleValuesRead/corpus LIBS kavel_particles)
kavel_add_corpus_maker(MakeParticleValuesReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/ParticleValuesRead/MakeParticleValuesReadCorpus.cpp)
