# Archived event blocks from arbitrary folder names, "e" and "s" contents:
# the block load and a dispatcher scan of the archive folder; the seeds are
# written by MakeCloudArchiveCorpus (normal build) with the block's own save.
kavel_add_fuzzer(CloudArchiveBlock ${CMAKE_CURRENT_SOURCE_DIR}/CloudArchiveBlock/CloudArchiveBlockFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/CloudArchiveBlock/corpus LIBS kavel_cloud)
kavel_add_corpus_maker(MakeCloudArchiveCorpus ${CMAKE_CURRENT_SOURCE_DIR}/CloudArchiveBlock/MakeCloudArchiveCorpus.cpp
                       LIBS kavel_cloud)
