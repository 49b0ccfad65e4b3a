// Writes the seed corpus of the archive converter fuzzer:
//   MakeArchiveConverterCorpus Fuzz/ArchiveConverterFuzzer/corpus
// Every layout with raw, LZ4, LZ4HC and LZMA blocks, each seed with its mode
// byte (thread, target) and two bytes for the piece sizes in front.
#include "Tools/Archive/ArchiveBuilder.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace archivebuilder;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeArchiveConverterCorpus <folder>\n");
        return 2;
    }
    const std::vector<Node> nodes = {Node{"CAB-seed", PatternBytes(5000, 1), 0x4},
                                     Node{"CAB-seed.blob", PatternBytes(3000, 2), 0}};
    auto blocks = [](uint32_t compression, bool streamed) {
        return std::vector<Block>{Block(compression, streamed, true, 4096), Block(compression, streamed, true, 0)};
    };
    KavelFSOptions atEnd;
    atEnd.blocksInfoAtEnd = true;
    atEnd.blocksInfoCompression = kLz4;
    const std::vector<Bytes> archives = {
        BuildKavelFS(nodes, blocks(kRaw, false), {}),
        BuildKavelFS(nodes, blocks(kLz4, false), {}),
        BuildKavelFS(nodes, blocks(kLz4HC, false), atEnd),
        BuildKavelFS(nodes, blocks(kLzma, false), {}),
        BuildKavelFS(nodes, {Block(kLzma, true, false, 0)}, {}),
        BuildKavelRawOrWeb(nodes, true, 3),
        BuildKavelRawOrWeb(nodes, false, 3),
        BuildKavelArchive(nodes, blocks(kLz4, false)),
    };
    int written = 0;
    for (size_t i = 0; i < archives.size(); ++i)
    {
        for (uint8_t mode = 0; mode < 4; ++mode)
        {
            Bytes seed(3 + archives[i].size());
            seed[0] = mode;
            seed[1] = uint8_t(i * 37);
            seed[2] = uint8_t(mode * 11 + 1);
            std::copy(archives[i].begin(), archives[i].end(), seed.begin() + 3);
            const std::string path = std::string(argv[1]) + "/seed" + std::to_string(written++);
            if (!WriteFile(path, seed))
                return 1;
        }
    }
    return 0;
}
