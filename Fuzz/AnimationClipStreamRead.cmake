# The plain and byte-swapped reads of whole animation clips (the first input
# byte picks the order); the seeds are written by MakeAnimationClipStreamCorpus
# (normal build) with the data tools.
kavel_add_fuzzer(AnimationClipStreamRead ${CMAKE_CURRENT_SOURCE_DIR}/AnimationClipStreamRead/AnimationClipStreamReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/AnimationClipStreamRead/corpus LIBS kavel_animation kavel_tools)
kavel_add_corpus_maker(MakeAnimationClipStreamCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/AnimationClipStreamRead/MakeAnimationClipStreamCorpus.cpp)
