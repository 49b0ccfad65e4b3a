#pragma once

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

class BaseRenderer;

// One renderer inside one realtime GI system.
struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem; // scale (x, y), offset (z, w) within the system
    int32_t systemId;
    Hash128 instanceHash;
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex; // the first of the system's consecutive renderers
    uint32_t rendererSize;
    int32_t atlasIndex;
    int32_t atlasOffsetX;
    int32_t atlasOffsetY;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize;
    Hash128 atlasHash;
    int32_t firstSystemId;
};

// A terrain split into numChunksInX x numChunksInY consecutive systems, row by row.
struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId;
    int32_t numChunksInX;
    int32_t numChunksInY;
};

// The systems of one loaded scene inside a merged record.
struct EnlightenSceneRange
{
    int32_t sceneHandle;
    int32_t firstSystem;
    int32_t systemCount;
};

// How the renderers' m_LightmapIndexDynamic change after a scene's removal:
// indices at or above threshold move by delta; delta 0 changes nothing.
struct LightmapIndexShift
{
    uint32_t threshold;
    int32_t delta;
};

// How a scene's renderers are grouped into realtime GI systems, the systems
// packed into realtime lightmap atlases, which probe sets exist and how
// terrains are split into chunk systems. The active scene's record also
// holds those of additively loaded scenes.
class EnlightenSceneMapping
{
    KAVEL_DECLARE_TRANSFER_STRUCT(EnlightenSceneMapping)

public:
    // Every lookup checks the stored indices it follows against their arrays
    // (the values come from files) and answers a miss when one lies outside.
    const EnlightenRendererInformation* FindRendererInformation(InstanceID renderer) const;
    Hash128 GetRendererInputSystemHash(InstanceID renderer) const;
    const EnlightenRendererInformation* GetSystemRenderers(int32_t systemIndex) const;
    uint32_t GetSystemRendererCount(int32_t systemIndex) const;
    int32_t FindSystemIndex(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* FindSystem(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* FindSystemAtlas(const Hash128& inputSystemHash) const;
    void CollectRadiositySystemHashes(dynamic_array<Hash128>& out) const;
    void CopyProbeSetHashes(dynamic_array<Hash128>& out) const;
    bool FindTerrainChunks(InstanceID terrain, int32_t& firstSystem, int32_t* chunksInX, int32_t* chunksInY) const;
    bool GetTerrainChunkUVST(InstanceID terrain, const Hash128& inputSystemHash, Vector4f& uvST) const;
    bool GetTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& chunksInX, int32_t& chunksInY) const;

    void ResetSceneRanges(int32_t sceneHandle);
    int32_t FindSceneRange(int32_t sceneHandle) const;
    void AppendScene(int32_t sceneHandle, const EnlightenSceneMapping& other);
    // A range whose systems or renderers lie outside the arrays is refused:
    // nothing is removed and the shift is delta 0.
    LightmapIndexShift RemoveScene(int32_t rangeIndex);
    void RebuildRendererIndex();

    dynamic_array<EnlightenRendererInformation> m_Renderers{kMemDynamicArray};
    dynamic_array<EnlightenSystemInformation> m_Systems{kMemDynamicArray};
    dynamic_array<Hash128> m_Probesets{kMemDynamicArray};
    dynamic_array<EnlightenSceneRange> m_SceneRanges{kMemDynamicArray};
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases{kMemDynamicArray};
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks{kMemDynamicArray};

private:
    struct RendererIndexPair
    {
        InstanceID renderer;
        int32_t index;
    };
    // The first system of a terrain element, when it has renderers and its
    // first renderer is the terrain.
    bool TerrainElementIsOf(const EnlightenTerrainChunksInformation& element, InstanceID terrain) const;
    const EnlightenSystemInformation* SystemAt(int64_t index) const;

    dynamic_array<RendererIndexPair> m_RendererIndex{kMemDynamicArray};
};

// The realtime-lightmap scale and offset for the renderer: the one within its
// system, corrected by the renderer's own when it has extra data.
Vector4f GetRendererDynamicLightmapST(const BaseRenderer* renderer, const EnlightenRendererInformation& information);
