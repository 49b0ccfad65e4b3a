/*
 * Checks triangulation by geometry instead of a fixed triangle list, since the split into
 * triangles may vary. Triangulated runs contours through a fresh Tessellator and copies the output
 * into a Result; CheckedArea then tests indices, orientation and position and sums the area, with
 * Winding as an independent inside test. The last two tests drive a Tessellator directly, to
 * control the point layout and to reuse one object across failing runs.
 */
#include "Platform/Tessellator/Tessellator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct Point
{
    float x, y;
};
using Contour = std::vector<Point>;

struct Result
{
    bool ok;
    std::vector<Point> vertices;
    std::vector<int> elements;
};

// Copies the output because tess, which owns it, is gone on return. Point is two floats, so a
// contour's array goes in as it is.
Result Triangulated(const std::vector<Contour>& contours, TessWindingRule rule = kTessWindingNonZero)
{
    Tessellator tess;
    for (const Contour& c : contours)
        tess.AddContour(2, c.data(), sizeof(Point), static_cast<int>(c.size()));
    Result r;
    r.ok = tess.Tessellate(rule);
    for (int i = 0; i < tess.GetVertexCount(); ++i)
        r.vertices.push_back({tess.GetVertices()[2 * i], tess.GetVertices()[2 * i + 1]});
    r.elements.assign(tess.GetElements(), tess.GetElements() + 3 * tess.GetElementCount());
    return r;
}

// Winding number of p against the contours, as the rules count it.
int Winding(const std::vector<Contour>& contours, Point p)
{
    // Counts edges crossed by a ray from p towards +x. Each edge leaves out one end of its height
    // range, so a vertex level with p is not counted twice. For p = (2, 2) in kSquare only the
    // edge (4, 0) to (4, 4) counts: side is 8 and w becomes 1. kSquareClockwise gives -1.
    int w = 0;
    for (const Contour& c : contours)
    {
        for (size_t i = 0; i < c.size(); ++i)
        {
            const Point a = c[i], b = c[(i + 1) % c.size()];
            const float side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            if (a.y <= p.y && b.y > p.y && side > 0)
                ++w;
            else if (a.y > p.y && b.y <= p.y && side < 0)
                --w;
        }
    }
    return w;
}

// Checks the index rules and the winding of every triangle, that each one
// lies inside the region, and returns the covered area.
double CheckedArea(const Result& r, const std::vector<Contour>& contours)
{
    EXPECT_EQ(r.elements.size() % 3, 0u);
    // Overlapping triangles would raise this sum and gaps would lower it, which the checks on
    // single triangles cannot show.
    double area = 0;
    for (size_t t = 0; t + 2 < r.elements.size(); t += 3)
    {
        Point p[3];
        for (int k = 0; k < 3; ++k)
        {
            const int index = r.elements[t + k];
            EXPECT_GE(index, 0);
            EXPECT_LT(index, static_cast<int>(r.vertices.size()));
            // EXPECT records a failure and goes on, so a bad index must stop here before it is
            // used. No case expects -1, so the caller's comparison fails too.
            if (index < 0 || index >= static_cast<int>(r.vertices.size()))
                return -1;
            p[k] = r.vertices[index];
        }
        const double twice = (double(p[1].x) - p[0].x) * (double(p[2].y) - p[0].y) -
                             (double(p[2].x) - p[0].x) * (double(p[1].y) - p[0].y);
        EXPECT_GT(twice, 0) << "triangle " << t / 3 << " is not counter-clockwise";
        const Point centre = {(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3};
        // This asks for non-zero winding whatever rule was used. A hole of winding 2 under the odd
        // rule passes here, and the expected area settles it.
        EXPECT_NE(Winding(contours, centre), 0) << "triangle " << t / 3 << " lies outside";
        area += twice / 2;
    }
    return area;
}

const Contour kSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
const Contour kSquareClockwise = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
// Inside this hole the windings are 1 - 1 = 0. With kHoleCounter they add up to 2, inside for
// non-zero but outside for odd.
const Contour kHoleClockwise = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};
const Contour kHoleCounter = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
} // namespace

TEST(Tessellator, CoversTheRegionWithCounterClockwiseTriangles)
{
    struct Case
    {
        const char* name;
        std::vector<Contour> contours;
        TessWindingRule rule;
        double area;
    };
    const Case cases[] = {
        {"square", {kSquare}, kTessWindingNonZero, 16},
        {"clockwise square", {kSquareClockwise}, kTessWindingNonZero, 16},
        {"concave L", {{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}}, kTessWindingNonZero, 5},
        {"hole wound the other way", {kSquare, kHoleClockwise}, kTessWindingNonZero, 12},
        {"same-way hole under non-zero", {kSquare, kHoleCounter}, kTessWindingNonZero, 16},
        {"same-way hole under odd", {kSquare, kHoleCounter}, kTessWindingOdd, 12},
        {"two apart", {kSquare, {{10, 0}, {12, 0}, {12, 2}}}, kTessWindingNonZero, 18},
        // The crossing needs a new vertex at (1, 1).
        {"bow tie", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, kTessWindingNonZero, 2},
        {"overlap counted twice", {kSquare, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}}, kTessWindingAbsGeqTwo, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Result r = Triangulated(c.contours, c.rule);
        ASSERT_TRUE(r.ok);
        EXPECT_NEAR(CheckedArea(r, c.contours), c.area, 1e-4);
        // Every vertex is used by a triangle.
        std::vector<bool> used(r.vertices.size());
        for (int e : r.elements)
            used[e] = true;
        for (bool u : used)
            EXPECT_TRUE(u);
    }
}

TEST(Tessellator, CrossingGetsANewVertex)
{
    const Result r = Triangulated({{{0, 0}, {2, 2}, {2, 0}, {0, 2}}});
    ASSERT_TRUE(r.ok);
    bool found = false;
    for (const Point& p : r.vertices)
        found |= std::fabs(p.x - 1) < 1e-5f && std::fabs(p.y - 1) < 1e-5f;
    EXPECT_TRUE(found);
}

// Shapes without area count as success with no triangles: nothing, one point, two points, a
// straight line, and a path that doubles back.
TEST(Tessellator, DegenerateInputGivesNoTriangles)
{
    const std::vector<Contour> cases[] = {
        {}, {{{1, 1}}}, {{{0, 0}, {1, 1}}}, {{{0, 0}, {1, 1}, {2, 2}}}, {{{0, 0}, {1, 0}, {1, 0}, {0, 0}}},
    };
    for (const std::vector<Contour>& c : cases)
    {
        SCOPED_TRACE(c.empty() ? 0 : c[0].size());
        const Result r = Triangulated(c);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.elements.empty());
    }
}

TEST(Tessellator, ReadsPointsWithStrideAndSize)
{
    struct Record
    {
        float x, y, z, extra[3];
    };
    // Correct output holds only 0 and 2, so a 7 or 9 reveals a wrong stride or a z read as a
    // coordinate.
    const Record records[] = {{0, 0, 7, {9, 9, 9}}, {2, 0, 7, {9, 9, 9}}, {0, 2, 7, {9, 9, 9}}};
    for (int size : {2, 3})
    {
        Tessellator tess;
        tess.AddContour(size, records, sizeof(Record), 3);
        ASSERT_TRUE(tess.Tessellate(kTessWindingNonZero));
        EXPECT_EQ(tess.GetElementCount(), 1);
        ASSERT_EQ(tess.GetVertexCount(), 3);
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(tess.GetVertices()[i] == 0 || tess.GetVertices()[i] == 2) << tess.GetVertices()[i];
    }
}

TEST(Tessellator, BadInputFailsWithoutOutputAndTheNextRunStartsAfresh)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One object serves every run, so leftovers show up in later counts: the failing runs must
    // clear these 2 triangles.
    Tessellator tess;
    tess.AddContour(2, kSquare.data(), sizeof(Point), 4);
    ASSERT_TRUE(tess.Tessellate(kTessWindingNonZero));
    EXPECT_EQ(tess.GetElementCount(), 2);

    for (float bad : {nan, inf})
    {
        const Point points[] = {{0, 0}, {1, 0}, {bad, 1}};
        tess.AddContour(2, points, sizeof(Point), 3);
        EXPECT_FALSE(tess.Tessellate(kTessWindingNonZero));
        EXPECT_EQ(tess.GetElementCount(), 0);
        EXPECT_EQ(tess.GetVertexCount(), 0);
    }
    tess.AddContour(2, kSquare.data(), sizeof(Point), 4);
    EXPECT_FALSE(tess.Tessellate(static_cast<TessWindingRule>(9)));

    // Contours are consumed by each run, failed or not; unusable shapes are ignored.
    tess.AddContour(4, kSquare.data(), sizeof(Point), 4);
    tess.AddContour(2, kSquare.data(), sizeof(Point), -1);
    // Had the square survived the failed run, it would give 2 triangles here. Ignored contours are
    // no error, hence the true result.
    EXPECT_TRUE(tess.Tessellate(kTessWindingNonZero));
    EXPECT_EQ(tess.GetElementCount(), 0);
}
