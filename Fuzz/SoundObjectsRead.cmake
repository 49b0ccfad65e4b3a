# Audio clips, listeners and sources read from arbitrary bytes through the three
# stream readers, the sources' converting read against the stored layouts of
# their four versions. The seeds are written by MakeSoundObjectsReadCorpus
# (normal build) with the tools' clip and source writers.
kavel_add_fuzzer(sound_objects_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/SoundObjectsRead/SoundObjectsReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/SoundObjectsRead/corpus LIBS kavel_audio kavel_tools)
kavel_add_corpus_maker(MakeSoundObjectsReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/SoundObjectsRead/MakeSoundObjectsReadCorpus.cpp LIBS kavel_tools)
