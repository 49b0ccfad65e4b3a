/*
 * Converts a probe lattice produced by the tools code into runtime probe data, so that lookup
 * tests run on a complete mesh with cells, neighbours and hull rays. The target arrays are cleared
 * first, so a used object can be refilled.
 */
#pragma once

#include "Runtime/GI/LightProbes.h"
#include "Tools/DataFolder/LightProbeLattice.h"

// A built probe mesh as the asset holds it in memory.
inline void FillLightProbeDataFrom(const tools::LightProbesSource& source, LightProbeData& out)
{
    dynamic_array<Tetrahedron>& cells = out.m_Tetrahedralization.m_Tetrahedra;
    cells.clear();
    for (const tools::LightProbesSource::Cell& c : source.tetrahedra)
    {
        Tetrahedron t;
        for (int k = 0; k < 4; ++k)
        {
            t.indices[k] = c.indices[k];
            t.neighbors[k] = c.neighbors[k];
        }
        // The source stores its 3 x 4 matrix row by row: row 1, column 2 is element 6.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                t.matrix.Get(row, column) = c.matrixByRows[row * 4 + column];
        cells.push_back(t);
    }
    out.m_Positions.clear();
    for (const auto& p : source.positions)
        out.m_Positions.push_back(Vector3f(p[0], p[1], p[2]));
    out.m_Tetrahedralization.m_HullRays.clear();
    for (const auto& r : source.hullRays)
        out.m_Tetrahedralization.m_HullRays.push_back(Vector3f(r[0], r[1], r[2]));
}
