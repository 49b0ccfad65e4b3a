# A renderer's stored fields read from arbitrary bytes through the three
# stream readers, then checked and used as the engine uses a loaded renderer.
kavel_add_fuzzer(RendererReadFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/RendererRead/RendererReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/RendererRead/corpus LIBS kavel_graphics)
