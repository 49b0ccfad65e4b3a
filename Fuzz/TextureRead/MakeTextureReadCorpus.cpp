// Writes the seed corpus of texture_read_fuzzer into the folder given on the
// command line: Texture2D, Cubemap, Texture3D and Texture2DArray objects
// written with the tools' texture writers, each after the fuzzer's two input
// bytes (class and device level, reader); one is cut short and one volume
// claims sides no device takes.

#include "Fuzz/CorpusFiles.h"
#include "Tools/DataFolder/TextureObjects.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

using namespace tools;

namespace
{
using Bytes = std::vector<uint8_t>;

// The fuzzer's classes by index, and its readers.
enum : uint8_t
{
    kTexture2D = 0,
    kCubemap = 1,
    kTexture3D = 2,
    kTexture2DArray = 3
};
enum : uint8_t
{
    kPlain = 0,
    kSwapped = 1,
    kConverting = 2
};

Bytes CountingBytes(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    return bytes;
}

Texture2DSource Image2D(int32_t side, int32_t format, int32_t imageSize, int32_t mipCount, int32_t imageCount = 1)
{
    Texture2DSource t;
    t.name = "Seed";
    t.width = t.height = side;
    t.format = format;
    t.imageSize = imageSize;
    t.mipCount = mipCount;
    t.imageCount = imageCount;
    t.bytes = CountingBytes(static_cast<size_t>(imageSize) * imageCount);
    return t;
}

LayeredTextureSource Layers(int32_t side, int32_t depth, uint32_t dataSize, size_t byteCount)
{
    LayeredTextureSource t;
    t.name = "Seed";
    t.width = t.height = side;
    t.depth = depth;
    t.dataSize = dataSize;
    t.bytes = CountingBytes(byteCount);
    return t;
}

// Class byte (class index + 4 x the device's npot level), reader byte, object.
Bytes Seed(uint8_t classIndex, uint8_t npotLevel, uint8_t reader, const BuiltObject& object)
{
    Bytes bytes(2 + object.data.size());
    bytes[0] = static_cast<uint8_t>(classIndex + 4 * npotLevel);
    bytes[1] = reader;
    std::copy(object.data.begin(), object.data.end(), bytes.begin() + 2);
    return bytes;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 1;
    }
    constexpr int32_t kAlpha8 = 1, kRGBA32 = 4, kRGB565 = 7, kETC = 34;
    std::vector<std::pair<const char*, Bytes>> seeds;

    const BuiltObject plain = Texture2DFileObject(Image2D(4, kRGBA32, 64 + 16 + 4, 3));
    seeds.emplace_back("seed-plain", Seed(kTexture2D, 0, kPlain, plain));
    Bytes truncated = Seed(kTexture2D, 0, kPlain, plain);
    truncated.resize(truncated.size() / 2);
    seeds.emplace_back("seed-truncated", truncated);

    Texture2DSource swapped = Image2D(4, kRGB565, 32, 1);
    swapped.bigEndian = true;
    seeds.emplace_back("seed-big-endian", Seed(kTexture2D, 0, kSwapped, Texture2DFileObject(swapped)));
    seeds.emplace_back("seed-converting",
                       Seed(kTexture2D, 1, kConverting, Texture2DFileObject(Image2D(8, kAlpha8, 64 + 16 + 4 + 1, 4))));
    // 30 x 30 ETC: not block aligned, so the upload scales and pads; six
    // levels are the chain of the 32 x 32 device size.
    seeds.emplace_back("seed-etc-npot",
                       Seed(kTexture2D, 0, kPlain, Texture2DFileObject(Image2D(30, kETC, 512 + 128 + 32 + 8 + 8, 6))));
    seeds.emplace_back("seed-cubemap",
                       Seed(kCubemap, 0, kPlain,
                            CubemapObject(Image2D(4, kRGBA32, 64, 1, 6),
                                          std::vector<std::pair<int32_t, int64_t>>(6, {0, 0}))));

    seeds.emplace_back("seed-volume", Seed(kTexture3D, 0, kPlain, Texture3DObject(Layers(4, 4, 256, 256))));
    seeds.emplace_back("seed-volume-huge-sides",
                       Seed(kTexture3D, 0, kPlain, Texture3DObject(Layers(1 << 20, 1 << 20, 16, 16))));
    seeds.emplace_back("seed-array", Seed(kTexture2DArray, 0, kPlain, Texture2DArrayObject(Layers(4, 3, 192, 192))));
    LayeredTextureSource swappedArray = Layers(4, 3, 192, 192);
    swappedArray.bigEndian = true;
    seeds.emplace_back("seed-array-swapped", Seed(kTexture2DArray, 0, kSwapped, Texture2DArrayObject(swappedArray)));

    for (const auto& [name, bytes] : seeds)
        if (!WriteCorpusFile(argv[1], name, bytes))
            return 1;
    return 0;
}
