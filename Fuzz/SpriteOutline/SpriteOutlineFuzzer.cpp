// Any alpha, size and option must give outlines and a mesh whose indices
// stay within its positions, never a read outside the pixels or a hang.

#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Meshes/SpriteOutlineGenerator.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// Bytes 0 to 6 hold the settings; alpha values start at byte 7.
constexpr size_t kHeaderBytes = 7;
// Up to 64 x 64 pixels keeps one run quick.
constexpr int kMaxSide = 64;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = (InitializeQuietFuzzRuntime(), true);
    (void)initialized;
    if (size < kHeaderBytes)
        return 0;
    // The + 1 keeps each side in 1 to 64, so the image is never empty: byte 63 gives 64, byte 64
    // gives 1.
    const int32_t w = data[0] % kMaxSide + 1;
    const int32_t h = data[1] % kMaxSide + 1;
    const uint8_t threshold = data[2];
    const bool keepHoles = (data[3] & 1) != 0;
    // Bits 1 and 2 give a mode from 0 to 3; bit 0 is taken by keepHoles and bit 3 by the
    // Triangulate option below.
    const int32_t mode = (data[3] >> 1) & 3;
    const uint32_t extrude = data[4] % 40;
    // 255 is set apart to give a negative detail; the other bytes span 0 to 1, so 127 gives 0.5.
    const float detail = data[5] == 255 ? -1.0f : data[5] / 254.0f;
    // The signed byte gives offsets from -8 to 7.9375 in steps of 1/16.
    const float offset = static_cast<int8_t>(data[6]) / 16.0f;

    // Pixels the input doesn't reach stay transparent, and bytes beyond w * h are ignored.
    std::vector<ColorRGBA32> pixels(static_cast<size_t>(w) * h, ColorRGBA32(0, 0, 0, 0));
    for (size_t i = 0; i < pixels.size() && kHeaderBytes + i < size; ++i)
        pixels[i].a = data[kHeaderBytes + i];

    SpriteOutlineGenerator generator;
    generator.GenerateFromPixels(pixels.data(), w, h, threshold, keepHoles, extrude, mode, detail, offset);
    dynamic_array<Vector2f> positions(kMemGeometry);
    dynamic_array<uint16_t> indices(kMemGeometry);
    generator.Triangulate(positions, indices, (data[3] & 8) != 0);
    if (indices.size() % 3 != 0)
        std::abort();
    for (uint16_t index : indices)
    {
        if (index >= positions.size())
            std::abort();
    }
    for (const Vector2f& p : positions)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            std::abort();
    }
    Rectf bounds;
    // Bounds must be reported exactly when there is at least one shape.
    if (generator.GetBounds(bounds) != !generator.GetShapes().empty())
        std::abort();
    for (size_t i = 0; i < generator.GetShapes().size(); ++i)
        generator.GetShapeOutline(static_cast<int32_t>(i));
    return 0;
}
