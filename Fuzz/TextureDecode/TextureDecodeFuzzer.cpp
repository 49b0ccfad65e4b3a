// Decodes fuzzed blocks as a compressed texture level. The first five bytes
// choose the format id, width and height (up to 64), destination pitch and
// row count; the rest is the level's data. The destination is exactly pitch x
// rows pixels, so a write outside it or a read past the data is caught.

#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = (InitializeQuietFuzzRuntime(), true);
    (void)initialized;
    if (size < 5)
        return 0;
    const TextureFormat format = static_cast<TextureFormat>(data[0]);
    const int width = data[1] % 65;
    const int height = data[2] % 65;
    const int pitch = data[3] % 80;
    const int rows = data[4] % 80;
    // A copy of just the level, so that reading past it is caught.
    const std::vector<uint8_t> source(data + 5, data + size);
    std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * rows * 4);
    DecompressNativeTextureFormat(format, width, height, source.data(), source.size(), pitch, rows,
                                  pixels.empty() ? nullptr : pixels.data());
    return 0;
}
