# A streamed resource record and the bytes it points at in a resource file,
# fetched through the asynchronous read manager. The seeds are written by
# MakeStreamedResourceCorpus (normal build) with the engine's own writer.
kavel_add_fuzzer(streamed_resource_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/StreamedResource/StreamedResourceFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/StreamedResource/corpus LIBS kavel_foundation)
kavel_add_corpus_maker(MakeStreamedResourceCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/StreamedResource/MakeStreamedResourceCorpus.cpp)
