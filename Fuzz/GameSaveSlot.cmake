# The game's slot-file records, read as a saved game reads them: the lifespan
# record (absolute, start years, capped, birth year, total, highest total).
kavel_add_fuzzer(game_save_slot_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/GameSaveSlotFuzz.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GameSaveSlot/corpus LIBS kavel_game)
