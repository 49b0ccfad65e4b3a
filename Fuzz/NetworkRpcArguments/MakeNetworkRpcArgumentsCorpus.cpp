// Writes the seed corpus of the remote procedure argument fuzz target:
//   MakeNetworkRpcArgumentsCorpus Fuzz/NetworkRpcArguments/corpus
// Each seed is the procedure's number in the fuzz target's table, then the
// arguments as a sender packs them.
#include "Fuzz/CorpusFiles.h"
#include "Platform/NetworkingKit/BitStream.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Network/Legacy/NetworkViewID.h"
#include "Runtime/Network/Legacy/StatePacker.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The procedures' numbers in the fuzz target's table.
enum RpcProcedure : uint8_t
{
    kNumber,
    kRatio,
    kFlag,
    kText,
    kWho,
    kView,
    kPlace,
    kTurn,
    kScores,
    kBlob,
    kPlaces,
    kFlags,
    kNames,
    kInfo,
    kMixed,
};

std::vector<uint8_t> RpcSeed(RpcProcedure procedure, const std::function<void(netkit::BitStream&)>& write)
{
    netkit::BitStream bits;
    write(bits);
    std::vector<uint8_t> seed{procedure};
    seed.insert(seed.end(), bits.GetData(), bits.GetData() + bits.GetNumberOfBytesUsed());
    return seed;
}

// An array as it travels: the count, then the elements' bytes.
template <class T> void WriteArray(netkit::BitStream& bits, const std::vector<T>& values)
{
    bits.WriteInt32(static_cast<int32_t>(values.size()));
    for (const T& value : values)
        bits.WriteBytes(&value, sizeof value);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeNetworkRpcArgumentsCorpus <folder>\n");
        return 2;
    }
    const struct
    {
        const char* file;
        std::vector<uint8_t> bytes;
    } seeds[] = {
        {"seed-int", RpcSeed(kNumber,
                             [](netkit::BitStream& bits)
                             {
                                 int32_t value = 40;
                                 StatePacker(bits, false).Serialize(value);
                             })},
        {"seed-float", RpcSeed(kRatio,
                               [](netkit::BitStream& bits)
                               {
                                   float value = 0.5f;
                                   StatePacker(bits, false).Serialize(value);
                               })},
        {"seed-bool", RpcSeed(kFlag,
                              [](netkit::BitStream& bits)
                              {
                                  bool value = true;
                                  StatePacker(bits, false).Serialize(value);
                              })},
        {"seed-string", RpcSeed(kText,
                                [](netkit::BitStream& bits)
                                {
                                    std::string value = "hello";
                                    StatePacker(bits, false).Serialize(value);
                                })},
        {"seed-player", RpcSeed(kWho,
                                [](netkit::BitStream& bits)
                                {
                                    int32_t player = 4;
                                    StatePacker(bits, false).Serialize(player);
                                })},
        {"seed-view-id", RpcSeed(kView,
                                 [](netkit::BitStream& bits)
                                 {
                                     NetworkViewID view = NetworkViewID::Allocated(12);
                                     StatePacker(bits, false).Serialize(view);
                                 })},
        {"seed-vector3", RpcSeed(kPlace,
                                 [](netkit::BitStream& bits)
                                 {
                                     Vector3f at(1, 2, 3);
                                     StatePacker(bits, false).Serialize(at);
                                 })},
        {"seed-quaternion", RpcSeed(kTurn,
                                    [](netkit::BitStream& bits)
                                    {
                                        Quaternionf q(0, 0, 0, 1);
                                        StatePacker(bits, false).Serialize(q);
                                    })},
        {"seed-int-array", RpcSeed(kScores,
                                   [](netkit::BitStream& bits) {
                                       WriteArray<int32_t>(bits, {5, 6, 7});
                                   })},
        {"seed-byte-array", RpcSeed(kBlob,
                                    [](netkit::BitStream& bits) {
                                        WriteArray<uint8_t>(bits, {1, 2, 3, 4});
                                    })},
        {"seed-vector3-array",
         RpcSeed(kPlaces, [](netkit::BitStream& bits) { WriteArray<Vector3f>(bits, {Vector3f(1, 2, 3)}); })},
        {"seed-bool-array", RpcSeed(kFlags,
                                    [](netkit::BitStream& bits) {
                                        WriteArray<bool>(bits, {true, false});
                                    })},
        {"seed-bool-array-other-bytes",
         RpcSeed(kFlags, [](netkit::BitStream& bits) { WriteArray<uint8_t>(bits, {0x94, 1, 0}); })},
        {"seed-string-array", RpcSeed(kNames, [](netkit::BitStream& bits) { bits.WriteInt32(1); })},
        {"seed-message-info", RpcSeed(kInfo, [](netkit::BitStream&) {})},
        {"seed-mixed", RpcSeed(kMixed,
                               [](netkit::BitStream& bits)
                               {
                                   StatePacker packer(bits, false);
                                   int32_t i = -7;
                                   float f = 1.25f;
                                   std::string s = "mixed";
                                   Vector3f a(0, 0, 9);
                                   packer.Serialize(i);
                                   packer.Serialize(f);
                                   packer.Serialize(s);
                                   packer.Serialize(a);
                               })},
        // A count far beyond the bits that follow: refused before any array.
        {"seed-count-too-large", RpcSeed(kScores,
                                         [](netkit::BitStream& bits)
                                         {
                                             bits.WriteInt32(0x10000000);
                                             bits.WriteInt32(1);
                                         })},
        {"seed-count-negative", RpcSeed(kScores, [](netkit::BitStream& bits) { bits.WriteInt32(-1); })},
        {"seed-too-few-bits", RpcSeed(kMixed, [](netkit::BitStream& bits) { bits.WriteInt32(1); })},
    };
    for (const auto& seed : seeds)
        if (!WriteCorpusFile(argv[1], seed.file, seed.bytes))
            return 1;
    return 0;
}
