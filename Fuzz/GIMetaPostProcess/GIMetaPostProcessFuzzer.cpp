// The post-processing of a system's meta-pass render: fuzzed image sizes,
// texels, dilation passes, reduction levels and a texel id map whose size
// may differ from the image's (it must then be left out, not read past).
//
// Input: width - 1, height - 1 (one byte each, up to 64), passes (0-3),
// levels (0-3), map width, map height (0 for no map), then texels and ids
// as far as the input goes (the rest zero).

#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIMetaPostProcess.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const int32_t width = (data[0] & 63) + 1;
    const int32_t height = (data[1] & 63) + 1;
    const int32_t passes = data[2] & 3;
    const int32_t levels = data[3] & 3;
    const int32_t mapWidth = data[4] & 127;
    const int32_t mapHeight = data[5] & 127;
    data += 6;
    size -= 6;

    std::vector<uint8_t> image(size_t(width) * size_t(height) * 4, 0);
    const size_t imageBytes = std::min(size, image.size());
    std::memcpy(image.data(), data, imageBytes);
    data += imageBytes;
    size -= imageBytes;

    // The map's values hold exactly its own width × height ids, from the C
    // heap so that the sanitizer sees a read past them.
    const size_t idCount = size_t(mapWidth) * size_t(mapHeight);
    int32_t* ids = idCount != 0 ? static_cast<int32_t*>(std::calloc(idCount, sizeof(int32_t))) : nullptr;
    for (size_t i = 0; i < idCount && i < size; ++i)
        ids[i] = data[i] & 3;
    TexelIdMap map{ids, mapWidth, mapHeight};

    std::vector<uint8_t> out(size_t(width >> levels) * size_t(height >> levels) * 4 + 1, 0xa5);
    PostProcessGIImage(image.data(), width, height, passes, levels, mapWidth != 0 ? &map : nullptr, out.data());
    // Nothing is written past the reduced image.
    if (out.back() != 0xa5)
        __builtin_trap();
    std::free(ids);
    return 0;
}
