#include "Runtime/Core/Utilities/BarycentricCoordinates.h"
#include "Runtime/Core/Utilities/TimeTicks.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(TimeTicksToNanoseconds, ScalesByTheTimebase)
{
    struct Case
    {
        uint64_t ticks;
        TimebaseInfo timebase;
        uint64_t nanoseconds;
    };
    const Case cases[] = {
        {0, {125, 3}, 0},
        {3, {125, 3}, 125},
        {4, {125, 3}, 166}, // rounds down
        {7, {125, 0}, 0},   // no usable timebase
        // The product exceeds 64 bits; the quotient does not.
        {uint64_t(1) << 60, {125, 128}, uint64_t(125) << 53},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeTicksToNanoseconds(c.ticks, c.timebase), c.nanoseconds)
            << c.ticks << " · " << c.timebase.numerator << " / " << c.timebase.denominator;
}

TEST(TimeTicksToNanoseconds, PlatformTicksAreNanoseconds)
{
    EXPECT_EQ(TimeTicksToNanoseconds(0), 0u);
    EXPECT_EQ(TimeTicksToNanoseconds(1000000000), 1000000000u);
    const uint64_t first = GetTimeTicks();
    EXPECT_GE(GetTimeTicks(), first);
}

namespace
{
struct BarycentricCase
{
    const char* what;
    Vector3f a, b, c, p;
    Vector3f expected;
};

void ExpectWeights(const BarycentricCase& c)
{
    const Vector3f w = CalculateBarycentricCoordinates(c.a, c.b, c.c, c.p);
    EXPECT_NEAR(w.x, c.expected.x, 1e-6f) << c.what;
    EXPECT_NEAR(w.y, c.expected.y, 1e-6f) << c.what;
    EXPECT_NEAR(w.z, c.expected.z, 1e-6f) << c.what;
}
} // namespace

TEST(CalculateBarycentricCoordinates, CornersCentroidAndOutsidePointsInEveryProjection)
{
    const float third = 1.0f / 3.0f;
    // One triangle per dominant normal axis (x, y, z), tilted so that the
    // projection is not the triangle itself.
    const Vector3f triangles[][3] = {
        {{1, 0, 0}, {1.5f, 3, 0}, {0.5f, 0, 2}},
        {{0, 1, 0}, {2, 1.5f, 0}, {0, 0.5f, 3}},
        {{0, 0, 1}, {2, 0, 1.5f}, {0, 3, 0.5f}},
    };
    for (const auto& t : triangles)
    {
        const Vector3f& a = t[0];
        const Vector3f& b = t[1];
        const Vector3f& c = t[2];
        const BarycentricCase cases[] = {
            {"a", a, b, c, a, {1, 0, 0}},
            {"b", a, b, c, b, {0, 1, 0}},
            {"c", a, b, c, c, {0, 0, 1}},
            {"centroid", a, b, c, (a + b + c) * third, {third, third, third}},
            {"midpoint of bc", a, b, c, (b + c) * 0.5f, {0, 0.5f, 0.5f}},
            // Reflected through bc: outside, so the weight of a turns negative.
            {"outside", a, b, c, b + c - a, {-1, 1, 1}},
        };
        for (const BarycentricCase& bc : cases)
            ExpectWeights(bc);
    }
    // Vertex a comes out exactly.
    const Vector3f w =
        CalculateBarycentricCoordinates(triangles[0][0], triangles[0][1], triangles[0][2], triangles[0][0]);
    EXPECT_EQ(w.x, 1.0f);
    EXPECT_EQ(w.y, 0.0f);
    EXPECT_EQ(w.z, 0.0f);
}

// Points just off the plane show which axis was dropped: a tie between the
// normal's components drops x before y, and y before z.
TEST(CalculateBarycentricCoordinates, TiesDropXFirstThenY)
{
    const BarycentricCase cases[] = {
        // Normal (-1, -1, 0): dropping x maps p onto a; dropping y would give (0.5, 0.5, 0).
        {"x and y tie", {0, 0, 0}, {1, -1, 0}, {0, 0, 1}, {0.5f, 0, 0}, {1, 0, 0}},
        // Normal (0, 1, 1): dropping y maps p onto a; dropping z would give (0.5, 0, 0.5).
        {"y and z tie", {0, 0, 0}, {1, 0, 0}, {0, 1, -1}, {0, 0.5f, 0}, {1, 0, 0}},
        // Normal (1, 1, 1): dropping x maps p onto a.
        {"all tie", {0, 0, 0}, {0, 1, -1}, {1, -1, 0}, {0.5f, 0, 0}, {1, 0, 0}},
    };
    for (const BarycentricCase& c : cases)
        ExpectWeights(c);
}
