// Writes the seed corpus of the streamed resource fuzzer:
//   MakeStreamedResourceCorpus Fuzz/StreamedResource/corpus
// Records in both byte orders whose range lies in the file, ends at its end,
// passes it, and states an offset and a size near the top of 64 bits.

#include "Tools/SerializedFile/ByteWriter.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace tools;

namespace
{
struct Seed
{
    const char* name;
    bool bigEndian;
    const char* source;
    uint64_t offset;
    uint64_t size;
    size_t fileSize;
};

bool WriteStreamedResourceSeed(const std::string& dir, const Seed& seed)
{
    ByteWriter record(seed.bigEndian);
    record.String(seed.source).U64(seed.offset).U64(seed.size);
    const std::vector<uint8_t> recordBytes = record.Take();
    ByteWriter input(false);
    input.U8(seed.bigEndian ? 1 : 0).U16(static_cast<uint16_t>(recordBytes.size())).Raw(recordBytes);
    for (size_t i = 0; i < seed.fileSize; ++i)
        input.U8(static_cast<uint8_t>(i * 7));
    const std::vector<uint8_t> bytes = input.Take();
    const std::string path = dir + seed.name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s Fuzz/StreamedResource/corpus\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const Seed seeds[] = {
        {"seed-inside", false, "sharedassets0.resS", 16, 32, 64},
        {"seed-big-endian", true, "sharedassets0.resS", 0, 64, 64},
        {"seed-to-the-end", false, "level0.resS", 48, 16, 64},
        {"seed-past-the-end", false, "level0.resS", 60, 16, 64},
        {"seed-wrapping-range", false, "level0.resS", UINT64_MAX - 7, 16, 64},
        {"seed-huge-size", true, "level0.resS", 0, uint64_t(1) << 40, 64},
    };
    bool ok = true;
    for (const Seed& seed : seeds)
        ok &= WriteStreamedResourceSeed(dir, seed);
    return ok ? 0 : 1;
}
