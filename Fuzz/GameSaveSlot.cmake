# The game's slot-file records, read as a saved game reads them: the lifespan
# record (absolute, start years, capped, birth year, total, highest total).
kavel_add_fuzzer(game_save_slot_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/GameSaveSlotFuzz.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/corpus LIBS kavel_game)
# The records of a tile's parts that read without a game (quest, piece link,
# countdown, mover); the seeds are written by MakeGameTileRecordsCorpus
# (normal build) with the game's own saves.
kavel_add_fuzzer(game_tile_records_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/GameTileRecordsFuzz.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/tile-corpus LIBS kavel_game)
kavel_add_corpus_maker(MakeGameTileRecordsCorpus ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/MakeGameTileRecordsCorpus.cpp
                       LIBS kavel_game)
# The item record (loot, pieces, packs with their contents) over a few fake
# engine members that give the item database its prototypes; the seeds are
# written by MakeGameItemRecordCorpus (normal build) with the game's WriteItem.
kavel_add_fuzzer(game_item_record_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/GameItemRecordFuzz.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/item-corpus LIBS kavel_game)
kavel_add_corpus_maker(MakeGameItemRecordCorpus ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/MakeGameItemRecordCorpus.cpp
                       LIBS kavel_game)
# The town's own parts of its state and link records; the seeds are written
# by hand (a special town, a plain one, a vacant town, a champion, a cut record).
kavel_add_fuzzer(game_town_records_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/GameTownRecordsFuzz.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/town-corpus LIBS kavel_game)
# A slot file's head as the slot preview reads it (the version and the
# opening record) and the progress file; the seeds are written by
# MakeGameSaveDataCorpus (normal build) with the game's own save code.
kavel_add_fuzzer(game_save_data_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/GameSaveDataFuzz.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/save-data-corpus LIBS kavel_game)
kavel_add_corpus_maker(MakeGameSaveDataCorpus ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/MakeGameSaveDataCorpus.cpp
                       LIBS kavel_game kavel_gamedata)
# A whole slot file read into a game of two maps (the controller's record with
# the world's two passes, the player's looks and growing record among the
# occupants, a lair's, a recurring location's and a countdown dwelling's
# records on each map), the game made again every 200
# inputs; the seeds are written by MakeGameSlotStateCorpus (normal build) with
# the game's save, with the data tool's golden slots beside them.
kavel_add_fuzzer(game_slot_state_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/GameSlotStateFuzz.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/slot-state-corpus LIBS kavel_game)
kavel_add_corpus_maker(MakeGameSlotStateCorpus ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/MakeGameSlotStateCorpus.cpp
                       LIBS kavel_game kavel_gamedata)
# A character's record and state as a tile's occupant holds them (an
# ordinary character, the player with its looks and growing record, the
# player's state on a tile), read into fresh characters of a game of two
# maps; the seeds are written by MakeGameCharacterRecordCorpus (normal build)
# with the game's own save.
kavel_add_fuzzer(game_character_record_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/GameCharacterRecordFuzz.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/character-corpus LIBS kavel_game)
kavel_add_corpus_maker(MakeGameCharacterRecordCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/MakeGameCharacterRecordCorpus.cpp LIBS kavel_game)
