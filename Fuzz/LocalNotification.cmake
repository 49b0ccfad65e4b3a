# Local-notification records (fire dates, time zones, numbers, user info)
# read from arbitrary bytes as the shell reads them. The seeds are written by
# MakeLocalNotificationCorpus (normal build) with the platform's own
# property-list writer.
kavel_add_fuzzer(LocalNotificationFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/LocalNotification/LocalNotificationFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/LocalNotification/corpus LIBS kavel_platform_system)
kavel_add_corpus_maker(MakeLocalNotificationCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/LocalNotification/MakeLocalNotificationCorpus.cpp LIBS kavel_platform_system)
