/*
 * Covers two rectangle operations with tables of cases: rounding to whole pixels and intersection.
 * Results are compared field by field and exactly, without a tolerance.
 */
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/RectInt.h"

#include <gtest/gtest.h>

TEST(RectInt, RoundsEdgesToWholePixels)
{
    struct Case
    {
        Rectf rect;
        RectInt rounded;
    } cases[] = {
        {{0, 0, 640, 480}, {0, 0, 640, 480}},
        {{0.4f, 0.6f, 10.2f, 10.0f}, {0, 1, 11, 10}}, // right edge 10.6 -> 11, top 10.6 -> 11
        {{0.5f, 1.5f, 2.0f, 2.0f}, {1, 2, 2, 2}},     // halves round up
        {{-1.6f, -0.4f, 1.0f, 0.8f}, {-2, 0, 1, 0}},
        {{2.0f, 3.0f, 0.0f, 0.0f}, {2, 3, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // The size is the difference of the rounded edges: 0.5 and 2.5 become 1 and 3, so the
        // width is 2.
        const RectInt r = RoundToRectInt(c.rect);
        EXPECT_EQ(r.x, c.rounded.x);
        EXPECT_EQ(r.y, c.rounded.y);
        EXPECT_EQ(r.width, c.rounded.width);
        EXPECT_EQ(r.height, c.rounded.height);
    }
}

TEST(Rect, IntersectionsNeverHaveANegativeSize)
{
    struct Case
    {
        Rectf a, b, expected;
    };
    // In the second case the left edge is max(0, 20) = 20 and the right edge min(10, 25) = 10. The
    // width of -10 becomes 0, while the y axis keeps its overlap of 5.
    const Case cases[] = {
        {Rectf(0, 0, 10, 10), Rectf(5, 5, 10, 10), Rectf(5, 5, 5, 5)},
        {Rectf(0, 0, 10, 10), Rectf(20, 0, 5, 5), Rectf(20, 0, 0, 5)},
        {Rectf(0, 0, 10, 10), Rectf(2, 2, 3, 3), Rectf(2, 2, 3, 3)},
    };
    for (const Case& c : cases)
    {
        const Rectf r = IntersectRects(c.a, c.b);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}
