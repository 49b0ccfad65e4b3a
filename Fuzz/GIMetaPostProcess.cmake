# The GI meta-pass post-processing: fuzzed image sizes, texels, dilation
# passes, reduction levels and texel id maps of matching or other sizes. The
# seeds are written by MakeGIMetaPostProcessCorpus.
kavel_add_fuzzer(GIMetaPostProcessFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GIMetaPostProcess/GIMetaPostProcessFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GIMetaPostProcess/corpus LIBS kavel_gi)
kavel_add_corpus_maker(MakeGIMetaPostProcessCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/GIMetaPostProcess/MakeGIMetaPostProcessCorpus.cpp LIBS kavel_tools)
