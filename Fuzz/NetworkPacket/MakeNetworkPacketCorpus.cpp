// Writes the seed corpus of the network packet fuzz target:
//   MakeNetworkPacketCorpus Fuzz/NetworkPacket/corpus
// The packets come from the networking kit's test peer, which writes them
// from the message tables; each seed starts with the reader's selector.
#include "Fuzz/CorpusFiles.h"
#include "Platform/NetworkingKit/BitStream.h"
#include "Platform/NetworkingKit/DatabaseClient.h"
#include "Platform/NetworkingKit/Testing/TestPeer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using netkit::testing::Bytes;
using netkit::testing::TestPeer;

Bytes NetworkSeed(uint8_t selector, const Bytes& body)
{
    Bytes seed{selector};
    seed.insert(seed.end(), body.begin(), body.end());
    return seed;
}

Bytes StreamBytes(const netkit::BitStream& stream)
{
    return Bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A host list of two rows: one whole, one with a 20-byte address cell.
Bytes HostListReply()
{
    using netkit::DatabaseCell;
    auto cell = [](uint8_t type, double number, const std::string& text, const Bytes& bytes) {
        DatabaseCell c;
        c.present = true;
        c.type = type;
        c.number = number;
        c.text = text;
        c.bytes = bytes;
        return c;
    };
    netkit::DatabaseTable table;
    table.name = "duel";
    const uint8_t types[] = {0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1};
    for (uint8_t type : types)
        table.columns.push_back({"c", type});
    for (size_t addressBytes : {size_t(32), size_t(20)})
    {
        netkit::DatabaseRow row;
        Bytes addresses(addressBytes, 0);
        addresses[0] = '1';
        addresses[16] = '2';
        for (size_t i = 0; i < 13; ++i)
            row.cells.push_back(cell(types[i], i == 10 ? 4000 : 1, i == 12 ? "99" : "Arena", i == 9 ? addresses : Bytes{7}));
        table.rows.push_back(row);
    }
    netkit::BitStream stream;
    netkit::WriteQueryReply(stream, table);
    return StreamBytes(stream);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeNetworkPacketCorpus <folder>\n");
        return 2;
    }
    netkit::BitStream viewIDs;
    viewIDs.WriteBits(0x4005, 16);     // allocated 5
    viewIDs.WriteBits(0x0C07, 16);     // scene 7, prefix 3
    viewIDs.WriteBits(0xA0000000u, 32); // allocated 2^28 form
    viewIDs.WriteBits(0x3, 2);          // the 64-bit form
    viewIDs.WriteBits(0, 62);
    netkit::BitStream state;
    state.WriteBit(true);
    state.WriteInt32(70);
    state.WriteBit(false);
    state.WriteBit(true);
    netkit::EncodeString("text", state);
    // As many kinds (int, int, text, then ints) as the stream has bytes.
    const Bytes stateBytes = StreamBytes(state);
    Bytes plainState(stateBytes.size(), 3);
    plainState[2] = 8;
    plainState.insert(plainState.end(), stateBytes.begin(), stateBytes.end());
    Bytes deltaState{8, 7, 0, 0, 0, 8, 0, 0, 0};
    deltaState.insert(deltaState.end(), plainState.begin(), plainState.end());

    const struct
    {
        const char* file;
        Bytes bytes;
    } seeds[] = {
        {"seed-server-client-init", NetworkSeed(0, TestPeer::ClientInit())},
        {"seed-server-batch-request", NetworkSeed(0, TestPeer::ProcedureCall("__RPCRequestViewIDBatch", {}))},
        {"seed-server-remove-calls", NetworkSeed(0, Bytes{130, 0, 0, 0, 2, 0x40, 0x05, 0, 0, 0, 1})},
        {"seed-server-state", NetworkSeed(0, Bytes{127, 0x40, 0x05, 0x80, 0, 0, 0})},
        {"seed-server-time-stamped", NetworkSeed(0, Bytes{27, 0, 0, 0, 0, 0, 0, 0, 9, 131, 0, 0, 0, 1})},
        {"seed-server-notice", NetworkSeed(0, Bytes{19})},
        {"seed-client-initial-state",
         NetworkSeed(1, Bytes{27, 0, 0, 0, 0, 0, 0, 0, 9, 128, 0x0C, 0x07, 0xBF, 0xC0, 0, 0, 0x40, 0, 0, 0, 0x80})},
        {"seed-client-state-update", NetworkSeed(1, Bytes{127, 0x0C, 0x07, 0x80, 0, 0, 0, 0, 0})},
        {"seed-server-call-buffered", NetworkSeed(0, TestPeer::ProcedureCall("Hit", {0x40, 0x05, 0xBF}, true, 9))},
        {"seed-server-call-targeted",
         NetworkSeed(0, TestPeer::ProcedureCall("Hit", {0x40, 0x05, 0x70, 0, 0, 0, 0x10, 0xF0}))},
        {"seed-client-call", NetworkSeed(1, TestPeer::ProcedureCall("Hit", {0x0C, 0x07, 0x20}))},
        {"seed-server-instantiate",
         NetworkSeed(0, TestPeer::ProcedureCall("__RPCNetworkInstantiate",
                                                {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 255,
                                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0x3F, 0x80, 0, 0, 0, 0, 0, 1, 0x40, 0x64}))},
        {"seed-server-destroy", NetworkSeed(0, TestPeer::ProcedureCall("__RPCNetworkDestroy", {0x40, 0x06}))},
        {"seed-client-destroy-unknown", NetworkSeed(1, TestPeer::ProcedureCall("__RPCNetworkDestroy", {0x40, 0x63}))},
        {"seed-server-relayed-init", NetworkSeed(0, Bytes{135, 0x3F, 0x57, 0xFF, 0xFA, 0x11, 0x5C, 131, 0, 0, 0, 1})},
        {"seed-server-relayed-state",
         NetworkSeed(0, Bytes{135, 0x3F, 0x57, 0xFF, 0xFA, 0x11, 0x5C, 27, 0, 0, 0, 0, 0, 0, 0, 9, 127, 0x40, 0x05, 0})},
        {"seed-server-relay-port", NetworkSeed(0, Bytes{136, 0, 0, 0, 1, 0x1F, 0x90})},
        {"seed-client-nat-target", NetworkSeed(1, Bytes{69, 0, 0, 0, 0, 0, 0, 0, 42})},
        {"seed-client-punched", NetworkSeed(1, Bytes{74, 1})},
        {"seed-client-unreliable-state", NetworkSeed(1, Bytes{128, 0x04, 0x01, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0})},
        {"seed-client-init-reply", NetworkSeed(1, TestPeer::InitReply(0, 3, 50, {2, 3}))},
        {"seed-client-lying-count", NetworkSeed(1, TestPeer::InitReplyWithCount(0, 3, 50, 0xFFFFFFFFu, {2}))},
        {"seed-client-batch", NetworkSeed(1, TestPeer::ProcedureCall("__RPCReceiveViewIDBatch", {0, 0, 0, 9}))},
        {"seed-client-unknown-call", NetworkSeed(1, TestPeer::ProcedureCall("Missing", {1, 2}, true, 77))},
        {"seed-client-accepted", NetworkSeed(1, Bytes{14})},
        {"seed-client-lost", NetworkSeed(1, Bytes{20})},
        {"seed-view-ids", NetworkSeed(2, StreamBytes(viewIDs))},
        {"seed-master-host-list", NetworkSeed(6, HostListReply())},
        {"seed-master-identifier", NetworkSeed(5, Bytes{200, 0, 0, 0, 7})},
        {"seed-master-redirect", NetworkSeed(6, Bytes{201, 0x80, 0xFF, 0xFF, 0xFE, 0x5B, 0xAA, 0x80, 0xFF, 0xFF, 0xFE, 0xC3, 0x55})},
        {"seed-master-message-long", NetworkSeed(5, Bytes{202, 0, 0, 1, 0, 'h', 'i'})},
        {"seed-master-lost", NetworkSeed(5, Bytes{20})},
        {"seed-master-unknown-table", NetworkSeed(6, Bytes{79, 0, 4, 'd', 'u', 'e', 'l'})},
        {"seed-state-plain", NetworkSeed(3, plainState)},
        {"seed-state-delta", NetworkSeed(4, deltaState)},
    };
    for (const auto& seed : seeds)
        if (!WriteCorpusFile(argv[1], seed.file, seed.bytes))
            return 1;
    return 0;
}
