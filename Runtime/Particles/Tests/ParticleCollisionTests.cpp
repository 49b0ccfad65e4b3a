#include "Runtime/Particles/Tests/ParticleCollisionTestSupport.h"

#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace particle_test;

TEST_F(ParticleCollisionTest, PlaneRecordsComeFromTheResolvingTransformsInSlotOrder)
{
    ParticleSystem* system = MakeCollider(0);
    const float h = std::sqrt(0.5f);
    Transform* turned = MakePlane("Turned", Vector3f(2, 3, 4), Quaternionf(0, 0, h, h)); // up becomes -x
    Transform* low = MakePlane("Low", Vector3f(0, -1, 0));
    GameObject* gone = MakeGameObject("Gone");
    const int32_t goneID = TransformOf(gone).GetInstanceID();
    DestroyGameObjectHierarchy(*gone);
    CollisionModule& collision = system->GetCollisionModule();
    collision.planes[1] = PPtr<Transform>(turned);
    collision.planes[2] = PPtr<Transform>(goneID);
    collision.planes[4] = PPtr<Transform>(low);
    PlaybackState& state = system->GetState();
    collision.PreparePlanes(state);
    ASSERT_EQ(state.collisionPlanes.size(), 2u);
    struct Expected
    {
        Vector3f normal;
        float distance;
        int32_t id;
    } expected[] = {{Vector3f(-1, 0, 0), 2.0f, turned->GetInstanceID()},
                    {Vector3f(0, 1, 0), 1.0f, low->GetInstanceID()}};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(state.collisionPlanes[i].normal.x, expected[i].normal.x, 1e-6f);
        EXPECT_NEAR(state.collisionPlanes[i].normal.y, expected[i].normal.y, 1e-6f);
        EXPECT_NEAR(state.collisionPlanes[i].normal.z, expected[i].normal.z, 1e-6f);
        EXPECT_NEAR(state.collisionPlanes[i].distance, expected[i].distance, 1e-5f);
        EXPECT_EQ(state.collisionPlanes[i].instanceID, expected[i].id);
    }

    // A system simulating in its own space at (0, 5, 0) sees the low plane 6 below.
    TransformOf(&system->GetGameObject()).SetPosition(Vector3f(0, 5, 0));
    system->UpdateEmitterMatrix();
    system->GetSettings().moveWithTransform = true;
    CollisionModule::TransformPlanesToLocal(system->GetSettings(), state);
    EXPECT_NEAR(state.collisionPlanes[1].normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(state.collisionPlanes[1].distance, 6.0f, 1e-5f);
    CollisionModule::ReleasePlanes(state);
    EXPECT_TRUE(state.collisionPlanes.empty());

    // World mode builds no planes.
    collision.type = CollisionModule::kTypeWorld;
    collision.PreparePlanes(state);
    EXPECT_TRUE(state.collisionPlanes.empty());
}

TEST_F(ParticleCollisionTest, APlaneHitBouncesDampensAndKillsByTheSettings)
{
    struct Case
    {
        const char* name;
        float bounce, dampen, energyLoss, minKill, maxKill;
        Vector3f position, velocity;
        bool survives;
        Vector3f velocityAfter;
    } cases[] = {
        {"head-on, full bounce", 1, 0, 0, 0, 10000, {0, 0.005f, 0}, {0, -1, 0}, true, {0, 1, 0}},
        {"no bounce keeps the motion along the plane", 0, 0, 0, 0, 10000, {0, 0.005f, 0}, {1, -1, 0}, true, {1, 0, 0}},
        {"half dampen", 1, 0.5f, 0, 0, 10000, {0, 0.005f, 0}, {0, -2, 0}, true, {0, 1, 0}},
        {"energy loss 1 kills at the first hit", 1, 0, 1, 0, 10000, {0, 0.005f, 0}, {0, -1, 0}, false, {}},
        {"slower than the minimum dies though it bounces fast",
         2,
         0,
         0,
         5,
         10000,
         {0, 0.005f, 0},
         {0, -3, 0},
         false,
         {}},
        {"faster than the maximum dies", 1, 0, 0, 0, 2, {0, 0.005f, 0}, {0, -3, 0}, false, {}},
        {"above the plane nothing happens", 1, 0, 1, 0, 10000, {0, 1, 0}, {0, -1, 0}, true, {0, -1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = MakeCollider(1);
        CollisionModule& collision = system->GetCollisionModule();
        SetCurveConstant(collision.m_Bounce, c.bounce);
        SetCurveConstant(collision.m_Dampen, c.dampen);
        SetCurveConstant(collision.m_EnergyLossOnCollision, c.energyLoss);
        collision.minKillSpeed = c.minKill;
        collision.maxKillSpeed = c.maxKill;
        PlaneAtGround(*system);
        ParticleStorage& storage = system->GetStorage();
        Place(storage, 0, c.position, c.velocity);
        // A particle that has lived: a loss of its whole life takes it above 100.
        storage.age[0] = 1.0f;
        Collide(*system, 0.02f);
        ASSERT_EQ(storage.GetParticleCount(), c.survives ? 1u : 0u);
        if (!c.survives)
            continue;
        EXPECT_NEAR(storage.velocityX[0], c.velocityAfter.x, 1e-5f);
        EXPECT_NEAR(storage.velocityY[0], c.velocityAfter.y, 1e-5f);
        EXPECT_NEAR(storage.velocityZ[0], c.velocityAfter.z, 1e-5f);
        Destroy(system);
    }
}

TEST_F(ParticleCollisionTest, TheResponseMovesThePositionAndDrawsBounceThenEnergyLossThenDampen)
{
    ParticleSystem* system = MakeCollider(1);
    CollisionModule& collision = system->GetCollisionModule();
    SetCurveConstants(collision.m_Bounce, 0.2f, 1.8f);
    SetCurveConstants(collision.m_EnergyLossOnCollision, 0.1f, 0.5f);
    SetCurveConstants(collision.m_Dampen, 0.1f, 0.6f);
    collision.random.SetSeed(1234);
    Rand draws = collision.random;
    const float b = 0.2f + 1.6f * draws.GetFloat();
    const float e = 0.1f + 0.4f * draws.GetFloat();
    const float k = 0.1f + 0.5f * draws.GetFloat();
    PlaneAtGround(*system);
    ParticleStorage& storage = system->GetStorage();
    Place(storage, 0, Vector3f(0, 0.005f, 0), Vector3f(0.5f, -2.0f, 0));
    Collide(*system, 0.02f);
    ASSERT_EQ(storage.GetParticleCount(), 1u);
    EXPECT_NEAR(storage.velocityX[0], (1 - k) * 0.5f, 1e-5f);
    EXPECT_NEAR(storage.velocityY[0], (1 - k) * 2.0f * b, 1e-5f);
    EXPECT_NEAR(storage.age[0], e * 100.0f, 1e-3f);
    // Contact where the sphere touches: P = p + V (r - s) / g, then the reflected offset.
    const Vector3f P = Vector3f(0, 0.005f, 0) + Vector3f(0.5f, -2.0f, 0) * (0.005f / -2.0f);
    const Vector3f delta = Vector3f(0, 0.005f, 0) - P;
    EXPECT_NEAR(storage.positionX[0], P.x + (1 - k) * delta.x, 1e-6f);
    EXPECT_NEAR(storage.positionY[0], P.y + (1 - k) * -delta.y * b, 1e-6f);
}

TEST_F(ParticleCollisionTest, EventsAreKeptOnlyWithMessagesOnAndForKnownColliders)
{
    ParticleSystem* system = MakeCollider(2);
    CollisionModule& collision = system->GetCollisionModule();
    collision.collisionMessages = true;
    PlaneAtGround(*system);
    const int32_t planeID = system->GetState().collisionPlanes[0].instanceID;
    ParticleStorage& storage = system->GetStorage();
    Place(storage, 0, Vector3f(0, 0.005f, 0), Vector3f(0, -1, 0));
    Place(storage, 1, Vector3f(3, 0.005f, 0), Vector3f(0, -2, 0));
    Collide(*system, 0.02f);
    ASSERT_EQ(storage.collisionEvents.size(), 2u);
    for (const ParticleCollisionEvent& event : storage.collisionEvents)
    {
        EXPECT_EQ(event.colliderInstanceID, planeID);
        EXPECT_EQ(event.secondInstanceID, planeID);
        EXPECT_NEAR(event.intersection.y, 0.01f, 1e-6f);
        EXPECT_EQ(event.normal.y, 1.0f);
    }
    // The velocity before the collision.
    std::set<float> before{storage.collisionEvents[0].velocity.y, storage.collisionEvents[1].velocity.y};
    EXPECT_EQ(before, (std::set<float>{-1.0f, -2.0f}));

    // Messages off: the list is emptied and nothing more is recorded.
    collision.collisionMessages = false;
    Place(storage, 0, Vector3f(0, 0.005f, 0), Vector3f(0, -1, 0));
    Collide(*system, 0.02f);
    EXPECT_TRUE(storage.collisionEvents.empty());
    EXPECT_GT(storage.velocityY[0], 0.0f);

    // A world hit without a collider id bounces but records nothing.
    collision.collisionMessages = true;
    collision.type = CollisionModule::kTypeWorld;
    m_Raycast.colliderID = 0;
    Place(storage, 0, Vector3f(0, 0.004f, 0), Vector3f(0, -1, 0));
    Place(storage, 1, Vector3f(0, 5, 0), Vector3f(0, 0, 0));
    Collide(*system, 0.02f);
    EXPECT_GT(storage.velocityY[0], 0.0f);
    EXPECT_TRUE(storage.collisionEvents.empty());
}

TEST_F(ParticleCollisionTest, HighQualityQueriesEveryParticleWithTheSettings)
{
    ParticleSystem* system = MakeCollider(5);
    CollisionModule& collision = system->GetCollisionModule();
    collision.type = CollisionModule::kTypeWorld;
    collision.collidesWith = BitField(0x5u);
    collision.maxCollisionShapes = 12;
    collision.interiorCollisions = false;
    collision.collisionMessages = true;
    ParticleStorage& storage = system->GetStorage();
    for (size_t i = 0; i < 5; ++i)
        Place(storage, i, Vector3f(float(i), 0.004f, 0), Vector3f(0, -1, 0));
    Collide(*system, 0.02f);
    ASSERT_EQ(m_Raycast.calls.size(), 1u);
    const FakeParticleRaycast::Call& call = m_Raycast.calls[0];
    EXPECT_EQ(call.mask, 0x5u);
    EXPECT_TRUE(call.dynamicShapes);
    EXPECT_EQ(call.shapeLimit, 12);
    EXPECT_EQ(call.triggerInteraction, 0);
    EXPECT_FALSE(call.interior);
    ASSERT_EQ(call.rays.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(call.rays[i].slotIndex, int32_t(i));
        EXPECT_NEAR(call.rays[i].start.y, 0.024f, 1e-6f);
        EXPECT_NEAR(call.rays[i].end.y, 0.004f, 1e-6f);
        EXPECT_NEAR(call.rays[i].radius, 0.01f, 1e-7f);
        EXPECT_NEAR(storage.velocityY[i], 1.0f, 1e-5f);
    }
    ASSERT_EQ(storage.collisionEvents.size(), 5u);
    EXPECT_EQ(storage.collisionEvents[0].colliderInstanceID, 77);
    EXPECT_EQ(storage.collisionEvents[0].secondInstanceID, 78);

    // Low quality skips moving colliders.
    collision.quality = kParticleCollisionLow;
    system->GetState().collisionBudget = 5;
    Collide(*system, 0.02f);
    EXPECT_FALSE(m_Raycast.calls.back().dynamicShapes);
}

TEST_F(ParticleCollisionTest, ARationedWindowWalksTheParticlesAndTheCacheServesTheRest)
{
    ParticleSystem* system = MakeCollider(10);
    CollisionModule& collision = system->GetCollisionModule();
    collision.type = CollisionModule::kTypeWorld;
    collision.quality = kParticleCollisionMedium;
    collision.voxelSize = 0.5f;
    ParticleStorage& storage = system->GetStorage();
    PlaybackState& state = system->GetState();
    // High above the ground: no hits, the particles stay as they are.
    for (size_t i = 0; i < 10; ++i)
        Place(storage, i, Vector3f(float(i) * 10.0f, 50.0f, 0), Vector3f(0, -1, 0));
    const size_t expectedFirst[] = {0, 4, 8, 0};
    const size_t expectedCount[] = {4, 4, 2, 4};
    for (int pass = 0; pass < 4; ++pass)
    {
        SCOPED_TRACE(pass);
        state.collisionBudget = 4;
        Collide(*system, 0.02f);
        ASSERT_EQ(m_Raycast.calls.size(), size_t(pass + 1));
        const std::vector<ParticleRay>& rays = m_Raycast.calls.back().rays;
        ASSERT_EQ(rays.size(), expectedCount[pass]);
        EXPECT_EQ(rays[0].start.x, float(expectedFirst[pass]) * 10.0f);
        // With the cache a ray reaches four voxels along the move.
        EXPECT_NEAR(rays[0].end.y - rays[0].start.y, -2.0f, 1e-5f);
        EXPECT_EQ(state.collisionBudget, 4 - int64_t(expectedCount[pass]));
    }

    // One queried particle fills the cache; its twin outside the window is
    // served from it in the same update and bounces too.
    Place(storage, 0, Vector3f(0.1f, 0.004f, 0.1f), Vector3f(0, -1, 0));
    Place(storage, 1, Vector3f(0.12f, 0.004f, 0.1f), Vector3f(0, -1, 0));
    state.collisionCursor = 0;
    state.collisionBudget = 1;
    Collide(*system, 0.02f);
    EXPECT_EQ(m_Raycast.calls.back().rays.size(), 1u);
    EXPECT_GT(storage.velocityY[0], 0.0f);
    EXPECT_GT(storage.velocityY[1], 0.0f);
    // Without budget everything comes from the cache.
    const size_t calls = m_Raycast.calls.size();
    Place(storage, 2, Vector3f(0.14f, 0.004f, 0.1f), Vector3f(0, -1, 0));
    state.collisionBudget = 0;
    Collide(*system, 0.02f);
    EXPECT_EQ(m_Raycast.calls.size(), calls);
    EXPECT_GT(storage.velocityY[2], 0.0f);
}

TEST_F(ParticleCollisionTest, LowQualityQueriesOnEveryFifthFrame)
{
    ParticleSystem* system = MakeCollider(0);
    system->GetInitialModule().startLifetime.scalar = 100.0f;
    system->GetInitialModule().startLifetime.BuildOptimized();
    CollisionModule& collision = system->GetCollisionModule();
    collision.type = CollisionModule::kTypeWorld;
    collision.quality = kParticleCollisionLow;
    system->Play(false);
    Emit(*system, 8);
    std::vector<int> queried;
    for (int frame = 1; frame <= 12; ++frame)
    {
        const size_t before = m_Raycast.calls.size();
        AdvanceFrame(0.02);
        StartParticleFrame();
        FinishParticleFrame();
        if (m_Raycast.calls.size() != before)
            queried.push_back(frame);
    }
    EXPECT_EQ(queried, (std::vector<int>{5, 10}));
}

TEST_F(ParticleCollisionTest, TwoDimensionalWorldsTakeTheRaysWithTheShapeLimit)
{
    ParticleSystem* system = MakeCollider(4);
    CollisionModule& collision = system->GetCollisionModule();
    collision.type = CollisionModule::kTypeWorld;
    collision.collisionMode = CollisionModule::kMode2D;
    collision.collidesWith = BitField(0x3u);
    collision.maxCollisionShapes = 0;
    ParticleStorage& storage = system->GetStorage();
    for (size_t i = 0; i < 4; ++i)
        Place(storage, i, Vector3f(float(i), 0.004f, 0), Vector3f(0, -1, 0));
    Collide(*system, 0.02f);
    EXPECT_TRUE(m_Raycast.calls.empty());
    ASSERT_EQ(m_Physics2D.casts.size(), 1u);
    EXPECT_EQ(m_Physics2D.casts[0].rayCount, 4);
    EXPECT_EQ(m_Physics2D.casts[0].mask, 0x3u);
    EXPECT_EQ(m_Physics2D.casts[0].limit, 0);
    // A limit of 0 lets one hit through.
    int bounced = 0;
    for (size_t i = 0; i < storage.GetParticleCount(); ++i)
        bounced += storage.velocityY[i] > 0.0f ? 1 : 0;
    EXPECT_EQ(bounced, 1);

    // Without the interface of the mode nothing is tested.
    SetIPhysics2D(nullptr);
    Place(storage, 1, Vector3f(1, 0.004f, 0), Vector3f(0, -1, 0));
    Collide(*system, 0.02f);
    EXPECT_EQ(storage.velocityY[1], -1.0f);
}

TEST_F(ParticleCollisionTest, EveryObjectHitGetsOneMessagePairPerFrame)
{
    ParticleSystem* system = MakeCollider(0);
    system->GetInitialModule().startLifetime.scalar = 100.0f;
    system->GetInitialModule().startLifetime.BuildOptimized();
    CollisionModule& collision = system->GetCollisionModule();
    collision.type = CollisionModule::kTypeWorld;
    collision.collisionMessages = true;
    GameObject* wall = MakeGameObject("Wall");
    wall->AddComponentInternal(static_cast<Component*>(Object::Produce(ParticleMessageProbe::kClassID)));
    m_Raycast.colliderID = TransformOf(wall).GetInstanceID();
    m_Raycast.bodyID = TransformOf(wall).GetInstanceID();
    system->Play(false);
    Emit(*system, 2000);
    ParticleStorage& storage = system->GetStorage();
    for (size_t i = 0; i < 2000; ++i)
    {
        storage.sizeX[i] = 0.02f;
        Place(storage, i, Vector3f(float(i % 40), 0.3f, float(i / 40)), Vector3f(0, -20, 0));
    }
    AdvanceFrame(0.02);
    StartParticleFrame();
    FinishParticleFrame();
    using R = ParticleMessageProbe::Received;
    EXPECT_EQ(ParticleMessageProbe::s_Received,
              (std::vector<R>{{"OnParticleCollision", "Emitter", "Wall"}, {"OnParticleCollision", "Wall", "Emitter"}}));

    // Ids that resolve to nothing send nothing; the sort puts them first.
    ParticleMessageProbe::s_Received.clear();
    storage.collisionEvents.clear();
    for (int32_t id : {m_Raycast.bodyID, 999999, -999999, m_Raycast.bodyID, 999999})
        storage.collisionEvents.push_back({{}, {}, {}, id, id});
    SortCollisionEvents(storage);
    for (size_t i = 1; i < storage.collisionEvents.size(); ++i)
        EXPECT_LE(storage.collisionEvents[i - 1].secondInstanceID, storage.collisionEvents[i].secondInstanceID);
    SendCollisionMessages(storage, *system);
    EXPECT_EQ(ParticleMessageProbe::s_Received.size(), 2u);
}

TEST_F(ParticleCollisionTest, ALocalSystemQueriesAndReportsInWorldSpace)
{
    ParticleSystem* system = MakeCollider(1);
    system->GetSettings().moveWithTransform = true;
    TransformOf(&system->GetGameObject()).SetPosition(Vector3f(0, 5, 0));
    system->UpdateEmitterMatrix();
    CollisionModule& collision = system->GetCollisionModule();
    collision.type = CollisionModule::kTypeWorld;
    collision.collisionMessages = true;
    ParticleStorage& storage = system->GetStorage();
    Place(storage, 0, Vector3f(2, -4.996f, 0), Vector3f(0, -1, 0));
    Collide(*system, 0.02f);
    ASSERT_EQ(m_Raycast.calls.size(), 1u);
    const ParticleRay& ray = m_Raycast.calls[0].rays[0];
    EXPECT_NEAR(ray.start.y, 0.024f, 1e-5f);
    EXPECT_NEAR(ray.end.y, 0.004f, 1e-5f);
    EXPECT_EQ(ray.start.x, 2.0f);
    // The ground plane comes back into the system's space: the particle bounces there.
    EXPECT_NEAR(storage.velocityY[0], 1.0f, 1e-5f);
    EXPECT_GT(storage.positionY[0], -5.0f + 0.01f - 1e-4f);
    ASSERT_EQ(storage.collisionEvents.size(), 1u);
    EXPECT_NEAR(storage.collisionEvents[0].intersection.y, 0.01f, 1e-4f);
    EXPECT_NEAR(storage.collisionEvents[0].intersection.x, 2.0f, 1e-5f);
}
