# Clip sampling over clip constants that the bytes build within what the clip
# asset's check accepts: streamed (also without their terminating group),
# dense and constant sections, value bindings and int tables, sampled at
# times of any float; then generic root motion over motion and root slots
# bound to the same curves, with the blend of two motion outputs; then human
# pose slots bound to the curves, the previous frame's human motion and human
# poses filled from sampled values, the humanoid clip sampling with its match
# targets, loop blend and mirroring, the reference pose and the start values.
# Seeds are written by MakeAnimationClipSamplingCorpus.
kavel_add_fuzzer(AnimationClipSampling ${CMAKE_CURRENT_SOURCE_DIR}/AnimationClipSampling/AnimationClipSamplingFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/AnimationClipSampling/corpus LIBS kavel_kinetra)
kavel_add_corpus_maker(MakeAnimationClipSamplingCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/AnimationClipSampling/MakeAnimationClipSamplingCorpus.cpp)
