/*
 * Runs whole particle frames with worker threads and checks that the outcome does not depend on
 * them. A fixture with four workers builds scenes of differently configured systems; the tests
 * then advance the clock, start a frame, may act on the main thread while jobs run, and finish the
 * frame. Checked afterwards is the state that jobs and main thread share: the global update list,
 * the storage bytes, the pending GPU fence and the mesh data held by a shape. Between start and
 * finish, a system is changed only after the jobs are synced.
 */
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TreeWind.h"
#include "Runtime/Particles/Tests/ParticleModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

using namespace particle_test;
using namespace particle_module_test;

namespace
{
// Base of the tests here: four workers plus one wind zone for the whole scene. The zone is a plain
// member, so it has to be unlinked before the fixture goes away.
class ParticleJobTest : public ParticleSystemTest
{
protected:
    int32_t JobWorkers() const override { return 4; }

    void TearDown() override
    {
        RemoveWindZone(m_Wind);
        ParticleSystemTest::TearDown();
    }

    // A spherical wind zone at the origin, read by the systems with external forces.
    void AddSceneWind()
    {
        // MakeScene comes here for every third system, and the comparison test builds its scene
        // twice; the zone must be linked a single time.
        if (m_Wind.linked)
            return;
        m_Wind.gameObject = MakeGameObject("Wind");
        m_Wind.mode = kWindZoneSpherical;
        m_Wind.radius = 50.0f;
        m_Wind.strength = 3.0f;
        // No pulse: the two runs of a comparison start at different times.
        m_Wind.pulseMagnitude = 0.0f;
        AddWindZone(m_Wind);
    }

    WindZone m_Wind;

    // Systems with fixed seeds, gravity and particles of several lifetimes.
    std::vector<ParticleSystem*> MakeScene(int count)
    {
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < count; ++i)
        {
            ParticleSystem* system = MakeSystem("Emitter");
            system->GetSettings().autoRandomSeed = false;
            system->GetSettings().randomSeed = 1000 + i;
            system->GetSettings().moveWithTransform = (i % 2) == 0;
            InitialModule& initial = system->GetInitialModule();
            // Every setting follows from i alone, so a scene can be repeated. For i = 7: gravity
            // 0.5 + 1 = 1.5, lifetime scalar 1.0 + 0.2 * 0 = 1.0, no collision (7 % 4 is 3), the
            // wind branch (7 % 3 is 1) and 16 + 2 * 40 = 96 particles.
            initial.gravityModifier = 0.5f + static_cast<float>(i % 3);
            initial.startLifetime.minMaxState = kMinMaxCurveRandomBetweenConstants;
            initial.startLifetime.scalar = 1.0f + 0.2f * static_cast<float>(i % 7);
            initial.startLifetime.BuildOptimized();
            if (i % 4 == 1)
                system->GetCollisionModule().enabled = true;
            // The step modules run in the jobs too; the wind is read on the main thread.
            if (i % 3 == 0)
            {
                system->GetVelocityModule().enabled = true;
                system->GetForceModule().enabled = true;
                system->GetForceModule().randomizePerFrame = (i % 2) == 0;
                system->GetRotationModule().enabled = true;
            }
            else if (i % 3 == 1)
            {
                AddSceneWind();
                system->GetExternalForcesModule().enabled = true;
                system->GetClampVelocityModule().enabled = true;
                system->GetInheritVelocityModule().enabled = true;
                system->GetInheritVelocityModule().m_Mode = 1;
                system->GetRotationBySpeedModule().enabled = true;
            }
            system->Play(true);
            Emit(*system, 16 + static_cast<size_t>(i % 5) * 40);
            systems.push_back(system);
        }
        return systems;
    }
};

TEST_F(ParticleJobTest, SixtyFourSystemsOnTheWorkersWhileTheMainThreadPlaysStopsAndClears)
{
    std::vector<ParticleSystem*> systems = MakeScene(64);
    // The step of 7 shares no factor with 64, so the 24 frames touch 24 different systems: 0, 7,
    // up to 63, then 70 % 64 = 6 in frame 10. Each action gets six turns.
    for (int frame = 0; frame < 24; ++frame)
    {
        AdvanceFrame(0.05);
        StartParticleFrame();
        // What a script binding does between the frame's start and finish.
        ParticleSystem* touched = systems[static_cast<size_t>(frame * 7) % systems.size()];
        // Waits for the running jobs before the main thread changes a system they may be working
        // on; the cases below rely on it.
        ParticleSystem::SyncJobs(true);
        switch (frame % 4)
        {
        case 0:
            touched->Stop();
            break;
        case 1:
            touched->Clear(3);
            break;
        case 2:
            touched->Play(true);
            Emit(*touched, 8);
            break;
        default:
            // A second sync with nothing started since the first must be harmless.
            ParticleSystem::SyncJobs(true);
            break;
        }
        FinishParticleFrame();
        EXPECT_FALSE(GetParticleUpdateList()->jobsInFlight);
    }
    // After all the stops and restarts, the index stored in each listed system must still be its
    // slot.
    const dynamic_array<ParticleSystem*>& listed = GetParticleUpdateList()->systems;
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(listed[i]->GetListIndex(), static_cast<int32_t>(i));
}

TEST_F(ParticleJobTest, TheSameSceneGivesTheSameParticlesWithAndWithoutWorkers)
{
    std::vector<std::vector<unsigned char>> runs;
    // First without workers, then with four. The fixture has already made a job system, hence the
    // destroy before each create; the last one made has the worker count the fixture asks for.
    for (int32_t workers : {0, 4})
    {
        DestroyJobSystem();
        CreateJobSystemWithWorkers(workers);
        std::vector<ParticleSystem*> systems = MakeScene(24);
        // Long enough that some particles die, short enough that most live.
        for (int frame = 0; frame < 12; ++frame)
        {
            AdvanceFrame(0.04);
            StartParticleFrame();
            FinishParticleFrame();
        }
        std::vector<unsigned char> bytes;
        // Bytes are joined in creation order and compared exactly, without tolerance. Each system
        // is destroyed once read, so the second run does not update the first run's systems as
        // well.
        for (ParticleSystem* system : systems)
        {
            const std::vector<unsigned char> own = StorageBytes(system->GetStorage());
            bytes.insert(bytes.end(), own.begin(), own.end());
            Destroy(system);
        }
        runs.push_back(bytes);
    }
    // Two empty runs would compare equal and prove nothing.
    ASSERT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[0], runs[1]);
}

GfxDevice* CreateRecordingDevice(GfxDeviceRenderer renderer)
{
    return KavelNew<RecordingGfxDevice>(kMemGfxDevice, renderer);
}

TEST_F(ParticleJobTest, TheFrameFinishWaitsOnTheGpuFenceOfTheRenderThread)
{
    // A copy, not a reference: the slots are global, and the one overwritten next has to be
    // restored at the end.
    const GfxDeviceCreationSlots saved = GetGfxDeviceCreationSlots();
    GetGfxDeviceCreationSlots().createGLESDevice = &CreateRecordingDevice;
    auto* client =
        static_cast<GfxDeviceClient*>(CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxCreateThreaded));
    ASSERT_NE(client, nullptr);
    SetGfxDevice(client);
    MakeScene(4);
    for (int frame = 0; frame < 3; ++frame)
    {
        AdvanceFrame(0.03);
        StartParticleFrame();
        // The fence is handed over while the frame is open. 0 stands for no fence, so a new one
        // must differ from 0 and the finish must put the pending one back to 0.
        const CPUFence fence = client->InsertCPUFence();
        EXPECT_NE(fence, 0u);
        ParticleSystem::SetPendingGpuFence(fence);
        FinishParticleFrame();
        EXPECT_EQ(GetParticleUpdateList()->pendingGpuFence, 0u);
    }
    // Rendering is finished before the client is taken down, and the global device is cleared
    // before the object behind it is deleted.
    client->FinishRendering();
    SetGfxDevice(nullptr);
    KavelDelete(client, kMemGfxDevice);
    GetGfxDeviceCreationSlots() = saved;
}
// Two parents on the workers spawn at birth into one target that emits from
// a mesh: both parents' snapshots hold the target's mesh data, each releases
// its own hold, and the data go with the last, at each frame's end.
class SharedMeshTargetTest : public ParticleJobTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        ParticleJobTest::SetUp();
    }
};

TEST_F(SharedMeshTargetTest, TwoParentsShareOneTargetWithAMeshShapeForAThousandFrames)
{
    auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
    const Vector3f positions[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    const Vector3f normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const uint16_t quad[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetVertices(positions, 4));
    ASSERT_TRUE(mesh->SetNormals(normals, 4));
    mesh->SetSubMeshCount(1, false);
    ASSERT_TRUE(mesh->SetIndices(quad, 6, 0, 0, Mesh::kIndices16Bit));

    ParticleSystem* target = MakeSystem("Target");
    target->GetSettings().autoRandomSeed = false;
    ShapeModule& shape = target->GetShapeModule();
    shape.type = kShapeMesh;
    shape.m_Mesh = mesh;
    shape.Awake(target, target->GetSettings());
    target->GetEmissionModule().enabled = false;
    SetCurveConstant(target->GetInitialModule().startLifetime, 0.3f);
    SetCurveConstant(target->GetInitialModule().startSpeed, 0.0f);
    target->Play(false);

    ParticleSystem* parents[2];
    for (int i = 0; i < 2; ++i)
    {
        ParticleSystem* parent = MakeSystem(i == 0 ? "ParentA" : "ParentB");
        parent->GetSettings().autoRandomSeed = false;
        parent->GetSettings().randomSeed = 70 + i;
        SetCurveConstant(parent->GetEmissionModule().rate, 40.0f);
        SetCurveConstant(parent->GetInitialModule().startLifetime, 0.2f);
        SubModule& sub = parent->GetSubModule();
        sub.enabled = true;
        // Slots 0 and 1 are both birth slots, so the parents reach the same target through
        // different ones.
        sub.subEmitters[i] = PPtr<ParticleSystem>(target);
        parent->Play(false);
        parents[i] = parent;
    }
    // The target's rate, read by each parent's snapshot: 50 a second per parent particle.
    SetCurveConstant(target->GetEmissionModule().rate, 50.0f);

    // 1000 frames of 0.02 s make 20 s. A parent has about 40 * 0.2 = 8 particles alive, each
    // spawning 50 a second that live 0.3 s, so the target is seldom empty; the bound of 900 leaves
    // room for the start.
    size_t framesWithTargetParticles = 0;
    for (int frame = 0; frame < 1000; ++frame)
    {
        AdvanceFrame(0.02);
        StartParticleFrame();
        FinishParticleFrame();
        const ParticleStorage& storage = target->GetStorage();
        framesWithTargetParticles += storage.GetParticleCount() > 0 ? 1 : 0;
        // Every hold of the frame (the target's own and each parent's
        // snapshot) is given back by its end.
        ASSERT_EQ(target->GetShapeModule().GetHeldMeshData(), nullptr) << frame;
        ASSERT_FALSE(GetParticleUpdateList()->jobsInFlight);
    }
    EXPECT_GT(framesWithTargetParticles, 900u);
    for (ParticleSystem* parent : parents)
        EXPECT_GT(parent->GetParticleCount(), 0u);
    // Users go before what they use: the parents, their target, then the mesh of its shape.
    Destroy(parents[0]);
    Destroy(parents[1]);
    Destroy(target);
    DestroySingleObject(mesh);
}
} // namespace
