// A remote peer's bytes into the networking kit's readers. Byte 0 picks one:
// 0 a control message (its tag first), 1 a text, 2 a procedure call (id 11
// first), run against a table with one registered name.
#include "Platform/NetworkingKit/BitStream.h"
#include "Platform/NetworkingKit/ControlMessages.h"
#include "Platform/NetworkingKit/Peer.h"

#include <cstdlib>
#include <string>

namespace
{
void NetworkKitFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

void CountCall(netkit::ProcedureCall& call, void* calls)
{
    ++*static_cast<int*>(calls);
    uint64_t value;
    while (call.arguments.ReadBits(value, 7))
    {
    }
}

void FuzzControl(netkit::BitStream& stream)
{
    uint8_t tag = 0;
    if (!netkit::ReadControlTag(stream, tag))
        return;
    netkit::BitStream again;
    switch (tag)
    {
    case netkit::kControlHello:
    {
        netkit::HelloMessage hello, back;
        if (!netkit::ReadHello(stream, hello))
            return;
        netkit::WriteHello(again, hello);
        again.IgnoreBits(8);
        NetworkKitFuzzCheck(netkit::ReadHello(again, back) && back.password == hello.password &&
                            back.guid == hello.guid && back.clock == hello.clock);
        break;
    }
    case netkit::kControlAnswer:
    {
        netkit::AnswerMessage answer, back;
        if (!netkit::ReadAnswer(stream, answer))
            return;
        netkit::WriteAnswer(again, answer);
        again.IgnoreBits(8);
        NetworkKitFuzzCheck(netkit::ReadAnswer(again, back) && back.guid == answer.guid &&
                            back.seenPort == answer.seenPort);
        break;
    }
    case netkit::kControlPing:
    {
        uint64_t clock;
        netkit::ReadPing(stream, clock);
        break;
    }
    default:
    {
        netkit::PongMessage pong;
        netkit::ReadPong(stream, pong);
        break;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    netkit::BitStream stream(data + 1, size - 1);
    switch (data[0] % 3)
    {
    case 0:
        FuzzControl(stream);
        break;
    case 1:
    {
        std::string text;
        if (netkit::DecodeString(text, stream))
        {
            netkit::BitStream again;
            NetworkKitFuzzCheck(netkit::EncodeString(text, again));
            std::string back;
            NetworkKitFuzzCheck(netkit::DecodeString(back, again) && back == text);
        }
        else
            NetworkKitFuzzCheck(text.empty());
        break;
    }
    default:
    {
        static netkit::Peer peer;
        static int calls = 0;
        static const bool registered = (peer.RegisterProcedure("Hit", &CountCall, &calls), true);
        (void)registered;
        const int before = calls;
        const char* error = peer.RunProcedureCall(data + 1, size - 1, netkit::SystemAddress());
        NetworkKitFuzzCheck((error == nullptr) == (calls == before + 1));
        break;
    }
    }
    return 0;
}
