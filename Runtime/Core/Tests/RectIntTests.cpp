/*
 * Checks through a table of rectangles that conversion to whole pixels rounds the edges, not the
 * size.
 */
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
        // For x = -1.6 and width 1, the edges -1.6 and -0.6 round to -2 and -1, which leaves width
        // 1.
        const RectInt r = RoundToRectInt(c.rect);
        EXPECT_EQ(r.x, c.rounded.x);
        EXPECT_EQ(r.y, c.rounded.y);
        EXPECT_EQ(r.width, c.rounded.width);
        EXPECT_EQ(r.height, c.rounded.height);
    }
}
