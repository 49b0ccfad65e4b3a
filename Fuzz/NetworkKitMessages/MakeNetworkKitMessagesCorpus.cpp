// Writes the seed corpus of the networking kit's message fuzz target:
//   MakeNetworkKitMessagesCorpus Fuzz/NetworkKitMessages/corpus
// Each seed is the reader's selector, then what the kit's writers (or the
// test peer, for procedure calls) put on the wire.
#include "Fuzz/CorpusFiles.h"
#include "Platform/NetworkingKit/BitStream.h"
#include "Platform/NetworkingKit/ControlMessages.h"
#include "Platform/NetworkingKit/Testing/TestPeer.h"

#include <cstdio>
#include <vector>

namespace
{
using netkit::testing::Bytes;

// Puts a selector byte in front of a message body, so that the fuzzer knows which reader to use.
// This form copies the used bytes of a bit stream, the other takes bytes that are already
// complete. Control messages go out under selector 0, text under 1 and procedure calls under 2.
Bytes KitSeed(uint8_t selector, const netkit::BitStream& stream)
{
    Bytes seed{selector};
    seed.insert(seed.end(), stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    return seed;
}

Bytes KitSeed(uint8_t selector, const Bytes& body)
{
    // The braces make a sequence of one byte, the selector; parentheses would take it as a length.
    Bytes seed{selector};
    seed.insert(seed.end(), body.begin(), body.end());
    return seed;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeNetworkKitMessagesCorpus <folder>\n");
        return 2;
    }
    // One stream per message, because a seed carries a single body.
    netkit::BitStream hello, answer, ping, pong, text;
    netkit::WriteHello(hello, netkit::HelloMessage{1, "secret", 1234567890123ull, 5000});
    netkit::WriteAnswer(answer, netkit::AnswerMessage{14, 987654321ull, 1000, 0x7F000001u, 40000});
    netkit::WritePing(ping, 777);
    netkit::WritePong(pong, netkit::PongMessage{777, 1777});
    // The accented letter is two bytes in UTF-8, so these five characters take six bytes.
    netkit::EncodeString("h\xC3\xA9llo", text);
    // KitSeed copies the streams while this table is built, so they must be filled before it.
    const struct
    {
        const char* file;
        Bytes bytes;
    } seeds[] = {
        {"seed-hello", KitSeed(0, hello)},
        {"seed-answer", KitSeed(0, answer)},
        {"seed-ping", KitSeed(0, ping)},
        {"seed-pong", KitSeed(0, pong)},
        {"seed-text", KitSeed(1, text)},
        {"seed-call", KitSeed(2, netkit::testing::TestPeer::ProcedureCall("Hit", {1, 2, 3}, true, 42))},
        {"seed-unknown-call", KitSeed(2, netkit::testing::TestPeer::ProcedureCall("Other", {}))},
    };
    for (const auto& seed : seeds)
        if (!WriteCorpusFile(argv[1], seed.file, seed.bytes))
            return 1;
    return 0;
}
