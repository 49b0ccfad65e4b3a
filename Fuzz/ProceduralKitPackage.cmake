# The procedural-material kit's readers of package and linked data (both come
# from bundle data): byte 0 picks the reader. The seeds are written by
# MakeProceduralKitPackageCorpus (normal build) with the kit's package writer.
kavel_add_fuzzer(ProceduralKitPackageFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ProceduralKitPackage/ProceduralKitPackageFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ProceduralKitPackage/corpus LIBS kavel_procedural_kit)
kavel_add_corpus_maker(MakeProceduralKitPackageCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/ProceduralKitPackage/MakeProceduralKitPackageCorpus.cpp LIBS kavel_procedural_kit)
