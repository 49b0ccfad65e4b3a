# The converting read of whole animation clips (curves, compressed rotation
# curves, bindings, events and the clip constant) over the stored layouts of
# versions 4, 5 and 6; the seeds are written by MakeAnimationClipCorpus
# (normal build) with the data tools.
kavel_add_fuzzer(AnimationClipRead ${CMAKE_CURRENT_SOURCE_DIR}/AnimationClipRead/AnimationClipReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/AnimationClipRead/corpus LIBS kavel_animation kavel_tools)
kavel_add_corpus_maker(MakeAnimationClipCorpus ${CMAKE_CURRENT_SOURCE_DIR}/AnimationClipRead/MakeAnimationClipCorpus.cpp)
