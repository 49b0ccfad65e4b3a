# Rich-text markup parsed and laid out by the text mesh generator on a static
# and a dynamic font; the seeds are written by MakeTextMarkupCorpus (normal
# build).
kavel_add_fuzzer(text_markup_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/TextMarkup/TextMarkupFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/TextMarkup/corpus LIBS kavel_ui)
kavel_add_corpus_maker(MakeTextMarkupCorpus ${CMAKE_CURRENT_SOURCE_DIR}/TextMarkup/MakeTextMarkupCorpus.cpp)
