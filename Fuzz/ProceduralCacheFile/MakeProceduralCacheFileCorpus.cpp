// Writes the seed corpus of ProceduralCacheFileFuzzer into the folder given
// on the command line, with the cache's own encoder.

#include "Fuzz/CorpusFiles.h"
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Textures/Procedural/GeneratedDataCache.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Builds a pixel buffer for each seed, describes it in a result record and has EncodeCacheFile
// turn the two into the file's bytes. main varies the size, level count and format, and exits with
// 1 if a seed could not be written. The record only borrows the buffer, so the buffer must live
// until the encoding is done.
std::vector<uint8_t> Encoded(int width, int height, uint8_t mips, TextureFormat engineFormat, uint8_t kitFormat)
{
    ProceduralTextureParameters output;
    output.engineFormat = engineFormat;
    // Zero means the full chain: the record keeps the 0, while the buffer is sized for the
    // computed level count.
    const int32_t levels = mips ? mips : FullProceduralMipCount(width, height);
    std::vector<uint8_t> pixels(ProceduralChainBytes(width, height, engineFormat, levels));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 / 3);
    ProceduralOutputResult r;
    r.pixels = pixels.data();
    r.width = static_cast<uint16_t>(width);
    r.height = static_cast<uint16_t>(height);
    r.format = kitFormat;
    r.mipCount = mips;
    std::vector<uint8_t> file;
    EncodeCacheFile(output, r, file);
    return file;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeProceduralCacheFileCorpus <folder>\n");
        return 2;
    }
    InitializeQuietFuzzRuntime();
    const std::string folder = argv[1];
    bool ok = WriteCorpusFile(folder, "rgba-chain", Encoded(8, 4, 0, kTexFormatRGBA32, 0));
    ok &= WriteCorpusFile(folder, "rgba-one-level", Encoded(16, 16, 1, kTexFormatRGBA32, 0));
    ok &= WriteCorpusFile(folder, "dxt5-chain", Encoded(8, 8, 0, kTexFormatDXT5, 17));
    return ok ? 0 : 1;
}
