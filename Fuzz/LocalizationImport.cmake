# A spreadsheet service's response, both table forms and the line-based text
# through the localization's readers into a fresh language source.
kavel_add_fuzzer(LocalizationImport ${CMAKE_CURRENT_SOURCE_DIR}/LocalizationImport/LocalizationImportFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/LocalizationImport/corpus LIBS kavel_localization)
