# The plain and byte-swapped reads of an Animator component (the first input
# byte picks the order) and its write back; the seeds are written by
# MakeAnimatorReadCorpus (normal build) with the data tools.
kavel_add_fuzzer(AnimatorRead ${CMAKE_CURRENT_SOURCE_DIR}/AnimatorRead/AnimatorReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/AnimatorRead/corpus LIBS kavel_animation kavel_tools)
kavel_add_corpus_maker(MakeAnimatorReadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/AnimatorRead/MakeAnimatorReadCorpus.cpp)
