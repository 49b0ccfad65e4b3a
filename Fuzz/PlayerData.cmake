# The player's Data folder: global managers and the first scene through the
# engine's classes, loaded, woken, built into a hierarchy and torn down. The
# seeds are written by MakePlayerDataCorpus (normal build) with the data tool.
kavel_add_fuzzer(player_data_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/PlayerData/PlayerDataFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/PlayerData/corpus LIBS kavel_player kavel_scripting)
kavel_add_corpus_maker(MakePlayerDataCorpus ${CMAKE_CURRENT_SOURCE_DIR}/PlayerData/MakePlayerDataCorpus.cpp)
