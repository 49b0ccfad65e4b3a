/*
 * Feeds small images and hand-made outlines to SpriteOutlineGenerator, and bit patterns to
 * CornerGrid, and compares the results with values that can be worked out on paper. Images come
 * from rows of text or computed discs and are traced through Generate; shapes are then read back
 * from GetShapes and meshes from Triangulate. The checks use their own geometry, signed areas,
 * winding numbers and a crossing test, so they do not lean on the generator's arithmetic. Later
 * tests skip tracing: they put outlines straight into GetShapes and then ask for a mesh or bounds.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Meshes/SpriteOutlineGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Pixels from rows of text: '#' opaque, anything else transparent.
struct Pixels
{
    int32_t w = 0, h = 0;
    std::vector<ColorRGBA32> data;
    // Does no range check, so x and y must lie inside the image. The cast comes before the
    // multiplication so that the index is computed in size_t.
    bool Solid(int x, int y) const { return data[static_cast<size_t>(y) * w + x].a > 0; }
};

// The first string becomes the row y = 0. The width is taken from that string alone, so all rows
// must be equally long or the later pixels shift.
Pixels FromRows(const std::vector<std::string>& rows)
{
    Pixels p;
    p.h = static_cast<int32_t>(rows.size());
    p.w = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
    for (const std::string& row : rows)
        for (char c : row)
            p.data.push_back(ColorRGBA32(10, 20, 30, c == '#' ? 255 : 0));
    return p;
}

// A filled disc of radius r in a square image, with an optional empty disc
// of radius hole in its middle.
Pixels Disc(int size, float r, float hole = 0)
{
    Pixels p;
    p.w = p.h = size;
    const float c = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Distances are measured from pixel centres. With size 40 the centre is 20, a pixel
            // corner, so the disc is symmetric: pixels (19, 19) and (20, 20) are both 0.71 away.
            // With hole left at 0 the second condition below is true for every pixel.
            const float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
            p.data.push_back(ColorRGBA32(0, 0, 0, d <= r && d >= hole ? 255 : 0));
        }
    return p;
}

struct Options
{
    // The defaults keep holes and simplify by area at full detail, without extrusion or offset.
    // Tests change only the fields they are about.
    bool keepHoles = true;
    uint32_t extrude = 0;
    int32_t mode = kOutlineSimplifyByArea;
    float detail = 0.0f;
    float offset = 0.0f;
};

void Generate(SpriteOutlineGenerator& g, const Pixels& p, const Options& o)
{
    // The fixed 0 is the alpha threshold. It makes the generator's idea of solid agree with
    // Pixels::Solid, where an alpha above 0 counts.
    g.GenerateFromPixels(p.data.data(), p.w, p.h, 0, o.keepHoles, o.extrude, o.mode, o.detail, o.offset);
}

// Sums the cross products of neighbouring vertices. The unit square (0,0), (1,0), (1,1), (0,1)
// gives 0 + 1 + 1 + 0 = 2, so +1; the reverse order gives -1. No vertices give 0.
double SignedArea(const dynamic_array<OutlineVertex>& v)
{
    double twice = 0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const OutlineVertex& a = v[i];
        const OutlineVertex& b = v[(i + 1) % v.size()];
        twice += double(a.x) * b.y - double(a.y) * b.x;
    }
    return twice / 2;
}

// Winding number of a point against every shape.
int Winding(const std::vector<OutlineShape>& shapes, double px, double py)
{
    int w = 0;
    for (const OutlineShape& s : shapes)
        for (size_t i = 0; i < s.vertices.size(); ++i)
        {
            const OutlineVertex& a = s.vertices[i];
            const OutlineVertex& b = s.vertices[(i + 1) % s.vertices.size()];
            // Positive when the edge, taken upwards in y, passes the point on the side of larger
            // x. Only such edges are counted, as if a ray ran from the point towards +x.
            const double side = (double(b.x) - a.x) * (py - a.y) - (px - a.x) * (double(b.y) - a.y);
            // The height test includes one end of the edge and excludes the other, so a vertex
            // exactly at py is not counted for both edges that meet there. Edges level with the
            // ray count for neither branch.
            if (a.y <= py && b.y > py && side > 0)
                ++w;
            else if (a.y > py && b.y <= py && side < 0)
                --w;
        }
    // Outer outlines add 1 and holes take 1 away, so a point in a hole gives 1 - 1 = 0 and an
    // island inside that hole gives 1 again.
    return w;
}

// Drops order and repeats, so an expected outline can be written down without knowing at which
// vertex the generator starts.
std::set<std::pair<float, float>> PointSet(const dynamic_array<OutlineVertex>& v)
{
    std::set<std::pair<float, float>> s;
    for (const OutlineVertex& p : v)
        s.insert({p.x, p.y});
    return s;
}

bool SegmentsCross(const OutlineVertex& a, const OutlineVertex& b, const OutlineVertex& c, const OutlineVertex& d)
{
    auto orient = [](const OutlineVertex& p, const OutlineVertex& q, const OutlineVertex& r)
    {
        const double v = (double(q.x) - p.x) * (double(r.y) - p.y) - (double(q.y) - p.y) * (double(r.x) - p.x);
        return (v > 0) - (v < 0);
    };
    // Each segment must have its ends strictly on opposite sides of the other. A touching end or a
    // collinear overlap makes one orientation 0, so the product is 0 and it is not a crossing.
    return orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
}

// No two edges that share no vertex cross properly.
bool IsSimple(const dynamic_array<OutlineVertex>& v)
{
    const size_t n = v.size();
    // Edge i runs from vertex i to i + 1, so edge i + 1 shares a vertex with it and the comparison
    // starts at i + 2.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j)
        {
            // The closing edge n - 1 ends at vertex 0, where edge 0 begins, so these two are
            // neighbours as well.
            if (i == 0 && j == n - 1)
                continue;
            if (SegmentsCross(v[i], v[(i + 1) % n], v[j], v[(j + 1) % n]))
                return false;
        }
    return true;
}

// Checks the triangulation's index rules, winding and placement, and returns
// its covered area.
double CheckedMeshArea(const SpriteOutlineGenerator& g, const dynamic_array<Vector2f>& positions,
                       const dynamic_array<uint16_t>& indices)
{
    EXPECT_EQ(indices.size() % 3, 0u);
    std::set<std::pair<float, float>> unique;
    for (const Vector2f& p : positions)
        unique.insert({p.x, p.y});
    EXPECT_EQ(unique.size(), positions.size()) << "positions repeat";
    std::vector<bool> used(positions.size());
    double area = 0;
    int sign = 0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        for (int k = 0; k < 3; ++k)
        {
            // Stops at once, because the lookups below would read past the positions. The -1
            // cannot be mistaken for an area, which is never negative here.
            if (indices[t + k] >= positions.size())
            {
                ADD_FAILURE() << "index out of range";
                return -1;
            }
            // Marked before triangles without area are skipped, so a position used only by such a
            // triangle still counts as used.
            used[indices[t + k]] = true;
        }
        const Vector2f a = positions[indices[t]], b = positions[indices[t + 1]], c = positions[indices[t + 2]];
        const double twice = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
        const int s = (twice > 0) - (twice < 0);
        // Rounded outlines may touch themselves, where the tessellator may
        // leave a triangle without area.
        if (s == 0)
            continue;
        // The first triangle with an area decides the expected direction. Either direction is
        // accepted, but the triangles must not mix them.
        if (sign == 0)
            sign = s;
        EXPECT_EQ(s, sign) << "triangle " << t / 3 << " is wound the other way";
        // The centroid lies strictly inside its triangle, so this samples a point away from the
        // edges. A triangle laid over a hole gets winding 0 and fails.
        EXPECT_NE(Winding(g.GetShapes(), (a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0), 0)
            << "triangle " << t / 3 << " lies outside the outlines";
        area += std::fabs(twice) / 2;
    }
    for (size_t i = 0; i < used.size(); ++i)
        EXPECT_TRUE(used[i]) << "position " << i << " unused";
    return area;
}

// The area a complete mesh should cover. For the square with a hole this is 64 + (-4) = 60.
double OutlineArea(const SpriteOutlineGenerator& g)
{
    double area = 0;
    for (const OutlineShape& s : g.GetShapes())
        area += SignedArea(s.vertices); // holes wind negatively
    return area;
}

// The gap is 4x4 pixels, but corners that touch no solid pixel run only from 3 to 5 on each axis,
// so its traced outline encloses 2 x 2 = 4.
const std::vector<std::string> kSquareWithHole = {
    "########", "########", "##....##", "##....##", "##....##", "##....##", "########", "########",
};
} // namespace

TEST(CornerGrid, TestSetToggleClearAndFirstSetBit)
{
    CornerGrid grid;
    // A corner's index is y * 33 + x. A width of 33 keeps the second and third rows from starting
    // on a 32-bit word boundary.
    grid.Reset(33, 3);
    EXPECT_EQ(grid.FirstSetBit(), -1);
    grid.Set(32, 1); // index 65: the third word
    EXPECT_EQ(grid.FirstSetBit(), 65);
    grid.Toggle(1, 1); // index 34
    EXPECT_TRUE(grid.Test(1, 1));
    // The lowest index wins, whatever the order of setting: 34 is reported although 65 was set
    // earlier and is still set.
    EXPECT_EQ(grid.FirstSetBit(), 34);
    grid.Toggle(1, 1);
    EXPECT_FALSE(grid.Test(1, 1));
    grid.Clear(32, 1);
    EXPECT_EQ(grid.FirstSetBit(), -1);
    // Outside the grid everything reads as clear and writes change nothing.
    for (auto [x, y] : {std::pair{-1, 0}, {33, 0}, {0, -1}, {0, 3}})
    {
        // Index arithmetic alone would take (33, 0) to 33, which is the corner (0, 1), so x has to
        // be checked against the width separately. (0, 3) would be index 99, one past the last of
        // the 33 x 3 corners.
        grid.Set(x, y);
        grid.Toggle(x, y);
        EXPECT_FALSE(grid.Test(x, y));
    }
    EXPECT_EQ(grid.FirstSetBit(), -1);
}

TEST(SpriteOutlineGenerator, TracesOuterOutlinesAndHoles)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        Options options;
        std::vector<std::pair<int32_t, float>> shapes; // kind, area
    };
    Options extrude1;
    extrude1.extrude = 1;
    Options noHoles;
    noHoles.keepHoles = false;
    Options automatic;
    // A detail of -1 selects automatic detail, which also decides whether a hole is large enough
    // to keep.
    automatic.detail = -1;
    Options extrudeFar;
    // The largest 32-bit value, so growth has to stop at the image edge: a single pixel fills the
    // 5x3 picture, area 15.
    extrudeFar.extrude = 0xFFFFFFFFu;
    const Case cases[] = {
        {"empty alpha", {".....", "....."}, {}, {}},
        // Five solid pixels; the walk through their corners cuts the four
        // inner corners diagonally, an octagon of area 7.
        {"one pixel grows into a plus", {".....", ".....", "..#..", ".....", "....."}, extrude1, {{'+', 7}}},
        {"one pixel alone is too small", {"...", ".#.", "..."}, {}, {}},
        {"a 2x2 block is kept", {"....", ".##.", ".##.", "...."}, {}, {{'+', 4}}},
        {"fully opaque", {"####", "####", "####"}, {}, {{'+', 12}}},
        {"far extrusion fills everything", {".....", ".....", "....#"}, extrudeFar, {{'+', 15}}},
        {"two islands in row order",
         {"...##.", "...##.", "......", "......", "##....", "##...."},
         {},
         {{'+', 4}, {'+', 4}}},
        // Corners of diagonal neighbours touch: one outline.
        {"diagonal pixels join", {"##..", "##..", "..##", "..##"}, {}, {{'+', 9}}},
        {"square with a hole", kSquareWithHole, {}, {{'+', 64}, {'-', 4}}},
        {"hole dropped without keep holes", kSquareWithHole, noHoles, {{'+', 64}}},
        {"small hole dropped under automatic detail", kSquareWithHole, automatic, {{'+', 64}}},
        {"island inside a hole",
         {"############", "############", "##........##", "##........##", "##........##", "##...##...##",
          "##...##...##", "##........##", "##........##", "##........##", "############", "############"},
         {},
         {{'+', 144}, {'-', 36}, {'+', 4}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteOutlineGenerator g;
        Generate(g, FromRows(c.rows), c.options);
        // The count is asserted, not just expected, because the loop below indexes both lists with
        // the same i. The order of shapes is therefore part of the expectation.
        ASSERT_EQ(g.GetShapes().size(), c.shapes.size());
        for (size_t i = 0; i < c.shapes.size(); ++i)
        {
            const OutlineShape& s = g.GetShapes()[i];
            // Kinds are compared with the characters '+' and '-'. The stored area is positive for
            // holes too; only the winding checked below carries the sign.
            EXPECT_EQ(s.kind, c.shapes[i].first);
            EXPECT_FLOAT_EQ(s.area, c.shapes[i].second);
            // Outer outlines wind positively, holes negatively.
            EXPECT_GT(SignedArea(s.vertices) * (s.kind == kOutlineOuter ? 1 : -1), 0);
        }
    }
}

TEST(SpriteOutlineGenerator, HoleUnderAutomaticDetailIsKeptFromAQuarterOfTheRectangle)
{
    // A 12x12 rectangle with an 8x8 hole: its outline runs one unit inside,
    // area 36 = 144 / 4.
    std::vector<std::string> rows(12, "############");
    // Empty pixels span 2 to 9, so the corners free of solid pixels span 3 to 9 and enclose 6 x 6
    // = 36. That is exactly the limit, while the 4 out of 64 in the earlier table falls below it.
    for (int y = 2; y < 10; ++y)
        rows[y] = "##........##";
    Options automatic;
    automatic.detail = -1;
    SpriteOutlineGenerator g;
    Generate(g, FromRows(rows), automatic);
    ASSERT_EQ(g.GetShapes().size(), 2u);
    EXPECT_EQ(g.GetShapes()[1].kind, kOutlineHole);
}

TEST(SpriteOutlineGenerator, ReducesToCornersAndOffsetsAlongNormals)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        Options options;
        // One set of expected points for each shape, in the order of GetShapes.
        std::vector<std::set<std::pair<float, float>>> points;
    };
    Options ranked;
    ranked.mode = 0;
    Options rankedOffset = ranked;
    // With a move of 0.71, the corner (1, 1) goes to 0.29 and rounds to 0, while x = 3 goes to
    // 3.71 and rounds to 4 and y = 4 goes to 4.71 and rounds to 5.
    rankedOffset.offset = 1;
    Options clippedOffset;
    clippedOffset.offset = 1;
    const std::vector<std::string> rect = {"....", ".##.", ".##.", ".##.", "...."};
    const Case cases[] = {
        {"rectangle corners", rect, ranked, {{{1, 1}, {3, 1}, {3, 4}, {1, 4}}}},
        // Diagonal normals of length 1 move each corner by 0.71 before rounding.
        {"offset outwards", rect, rankedOffset, {{{0, 0}, {4, 0}, {4, 5}, {0, 5}}}},
        // Area mode clips to the bounds, which stop at the pixel rectangle.
        {"offset clipped to the rectangle", {"###", "###"}, clippedOffset, {{{0, 0}, {3, 0}, {3, 2}, {0, 2}}}},
        // The hole's outline runs through the corners touching no solid pixel;
        // reversing it to wind negatively puts its last point, mid-edge, first.
        {"hole one unit inside",
         kSquareWithHole,
         ranked,
         {{{0, 0}, {8, 0}, {8, 8}, {0, 8}}, {{3, 3}, {5, 3}, {5, 5}, {3, 5}, {3, 4}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteOutlineGenerator g;
        Generate(g, FromRows(c.rows), c.options);
        ASSERT_EQ(g.GetShapes().size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_EQ(PointSet(g.GetShapes()[i].vertices), c.points[i]);
    }
}

TEST(SpriteOutlineGenerator, NormalsPointOutOfTheSolidArea)
{
    SpriteOutlineGenerator g;
    Options ranked;
    ranked.mode = 0;
    Generate(g, FromRows(kSquareWithHole), ranked);
    ASSERT_EQ(g.GetShapes().size(), 2u);
    for (const OutlineShape& s : g.GetShapes())
    {
        // The middle of the 8x8 image on both axes, shared by the square and its hole.
        const float centre = 4;
        for (const OutlineVertex& v : s.baseOutline)
        {
            EXPECT_NEAR(std::hypot(v.nx, v.ny), 1.0f, 1e-5f);
            // Outer outline: away from the centre; hole: towards it.
            const float away = (v.x - centre) * v.nx + (v.y - centre) * v.ny;
            // The dot product is positive when the normal leads away from the centre. The corner
            // (0, 0) with normal (-0.71, -0.71) gives about 5.7; a hole corner at (3, 3) with
            // normal (0.71, 0.71) gives about -1.4, and the factor turns its sign.
            EXPECT_GT(away * (s.kind == kOutlineOuter ? 1 : -1), 0);
        }
    }
}

TEST(SpriteOutlineGenerator, AreaModeCutsTheCheapestConcaveCornerFirst)
{
    // An L: the one concave corner costs its triangle; convex corners of a
    // right-angled outline cannot be moved away.
    const Pixels p = FromRows({"##..", "##..", "####", "####"});
    SpriteOutlineGenerator g;
    Generate(g, p, {}); // detail 0: the target is every vertex, one still goes
    ASSERT_EQ(g.GetShapes().size(), 1u);
    const OutlineShape& s = g.GetShapes()[0];
    // Simplifying fills vertices and leaves the traced outline whole, so all six corners of the L
    // are still here.
    EXPECT_EQ(s.baseOutline.size(), 6u);
    EXPECT_EQ(PointSet(s.vertices), (std::set<std::pair<float, float>>{{0, 0}, {2, 0}, {4, 2}, {4, 4}, {0, 4}}));
    // The L covers 4 + 8 = 12. Dropping (2, 2) joins (2, 0) to (4, 2) and adds a triangle of 2 x 2
    // / 2 = 2.
    EXPECT_DOUBLE_EQ(std::fabs(SignedArea(s.vertices)), 14.0);
}

TEST(SpriteOutlineGenerator, SimplifiedOutlinesStaySimpleAndKeepEverySolidPixel)
{
    // Radius 17 around centre 20 leaves three units free on each side, so the offset of 1 used
    // below has room inside the image.
    const Pixels disc = Disc(40, 17);
    const Pixels ring = Disc(48, 22, 10);
    struct Case
    {
        const char* name;
        // A reference, so disc and ring must outlive the table. The two images are shared by their
        // cases and not copied.
        const Pixels& pixels;
        float detail;
    };
    const Case cases[] = {
        {"disc, full detail", disc, 0.0f},       {"disc, half detail", disc, 0.5f}, {"disc, lowest detail", disc, 1.0f},
        {"disc, automatic detail", disc, -1.0f}, {"ring, full detail", ring, 0.0f}, {"ring, half detail", ring, 0.5f},
        {"ring, lowest detail", ring, 1.0f},
    };
    // Carried from one case to the next, which makes the order of the table matter: each image
    // starts at detail 0 and its detail then rises.
    size_t previousCount = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Options o;
        o.detail = c.detail;
        o.offset = 1;
        SpriteOutlineGenerator g;
        Generate(g, c.pixels, o);
        ASSERT_FALSE(g.GetShapes().empty());
        for (const OutlineShape& s : g.GetShapes())
        {
            ASSERT_GE(s.baseOutline.size(), 5u);
            // Holds at detail 0 as well, since area mode removes at least one vertex even when the
            // target is the full count.
            EXPECT_LT(s.vertices.size(), s.baseOutline.size());
            EXPECT_TRUE(IsSimple(s.vertices));
            for (const OutlineVertex& v : s.vertices)
            {
                // The vertices were offset by 1, yet they must stay within the image rectangle,
                // borders included.
                EXPECT_GE(v.x, 0);
                EXPECT_LE(v.x, c.pixels.w);
                EXPECT_GE(v.y, 0);
                EXPECT_LE(v.y, c.pixels.h);
            }
        }
        // Less detail never keeps more vertices.
        size_t count = 0;
        for (const OutlineShape& s : g.GetShapes())
            count += s.vertices.size();
        // Cases with detail 0 or automatic detail are not compared; they only store their count.
        // That keeps the ring from being measured against the disc before it.
        if (c.detail > 0)
        {
            EXPECT_LE(count, previousCount);
        }
        previousCount = count;
        // Simplification only ever adds area: every solid pixel stays inside.
        for (int y = 0; y < c.pixels.h; ++y)
        {
            for (int x = 0; x < c.pixels.w; ++x)
            {
                if (c.pixels.Solid(x, y))
                {
                    // Tested at the pixel's centre. For the ring this also shows that the hole has
                    // not grown over solid pixels; empty pixels that become covered are allowed.
                    ASSERT_NE(Winding(g.GetShapes(), x + 0.5, y + 0.5), 0) << x << "," << y;
                }
            }
        }
    }
}

TEST(SpriteOutlineGenerator, RankedModeKeepsTheTargetCountOfBaseVerticesInOrder)
{
    const Pixels disc = Disc(40, 17);
    for (float detail : {0.0f, 0.3f, 0.8f, 1.0f})
    {
        SCOPED_TRACE(detail);
        Options o;
        o.mode = 0;
        o.detail = detail;
        SpriteOutlineGenerator g;
        Generate(g, disc, o);
        ASSERT_EQ(g.GetShapes().size(), 1u);
        const OutlineShape& s = g.GetShapes()[0];
        const size_t n = s.baseOutline.size();
        // The target is the base count times (1 - detail), cut to a whole number. With 33 base
        // vertices, detail 0.3 gives 23.1, so 23, and detail 1 gives 0. The product stays in float
        // because double could truncate to a different count.
        const size_t t = static_cast<size_t>(static_cast<float>(n) * (1.0f - detail));
        // Targets below 5 end at four vertices, so even the lowest detail leaves a quadrilateral.
        EXPECT_EQ(s.vertices.size(), t < 5 ? 4 : t);
        // The kept vertices appear in the base outline's order.
        size_t from = 0;
        for (const OutlineVertex& v : s.vertices)
        {
            // Base vertices are rounded to the nearest whole unit before comparing, because the
            // kept vertices are stored rounded.
            while (from < n && !(std::floor(s.baseOutline[from].x + 0.5f) == v.x &&
                                 std::floor(s.baseOutline[from].y + 0.5f) == v.y))
                ++from;
            // Since from only moves forward, running off the end means that a vertex was out of
            // order or not in the base outline. The step after it keeps one base vertex from
            // matching twice.
            ASSERT_LT(from, n);
            ++from;
        }
    }
}

TEST(SpriteOutlineGenerator, TriangulationCoversTheOutlines)
{
    const Pixels cases[] = {
        FromRows({"####", "####", "####"}),
        FromRows({"..#..", ".###.", "..#.."}),
        FromRows(kSquareWithHole),
        Disc(64, 30, 12),
    };
    for (const Pixels& p : cases)
    {
        SCOPED_TRACE(p.w);
        for (float detail : {0.0f, -1.0f})
        {
            SpriteOutlineGenerator g;
            Options o;
            o.detail = detail;
            o.offset = 1;
            Generate(g, p, o);
            dynamic_array<Vector2f> positions(kMemGeometry);
            dynamic_array<uint16_t> indices(kMemGeometry);
            // The last argument asks for positions rounded to whole units, which the loop over
            // positions below relies on.
            g.Triangulate(positions, indices, true);
            ASSERT_FALSE(indices.empty());
            // Each triangle has already been checked to lie in the solid area, so an uncovered
            // part makes the sum too small and an overlap makes it too large.
            EXPECT_NEAR(CheckedMeshArea(g, positions, indices), OutlineArea(g), 1e-3);
            for (const Vector2f& v : positions)
                EXPECT_TRUE(v.x == std::floor(v.x) && v.y == std::floor(v.y));
        }
    }
}

TEST(SpriteOutlineGenerator, NothingTracedLeavesOutputsAndBoundsAlone)
{
    const ColorRGBA32 clear[4] = {};
    struct Case
    {
        const char* name;
        // The array behind clear has only four pixels, so the case of 1 << 20 squared must be
        // rejected by its size before pixels are read.
        const ColorRGBA32* pixels;
        int32_t w, h;
    };
    const Case cases[] = {
        {"transparent", clear, 2, 2},
        {"no pixels", nullptr, 2, 2},
        {"zero width", clear, 0, 2},
        {"negative height", clear, 2, -1},
        {"too many corners", clear, 1 << 20, 1 << 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteOutlineGenerator g;
        g.GenerateFromPixels(c.pixels, c.w, c.h, 0, true, 0, 1, -1, 1);
        EXPECT_TRUE(g.GetShapes().empty());
        // The sevens are markers: a failed GetBounds must not write to its argument.
        Rectf bounds(7, 7, 7, 7);
        EXPECT_FALSE(g.GetBounds(bounds));
        EXPECT_EQ(bounds.x, 7);
        // The outputs start with contents, so that leaving them alone can be told apart from
        // emptying them. Without shapes, Triangulate must do the former.
        dynamic_array<Vector2f> positions(1, Vector2f(3, 4), kMemGeometry);
        dynamic_array<uint16_t> indices(2, 9, kMemGeometry);
        g.Triangulate(positions, indices, true);
        EXPECT_EQ(positions.size(), 1u);
        EXPECT_EQ(indices.size(), 2u);
        // Index 0 is already out of range here, and the answer is an outline without vertices.
        EXPECT_EQ(g.GetShapeOutline(0).vertices.size(), 0u);
    }
}

TEST(SpriteOutlineGenerator, ThresholdIsStrict)
{
    std::vector<ColorRGBA32> pixels(9, ColorRGBA32(0, 0, 0, 100));
    // Alpha is 100 throughout: 100 > 99 is solid, 100 > 100 is not, and no 8-bit alpha exceeds
    // 255.
    for (auto [threshold, shapes] : {std::pair{99, 1u}, {100, 0u}, {255, 0u}})
    {
        SpriteOutlineGenerator g;
        g.GenerateFromPixels(pixels.data(), 3, 3, static_cast<uint8_t>(threshold), true, 0, 1, 0, 0);
        EXPECT_EQ(g.GetShapes().size(), shapes) << threshold;
    }
}

// Outlines the caller supplies, in grid units.
void AddShape(SpriteOutlineGenerator& g, std::vector<Vector2f> points, int32_t w, int32_t h)
{
    OutlineShape& s = g.GetShapes().emplace_back();
    for (const Vector2f& p : points)
    {
        // Value-initialised, so the members not set below, such as the normal, are zero.
        OutlineVertex v = {};
        v.x = p.x;
        v.y = p.y;
        s.vertices.push_back(v);
    }
    // Must follow the loop, because the bounds are worked out from the vertices present at the
    // time of the call.
    SpriteOutlineGenerator::SetShapeSize(s, w, h);
}

TEST(SpriteOutlineGenerator, SuppliedOutlinesAreOnlyTriangulated)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<Vector2f>> shapes;
        bool round;
        size_t positions;
        double area;
    };
    // Unrounded, the triangle has legs of 3.25 and 2.5. Rounding takes 0.25 to 0, 3.5 to 4 and
    // 2.75 to 3, which gives legs of 4 and 3. In the merging case eight points form two pairs at x
    // = 1, so six positions remain.
    const Case cases[] = {
        {"kept as given", {{{0.25f, 0.25f}, {3.5f, 0.25f}, {0.25f, 2.75f}}}, false, 3, 3.25 * 2.5 / 2},
        {"rounded when asked", {{{0.25f, 0.25f}, {3.5f, 0.25f}, {0.25f, 2.75f}}}, true, 3, 4.0 * 3 / 2},
        // Points within 0.00001 share one position.
        {"near points merge",
         {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1.000005f, 0}, {2, 0}, {2, 1}, {1.000005f, 1}}},
         false,
         6,
         2.0},
        // A collinear middle point is dropped before tessellation.
        {"collinear point dropped", {{{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}}, false, 4, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteOutlineGenerator g;
        for (const auto& shape : c.shapes)
            AddShape(g, shape, 4, 4);
        dynamic_array<Vector2f> positions(kMemGeometry);
        dynamic_array<uint16_t> indices(kMemGeometry);
        g.Triangulate(positions, indices, c.round);
        EXPECT_EQ(positions.size(), c.positions);
        double area = 0;
        for (size_t t = 0; t + 2 < indices.size(); t += 3)
        {
            const Vector2f a = positions[indices[t]], b = positions[indices[t + 1]], d = positions[indices[t + 2]];
            area +=
                std::fabs((double(b.x) - a.x) * (double(d.y) - a.y) - (double(d.x) - a.x) * (double(b.y) - a.y)) / 2;
        }
        EXPECT_NEAR(area, c.area, 1e-4);
    }
}

TEST(SpriteOutlineGenerator, TooManyPositionsForSixteenBitIndicesGiveNoMesh)
{
    // A comb whose teeth need 2 × 33000 distinct positions.
    std::vector<Vector2f> comb;
    const int teeth = 33000;
    // The points zigzag between y = 0 and y = 1, so none is collinear with its neighbours and none
    // can be dropped. This makes 66000 points, more than the 65536 that 16-bit indices can
    // address.
    for (int i = 0; i < teeth; ++i)
    {
        comb.push_back(Vector2f(2.0f * i, 0));
        comb.push_back(Vector2f(2.0f * i + 1, 1));
    }
    // Three more points close the comb along y = -1.
    comb.push_back(Vector2f(2.0f * teeth, 0));
    comb.push_back(Vector2f(2.0f * teeth, -1));
    comb.push_back(Vector2f(0, -1));
    SpriteOutlineGenerator g;
    AddShape(g, comb, 2 * teeth, 2);
    // Filled beforehand, because here the outputs must end up empty, unlike the case without
    // shapes, where they stay as they were.
    dynamic_array<Vector2f> positions(1, Vector2f(3, 4), kMemGeometry);
    dynamic_array<uint16_t> indices(2, 9, kMemGeometry);
    g.Triangulate(positions, indices, false);
    EXPECT_TRUE(positions.empty());
    EXPECT_TRUE(indices.empty());
}

TEST(SpriteOutlineGenerator, BoundsAndShapeOutlines)
{
    SpriteOutlineGenerator g;
    AddShape(g, {{-2, 1}, {3, 1}, {3, 2}}, 10, 10);
    AddShape(g, {{5, 4}, {12, 4}, {12, 6}, {8, 6}, {5, 6}}, 10, 10);
    Rectf r;
    ASSERT_TRUE(g.GetBounds(r));
    // Shape bounds clamp into the rectangle: x from -2 to 0, 12 to 10.
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 1);
    // The shapes together span x from 0 to 10 and y from 1 to 6, so the height is 6 - 1 = 5.
    EXPECT_EQ(r.width, 10);
    EXPECT_EQ(r.height, 5);
    // The outline copy drops the collinear point (8, 6), the shape keeps it.
    EXPECT_EQ(g.GetShapeOutline(1).vertices.size(), 4u);
    EXPECT_EQ(g.GetShapes()[1].vertices.size(), 5u);

    // Without vertices the bounds keep their starting values: the minimum is the given size and
    // the maximum is FLT_MIN, the smallest positive normal float. The minimum then lies above the
    // maximum.
    OutlineShape empty;
    SpriteOutlineGenerator::SetShapeSize(empty, 6, 7);
    EXPECT_EQ(empty.minX, 6);
    EXPECT_EQ(empty.minY, 7);
    EXPECT_EQ(empty.maxX, FLT_MIN);
    EXPECT_EQ(empty.maxY, FLT_MIN);
}
