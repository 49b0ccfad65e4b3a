/*
 * Builds a tetrahedral light-probe mesh over a box lattice in stages that depend on one another.
 * Probes and their hull rays come first, then six inner cells per cube, each registering its faces
 * in a map keyed by sorted corners. A face held by two cells links them as neighbours; a face held
 * by one lies on the hull and gets an outer cell. Outer cells are then linked to each other
 * through the hull edges they share. Geometry stays in double until it is stored as float.
 */
#include "Tools/DataFolder/LightProbeLattice.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tools
{
namespace
{
struct LatticeVec
{
    double x, y, z;
};
LatticeVec operator-(LatticeVec a, LatticeVec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
LatticeVec operator+(LatticeVec a, LatticeVec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
double LatticeDot(LatticeVec a, LatticeVec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
LatticeVec LatticeCross(LatticeVec a, LatticeVec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

using LatticeFace = std::array<int32_t, 3>;
// Sorting gives two cells the same key for a shared face whatever order they list its corners in.
// It also discards the winding, which the hull pass has to restore.
LatticeFace SortedLatticeFace(int32_t a, int32_t b, int32_t c)
{
    LatticeFace f = {a, b, c};
    std::sort(f.begin(), f.end());
    return f;
}
} // namespace

// Inner cells fill the front of the tetrahedra list and outer cells follow in the map's face
// order. A 2 x 2 x 2 lattice gives 8 probes, 6 inner cells and 12 outer cells.
LightProbesSource LightProbeLattice(int nx, int ny, int nz, float spacing, std::array<float, 3> origin)
{
    LightProbesSource s;
    s.name = "Lattice";
    // x runs fastest, then y, then z, and the probe loop below must push in the same order. With
    // nx = 3 and ny = 4, probe (2, 1, 1) is 2 + 3 * (1 + 4 * 1) = 17.
    auto index = [&](int i, int j, int k) { return static_cast<int32_t>(i + nx * (j + ny * k)); };
    std::vector<LatticeVec> positions;
    std::vector<LatticeVec> rays;
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
            {
                positions.push_back({origin[0] + double(spacing) * i, origin[1] + double(spacing) * j,
                                     origin[2] + double(spacing) * k});
                // Each component is -1 on the low side, +1 on the high side and 0 between.
                LatticeVec r = {double(i == nx - 1) - double(i == 0), double(j == ny - 1) - double(j == 0),
                                double(k == nz - 1) - double(k == 0)};
                const double length = std::sqrt(LatticeDot(r, r));
                // An interior probe has a zero ray, which is kept as it is so that rays and
                // positions share one index.
                if (length > 0)
                    r = {r.x / length, r.y / length, r.z / length};
                rays.push_back(r);
            }
    for (size_t p = 0; p < positions.size(); ++p)
    {
        s.positions.push_back({float(positions[p].x), float(positions[p].y), float(positions[p].z)});
        s.hullRays.push_back({float(rays[p].x), float(rays[p].y), float(rays[p].z)});
    }

    // Face (sorted corners) -> (cell, opposite corner) of the cells holding it.
    std::map<LatticeFace, std::vector<std::pair<int32_t, int>>> faces;
    auto addFaces = [&](int32_t cellIndex) {
        const auto& c = s.tetrahedra[cellIndex].indices;
        for (int k = 0; k < 4; ++k)
        {
            int32_t other[3];
            for (int m = 0, o = 0; m < 4; ++m)
                if (m != k)
                    other[o++] = c[m];
            // The stored k is both the corner left out and the neighbour slot to fill once the
            // cell across this face is known.
            faces[SortedLatticeFace(other[0], other[1], other[2])].push_back({cellIndex, k});
        }
    };
    // Each row is an order in which to step along the three axes from a cube's low corner to its
    // high corner. As every cube is split the same way, the diagonals on a face between two cubes
    // coincide and their triangles match.
    static const int kPermutations[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int k = 0; k + 1 < nz; ++k)
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < nx; ++i)
                for (const auto& perm : kPermutations)
                {
                    // For {1, 0, 2} in the first cube the corners are (0,0,0), (0,1,0), (1,1,0)
                    // and (1,1,1). The third step is implied, since it always ends at the far
                    // corner.
                    int at[3] = {i, j, k};
                    LightProbesSource::Cell cell;
                    cell.indices[0] = index(at[0], at[1], at[2]);
                    ++at[perm[0]];
                    cell.indices[1] = index(at[0], at[1], at[2]);
                    ++at[perm[1]];
                    cell.indices[2] = index(at[0], at[1], at[2]);
                    cell.indices[3] = index(i + 1, j + 1, k + 1);
                    // Rows of the inverse of the columns (P0 - P3, P1 - P3, P2 - P3).
                    const LatticeVec p3 = positions[cell.indices[3]];
                    const LatticeVec c0 = positions[cell.indices[0]] - p3;
                    const LatticeVec c1 = positions[cell.indices[1]] - p3;
                    const LatticeVec c2 = positions[cell.indices[2]] - p3;
                    // The determinant is negative for half of the permutations; dividing by the
                    // signed value cancels that, so the rows are a true inverse either way.
                    const double det = LatticeDot(c0, LatticeCross(c1, c2));
                    const LatticeVec rows[3] = {LatticeCross(c1, c2), LatticeCross(c2, c0), LatticeCross(c0, c1)};
                    for (int r = 0; r < 3; ++r)
                    {
                        cell.matrixByRows[r * 4 + 0] = float(rows[r].x / det);
                        cell.matrixByRows[r * 4 + 1] = float(rows[r].y / det);
                        cell.matrixByRows[r * 4 + 2] = float(rows[r].z / det);
                        // There is no translation here: the matrix applies to p - P3 and yields
                        // the weights of the first three corners, the fourth being 1 minus their
                        // sum.
                        cell.matrixByRows[r * 4 + 3] = 0;
                    }
                    cell.neighbors = {-1, -1, -1, -1};
                    s.tetrahedra.push_back(cell);
                    addFaces(static_cast<int32_t>(s.tetrahedra.size() - 1));
                }

    // Inner neighbours, and one outer cell per face only one cell holds.
    std::map<std::pair<int32_t, int32_t>, std::vector<std::pair<int32_t, int>>> hullEdges;
    // Outer cells are appended during this loop, so cells are addressed by index; a reference into
    // the vector could dangle after a push.
    for (const auto& [face, holders] : faces)
    {
        if (holders.size() == 2)
        {
            s.tetrahedra[holders[0].first].neighbors[holders[0].second] = holders[1].first;
            s.tetrahedra[holders[1].first].neighbors[holders[1].second] = holders[0].first;
            continue;
        }
        const auto [inner, opposite] = holders[0];
        LatticeFace q = face;
        // Order the corners so that (Q2 - Q0) x (Q1 - Q0) points out of the mesh.
        const LatticeVec away = positions[s.tetrahedra[inner].indices[opposite]] - positions[q[0]];
        // `away` points from the face to the cell's remaining corner, so a positive product means
        // the normal faces inwards, and swapping two corners flips it.
        if (LatticeDot(away, LatticeCross(positions[q[2]] - positions[q[0]], positions[q[1]] - positions[q[0]])) > 0)
            std::swap(q[1], q[2]);
        const LatticeVec Q2 = positions[q[2]];
        const LatticeVec A = positions[q[0]] - Q2;
        const LatticeVec B = positions[q[1]] - Q2;
        const LatticeVec D2 = rays[q[2]];
        const LatticeVec Ad = rays[q[0]] - D2;
        const LatticeVec Bd = rays[q[1]] - D2;
        // det(A + tA', B + tB', p - Q2 - tD2) by powers of t, each affine in p.
        const LatticeVec k0 = LatticeCross(A, B);
        const LatticeVec k1 = LatticeCross(A, Bd) + LatticeCross(Ad, B);
        const LatticeVec k2 = LatticeCross(Ad, Bd);
        // The t^3 coefficient equals minus the determinant of the three rays, so spacing does not
        // affect it. It vanishes when the rays lie in one plane, as on a flat side where all three
        // are equal.
        const double lead = -LatticeDot(k2, D2);
        struct Row
        {
            LatticeVec p;
            double constant;
        };
        // With N(t) = k0 + t k1 + t^2 k2, these are the terms of N(t) . (p - Q2 - t D2), highest
        // power first to match the matrix rows.
        Row rowsByPower[3] = {
            {k2, -LatticeDot(k2, Q2) - LatticeDot(k1, D2)}, // t^2
            {k1, -LatticeDot(k1, Q2) - LatticeDot(k0, D2)}, // t^1
            {k0, -LatticeDot(k0, Q2)},                      // t^0
        };
        LightProbesSource::Cell cell;
        cell.indices = {q[0], q[1], q[2], -2};
        double scale = 1;
        if (std::fabs(lead) > 1e-9)
        {
            cell.indices[3] = -1;
            // Dividing by the lead makes the t^3 coefficient 1, so three rows are enough to hold
            // the cubic. Without a t^3 term the rows stay unscaled.
            scale = 1 / lead;
        }
        for (int r = 0; r < 3; ++r)
        {
            cell.matrixByRows[r * 4 + 0] = float(rowsByPower[r].p.x * scale);
            cell.matrixByRows[r * 4 + 1] = float(rowsByPower[r].p.y * scale);
            cell.matrixByRows[r * 4 + 2] = float(rowsByPower[r].p.z * scale);
            cell.matrixByRows[r * 4 + 3] = float(rowsByPower[r].constant * scale);
        }
        // Slot 3 leads back into the mesh; slots 0 to 2 are filled from the shared hull edges
        // below.
        cell.neighbors = {-1, -1, -1, inner};
        const int32_t outer = static_cast<int32_t>(s.tetrahedra.size());
        s.tetrahedra[inner].neighbors[opposite] = outer;
        s.tetrahedra.push_back(cell);
        for (int k = 0; k < 3; ++k)
        {
            // The edge opposite corner k joins the other two corners; ordering the pair lets both
            // triangles reach the same map entry.
            const int32_t a = q[(k + 1) % 3], b = q[(k + 2) % 3];
            hullEdges[{std::min(a, b), std::max(a, b)}].push_back({outer, k});
        }
    }
    for (const auto& [edge, holders] : hullEdges)
        if (holders.size() == 2)
        {
            s.tetrahedra[holders[0].first].neighbors[holders[0].second] = holders[1].first;
            s.tetrahedra[holders[1].first].neighbors[holders[1].second] = holders[0].first;
        }
    return s;
}
} // namespace tools
