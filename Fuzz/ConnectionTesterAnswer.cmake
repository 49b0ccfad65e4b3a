# What a connection tester (or anyone reaching the tester's peer) sends back:
# packets into the tester's answer reader. The seeds are written by
# MakeConnectionTesterAnswerCorpus (normal build) from the networking kit's
# test tester.
kavel_add_fuzzer(ConnectionTesterAnswer ${CMAKE_CURRENT_SOURCE_DIR}/ConnectionTesterAnswer/ConnectionTesterAnswerFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ConnectionTesterAnswer/corpus LIBS kavel_legacy_network)
kavel_add_corpus_maker(MakeConnectionTesterAnswerCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/ConnectionTesterAnswer/MakeConnectionTesterAnswerCorpus.cpp
                       LIBS kavel_netkit_testing)
