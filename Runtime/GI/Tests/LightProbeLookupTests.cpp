/*
 * Tests the walk that finds the probe cell for a position and the weights for blending its
 * corners. FindTetrahedron starts at the cell index passed in, steps to a neighbour while the
 * position lies outside the current cell, and writes back the cell, four weights and the parameter
 * t along the hull rays. Lattice meshes show that the blended corners give the queried position
 * again, inside and outside the hull. Tiny hand-made cells then pin down the choice of neighbour,
 * the stop conditions and the handling of bad indices.
 */
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/Tests/LightProbeLatticeSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The counts are probes per axis, so n probes span (n - 1) * spacing: 4 probes at spacing 2 reach
// from 0 to 6.
LightProbeData LatticeProbeData(int nx, int ny, int nz, float spacing = 1.0f)
{
    LightProbeData data;
    FillLightProbeDataFrom(tools::LightProbeLattice(nx, ny, nz, spacing), data);
    return data;
}

// The position the walk's result describes: corners blended by the weights
// (hull corners moved out along their rays by t for an outer cell).
Vector3f BlendedProbePosition(const LightProbeData& data, int32_t cell, const float w[4], float t)
{
    const Tetrahedron& tet = data.m_Tetrahedralization.m_Tetrahedra[cell];
    Vector3f p(0, 0, 0);
    // A negative fourth index marks an outer cell, which has three real corners; the fourth weight
    // then takes no part.
    const bool outer = tet.indices[3] < 0;
    for (int k = 0; k < (outer ? 3 : 4); ++k)
    {
        Vector3f corner = data.m_Positions[tet.indices[k]];
        if (outer)
            corner += t * data.m_Tetrahedralization.m_HullRays[tet.indices[k]];
        p += w[k] * corner;
    }
    return p;
}

void ExpectNearPosition(const Vector3f& a, const Vector3f& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A cell whose weights are the offset from corner 3 itself: w = (dx, dy, dz, 1 - dx - dy - dz).
Tetrahedron UnitProbeCell(int32_t corner3, int32_t n0, int32_t n1, int32_t n2, int32_t n3)
{
    Tetrahedron t = {};
    t.indices[0] = t.indices[1] = t.indices[2] = 0;
    t.indices[3] = corner3;
    t.neighbors[0] = n0;
    t.neighbors[1] = n1;
    t.neighbors[2] = n2;
    t.neighbors[3] = n3;
    t.matrix.Get(0, 0) = t.matrix.Get(1, 1) = t.matrix.Get(2, 2) = 1.0f;
    return t;
}
} // namespace

TEST(LightProbeLookup, InnerPositionsGetBarycentricWeightsOfTheirCell)
{
    const LightProbeData data = LatticeProbeData(4, 4, 4, 2.0f);
    // The points (2, 2, 2) and (0, 0, 0) coincide with probes, where several cells can meet. The
    // checks therefore compare the blended position and the signs of the weights, not a particular
    // cell index.
    const Vector3f points[] = {{0.3f, 0.2f, 0.1f}, {5.9f, 5.9f, 5.9f}, {3.0f, 1.0f, 4.5f},
                               {2.0f, 2.0f, 2.0f}, {1.0f, 4.0f, 3.0f}, {0.0f, 0.0f, 0.0f}};
    int32_t cell = 0;
    for (const Vector3f& p : points)
    {
        float w[4] = {};
        float t = 0.0f;
        data.FindTetrahedron(p, cell, w, t);
        ASSERT_GE(cell, 0);
        EXPECT_GE(data.m_Tetrahedralization.m_Tetrahedra[cell].indices[3], 0);
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-6f);
        for (float weight : w)
            EXPECT_GE(weight, 0.0f);
        ExpectNearPosition(BlendedProbePosition(data, cell, w, t), p, 1e-5f, "inner");
    }
}

TEST(LightProbeLookup, WalkFromTheFarEndReachesTheCellWithinTheBudget)
{
    // 7 cubes in a row: 42 inner and 60 outer cells.
    const LightProbeData data = LatticeProbeData(2, 2, 8);
    // Six inner cells per cube make 7 * 6 = 42. The surface has 4 * 7 + 2 = 30 squares of two
    // triangles, each with an outer cell, making 60.
    ASSERT_EQ(data.m_Tetrahedralization.m_Tetrahedra.size(), 102u);
    int32_t cell = 0;
    float w[4];
    float t = 0.0f;
    const Vector3f p(0.6f, 0.3f, 6.8f);
    data.FindTetrahedron(p, cell, w, t);
    ASSERT_GE(cell, 0);
    for (float weight : w)
        EXPECT_GE(weight, 0.0f);
    ExpectNearPosition(BlendedProbePosition(data, cell, w, t), p, 1e-5f, "far");
}

TEST(LightProbeLookup, StartIndexOutsideTheMeshStartsAtZero)
{
    const LightProbeData data = LatticeProbeData(2, 2, 2);
    const int32_t n = static_cast<int32_t>(data.m_Tetrahedralization.m_Tetrahedra.size());
    // A point inside cell 0.
    const Tetrahedron& first = data.m_Tetrahedralization.m_Tetrahedra[0];
    // Equal weights of 0.25 give the centroid, which is well inside the cell, so rounding cannot
    // push the walk to a neighbour.
    Vector3f inside(0, 0, 0);
    for (int k = 0; k < 4; ++k)
        inside += 0.25f * data.m_Positions[first.indices[k]];
    for (int32_t start : {-1, n, n + 7, std::numeric_limits<int32_t>::min()})
    {
        int32_t cell = start;
        float w[4];
        float t = 0.0f;
        data.FindTetrahedron(inside, cell, w, t);
        EXPECT_EQ(cell, 0) << start;
        EXPECT_NEAR(w[0], 0.25f, 1e-6f) << start;
    }
}

TEST(LightProbeLookup, NoCellsOnlyResetsTheIndex)
{
    LightProbeData empty;
    for (int32_t start : {-1, 0, 5})
    {
        int32_t cell = start;
        // The 7s and the 3 are markers: with no cells the index becomes 0 while weights and t stay
        // as the caller left them.
        float w[4] = {7, 7, 7, 7};
        float t = 3.0f;
        empty.FindTetrahedron(Vector3f(1, 2, 3), cell, w, t);
        EXPECT_EQ(cell, 0);
        EXPECT_EQ(w[0], 7.0f);
        EXPECT_EQ(w[3], 7.0f);
        EXPECT_EQ(t, 3.0f);
    }
}

TEST(LightProbeLookup, StepsAcrossTheFaceOfTheSmallestWeightLaterCornerOnTies)
{
    // Cell 0 at the origin; cells 1-4 are its neighbours, each holding
    // only the points around its own corner 3.
    LightProbeData data;
    data.m_Positions = {};
    data.m_Positions.push_back(Vector3f(0, 0, 0));
    auto& cells = data.m_Tetrahedralization.m_Tetrahedra;
    // With corner 3 at the origin, the weights of cell 0 are the point's own coordinates and 1
    // minus their sum. Neighbour i + 1 lies across from corner i.
    cells.push_back(UnitProbeCell(0, 1, 2, 3, 4));
    struct Case
    {
        Vector3f p;
        int32_t expected;
    } cases[] = {
        {{-1.0f, -0.5f, 0.5f}, 1}, // w0 smallest
        {{-1.0f, -1.0f, 0.5f}, 2}, // w0 = w1: the later corner
        {{0.5f, -1.0f, -1.0f}, 3}, // w1 = w2
        {{-1.0f, 0.5f, -1.0f}, 3}, // w0 = w2
        {{1.0f, 1.0f, 1.0f}, 4},   // w3 = -2
        {{-1.0f, -1.0f, -1.0f}, 3}, // all three tie: w1 < w2 fails, w2 < w3 holds
    };
    for (const Case& c : cases)
    {
        // Each neighbour contains the point: corner 3 a little below it.
        cells.resize_uninitialized(1);
        data.m_Positions.resize_uninitialized(1);
        // Seen from this corner the point has weights 0.1, 0.1, 0.1 and 0.7, so the expected
        // neighbour contains it and ends the walk. The other neighbours use the origin as corner 3
        // and repeat cell 0's negative weight.
        const Vector3f below = c.p - Vector3f(0.1f, 0.1f, 0.1f);
        data.m_Positions.push_back(below);
        for (int i = 1; i <= 4; ++i)
            cells.push_back(UnitProbeCell(i == c.expected ? 1 : 0, 0, 0, 0, 0));
        int32_t cell = 0;
        float w[4];
        float t = 0.0f;
        data.FindTetrahedron(c.p, cell, w, t);
        EXPECT_EQ(cell, c.expected) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

TEST(LightProbeLookup, TwoCellOscillationStopsOnTheCurrentCell)
{
    LightProbeData data;
    data.m_Positions.push_back(Vector3f(0, 0, 0));
    data.m_Positions.push_back(Vector3f(1, 0, 0));
    auto& cells = data.m_Tetrahedralization.m_Tetrahedra;
    cells.push_back(UnitProbeCell(0, 1, 1, 1, 1));
    cells.push_back(UnitProbeCell(1, 0, 0, 0, 0));
    cells.push_back(UnitProbeCell(0, 0, 0, 0, 0)); // never reached
    int32_t cell = 0;
    float w[4];
    float t = 0.0f;
    // Cell 0 gives weights (5, 5, 5, -14) and cell 1 gives (4, 5, 5, -13), so both send the walk
    // across the face opposite corner 3 to the other.
    data.FindTetrahedron(Vector3f(5, 5, 5), cell, w, t);
    // 0 -> 1 -> 0: cell 0 is the one seen two steps before.
    EXPECT_EQ(cell, 0);
    EXPECT_FLOAT_EQ(w[0], 5.0f);
    EXPECT_FLOAT_EQ(w[3], -14.0f);
}

TEST(LightProbeLookup, BudgetEndReturnsTheLastEvaluatedCellWithItsWeights)
{
    // A three-cell cycle the point lies outside of: no oscillation, no stop.
    LightProbeData data;
    for (float x : {0.0f, 1.0f, 2.0f})
        data.m_Positions.push_back(Vector3f(x, 0, 0));
    auto& cells = data.m_Tetrahedralization.m_Tetrahedra;
    cells.push_back(UnitProbeCell(0, 1, 1, 1, 1));
    cells.push_back(UnitProbeCell(1, 2, 2, 2, 2));
    cells.push_back(UnitProbeCell(2, 0, 0, 0, 0));
    int32_t cell = 0;
    float w[4];
    float t = 0.0f;
    // The first weight tells which cell it came from: 9 in cell 0, 8 in cell 1, 7 in cell 2. Index
    // and weights therefore have to belong to the same evaluation.
    data.FindTetrahedron(Vector3f(9, 9, 9), cell, w, t);
    EXPECT_EQ(cell, 2);
    EXPECT_FLOAT_EQ(w[0], 7.0f); // 9 - 2: cell 2's own weights
}

TEST(LightProbeLookup, OuterCellInnerSideSendsTheWalkBehindTheFace)
{
    const Vector3f corners[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    const Vector3f rays[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    Tetrahedron outer = {};
    outer.indices[3] = -2;
    float w[4];
    float t = 0.0f;
    // The point lies half a unit behind the face, against the rays, hence t = -0.5. Weights of 0,
    // 0, 0 and -1 make the fourth the smallest, so the ordinary step rule picks neighbour 3.
    LightProbeData::GetOuterCellWeights(corners, rays, Vector3f(0.2f, 0.2f, -0.5f), outer, w, t);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 0.0f);
    EXPECT_EQ(w[2], 0.0f);
    EXPECT_EQ(w[3], -1.0f);
    EXPECT_FLOAT_EQ(t, -0.5f);
}

TEST(LightProbeLookup, OuterCellPolynomialRoots)
{
    // The fourth index selects the polynomial: -1 solves t^3 + a t^2 + b t + c = 0, while -2
    // solves a t^2 + b t + c = 0, which becomes linear when a is 0.
    struct Case
    {
        int32_t fourth;
        float a, b, c, t;
    } cases[] = {
        {-1, 0, 0, -8, 2.0f},       // t^3 = 8
        {-1, -6, 11, -6, 3.0f},     // roots 1, 2, 3: the trigonometric branch gives the largest
        {-1, 0, 0, 8, -2.0f},       // S = 0: the real root without dividing by W
        {-1, 0, 0, 0, 0.0f},        // S = 0 and D = 0
        {-2, 1, 0, -4, 2.0f},       // t^2 = 4
        {-2, 0, 2, -3, 1.5f},       // linear
        {-3, 1, 0, 4, 0.0f},        // negative discriminant
        {-2, 1e-6f, 1e-6f, 5, 0.0f}, // nothing to solve: the face itself
    };
    for (const Case& c : cases)
    {
        const float t = SolveOuterCellParameter(c.fourth, c.a, c.b, c.c);
        EXPECT_NEAR(t, c.t, 1e-5f) << c.fourth << " " << c.a << " " << c.b << " " << c.c;
    }
}

TEST(LightProbeLookup, OutsideTheHullProjectsAlongTheHullRays)
{
    const float h = 1.5f;
    const LightProbeData data = LatticeProbeData(4, 4, 4, h);
    // Four probes at 1.5 end at 4.5, so far + 2.5 lies 2.5 outside the face, and t equals that
    // distance where the rays are parallel.
    const float far = 3 * h;
    struct Case
    {
        Vector3f p;
        float exactT; // < 0: not checked
    } cases[] = {
        {{1.6f, 2.2f, -0.7f}, 0.7f},       // below the middle of a face: parallel rays
        {{2.0f, far + 2.5f, 2.9f}, 2.5f},  // above it
        {{-0.3f, 0.4f, 2.0f}, -1.0f},      // beside an edge cell
        {{-1.0f, -1.0f, -1.0f}, -1.0f},    // beyond a corner
        {{far + 0.5f, far + 0.2f, 1.0f}, -1.0f},
        {{far + 4.0f, 2.0f, 2.0f}, 4.0f},
    };
    int32_t cell = 0;
    for (const Case& c : cases)
    {
        float w[4];
        float t = 0.0f;
        // Each later walk starts in the outer cell found before, so it may have to cross the mesh
        // to reach the other side.
        data.FindTetrahedron(c.p, cell, w, t);
        ASSERT_GE(cell, 0);
        const Tetrahedron& tet = data.m_Tetrahedralization.m_Tetrahedra[cell];
        EXPECT_LT(tet.indices[3], 0) << c.p.x;
        EXPECT_EQ(w[3], 0.0f);
        EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-5f);
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(w[k], -1e-6f) << c.p.x;
        if (c.exactT >= 0.0f)
        {
            EXPECT_EQ(tet.indices[3], -2);
            EXPECT_NEAR(t, c.exactT, 1e-5f);
        }
        ExpectNearPosition(BlendedProbePosition(data, cell, w, t), c.p, 1e-4f, "outer");
    }
}

TEST(LightProbeLookup, MalformedCellsNeverReadOutsideTheArrays)
{
    // The point is outside the unit cube, so a walk has to leave the inner cells, which brings
    // neighbours, corners and hull rays into use.
    const Vector3f outside(5, 0.5f, 0.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        void (*spoil)(LightProbeData&);
        Vector3f p;
        bool endsWithoutCell;
    } cases[] = {
        {"neighbours out of range",
         [](LightProbeData& d) {
             for (Tetrahedron& t : d.m_Tetrahedralization.m_Tetrahedra)
                 for (int32_t& n : t.neighbors)
                     n = n % 2 == 0 ? 100000 : -5;
         },
         outside, false},
        {"corner beyond the positions",
         [](LightProbeData& d) {
             for (Tetrahedron& t : d.m_Tetrahedralization.m_Tetrahedra)
                 t.indices[1] = 4096;
         },
         outside, true},
        {"negative corner",
         [](LightProbeData& d) {
             for (Tetrahedron& t : d.m_Tetrahedralization.m_Tetrahedra)
                 t.indices[0] = -3;
         },
         outside, true},
        {"hull rays missing",
         [](LightProbeData& d) { d.m_Tetrahedralization.m_HullRays.resize_uninitialized(1); },
         outside, true},
        {"NaN positions",
         [](LightProbeData& d) {
             const float bad = std::numeric_limits<float>::quiet_NaN();
             // Position 7 is the last of the 2 * 2 * 2 = 8 probes; the cell matrices stay as they
             // were built.
             d.m_Positions[7] = Vector3f(bad, bad, bad);
         },
         outside, false},
        {"NaN query", [](LightProbeData&) {}, Vector3f(nan, 0, 0), false},
    };
    for (const Case& c : cases)
    {
        LightProbeData data;
        FillLightProbeDataFrom(tools::LightProbeLattice(2, 2, 2, 1.0f), data);
        c.spoil(data);
        const int32_t n = static_cast<int32_t>(data.m_Tetrahedralization.m_Tetrahedra.size());
        for (int32_t start = 0; start < n; ++start)
        {
            int32_t cell = start;
            float w[4];
            float t = 0.0f;
            data.FindTetrahedron(c.p, cell, w, t);
            // Corners or hull rays that cannot be indexed give -1, while bad neighbours and NaN
            // values still leave an index into the array.
            if (c.endsWithoutCell)
                EXPECT_EQ(cell, -1) << c.what;
            else
                EXPECT_TRUE(cell >= 0 && cell < n) << c.what;
        }
    }
}

TEST(LightProbeLookup, OutOfRangeNeighbourEndsOnTheCurrentCellWithItsWeights)
{
    LightProbeData data;
    data.m_Positions.push_back(Vector3f(0, 0, 0));
    data.m_Tetrahedralization.m_Tetrahedra.push_back(UnitProbeCell(0, 9, 9, 9, 9));
    int32_t cell = 0;
    float w[4];
    float t = 0.0f;
    // The weights are -2, 0.5, 0.5 and 1 - (-1) = 2, so the step would go to neighbour 0, index 9
    // in an array of one. The walk stays where it is, and the negative weight remains for the
    // caller to see.
    data.FindTetrahedron(Vector3f(-2, 0.5f, 0.5f), cell, w, t);
    EXPECT_EQ(cell, 0);
    EXPECT_FLOAT_EQ(w[0], -2.0f);
    EXPECT_FLOAT_EQ(w[3], 2.0f);
}
