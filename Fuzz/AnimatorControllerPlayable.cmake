# Animator controllers read from damaged data (the first input byte picks the
# byte order) played by a controller node: one state machine update and one
# evaluation (with the root motion flags of the first byte), then every
# layer's queries and a go-to-state request; the seeds
# are written by MakeAnimatorControllerPlayableCorpus (normal build) with the
# data tools.
kavel_add_fuzzer(AnimatorControllerPlayable
                 ${CMAKE_CURRENT_SOURCE_DIR}/AnimatorControllerPlayable/AnimatorControllerPlayableFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/AnimatorControllerPlayable/corpus LIBS kavel_animation kavel_tools)
kavel_add_corpus_maker(MakeAnimatorControllerPlayableCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/AnimatorControllerPlayable/MakeAnimatorControllerPlayableCorpus.cpp)
