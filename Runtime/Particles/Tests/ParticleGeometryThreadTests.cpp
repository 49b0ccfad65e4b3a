// Geometry jobs on four workers behind the threaded device client, whose
// render thread ends the jobs: two cameras a frame over sorted systems, and
// a system destroyed while its job still holds the particles.

#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Particles/Tests/ParticleRenderTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace particle_test;

namespace
{
GfxDevice* CreateRecordingForParticles(GfxDeviceRenderer renderer)
{
    return KavelNew<RecordingGfxDevice>(kMemGfxDevice, renderer);
}

// The Metal stand-in's device kind behind the client, its dynamic vertex
// buffer keeping every chunk and draw the render thread replays.
class KeptChunksMetalDevice final : public RecordingGfxDevice
{
public:
    explicit KeptChunksMetalDevice(GfxDeviceRenderer renderer) : RecordingGfxDevice(renderer) {}
    KeptChunks* chunks = nullptr;
    DynamicVBO* CreateDynamicVBO() override { return chunks = new KeptChunks(); }
};

GfxDevice* CreateKeptChunksMetal()
{
    return KavelNew<KeptChunksMetalDevice>(kMemGfxDevice, kGfxRendererMetal);
}

class ParticleGeometryThreadTest : public ParticleRenderTest
{
protected:
    int32_t JobWorkers() const override { return 4; }

    void SetUp() override
    {
        ParticleRenderTest::SetUp();
        m_SavedSlots = GetGfxDeviceCreationSlots();
        GetGfxDeviceCreationSlots().createGLESDevice = &CreateRecordingForParticles;
        GetGfxDeviceCreationSlots().createMetalDevice = &CreateKeptChunksMetal;
        m_Client = static_cast<GfxDeviceClient*>(
            CreateThreadedGfxDeviceClient(Renderer(), kGfxCreateThreaded));
        ASSERT_NE(m_Client, nullptr);
        SetGfxDevice(m_Client);
    }
    void TearDown() override
    {
        if (m_Client != nullptr)
        {
            ParticleSystem::SyncJobs(true);
            m_Client->FinishRendering();
        }
        for (ParticleSystemRenderer* renderer : m_Renderers)
            if (Object::IDToPointer(m_RendererIDs[renderer]) != nullptr)
                renderer->RemoveFromScene();
        m_Renderers.clear();
        SetGfxDevice(&m_Device);
        KavelDelete(m_Client, kMemGfxDevice);
        GetGfxDeviceCreationSlots() = m_SavedSlots;
        SetGfxThreadingMode(kGfxThreadingModeNone);
        ParticleRenderTest::TearDown();
    }

    static void PrepareThrough(const std::vector<BaseRenderer*>& renderers, Camera& camera)
    {
        const Matrix4x4f view = camera.GetWorldToCameraMatrix();
        PrepareParticleGeometry(const_cast<BaseRenderer**>(renderers.data()), int32_t(renderers.size()), camera,
                                &view);
    }

    virtual GfxDeviceRenderer Renderer() const { return kGfxRendererOpenGLES3x; }

    GfxDeviceClient* m_Client = nullptr;
    GfxDeviceCreationSlots m_SavedSlots;
};

class ParticleMetalThreadTest : public ParticleGeometryThreadTest
{
protected:
    GfxDeviceRenderer Renderer() const override { return kGfxRendererMetal; }
};

// The billboard ranges of the direct device's draw reach the Metal stand-in
// through the client unchanged.
TEST_F(ParticleMetalThreadTest, TheStandInRecordsTheBillboardRangesOfOneDrawChunk)
{
    const std::vector<ParticleSystemRenderer*> renderers = MakeHundredAndTwentyThousand();
    m_Client->AdvanceDynamicVBOFrame(DynamicVBO::NextFrame());
    PrepareThrough({renderers[0], renderers[1]}, MakeCamera());

    RenderNodeQueue queue(kMemTempJobAlloc);
    DrawParticleNodes(queue, renderers);
    m_Client->FinishRendering();
    queue.Cleanup();

    KeptChunks& kept = *static_cast<KeptChunksMetalDevice*>(m_Client->GetRealDevice())->chunks;
    ASSERT_EQ(kept.draws.size(), 1u);
    EXPECT_TRUE(AreHundredAndTwentyThousandRanges(kept.draws[0].ranges));
    // The jobs wrote the shared quad indices into the stand-in's chunk.
    const KeptChunks::Chunk& chunk = *kept.chunks.back();
    ASSERT_EQ(chunk.indices.size(), 98304u);
    EXPECT_EQ(chunk.indices[98303], 4 * 16383 + 3);
}

TEST_F(ParticleGeometryThreadTest, TwoCamerasAFrameOverFiftySortedSystems)
{
    constexpr int kSystems = 50;
    std::vector<ParticleSystem*> systems;
    std::vector<BaseRenderer*> renderers;
    for (int i = 0; i < kSystems; ++i)
    {
        ParticleSystem* system = nullptr;
        ParticleSystemRenderer& renderer = MakeRendered(system);
        renderer.SetSortMode(i % 3 == 0 ? kParticleSortFarthestFirst : kParticleSortOldestDrawnLast);
        renderer.SetRenderMode(i % 5 == 4 ? kParticleStretchedBillboard : kParticleFacingBillboard);
        system->GetInitialModule().startLifetime.scalar = 100.0f;
        system->Play(true);
        Emit(*system, 64 + size_t(i) * 8);
        systems.push_back(system);
        renderers.push_back(&renderer);
    }
    Camera& front = MakeCamera(Vector3f(0, 0, -10), false);
    Camera& side = MakeCamera(Vector3f(10, 0, 0), false);
    TransformOf(side.GetGameObjectPtr()).SetRotation(EulerToQuaternion(Vector3f(0, -1.5707964f, 0)));
    for (int frame = 0; frame < 6; ++frame)
    {
        m_Client->AdvanceDynamicVBOFrame(DynamicVBO::NextFrame());
        AdvanceFrame(0.02);
        StartParticleFrame();
        FinishParticleFrame();
        PrepareThrough(renderers, front);
        // The second camera's jobs sort the same particles again: each waits
        // for the first camera's jobs on the render thread.
        PrepareThrough(renderers, side);
    }
    ParticleSystem::SyncJobs(true);
    m_Client->FinishRendering();
    for (ParticleSystem* system : systems)
    {
        EXPECT_EQ(system->GetStorage().GetRefCount(), 1) << "every job gave its reference back";
        EXPECT_GT(system->GetParticleCount(), 0u);
        // The side camera looks down -x: farthest first is smallest x first.
        const auto& renderer = *static_cast<ParticleSystemRenderer*>(
            system->GetGameObjectPtr()->QueryComponentExactClassID(ParticleSystemRenderer::kClassID));
        if (renderer.GetSortMode() != kParticleSortFarthestFirst)
            continue;
        const ParticleStorage& storage = system->GetStorage();
        for (size_t p = 1; p < storage.GetParticleCount(); ++p)
            ASSERT_LE(storage.positionX[p - 1], storage.positionX[p] + 1e-4f) << p;
    }
}

TEST_F(ParticleGeometryThreadTest, ASystemDestroyedWhileItsJobRunsIsFreedByTheJob)
{
    for (int round = 0; round < 20; ++round)
    {
        ParticleSystem* system = nullptr;
        ParticleSystemRenderer& renderer = MakeRendered(system);
        Place(*system, {Vector3f(0, 0, 0), Vector3f(1, 2, 3)}, 4000);
        Camera& camera = MakeCamera();
        m_Client->AdvanceDynamicVBOFrame(DynamicVBO::NextFrame());
        PrepareThrough({&renderer}, camera);
        // The render thread may still be running the job.
        m_Renderers.clear();
        DestroyGameObjectHierarchy(system->GetGameObject());
        DestroyGameObjectHierarchy(camera.GetGameObject());
    }
    m_Client->FinishRendering();
}
} // namespace
