#include "Runtime/Core/Geometry/TriangleStrip.h"

#include <gtest/gtest.h>

#include <vector>

TEST(StripTest, StripsBecomeTriangleLists)
{
    struct Case
    {
        std::vector<uint16_t> strip;
        std::vector<uint16_t> triangles;
    };
    const Case cases[] = {
        {{}, {}},
        {{0, 1}, {}},
        {{0, 1, 2}, {0, 1, 2}},
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        // (1, 2, 2) and (2, 2, 3) are the degenerate join; t = 3 is odd.
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        // A two-index join keeps the winding by the strip's own parity.
        {{0, 1, 2, 3, 3, 4, 4, 5, 6}, {0, 1, 2, 2, 1, 3, 4, 5, 6}},
        {{5, 5, 5, 5}, {}},
        {{0, 1, 0, 2}, {0, 1, 2}}, // only (0, 1, 0) is degenerate
    };
    for (const Case& c : cases)
    {
        const uint32_t n = static_cast<uint32_t>(c.strip.size());
        const uint32_t count = CountStripTriangles(c.strip.data(), n);
        ASSERT_EQ(count * 3, c.triangles.size());
        std::vector<uint16_t> out(count * 3 + 1, 0xBEEF); // one guard entry
        StripToTriangles(c.strip.data(), n, out.data());
        EXPECT_EQ(out.back(), 0xBEEF);
        out.pop_back();
        EXPECT_EQ(out, c.triangles);
    }
}
