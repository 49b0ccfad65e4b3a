# The networking kit's readers of what a remote peer sends: its control
# messages (hello, answer, ping, pong), texts and procedure calls. The seeds
# are written by MakeNetworkKitMessagesCorpus (normal build) with the kit's
# writers and its test peer.
kavel_add_fuzzer(NetworkKitMessages ${CMAKE_CURRENT_SOURCE_DIR}/NetworkKitMessages/NetworkKitMessagesFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/NetworkKitMessages/corpus LIBS kavel_platform_netkit)
kavel_add_corpus_maker(MakeNetworkKitMessagesCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/NetworkKitMessages/MakeNetworkKitMessagesCorpus.cpp
                       LIBS kavel_netkit_testing)
