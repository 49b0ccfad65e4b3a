/*
 * Fills the empty texels around rendered areas and then shrinks the image, all on two temporary
 * work buffers. PostProcessGIImage copies the source in, lets DilateGIImage write from one buffer
 * to the other and swaps them after each pass, then has DownsampleGIImage halve the newest one in
 * place. Dilation has to come first, or empty texels would be averaged into their filled
 * neighbours at the borders.
 */
#include "Runtime/GI/Enlighten/GIMetaPostProcess.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Source and target must be different buffers: neighbours are read from the untouched source, so a
// hole filled in this pass does not feed the next one and each pass grows the filled area by one
// texel.
void DilateGIImage(const uint8_t* source, uint8_t* target, int32_t width, int32_t height, const int32_t* ids)
{
    for (int32_t y = 0; y < height; ++y)
    {
        const int32_t y0 = std::max(y - 1, 0), y1 = std::min(y + 1, height - 1);
        for (int32_t x = 0; x < width; ++x)
        {
            const size_t index = size_t(y) * size_t(width) + size_t(x);
            const uint8_t* texel = source + index * 4;
            uint8_t* out = target + index * 4;
            if (texel[3] != 0)
            {
                std::memcpy(out, texel, 4);
                continue;
            }
            const int32_t x0 = std::max(x - 1, 0), x1 = std::min(x + 1, width - 1);
            const int32_t id = ids != nullptr ? ids[index] : 0;
            float sum[3] = {0, 0, 0};
            float weights = 0.0f;
            int32_t count = 0;
            for (int32_t ny = y0; ny <= y1; ++ny)
                for (int32_t nx = x0; nx <= x1; ++nx)
                {
                    const size_t n = size_t(ny) * size_t(width) + size_t(nx);
                    const uint8_t* neighbour = source + n * 4;
                    if (neighbour[3] == 0 || (ids != nullptr && ids[n] != id))
                        continue;
                    // Faint neighbours count less. With red 255 at alpha 255 and red 0 at alpha
                    // 128 the weights are 1 and 0.502, so red becomes 1 / 1.502 * 255, truncated
                    // to 169.
                    const float w = float(neighbour[3]) / 255.0f;
                    sum[0] += float(neighbour[0]) / 255.0f * w;
                    sum[1] += float(neighbour[1]) / 255.0f * w;
                    sum[2] += float(neighbour[2]) / 255.0f * w;
                    weights += w;
                    ++count;
                }
            if (count == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(sum[c] / weights * 255.0f);
            // Alpha is the plain mean over the texels that contributed, not over all nine: 255 and
            // 128 give 191.
            out[3] = static_cast<uint8_t>(weights / float(count) * 255.0f);
        }
    }
}

// Working in place is possible because the write position never overtakes the texels still to be
// read. An odd last row or column is dropped, so 5 x 5 becomes 2 x 2. Width and height change only
// after the loops, which need the old row length for reading.
void DownsampleGIImage(uint8_t* image, int32_t& width, int32_t& height)
{
    const int32_t halfWidth = width / 2, halfHeight = height / 2;
    for (int32_t y = 0; y < halfHeight; ++y)
    {
        const uint8_t* row0 = image + size_t(2 * y) * size_t(width) * 4;
        const uint8_t* row1 = row0 + size_t(width) * 4;
        uint8_t* out = image + size_t(y) * size_t(halfWidth) * 4;
        for (int32_t x = 0; x < halfWidth; ++x)
        {
            const uint8_t* a = row0 + size_t(x) * 8;
            const uint8_t* b = row1 + size_t(x) * 8;
            for (int c = 0; c < 4; ++c)
                out[size_t(x) * 4 + c] = static_cast<uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4]) / 4);
        }
    }
    width = halfWidth;
    height = halfHeight;
}

bool PostProcessGIImage(const uint8_t* image, int32_t width, int32_t height, int32_t dilationPasses, int32_t levels,
                        const TexelIdMap* ids, uint8_t* destination)
{
    if (width <= 0 || height <= 0)
        return true;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // A map of another size would be read outside its values.
    const int32_t* idValues = ids != nullptr && ids->values != nullptr && ids->width == width && ids->height == height
                                  ? ids->values
                                  : nullptr;
    constexpr size_t kStackTexels = 125;
    alignas(16) uint8_t stackBuffers[2][kStackTexels * 4];
    // The limit is exclusive: 11 x 11 (121 texels) fits on the stack, 25 x 5 (125) is allocated.
    const bool onStack = size_t(width) * size_t(height) < kStackTexels;
    uint8_t* a = onStack ? stackBuffers[0] : static_cast<uint8_t*>(KAVEL_MALLOC(kMemTempAlloc, bytes));
    uint8_t* b = onStack ? stackBuffers[1] : static_cast<uint8_t*>(KAVEL_MALLOC(kMemTempAlloc, bytes));
    if (a == nullptr || b == nullptr)
    {
        // One of the two allocations may have succeeded, so both are handed back.
        if (!onStack)
        {
            KAVEL_FREE(kMemTempAlloc, a);
            KAVEL_FREE(kMemTempAlloc, b);
        }
        return false;
    }
    std::memcpy(a, image, bytes);
    // DilateGIImage leaves a target texel alone when it finds no neighbour, so without clearing,
    // undefined bytes could reach the result.
    std::memset(b, 0, bytes);
    for (int32_t pass = 0; pass < dilationPasses; ++pass)
    {
        DilateGIImage(a, b, width, height, idValues);
        // After the swap a is again the newest image, which the steps below rely on, also when no
        // pass runs.
        std::swap(a, b);
    }
    for (int32_t level = 0; level < levels; ++level)
        DownsampleGIImage(a, width, height);
    // Width and height are local copies that the downsampling has reduced: 64 x 32 with two levels
    // copies 16 x 8 texels, 512 bytes.
    std::memcpy(destination, a, size_t(width) * size_t(height) * 4);
    if (!onStack)
    {
        KAVEL_FREE(kMemTempAlloc, a);
        KAVEL_FREE(kMemTempAlloc, b);
    }
    return true;
}
