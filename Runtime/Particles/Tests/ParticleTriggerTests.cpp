/*
 * Follows particles through the events of a step: birth, collision, death, and entering or leaving
 * a trigger volume. BeginUpdate and Update leave spawn requests in the parent's playback state,
 * and EndUpdate turns them into particles of the sub emitters, so several tests stop in between to
 * read the queue, then finish and count. The trigger tests mostly drive the module directly
 * against a fake 2D physics world and read its index lists, its remembered bits and the ages. Ages
 * are percentages of the lifetime; 100 or more means dead.
 */
#include "Runtime/Particles/Tests/ParticleCollisionTestSupport.h"

#include <cfloat>
#include <set>
#include <vector>

using namespace particle_test;

namespace
{
class ParticleEventTest : public ParticleCollisionTest
{
protected:
    // A system that emits nothing of its own and spawns bursts of min to max.
    ParticleSystem* MakeTarget(const char* name, int32_t minCount, int32_t maxCount, int32_t bursts = 1)
    {
        // The target is not played here. Its rate of 1000 would show up in the counts if a death
        // or collision spawned by rate instead of by burst. With bursts = 0 the first burst's
        // numbers are still written, but m_BurstCount keeps them out of use.
        ParticleSystem* system = MakeSystem(name);
        system->GetShapeModule().enabled = false;
        system->GetSettings().moveWithTransform = false;
        EmissionModule& emission = system->GetEmissionModule();
        SetCurveConstant(emission.rate, 1000.0f);
        emission.m_BurstCount = bursts;
        emission.burstMinCounts[0] = minCount;
        emission.burstMaxCounts[0] = maxCount;
        return system;
    }

    // A playing parent without emission or collision, its particles about to
    // die in the next step of 0.02 s unless told otherwise.
    ParticleSystem* MakeParent(size_t n, float age = 99.9f)
    {
        // With a 10 s life, a step of 0.02 s adds 0.2 percent: the default age of 99.9 becomes
        // 100.1 and the particle dies, while an age of 1.0 only reaches 1.2. Tests that need
        // collision turn it back on.
        ParticleSystem* system = MakeCollider(n, "Parent");
        system->GetCollisionModule().enabled = false;
        system->GetSubModule().enabled = true;
        system->Play(false);
        for (size_t i = 0; i < n; ++i)
            system->GetStorage().age[i] = age;
        return system;
    }

    // Leaves the step open: requests stay in the spawn queue until the caller runs EndUpdate. Both
    // calls take the same dt.
    static void BeginAndUpdate(ParticleSystem& system, float dt = 0.02f)
    {
        system.BeginUpdate(false, dt);
        system.Update(system.GetStorage(), false, false, 0, dt);
    }

    // The trigger volume the fake 2D world knows.
    void AddTriggerVolume(ParticleSystem& system)
    {
        // The fake world goes by the transform's instance ID, so the same transform is entered in
        // its set and in the module's first shape slot. Emptying the set later makes the volume
        // vanish without touching the module.
        GameObject* volume = MakeGameObject("Volume");
        m_Physics2D.triggerIDs.insert(TransformOf(volume).GetInstanceID());
        TriggerModule& trigger = system.GetTriggerModule();
        trigger.enabled = true;
        trigger.collisionShapes[0] = PPtr<Component>(&TransformOf(volume));
    }
};
} // namespace

// Slots 0 and 1 are for birth, 2 and 3 for collision, 4 and 5 for death. Here 0 and 5 are null and
// 2 names a destroyed system, so the results close up: three in all, and one of each kind at index
// 0.
TEST_F(ParticleEventTest, TheSubEmitterListsSkipNullAndMissingSystemsInSlotOrder)
{
    ParticleSystem* a = MakeSystem("A");
    ParticleSystem* b = MakeSystem("B");
    ParticleSystem* c = MakeSystem("C");
    ParticleSystem* gone = MakeSystem("Gone");
    const int32_t goneID = gone->GetInstanceID();
    Destroy(gone);
    SubModule module;
    module.subEmitters[1] = PPtr<ParticleSystem>(a);
    module.subEmitters[2] = PPtr<ParticleSystem>(goneID);
    module.subEmitters[3] = PPtr<ParticleSystem>(b);
    module.subEmitters[4] = PPtr<ParticleSystem>(c);
    ParticleSystem* all[SubModule::kSlotCount] = {};
    ASSERT_EQ(module.GetSubEmitters(all), 3);
    EXPECT_EQ((std::vector<ParticleSystem*>{all[0], all[1], all[2]}), (std::vector<ParticleSystem*>{a, b, c}));
    ParticleSystem* kind[2] = {};
    EXPECT_EQ(module.GetBirthEmitters(kind), 1);
    EXPECT_EQ(kind[0], a);
    EXPECT_EQ(module.GetCollisionEmitters(kind), 1);
    EXPECT_EQ(kind[0], b);
    EXPECT_EQ(module.GetDeathEmitters(kind), 1);
    EXPECT_EQ(kind[0], c);
}

TEST_F(ParticleEventTest, DeathsSpawnTheFirstBurstOfTheirSubEmitters)
{
    struct Case
    {
        const char* name;
        int32_t bursts, minCount, maxCount;
        std::set<int32_t> counts;
    } cases[] = {
        {"no burst spawns nothing whatever the rate", 0, 3, 5, {}},
        {"3 to 5 gives 3 or 4", 1, 3, 5, {3, 4}},
        {"5 to 3 gives 5 or 4", 1, 5, 3, {4, 5}},
        {"a count of 0 queues nothing", 1, 0, 0, {}},
    };
    // The second number of a range is left out in either direction. With 60 deaths both allowed
    // counts are all but certain to turn up, which the comparison of sets needs.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* target = MakeTarget("Death", c.minCount, c.maxCount, c.bursts);
        ParticleSystem* parent = MakeParent(60);
        parent->GetSubModule().subEmitters[4] = PPtr<ParticleSystem>(target);
        BeginAndUpdate(*parent);
        EXPECT_EQ(parent->GetParticleCount(), 0u);
        // A queued request of count 0 would put a 0 in this set, so an empty expected set also
        // proves that nothing was queued.
        std::set<int32_t> seen;
        int32_t total = 0;
        for (const SpawnRequest& request : parent->GetState().spawnQueue)
        {
            EXPECT_EQ(request.kind, kSubEmitterDeath);
            EXPECT_EQ(request.index, 0);
            EXPECT_EQ(request.stepLength, 0.0001f);
            EXPECT_EQ(request.emissionTime, 0.0001f);
            EXPECT_EQ(request.spacedCount, 0);
            seen.insert(request.count);
            total += request.count;
        }
        EXPECT_EQ(seen, c.counts);
        parent->EndUpdate();
        EXPECT_EQ(target->GetParticleCount(), size_t(total));
        Destroy(parent);
        Destroy(target);
    }
}

TEST_F(ParticleEventTest, AFullQueueDropsRequestsButTheDeadStillGo)
{
    ParticleSystem* target = MakeTarget("Death", 2, 2);
    ParticleSystem* parent = MakeParent(10);
    parent->GetSubModule().subEmitters[5] = PPtr<ParticleSystem>(target);
    parent->BeginUpdate(false, 0.02f);
    // Set between BeginUpdate and Update, so that the limit holds while the deaths are queued;
    // BeginAndUpdate would leave no room for this. Of ten requests 3 fit and 7 are dropped, all
    // ten particles still go, and the target gets 3 * 2 = 6.
    parent->GetState().spawnQueueCapacity = 3;
    parent->Update(parent->GetStorage(), false, false, 0, 0.02f);
    EXPECT_EQ(parent->GetParticleCount(), 0u);
    EXPECT_EQ(parent->GetState().spawnQueue.size(), 3u);
    parent->EndUpdate();
    EXPECT_EQ(target->GetParticleCount(), 6u);
}

TEST_F(ParticleEventTest, ALocalParentsRequestCarriesTheWorldPosition)
{
    ParticleSystem* target = MakeTarget("Death", 1, 1);
    ParticleSystem* parent = MakeParent(1);
    // Positions are now local to the parent: (1, 2, 3) under a parent at (10, 0, 0) must be queued
    // as (11, 2, 3). The velocity is zero, so the step itself does not shift it.
    parent->GetSettings().moveWithTransform = true;
    TransformOf(&parent->GetGameObject()).SetPosition(Vector3f(10, 0, 0));
    Place(parent->GetStorage(), 0, Vector3f(1, 2, 3), Vector3f(0, 0, 0));
    parent->GetSubModule().subEmitters[4] = PPtr<ParticleSystem>(target);
    BeginAndUpdate(*parent);
    ASSERT_EQ(parent->GetState().spawnQueue.size(), 1u);
    const Vector3f p = parent->GetState().spawnQueue[0].position;
    EXPECT_NEAR(p.x, 11.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);
    parent->EndUpdate();
}

TEST_F(ParticleEventTest, DyingInACollisionFiresTheCollisionAndTheDeathSubEmitters)
{
    ParticleSystem* onCollision = MakeTarget("Collision", 1, 1);
    ParticleSystem* onDeath = MakeTarget("Death", 2, 2);
    ParticleSystem* parent = MakeParent(2, 1.0f);
    parent->GetSubModule().subEmitters[2] = PPtr<ParticleSystem>(onCollision);
    parent->GetSubModule().subEmitters[4] = PPtr<ParticleSystem>(onDeath);
    CollisionModule& collision = parent->GetCollisionModule();
    collision.enabled = true;
    // A loss of 1 takes the whole life at the first hit. Particle 0 falls 1 * 0.02 = 0.02 from a
    // height of 0.005 and so crosses the plane; particle 1 rests at 5 and ends up in slot 0 as the
    // survivor.
    SetCurveConstant(collision.m_EnergyLossOnCollision, 1.0f);
    collision.planes[0] = PPtr<Transform>(MakePlane("Ground", Vector3f(0, 0, 0)));
    ParticleStorage& storage = parent->GetStorage();
    Place(storage, 0, Vector3f(0, 0.005f, 0), Vector3f(0, -1, 0));
    Place(storage, 1, Vector3f(0, 5, 0), Vector3f(0, 0, 0));
    BeginAndUpdate(*parent);
    ASSERT_EQ(parent->GetParticleCount(), 1u);
    EXPECT_EQ(storage.positionY[0], 5.0f);
    std::vector<int32_t> kinds;
    for (const SpawnRequest& request : parent->GetState().spawnQueue)
    {
        kinds.push_back(request.kind);
        EXPECT_EQ(request.stepLength, 0.0001f);
        EXPECT_EQ(request.emissionTime, 0.0001f);
    }
    // One hit queues two requests, collision before death, and each target then spawns its own
    // burst: 1 and 2 particles.
    EXPECT_EQ(kinds, (std::vector<int32_t>{kSubEmitterCollision, kSubEmitterDeath}));
    parent->EndUpdate();
    EXPECT_EQ(onCollision->GetParticleCount(), 1u);
    EXPECT_EQ(onDeath->GetParticleCount(), 2u);
}

TEST_F(ParticleEventTest, ScriptedParticlesThatAreDeadGoWithoutRequestsOutsideAFrame)
{
    ParticleSystem* target = MakeTarget("Death", 1, 1);
    ParticleSystem* parent = MakeParent(0);
    parent->GetSubModule().subEmitters[4] = PPtr<ParticleSystem>(target);
    // Record 0 has run out (-1 s left), record 1 has 0.5 s of its 1 s left. SetParticles drops the
    // dead one at once, and with no step open it queues no death request.
    ParticleSystemParticle records[2] = {};
    records[0].startLifetime = 1.0f;
    records[0].remainingLifetime = -1.0f;
    records[1].startLifetime = 1.0f;
    records[1].remainingLifetime = 0.5f;
    parent->SetParticles(records, 2);
    EXPECT_EQ(parent->GetParticleCount(), 1u);
    EXPECT_TRUE(parent->GetState().spawnQueue.empty());
    EXPECT_EQ(target->GetParticleCount(), 0u);
}

TEST_F(ParticleEventTest, ABirthSubEmitterWaitsForItsStartDelayAndStopsAfterItsDuration)
{
    ParticleSystem* target = MakeTarget("Birth", 0, 0, 0);
    SetCurveConstant(target->GetEmissionModule().rate, 25.0f);
    // The target emits from 1.0 s to 1.5 s of a parent particle's life: the delay, then a single
    // run of 0.5 s. In the steps below, 9.9 percent of 10 s is 0.99 s and too early, 12 and 14 are
    // 1.2 s and 1.4 s and inside, 16 is 1.6 s and over.
    target->SetStartDelay(1.0f);
    target->GetSettings().looping = false;
    target->GetSettings().lengthInSec = 0.5f;
    ParticleSystem* parent = MakeParent(1);
    parent->GetSubModule().subEmitters[0] = PPtr<ParticleSystem>(target);
    SubEmitterTargets targets;
    parent->GetSubModule().GetTargets(targets);
    // Has to come before EmitOnBirth, as it sets up the accumulator that keeps fractions of a
    // particle between steps; FreeSubEmitters at the end is its counterpart.
    parent->PrepareSubEmitters(targets, false, 0.1f);
    PlaybackState& state = parent->GetState();
    ParticleStorage& storage = parent->GetStorage();
    ASSERT_EQ(storage.emitAccumulatorCount, 1);
    storage.emitAccumulator[0][0] = 0.0f;
    struct Step
    {
        float agePercent; // of a 10 s life
        bool emits;
    } steps[] = {{5.0f, false}, {9.9f, false}, {12.0f, true}, {14.0f, true}, {16.0f, false}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.agePercent);
        // EmitOnBirth goes by the age as it stands, so writing the age moves the clock. The queue
        // is emptied to count this step's requests alone.
        state.spawnQueue.clear();
        storage.age[0] = step.agePercent;
        SubModule::EmitOnBirth(parent->GetSettings(), state, storage, 0, 1, 0.1f);
        ASSERT_EQ(state.spawnQueue.size(), step.emits ? 1u : 0u);
        if (!step.emits)
            continue;
        const SpawnRequest& request = state.spawnQueue[0];
        EXPECT_EQ(request.kind, kSubEmitterBirth);
        // 25 per second over 0.1 s, the half carried over to the next step.
        EXPECT_GE(request.count, 2);
        EXPECT_NEAR(request.emissionTime, step.agePercent * 0.1f - 1.0f, 1e-5f);
        EXPECT_EQ(request.stepLength, 0.1f);
        EXPECT_EQ(request.carry, storage.emitAccumulator[0][0]);
    }
    parent->FreeSubEmitters();
}

TEST_F(ParticleEventTest, TriggerActionsOverTwoTests)
{
    // Update 1: 0 and 1 inside. Update 2: 0 stays, 1 leaves, 2 enters, 3 stays out.
    const float firstY[4] = {-1, -1, 1, 1};
    const float secondY[4] = {-1, 1, -1, 1};
    // In the four action columns 0 does nothing, 1 kills and 2 lists the particle's index. Telling
    // an exit needs the bit remembered from the last test. Enter kill runs without bits, so
    // particle 0, inside both times, is killed along with 2, which has just come in.
    struct Case
    {
        const char* name;
        int32_t inside, outside, enter, exit;
        bool bits;
        std::vector<uint32_t> insideList, outsideList, enterList, exitList;
        std::set<size_t> killed;
    } cases[] = {
        {"inside kill (the default)", 1, 0, 0, 0, false, {}, {}, {}, {}, {0, 2}},
        {"enter kill kills every inside particle", 0, 0, 1, 0, false, {}, {}, {}, {}, {0, 2}},
        {"outside kill", 0, 1, 0, 0, false, {}, {}, {}, {}, {1, 3}},
        {"exit kill", 0, 0, 0, 1, true, {}, {}, {}, {}, {1}},
        {"callbacks", 2, 2, 2, 2, true, {0, 2}, {1, 3}, {2}, {1}, {}},
        {"inside callback keeps no bits", 2, 0, 0, 0, false, {0, 2}, {}, {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = MakeCollider(4);
        system->GetCollisionModule().enabled = false;
        AddTriggerVolume(*system);
        TriggerModule& trigger = system->GetTriggerModule();
        trigger.inside = c.inside;
        trigger.outside = c.outside;
        trigger.enter = c.enter;
        trigger.exit = c.exit;
        PlaybackState& state = system->GetState();
        ParticleStorage& storage = system->GetStorage();
        trigger.ResolveColliders(state);
        ASSERT_EQ(state.triggerCollider2DCount, 1);
        for (const float* ys : {firstY, secondY})
        {
            for (size_t i = 0; i < 4; ++i)
            {
                Place(storage, i, Vector3f(float(i), ys[i], 0), Vector3f(0, 0, 0));
                // Kills of the first pass would otherwise remain: under inside kill, particle 1
                // dies in pass one and must not count in pass two. Update marks the dead by age
                // and removes none, so all four slots stay in place.
                storage.age[i] = 10.0f;
            }
            ClearTriggerLists(storage);
            trigger.Update(system->GetSettings(), state, storage, 0, 0.02f);
        }
        EXPECT_EQ(storage.triggerBitsEnabled, c.bits);
        EXPECT_EQ(std::vector<uint32_t>(storage.triggerInside.begin(), storage.triggerInside.end()), c.insideList);
        EXPECT_EQ(std::vector<uint32_t>(storage.triggerOutside.begin(), storage.triggerOutside.end()), c.outsideList);
        EXPECT_EQ(std::vector<uint32_t>(storage.triggerEnter.begin(), storage.triggerEnter.end()), c.enterList);
        EXPECT_EQ(std::vector<uint32_t>(storage.triggerExit.begin(), storage.triggerExit.end()), c.exitList);
        std::set<size_t> killed;
        for (size_t i = 0; i < 4; ++i)
            if (storage.age[i] >= 100.0f)
                killed.insert(i);
        EXPECT_EQ(killed, c.killed);
        Destroy(system);
    }
}

TEST_F(ParticleEventTest, WhenEveryTriggerColliderIsGoneTheInsideParticlesExitOnce)
{
    ParticleSystem* system = MakeCollider(3);
    system->GetCollisionModule().enabled = false;
    AddTriggerVolume(*system);
    TriggerModule& trigger = system->GetTriggerModule();
    // Ignored because the default for inside is to kill, which would get in the way of the exits.
    trigger.inside = kParticleTriggerIgnore;
    trigger.exit = kParticleTriggerCallback;
    PlaybackState& state = system->GetState();
    ParticleStorage& storage = system->GetStorage();
    Place(storage, 0, Vector3f(0, -1, 0), Vector3f(0, 0, 0));
    Place(storage, 1, Vector3f(1, 1, 0), Vector3f(0, 0, 0));
    Place(storage, 2, Vector3f(2, -1, 0), Vector3f(0, 0, 0));
    trigger.ResolveColliders(state);
    trigger.Update(system->GetSettings(), state, storage, 0, 0.02f);
    EXPECT_TRUE(storage.triggerExit.empty());
    // No particle moves; the volume goes instead. With no collider left, the next update lists 0
    // and 2, which were inside, as leaving and clears their bits, so the update after that has
    // none to report.
    m_Physics2D.triggerIDs.clear();
    trigger.ResolveColliders(state);
    EXPECT_EQ(state.triggerCollider2DCount, 0);
    trigger.Update(system->GetSettings(), state, storage, 0, 0.02f);
    EXPECT_EQ(std::vector<uint32_t>(storage.triggerExit.begin(), storage.triggerExit.end()),
              (std::vector<uint32_t>{0, 2}));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(storage.GetTriggerBit(i));
    ClearTriggerLists(storage);
    trigger.Update(system->GetSettings(), state, storage, 0, 0.02f);
    EXPECT_TRUE(storage.triggerExit.empty());
}

TEST_F(ParticleEventTest, TriggerKillsGoAfterTheMessageEveryFrameAndFireDeathSubEmitters)
{
    ParticleSystem* onDeath = MakeTarget("Death", 1, 1);
    ParticleSystem* system = MakeParent(2, 1.0f);
    system->GetSubModule().subEmitters[4] = PPtr<ParticleSystem>(onDeath);
    system->GetInitialModule().startLifetime.scalar = 100.0f;
    system->GetInitialModule().startLifetime.BuildOptimized();
    AddTriggerVolume(*system);
    ParticleStorage& storage = system->GetStorage();
    // The inside action is left at its default, kill: particle 0 at y = -1 dies, and particle 1
    // moves into slot 0.
    Place(storage, 0, Vector3f(0, -1, 0), Vector3f(0, 0, 0));
    Place(storage, 1, Vector3f(0, 1, 0), Vector3f(0, 0, 0));
    for (int frame = 0; frame < 3; ++frame)
    {
        AdvanceFrame(0.02);
        StartParticleFrame();
        FinishParticleFrame();
    }
    EXPECT_EQ(system->GetParticleCount(), 1u);
    EXPECT_EQ(storage.positionY[0], 1.0f);
    EXPECT_EQ(onDeath->GetParticleCount(), 1u);
    using R = ParticleMessageProbe::Received;
    // One message for each of the three frames, though a single particle is killed over the whole
    // run.
    EXPECT_EQ(ParticleMessageProbe::s_Received, (std::vector<R>(3, R{"OnParticleTrigger", "Parent", ""})));
    EXPECT_TRUE(storage.triggerInside.empty() && storage.triggerExit.empty());
}
