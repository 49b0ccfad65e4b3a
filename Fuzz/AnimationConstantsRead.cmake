# The converting read of clip constants and of animator controllers' fields
# over stored layouts of every version; the seeds are written by
# MakeAnimationConstantsCorpus (normal build) with the data tools.
kavel_add_fuzzer(AnimationConstantsRead ${CMAKE_CURRENT_SOURCE_DIR}/AnimationConstantsRead/AnimationConstantsReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/AnimationConstantsRead/corpus LIBS kavel_kinetra kavel_tools)
kavel_add_corpus_maker(MakeAnimationConstantsCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/AnimationConstantsRead/MakeAnimationConstantsCorpus.cpp)
