// Writes the seed corpus of GIMetaPostProcessFuzzer into the folder given on
// the command line: a small image on the stack path with a matching map, a
// 16 × 16 image on the temporary-allocator path without a map, and a map of
// another size than the image.

#include "Fuzz/CorpusFiles.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> GIMetaPostProcessSeed(uint8_t width, uint8_t height, uint8_t passes, uint8_t levels,
                                           uint8_t mapWidth, uint8_t mapHeight)
{
    std::vector<uint8_t> bytes = {uint8_t(width - 1), uint8_t(height - 1), passes, levels, mapWidth, mapHeight};
    for (int i = 0; i < width * height; ++i)
    {
        const bool hole = i % 3 == 0;
        bytes.insert(bytes.end(), {uint8_t(i * 7), uint8_t(i * 3), uint8_t(i), uint8_t(hole ? 0 : 200 + i % 50)});
    }
    for (int i = 0; i < mapWidth * mapHeight; ++i)
        bytes.push_back(uint8_t(i % 4 < 2 ? 1 : 2));
    return bytes;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeGIMetaPostProcessCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = WriteCorpusFile(folder, "seed-small-map", GIMetaPostProcessSeed(4, 4, 1, 1, 4, 4));
    ok &= WriteCorpusFile(folder, "seed-large", GIMetaPostProcessSeed(16, 16, 2, 2, 0, 0));
    ok &= WriteCorpusFile(folder, "seed-map-mismatch", GIMetaPostProcessSeed(8, 4, 1, 1, 2, 2));
    return ok ? 0 : 1;
}
