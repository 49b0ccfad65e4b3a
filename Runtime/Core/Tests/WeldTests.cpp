/*
 * Feeds small meshes to WeldVertices and checks what it edits in place: positions, attributes,
 * indices and the remap from old to new vertex numbers. A true result means vertices merged; false
 * covers both a mesh without duplicates and refused input, which also logs an error. The fixture
 * sets up the thread's memory around each test and converts between std::vector and dynamic_array,
 * so that results compare as whole lists.
 */
#include "Runtime/Core/Geometry/VertexWelding.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
class WeldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before the test body creates its first dynamic_array; the arrays are locals of the
        // body, so they are gone again before TearDown cleans up the thread.
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
    }
    void TearDown() override { GetMemoryManager().ThreadCleanup(); }

    template <class T> static dynamic_array<T> Array(const std::vector<T>& values)
    {
        dynamic_array<T> a(kMemGeometry);
        a.assign(values.data(), values.data() + values.size());
        return a;
    }
    template <class T> static std::vector<T> Vec(const dynamic_array<T>& a)
    {
        return std::vector<T>(a.begin(), a.end());
    }

    // Eight attribute floats per vertex: row i starts as (i, i, ..., i).
    static std::vector<float> Rows(size_t count)
    {
        std::vector<float> rows;
        for (size_t i = 0; i < count; ++i)
            rows.insert(rows.end(), 8, 0.0f);
        return rows;
    }
};
} // namespace

TEST_F(WeldTest, DuplicatesMergeIntoTheFirstAndIndicesFollow)
{
    const Vector3f a(1, 2, 3), b(-1, 0, 5), c(0, 0, 0);
    // Vertices 2 and 5 repeat a, vertex 4 repeats b. Survivors keep the order of first appearance,
    // so c moves from slot 3 to slot 2.
    dynamic_array<Vector3f> positions = Array<Vector3f>({a, b, a, c, b, a});
    // Left empty, so positions alone decide what merges.
    dynamic_array<float> attributes(kMemGeometry);
    dynamic_array<uint16_t> indices = Array<uint16_t>({0, 1, 2, 3, 4, 5, 5, 4});
    dynamic_array<uint16_t> remap(kMemGeometry);
    EXPECT_TRUE(WeldVertices(positions, attributes, indices, remap));
    EXPECT_EQ(Vec(positions), (std::vector<Vector3f>{a, b, c}));
    EXPECT_EQ(Vec(remap), (std::vector<uint16_t>{0, 1, 0, 2, 1, 0}));
    // Each index is sent through remap: the 3 becomes 2, and the closing 5, 4 become 0, 1.
    EXPECT_EQ(Vec(indices), (std::vector<uint16_t>{0, 1, 0, 2, 1, 0, 0, 1}));
}

TEST_F(WeldTest, NothingToMergeLeavesTheMeshAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Vertices 1 and 2 hold the same NaN position, the only pair that could be taken for
    // duplicates.
    const std::vector<Vector3f> original = {{0, 0, 0}, {nan, 0, 0}, {nan, 0, 0}, {1, 0, 0}};
    dynamic_array<Vector3f> positions = Array(original);
    dynamic_array<float> attributes(kMemGeometry);
    dynamic_array<uint16_t> indices = Array<uint16_t>({3, 2, 1, 0});
    dynamic_array<uint16_t> remap(kMemGeometry);
    // NaN never matches, not even itself.
    EXPECT_FALSE(WeldVertices(positions, attributes, indices, remap));
    EXPECT_EQ(positions.size(), 4u);
    EXPECT_TRUE(std::isnan(positions[2].x));
    EXPECT_EQ(Vec(indices), (std::vector<uint16_t>{3, 2, 1, 0}));
    EXPECT_EQ(Vec(remap), (std::vector<uint16_t>{0, 1, 2, 3}));

    dynamic_array<Vector3f> empty(kMemGeometry);
    dynamic_array<uint16_t> noIndices(kMemGeometry);
    // remap comes in with four entries from the call above, so size 0 shows that the call empties
    // it.
    EXPECT_FALSE(WeldVertices(empty, attributes, noIndices, remap));
    EXPECT_EQ(remap.size(), 0u);
}

TEST_F(WeldTest, SignedZerosHashAlikeAndMerge)
{
    // The hash masks off the top bit, where the odd multipliers leave the
    // sign's only trace, so -0.0 always lands in the bucket of 0.0.
    dynamic_array<Vector3f> positions = Array<Vector3f>({{0, 1, 0}, {-0.0f, 1, -0.0f}, {2, -0.0f, 3}, {2, 0, 3}});
    dynamic_array<float> attributes(kMemGeometry);
    dynamic_array<uint16_t> indices(kMemGeometry);
    dynamic_array<uint16_t> remap(kMemGeometry);
    EXPECT_TRUE(WeldVertices(positions, attributes, indices, remap));
    EXPECT_EQ(Vec(remap), (std::vector<uint16_t>{0, 0, 1, 1}));
}

TEST_F(WeldTest, AttributesDecideBetweenEqualPositions)
{
    struct Case
    {
        int column;
        float value;
        bool merges;
    };
    // Each row sets one float of vertex 2, where vertex 0 has 0. Columns 0 and 3 accept a small
    // difference, while column 7 refuses even 1e-30.
    const Case cases[] = {
        {0, 5e-7f, true},                                       // within 1e-6
        {3, -9e-7f, true},  {2, 2e-6f, false}, {4, 0.0f, true}, // bit-equal
        {5, -0.0f, false},                                      // equal as floats, not as bits
        {7, 1e-30f, false},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector3f> positions = Array<Vector3f>({{1, 1, 1}, {2, 2, 2}, {1, 1, 1}});
        std::vector<float> rows = Rows(3);
        rows[8] = 42.0f; // the middle vertex carries its own row
        // Rows are 8 floats wide, so vertex 2 starts at float 16 and its column 3 is float 19.
        // Everything else matches vertex 0, so this value alone decides.
        rows[16 + c.column] = c.value;
        dynamic_array<float> attributes = Array(rows);
        dynamic_array<uint16_t> indices = Array<uint16_t>({2, 1, 0});
        dynamic_array<uint16_t> remap(kMemGeometry);
        EXPECT_EQ(WeldVertices(positions, attributes, indices, remap), c.merges) << c.column;
        if (c.merges)
        {
            EXPECT_EQ(positions.size(), 2u);
            // Two vertices of 8 floats. ASSERT ends the test on a wrong size, before the next line
            // reads element 8.
            ASSERT_EQ(attributes.size(), 16u);
            EXPECT_EQ(attributes[8], 42.0f); // rows move with their vertices
            EXPECT_EQ(Vec(indices), (std::vector<uint16_t>{0, 1, 0}));
        }
        else
        {
            EXPECT_EQ(attributes.size(), 24u);
            EXPECT_EQ(attributes[16 + c.column], c.value);
        }
    }
}

TEST_F(WeldTest, SixteenBitLimitAndBadInputAreRefused)
{
    // 65536 vertices still fit 16-bit indices.
    dynamic_array<Vector3f> positions(kMaxWeldVertices, Vector3f(1, 2, 3), kMemGeometry);
    dynamic_array<float> attributes(kMemGeometry);
    // 65535 is the highest index 16 bits can hold and names the last vertex; as all positions are
    // equal, both indices end at 0.
    dynamic_array<uint16_t> indices = Array<uint16_t>({65535, 0});
    dynamic_array<uint16_t> remap(kMemGeometry);
    EXPECT_TRUE(WeldVertices(positions, attributes, indices, remap));
    EXPECT_EQ(positions.size(), 1u);
    EXPECT_EQ(Vec(indices), (std::vector<uint16_t>{0, 0}));

    struct Case
    {
        size_t vertices;
        size_t attributeFloats;
        uint16_t index;
        const char* message;
    };
    // Each row breaks one rule: one vertex too many, 24 floats where 4 vertices need 32, and index
    // 4 where 3 is the last vertex.
    const Case cases[] = {
        {kMaxWeldVertices + 1, 0, 0, "more than 16-bit indices can address"},
        {4, 8 * 3, 0, "attribute floats for 4 vertices"},
        {4, 0, 4, "refers to vertex 4 of 4"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // All positions are equal, so an unchanged count shows that refused input is not welded.
        dynamic_array<Vector3f> many(c.vertices, Vector3f(0, 0, 0), kMemGeometry);
        dynamic_array<float> rows(c.attributeFloats, 0.0f, kMemGeometry);
        dynamic_array<uint16_t> refs = Array<uint16_t>({1, c.index});
        dynamic_array<uint16_t> map(kMemGeometry);
        EXPECT_FALSE(WeldVertices(many, rows, refs, map));
        EXPECT_EQ(many.size(), c.vertices);
        EXPECT_EQ(refs[1], c.index);
        EXPECT_EQ(map.size(), 0u);
        EXPECT_TRUE(log.Contains(c.message, kConsoleError)) << c.message;
    }
}
