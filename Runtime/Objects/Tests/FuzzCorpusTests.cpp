// The seed corpus of the transfer-read fuzz target is made here. The test
// checks that the committed seeds are what this code makes; run it with
// KAVEL_UPDATE_FUZZ_CORPUS=1 to write them again after a layout change.

#include "Fuzz/TransferRead/TransferReadFuzzObject.h"
#include "Runtime/Objects/Tests/SerializationTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
using FuzzCorpus = SerializationTest;

// An older layout of the fuzz object: fewer fields, other types, another order.
struct OlderFuzzObject
{
    static const char* GetTypeString() { return "FuzzObject"; }
    std::vector<std::string> strings{"old", "layout"};
    int8_t a = -5;
    std::vector<uint16_t> ints{7, 8};
    FuzzInner inner{3, "three", {PPtr<Object>(-20)}};
    // Needs 33 bits, so a reader that kept the low 32 bits would see 1.
    uint64_t big = 0x100000001ull;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(strings, "strings");
        transfer.Transfer(a, "a");
        transfer.Transfer(ints, "ints");
        transfer.Transfer(inner, "inner");
        transfer.Transfer(big, "big");
    }
};

// Goes up from the file name through Tests, Objects and Runtime to the root. The path comes from
// __FILE__, so the source tree must be reachable at run time.
std::filesystem::path CorpusFolder()
{
    // This file lies in Runtime/Objects/Tests.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "Fuzz" /
           "TransferRead" / "corpus";
}

// Pairs a seed name with its input bytes. The values come from fixed data, so repeated runs can be
// compared byte for byte.
std::vector<std::pair<std::string, Bytes>> MakeSeeds()
{
    FuzzObject object;
    object.Fill();
    // The little-endian and big-endian seeds share this tree; their value bytes alone differ in
    // order.
    const TypeTree tree = BuildValueTree(object);
    const Bytes little = WriteValue(object);
    const Bytes big = WriteValue(object, kTransferSwapEndianness);

    OlderFuzzObject older;
    const TypeTree olderTree = BuildValueTree(older);
    const Bytes olderBytes = WriteValue(older);

    TypeTree empty;
    empty.Nodes().clear();
    // Keeps the first half of the values under the full tree, so the tree describes more data than
    // there is.
    const Bytes truncated(little.begin(), little.begin() + static_cast<ptrdiff_t>(little.size() / 2));

    return {
        {"plain", MakeTransferReadFuzzInput(0, tree, little)},
        {"big-endian", MakeTransferReadFuzzInput(kFuzzModeBigEndian, tree, big)},
        {"local-references", MakeTransferReadFuzzInput(kFuzzModeFileLocalReferences, tree, little)},
        {"older-layout", MakeTransferReadFuzzInput(0, olderTree, olderBytes)},
        {"no-tree", MakeTransferReadFuzzInput(0, empty, little)},
        {"truncated", MakeTransferReadFuzzInput(0, tree, truncated)},
    };
}

TEST_F(FuzzCorpus, TransferReadSeedsAreCommitted)
{
    const std::filesystem::path folder = CorpusFolder();
    const char* update = std::getenv("KAVEL_UPDATE_FUZZ_CORPUS");
    for (const auto& [name, bytes] : MakeSeeds())
    {
        const std::filesystem::path path = folder / ("seed-" + name);
        // The variable must be exactly "1"; other values leave the files alone.
        if (update != nullptr && std::string(update) == "1")
        {
            // The stream closes at the end of this block, which puts the bytes on disk before the
            // check below reads the same path again.
            std::filesystem::create_directories(folder);
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        std::ifstream in(path, std::ios::binary);
        // A seed that cannot be opened ends the test here, while one with other bytes is reported
        // below and the loop goes on.
        ASSERT_TRUE(in.good()) << path;
        const Bytes committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, bytes) << path << " is out of date: run with KAVEL_UPDATE_FUZZ_CORPUS=1";
    }
}
} // namespace
