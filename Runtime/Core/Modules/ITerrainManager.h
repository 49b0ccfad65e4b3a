#pragma once

// What the terrain module offers the engine when it is present (it never is
// in this program: GetITerrainManager answers null).

class Camera;
class LODGroupManager;
template <class T> class dynamic_array;

class ITerrainManager
{
public:
    virtual ~ITerrainManager() = default;
    // Puts the terrain's own LOD group managers at their manager indices.
    virtual void CollectLODGroupManagers(const Camera* camera, dynamic_array<LODGroupManager*>& managers) = 0;
};
