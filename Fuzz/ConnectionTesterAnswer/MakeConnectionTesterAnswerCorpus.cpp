// Writes the seed corpus of the connection tester answer fuzz target:
//   MakeConnectionTesterAnswerCorpus Fuzz/ConnectionTesterAnswer/corpus
// The answers come from the networking kit's test tester; each packet of a
// seed is its length byte, then its bytes.
#include "Fuzz/CorpusFiles.h"
#include "Platform/NetworkingKit/Peer.h"
#include "Platform/NetworkingKit/Testing/TestEndpoints.h"

#include <cstdio>
#include <initializer_list>

namespace
{
using netkit::testing::Bytes;
using netkit::testing::TestConnectionTester;

// Joins packets into one input in the form the fuzz target takes apart. For example, the packets
// {200, 1, 2} and {} become the bytes 3, 200, 1, 2, 0; the final 0 makes the target hand over a
// packet of length zero.
Bytes TesterPackets(std::initializer_list<Bytes> packets)
{
    Bytes seed;
    for (const Bytes& packet : packets)
    {
        // One byte holds the length, so a packet may have at most 255 bytes. A packet of 256 would
        // store 0, and the target would read its contents as further packets.
        seed.push_back(static_cast<uint8_t>(packet.size()));
        seed.insert(seed.end(), packet.begin(), packet.end());
    }
    return seed;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeConnectionTesterAnswerCorpus <folder>\n");
        return 2;
    }
    // A packet of just the message id. Three seeds put it ahead of the tester's answer, while
    // seed-nat-invalid sends its answer with nothing before it.
    const Bytes accepted{netkit::kIdConnectionAccepted};
    const struct
    {
        const char* file;
        Bytes bytes;
    } seeds[] = {
        {"seed-reachability", TesterPackets({accepted, TestConnectionTester::Answer(TestConnectionTester::kReachability)})},
        {"seed-nat-full-cone", TesterPackets({accepted, TestConnectionTester::Answer(1)})},
        {"seed-nat-symmetric", TesterPackets({accepted, TestConnectionTester::Answer(4)})},
        {"seed-nat-invalid", TesterPackets({TestConnectionTester::Answer(9)})},
        {"seed-nat-kind-missing", TesterPackets({Bytes{108}})},
        {"seed-already-connected", TesterPackets({Bytes{netkit::kIdAlreadyConnected}, TestConnectionTester::Answer(0)})},
        {"seed-endings",
         TesterPackets({Bytes{netkit::kIdConnectionFailed}, Bytes{netkit::kIdNoFreeIncomingConnections},
                        Bytes{netkit::kIdDisconnectionNotification}, Bytes{netkit::kIdConnectionLost},
                        Bytes{netkit::kIdBanned}})},
        {"seed-unknown-and-empty", TesterPackets({Bytes{200, 1, 2}, Bytes{}})},
    };
    // Stops with status 1 at the first seed that cannot be written, leaving the earlier ones in
    // place.
    for (const auto& seed : seeds)
        if (!WriteCorpusFile(argv[1], seed.file, seed.bytes))
            return 1;
    return 0;
}
