# A light-probe asset read from arbitrary bytes through the plain,
# byte-swapped and converting readers, then searched as the lighting code
# does. The seeds are written by MakeLightProbesReadCorpus (normal build) with
# the data tool's writer.
kavel_add_fuzzer(LightProbesRead ${CMAKE_CURRENT_SOURCE_DIR}/LightProbesRead/LightProbesReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/LightProbesRead/corpus LIBS kavel_graphics)
kavel_add_corpus_maker(MakeLightProbesReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/LightProbesRead/MakeLightProbesReadCorpus.cpp LIBS kavel_tools)
