/*
 * Turns a LightProbesSource into a built object by passing its fields, in a fixed order, to one
 * FieldWriter. Structures are opened with Begin and closed with a matching End, so nesting follows
 * the order of calls, and lists go through Vector with a callback that writes one element. The
 * values are passed on without checks on indices or on whether list lengths agree.
 */
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/SerializedFile/FieldWriter.h"

#include <cstdio>

namespace tools
{
namespace
{
// Passed only where a Vector3f is opened, which covers both hull rays and positions.
constexpr uint32_t kLightProbeVectorFlag = 0x200000;

void LightProbeVector3(FieldWriter& w, const std::array<float, 3>& v)
{
    w.Begin("Vector3f", "data", kLightProbeVectorFlag).Float("x", v[0]).Float("y", v[1]).Float("z", v[2]).End();
}

void LightProbeHash(FieldWriter& w, std::string_view name, const std::array<uint8_t, 16>& hash)
{
    w.Begin("Hash128", name);
    for (size_t i = 0; i < hash.size(); ++i)
        w.UInt8("bytes[" + std::to_string(i) + "]", hash[i]);
    w.End();
}
} // namespace

// A source from LightProbeLattice has only its name, positions, hull rays and tetrahedra set; the
// remaining lists are written as the source holds them.
BuiltObject LightProbesObject(const LightProbesSource& s)
{
    FieldWriter w(258, "LightProbes", 1, s.bigEndian);
    w.String("m_Name", s.name);
    w.Begin("LightProbeData", "m_Data");
    w.Begin("ProbeSetTetrahedralization", "m_Tetrahedralization");
    // Neighbours of -1 and the fourth indices -1 and -2 that mark outer cells are written
    // unchanged.
    w.Vector("m_Tetrahedra", s.tetrahedra,
             [](FieldWriter& f, const LightProbesSource::Cell& c)
             {
                 f.Begin("Tetrahedron", "data");
                 for (int i = 0; i < 4; ++i)
                     f.Int("indices[" + std::to_string(i) + "]", c.indices[static_cast<size_t>(i)]);
                 for (int i = 0; i < 4; ++i)
                     f.Int("neighbors[" + std::to_string(i) + "]", c.neighbors[static_cast<size_t>(i)]);
                 f.Begin("Matrix3x4f", "matrix");
                 // Row by row, with names made of row and column: row 1, column 2 is entry 6 and
                 // is written as "e12".
                 for (int row = 0; row < 3; ++row)
                     for (int column = 0; column < 4; ++column)
                         f.Float("e" + std::to_string(row) + std::to_string(column),
                                 c.matrixByRows[static_cast<size_t>(row * 4 + column)]);
                 // The first End closes the matrix, the second the Tetrahedron.
                 f.End().End();
             });
    w.Vector("m_HullRays", s.hullRays, &LightProbeVector3);
    // Closes m_Tetrahedralization only; m_Data stays open for the probe sets, positions and map,
    // until the End after the map.
    w.End();
    w.Vector("m_ProbeSets", s.probeSets,
             [](FieldWriter& f, const LightProbesSource::ProbeSet& set)
             {
                 f.Begin("ProbeSetIndex", "data");
                 LightProbeHash(f, "m_Hash", set.hash);
                 f.Int("m_Offset", set.offset).Int("m_Size", set.size).End();
             });
    w.Vector("m_Positions", s.positions, &LightProbeVector3);
    // Elements are hash and integer pairs, and the extra last argument "map" sets this list apart
    // from the plain ones.
    w.Vector(
        "m_NonTetrahedralizedProbeSetIndexMap", s.nonTetrahedralizedMap,
        [](FieldWriter& f, const std::pair<std::array<uint8_t, 16>, int32_t>& pair)
        {
            f.Begin("pair", "data");
            LightProbeHash(f, "first", pair.first);
            f.Int("second", pair.second).End();
        },
        "map");
    w.End();
    w.Vector("m_BakedCoefficients", s.coefficients,
             [](FieldWriter& f, const std::array<float, 27>& sh)
             {
                 f.Begin("SphericalHarmonicsL2", "data");
                 for (size_t i = 0; i < sh.size(); ++i)
                 {
                     char name[8];
                     // The index is padded to two places with a space, giving "sh[ 0]" and
                     // "sh[26]", unlike the unpadded hash byte names. Six characters and the
                     // terminator fit the buffer of 8.
                     std::snprintf(name, sizeof name, "sh[%2zu]", i);
                     f.Float(name, sh[i]);
                 }
                 f.End();
             });
    w.Vector("m_BakedLightOcclusion", s.occlusion,
             [](FieldWriter& f, const LightProbesSource::Occlusion& o)
             {
                 f.Begin("LightProbeOcclusion", "data");
                 // Both inner lists are written at their own length, with "staticvector" as the
                 // last argument.
                 f.Vector("m_BakedLightIndex", o.bakedLightIndex, [](FieldWriter& g, int32_t v) { g.Int("data", v); },
                          "staticvector");
                 f.Vector("m_Occlusion", o.occlusion, [](FieldWriter& g, float v) { g.Float("data", v); },
                          "staticvector");
                 f.End();
             });
    return w.Finish();
}
} // namespace tools
