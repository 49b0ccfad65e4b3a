#pragma once

// What the terrain module offers the engine when it is present (it never is
// in this program: GetITerrainManager answers null).

#include <cstdint>

class AwakeOrderQueue;
class Camera;
class LODGroupManager;
struct LightmapIndexShift;
template <class T> class dynamic_array;

class ITerrainManager
{
public:
    virtual ~ITerrainManager() = default;
    // Puts the terrain's own LOD group managers at their manager indices.
    virtual void CollectLODGroupManagers(const Camera* camera, dynamic_array<LODGroupManager*>& managers) = 0;
    // The terrains of an additive load move their lightmap indices past the
    // active scene's.
    virtual void OffsetLightmapIndices(const AwakeOrderQueue& loaded, int32_t staticOffset, int32_t realtimeOffset) = 0;
    // The terrains renumber their indices after a scene's lightmaps left.
    virtual void ShiftLightmapIndices(const LightmapIndexShift& staticShift, const LightmapIndexShift& realtimeShift) = 0;
};
