/*
 * Serializes the baked light probes, looks up probe sets by hash and attaches realtime
 * coefficients. The Stored wrappers hold references to the live arrays, so one Transfer template
 * reads into them, writes from them or describes them without a second copy of the data. Transfer
 * fills the probe sets but not the lookup map, so RebuildProbeSetMap has to run after the sets
 * change and before FindOffset is used. Both Transfer and SetRealtimeCoefficients end by raising
 * probeDataChanged, which tells listeners to look at the data again.
 */
#include "Runtime/GI/LightProbes.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GI/StoredSphericalHarmonics.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialization/StoredAsVector.h"
#include "Runtime/Serialization/StoredHash128.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/ValueTypeTransfers.h"

#include <algorithm>

KAVEL_IMPLEMENT_CLASS(LightProbes)

// The stored records. Their streams differ from their memory (the matrix is
// stored row by row, hashes byte by byte), except where a trait says so.

struct StoredMatrix3x4
{
    static constexpr bool kMightContainReferences = false;
    static const char* GetTypeString() { return "Matrix3x4f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The digits are row then column, and the loops below visit the values in that same order.
        // Changing either one changes the stored format.
        static const char* const kNames[3][4] = {
            {"e00", "e01", "e02", "e03"}, {"e10", "e11", "e12", "e13"}, {"e20", "e21", "e22", "e23"}};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(matrix.Get(row, column), kNames[row][column]);
    }
    Matrix3x4f& matrix;
};

template <> struct SerializeTraits<Tetrahedron>
{
    static const char* GetTypeString() { return "Tetrahedron"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    // Four indices and four neighbours at 4 bytes each, plus twelve matrix floats: 16 + 16 + 48 =
    // 80.
    static constexpr size_t kMinimumSerializedSize = 80;

    template <class TransferFunction> static void Transfer(Tetrahedron& t, TransferFunction& transfer)
    {
        static const char* const kIndexNames[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighborNames[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]",
                                                      "neighbors[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(t.indices[i], kIndexNames[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(t.neighbors[i], kNeighborNames[i]);
        // The wrapper refers to t.matrix, so values read through it land directly in the
        // tetrahedron.
        StoredMatrix3x4 matrix{t.matrix};
        transfer.Transfer(matrix, "matrix");
    }
};

template <> struct SerializeTraits<ProbeSetIndex>
{
    static const char* GetTypeString() { return "ProbeSetIndex"; }
    static constexpr bool kIsBasicType = false;
    // Hash bytes then two little-endian words: the plain stream is the memory.
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainReferences = false;
    // 16 hash bytes and two 4-byte integers, 24 in all, without padding. A new field or a
    // different order has to be made in the struct and in Transfer alike, or the direct memory
    // copy and the field-by-field path would disagree.
    static constexpr size_t kMinimumSerializedSize = sizeof(ProbeSetIndex);

    template <class TransferFunction> static void Transfer(ProbeSetIndex& index, TransferFunction& transfer)
    {
        transfer.Transfer(index.m_Hash, "m_Hash");
        transfer.Transfer(index.m_Offset, "m_Offset");
        transfer.Transfer(index.m_Size, "m_Size");
    }
};

template <> struct SerializeTraits<HashIndexPair>
{
    static const char* GetTypeString() { return CommonString::pair; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    // A 16-byte hash and a 4-byte index.
    static constexpr size_t kMinimumSerializedSize = 20;

    template <class TransferFunction> static void Transfer(HashIndexPair& pair, TransferFunction& transfer)
    {
        transfer.Transfer(pair.first, CommonString::first);
        transfer.Transfer(pair.second, CommonString::second);
    }
};

template <> struct SerializeTraits<LightProbeOcclusion>
{
    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    // Two empty value lists.
    static constexpr size_t kMinimumSerializedSize = 8;

    template <class TransferFunction> static void Transfer(LightProbeOcclusion& entry, TransferFunction& transfer)
    {
        // Each member goes through its own one-element list, so an entry holding its values takes
        // more than the minimum size above, which counts only the two list lengths.
        TransferOne(entry.m_BakedLightIndex, "m_BakedLightIndex", transfer);
        TransferOne(entry.m_Occlusion, "m_Occlusion", transfer);
    }

    // A list that holds one value: written with count 1; a stored empty list
    // keeps the value, and of a longer one only the first is kept (the rest
    // is read past, so the stream stays in step).
    template <class T> struct StoredOne
    {
        static constexpr bool kMightContainReferences = false;
        static const char* GetTypeString() { return "staticvector"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            // The temporary list exists only for this call; the value itself stays in the field
            // that the wrapper refers to.
            dynamic_array<T> values(kMemTempAlloc);
            // Outside reading the list must hold the value before the transfer; when reading it
            // starts empty and is filled from the stream.
            if constexpr (!TransferFunction::IsReading())
                values.push_back(value);
            transfer.TransferSTLStyleArray(values, kNoMetaFlags);
            if constexpr (TransferFunction::IsReading())
                if (!values.empty())
                    value = values[0];
        }
        T& value;
    };
    template <class T, class TransferFunction>
    static void TransferOne(T& value, const char* name, TransferFunction& transfer)
    {
        // StoredOne keeps a reference, so a value it reads is already in the caller's field when
        // this returns.
        StoredOne<T> one{value};
        transfer.Transfer(one, name);
    }
};

namespace
{
// Arrays of directions and positions: plain vectors whose element node is
// marked as a value-type vector.
struct StoredVector3Array
{
    static constexpr bool kMightContainReferences = false;
    static const char* GetTypeString() { return CommonString::vector; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // A type tree describes the layout and not the contents, so a count of 0 and one dummy
        // element are enough. This branch spells the array out by hand because the mark belongs on
        // the element node. Its nodes have to keep describing what the other branch streams.
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            int32_t count = 0;
            transfer.BeginArrayTransfer(CommonString::Array, CommonString::Array, count, kNoMetaFlags);
            Vector3f element(0.0f, 0.0f, 0.0f);
            transfer.Transfer(element, CommonString::data, kMetaValueTypeVector);
            transfer.EndArrayTransfer();
        }
        else
            transfer.TransferSTLStyleArray(items, kNoMetaFlags);
    }
    dynamic_array<Vector3f>& items;
};

// The map is streamed as a plain array of pairs in the order it has in memory. Nothing here sorts
// it, so whoever fills the array has to keep it ordered by hash.
struct StoredProbeSetIndexMap
{
    static constexpr bool kMightContainReferences = false;
    static const char* GetTypeString() { return CommonString::map; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(items, kNoMetaFlags);
    }
    dynamic_array<HashIndexPair>& items;
};

struct StoredTetrahedralization
{
    static constexpr bool kMightContainReferences = false;
    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The wrapper gives the array its vector node; the mesh cells come before the hull rays in
        // the stream.
        StoredAsVector<dynamic_array<Tetrahedron>> tetrahedra{data.m_Tetrahedra};
        transfer.Transfer(tetrahedra, "m_Tetrahedra");
        StoredVector3Array hullRays{data.m_HullRays};
        transfer.Transfer(hullRays, "m_HullRays");
    }
    ProbeSetTetrahedralization& data;
};

struct StoredLightProbeData
{
    static constexpr bool kMightContainReferences = false;
    static const char* GetTypeString() { return "LightProbeData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The order of these four transfers is the stored order, so a member can't be moved here
        // without changing the format.
        StoredTetrahedralization tetrahedralization{data.m_Tetrahedralization};
        transfer.Transfer(tetrahedralization, "m_Tetrahedralization");
        StoredAsVector<dynamic_array<ProbeSetIndex>> probeSets{data.m_ProbeSets};
        transfer.Transfer(probeSets, "m_ProbeSets");
        StoredVector3Array positions{data.m_Positions};
        transfer.Transfer(positions, "m_Positions");
        StoredProbeSetIndexMap map{data.m_NonTetrahedralizedProbeSetIndexMap};
        transfer.Transfer(map, "m_NonTetrahedralizedProbeSetIndexMap");
    }
    LightProbeData& data;
};
} // namespace

// The members start from their in-class initializers: empty arrays and no realtime coefficients
// attached.
LightProbes::LightProbes(MemLabelId label, ObjectCreationMode mode) : Super(label, mode) {}

template <class TransferFunction> void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    StoredLightProbeData data{m_Data};
    transfer.Transfer(data, "m_Data");
    StoredAsVector<dynamic_array<SphericalHarmonicsL2>> coefficients{m_BakedCoefficients};
    transfer.Transfer(coefficients, "m_BakedCoefficients");
    StoredAsVector<dynamic_array<LightProbeOcclusion>> occlusion{m_BakedLightOcclusion};
    transfer.Transfer(occlusion, "m_BakedLightOcclusion");
    // Raised last, so that after a read the listeners find positions, coefficients and occlusion
    // all in place. It is raised for every kind of transfer, writing included.
    GlobalCallbacks::Get().probeDataChanged.Invoke();
}

KAVEL_IMPLEMENT_SERIALIZE(LightProbes)

int32_t ProbeSetMap::FindOffset(const Hash128& hash) const
{
    // Binary search for the first entry whose key is not below the hash; it works only while the
    // entries are sorted by key.
    const auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), hash,
                                     [](const ProbeSetMapEntry& entry, const Hash128& h) { return entry.key < h; });
    // The search also stops on a larger key when the hash is absent, hence the equality test. With
    // keys 2, 5, 9, looking for 6 stops at 9 and gives -1.
    return it != m_Entries.end() && it->key == hash ? it->value.m_Offset : -1;
}

void LightProbes::RebuildProbeSetMap()
{
    dynamic_array<ProbeSetMapEntry>& entries = m_ProbeSetMap.GetEntries();
    // The map is rebuilt from nothing, so sets that have left m_ProbeSets leave no entries behind.
    entries.clear();
    for (const ProbeSetIndex& set : m_Data.m_ProbeSets)
        entries.push_back({set.m_Hash, set});
    // A stable sort keeps sets with equal hashes in their m_ProbeSets order, so FindOffset answers
    // with the earliest of them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ProbeSetMapEntry& a, const ProbeSetMapEntry& b) { return a.key < b.key; });
}

void LightProbes::SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients)
{
    // A refused array leaves the attached one in place and raises no callback.
    if (coefficients != nullptr && coefficients->size() != GetProbeCount())
        return;
    if (IsGfxDevice())
        GetGfxDevice()->WaitForPendingJobFences();
    // Only the pointer is kept. The caller owns the array and has to keep it alive until another
    // one is attached or null detaches it.
    m_RealtimeCoefficients = coefficients;
    GlobalCallbacks::Get().probeDataChanged.Invoke();
}
