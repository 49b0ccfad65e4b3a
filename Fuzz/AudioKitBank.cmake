# The audio kit's sound bank reader, fed as a file through the kit's file
# callbacks; every sub-sound is played. The seeds are written by
# MakeAudioKitBankCorpus (normal build) with the kit's sound bank writer.
kavel_add_fuzzer(AudioKitBankFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/AudioKitBank/AudioKitBankFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/AudioKitBank/corpus LIBS kavel_audiokit)
kavel_add_corpus_maker(MakeAudioKitBankCorpus ${CMAKE_CURRENT_SOURCE_DIR}/AudioKitBank/MakeAudioKitBankCorpus.cpp
                       LIBS kavel_audiokit)
