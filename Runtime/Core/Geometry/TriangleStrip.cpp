/*
 * Expands a triangle strip into separate triangles. CountStripTriangles applies the same
 * degenerate test as StripToTriangles, so call it first to size the output.
 */
#include "Runtime/Core/Geometry/TriangleStrip.h"

namespace
{
bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || b == c || a == c;
}
} // namespace

uint32_t CountStripTriangles(const uint16_t* strip, uint32_t indexCount)
{
    uint32_t count = 0;
    // Written as t + 2 < indexCount because indexCount - 2 would wrap around for 0 or 1 index.
    for (uint32_t t = 0; t + 2 < indexCount; ++t)
    {
        if (!IsDegenerate(strip[t], strip[t + 1], strip[t + 2]))
            ++count;
    }
    return count;
}

void StripToTriangles(const uint16_t* strip, uint32_t indexCount, uint16_t* triangles)
{
    // Strip 0, 1, 2, 3 gives 0, 1, 2 and then 2, 1, 3.
    for (uint32_t t = 0; t + 2 < indexCount; ++t)
    {
        const uint16_t a = strip[t];
        const uint16_t b = strip[t + 1];
        const uint16_t c = strip[t + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // The parity of the position in the strip, not of the output.
        if (t & 1)
        {
            *triangles++ = b;
            *triangles++ = a;
        }
        else
        {
            *triangles++ = a;
            *triangles++ = b;
        }
        *triangles++ = c;
    }
}
