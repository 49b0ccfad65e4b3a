# Particle system renderers read from arbitrary bytes through the three
# stream readers, then woken, their meshes resolved against a one-sub-mesh
# mesh and their mesh batches planned over a few particles, and their render
# node filled. The seeds are written by MakeParticleRendererReadCorpus
# (normal build) with the engine's own writer.
kavel_add_fuzzer(ParticleRendererRead ${CMAKE_CURRENT_SOURCE_DIR}/ParticleRendererRead/ParticleRendererReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ParticleRendererRead/corpus LIBS kavel_particles)
kavel_add_corpus_maker(MakeParticleRendererReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/ParticleRendererRead/MakeParticleRendererReadCorpus.cpp
                       LIBS kavel_particles)
