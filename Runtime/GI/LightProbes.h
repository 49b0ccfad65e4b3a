#pragma once

#include "Runtime/Camera/LightProbeRecords.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

// A probe set: probes [m_Offset, m_Offset + m_Size) of every per-probe array.
struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset;
    int32_t m_Size;
};
static_assert(sizeof(ProbeSetIndex) == 24);

// The tetrahedral mesh over the probes and, per probe, the ray out of the
// hull used at hull probes.
struct ProbeSetTetrahedralization
{
    dynamic_array<Tetrahedron> m_Tetrahedra{kMemDynamicArray};
    dynamic_array<Vector3f> m_HullRays{kMemDynamicArray};
};

// One entry of a hash-to-index map kept as a sorted array.
struct HashIndexPair
{
    Hash128 first;
    int32_t second;
};

struct LightProbeData
{
    ProbeSetTetrahedralization m_Tetrahedralization;
    dynamic_array<ProbeSetIndex> m_ProbeSets{kMemGI};
    dynamic_array<Vector3f> m_Positions{kMemGI};
    // Probe sets outside the mesh, sorted by hash.
    dynamic_array<HashIndexPair> m_NonTetrahedralizedProbeSetIndexMap{kMemGI};

    uint32_t GetProbeCount() const { return static_cast<uint32_t>(m_Positions.size()); }

    // Walks the mesh from `cell` towards the cell holding the position and
    // leaves there the cell it settled on with that cell's four weights and
    // t. Without cells only the index is reset (to 0). Stored data comes from
    // scene files: a neighbour outside the mesh ends the walk on the current
    // cell, a corner or hull ray outside the arrays ends it with cell -1.
    void FindTetrahedron(const Vector3f& position, int32_t& cell, float weights[4], float& t) const;
    // An outer cell: the position projected onto the hull face along the
    // hull rays; (0, 0, 0, -1) with t = the volume term when the position
    // lies on the inner side of the face.
    static void GetOuterCellWeights(const Vector3f corners[3], const Vector3f rays[3], const Vector3f& position,
                                    const Tetrahedron& cell, float weights[4], float& t);
};

// The parameter along the hull rays where an outer cell's polynomial, with
// the rows a, b and c evaluated at the position, has its root.
float SolveOuterCellParameter(int32_t fourthIndex, float a, float b, float c);

// The probe sets by hash, rebuilt on request.
struct ProbeSetMapEntry
{
    Hash128 key;
    ProbeSetIndex value;
};

class ProbeSetMap
{
public:
    // The offset of the set with this hash; -1 when there is none.
    int32_t FindOffset(const Hash128& hash) const;
    dynamic_array<ProbeSetMapEntry>& GetEntries() { return m_Entries; }
    const dynamic_array<ProbeSetMapEntry>& GetEntries() const { return m_Entries; }

private:
    dynamic_array<ProbeSetMapEntry> m_Entries{kMemGI};
};

// The baked light probes of the loaded scenes: positions, the mesh over
// them, each probe's lighting and light occlusion, and the probe sets.
class LightProbes : public NamedObject
{
    KAVEL_DECLARE_OBJECT_CLASS(LightProbes, NamedObject, 258)
    KAVEL_DECLARE_SERIALIZE(LightProbes)

public:
    LightProbes(MemLabelId label, ObjectCreationMode mode);

    const LightProbeData& GetData() const { return m_Data; }
    LightProbeData& GetData() { return m_Data; }
    uint32_t GetProbeCount() const { return m_Data.GetProbeCount(); }

    void RebuildProbeSetMap();
    const ProbeSetMap& GetProbeSetMap() const { return m_ProbeSetMap; }

    // Attaches the realtime runtime's coefficients, one per probe (any other
    // count changes nothing); null detaches them. Waits for the device's
    // pending jobs first, which may read the attached array.
    void SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients);
    const dynamic_array<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

    LightProbeData m_Data;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients{kMemDynamicArray};
    dynamic_array<LightProbeOcclusion> m_BakedLightOcclusion{kMemDynamicArray};

private:
    ProbeSetMap m_ProbeSetMap;
    const dynamic_array<SphericalHarmonicsL2>* m_RealtimeCoefficients = nullptr;
};
