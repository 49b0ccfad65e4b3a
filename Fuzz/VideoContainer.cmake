# The video container the media stand-ins play, read through the container
# index and the asset reader; the seeds are written by MakeVideoContainerCorpus
# (normal build) with the tools' video container builder.
kavel_add_fuzzer(VideoContainerFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/VideoContainer/VideoContainerFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/VideoContainer/corpus LIBS kavel_platform_system)
kavel_add_corpus_maker(MakeVideoContainerCorpus ${CMAKE_CURRENT_SOURCE_DIR}/VideoContainer/MakeVideoContainerCorpus.cpp)
