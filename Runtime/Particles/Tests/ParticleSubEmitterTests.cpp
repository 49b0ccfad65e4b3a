/*
 * Checks how one particle system spawns particles in others. PrepareSubEmitters copies the
 * targets' settings into the parent's playback state and sizes the spawn queue, RunSpawnQueue
 * turns queued requests into particles of the targets, and FreeSubEmitters lets go of what was
 * held for the frame. The tests keep to that order and pass the same SubEmitterTargets, indexed by
 * kind and slot, to the first two. SpawnFromRequest is also called directly, to check the
 * placement without a queue.
 */
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#include <cfloat>
#include <cmath>

using namespace particle_test;

namespace
{
class SubEmitterTest : public ParticleSystemTest
{
protected:
    // A target whose particles keep the spawn place and move at speed 1.
    ParticleSystem* MakeTarget(const char* name = "Target")
    {
        ParticleSystem* system = MakeSystem(name);
        // With a shape, the particles would not simply start at the place and in the direction of
        // the request.
        system->GetShapeModule().enabled = false;
        system->GetInitialModule().startSpeed.scalar = 1.0f;
        system->GetInitialModule().startSpeed.BuildOptimized();
        // Positions are then stored in world space and can be compared with the request as they
        // are.
        system->GetSettings().moveWithTransform = false;
        return system;
    }

    static SpawnRequest Request(int32_t kind, int32_t index, int32_t count, const Vector3f& position,
                                const Vector3f& velocity, float age = 0.0f)
    {
        // The fields are filled by position, so a change to the order of SpawnRequest has to be
        // repeated here.
        return SpawnRequest{0.0f, 0.0f, position, velocity, kind, index, count, 0, 0.0001f, 0.0001f, age};
    }

    void Frame(double dt)
    {
        // The clock moves first, so the frame started next covers dt.
        AdvanceFrame(dt);
        StartParticleFrame();
        FinishParticleFrame();
    }
};
} // namespace

TEST_F(SubEmitterTest, SnapshotsCopyTheTargetsAndTheQueueCapacityIsCapped)
{
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* looping = MakeTarget("Looping");
    ParticleSystem* once = MakeTarget("Once");
    ParticleSystem* death = MakeTarget("Death");
    looping->GetSettings().looping = true;
    once->GetSettings().looping = false;
    once->GetSettings().lengthInSec = 3.0f;
    once->GetInitialModule().startLifetime.scalar = 2.5f;
    // One burst with a count of 4 serves as a mark to find again in the snapshot.
    death->GetEmissionModule().m_BurstCount = 1;
    death->GetEmissionModule().burstMinCounts[0] = 4;
    SubEmitterTargets targets;
    targets.systems[kSubEmitterBirth][0] = looping;
    targets.systems[kSubEmitterBirth][1] = once;
    targets.counts[kSubEmitterBirth] = 2;
    targets.systems[kSubEmitterDeath][0] = death;
    targets.counts[kSubEmitterDeath] = 1;
    Emit(*parent, 3);
    // Taken with the same arguments that go to PrepareSubEmitters, since the queue capacity below
    // is worked out from this estimate.
    const size_t estimate = parent->EstimateBirths(false, 0.03f);
    // Two birth targets and one death target.
    EXPECT_EQ(parent->PrepareSubEmitters(targets, false, 0.03f), 3);
    PlaybackState& state = parent->GetState();
    ASSERT_EQ(state.subEmitterCounts[kSubEmitterBirth], 2);
    EXPECT_EQ(state.subEmitterCounts[kSubEmitterCollision], 0);
    EXPECT_EQ(state.subEmitters[kSubEmitterCollision], nullptr);
    const SubEmitterSnapshot* birth = state.subEmitters[kSubEmitterBirth];
    EXPECT_EQ(birth[0].target, looping);
    // The largest finite float: a looping target never runs out, while the other one ends after
    // its 3 s.
    EXPECT_EQ(birth[0].duration, 3.4028235e38f);
    EXPECT_EQ(birth[1].duration, 3.0f);
    EXPECT_EQ(birth[1].startLifetime, 2.5f);
    const SubEmitterSnapshot& deathSnapshot = state.subEmitters[kSubEmitterDeath][0];
    // A death target does not emit over a span of time, so both times stay 0 and its burst is what
    // counts.
    EXPECT_EQ(deathSnapshot.duration, 0.0f);
    EXPECT_EQ(deathSnapshot.startLifetime, 0.0f);
    EXPECT_EQ(deathSnapshot.emission.m_BurstCount, 1);
    EXPECT_EQ(deathSnapshot.emission.burstMinCounts[0], 4);
    for (ParticleSystem* target : {looping, once, death})
    {
        // Being a target takes over a system: its own emission stops, and it is marked as a
        // sub-emitter.
        EXPECT_TRUE(target->GetState().stopEmitting);
        EXPECT_TRUE(target->GetState().isSubEmitter);
        EXPECT_TRUE(target->GetState().proceduralSuspended);
    }
    // One accumulator for each birth target; the death target needs none.
    EXPECT_EQ(parent->GetStorage().emitAccumulatorCount, 2);
    EXPECT_EQ(state.spawnQueueCapacity, std::min<size_t>(3 * estimate, 1024));

    // A large estimate is capped at 1024.
    parent->GetEmissionModule().rate.scalar = 1e6f;
    parent->GetEmissionModule().rate.BuildOptimized();
    parent->PrepareSubEmitters(targets, false, 0.03f);
    EXPECT_EQ(state.spawnQueueCapacity, 1024u);

    // Outside a frame nothing is held.
    parent->FreeSubEmitters();
    for (int kind = 0; kind < kSubEmitterKindCount; ++kind)
    {
        EXPECT_EQ(state.subEmitters[kind], nullptr);
        EXPECT_EQ(state.subEmitterCounts[kind], 0);
    }
    EXPECT_EQ(state.spawnQueueCapacity, 0u);
    EXPECT_EQ(state.spawnQueue.capacity(), 0u);
}

TEST_F(SubEmitterTest, TheSpawnMatrixLooksAlongTheVelocity)
{
    struct Case
    {
        Vector3f velocity;
        Vector3f direction;
    };
    // The velocities have lengths 3, 2 and 5, yet the spawned particles move at 1: the request
    // gives the direction and the target's start speed the length.
    const Case cases[] = {
        {Vector3f(3, 0, 0), Vector3f(1, 0, 0)},
        {Vector3f(0, 0, -2), Vector3f(0, 0, -1)},
        {Vector3f(0, 5, 0), Vector3f(0, 1, 0)},
        // No velocity: the identity, so the particles start along +z.
        {Vector3f(0, 0, 0), Vector3f(0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* target = MakeTarget();
        SpawnRequest request = Request(kSubEmitterDeath, 0, 3, Vector3f(1, 2, 3), c.velocity);
        ParticleSystem::SpawnFromRequest(*target, request);
        ParticleStorage& storage = target->GetStorage();
        ASSERT_EQ(storage.GetParticleCount(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(storage.positionX[i], 1.0f, 1e-3f);
            EXPECT_NEAR(storage.positionY[i], 2.0f, 1e-3f);
            EXPECT_NEAR(storage.positionZ[i], 3.0f, 1e-3f);
            EXPECT_NEAR(storage.velocityX[i], c.direction.x, 1e-5f) << c.velocity.x << c.velocity.z;
            EXPECT_NEAR(storage.velocityY[i], c.direction.y, 1e-5f) << c.velocity.x << c.velocity.z;
            EXPECT_NEAR(storage.velocityZ[i], c.direction.z, 1e-5f) << c.velocity.x << c.velocity.z;
        }
        Destroy(target);
    }

    // A target in local space gets the spawn in its own space.
    ParticleSystem* local = MakeTarget("Local");
    local->GetSettings().moveWithTransform = true;
    local->GetGameObject().QueryTransform()->SetPosition(Vector3f(10, 0, 0));
    // Brings the matrix up to date after the move, before the spawn is converted with it.
    local->UpdateEmitterMatrix();
    SpawnRequest request = Request(kSubEmitterDeath, 0, 1, Vector3f(11, 0, 0), Vector3f(0, 0, 1));
    ParticleSystem::SpawnFromRequest(*local, request);
    ASSERT_EQ(local->GetParticleCount(), 1u);
    // World x 11 seen from an emitter at x 10.
    EXPECT_NEAR(local->GetStorage().positionX[0], 1.0f, 1e-5f);
}

TEST_F(SubEmitterTest, AnIdleTargetPlaysItsSpawnsOutAndAgedRequestsCatchUp)
{
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* target = MakeTarget();
    // Short enough for the spawned particles to die within the frames at the end.
    target->GetInitialModule().startLifetime.scalar = 0.5f;
    target->GetInitialModule().startLifetime.BuildOptimized();
    SubEmitterTargets targets;
    targets.systems[kSubEmitterCollision][0] = target;
    targets.counts[kSubEmitterCollision] = 1;
    parent->PrepareSubEmitters(targets, false, 0.03f);
    ASSERT_FALSE(target->IsPlaying());
    dynamic_array<SpawnRequest>& queue = parent->GetState().spawnQueue;
    // Queued 0.05 s before the finish; with fixed steps of 0.02 s two steps follow.
    queue.push_back(Request(kSubEmitterCollision, 0, 2, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 0.05f));
    queue.push_back(Request(kSubEmitterCollision, 1, 5, Vector3f(0, 0, 0), Vector3f(0, 0, 1))); // no such slot
    queue.push_back(Request(kSubEmitterDeath, 0, 5, Vector3f(0, 0, 0), Vector3f(0, 0, 1)));     // no such kind
    queue.push_back(Request(7, 0, 5, Vector3f(0, 0, 0), Vector3f(0, 0, 1)));
    // The three requests without a target ask for 5 particles each, so one that got through would
    // show in the count of 2. They still have to leave the queue.
    parent->RunSpawnQueue(targets);
    EXPECT_EQ(queue.size(), 0u);
    ASSERT_EQ(target->GetParticleCount(), 2u);
    ParticleStorage& storage = target->GetStorage();
    for (size_t i = 0; i < 2; ++i)
    {
        // 0.04 s of a 0.5 s lifetime is 8 percent.
        EXPECT_NEAR(storage.age[i], 2.0f * 0.02f * 100.0f / 0.5f, 1e-3f);
        EXPECT_NEAR(storage.positionZ[i], 0.04f, 1e-5f);
    }
    EXPECT_TRUE(target->IsPlaying());
    EXPECT_TRUE(target->IsListed());
    // Playing without emitting: the target runs so that its spawned particles can move and age.
    EXPECT_TRUE(target->GetState().stopEmitting);
    parent->FreeSubEmitters();

    // It emits nothing of its own and leaves the list once the spawns died.
    Frame(0.1);
    // The particles are now about 0.14 s old, well short of their 0.5 s.
    EXPECT_EQ(target->GetParticleCount(), 2u);
    // Six more frames take them to about 0.74 s, past the end of their life.
    for (int frame = 0; frame < 6; ++frame)
        Frame(0.1);
    EXPECT_EQ(target->GetParticleCount(), 0u);
    EXPECT_FALSE(target->IsListed());
    EXPECT_FALSE(target->IsPlaying());
}
