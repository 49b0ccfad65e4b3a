# The quest part of a saved game: the quest manager's record with its quest
# entries and late records, the hint manager's record and a kill quest's
# records, over a few fake engine members that give the factory its assets
# and a world of three maps; the seeds are written by
# MakeGameQuestRecordsCorpus (normal build) with the game's own saves.
kavel_add_fuzzer(game_quest_records_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GameQuestRecords/GameQuestRecordsFuzz.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GameQuestRecords/corpus LIBS kavel_game)
kavel_add_corpus_maker(MakeGameQuestRecordsCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/GameQuestRecords/MakeGameQuestRecordsCorpus.cpp LIBS kavel_game)
