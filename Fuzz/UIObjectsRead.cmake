# Rect transforms, canvases, canvas groups and canvas renderers read from arbitrary bytes
# through the three stream readers, checked, then woken in a small canvas
# hierarchy and laid out. The seeds are written by MakeUIObjectsReadCorpus
# (normal build) with the objects' own writers.
foreach(target RectTransformRead CanvasRead CanvasGroupRead CanvasRendererRead)
  string(REGEX REPLACE "Read$" "" stem ${target})
  string(REGEX REPLACE "([a-z])([A-Z])" "\\1-\\2" folder ${stem})
  string(TOLOWER ${folder} folder)
  kavel_add_fuzzer(${target}Fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/UIObjectsRead/${target}Fuzzer.cpp
                   ${CMAKE_CURRENT_SOURCE_DIR}/UIObjectsRead/corpus-${folder} LIBS kavel_ui)
endforeach()
kavel_add_corpus_maker(MakeUIObjectsReadCorpus ${CMAKE_CURRENT_SOURCE_DIR}/UIObjectsRead/MakeUIObjectsReadCorpus.cpp
                       LIBS kavel_ui)
