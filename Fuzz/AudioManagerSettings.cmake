# The audio manager's settings read from arbitrary bytes through the three
# stream readers, then clamped. The seeds are written by
# MakeAudioManagerSettingsCorpus (normal build) with the tools' settings writer.
kavel_add_fuzzer(audio_manager_settings_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/AudioManagerSettings/AudioManagerSettingsFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/AudioManagerSettings/corpus LIBS kavel_audio)
kavel_add_corpus_maker(MakeAudioManagerSettingsCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/AudioManagerSettings/MakeAudioManagerSettingsCorpus.cpp)
