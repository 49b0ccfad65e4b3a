# GUI textures read from arbitrary bytes through the three stream readers,
# given a live texture, measured and drawn without a device and written back;
# the seeds are written by MakeGUITextureReadCorpus (normal build) with the
# engine's own writer.
kavel_add_fuzzer(gui_texture_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GUITextureRead/GUITextureReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GUITextureRead/corpus LIBS kavel_ui)
kavel_add_corpus_maker(MakeGUITextureReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/GUITextureRead/MakeGUITextureReadCorpus.cpp LIBS kavel_ui)
