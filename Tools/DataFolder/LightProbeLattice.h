#pragma once

#include "Tools/DataFolder/DataFolderBuilder.h"

namespace tools
{
// A light-probe mesh over a regular lattice of nx x ny x nz probes (each at
// least 2) spaced `spacing` apart from `origin`: every cube split into six
// cells around its main diagonal, and one outer cell per hull triangle. Hull
// rays point out of the box (the face normal, or the normalised sum of the
// normals at edges and corners); hull cells whose rays are parallel get the
// quadratic form (fourth index -2), the others the cubic form (-1). Written
// from the cell definitions in double precision, so lookups can be checked
// against exact barycentrics.
LightProbesSource LightProbeLattice(int nx, int ny, int nz, float spacing, std::array<float, 3> origin = {0, 0, 0});
} // namespace tools
