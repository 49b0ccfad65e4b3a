# The game-service stand-in's inputs: fixtures (property lists) and the
# pictures in them (PNG or JPEG), as the framework reads them.
kavel_add_fuzzer(game_service_data_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GameServiceData/GameServiceDataFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GameServiceData/corpus LIBS kavel_platform_system)
