/*
 * Ties a scene's renderers, Enlighten systems, atlases and terrain chunks together by array index,
 * and keeps those indices right as scenes are added and removed. A renderer names its system; a
 * system names its span of renderers and its atlas; atlases and terrain elements name their first
 * system. Systems are looked up by hash with a linear search, renderers by instance ID through a
 * sorted side index. Reading, AppendScene and RemoveScene rebuild that index as their last change,
 * and other edits to the renderer array need RebuildRendererIndex as well.
 */
#include "Runtime/GI/EnlightenSceneMapping.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Serialization/StoredAsVector.h"
#include "Runtime/Serialization/StoredHash128.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/ValueTypeTransfers.h"

#include <algorithm>

// The stored records; hashes go byte by byte, so none is copied as a block.

template <> struct SerializeTraits<EnlightenRendererInformation>
{
    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    // The renderer field refers to another object; the other records here hold only numbers and
    // hashes.
    static constexpr bool kMightContainReferences = true;
    // The vector takes 16 bytes, the system id 4 and the hash 16, which leaves 12 for the renderer
    // reference.
    static constexpr size_t kMinimumSerializedSize = 48;

    template <class TransferFunction> static void Transfer(EnlightenRendererInformation& r, TransferFunction& transfer)
    {
        transfer.Transfer(r.renderer, "renderer");
        transfer.Transfer(r.dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem", kMetaValueTypeVector);
        transfer.Transfer(r.systemId, "systemId");
        transfer.Transfer(r.instanceHash, "instanceHash");
    }
};

template <> struct SerializeTraits<EnlightenSystemInformation>
{
    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    // Five 4-byte integers and two 16-byte hashes: 20 + 32 = 52.
    static constexpr size_t kMinimumSerializedSize = 52;

    template <class TransferFunction> static void Transfer(EnlightenSystemInformation& s, TransferFunction& transfer)
    {
        transfer.Transfer(s.rendererIndex, "rendererIndex");
        transfer.Transfer(s.rendererSize, "rendererSize");
        transfer.Transfer(s.atlasIndex, "atlasIndex");
        transfer.Transfer(s.atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(s.atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(s.inputSystemHash, "inputSystemHash");
        transfer.Transfer(s.radiositySystemHash, "radiositySystemHash");
    }
};

template <> struct SerializeTraits<EnlightenSystemAtlasInformation>
{
    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    // Two 4-byte integers around a 16-byte hash. A field added to Transfer has to be added here
    // too.
    static constexpr size_t kMinimumSerializedSize = 24;

    template <class TransferFunction>
    static void Transfer(EnlightenSystemAtlasInformation& a, TransferFunction& transfer)
    {
        transfer.Transfer(a.atlasSize, "atlasSize");
        transfer.Transfer(a.atlasHash, "atlasHash");
        transfer.Transfer(a.firstSystemId, "firstSystemId");
    }
};

template <> struct SerializeTraits<EnlightenTerrainChunksInformation>
{
    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    static constexpr bool kIsBasicType = false;
    // Three little-endian words: the plain stream is the memory.
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = 12;

    template <class TransferFunction>
    static void Transfer(EnlightenTerrainChunksInformation& t, TransferFunction& transfer)
    {
        transfer.Transfer(t.firstSystemId, "firstSystemId");
        transfer.Transfer(t.numChunksInX, "numChunksInX");
        transfer.Transfer(t.numChunksInY, "numChunksInY");
    }
};

template <class TransferFunction> void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the arrays in the stored stream, so reading and
    // writing share it.
    StoredAsVector<dynamic_array<EnlightenRendererInformation>> renderers{m_Renderers};
    transfer.Transfer(renderers, "m_Renderers");
    StoredAsVector<dynamic_array<EnlightenSystemInformation>> systems{m_Systems};
    transfer.Transfer(systems, "m_Systems");
    StoredAsVector<dynamic_array<Hash128>> probeSets{m_Probesets};
    transfer.Transfer(probeSets, "m_Probesets");
    StoredAsVector<dynamic_array<EnlightenSystemAtlasInformation>> atlases{m_SystemAtlases};
    transfer.Transfer(atlases, "m_SystemAtlases");
    StoredAsVector<dynamic_array<EnlightenTerrainChunksInformation>> terrains{m_TerrainChunks};
    transfer.Transfer(terrains, "m_TerrainChunks");
    // The index is derived and not stored, so lookups by renderer would miss or hit stale entries
    // without this. The scene ranges are not stored either, and reading leaves them alone.
    if constexpr (TransferFunction::IsReading())
        RebuildRendererIndex();
}

// The template's body is in this source file, so it has to be instantiated here for callers
// elsewhere to link.
KAVEL_INSTANTIATE_TRANSFER(EnlightenSceneMapping)

void EnlightenSceneMapping::RebuildRendererIndex()
{
    m_RendererIndex.clear();
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndex.push_back({m_Renderers[i].renderer.GetInstanceID(), static_cast<int32_t>(i)});
    // Stable, so pairs with the same ID stay in array order and the unique step keeps the first: a
    // renderer listed at 2 and 5 resolves to 2.
    std::stable_sort(m_RendererIndex.begin(), m_RendererIndex.end(),
                     [](const RendererIndexPair& a, const RendererIndexPair& b) { return a.renderer < b.renderer; });
    const auto end = std::unique(m_RendererIndex.begin(), m_RendererIndex.end(),
                                 [](const RendererIndexPair& a, const RendererIndexPair& b)
                                 { return a.renderer == b.renderer; });
    // This can only shrink the array, so no uninitialised pair appears.
    m_RendererIndex.resize_uninitialized(static_cast<size_t>(end - m_RendererIndex.begin()));
}

// Negative and too large indices both give null, which lets callers pass a failed search straight
// in. The index is 64 bits wide so that a first system plus a chunk number cannot overflow before
// the check. The pointer is into m_Systems and must not be kept across a change to that array.
const EnlightenSystemInformation* EnlightenSceneMapping::SystemAt(int64_t index) const
{
    return index >= 0 && static_cast<uint64_t>(index) < m_Systems.size() ? &m_Systems[static_cast<size_t>(index)]
                                                                           : nullptr;
}

const EnlightenRendererInformation* EnlightenSceneMapping::FindRendererInformation(InstanceID renderer) const
{
    const auto it = std::lower_bound(m_RendererIndex.begin(), m_RendererIndex.end(), renderer,
                                     [](const RendererIndexPair& pair, InstanceID id) { return pair.renderer < id; });
    // The search stops at the first ID not below the one asked for, which may be another
    // renderer's.
    if (it == m_RendererIndex.end() || it->renderer != renderer)
        return nullptr;
    return &m_Renderers[static_cast<size_t>(it->index)];
}

Hash128 EnlightenSceneMapping::GetRendererInputSystemHash(InstanceID renderer) const
{
    const EnlightenRendererInformation* information = FindRendererInformation(renderer);
    if (information != nullptr)
        if (const EnlightenSystemInformation* system = SystemAt(information->systemId))
            return system->inputSystemHash;
    // An unlisted renderer and a system index out of range both end here, so the zero hash does
    // not tell them apart.
    Hash128 zero;
    Hash128Clear(zero);
    return zero;
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetSystemRenderers(int32_t systemIndex) const
{
    const EnlightenSystemInformation* system = SystemAt(systemIndex);
    // Checks only where the span starts. A system with no renderers can still give a pointer, to
    // whichever renderer sits at that index, so read no further than GetSystemRendererCount says.
    if (system == nullptr || system->rendererIndex >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[system->rendererIndex];
}

uint32_t EnlightenSceneMapping::GetSystemRendererCount(int32_t systemIndex) const
{
    const EnlightenSystemInformation* system = SystemAt(systemIndex);
    return system != nullptr ? system->rendererSize : 0;
}

int32_t EnlightenSceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    // With duplicate hashes the lowest index wins.
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return static_cast<int32_t>(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystem(const Hash128& inputSystemHash) const
{
    // A failed search gives -1, which SystemAt turns into null.
    return SystemAt(FindSystemIndex(inputSystemHash));
}

const EnlightenSystemAtlasInformation*
EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    // A negative index means no atlas here, and is tested before the cast would turn it into a
    // huge number.
    if (system == nullptr || system->atlasIndex < 0 || static_cast<size_t>(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[static_cast<size_t>(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::FindSystemAtlas(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(FindSystem(inputSystemHash));
}

void EnlightenSceneMapping::CollectRadiositySystemHashes(dynamic_array<Hash128>& out) const
{
    // The loop writes each element, so the uninitialised resize leaves no gaps. Output position i
    // belongs to system i, and repeated hashes are kept.
    out.resize_uninitialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

void EnlightenSceneMapping::CopyProbeSetHashes(dynamic_array<Hash128>& out) const
{
    out.assign(m_Probesets.begin(), m_Probesets.end());
}

bool EnlightenSceneMapping::TerrainElementIsOf(const EnlightenTerrainChunksInformation& element,
                                               InstanceID terrain) const
{
    // An element does not store its terrain; it is recognised by the first renderer of its first
    // system. If that system or renderer cannot be found, it matches no terrain.
    const EnlightenRendererInformation* first = GetSystemRenderers(element.firstSystemId);
    return first != nullptr && first->renderer.GetInstanceID() == terrain;
}

// The first element of the terrain wins. Either count pointer may be null, and the outputs are
// left untouched when the result is false.
bool EnlightenSceneMapping::FindTerrainChunks(InstanceID terrain, int32_t& firstSystem, int32_t* chunksInX,
                                              int32_t* chunksInY) const
{
    for (const EnlightenTerrainChunksInformation& element : m_TerrainChunks)
    {
        if (!TerrainElementIsOf(element, terrain))
            continue;
        firstSystem = element.firstSystemId;
        if (chunksInX != nullptr)
            *chunksInX = element.numChunksInX;
        if (chunksInY != nullptr)
            *chunksInY = element.numChunksInY;
        return true;
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkUVST(InstanceID terrain, const Hash128& inputSystemHash,
                                                Vector4f& uvST) const
{
    for (const EnlightenTerrainChunksInformation& element : m_TerrainChunks)
    {
        // Two negative counts would pass as a positive product, -2 times -3 giving 6 chunks, so
        // each count is tested by itself.
        if (!TerrainElementIsOf(element, terrain) || element.numChunksInX <= 0 || element.numChunksInY <= 0)
            continue;
        // Widened before multiplying, since two large 32-bit counts could overflow.
        const int64_t chunks = static_cast<int64_t>(element.numChunksInX) * element.numChunksInY;
        for (int64_t j = 0; j < chunks; ++j)
        {
            const EnlightenSystemInformation* system = SystemAt(element.firstSystemId + j);
            // Ends the run of this element only; the outer loop goes on with the next.
            if (system == nullptr)
                break;
            if (system->inputSystemHash != inputSystemHash)
                continue;
            const float nx = static_cast<float>(element.numChunksInX);
            const float ny = static_cast<float>(element.numChunksInY);
            // Chunks are consecutive systems, row by row along X; x and y hold the scale, z and w
            // the offset. With 4 by 2 chunks, chunk 6 is column 2 of row 1: scale 0.25 and 0.5,
            // offset 0.5 and 0.5.
            uvST = Vector4f(1.0f / nx, 1.0f / ny, static_cast<float>(j % element.numChunksInX) / nx,
                            static_cast<float>(j / element.numChunksInX) / ny);
            return true;
        }
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& chunksInX,
                                                  int32_t& chunksInY) const
{
    for (const EnlightenTerrainChunksInformation& element : m_TerrainChunks)
    {
        // Compares the hash with the element's first system only, so the hash of a later chunk
        // does not match, unlike in GetTerrainChunkUVST.
        const EnlightenSystemInformation* system = SystemAt(element.firstSystemId);
        if (system == nullptr || system->inputSystemHash != inputSystemHash)
            continue;
        chunksInX = element.numChunksInX;
        chunksInY = element.numChunksInY;
        return true;
    }
    return false;
}

void EnlightenSceneMapping::ResetSceneRanges(int32_t sceneHandle)
{
    // Treats all systems present as one scene's. An empty mapping gets no range, so FindSceneRange
    // then answers -1.
    m_SceneRanges.clear();
    if (!m_Systems.empty())
        m_SceneRanges.push_back({sceneHandle, 0, static_cast<int32_t>(m_Systems.size())});
}

int32_t EnlightenSceneMapping::FindSceneRange(int32_t sceneHandle) const
{
    for (size_t i = 0; i < m_SceneRanges.size(); ++i)
        if (m_SceneRanges[i].sceneHandle == sceneHandle)
            return static_cast<int32_t>(i);
    return -1;
}

void EnlightenSceneMapping::AppendScene(int32_t sceneHandle, const EnlightenSceneMapping& other)
{
    // The sizes before the inserts serve twice: they mark where the new elements begin and how far
    // the indices inside them have to move.
    const size_t r = m_Renderers.size(), s = m_Systems.size(), a = m_SystemAtlases.size(), t = m_TerrainChunks.size();
    m_SceneRanges.push_back({sceneHandle, static_cast<int32_t>(s), static_cast<int32_t>(other.m_Systems.size())});
    m_Renderers.insert(m_Renderers.end(), other.m_Renderers.begin(), other.m_Renderers.end());
    m_Systems.insert(m_Systems.end(), other.m_Systems.begin(), other.m_Systems.end());
    m_SystemAtlases.insert(m_SystemAtlases.end(), other.m_SystemAtlases.begin(), other.m_SystemAtlases.end());
    m_TerrainChunks.insert(m_TerrainChunks.end(), other.m_TerrainChunks.begin(), other.m_TerrainChunks.end());
    // Only the appended tail is shifted. With 5 systems and 3 renderers already here, an incoming
    // renderer of system 2 now names system 7, and an incoming system starting at renderer 1
    // starts at 4.
    for (size_t i = r; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += static_cast<int32_t>(s);
    for (size_t i = s; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += static_cast<uint32_t>(r);
        m_Systems[i].atlasIndex += static_cast<int32_t>(a);
    }
    for (size_t i = a; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += static_cast<int32_t>(s);
    for (size_t i = t; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += static_cast<int32_t>(s);
    RebuildRendererIndex();
}

// Takes out one scene's systems with the renderers and atlases they use, then closes the gaps in
// the remaining indices. All checks come before the first erase, so a refused call changes
// nothing. The result tells the caller from which atlas index on, and by how much, indices have
// moved.
LightmapIndexShift EnlightenSceneMapping::RemoveScene(int32_t rangeIndex)
{
    // Starts at the largest index with a shift of 0, so nothing moves. A refused call and the
    // removal of the last scene both return it.
    const LightmapIndexShift none = {0xFFFFFFFFu, 0};
    if (rangeIndex < 0 || static_cast<size_t>(rangeIndex) >= m_SceneRanges.size())
        return none;
    // A copy, because the element itself is erased below.
    const EnlightenSceneRange range = m_SceneRanges[static_cast<size_t>(rangeIndex)];
    const int64_t f = range.firstSystem, n = range.systemCount, e = f + n;
    if (n < 1 || f < 0 || static_cast<uint64_t>(e) > m_Systems.size())
        return none;
    // The scene's renderers are taken as one block, from the first system's start to the last
    // system's end, so its systems must lie in renderer order. Starts of 4 and 7 with sizes 3 and
    // 2 give the block 4 to 8, five renderers.
    const uint64_t fr = m_Systems[static_cast<size_t>(f)].rendererIndex;
    const EnlightenSystemInformation& lastSystem = m_Systems[static_cast<size_t>(e - 1)];
    const uint64_t er = static_cast<uint64_t>(lastSystem.rendererIndex) + lastSystem.rendererSize;
    // Systems need not be in atlas order, so the lowest and highest index are searched for.
    // Everything between them is erased, which relies on a scene's atlases being contiguous and
    // not shared with another scene.
    int32_t amin = m_Systems[static_cast<size_t>(f)].atlasIndex, amax = amin;
    for (int64_t i = f; i < e; ++i)
    {
        amin = std::min(amin, m_Systems[static_cast<size_t>(i)].atlasIndex);
        amax = std::max(amax, m_Systems[static_cast<size_t>(i)].atlasIndex);
    }
    if (fr > er || er > m_Renderers.size() || amin < 0 || static_cast<size_t>(amax) >= m_SystemAtlases.size())
        return none;
    // Worked out before the erases, which change the number of ranges and leave lastSystem
    // referring to a moved or removed element.
    const bool wasLast = static_cast<size_t>(rangeIndex) + 1 == m_SceneRanges.size();
    const uint32_t removedRenderers = static_cast<uint32_t>(er - fr);
    const int32_t removedAtlases = amax + 1 - amin;

    m_Renderers.erase(m_Renderers.begin() + fr, m_Renderers.begin() + er);
    m_Systems.erase(m_Systems.begin() + f, m_Systems.begin() + e);
    m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex, m_SceneRanges.begin() + rangeIndex + 1);
    m_SystemAtlases.erase(m_SystemAtlases.begin() + amin, m_SystemAtlases.begin() + amax + 1);

    // After the erase, index fr is the first renderer behind the removed block; those before it
    // keep their ids. Removing 2 systems turns a later id of 5 into 3.
    for (size_t i = fr; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId -= static_cast<int32_t>(n);
    for (size_t i = static_cast<size_t>(f); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= removedRenderers;
        m_Systems[i].atlasIndex -= removedAtlases;
    }
    for (size_t i = static_cast<size_t>(rangeIndex); i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].firstSystem -= static_cast<int32_t>(n);
    for (size_t i = static_cast<size_t>(amin); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId -= static_cast<int32_t>(n);
    // Terrain elements are sorted out by their first system: those inside the removed range go,
    // those behind it shift, those before it stay.
    for (size_t i = 0; i < m_TerrainChunks.size();)
    {
        EnlightenTerrainChunksInformation& element = m_TerrainChunks[i];
        if (element.firstSystemId >= f && element.firstSystemId < e)
        {
            m_TerrainChunks.erase(m_TerrainChunks.begin() + i, m_TerrainChunks.begin() + i + 1);
            // The next element has slid into position i, so i must not advance.
            continue;
        }
        if (element.firstSystemId >= e)
            element.firstSystemId -= static_cast<int32_t>(n);
        ++i;
    }
    RebuildRendererIndex();
    // With no scene behind it, no remaining scene's atlas index has moved.
    if (wasLast)
        return none;
    // The start is given in the old numbering: removing atlases 2 and 3 returns 4 and -2, so old
    // index 4 becomes 2.
    return {static_cast<uint32_t>(amax + 1), -removedAtlases};
}

Vector4f GetRendererDynamicLightmapST(const BaseRenderer* renderer, const EnlightenRendererInformation& information)
{
    const Vector4f& s = information.dynamicLightmapSTInSystem;
    if (renderer == nullptr || renderer->GetExtraDataCount() == 0)
        return s;
    const Vector4f& d = renderer->GetRendererData().dynamicLightmapST;
    // Builds the transform that, applied after d, gives the same result as s alone. In x, s of
    // scale 0.5 and offset 0.25 with d of 2 and 0.5 gives 0.25 and 0.125, and 0.25 * (2u + 0.5) +
    // 0.125 = 0.5u + 0.25. The scales d.x and d.y are divisors, so they have to be non-zero.
    return Vector4f(s.x / d.x, s.y / d.y, s.z - s.x * d.z / d.x, s.w - s.y * d.w / d.y);
}
