// Trail strips of 1,000 trails of 50 points each, beside a single-threaded
// reference in the same run:
// - TrailRenderer::BuildGeometry (what a camera's trail callback runs):
//   geometry jobs over runs of consecutive trails on the job system, writing
//   into one chunk of a dynamic vertex buffer in CPU memory; the culling mask
//   alternates so that every round builds every strip again;
// - a loop on the calling thread that gathers the same positions and calls
//   BuildTrailStrip for each trail into the same amount of memory.
// Trails per second are reported as items.

#include "Benchmarks/CpuChunkVBO.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Runtime/Core/Geometry/TrailStrip.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Meshes/TrailRenderer.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Shaders/Material.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Both benchmarks divide the work by these two numbers. The fixture records kPoints moves per
// trail, and the reference loop sizes its buffers from them, so they must change together through
// these constants.
constexpr int kTrails = 1000;
constexpr int kPoints = 50;

// Swaps the dynamic vertex buffer for one in CPU memory. BM_TrailGeometryJobs casts
// GetDynamicVBO() to CpuChunkVBO without a check, so the override must keep returning that type.
class TrailBenchDevice : public FakeThreadableDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override { return new CpuChunkVBO(); }
};

// The trails and camera that both benchmarks share. It is built on the first Get() of the lazy
// fixture, and needs the registered classes for as long as it lives.
struct TrailWorld
{
    TrailWorld()
    {
        SetGfxDevice(&device);
        for (int i = 0; i < kTrails; ++i)
        {
            GameObject* gameObject = MakeActiveGameObject();
            auto* trail = static_cast<TrailRenderer*>(Object::Produce(TrailRenderer::kClassID));
            trail->ResetToDefaults();
            // With a distance of zero, points that lie close together still count as separate
            // ones.
            trail->SetMinVertexDistance(0.0f);
            gameObject->AddComponentInternal(trail);
            Transform& transform = *gameObject->QueryTransform();
            for (int p = 0; p < kPoints; ++p)
            {
                // Trails start on a grid 40 wide and run 4.9 units along x. Trail 85 starts at x =
                // 85 % 40 = 5 and y = 85 / 40 = 2, and its last point has x = 9.9.
                transform.SetPosition(Vector3f(float(i % 40) + 0.1f * float(p), float(i / 40), std::sin(float(p))));
                trail->TransformChanged();
                trail->RefreshSceneRegistration();
            }
            gameObjects.push_back(gameObject);
            trails.push_back(trail);
        }
        view.SetIdentity();
        // Element 14 is the z translation of a column-major matrix, so the view shifts the world
        // by -10 and its inverse places the camera at z = 10.
        view.m_Data[14] = -10.0f;
        view.InvertAffine(cameraToWorld);
    }
    ~TrailWorld()
    {
        // The trails leave the scene and the pending renderer updates are flushed while the
        // pointers in the list are still valid; the objects are destroyed after that.
        for (TrailRenderer* trail : trails)
            trail->RemoveFromScene();
        Renderer::ProcessPendingRenderers(true);
        DestroyGameObjects(gameObjects);
        device.EndAllGeometryJobs();
        // Clears the global pointer before the device member is destroyed, which happens after
        // this body.
        SetGfxDevice(nullptr);
    }

    // Declared first, so it exists before the vectors and outlives them.
    TrailBenchDevice device;
    std::vector<GameObject*> gameObjects;
    std::vector<TrailRenderer*> trails;
    Matrix4x4f view;
    Matrix4x4f cameraToWorld;
};

LazyFixture<TrailWorld>& GetWorld()
{
    static LazyFixture<TrailWorld> world;
    return world;
}

void BM_TrailGeometryJobs(benchmark::State& state)
{
    TrailWorld& world = GetWorld().Get();
    SetGfxDevice(&world.device);
    auto& vbo = static_cast<CpuChunkVBO&>(world.device.GetDynamicVBO());
    const uint64_t chunksBefore = vbo.HandedOutChunks();
    uint32_t mask = 1;
    for (auto _ : state)
    {
        // Flips the mask between 1 and 2: the first round passes 2, the next 1. It is never zero,
        // and two rounds in a row never pass the same value.
        mask ^= 3;
        TrailRenderer::BuildGeometry(world.trails.data(), kTrails, world.view, world.view, mask);
    }
    // No new chunk means that nothing was built, and the measured time would be that of an empty
    // call.
    if (vbo.HandedOutChunks() == chunksBefore)
        state.SkipWithError("the trails wrote no geometry");
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * kTrails);
}
// Wall-clock time is needed because the library's default CPU time covers the calling thread and
// would leave out the job workers.
BENCHMARK(BM_TrailGeometryJobs)->UseRealTime();

void BM_TrailStripReferenceLoop(benchmark::State& state)
{
    TrailWorld& world = GetWorld().Get();
    // Two vertices for each point, with the current position as one point more: 1000 * 2 * 51 =
    // 102,000 vertices.
    std::vector<TrailVertex> vertices(size_t(kTrails) * 2 * (kPoints + 1));
    std::vector<Vector3f> positions(kPoints + 1);
    for (auto _ : state)
    {
        TrailVertex* out = vertices.data();
        for (TrailRenderer* trail : world.trails)
        {
            const TrailPoints& ring = trail->GetPoints();
            positions[0] = trail->GetGameObjectPtr()->QueryTransform()->GetPosition();
            uint32_t at = ring.tail;
            for (uint32_t i = ring.count; i >= 1; --i)
            {
                // Fills from the back, so the stored points follow the current position in slot 0
                // in reverse ring order. With count 3, tail 6 and length 8, ring slots 6, 7 and 0
                // go to positions 3, 2 and 1.
                positions[i] = ring.points[at].position;
                at = at + 1 == ring.GetLength() ? 0 : at + 1;
            }
            // Starts as an inverted box, so that the first point added sets both corners.
            MinMaxAABB bounds(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY));
            TrailStripParams params{};
            params.vertices = out;
            params.bounds = &bounds;
            for (int c = 0; c < 5; ++c)
                params.gradientKeys[c] = trail->GetColors()[c];
            params.worldToCamera = world.view;
            params.cameraToWorld = world.cameraToWorld;
            params.startWidth = trail->GetStartWidth();
            params.endWidth = trail->GetEndWidth();
            params.useGradient = 1;
            // The return value moves the output pointer, which packs the strips end to end.
            out += BuildTrailStrip(params, positions.data(), int(ring.count + 1));
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kTrails);
}
BENCHMARK(BM_TrailStripReferenceLoop)->UseRealTime();
// bench-target: BM_TrailGeometryJobs >= 2x BM_TrailStripReferenceLoop
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel(
        {{NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr},
         {Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, &Material::CleanupClass},
         {TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr},
         {Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass, &Renderer::CleanupClass},
         {TrailRenderer::kClassID, &TrailRenderer::RegisterClass, &TrailRenderer::InitializeClass,
          &TrailRenderer::CleanupClass}},
        &Renderer::PostInitializeClass);
    CreateJobSystem();
    const bool ran = RunBenchmarks(argc, argv);
    DestroyJobSystem();
    // The world destroys game objects in its destructor, so it must go before the object model
    // stops.
    GetWorld().Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
