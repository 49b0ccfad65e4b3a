# The headless driver's event script.
kavel_add_fuzzer(driver_event_script_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/DriverEventScript/DriverEventScriptFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/DriverEventScript/corpus LIBS kavel_platform_system)
