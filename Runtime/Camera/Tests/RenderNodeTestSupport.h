#pragma once

// Test renderers and stand-ins for the material and probe systems, shared by
// the render-node, queue and culling tests.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <atomic>
#include <map>
#include <vector>

// A renderer whose bounds are its local box moved to the translation of its
// world matrix; materials and layer are set by the test.
class TestRenderer : public BaseRenderer
{
public:
    explicit TestRenderer(uint32_t type, int32_t layer = 0, std::vector<InstanceID> materials = {})
        : BaseRenderer(type), layer(layer), materials(std::move(materials))
    {
        m_RendererData.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    }

    void SetPosition(const Vector3f& p, float extent = 0.5f)
    {
        m_RendererData.worldMatrix.SetIdentity();
        m_RendererData.worldMatrix.m_Data[12] = p.x;
        m_RendererData.worldMatrix.m_Data[13] = p.y;
        m_RendererData.worldMatrix.m_Data[14] = p.z;
        m_RendererData.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(extent, extent, extent));
        m_RendererData.transformDirty = true;
    }

    int32_t GetLayer() const override { return layer; }
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(materials.size()); }
    InstanceID GetMaterial(int32_t index) const override { return materials[static_cast<size_t>(index)]; }
    InstanceID GetRendererInstanceID() const override { return instanceID; }
    void UpdateWorldBounds() override
    {
        ++boundsUpdates;
        const float* m = m_RendererData.worldMatrix.m_Data;
        m_RendererData.worldAABB =
            AABB(m_RendererData.localAABB.m_Center + Vector3f(m[12], m[13], m[14]), m_RendererData.localAABB.m_Extent);
    }
    void OnBecameVisible() override
    {
        ++becameVisible;
        BaseRenderer::OnBecameVisible();
    }
    void OnBecameInvisible() override
    {
        ++becameInvisible;
        BaseRenderer::OnBecameInvisible();
    }
    void SetSceneHandle(int32_t handle) override { sceneHandle = handle; }
    void SendWillRenderObject() override
    {
        ++willRender;
        willRenderLockedScene = GetRendererScene() != nullptr && GetRendererScene()->IsRemovalLocked();
    }

    int32_t layer;
    std::vector<InstanceID> materials;
    InstanceID instanceID = 0;
    int32_t sceneHandle = -1;
    int boundsUpdates = 0;
    int becameVisible = 0;
    int becameInvisible = 0;
    int willRender = 0;
    bool willRenderLockedScene = false;
};

// Materials by instance id; the shared data handed out is a pointer to the
// material's record, and every reference taken and given back is counted.
class FakeMaterials : public RenderNodeMaterialSource
{
public:
    struct Record
    {
        int32_t queue = 2000;
        bool loaded = true;
        bool ready = true;
        std::atomic<int> references{0};
    };

    FakeMaterials() { SetRenderNodeMaterialSource(this); }
    ~FakeMaterials() override { SetRenderNodeMaterialSource(nullptr); }

    Record& Add(InstanceID id, int32_t queue = 2000, bool loaded = true, bool ready = true)
    {
        Record& r = materials[id];
        r.queue = queue;
        r.loaded = loaded;
        r.ready = ready;
        return r;
    }
    static SharedMaterialData* AsData(Record& r) { return reinterpret_cast<SharedMaterialData*>(&r); }

    SharedMaterialData* Acquire(InstanceID material, int32_t& queue) override
    {
        auto found = materials.find(material);
        if (found == materials.end())
            return nullptr; // nothing to load
        ++found->second.references;
        queue = found->second.queue;
        return AsData(found->second);
    }
    bool AcquireIfReady(InstanceID material, SharedMaterialData*& data, int32_t& queue) override
    {
        auto found = materials.find(material);
        ++lookups;
        if (found == materials.end() || !found->second.loaded || !found->second.ready)
            return false;
        ++found->second.references;
        queue = found->second.queue;
        data = AsData(found->second);
        return true;
    }
    SharedMaterialData* AcquireDefault() override
    {
        ++defaultMaterial.references;
        return AsData(defaultMaterial);
    }
    void Retain(SharedMaterialData* data) override { ++reinterpret_cast<Record*>(data)->references; }
    void Release(SharedMaterialData* data) override { --reinterpret_cast<Record*>(data)->references; }

    // References not given back, over every material.
    int Outstanding() const
    {
        int n = defaultMaterial.references.load();
        for (const auto& [id, r] : materials)
            n += r.references.load();
        return n;
    }

    std::map<InstanceID, Record> materials;
    Record defaultMaterial;
    std::atomic<int> lookups{0}; // job-thread lookups
};

// A job filler for test renderers: fills on the job thread unless a material
// is not ready, in which case the renderer is left to the main thread.
inline void FillTestNodesOnJobs(RenderNodeJobContext& context)
{
    const uint32_t type = context.GetRenderer()->GetRendererType();
    do
    {
        BaseRenderer& renderer = *context.GetRenderer();
        RenderNode& node = context.nodes[context.writeIndex];
        FillRenderNodeTransformData(renderer, node, 0.0f);
        FillRenderNodeProbeData(renderer, GetRenderNodeProbeSource(), node);
        if (FillRenderNodeMaterialsThreaded(renderer, context.scratch, node))
        {
            ClearRenderNodeDrawData(node);
            ++context.writeIndex;
        }
        else
        {
            if (node.customProperties != nullptr)
                node.customProperties->ReleaseWithLabel(node.customProperties->GetMemoryLabel());
            DeferRenderNodeToMainThread(context);
        }
        ++context.position;
    } while (context.position < context.end && context.GetRenderer()->GetRendererType() == type);
}

// Scene nodes over a set of test renderers, as the dynamic array of culling,
// with every renderer visible.
struct TestVisibleSet
{
    explicit TestVisibleSet(const std::vector<TestRenderer*>& renderers)
    {
        for (TestRenderer* r : renderers)
        {
            r->RefreshBoundsIfDirty();
            nodes.push_back({r, r->layer, -1, 0, 0, 0, 0, 0, 0});
            bounds.push_back(r->GetRendererData().worldAABB);
            indices.push_back(static_cast<uint32_t>(indices.size()));
        }
        arrays[kVisibleDynamic] = {bounds.data(), nodes.data(), static_cast<uint32_t>(nodes.size())};
        lists[kVisibleDynamic] = {indices.data(), static_cast<uint32_t>(indices.size()),
                                  static_cast<uint32_t>(indices.size())};
    }

    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<uint32_t> indices;
    SceneNodeArray arrays[kVisibleListCount] = {};
    IndexList lists[kVisibleListCount] = {};
};

// Culling only hands the camera through; no camera object exists in these tests.
class Camera;
inline Camera& TestCamera()
{
    alignas(16) static char storage[64];
    return *reinterpret_cast<Camera*>(storage);
}
