/*
 * Checks how a particle frame is started and finished: which systems stay listed, how time is cut
 * into steps, when jobs and graphics fences are waited on, and how collision budgets and job order
 * come about. Most tests build playing systems with a fixed particle count, run a frame or call
 * one step directly, then read the playback state, the storage or the shared update list. Several
 * plant a marker value such as 9 or -1 beforehand, so that a value left alone can be told from one
 * written again. The last tests feed extreme settings to emission and to whole frames.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#include <cmath>
#include <ctime>
#include <limits>

using namespace particle_test;

namespace
{
// Records the graphics fences waited on.
class FenceRecordingDevice : public FakeThreadableDevice
{
public:
    // Keeps order and repeats, so a test can tell one wait on a fence from two.
    void WaitOnCPUFence(CPUFence fence) override { waits.push_back(fence); }
    std::vector<CPUFence> waits;
};

class ParticleFrameTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        // The device is installed once the base fixture stands and removed only after the base has
        // torn down, so a fence wait during that teardown still reaches m_Device. Leaving it set
        // would keep a pointer to a member of a destroyed fixture.
        ParticleSystemTest::SetUp();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        ParticleSystemTest::TearDown();
        SetGfxDevice(nullptr);
    }
    void RunFrame(double dt)
    {
        AdvanceFrame(dt);
        StartParticleFrame();
        FinishParticleFrame();
    }
    // A playing system with count particles of lifetime 5 moving along z.
    ParticleSystem* PlayingSystem(size_t count = 4, const char* name = "Emitter")
    {
        ParticleSystem* system = MakeSystem(name);
        // With rate 0 the count stays what Emit adds, which the budget, sorting and estimate tests
        // rely on.
        system->GetEmissionModule().rate.scalar = 0.0f;
        system->GetEmissionModule().rate.BuildOptimized();
        system->Play(true);
        Emit(*system, count);
        return system;
    }

    FenceRecordingDevice m_Device;
};

TEST_F(ParticleFrameTest, AFrameWithoutTimePreparesNothingButTheFinishStillWaitsAndUnlists)
{
    ParticleSystem* running = PlayingSystem();
    // Stopped and without particles, this system has nothing left to simulate, yet it has to stay
    // listed until the finish.
    ParticleSystem* stopped = PlayingSystem(0, "Stopped");
    stopped->Stop();
    m_Time->SetTimeScale(0.0f);
    AdvanceFrame(0.1);
    ASSERT_EQ(m_Time->GetDeltaTime(), 0.0f);
    ParticleSystem::SetPendingGpuFence(7);
    // A marker: a frame start that prepared the system would replace the 9 with the emitter's real
    // position.
    running->GetState().previousEmitterPosition = Vector3f(9.0f, 9.0f, 9.0f);

    StartParticleFrame();
    EXPECT_TRUE(m_Device.waits.empty());
    EXPECT_FALSE(GetParticleUpdateList()->jobsInFlight);
    EXPECT_EQ(running->GetState().previousEmitterPosition.x, 9.0f);
    EXPECT_EQ(running->GetState().time, 0.0f);
    EXPECT_TRUE(stopped->IsListed());

    FinishParticleFrame();
    // The wait happens once and resets the pending fence to 0, the value that stands for no fence.
    EXPECT_EQ(m_Device.waits, std::vector<CPUFence>{7});
    EXPECT_EQ(GetParticleUpdateList()->pendingGpuFence, 0u);
    EXPECT_FALSE(stopped->IsListed());
    EXPECT_TRUE(running->IsListed());
}

TEST_F(ParticleFrameTest, OnlyAReleasingSyncWaitsOnTheGpuFence)
{
    ParticleSystem::SetPendingGpuFence(5);
    ParticleSystem::SyncJobs(false);
    EXPECT_TRUE(m_Device.waits.empty());
    ParticleSystem::SyncJobs(true);
    // The second releasing sync finds the fence already cleared and adds no wait, so the list
    // holds a single 5.
    ParticleSystem::SyncJobs(true);
    EXPECT_EQ(m_Device.waits, std::vector<CPUFence>{5});
    // The frame start releases the fence before any job changes particles.
    PlayingSystem();
    ParticleSystem::SetPendingGpuFence(6);
    AdvanceFrame(0.02);
    StartParticleFrame();
    EXPECT_EQ(m_Device.waits, (std::vector<CPUFence>{5, 6}));
    FinishParticleFrame();
}

TEST_F(ParticleFrameTest, FramesAreCutIntoEqualSubStepsOfAtMostThirtyMilliseconds)
{
    struct Case
    {
        bool fixedSteps;
        float s;
        float step;
    };
    // Without fixed steps the frame is divided by the smallest whole number that brings a step to
    // 0.03 s or less: 0.1 s needs four steps, 0.31 s needs eleven because ten would give 0.031 s.
    // With fixed steps the length is 0.02 s for this frame.
    const Case cases[] = {
        {false, 0.1f, 0.025f},         {false, 0.03f, 0.03f}, {false, 0.01f, 0.01f},
        {false, 0.31f, 0.31f / 11.0f}, {true, 0.1f, 0.02f},
    };
    ParticleSystem* system = PlayingSystem();
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(system->SubStepLength(c.fixedSteps, c.s), c.step) << c.s;

    // 0.1 s at speed 1: four steps of 0.025 s move a particle of speed 1 by 0.1.
    RunFrame(0.1);
    EXPECT_NEAR(system->GetState().time, 0.1f, 1e-6f);
    EXPECT_NEAR(system->GetStorage().positionZ[0], 0.1f, 1e-6f);
    // Age is a percentage of the lifetime: 0.1 s of 5 s is 2.
    EXPECT_NEAR(system->GetStorage().age[0], 2.0f, 1e-4f);
    EXPECT_NEAR(system->GetState().accumulatedTime, 0.0f, 1e-6f);
}

TEST_F(ParticleFrameTest, SpeedZeroFreezesTheSystemAndItsBounds)
{
    ParticleSystem* system = PlayingSystem();
    RunFrame(0.1);
    system->GetSettings().speed = 0.0f;
    const Vector3f boundsMax = system->GetState().boundsMax;
    const std::vector<unsigned char> before = StorageBytes(system->GetStorage());
    // Marker bounds: computing them again from the particles would overwrite the 7, so finding it
    // afterwards shows that the step was skipped and did not merely run with zero time.
    system->GetState().boundsMax = Vector3f(7.0f, 7.0f, 7.0f);
    RunFrame(0.1);
    EXPECT_EQ(StorageBytes(system->GetStorage()), before);
    EXPECT_NEAR(system->GetState().time, 0.1f, 1e-6f);
    EXPECT_EQ(system->GetState().boundsMax.x, 7.0f);
    // Confirms that the first frame, at normal speed, did compute bounds.
    EXPECT_NE(boundsMax.z, 0.0f);
}

TEST_F(ParticleFrameTest, MuchAccumulatedTimeIsCaughtUpInLongerStepsWithinTheCycle)
{
    struct Case
    {
        float accumulated;
        float previous;
        float length;
        float step;
    };
    // More than 10 s outstanding gives steps of 1 s, more than 5 s gives 0.2 s, and otherwise the
    // normal 0.03 s returns whatever the previous step was. Both limits are exclusive: 10.0 gives
    // 0.2 and 5.0 gives 0.03. A longer previous step of 2 s is kept at 30 s outstanding. The cycle
    // length caps the result, so a cycle of 0.5 s turns 1 s into 0.5 s.
    const Case cases[] = {
        {30.0f, 0.03f, 5.0f, 1.0f}, {10.5f, 1.0f, 5.0f, 1.0f}, {10.0f, 1.0f, 5.0f, 0.2f},
        {5.2f, 0.2f, 5.0f, 0.2f},   {5.0f, 0.2f, 5.0f, 0.03f}, {30.0f, 0.03f, 0.5f, 0.5f},
        {7.0f, 0.03f, 0.1f, 0.1f},  {30.0f, 2.0f, 5.0f, 2.0f}, {4.0f, 1.0f, 5.0f, 0.03f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CatchUpStepLength(c.accumulated, 0.03f, c.previous, c.length), c.step)
            << c.accumulated << " " << c.previous;

    // 30 s at once in a looping 5 s cycle: all of it is simulated but what
    // is shorter than a step.
    ParticleSystem* system = PlayingSystem(1);
    system->GetInitialModule().startLifetime.scalar = 100.0f;
    system->UpdateImmediate(false, false, 0, 30.0f);
    const PlaybackState& state = system->GetState();
    // Whole cycles plus the time within the current one give back the simulated time. The
    // tolerance of 0.05 leaves room for the remainder, which stays in accumulatedTime and is less
    // than one step.
    EXPECT_NEAR(state.loopCount * 5.0f + state.time, 30.0f, 0.05f);
    EXPECT_LT(state.accumulatedTime, 0.03f);
}

TEST_F(ParticleFrameTest, ANonLoopingSystemStopsInTheStepThatEndsItsRunAndThatStepEmitsNothing)
{
    struct Case
    {
        float timeBefore;
        bool stops;
    };
    // 0.98 + 0.03 passes the length of 1 s, 0.5 + 0.03 does not.
    for (const Case c : {Case{0.98f, true}, Case{0.5f, false}})
    {
        ParticleSystem* system = PlayingSystem(1);
        system->GetSettings().looping = false;
        system->GetSettings().lengthInSec = 1.0f;
        system->GetState().time = c.timeBefore;
        // Emitting writes the spacing into this slot even when no particle results, so a surviving
        // -1 proves that the emission step was not run.
        system->GetState().emissionState[0] = -1.0f;
        system->UpdateImmediate(false, false, 0, 0.03f);
        const PlaybackState& state = system->GetState();
        EXPECT_EQ(state.stopEmitting, c.stops) << c.timeBefore;
        EXPECT_EQ(state.emissionState[0] == -1.0f, c.stops) << c.timeBefore;
        if (c.stops)
        {
            // The time is clamped to the length and does not keep the overshoot of 0.01.
            EXPECT_EQ(state.time, 1.0f);
            EXPECT_TRUE(state.needRestart);
        }
        Destroy(system);
    }
}

TEST_F(ParticleFrameTest, ASystemRemovedAtTheFrameStartLeavesItsSlotToOneThatIsStillUpdated)
{
    ParticleSystem* lost = PlayingSystem(1, "Lost");
    ParticleSystem* second = PlayingSystem(1, "Second");
    ParticleSystem* moved = PlayingSystem(1, "Moved");
    GameObject* owner = &lost->GetGameObject();
    // Without its game object the system cannot be updated. The removal puts the last entry into
    // the freed slot 0, so the walk over the list must look at that slot again or "Moved" would
    // miss this frame.
    lost->SetGameObjectInternal(nullptr);
    RunFrame(0.03);
    EXPECT_EQ(Listed(), (std::vector<ParticleSystem*>{moved, second}));
    EXPECT_EQ(moved->GetListIndex(), 0);
    EXPECT_FALSE(lost->IsListed());
    EXPECT_EQ(lost->GetState().time, 0.0f);
    EXPECT_NEAR(second->GetState().time, 0.03f, 1e-6f);
    EXPECT_NEAR(moved->GetState().time, 0.03f, 1e-6f);
    // Gives the component its owner back, so that teardown finds the pair intact.
    lost->SetGameObjectInternal(owner);
}

TEST_F(ParticleFrameTest, WorldCollisionBudgetsAreSharedAndLowQualityQueriesOneFrameInFive)
{
    std::vector<ParticleSystem*> systems;
    for (size_t count : {10u, 50u, 80u})
    {
        ParticleSystem* system = PlayingSystem(count);
        CollisionModule& collision = system->GetCollisionModule();
        collision.enabled = true;
        collision.type = CollisionModule::kTypeWorld;
        collision.quality = kParticleCollisionMedium;
        systems.push_back(system);
    }
    // The budget of 100 is handed out until it is used up: 10 and 50 are met in full, which leaves
    // 40 for the system with 80 particles.
    ComputeCollisionBudgets(*GetParticleUpdateList(), 100);
    EXPECT_EQ(systems[0]->GetCollisionBudget(), 10);
    EXPECT_EQ(systems[1]->GetCollisionBudget(), 50);
    EXPECT_EQ(systems[2]->GetCollisionBudget(), 40);

    // High quality: every particle.
    systems[0]->GetCollisionModule().quality = kParticleCollisionHigh;
    systems[1]->GetCollisionModule().quality = kParticleCollisionLow;
    systems[2]->GetCollisionModule().enabled = false;
    std::vector<int32_t> high;
    std::vector<int32_t> low;
    for (int frame = 0; frame < 10; ++frame)
    {
        // Each call counts as one frame for the low quality turn, so no real frame has to run. The
        // turn comes on the fifth and tenth call and then covers all 50 particles; in between the
        // budget is 0.
        ComputeCollisionBudgets(*GetParticleUpdateList(), 100);
        high.push_back(systems[0]->GetCollisionBudget());
        low.push_back(systems[1]->GetCollisionBudget());
        EXPECT_EQ(systems[2]->GetCollisionBudget(), 0);
    }
    EXPECT_EQ(high, std::vector<int32_t>(10, 10));
    EXPECT_EQ(low, (std::vector<int32_t>{0, 0, 0, 0, 50, 0, 0, 0, 0, 50}));
}

TEST_F(ParticleFrameTest, CollisionSystemsAreCompleteWhenTheFrameStartReturns)
{
    ParticleSystem* colliding = PlayingSystem(2, "Colliding");
    colliding->GetCollisionModule().enabled = true;
    ParticleSystem* triggering = PlayingSystem(2, "Triggering");
    triggering->GetTriggerModule().enabled = true;
    PlayingSystem(2, "Plain");
    AdvanceFrame(0.03);
    StartParticleFrame();
    // The colliding and triggering systems may be read here because their group has been waited
    // for. The plain system's job may still be running, so its state is not touched before the
    // finish.
    EXPECT_TRUE(GetParticleUpdateList()->collisionGroupFence.IsClear());
    EXPECT_NEAR(colliding->GetState().time, 0.03f, 1e-6f);
    EXPECT_NEAR(triggering->GetState().time, 0.03f, 1e-6f);
    EXPECT_TRUE(GetParticleUpdateList()->jobsInFlight);
    FinishParticleFrame();
    EXPECT_FALSE(GetParticleUpdateList()->jobsInFlight);
}

TEST_F(ParticleFrameTest, JobArraysOfAtMost64AreSortedLargestFirst)
{
    std::vector<ParticleSystem*> systems;
    for (size_t count : {5u, 50u, 20u, 50u})
        systems.push_back(PlayingSystem(count));
    std::vector<JobDescription> jobs;
    for (ParticleSystem* system : systems)
        jobs.push_back({&ParticleSystem::UpdateJob, system});
    SortJobsByParticleCount(jobs.data(), jobs.size());
    std::vector<size_t> counts;
    for (const JobDescription& job : jobs)
        counts.push_back(static_cast<ParticleSystem*>(job.userData)->GetParticleCount());
    // The two systems of 50 particles tie, so the test compares counts and does not fix which of
    // them comes first.
    EXPECT_EQ(counts, (std::vector<size_t>{50, 50, 20, 5}));

    std::vector<JobDescription> many;
    // One job more than the limit of 64. The counts repeat as 5, 50, 20, 50, so a sort would
    // visibly change the order; the array must come back exactly as it was.
    for (int i = 0; i < 65; ++i)
        many.push_back({&ParticleSystem::UpdateJob, systems[static_cast<size_t>(i) % systems.size()]});
    const std::vector<JobDescription> before = many;
    SortJobsByParticleCount(many.data(), many.size());
    for (size_t i = 0; i < many.size(); ++i)
        EXPECT_EQ(many[i].userData, before[i].userData) << i;
}

TEST_F(ParticleFrameTest, StartDelayTimeAndBirthEstimateRules)
{
    struct DelayCase
    {
        float delay;
        float x;
        float delayAfter;
        float xAfter;
    };
    // The delay uses up step time first and only the rest is simulated: a delay of 0.25 s in a
    // step of 1 s leaves 0.75 s. If the delay is longer, the step is left with 0 and the delay
    // shrinks. A negative delay is left alone and takes no time away.
    const DelayCase delays[] = {
        {1.0f, 0.25f, 0.75f, 0.0f}, {0.25f, 1.0f, 0.0f, 0.75f}, {0.5f, 0.5f, 0.0f, 0.0f},
        {0.0f, 0.3f, 0.0f, 0.3f},   {-1.0f, 0.3f, -1.0f, 0.3f},
    };
    for (const DelayCase& c : delays)
    {
        float delay = c.delay;
        float x = c.x;
        ParticleSystem::ApplyStartDelay(delay, x);
        EXPECT_FLOAT_EQ(delay, c.delayAfter) << c.delay << " " << c.x;
        EXPECT_FLOAT_EQ(x, c.xAfter) << c.delay << " " << c.x;
    }

    ParticleSystem* system = PlayingSystem(3);
    PlaybackState& state = system->GetState();
    struct TimeCase
    {
        bool looping;
        float before;
        float g;
        float after;
        int32_t loops;
    };
    // A looping system wraps only when it goes past the end: 4.5 + 0.5 stays at 5. One call takes
    // off a single cycle, so 4 + 7 ends at 6 with one loop counted; steps therefore have to be no
    // longer than the cycle. A system that does not loop stops at 5.
    const TimeCase times[] = {
        {true, 4.5f, 1.0f, 0.5f, 1},
        {true, 4.5f, 0.5f, 5.0f, 0},
        {true, 4.0f, 7.0f, 6.0f, 1},
        {false, 4.5f, 1.0f, 5.0f, 0},
    };
    for (const TimeCase& c : times)
    {
        system->GetSettings().looping = c.looping;
        state.time = c.before;
        state.loopCount = 0;
        system->AdvanceTime(c.g);
        EXPECT_FLOAT_EQ(state.time, c.after) << c.before << " " << c.g;
        EXPECT_EQ(state.loopCount, c.loops) << c.before << " " << c.g;
    }

    // No emission: the count once per pass, plus the count, plus 5.
    system->GetSettings().looping = true;
    state.time = 0.0f;
    EXPECT_EQ(system->EstimateBirths(false, 0.03f), 3u + 3u + 5u);
    // Fixed steps of 0.02 s in 0.05 s: two passes.
    EXPECT_EQ(system->EstimateBirths(true, 0.05f), 3u + 2u * 3u + 5u);
    system->GetSettings().speed = 0.0f;
    EXPECT_EQ(system->EstimateBirths(false, 0.03f), 0u);
    // Rate 1000 for 0.03 s: about 30 births in the one pass, the module's
    // generator and the state's carry untouched.
    system->GetSettings().speed = 1.0f;
    system->GetEmissionModule().rate.scalar = 1000.0f;
    system->GetEmissionModule().rate.BuildOptimized();
    // The estimate must work on copies. If it advanced the real generator or the carry, the step
    // that follows would emit something other than what was estimated.
    const GlobalRandomState random = system->GetEmissionModule().random.state;
    const size_t births = system->EstimateBirths(false, 0.03f);
    // One pass with b births gives 2 * (3 + b) + 5. Either 29 or 30 is accepted for b, as rounding
    // may put 1000 * 0.03 just below 30, so the result lies between 69 and 71.
    EXPECT_GE(births, 2u * (3u + 29u) + 5u);
    EXPECT_LE(births, 2u * (3u + 30u) + 5u);
    EXPECT_EQ(system->GetEmissionModule().random.state.w, random.w);
    EXPECT_EQ(state.emissionState[1], 0.0f);
}

TEST_F(ParticleFrameTest, TheListGeneratorIsSeededFromTheWallClock)
{
    // The clock is read on both sides of the construction because the second may change in
    // between.
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    ParticleUpdateList list;
    const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    const GlobalRandomState& state = list.generator.state;
    const uint32_t s = state.x;
    EXPECT_TRUE(s == before || s == after);
    // Each word is the one before it times 1812433253 plus 1, modulo 2^32. The factors for z and w
    // are that rule multiplied out in terms of s; a seed of 0 would give 0, 1, 1812433254 and
    // 1900727103.
    EXPECT_EQ(state.y, s * 1812433253u + 1u);
    EXPECT_EQ(state.z, s * 88293849u + 1812433254u);
    EXPECT_EQ(state.w, s * 1790253981u + 1900727103u);
    EXPECT_EQ(list.systems.capacity(), 32u);
}

TEST_F(ParticleFrameTest, ALoadedSceneIsAdvancedOnceByTheSceneLoadCallback)
{
    ParticleSystem* system = PlayingSystem(1);
    AdvanceFrame(0.03);
    // The callback has to finish the frame it starts: the time moves by one delta and no jobs are
    // left in flight.
    GlobalCallbacks::Get().didLoadLevel.Invoke();
    EXPECT_NEAR(system->GetState().time, 0.03f, 1e-6f);
    EXPECT_FALSE(GetParticleUpdateList()->jobsInFlight);
}

TEST_F(ParticleFrameTest, TheFinishAnnouncesAReadScaleChangeAndKeepsTheDestructionFlag)
{
    ParticleSystem* system = PlayingSystem(1);
    system->GetGameObject().AddComponentInternal(
        static_cast<Component*>(Object::Produce(RecordingComponent::kClassID)));
    system->GetState().scalingChanged = true;
    // The order matters: the first pass uses up the change set above, the second shows that it is
    // not announced again. Running with the flag on and then off also shows that the finish puts
    // back the value it found, and leaves it off for later tests.
    for (bool refused : {true, false})
    {
        // Drops deliveries recorded so far, so that only those of the coming frame are compared.
        Take();
        SetDisableImmediateDestruction(refused);
        RunFrame(0.03);
        EXPECT_EQ(GetDisableImmediateDestruction(), refused);
        const std::vector<Delivery> changes = Take("OnTransformChanged");
        // Announced once, after the update that followed the read.
        if (refused)
            EXPECT_EQ(changes, (std::vector<Delivery>{{"OnTransformChanged", "Emitter", ChangeScale}}));
        else
            EXPECT_TRUE(changes.empty());
        EXPECT_FALSE(system->GetState().scalingChanged);
    }
}

TEST(EmissionModule, CountsOfExtremeSettingsStayInRange)
{
    struct Case
    {
        float rate;
        int32_t burstMin;
        int32_t burstMax;
        int32_t total;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A huge rate saturates at INT32_MAX and NaN counts as nothing. A burst of INT32_MAX has to
    // pass through unchanged. The last row is the ordinary sum: 10 per second for 0.1 s is 1, plus
    // a burst of 30.
    const Case cases[] = {
        {1e30f, 0, 0, INT32_MAX},
        {nan, 0, 0, 0},
        {0.0f, INT32_MAX, INT32_MAX, INT32_MAX},
        {0.0f, INT32_MIN, INT32_MAX, INT32_MIN},
        {10.0f, 30, 30, 31},
    };
    for (const Case& c : cases)
    {
        EmissionModule emission;
        emission.rate.scalar = c.rate;
        emission.rate.BuildOptimized();
        emission.m_BurstCount = 4;
        for (int i = 0; i < 4; ++i)
        {
            emission.burstMinCounts[i] = c.burstMin;
            emission.burstMaxCounts[i] = c.burstMax;
        }
        // Only slot 0 may fire. A time of 9 lies outside the window from 0 to 0.1 and beyond the
        // cycle of 5, so the expected totals contain one burst, not four.
        emission.burstTimes[1] = emission.burstTimes[2] = emission.burstTimes[3] = 9.0f;
        float state[2] = {0.0f, 0.0f};
        const EmissionModule::Counts counts = emission.Emit(state, Vector3f(0, 0, 0), 0.0f, 0.1f, 0.1f, 5.0f);
        // The widest draw may give any count; it only must not overflow.
        if (c.burstMin != INT32_MIN)
            EXPECT_EQ(counts.total, c.total) << c.rate << " " << c.burstMin;
        // The carry has to stay a proper fraction even after an infinite-looking or NaN rate, or
        // it would spoil the counts of later steps.
        EXPECT_GE(state[1], 0.0f);
        EXPECT_LT(state[1], 1.0f);
    }
}

TEST_F(ParticleFrameTest, ExtremeSpeedsAndCycleLengthsNeverHangAFrame)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {1e30f, nan, 100000.0f, std::numeric_limits<float>::infinity()};
    for (float speed : values)
    {
        for (float length : values)
        {
            ParticleSystem* system = PlayingSystem(4);
            system->GetSettings().speed = speed;
            system->GetSettings().lengthInSec = length;
            // The raw values pass through the consistency check before any update uses them.
            system->GetSettings().CheckConsistency();
            // Returning at all is the main result here: a step count that grew with speed, or a
            // cycle that never advanced, would keep this call or the next frame running.
            system->UpdateImmediate(false, false, 0, 0.1f);
            RunFrame(0.1);
            // A system may leave the list only once it has no particles.
            EXPECT_TRUE(system->IsListed() || system->GetParticleCount() == 0) << speed << " " << length;
            Destroy(system);
        }
    }
}
} // namespace
