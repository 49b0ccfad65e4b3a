# Property lists as the preferences and the bundle's Info.plist read them.
kavel_add_fuzzer(property_list_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/PropertyList/PropertyListFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/PropertyList/corpus LIBS kavel_platform_system)
