# GUI texts read from arbitrary bytes through the three stream readers, laid
# out on a static font and measured on a 640 x 480 screen; the seeds are
# written by MakeGUITextReadCorpus (normal build) with the engine's own writer.
kavel_add_fuzzer(gui_text_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GUITextRead/GUITextReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GUITextRead/corpus LIBS kavel_ui)
kavel_add_corpus_maker(MakeGUITextReadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/GUITextRead/MakeGUITextReadCorpus.cpp
                       LIBS kavel_ui)
