# Reading fonts through the plain, byte-swapped and converting readers (old
# versions and grid fonts), then waking them, which opens embedded font data
# through FreeType; the seeds are written by MakeFontReadCorpus (normal
# build) with the font builder.
kavel_add_fuzzer(font_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/FontRead/FontReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/FontRead/corpus LIBS kavel_ui kavel_tools)
kavel_add_corpus_maker(MakeFontReadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/FontRead/MakeFontReadCorpus.cpp)
