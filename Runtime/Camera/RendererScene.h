#pragma once

#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

class Camera;
struct CullResults;
struct SceneCullingParameters;
struct SceneCullingVisibleSets;

// The one set of registered renderers that culling looks at. Nodes, bounds
// and visibility live in parallel arrays indexed by the scene handle.
class RendererScene
{
public:
    // Visibility byte bits.
    enum : uint8_t
    {
        kVisibleThisFrame = 1,
        kVisibleLastFrame = 2,
        kBecameVisibleSent = 4,
    };

    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // -1 while the removal lock is held.
    int32_t AddRenderer(BaseRenderer& renderer);
    // The removed renderer; null (logged) for a bad handle. While locked the
    // node stays, marked pending, until ApplyPendingRemovals.
    BaseRenderer* RemoveRenderer(int32_t handle);
    void SetRemovalLock(bool on);
    bool IsRemovalLocked() const { return m_RemovalLockCount > 0; }
    void ApplyPendingRemovals();
    // Marks a node's bounds for refreshing before the next culling.
    void SetBoundsDirty(int32_t handle);
    void UpdateDirtyBounds();
    void SetBounds(int32_t handle, const AABB& bounds) { m_Bounds[static_cast<size_t>(handle)] = bounds; }
    // The culling-output listener: marks the culled nodes visible and sends
    // the became-visible notifications of this frame.
    void NotifyVisible(const SceneCullingVisibleSets& visible);
    // Closes the frame's visibility: became-invisible notifications for the
    // nodes seen last frame but not in this one.
    void EndFrameVisibility();
    void StorePreviousMatrices();
    void RebuildStaticSceneIfNeeded();

    uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_Nodes.size()); }
    // Occlusion data would make the first nodes static; none exists here.
    uint32_t GetStaticNodeCount() const { return 0; }
    uint32_t GetDynamicNodeCount() const { return GetNodeCount() - GetStaticNodeCount(); }
    SceneNode& GetSceneNode(int32_t handle) { return m_Nodes[static_cast<size_t>(handle)]; }
    const SceneNode* GetSceneNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    uint8_t GetVisibility(int32_t handle) const { return m_Visibility[static_cast<size_t>(handle)]; }
    // The static (0), dynamic (1) and intermediate (2) scene-node arrays
    // for culling.
    void GetSceneNodeArrays(SceneNodeArray* arrays) const;
    // Renderers given to every camera for this frame; emptied at its end.
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Clear(0); }

private:
    static void OnCullingOutput(const void* scene, CullResults& results, SceneCullingVisibleSets& visible);

    dynamic_array<int32_t> m_PendingRemovals;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<int32_t> m_DirtyBounds;
    IntermediateRenderers m_IntermediateRenderers;
    int32_t m_RemovalLockCount = 0;
    bool m_StaticSceneDirty = false;
};

// The process-wide scene, made at start-up by a static registration and
// destroyed at shutdown; null outside. It listens to the culling output, so
// one scene exists at a time.
RendererScene* GetRendererScene();
void CreateRendererScene();
void DestroyRendererScene();

// Culls the scene-node arrays of the parameters for one camera into the
// results' visible lists, tells the listeners, splits the visible renderers
// by type, sends "OnWillRenderObject" and calls the renderer-type callbacks.
// Light culling, when asked for, is done by the camera before the waits.
void CullScene(SceneCullingParameters& parameters, Camera& camera, const Matrix4x4f& worldToCamera,
               CullResults& results);
