# The plain and byte-swapped reads of whole animator controllers (the first
# input byte picks the order), each followed by the constant's check and the
# awake; the seeds are written by MakeAnimatorControllerStreamCorpus (normal
# build) with the data tools.
kavel_add_fuzzer(AnimatorControllerStreamRead
                 ${CMAKE_CURRENT_SOURCE_DIR}/AnimatorControllerStreamRead/AnimatorControllerStreamReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/AnimatorControllerStreamRead/corpus LIBS kavel_animation kavel_tools)
kavel_add_corpus_maker(MakeAnimatorControllerStreamCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/AnimatorControllerStreamRead/MakeAnimatorControllerStreamCorpus.cpp)
