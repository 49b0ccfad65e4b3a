// Writes the seed corpus of the streamed bundle fuzzer:
//   MakeStreamedBundleCorpus Fuzz/StreamedBundle/corpus
// Small bundles (a serialized file beside a resource node) in each block
// compression, fed in small and large pieces, and one without a serialized
// file.

#include "Tools/Archive/ArchiveBuilder.h"
#include "Tools/Bundle/BundleBuilder.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Packs two nodes with one block compression: the serialized file, and a resource named after it
// with ".blob" added. Only the first node gets serializedFlags; the resource's flags stay 0.
Bytes StreamedSeedBundle(const std::string& name, uint32_t compression, uint32_t serializedFlags)
{
    tools::BundleBuilder builder;
    builder.name = name;
    Bytes resource(600);
    // The mask keeps each byte below 64, and i / 251 breaks the plain repetition: byte 10 is 70 &
    // 63 = 6, byte 251 is 1758 & 63 = 30.
    for (size_t i = 0; i < resource.size(); ++i)
        resource[i] = uint8_t((i * 7 + i / 251) & 0x3f);
    return archivebuilder::BuildKavelFS({{builder.FileNodeName(), builder.BuildSerializedFile(), serializedFlags},
                                         {builder.FileNodeName() + ".blob", resource, 0}},
                                        {archivebuilder::Block(compression)}, archivebuilder::KavelFSOptions());
}

// Puts the piece-size byte in front of the archive, as the fuzzer expects. It feeds pieces of 1 +
// 61 * n bytes, so 0 means single bytes, 3 means 184 and 255 means 15556.
bool WriteStreamedBundleSeed(const std::string& folder, const char* name, uint8_t pieceByte, const Bytes& archive)
{
    Bytes seed;
    seed.push_back(pieceByte);
    seed.insert(seed.end(), archive.begin(), archive.end());
    return archivebuilder::WriteFile(folder + "/" + name, seed);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeStreamedBundleCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The &= still evaluates its right side after a failure, so the remaining seeds are written
    // and only the exit code tells of the failed one.
    bool ok = true;
    ok &= WriteStreamedBundleSeed(folder, "seed-raw", 255, StreamedSeedBundle("sraw", archivebuilder::kRaw, 4));
    ok &= WriteStreamedBundleSeed(folder, "seed-lz4-small-pieces", 0, StreamedSeedBundle("slz4", archivebuilder::kLz4, 4));
    ok &= WriteStreamedBundleSeed(folder, "seed-lzma", 3, StreamedSeedBundle("slzma", archivebuilder::kLzma, 4));
    // The serialized file's bytes are packed here too; only its node flags differ, 0 instead of 4.
    ok &= WriteStreamedBundleSeed(folder, "seed-no-serialized-file", 1, StreamedSeedBundle("snone", archivebuilder::kRaw, 0));
    return ok ? 0 : 1;
}
