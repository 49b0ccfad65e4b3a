#include "Runtime/Particles/Tests/ParticleCollisionTestSupport.h"
#include "Runtime/Physics/Tests/Physics2DTestSupport.h"

#include <string>
#include <vector>

using namespace particle_test;

namespace
{
// Sixteen systems falling onto a ground from their jobs on 4 workers: local
// space on even i, 3D collisions for i % 4 < 2 and 2D for the others, every
// quality in turn, messages on, a trigger in slot i % 6 with actions that
// differ, and death sub-emitters shared between parents.
class SixteenSystemsTest : public ParticleCollisionTest
{
protected:
    int32_t JobWorkers() const override { return 4; }

    static bool Is3D(int i) { return (i % 4) < 2; }
    static std::string NameOf(int i) { return "System" + std::to_string(i); }

    // The trigger of a system of each mode; the systems are placed 3 apart in x.
    void MakeSystems(Component* trigger3D, Component* trigger2D)
    {
        for (ParticleSystem*& spark : m_Sparks)
        {
            spark = MakeSystem("Spark");
            spark->GetShapeModule().enabled = false;
            spark->GetEmissionModule().m_BurstCount = 1;
            spark->GetEmissionModule().burstMinCounts[0] = 1;
            spark->GetEmissionModule().burstMaxCounts[0] = 3;
        }
        for (int i = 0; i < 16; ++i)
        {
            ParticleSystem* system = MakeCollider(0, NameOf(i).c_str());
            TransformOf(&system->GetGameObject()).SetPosition(Vector3f(float(i) * 3.0f, 0.6f, 0.0f));
            system->GetSettings().moveWithTransform = (i % 2) == 0;
            system->GetSettings().autoRandomSeed = false;
            system->GetSettings().randomSeed = 500 + i;
            system->GetEmissionModule().enabled = true;
            SetCurveConstant(system->GetEmissionModule().rate, 400.0f);
            system->GetInitialModule().gravityModifier = 1.0f;
            SetCurveConstant(system->GetInitialModule().startSpeed, 0.0f);
            SetCurveConstant(system->GetInitialModule().startSize, 0.05f);
            SetCurveConstant(system->GetInitialModule().startLifetime, 0.6f);
            CollisionModule& collision = system->GetCollisionModule();
            collision.type = CollisionModule::kTypeWorld;
            collision.collisionMode = Is3D(i) ? CollisionModule::kMode3D : CollisionModule::kMode2D;
            collision.quality = i % 3;
            collision.collisionMessages = true;
            collision.collidesWith = BitField(~(1u << kTriggerLayer));
            TriggerModule& trigger = system->GetTriggerModule();
            trigger.enabled = true;
            trigger.collisionShapes[i % 6] = PPtr<Component>(Is3D(i) ? trigger3D : trigger2D);
            trigger.inside = (i % 3) == 0 ? kParticleTriggerCallback : kParticleTriggerKill;
            trigger.exit = (i % 5) == 0 ? kParticleTriggerCallback : kParticleTriggerIgnore;
            if (i % 4 == 3)
            {
                system->GetSubModule().enabled = true;
                system->GetSubModule().subEmitters[4] = PPtr<ParticleSystem>(m_Sparks[(i / 4) % 2]);
            }
            system->Play(false);
            m_Systems.push_back(system);
        }
    }

    void RunFrames(int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            AdvanceFrame(0.02);
            StartParticleFrame(0);
            FinishParticleFrame(0);
        }
    }

    int BouncingParticles() const
    {
        int bounced = 0;
        for (ParticleSystem* system : m_Systems)
        {
            ParticleStorage& storage = system->GetStorage();
            for (size_t p = 0; p < storage.GetParticleCount(); ++p)
                bounced += storage.velocityY[p] > 0.0f ? 1 : 0;
        }
        return bounced;
    }

    static size_t CountReceived(const std::string& message, const std::string& receiver = "",
                                const std::string& other = "")
    {
        size_t count = 0;
        for (const ParticleMessageProbe::Received& r : ParticleMessageProbe::s_Received)
            count += r.message == message && (receiver.empty() || r.receiver == receiver) &&
                             (other.empty() || r.other == other)
                         ? 1
                         : 0;
        return count;
    }

    // The layer of the trigger volumes, which the collisions leave out.
    static constexpr int32_t kTriggerLayer = 2;

    ParticleSystem* m_Sparks[2] = {};
    std::vector<ParticleSystem*> m_Systems;
};

TEST_F(SixteenSystemsTest, CollideAndTriggerFromTheirJobsOverTheFakeServices)
{
    m_Raycast.recordCalls = false;
    m_Physics2D.recordCalls = false;
    GameObject* wall = MakeGameObject("Wall");
    AddProbe(*wall);
    m_Raycast.colliderID = m_Raycast.bodyID = TransformOf(wall).GetInstanceID();
    m_Physics2D.colliderID = TransformOf(wall).GetInstanceID();
    GameObject* volume = MakeGameObject("Volume");
    m_Physics2D.triggerIDs.insert(TransformOf(volume).GetInstanceID());
    MakeSystems(&TransformOf(volume), &TransformOf(volume));
    RunFrames(40);

    EXPECT_GT(m_Raycast.queries.load(), 0);
    EXPECT_GT(m_Physics2D.queries.load(), 0);
    EXPECT_GT(BouncingParticles(), 0);
    EXPECT_GT(m_Sparks[0]->GetParticleCount() + m_Sparks[1]->GetParticleCount(), 0u);
    EXPECT_GT(CountReceived("OnParticleCollision"), 0u);
    // Every system hears of its trigger on every frame.
    EXPECT_EQ(CountReceived("OnParticleTrigger"), 16u * 40u);
}

// The same systems over the physics module's own 3D scene and 2D world: the
// physics classes join this suite's object model before its classes
// initialise, and the managers are made as loaded.
class SixteenSystemsOverThePhysicsWorldsTest : public SixteenSystemsTest
{
protected:
    bool FakePhysics() const override { return false; }
    void SetUp() override
    {
        physics_test::RegisterPhysicsWorldTestClasses();
        physics_test::RegisterPhysics2DTestClasses();
        SixteenSystemsTest::SetUp();
        physics_test::StartPhysicsManager();
        physics_test::StartPhysics2DSettings();
    }
    void TearDown() override
    {
        ParticleSystem::SyncJobs(true);
        physics_test::DestroyPhysics2DObjects();
        SixteenSystemsTest::TearDown();
    }

    // A kit box with a test collider on the game object.
    static physics_test::TestCollider& AddKitBox(GameObject* gameObject, const Vector3f& centre,
                                                 const Vector3f& halfSize, bool trigger, int32_t layer)
    {
        const PhysicsKitObjects& kit = GetPhysicsKitObjects();
        physx::PxRigidStatic* actor =
            kit.physics->createRigidStatic(physx::PxTransform(physx::PxVec3(centre.x, centre.y, centre.z)));
        kit.scene->addActor(*actor);
        return physics_test::AddTestCollider(gameObject, *actor,
                                             physx::PxBoxGeometry(physx::PxVec3(halfSize.x, halfSize.y, halfSize.z)),
                                             trigger, static_cast<uint32_t>(layer));
    }
};

TEST_F(SixteenSystemsOverThePhysicsWorldsTest, CollideWithTheGroundAndMeetTheirTriggersFromTheirJobs)
{
    ASSERT_NE(GetIRaycast(), nullptr);
    ASSERT_NE(GetIPhysics2D(), nullptr);
    // The ground of both worlds, its top at y = 0 under every system.
    GameObject* ground3D = MakeGameObject("Ground3D");
    AddProbe(*ground3D);
    AddKitBox(ground3D, Vector3f(24, -0.5f, 0), Vector3f(40, 0.5f, 5), false, 0);
    GameObject* ground2D = MakeGameObject("Ground2D");
    AddProbe(*ground2D);
    TransformOf(ground2D).SetPosition(Vector3f(24, -0.5f, 0));
    physics_test::AddBoxCollider2D(ground2D, Vector2f(80, 1));
    // Trigger volumes from y = 0.2 to 0.4 over the systems from x = 24 on
    // (8 to 15); the others never meet theirs.
    GameObject* volume3D = MakeGameObject("Volume3D");
    volume3D->SetLayer(kTriggerLayer);
    Component* trigger3D = &AddKitBox(volume3D, Vector3f(36, 0.3f, 0), Vector3f(12.5f, 0.1f, 5), true, kTriggerLayer);
    GameObject* volume2D = MakeGameObject("Volume2D");
    volume2D->SetLayer(kTriggerLayer);
    TransformOf(volume2D).SetPosition(Vector3f(36, 0.3f, 0));
    Component* trigger2D = &physics_test::AddBoxCollider2D(volume2D, Vector2f(25, 0.2f),
                                                           [](BoxCollider2D& box) { box.m_IsTrigger = true; });
    MakeSystems(trigger3D, trigger2D);
    RunFrames(40);

    EXPECT_GT(BouncingParticles(), 0);
    EXPECT_GT(m_Sparks[0]->GetParticleCount() + m_Sparks[1]->GetParticleCount(), 0u);
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(NameOf(i));
        const std::string ground = Is3D(i) ? "Ground3D" : "Ground2D";
        const size_t hits = CountReceived("OnParticleCollision", NameOf(i), ground);
        // The ground hears of the same collisions, once per frame with any.
        EXPECT_EQ(CountReceived("OnParticleCollision", ground, NameOf(i)), hits);
        EXPECT_EQ(CountReceived("OnParticleCollision", NameOf(i)), hits);
        if (i >= 8 && (i % 3) != 0)
            EXPECT_EQ(hits, 0u); // every particle dies in the volume before it reaches the ground
        else
            EXPECT_GT(hits, 0u);
        EXPECT_EQ(CountReceived("OnParticleTrigger", NameOf(i)), 40u);
    }
}
} // namespace
