# Animator controller evaluation over state machines that the bytes build
# with indices in range (what the controller asset's check keeps): states,
# transitions and conditions, selector graphs with cycles, blend trees of
# every kind with collinear and coincident 2D children, parameter values of
# any float, then 60 frames with requests against the recording graph.
kavel_add_fuzzer(AnimatorControllerEvaluation
                 ${CMAKE_CURRENT_SOURCE_DIR}/AnimatorControllerEvaluation/AnimatorControllerEvaluationFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/AnimatorControllerEvaluation/corpus LIBS kavel_kinetra)
