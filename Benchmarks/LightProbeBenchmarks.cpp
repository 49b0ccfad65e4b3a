// Light-probe cell lookups in a lattice mesh of about 20,000 cells, beside a
// reference in the same run:
// - LightProbeData::FindTetrahedron, 100,000 lookups of a point moving
//   slowly through the mesh, each from the cell the previous one found;
// - a plain walk written here with the same step rules and weight formulas
//   (no range checks), from the same start cells over the same points.
// Lookups per second are reported as items.

#include "Runtime/Core/Utilities/BarycentricCoordinates.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/Tests/LightProbeLatticeSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kLookups = 100000;

struct ProbeLatticeBench
{
    ProbeLatticeBench()
    {
        FillLightProbeDataFrom(tools::LightProbeLattice(15, 15, 16, 1.0f), data);
        // A slow spiral through the inside of the lattice.
        for (int i = 0; i < kLookups; ++i)
        {
            const float a = i * 0.0005f;
            points.push_back(Vector3f(7.0f + 6.0f * std::cos(a), 7.0f + 6.0f * std::sin(a), 0.5f + i * 0.000145f));
        }
    }
    LightProbeData data;
    std::vector<Vector3f> points;
};

ProbeLatticeBench& GetProbeLatticeBench()
{
    static ProbeLatticeBench bench;
    return bench;
}

// The walk without the stored-data checks, called like the engine's (not
// inlined into the loop).
__attribute__((noinline)) int32_t ReferenceProbeWalk(const LightProbeData& data, const Vector3f& p, int32_t cell, float w[4])
{
    const Tetrahedron* cells = data.m_Tetrahedralization.m_Tetrahedra.data();
    const Vector3f* positions = data.m_Positions.data();
    const int32_t n = static_cast<int32_t>(data.m_Tetrahedralization.m_Tetrahedra.size());
    int32_t previous = -1, beforePrevious = -1;
    for (int32_t step = 0; step < n; ++step)
    {
        const Tetrahedron& tet = cells[cell];
        if (tet.indices[3] >= 0)
        {
            const Vector3f d = p - positions[tet.indices[3]];
            const Matrix3x4f& m = tet.matrix;
            w[0] = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
            w[1] = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
            w[2] = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
            w[3] = 1.0f - w[0] - w[1] - w[2];
        }
        else
        {
            const Vector3f corners[3] = {positions[tet.indices[0]], positions[tet.indices[1]], positions[tet.indices[2]]};
            const Vector3f* rays = data.m_Tetrahedralization.m_HullRays.data();
            const Vector3f hull[3] = {rays[tet.indices[0]], rays[tet.indices[1]], rays[tet.indices[2]]};
            float t;
            LightProbeData::GetOuterCellWeights(corners, hull, p, tet, w, t);
        }
        if (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f)
            return cell;
        if (cell == beforePrevious)
            return cell;
        beforePrevious = previous;
        previous = cell;
        if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
            cell = tet.neighbors[0];
        else if (w[1] < w[2] && w[1] < w[3])
            cell = tet.neighbors[1];
        else if (w[2] < w[3])
            cell = tet.neighbors[2];
        else
            cell = tet.neighbors[3];
    }
    return cell;
}

// Runs the lookups of the path, each from the previous cell; every one
// must end inside its cell. lookup(point, cell, weights) moves cell.
template <class Lookup> void RunProbeLookups(benchmark::State& state, Lookup lookup)
{
    ProbeLatticeBench& bench = GetProbeLatticeBench();
    int inside = 0;
    for (auto _ : state)
    {
        inside = 0;
        int32_t cell = 0;
        for (const Vector3f& p : bench.points)
        {
            float w[4];
            lookup(bench.data, p, cell, w);
            inside += (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f) ? 1 : 0;
        }
        benchmark::DoNotOptimize(cell);
    }
    if (inside != kLookups)
        state.SkipWithError("a lookup did not end in its cell");
    state.counters["cells"] = double(bench.data.m_Tetrahedralization.m_Tetrahedra.size());
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_FindTetrahedron(benchmark::State& state)
{
    RunProbeLookups(state, [](const LightProbeData& data, const Vector3f& p, int32_t& cell, float w[4]) {
        float t = 0.0f;
        data.FindTetrahedron(p, cell, w, t);
    });
}
BENCHMARK(BM_FindTetrahedron)->Unit(benchmark::kMillisecond);

void BM_ReferenceProbeWalk(benchmark::State& state)
{
    RunProbeLookups(state, [](const LightProbeData& data, const Vector3f& p, int32_t& cell, float w[4]) {
        cell = ReferenceProbeWalk(data, p, cell, w);
    });
}
BENCHMARK(BM_ReferenceProbeWalk)->Unit(benchmark::kMillisecond);
// bench-target: BM_FindTetrahedron <= 1.5x BM_ReferenceProbeWalk
} // namespace

BENCHMARK_MAIN();
