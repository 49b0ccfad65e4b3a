// The node-building and geometry parts of drawing sprites, for 1,000 and
// 10,000 sprites, each beside a single-threaded reference in the same run:
// - the render nodes of sprite renderers built by the job filler on the job
//   system and released again, against a loop running the same fill steps
//   for every renderer on the calling thread;
// - one batched draw of four-vertex sprite nodes through DrawSpriteNodeBatch
//   (geometry jobs of 64 sprites into a dynamic vertex buffer in CPU memory),
//   against a loop that transforms the same quads with
//   Matrix4x4f::MultiplyPoint3 and writes the same vertices (position,
//   colour, uv) and raised indices into one buffer.
// Sprites per second are reported as items.

#include "Benchmarks/CpuChunkVBO.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Meshes/SpriteRenderData.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kVertexStride = 24; // position, colour, uv

class SpriteBenchDevice : public FakeThreadableDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override { return new CpuChunkVBO(); }
    // The fake's call log would grow with every draw.
    void SetWorldMatrix(const Matrix4x4f& matrix) override { GfxDevice::SetWorldMatrix(matrix); }
};

struct SpriteScene
{
    explicit SpriteScene(uint32_t count) : queue(kMemTempJobAlloc), nodeData(count)
    {
        const Vector3f corners[4] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(-0.5f, 0.5f, 0),
                                     Vector3f(0.5f, 0.5f, 0)};
        for (const Vector3f& corner : corners)
        {
            SpriteVertex vertex;
            vertex.pos = corner;
            vertex.uv = Vector2f(corner.x + 0.5f, corner.y + 0.5f);
            geometry.vertices.push_back(vertex);
        }
        for (uint16_t index : {0, 2, 1, 1, 2, 3})
            geometry.indices.push_back(index);
        queue.GetNodeArray().resize_uninitialized(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            nodeData[i] = SpriteNodeData{&geometry, 0, 0, ColorRGBA(1, 0.5f, 0.25f, 1)};
            RenderNode& node = queue.GetNode(i);
            std::memset(static_cast<void*>(&node), 0, sizeof node);
            node.worldMatrix.SetIdentity();
            node.worldMatrix.Get(0, 3) = float(i % 100);
            node.worldMatrix.Get(1, 3) = float(i / 100);
            node.customData = &nodeData[i];
            instances.push_back({i, 0});
        }
        queue.SetNodeCounts(count, 0);
        channels.Bind(kVertexChannelPosition, 0);
        channels.Bind(kVertexChannelColor, 1);
        channels.Bind(kVertexChannelTexCoord0, 2);
    }
    ~SpriteScene()
    {
        // The nodes hold no references: nothing to release.
        queue.SetNodeCounts(0, 0);
    }

    SharedSpriteRenderData geometry;
    RenderNodeQueue queue;
    std::vector<SpriteNodeData> nodeData;
    std::vector<BatchInstance> instances;
    ShaderChannelBindings channels;
};

void BM_SpriteBatchDraw(benchmark::State& state)
{
    SpriteBenchDevice device;
    SetGfxDevice(&device);
    SpriteScene scene(uint32_t(state.range(0)));
    BatchDrawRequest request{};
    request.instances = scene.instances.data();
    request.count = uint32_t(scene.instances.size());
    for (auto _ : state)
        DrawSpriteNodeBatch(scene.queue, request, &scene.channels);
    SetGfxDevice(nullptr);
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpriteBatchDraw)->Arg(1000)->Arg(10000)->UseRealTime();

void BM_SpriteReferenceLoop(benchmark::State& state)
{
    SpriteScene scene(uint32_t(state.range(0)));
    const uint32_t count = uint32_t(state.range(0));
    std::vector<uint8_t> vertices(size_t(count) * 4 * kVertexStride);
    std::vector<uint16_t> indices(size_t(count) * 6);
    const ColorRGBA32 color = SpriteVertexColor(ColorRGBA(1, 0.5f, 0.25f, 1), false);
    for (auto _ : state)
    {
        uint8_t* out = vertices.data();
        uint16_t* outIndices = indices.data();
        uint32_t base = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const Matrix4x4f& world = scene.queue.GetNode(i).worldMatrix;
            for (const SpriteVertex& vertex : scene.geometry.vertices)
            {
                const Vector3f position = world.MultiplyPoint3(vertex.pos);
                std::memcpy(out, &position, 12);
                std::memcpy(out + 12, &color, 4);
                std::memcpy(out + 16, &vertex.uv, 8);
                out += kVertexStride;
            }
            for (uint16_t index : scene.geometry.indices)
                *outIndices++ = uint16_t(index + base);
            // The draws restart their indices below 32768 vertices, as the engine's do.
            base = base + 4 >= 32768 ? 0 : base + 4;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpriteReferenceLoop)->Arg(1000)->Arg(10000)->UseRealTime();

// Detached sprite renderers showing one sprite, one material slot, bounds up
// to date: what the job filler fills without deferring.
struct SpriteRendererSet
{
    explicit SpriteRendererSet(uint32_t count) : queue(kMemTempJobAlloc)
    {
        SetGfxDevice(&device);
        texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
        texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1, 0);
        texture->AwakeAfterLoad(4);
        sprite = Sprite::Create(texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshTypeFullRect,
                                Vector4f(0, 0, 0, 0), nullptr);
        for (uint32_t i = 0; i < count; ++i)
        {
            auto* renderer = static_cast<SpriteRenderer*>(Object::Produce(SpriteRenderer::kClassID));
            renderer->SetMaterialCount(1);
            renderer->SetSprite(sprite->GetInstanceID());
            renderer->RefreshBoundsIfDirty();
            renderers.push_back(renderer);
            nodes.push_back({renderer, 0, -1, 0, 0, 0, 0, 0, 0});
            bounds.push_back(AABB());
            indices.push_back(i);
        }
        arrays[kVisibleDynamic] = {bounds.data(), nodes.data(), count};
        lists[kVisibleDynamic] = {indices.data(), count, count};
    }
    ~SpriteRendererSet()
    {
        queue.Cleanup();
        for (SpriteRenderer* renderer : renderers)
            DestroySingleObject(renderer);
        DestroySingleObject(sprite);
        DestroySingleObject(texture);
        SetGfxDevice(nullptr);
    }

    SpriteBenchDevice device;
    Texture2D* texture = nullptr;
    Sprite* sprite = nullptr;
    std::vector<SpriteRenderer*> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<uint32_t> indices;
    SceneNodeArray arrays[kVisibleListCount] = {};
    IndexList lists[kVisibleListCount] = {};
    RenderNodeQueue queue;
};

void BM_SpriteNodeBuild(benchmark::State& state)
{
    SpriteRendererSet set(uint32_t(state.range(0)));
    RegisterRenderNodeHooks(kRendererSprite, &AddSpriteRenderNodes, &AddSpriteRenderNodesThreaded, nullptr, nullptr);
    for (auto _ : state)
    {
        FinishRenderNodeJobs(ScheduleRenderNodeJobs(set.queue, set.arrays, set.lists, nullptr, 0));
        benchmark::DoNotOptimize(set.queue.GetNodeCount());
        set.queue.Cleanup();
    }
    ClearRenderNodeHooks();
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpriteNodeBuild)->Arg(1000)->Arg(10000)->UseRealTime();

void BM_SpriteNodeFillLoop(benchmark::State& state)
{
    SpriteRendererSet set(uint32_t(state.range(0)));
    const uint32_t count = uint32_t(state.range(0));
    for (auto _ : state)
    {
        set.queue.GetNodeArray().resize_uninitialized(count);
        {
            PerThreadPageAllocator scratch(set.queue.GetPageAllocator());
            for (uint32_t i = 0; i < count; ++i)
            {
                SpriteRenderer& renderer = *set.renderers[i];
                RenderNode& node = set.queue.GetNode(i);
                FillRenderNodeTransformData(renderer, node, 0.0f);
                RenderNode::ClearProbeUsage(node);
                FillRenderNodeMaterialsThreaded(renderer, scratch, node);
                renderer.FillRenderNodeSpriteData(scratch, node);
            }
        }
        set.queue.SetNodeCounts(count, 0);
        benchmark::DoNotOptimize(set.queue.GetNodeCount());
        set.queue.Cleanup();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpriteNodeFillLoop)->Arg(1000)->Arg(10000)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // Renderers without the material system: their slots fill empty.
    StartObjectModel({{NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr},
                      {Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
                      {Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr},
                      {Sprite::kClassID, &Sprite::RegisterClass, nullptr, nullptr},
                      {Renderer::kClassID, &Renderer::RegisterClass, nullptr, nullptr},
                      {SpriteRenderer::kClassID, &SpriteRenderer::RegisterClass, nullptr, nullptr}});
    CreateJobSystem();
    const bool ran = RunBenchmarks(argc, argv);
    DestroyJobSystem();
    StopObjectModel();
    return ran ? 0 : 1;
}
