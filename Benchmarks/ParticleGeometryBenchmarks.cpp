// Particle geometry beside its references in the same run:
// - 16 facing-billboard systems of 6,250 particles through
//   PrepareParticleGeometry (geometry jobs on four workers writing into a
//   dynamic vertex buffer in CPU memory) against the same 16 renderers'
//   PrepareFrame, PrepareGeometryConstants and GenerateBillboardVertices one
//   after the other on the main thread into a buffer of the same size;
// - SortParticles (farthest first) over 100,000 particles against std::sort
//   of {depth, index} pairs by depth followed by a gather of every particle
//   array through the sorted indices into scratch arrays and a copy back.

#include "Benchmarks/CpuChunkVBO.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobWorkerLimit.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Shaders/Material.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int kSystems = 16;
// Sixteen systems of 6,250 make 100,000 particles, or 400,000 vertices at four per billboard. Both
// geometry benchmarks count their items from these two constants, so their rates stay comparable
// when one of them changes.
constexpr size_t kParticlesPerSystem = 6250;
constexpr size_t kSorted = 100000;

// The jobs benchmark casts the device's dynamic VBO to CpuChunkVBO to count chunks and read
// vertices back; the cast holds only as long as this override creates that type.
class ParticleBenchDevice : public FakeThreadableDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override { return new CpuChunkVBO(); }
};

// Draws its values from a xorshift generator whose start depends only on salt, so the same salt
// and count give the same particles in every run. The start value must not be 0, because xorshift
// would then return 0 for ever.
void FillParticles(ParticleSystem& system, size_t count, uint32_t salt)
{
    ParticleStorage& storage = system.GetStorage();
    // Rounds the capacity up to a multiple of 64: 6,250 becomes 6,272 and 100,000 becomes 100,032.
    // The particle count itself is what Resize sets.
    storage.Reserve((count + 63) & ~size_t(63));
    storage.Resize(count);
    uint32_t x = 12345u + salt;
    const auto next = [&x]
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The low 16 bits map to 0 through 1 with both ends reachable, so the positions below span
        // -10 to 10 and the sizes 0.5 to 1.5.
        return float(x & 0xFFFF) / 65535.0f;
    };
    for (size_t i = 0; i < count; ++i)
    {
        storage.positionX[i] = next() * 20.0f - 10.0f;
        storage.positionY[i] = next() * 20.0f - 10.0f;
        storage.positionZ[i] = next() * 20.0f - 10.0f;
        storage.velocityX[i] = storage.velocityY[i] = storage.velocityZ[i] = 0.0f;
        storage.animatedVelocityX[i] = storage.animatedVelocityY[i] = storage.animatedVelocityZ[i] = 0.0f;
        storage.rotationZ[i] = next();
        storage.sizeX[i] = 0.5f + next();
        // Red is the index modulo 256, so the last of 6,250 particles gets 6249 % 256 = 105.
        // LastQuadWritten looks for this colour at the end of the vertex buffer.
        storage.color[i] = ColorRGBA32(uint8_t(i), 128, 255, 255);
        // The product is cut to its low 32 bits, which scatters neighbouring indices: 1 gives
        // 2654435761 and 2 gives 1013904226.
        storage.randomSeed[i] = uint32_t(i * 2654435761u);
        storage.age[i] = next() * 100.0f;
        storage.invStartLifetime[i] = 1.0f;
    }
}

// Shared by the four benchmarks: sixteen systems with renderers and a camera for the geometry, and
// a separate system without a renderer for the sorting. The vectors hold plain pointers, and the
// destructor destroys the game objects that carry the components.
struct ParticleWorld
{
    ParticleWorld()
    {
        // The global device points at a member of this object, so the destructor sets it back to
        // null before the member goes away.
        SetGfxDevice(&device);
        for (int i = 0; i < kSystems; ++i)
        {
            GameObject* gameObject = MakeActiveGameObject();
            auto* system = static_cast<ParticleSystem*>(Object::Produce(ParticleSystem::kClassID));
            // Cleared before the system joins an active game object, so that attaching it does not
            // start playback and the particles stay those that FillParticles writes.
            system->GetSettings().playOnAwake = false;
            gameObject->AddComponentInternal(system);
            auto* renderer = static_cast<ParticleSystemRenderer*>(Object::Produce(ParticleSystemRenderer::kClassID));
            renderer->ResetToDefaults();
            renderer->SetMaxParticleSize(1000.0f);
            gameObject->AddComponentInternal(renderer);
            FillParticles(*system, kParticlesPerSystem, uint32_t(i));
            gameObjects.push_back(gameObject);
            systems.push_back(system);
            renderers.push_back(renderer);
        }
        GameObject* eye = MakeActiveGameObject();
        camera = static_cast<Camera*>(Object::Produce(Camera::kClassID));
        eye->AddComponentInternal(camera);
        // The particles lie within 10 units of the origin on each axis, so from z = -30 they are
        // 20 to 40 units away along z and none is behind the camera.
        eye->QueryTransform()->SetPosition(Vector3f(0, 0, -30));
        gameObjects.push_back(eye);
        // Read after the camera is placed, because this copy does not follow later moves. The
        // geometry and sort benchmarks all use it, so the camera has to stay where it is.
        view = camera->GetWorldToCameraMatrix();
        sortSystem = static_cast<ParticleSystem*>(Object::Produce(ParticleSystem::kClassID));
        sortSystem->GetSettings().playOnAwake = false;
        GameObject* sortObject = MakeActiveGameObject();
        sortObject->AddComponentInternal(sortSystem);
        gameObjects.push_back(sortObject);
        FillParticles(*sortSystem, kSorted, 99);
    }
    ~ParticleWorld()
    {
        // Jobs have to end before the storages and buffers they work on are destroyed. The
        // renderers then leave the scene while their objects still exist, and the device is let go
        // last.
        ParticleSystem::SyncJobs(true);
        device.EndAllGeometryJobs();
        for (ParticleSystemRenderer* renderer : renderers)
            renderer->RemoveFromScene();
        Renderer::ProcessPendingRenderers(true);
        DestroyGameObjects(gameObjects);
        SetGfxDevice(nullptr);
    }

    ParticleBenchDevice device;
    std::vector<GameObject*> gameObjects;
    std::vector<ParticleSystem*> systems;
    std::vector<ParticleSystemRenderer*> renderers;
    Camera* camera = nullptr;
    Matrix4x4f view;
    ParticleSystem* sortSystem = nullptr;
};

// ~ParticleWorld needs the job system and the object model, so main resets this fixture before it
// stops either, rather than leaving it to static destruction.
LazyFixture<ParticleWorld>& GetWorld()
{
    static LazyFixture<ParticleWorld> world;
    return world;
}

// The last corner of the last system's last particle carries its colour.
bool LastQuadWritten(const uint8_t* vertices, size_t particles, ColorRGBA32 color)
{
    ParticleVertex last;
    // For 100,000 particles this is vertex 399,999. Copying it into a local avoids reading the
    // byte buffer through a ParticleVertex pointer.
    std::memcpy(&last, vertices + (particles * 4 - 1) * sizeof(ParticleVertex), sizeof(last));
    return std::memcmp(&last.color, &color, sizeof(color)) == 0;
}

void BM_ParticleGeometryJobsOnFourWorkers(benchmark::State& state)
{
    // An error set here makes the loop below run no rounds, so a wrong worker count gives an error
    // instead of a misleading time.
    if (GetJobWorkerCount() != 4)
        state.SkipWithError("the job queue has not four workers");
    ParticleWorld& world = GetWorld().Get();
    SetGfxDevice(&world.device);
    auto& vbo = static_cast<CpuChunkVBO&>(world.device.GetDynamicVBO());
    // An array of ParticleSystemRenderer pointers does not convert to an array of BaseRenderer
    // pointers, so each pointer is converted once, outside the timed loop.
    std::vector<BaseRenderer*> renderers(world.renderers.begin(), world.renderers.end());
    // The buffer is shared between runs of this function, so the counter may not start at 0; only
    // its growth shows that this run took chunks.
    const uint64_t chunksBefore = vbo.HandedOutChunks();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Every round builds every renderer's geometry again.
        for (ParticleSystemRenderer* renderer : world.renderers)
            renderer->GetDrawData().chunk = DynamicVBOChunkHandle();
        state.ResumeTiming();
        PrepareParticleGeometry(renderers.data(), kSystems, *world.camera, &world.view);
    }
    const ParticleStorage& last = world.systems.back()->GetStorage();
    // Vertices of an earlier run could still satisfy the colour test, hence the test of the chunk
    // count beside it. The colour test also expects the sixteen systems packed in order without
    // gaps from the start of the buffer.
    if (vbo.HandedOutChunks() == chunksBefore ||
        !LastQuadWritten(vbo.Vertices().data(), kParticlesPerSystem * kSystems, last.color[kParticlesPerSystem - 1]))
        state.SkipWithError("the jobs wrote no geometry");
    state.SetItemsProcessed(state.iterations() * kSystems * int64_t(kParticlesPerSystem));
}
// Real time is measured because the main thread's CPU time would leave out the work done on the
// workers.
BENCHMARK(BM_ParticleGeometryJobsOnFourWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReferenceParticleGeometryOnTheMainThread(benchmark::State& state)
{
    ParticleWorld& world = GetWorld().Get();
    SetGfxDevice(&world.device);
    sys::Bytes buffer(size_t(kSystems) * kParticlesPerSystem * 4 * sizeof(ParticleVertex));
    const float farWidth = FarClipWorldWidth(*world.camera);
    for (auto _ : state)
    {
        uint8_t* out = buffer.data();
        for (int i = 0; i < kSystems; ++i)
        {
            ParticleSystem& system = *world.systems[size_t(i)];
            ParticleSystemRenderer& renderer = *world.renderers[size_t(i)];
            ParticleStorage& storage = system.GetStorage();
            // Each system gets a fresh job, filled step by step: arrays and parts, the frame
            // settings from PrepareFrame, the renderer's settings, and then the constants, which
            // are computed from the job itself.
            ParticleGeometryJobData job{};
            job.renderArrays.Allocate(storage.GetParticleCount(), false, storage.has3DSize);
            job.parts = system.AcquireRenderParts();
            job.hasStorage = true;
            renderer.PrepareFrame(system, *world.camera, world.view, storage, job.settings, farWidth);
            job.rendererSettings = renderer.GetSettingsCopy();
            ParticleSystemRenderer::PrepareGeometryConstants(job);
            GenerateBillboardVertices(job.settings, job.rendererSettings, storage, job.renderArrays,
                                      reinterpret_cast<ParticleVertex*>(out));
            // Each system moves the pointer on by 6,250 * 4 = 25,000 vertices, so the sixteenth
            // starts at vertex 375,000 and finishes exactly at the end of the buffer.
            out += storage.GetParticleCount() * 4 * sizeof(ParticleVertex);
            // The arrays and the acquired parts belong to this system's turn only; without these
            // two calls every round would hold on to sixteen more of each.
            job.renderArrays.Free();
            ReleaseParticleRenderParts(job.parts);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    const ParticleStorage& last = world.systems.back()->GetStorage();
    if (!LastQuadWritten(buffer.data(), kParticlesPerSystem * kSystems, last.color[kParticlesPerSystem - 1]))
        state.SkipWithError("the loop wrote no geometry");
    state.SetItemsProcessed(state.iterations() * kSystems * int64_t(kParticlesPerSystem));
}
BENCHMARK(BM_ReferenceParticleGeometryOnTheMainThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
// bench-target: BM_ParticleGeometryJobsOnFourWorkers >= 2.5x BM_ReferenceParticleGeometryOnTheMainThread

// ---- Sorting ----

// The unsorted particles, restored before every round.
struct SortInput
{
    // One copy per kept array, as raw 32-bit words. A copy is matched to its array only by its
    // place in the order of ForEachKeptArray.
    std::vector<std::vector<uint32_t>> arrays;

    static void Capture(ParticleStorage& storage, SortInput& input)
    {
        input.arrays.clear();
        storage.ForEachKeptArray(
            [&input](auto& array)
            {
                std::vector<uint32_t> copy(array.size());
                // Every element is taken to be four bytes wide, whether it is a float, a colour or
                // a seed; wider elements would be copied only in part.
                std::memcpy(copy.data(), array.data(), array.size() * 4);
                input.arrays.push_back(std::move(copy));
            });
    }
    void Restore(ParticleStorage& storage) const
    {
        size_t k = 0;
        // Needs the same visiting order as Capture and a storage that still has the captured size;
        // after growth this would read past the end of the copies.
        storage.ForEachKeptArray([this, &k](auto& array)
                                 { std::memcpy(array.data(), arrays[k++].data(), array.size() * 4); });
    }
};

// The dot product of a position with this unit vector orders points by depth. For the camera at z
// = -30 looking along +z it is (0, 0, -1), so z = 10 gives -10 and z = -10 gives 10: farther means
// smaller. The matrix row must not have length 0.
Vector3f SortDirection(const Matrix4x4f& view)
{
    Vector3f d(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    return d / Magnitude(d);
}

bool SortedFarthestFirst(const float* x, const float* y, const float* z, size_t n, const Vector3f& d)
{
    // Depth along d may not fall from one particle to the next. The slack of 1e-4 absorbs rounding
    // between the sort's own keys and these sums, and starting at 1 makes empty or single-particle
    // input count as sorted.
    for (size_t i = 1; i < n; ++i)
        if (x[i - 1] * d.x + y[i - 1] * d.y + z[i - 1] * d.z > x[i] * d.x + y[i] * d.y + z[i] * d.z + 1e-4f)
            return false;
    return true;
}

void BM_SortHundredThousandFarthestFirst(benchmark::State& state)
{
    ParticleWorld& world = GetWorld().Get();
    ParticleStorage& storage = world.sortSystem->GetStorage();
    SortInput input;
    SortInput::Capture(storage, input);
    Matrix4x4f inverse;
    world.view.InvertGeneral(inverse);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Without this, every round after the first would sort particles that are already in
        // order.
        input.Restore(storage);
        state.ResumeTiming();
        ParticleSystemRenderer::SortParticles(storage, kParticleSortFarthestFirst, world.view, inverse);
        benchmark::DoNotOptimize(storage.positionX.data());
    }
    // The check has to come before the last Restore, which undoes the sort so that the next
    // benchmark captures the same unsorted particles.
    if (!SortedFarthestFirst(storage.positionX.data(), storage.positionY.data(), storage.positionZ.data(), kSorted,
                             SortDirection(world.view)))
        state.SkipWithError("the particles are not sorted");
    input.Restore(storage);
    state.SetItemsProcessed(state.iterations() * int64_t(kSorted));
}
BENCHMARK(BM_SortHundredThousandFarthestFirst)->Unit(benchmark::kMicrosecond);

void BM_ReferenceSortByDepthAndGather(benchmark::State& state)
{
    ParticleWorld& world = GetWorld().Get();
    ParticleStorage& storage = world.sortSystem->GetStorage();
    SortInput input;
    SortInput::Capture(storage, input);
    // The same arrays on the C heap, with scratch arrays for the gather.
    const size_t arrayCount = input.arrays.size();
    std::vector<sys::Bytes> arrays, scratch;
    for (size_t k = 0; k < arrayCount; ++k)
    {
        arrays.emplace_back(kSorted * 4);
        scratch.emplace_back(kSorted * 4);
    }
    struct DepthIndex
    {
        float depth;
        uint32_t index;
    };
    sys::vector<DepthIndex> pairs(kSorted);
    const Vector3f d = SortDirection(world.view);
    Matrix4x4f inverse;
    world.view.InvertGeneral(inverse);
    // The camera's own depth along d, 30 for a camera at z = -30. Subtracting it makes the keys
    // relative to the camera: a particle at z = 10 gets -10 - 30 = -40 and one at z = -10 gets
    // -20.
    const float cameraDepth = Dot(inverse.GetPosition(), d);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (size_t k = 0; k < arrayCount; ++k)
            std::memcpy(arrays[k].data(), input.arrays[k].data(), kSorted * 4);
        state.ResumeTiming();
        // Relies on ForEachKeptArray visiting the x, y and z positions first and in that order.
        const auto* x = reinterpret_cast<const float*>(arrays[0].data());
        const auto* y = reinterpret_cast<const float*>(arrays[1].data());
        const auto* z = reinterpret_cast<const float*>(arrays[2].data());
        // The cap keeps every key below 0, so particles at or behind the camera would all tie. The
        // order of ties is unspecified, since std::sort is not stable, and the check accepts that
        // because it compares depths only.
        for (size_t i = 0; i < kSorted; ++i)
            pairs[i] = {std::min(x[i] * d.x + y[i] * d.y + z[i] * d.z - cameraDepth, -1.1920929e-07f),
                        uint32_t(i)};
        std::sort(pairs.begin(), pairs.end(),
                  [](const DepthIndex& a, const DepthIndex& b) { return a.depth < b.depth; });
        for (size_t k = 0; k < arrayCount; ++k)
        {
            // Moves every array as 32-bit words, whatever it holds: if pairs[0].index is 7, slot 0
            // receives the old element 7. Gathering in place would overwrite elements that later
            // slots still have to read.
            const auto* from = reinterpret_cast<const uint32_t*>(arrays[k].data());
            auto* to = reinterpret_cast<uint32_t*>(scratch[k].data());
            for (size_t i = 0; i < kSorted; ++i)
                to[i] = from[pairs[i].index];
            std::memcpy(arrays[k].data(), scratch[k].data(), kSorted * 4);
        }
        benchmark::DoNotOptimize(arrays[0].data());
    }
    if (!SortedFarthestFirst(reinterpret_cast<const float*>(arrays[0].data()),
                             reinterpret_cast<const float*>(arrays[1].data()),
                             reinterpret_cast<const float*>(arrays[2].data()), kSorted, d))
        state.SkipWithError("the particles are not sorted");
    state.counters["arrays"] = double(arrayCount);
    state.SetItemsProcessed(state.iterations() * int64_t(kSorted));
}
BENCHMARK(BM_ReferenceSortByDepthAndGather)->Unit(benchmark::kMicrosecond);
// bench-target: BM_SortHundredThousandFarthestFirst <= 1.5x BM_ReferenceSortByDepthAndGather
} // namespace

// The classes must be registered and the workers running before the first benchmark builds the
// world. The teardown goes the other way: world, job system, object model.
int main(int argc, char** argv)
{
    StartObjectModel(
        {{NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr},
         {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
         {Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, &Material::CleanupClass},
         {TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr},
         {Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr},
         {Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass, &Renderer::CleanupClass},
         {Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr},
         {ParticleSystem::kClassID, &ParticleSystem::RegisterClass, &ParticleSystem::InitializeClass,
          &ParticleSystem::CleanupClass},
         {ParticleSystemRenderer::kClassID, &ParticleSystemRenderer::RegisterClass,
          &ParticleSystemRenderer::InitializeClass, &ParticleSystemRenderer::CleanupClass}},
        &Renderer::PostInitializeClass);
    CreateJobSystemWithWorkers(4);
    const bool ran = RunBenchmarks(argc, argv);
    GetWorld().Reset();
    DestroyJobSystem();
    StopObjectModel();
    return ran ? 0 : 1;
}
