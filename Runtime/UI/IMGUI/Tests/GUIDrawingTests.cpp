/*
 * Checks the vertices and indices that BuildGUITextureGeometry produces for a GUI texture, with no
 * device or fixture involved. A test passes in a stack array of kGUIMaxVertices and gets back a
 * vertex count, an index pointer and an index count. The tests cover the counts, the pixel
 * snapping and orientation of a plain quad, and the positions and texture coordinates of the
 * bordered grid.
 */
#include "Runtime/UI/IMGUI/GUIDrawing.h"

#include <gtest/gtest.h>

namespace
{
TEST(GUIDrawingTest, AQuadHasFourVerticesAndANineSliceSixteen)
{
    struct Case
    {
        const char* name;
        GUITextureBorders borders;
        int32_t vertices;
        int32_t indices;
    };
    // One non-zero border is enough to switch to the 4 by 4 grid, whose 9 cells of 6 indices make
    // 54.
    const Case cases[] = {
        {"no borders", {0, 0, 0, 0}, 4, 6},
        {"left only", {3, 0, 0, 0}, 16, 54},
        {"bottom only", {0, 0, 0, 2}, 16, 54},
        {"all", {4, 4, 4, 4}, 16, 54},
    };
    for (const Case& c : cases)
    {
        GUIVertex vertices[kGUIMaxVertices];
        const uint16_t* indices = nullptr;
        int32_t indexCount = 0;
        const int32_t count = BuildGUITextureGeometry(Rectf(0, 0, 32, 32), Rectf(0, 0, 1, 1), c.borders,
                                                      ColorRGBA32(1, 2, 3, 4), 1, 16, 16, vertices, &indices,
                                                      &indexCount);
        EXPECT_EQ(count, c.vertices) << c.name;
        // ASSERT rather than EXPECT, because the loop below reads indexCount entries through the
        // returned pointer.
        ASSERT_EQ(indexCount, c.indices) << c.name;
        for (int32_t i = 0; i < indexCount; ++i)
            EXPECT_LT(indices[i], count) << c.name;
    }
}

TEST(GUIDrawingTest, TheQuadSnapsToWholePixelsAndKeepsTheImageUpright)
{
    GUIVertex v[kGUIMaxVertices];
    const uint16_t* indices = nullptr;
    int32_t indexCount = 0;
    // The edges are rounded: 10.4 and 30.4 become 10 and 30, 10.6 and 30.6 become 11 and 31.
    BuildGUITextureGeometry(Rectf(10.4f, 10.6f, 20, 20), Rectf(0, 0, 1, 1), GUITextureBorders(),
                            ColorRGBA32(9, 8, 7, 6), 1, 4, 4, v, &indices, &indexCount);
    // (left, bottom), (right, bottom), (left, top), (right, top).
    EXPECT_EQ(v[0].x, 10);
    EXPECT_EQ(v[0].y, 31);
    EXPECT_EQ(v[1].x, 30);
    EXPECT_EQ(v[2].y, 11);
    EXPECT_EQ(v[3].x, 30);
    EXPECT_EQ(v[3].y, 11);
    // The bottom edge samples the source's low v: upright with y down.
    EXPECT_EQ(v[0].v, 0);
    EXPECT_EQ(v[2].v, 1);
    EXPECT_EQ(v[3].colour.a, 6);
    EXPECT_EQ(v[3].z, 0);
    const uint16_t expected[6] = {0, 2, 1, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indices[i], expected[i]);
}

TEST(GUIDrawingTest, NineSliceBordersKeepTheirPixelSize)
{
    GUIVertex v[kGUIMaxVertices];
    const uint16_t* indices = nullptr;
    int32_t indexCount = 0;
    GUITextureBorders borders;
    borders.left = 4;
    borders.right = 2;
    borders.top = 3;
    borders.bottom = 1;
    BuildGUITextureGeometry(Rectf(0, 0, 100, 50), Rectf(0, 0, 1, 1), borders, ColorRGBA32(0, 0, 0, 0), 1, 16, 8, v,
                            &indices, &indexCount);
    // Borders of 4 and 2 put the inner columns at 4 and 100 - 2 = 98. Row 0 is the bottom, so the
    // inner rows are 50 - 1 = 49 and 3. The u and v steps divide the same borders by the 16 by 8
    // source size.
    const float xs[4] = {0, 4, 98, 100};
    const float us[4] = {0, 4.0f / 16, 1 - 2.0f / 16, 1};
    const float ys[4] = {50, 49, 3, 0};
    const float vs[4] = {0, 1.0f / 8, 1 - 3.0f / 8, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const GUIVertex& vertex = v[4 * row + column];
            EXPECT_EQ(vertex.x, xs[column]);
            EXPECT_FLOAT_EQ(vertex.u, us[column]);
            EXPECT_EQ(vertex.y, ys[row]);
            EXPECT_FLOAT_EQ(vertex.v, vs[row]);
        }
    // The first cell: (0, 4, 1) and (1, 4, 5); the last cell starts at 10.
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 4);
    EXPECT_EQ(indices[2], 1);
    EXPECT_EQ(indices[5], 5);
    // The ninth cell starts at index 8 * 6 = 48; vertex 10 is row 2, column 2.
    EXPECT_EQ(indices[48], 10);
    EXPECT_EQ(indices[53], 15);
}
} // namespace
