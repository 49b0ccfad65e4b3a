#pragma once

// Renderers side by side with their scene nodes and bounds, as one dynamic
// renderer list of scene culling parameters: the casters of the shadow tests
// and benchmarks.

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"

#include <memory>
#include <vector>

struct ShadowCasterTestScene
{
    // A mesh renderer on the layer, casting shadows or not; call Publish
    // after the last one.
    TestRenderer& Add(const Vector3f& position, int32_t layer, bool castsShadows, float extent = 0.5f)
    {
        renderers.push_back(std::make_unique<TestRenderer>(kRendererMesh, layer));
        TestRenderer& r = *renderers.back();
        r.SetPosition(position, extent);
        r.UpdateWorldBounds();
        r.GetRendererData().flags = (castsShadows ? kDefaultRendererFlags : 0u) | kRendererMesh;
        r.GetRendererData().lightmapIndex = kLightmapIndexNotLightmapped;
        SceneNode node = {};
        node.renderer = &r;
        node.layer = layer;
        node.staticIndex = -1;
        nodes.push_back(node);
        bounds.push_back(r.GetRendererData().worldAABB);
        return r;
    }
    void Publish()
    {
        scene.renderers[kVisibleDynamic] = {bounds.data(), nodes.data(), static_cast<uint32_t>(nodes.size())};
        scene.cullingMask = 0xFFFFFFFFu;
    }

    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    SceneCullingParameters scene;
};
