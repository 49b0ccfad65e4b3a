# Bundles fed in pieces to a download-list entry, converted into memory and
# integrated through the preload manager. The seeds are written by
# MakeStreamedBundleCorpus (normal build) with the tools' builders.
kavel_add_fuzzer(streamed_bundle_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/StreamedBundle/StreamedBundleFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/StreamedBundle/corpus LIBS kavel_foundation)
kavel_add_corpus_maker(MakeStreamedBundleCorpus ${CMAKE_CURRENT_SOURCE_DIR}/StreamedBundle/MakeStreamedBundleCorpus.cpp)
