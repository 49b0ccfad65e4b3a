# The connect settings and the analytics manager read from arbitrary bytes
# through the plain, byte-swapped and converting readers.
kavel_add_fuzzer(connect_settings_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ConnectSettingsRead/ConnectSettingsReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ConnectSettingsRead/corpus LIBS kavel_cloud)
