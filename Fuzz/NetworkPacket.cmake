# Packets from remote peers: every message id into the network manager in the
# server and the client role, and random bits into the view-id and state
# packer readers. The seeds are written by MakeNetworkPacketCorpus (normal
# build) with the networking kit's test peer.
kavel_add_fuzzer(NetworkPacket ${CMAKE_CURRENT_SOURCE_DIR}/NetworkPacket/NetworkPacketFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/NetworkPacket/corpus LIBS kavel_legacy_network)
kavel_add_corpus_maker(MakeNetworkPacketCorpus ${CMAKE_CURRENT_SOURCE_DIR}/NetworkPacket/MakeNetworkPacketCorpus.cpp
                       LIBS kavel_netkit_testing)
