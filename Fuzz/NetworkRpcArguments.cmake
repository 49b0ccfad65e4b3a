# The argument bits of user remote procedure calls, decoded into the
# procedures of a small script image that take every argument kind. The seeds
# are written by MakeNetworkRpcArgumentsCorpus (normal build) with the state
# packer a sender uses.
kavel_add_fuzzer(NetworkRpcArguments ${CMAKE_CURRENT_SOURCE_DIR}/NetworkRpcArguments/NetworkRpcArgumentsFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/NetworkRpcArguments/corpus LIBS kavel_legacy_network kavel_scriptapi)
kavel_add_corpus_maker(MakeNetworkRpcArgumentsCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/NetworkRpcArguments/MakeNetworkRpcArgumentsCorpus.cpp
                       LIBS kavel_legacy_network)
