# The audio kit's WAV reader, fed as a file through the kit's file
# callbacks, then played. The seeds (PCM 8, 16 and 24 bit, float, stereo) are
# written by MakeAudioKitWavCorpus (normal build) with the kit's WAV writer.
kavel_add_fuzzer(AudioKitWavFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/AudioKitWav/AudioKitWavFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/AudioKitWav/corpus LIBS kavel_audiokit)
kavel_add_corpus_maker(MakeAudioKitWavCorpus ${CMAKE_CURRENT_SOURCE_DIR}/AudioKitWav/MakeAudioKitWavCorpus.cpp
                       LIBS kavel_audiokit)
