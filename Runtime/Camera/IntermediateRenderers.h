#pragma once

#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

// One-frame renderers without a game object, as a renderer list culling
// reads: scene nodes and world bounds side by side. The list owns its
// renderers and deletes them when cleared.
class IntermediateRenderers
{
public:
    IntermediateRenderers();
    ~IntermediateRenderers();
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    void Add(BaseRenderer& renderer);
    // Deletes every renderer from index keep on.
    void Clear(uint32_t keep);

    uint32_t GetCount() const { return static_cast<uint32_t>(m_Nodes.size()); }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    SceneNodeArray GetSceneNodeArray() const { return {m_Bounds.data(), m_Nodes.data(), GetCount()}; }

private:
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
};
