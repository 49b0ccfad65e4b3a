# The audio kit's Ogg Vorbis reading (libvorbisfile over the data read
# through the kit's file callbacks), then played. The seeds are written by
# MakeAudioKitVorbisCorpus (normal build) with the kit's writer over
# libvorbisenc.
kavel_add_fuzzer(AudioKitVorbisFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/AudioKitVorbis/AudioKitVorbisFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/AudioKitVorbis/corpus LIBS kavel_audiokit)
kavel_add_corpus_maker(MakeAudioKitVorbisCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/AudioKitVorbis/MakeAudioKitVorbisCorpus.cpp LIBS kavel_audiokit)
