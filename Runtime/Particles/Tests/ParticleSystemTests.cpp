/*
 * Checks the particle system component from play to removal, then its stored layouts, the reading
 * of old data and its installation as an engine module. Most fixture tests follow one path: make a
 * system with play on awake off, change its modules, call Play, add particles straight into the
 * storage with Emit, and look at the playback state. Tests that need simulation move the
 * hand-driven clock with AdvanceFrame and then call StartParticleFrame and FinishParticleFrame, in
 * that order. What links the steps is the shared update list, which Play joins and which a
 * finished, deactivated or destroyed system leaves. The last test does without the fixture, builds
 * its own runtime and has to clear the global registrations it makes.
 */
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Core/Modules/ParticleSystemInterface.h"
#include "Runtime/Objects/ObjectTypeTree.h"
#include "Runtime/Particles/ParticlesInstall.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTransferSupport.h"
#include "Runtime/Scripting/ModuleList.h"
#include "Runtime/Scripting/RegisterBindings.h"

#include <climits>
#include <cmath>

using namespace particle_test;

namespace
{
using ParticleSystemComponentTest = ParticleSystemTest;

// Play has two ways to be refused here: the component has no game object at all, or it has one
// that is not active. Both must leave the system neither playing nor listed, because a listed
// system is picked up by the frame update.
TEST_F(ParticleSystemComponentTest, PlayNeedsAnActiveGameObject)
{
    // Produced directly by class ID, so no game object owns it. That is also why it is destroyed
    // as a single object below: the fixture's Destroy starts from the game object.
    auto* loose = static_cast<ParticleSystem*>(Object::Produce(ParticleSystem::kClassID));
    loose->Play(true);
    EXPECT_FALSE(loose->IsPlaying());
    EXPECT_FALSE(loose->IsListed());
    DestroySingleObject(loose);

    ParticleSystem* inactive = MakeSystem("Inactive", false);
    inactive->Play(true);
    EXPECT_FALSE(inactive->IsPlaying());
    EXPECT_FALSE(inactive->IsListed());
    EXPECT_TRUE(Listed().empty());
}

// Activation lists a system for either of two reasons: it plays on awake, or it already holds
// particles that still have to be simulated.
TEST_F(ParticleSystemComponentTest, ActivationPlaysOnAwakeAndListsAStoppedSystemWithParticles)
{
    // Play on awake is left at its default here, unlike in MakeSystem, which turns it off before
    // the object is activated.
    GameObject* playing = MakeGameObject("PlayOnAwake", {ParticleSystem::kClassID});
    auto* played = static_cast<ParticleSystem*>(playing->QueryComponentExactClassID(ParticleSystem::kClassID));
    EXPECT_TRUE(played->IsPlaying());
    EXPECT_TRUE(played->IsListed());

    // The particles are added while the object is still inactive, so it is the activation that
    // finds them and lists the system without playing it. The list keeps the order of activation:
    // played first, quiet second.
    ParticleSystem* quiet = MakeSystem("Quiet", false);
    Emit(*quiet, 2);
    quiet->GetGameObject().Activate();
    EXPECT_FALSE(quiet->IsPlaying());
    EXPECT_TRUE(quiet->IsListed());
    EXPECT_EQ(Listed(), (std::vector<ParticleSystem*>{played, quiet}));
}

// Play on a system that is already playing starts the run over but leaves the living particles
// alone and adds no second list entry.
TEST_F(ParticleSystemComponentTest, EveryPlayWithoutPrewarmRestartsTheRunAndListsTheSystemOnce)
{
    ParticleSystem* system = MakeSystem();
    system->GetSettings().autoRandomSeed = true;
    system->Play(true);
    Emit(*system, 5);
    // This seed is the one drawn by the first Play, so the three collected values come from three
    // Play calls. The clock stands still between them, so a seed taken from the frame time alone
    // would repeat.
    std::vector<int32_t> seeds{system->GetSettings().randomSeed};
    for (int run = 0; run < 2; ++run)
    {
        // The state is filled with nonzero values before each Play. Without that the zero checks
        // would also pass if Play reset nothing.
        PlaybackState& state = system->GetState();
        state.time = 1.5f;
        state.loopCount = 3;
        state.accumulatedTime = 0.25f;
        state.emissionState[0] = 0.5f;
        state.emissionState[1] = 0.75f;
        system->Play(true);
        EXPECT_EQ(state.time, 0.0f);
        EXPECT_EQ(state.loopCount, 0);
        EXPECT_EQ(state.accumulatedTime, 0.0f);
        EXPECT_EQ(state.emissionState[0], 0.0f);
        EXPECT_EQ(state.emissionState[1], 0.0f);
        EXPECT_TRUE(state.needRestart);
        seeds.push_back(system->GetSettings().randomSeed);
    }
    EXPECT_NE(seeds[0], seeds[1]);
    EXPECT_NE(seeds[1], seeds[2]);
    // The five particles from before the loop survive both restarts. Emptying the storage is the
    // task of Clear, not of Play.
    EXPECT_EQ(system->GetParticleCount(), 5u);
    EXPECT_EQ(Listed(), std::vector<ParticleSystem*>{system});
    EXPECT_EQ(system->GetListIndex(), 0);
}

// Compares whole storage arrays byte for byte, so a single random draw that is made in another
// order or from another state fails the test.
TEST_F(ParticleSystemComponentTest, AFixedSeedGivesIdenticalRuns)
{
    ParticleSystem* system = MakeSystem();
    InitialModule& initial = system->GetInitialModule();
    // Size and colour are made random on purpose: with constant values two runs would match
    // whatever the seed did. The colour's lower end is zero in all channels to give the draw room
    // to vary.
    initial.startSize.minMaxState = kMinMaxCurveRandomBetweenConstants;
    // The curve is evaluated through a prepared form, so it has to be rebuilt after its mode or
    // scalar is changed by hand.
    initial.startSize.BuildOptimized();
    initial.startColor.minMaxState = kMinMaxGradientRandomBetweenColors;
    initial.startColor.minColor = ColorRGBA32(0, 0, 0, 0);
    system->GetSettings().autoRandomSeed = false;
    system->GetSettings().randomSeed = 1234;
    std::vector<std::vector<unsigned char>> runs;
    for (int run = 0; run < 2; ++run)
    {
        system->Play(true);
        Emit(*system, 16);
        runs.push_back(StorageBytes(system->GetStorage()));
        system->Stop();
        // Emit appends behind the particles that are there, and Play keeps them. Without this
        // Clear the second run would hold 32 particles instead of 16 and the byte arrays could not
        // be equal.
        system->Clear(3);
    }
    EXPECT_EQ(system->GetSettings().randomSeed, 1234);
    EXPECT_EQ(runs[0], runs[1]);
}

// Stop depends on the particle count. An empty system stops playing at once, while one with living
// particles keeps playing with stopEmitting set until the last particle has died.
TEST_F(ParticleSystemComponentTest, StopClearsAnEmptySystemAndLetsLivingParticlesFinish)
{
    ParticleSystem* empty = MakeSystem("Empty");
    ParticleSystem* living = MakeSystem("Living");
    // Only the particles made here live: neither system emits of its own.
    for (ParticleSystem* system : {empty, living})
    {
        system->GetEmissionModule().rate.scalar = 0.0f;
        system->GetEmissionModule().rate.BuildOptimized();
    }
    empty->Play(true);
    living->Play(true);
    Emit(*living, 3);
    AdvanceFrame(0.1);
    StartParticleFrame();
    FinishParticleFrame();
    // Taken after a frame in which emission did run. It is compared with the marker value further
    // down.
    const float spacing = living->GetState().emissionState[0];

    empty->Stop();
    living->Stop();
    EXPECT_FALSE(empty->IsPlaying());
    // Stop does not take the system off the list. The next frame update does that, as the check
    // after the second frame shows.
    EXPECT_TRUE(empty->IsListed());
    EXPECT_TRUE(living->IsPlaying());
    EXPECT_TRUE(living->GetState().stopEmitting);

    // A marker that survives only if the emission step is skipped for a system that is stopping.
    living->GetState().emissionState[0] = -1.0f;
    AdvanceFrame(0.1);
    StartParticleFrame();
    FinishParticleFrame();
    EXPECT_FALSE(empty->IsListed());
    EXPECT_TRUE(living->IsListed());
    EXPECT_EQ(living->GetParticleCount(), 3u);
    // The emission was not asked for a count.
    EXPECT_EQ(living->GetState().emissionState[0], -1.0f);
    // Shows that the marker differs from what the emission really left behind. If both were -1,
    // the check above would prove nothing.
    EXPECT_NE(spacing, -1.0f);

    // Lifetime 5: the particles die and the system leaves the list.
    for (int frame = 0; frame < 20 && living->IsListed(); ++frame)
    {
        // At most 20 frames of 0.3 s give 6 s, more than the lifetime of 5 s, so the particles
        // must die within the loop. The bound also keeps the test from hanging if the system stays
        // listed.
        AdvanceFrame(0.3);
        StartParticleFrame();
        FinishParticleFrame();
    }
    EXPECT_EQ(living->GetParticleCount(), 0u);
    EXPECT_FALSE(living->IsListed());
    EXPECT_FALSE(living->IsPlaying());
}

// Clear removes the particles but leaves the playing state alone, so the run continues and the
// system stays listed although it is empty for a moment.
TEST_F(ParticleSystemComponentTest, ClearOnAPlayingSystemEmptiesItAndEmissionGoesOn)
{
    ParticleSystem* system = MakeSystem();
    system->Play(true);
    Emit(*system, 8);
    system->Clear(3);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_TRUE(system->IsPlaying());
    // Play has put emissionState back to zero, so a value above zero after this frame comes from
    // emission that ran after the Clear.
    AdvanceFrame(0.1);
    StartParticleFrame();
    FinishParticleFrame();
    // Rate 10 over 0.1 s: one particle's worth asked of the emission.
    EXPECT_GT(system->GetState().emissionState[0], 0.0f);
    EXPECT_TRUE(system->IsListed());
}

// For a sub emitter Play sets the playing and restart flags and lists the system. It leaves the
// time and the seed as they are, unlike the full restart of an ordinary system.
TEST_F(ParticleSystemComponentTest, APlayedSubEmitterIsOnlyFlaggedAndListed)
{
    ParticleSystem* system = MakeSystem();
    PlaybackState& state = system->GetState();
    state.isSubEmitter = true;
    state.time = 2.0f;
    state.needRestart = false;
    const int32_t seed = system->GetSettings().randomSeed;
    system->Play(true);
    EXPECT_TRUE(state.playing);
    EXPECT_TRUE(state.needRestart);
    EXPECT_TRUE(system->IsListed());
    EXPECT_EQ(state.time, 2.0f);
    EXPECT_EQ(system->GetSettings().randomSeed, seed);
    // A second Play, now on a listed and playing sub emitter, must not rewind the time either.
    state.time = 3.0f;
    system->Play(true);
    EXPECT_EQ(state.time, 3.0f);
}

// The chain is Top, Middle, Gap, BelowGap, with Moved and MovedChild hung below Middle during the
// test. Gap has no particle system and so cuts the chain in both directions: for the flag going
// down and for the root search going up.
TEST_F(ParticleSystemComponentTest, ReparentingSpreadsTheTopSystemsPlayOnAwakeDownTheChain)
{
    GameObject* top = MakeGameObject("Top", {ParticleSystem::kClassID});
    GameObject* middle = MakeChild("Middle", top, {ParticleSystem::kClassID});
    GameObject* gap = MakeChild("Gap", middle);
    GameObject* belowGap = MakeChild("BelowGap", gap, {ParticleSystem::kClassID});
    GameObject* moved = MakeGameObject("Moved", {ParticleSystem::kClassID});
    GameObject* movedChild = MakeChild("MovedChild", moved, {ParticleSystem::kClassID});
    auto systemOf = [](GameObject* g)
    { return static_cast<ParticleSystem*>(g->QueryComponentExactClassID(ParticleSystem::kClassID)); };
    // The flags are set after the hierarchy is complete, so that the SetParent call below is the
    // one step left that can change them.
    systemOf(top)->GetSettings().playOnAwake = false;
    for (GameObject* g : {middle, belowGap, moved, movedChild})
        systemOf(g)->GetSettings().playOnAwake = true;

    // The call touches Moved, yet Middle changes as well: the flag is taken from the topmost
    // system of the chain and carried down from there, not just from the new parent.
    TransformOf(moved).SetParent(&TransformOf(middle), KeepLocalPose);

    EXPECT_FALSE(systemOf(top)->GetSettings().playOnAwake);
    EXPECT_FALSE(systemOf(middle)->GetSettings().playOnAwake);
    EXPECT_FALSE(systemOf(moved)->GetSettings().playOnAwake);
    EXPECT_FALSE(systemOf(movedChild)->GetSettings().playOnAwake);
    // A child without a system ends the descent.
    EXPECT_TRUE(systemOf(belowGap)->GetSettings().playOnAwake);
    // The search climbs from MovedChild through Moved and Middle to Top. From BelowGap the next
    // object up is Gap, which has no system, so BelowGap is its own root.
    EXPECT_EQ(systemOf(movedChild)->FindRootSystem(), systemOf(top));
    EXPECT_EQ(systemOf(belowGap)->FindRootSystem(), systemOf(belowGap));
}

// A system that was culled is brought up to date when its renderer is seen again. A looping run
// drops the whole loops and simulates the rest; a run without looping that is long over is ended
// instead.
TEST_F(ParticleSystemComponentTest, ACulledSystemSeenAgainCatchesUpOrEnds)
{
    struct Case
    {
        bool looping;
        // Seconds between the culling and the moment the system is seen again.
        double elapsed;
        bool ended;
        // Expected playback time after catching up. It is not checked for a case that ends.
        float time;
    };
    const Case cases[] = {
        {true, 100.25, false, 0.25f}, // 100.25 mod 5
        {true, 102.5, false, 2.5f},   // 102.5 mod 5
        {false, 3.0, false, 3.0f},    // within the run
        {false, 100.0, true, 0.0f},   // run and particles over
    };
    for (const Case& c : cases)
    {
        ParticleSystem* system = MakeSystem();
        system->GetSettings().looping = c.looping;
        // Emission is off so that the two particles made below stay the only ones and the count
        // can be checked exactly.
        system->GetEmissionModule().enabled = false;
        system->Play(true);
        Emit(*system, 2);
        PlaybackState& state = system->GetState();
        state.culled = true;
        // The cull time is moved into the past instead of advancing the clock, so no frame runs in
        // between and the catch-up has to cover the whole gap by itself.
        state.cullTime = m_Time->GetCurTime() - c.elapsed;
        system->OnRendererBecameVisible();
        EXPECT_FALSE(state.culled);
        if (c.ended)
        {
            // After 100 s a run of 5 s with particles of 5 s lifetime has nothing left, so the
            // catch-up empties and stops the system.
            EXPECT_EQ(system->GetParticleCount(), 0u) << c.elapsed;
            EXPECT_FALSE(system->IsPlaying()) << c.elapsed;
            EXPECT_TRUE(state.stopEmitting) << c.elapsed;
        }
        else
        {
            EXPECT_TRUE(system->IsPlaying()) << c.elapsed;
            EXPECT_TRUE(system->IsListed()) << c.elapsed;
            // The tolerance is a little more than one 0.02 s step, because the catch-up advances
            // in whole steps and may land beside the exact time.
            EXPECT_NEAR(state.time, c.time, 0.03f) << c.elapsed;
            // Fixed steps of 0.02 s: the particles aged by the same time.
            ASSERT_EQ(system->GetParticleCount(), 2u);
            // Age is stored on a scale where 100 is the full lifetime, so a lifetime of 5 s makes
            // 20 per second. For 102.5 s the remainder is 2.5 s and the age 50; for 3 s it is 60.
            // The allowance of 0.6 equals 0.03 s, as for the time above.
            EXPECT_NEAR(system->GetStorage().age[0], std::fmod(c.elapsed, 5.0) * 20.0, 0.6) << c.elapsed;
            EXPECT_FALSE(state.needRestart) << c.elapsed;
        }
        Destroy(system);
    }
}

// SetParticles bounds each remaining lifetime by the start lifetime and drops records whose
// lifetime is used up. It works on the caller's array, so the caller sees the lowered value.
TEST_F(ParticleSystemComponentTest, SetParticlesBoundsRemainingLifetimeAndDropsTheDead)
{
    ParticleSystem* system = MakeSystem();
    ParticleSystemParticle records[3] = {};
    for (ParticleSystemParticle& r : records)
    {
        r.startLifetime = 2.0f;
        r.startSize[0] = r.startSize[1] = r.startSize[2] = 1.0f;
    }
    records[0].remainingLifetime = 5.0f; // above the start lifetime
    records[0].position.x = 1.0f;
    records[1].remainingLifetime = -1.0f; // dead
    records[1].position.x = 2.0f;
    records[2].remainingLifetime = 0.5f;
    records[2].position.x = 3.0f;
    // One axis larger than the others, to show that the size recorded below looks beyond the first
    // axis.
    records[2].startSize[1] = 4.0f;
    system->SetParticles(records, 3);
    // The caller's record holds the lowered lifetime too.
    EXPECT_EQ(records[0].remainingLifetime, 2.0f);
    ASSERT_EQ(system->GetParticleCount(), 2u);
    ParticleSystemParticle out[3] = {};
    // The buffer has room for three, but the return value counts the particles really written.
    ASSERT_EQ(system->GetParticles(out, 3), 2u);
    EXPECT_EQ(out[0].position.x, 1.0f);
    EXPECT_FLOAT_EQ(out[0].remainingLifetime, 2.0f);
    // The last particle took the dead one's slot.
    EXPECT_EQ(out[1].position.x, 3.0f);
    EXPECT_FLOAT_EQ(out[1].remainingLifetime, 0.5f);
    EXPECT_TRUE(system->GetState().proceduralSuspended);
    // The largest start size on any axis of the given records, here the 4 on the second axis of
    // the last one.
    EXPECT_EQ(system->GetState().maxScriptedSize, 4.0f);
}

// Checks how much storage is reserved when a system is listed: rate times lifetime plus the
// largest group of bursts, held below maxNumParticles and 50000, then rounded up to a multiple of
// 64. So 10 x 5 = 50 reserves 64, a cap of 20 still reserves 64, and 50000 reserves 782 x 64 =
// 50048.
TEST_F(ParticleSystemComponentTest, ListingReservesTheExpectedCountWithinTheCaps)
{
    struct Case
    {
        const char* what;
        float rate;
        float lifetime;
        int32_t maxParticles;
        std::vector<std::pair<float, int32_t>> bursts;
        size_t reserved;
    };
    // In the burst cases the largest group counts, not the sum. Burst windows gives 30, 50 and 40,
    // so 50 becomes 64. With the rate it is 10 + (60 + 20) = 90, which becomes 128. The two huge
    // cases pass the range of a 32-bit count, so the limit has to be applied before the value is
    // narrowed to an integer.
    const Case cases[] = {
        {"defaults: 10 x 5", 10.0f, 5.0f, 1000, {}, 64},
        {"cap 20", 10.0f, 5.0f, 20, {}, 64},
        {"50000 cap", 1000.0f, 100.0f, 100000, {}, 50048},
        {"nothing expected", 0.0f, 5.0f, 1000, {}, 0},
        {"one burst", 0.0f, 1.0f, 1000, {{0.0f, 100}}, 128},
        // Windows of one lifetime: {0, 0.5} and {0.5, 1.5}; {3} alone.
        {"burst windows", 0.0f, 1.0f, 1000, {{0.0f, 10}, {0.5f, 20}, {1.5f, 30}, {3.0f, 40}}, 64},
        {"burst windows plus rate", 10.0f, 1.0f, 1000, {{0.0f, 60}, {0.5f, 20}, {1.5f, 30}, {3.0f, 40}}, 128},
        {"huge stored bursts", 0.0f, 1.0f, 100000, {{0.0f, INT32_MAX}, {0.0f, INT32_MAX}, {0.0f, INT32_MAX}}, 50048},
        {"huge rate", 1e30f, 1e5f, 100000, {}, 50048},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* system = MakeSystem();
        system->GetEmissionModule().rate.scalar = c.rate;
        system->GetEmissionModule().rate.BuildOptimized();
        system->GetInitialModule().startLifetime.scalar = c.lifetime;
        system->GetInitialModule().startLifetime.BuildOptimized();
        system->GetInitialModule().maxNumParticles = c.maxParticles;
        EmissionModule& emission = system->GetEmissionModule();
        // The stored layout has four burst slots, so a case can list at most four bursts.
        emission.m_BurstCount = static_cast<int32_t>(c.bursts.size());
        for (size_t i = 0; i < c.bursts.size(); ++i)
        {
            emission.burstTimes[i] = c.bursts[i].first;
            emission.burstMinCounts[i] = emission.burstMaxCounts[i] = c.bursts[i].second;
        }
        // Play lists the system, and the listing reserves the storage. No particle exists yet, so
        // the capacity comes from the estimate alone.
        system->Play(true);
        EXPECT_EQ(system->GetStorage().GetCapacity(), c.reserved) << c.what;
        Destroy(system);
    }
    EmissionModule emission;
    emission.m_BurstCount = 3;
    const float times[] = {0.0f, 0.5f, 1.5f};
    const int32_t counts[] = {10, 20, 30};
    for (int i = 0; i < 3; ++i)
    {
        emission.burstTimes[i] = times[i];
        // Only the maximum counts are set, because the estimate has to cover the largest number a
        // burst can give.
        emission.burstMaxCounts[i] = counts[i];
    }
    // Both ends of a window count. With length 1 the window from 0.5 to 1.5 holds 20 + 30 = 50;
    // with length 2 all three bursts fit, giving 60; with 0.1 each burst stands alone and the
    // largest is 30.
    EXPECT_EQ(ParticleSystem::LargestBurstWindow(emission, 1.0f), 50);
    EXPECT_EQ(ParticleSystem::LargestBurstWindow(emission, 2.0f), 60);
    EXPECT_EQ(ParticleSystem::LargestBurstWindow(emission, 0.1f), 30);
}

// A reset restores the module and setting defaults and draws a new seed. It also tries to add a
// renderer, and a failure there gives one plain log line instead of stopping the reset.
TEST_F(ParticleSystemComponentTest, ResetFromContextLogsAFailedRendererAddAndDrawsANewSeed)
{
    ParticleSystem* system = MakeSystem();
    // This and the length are moved off their defaults of 1000 and 5 so that the reset becomes
    // visible.
    system->GetInitialModule().maxNumParticles = 7;
    system->GetSettings().lengthInSec = 9.0f;
    const int32_t seed = system->GetSettings().randomSeed;
    // Capturing starts right before the call, so messages from the setup are not counted.
    LogCapture log;
    system->ResetFromContext();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].kind, ConsoleKindFromMode(kLogModeLog));
    EXPECT_NE(log.lines()[0].text.find("component"), std::string::npos);
    EXPECT_EQ(system->GetInitialModule().maxNumParticles, 1000);
    EXPECT_EQ(system->GetSettings().lengthInSec, 5.0f);
    EXPECT_NE(system->GetSettings().randomSeed, seed);
}

// The parent scales by 2 and the child by (3, 1, 1), so the full scale is (6, 2, 2) and the
// child's own is (3, 1, 1). Each mode decides which of these enters the emitter matrix and which
// goes to the shape.
TEST_F(ParticleSystemComponentTest, TheEmitterMatrixFollowsTheScalingMode)
{
    GameObject* parent = MakeGameObject("Parent");
    TransformOf(parent).SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    GameObject* child = MakeChild("Child", parent, {ParticleSystem::kClassID});
    TransformOf(child).SetLocalScale(Vector3f(3.0f, 1.0f, 1.0f));
    TransformOf(child).SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    auto* system = static_cast<ParticleSystem*>(child->QueryComponentExactClassID(ParticleSystem::kClassID));
    struct Case
    {
        int32_t mode;
        Vector3f axisLengths;
        Vector3f shapeScale;
        Vector3f emitterScale;
    };
    // Mode 0 puts the full scale in the matrix, mode 1 only the child's own. Mode 2 keeps the
    // matrix free of scale and hands the full scale to the shape. Mode 7 is out of range and has
    // to act like mode 2.
    const Case cases[] = {
        {0, {6, 2, 2}, {1, 1, 1}, {6, 2, 2}},
        {1, {3, 1, 1}, {1, 1, 1}, {3, 1, 1}},
        {2, {1, 1, 1}, {6, 2, 2}, {1, 1, 1}},
        {7, {1, 1, 1}, {6, 2, 2}, {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        system->GetSettings().scalingMode = c.mode;
        system->UpdateEmitterMatrix();
        const PlaybackState& s = system->GetState();
        EXPECT_NEAR(Magnitude(s.localToWorld.GetAxisX()), c.axisLengths.x, 1e-5f) << c.mode;
        EXPECT_NEAR(Magnitude(s.localToWorld.GetAxisY()), c.axisLengths.y, 1e-5f) << c.mode;
        // The position does not depend on the mode: the child's offset of 1 is still scaled by its
        // parent, giving 2, even where the axes carry no scale.
        EXPECT_NEAR(s.localToWorld.GetPosition().x, 2.0f, 1e-5f) << c.mode;
        EXPECT_NEAR(s.shapeScale.x, c.shapeScale.x, 1e-5f) << c.mode;
        EXPECT_NEAR(s.shapeScale.y, c.shapeScale.y, 1e-5f) << c.mode;
        EXPECT_NEAR(s.emitterScale.x, c.emitterScale.x, 1e-5f) << c.mode;
        EXPECT_NEAR(s.emitterScale.y, c.emitterScale.y, 1e-5f) << c.mode;
        // Sends a point to world space and back, which proves that the two matrices were updated
        // together. The point has three different coordinates so that swapped axes would show.
        const Vector3f back = s.worldToLocal.MultiplyPoint3(s.localToWorld.MultiplyPoint3(Vector3f(1, 2, 3)));
        EXPECT_NEAR(back.x, 1.0f, 1e-4f) << c.mode;
        EXPECT_NEAR(back.z, 3.0f, 1e-4f) << c.mode;
    }
}

// The render side takes counted references to the storage and to modules, so it can go on reading
// after the component has been destroyed. Whoever acquires the parts has to release them.
TEST_F(ParticleSystemComponentTest, TheRenderSidePartsOutliveTheComponentWhileReferenced)
{
    ParticleSystem* system = MakeSystem();
    system->Play(true);
    Emit(*system, 4);
    // Set before the parts are taken, to have a recognisable value to read back after the
    // component is gone.
    system->GetInitialModule().maxNumParticles = 77;
    const ParticleRenderParts parts = system->AcquireRenderParts();
    // One reference belongs to the component and one to the reader. Destroying the component gives
    // up the first, which leaves 1 below.
    EXPECT_EQ(parts.storage->GetRefCount(), 2);
    Destroy(system);
    EXPECT_TRUE(Listed().empty());
    // Still alive for the reader (the sanitizer build catches a use after free).
    EXPECT_EQ(parts.storage->GetRefCount(), 1);
    EXPECT_GE(parts.storage->GetCapacity(), 4u);
    EXPECT_EQ(parts.initialModule->maxNumParticles, 77);
    EXPECT_FALSE(parts.uvModule->enabled);
    // The last release frees them (the leak check catches one that does not).
    ReleaseParticleRenderParts(parts);
}

// Deactivation is harder than Stop: living particles are removed, and the system leaves the list
// at once, without waiting for the next frame update.
TEST_F(ParticleSystemComponentTest, DeactivationStopsClearsAndUnlists)
{
    ParticleSystem* system = MakeSystem();
    system->Play(true);
    Emit(*system, 4);
    system->GetGameObject().Deactivate(kNormalDeactivate);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_FALSE(system->IsListed());
}

// Saved data depends on the names, order and version of these fields. A changed name or position
// here is a change of the stored format, not just of the code.
TEST_F(ParticleSystemComponentTest, TheStoredLayoutHoldsTheSettingsAndTheEighteenModules)
{
    ParticleSystem* system = MakeSystem();
    // The second pass leaves out the game object reference, which must remove that one entry and
    // nothing else.
    for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSkipGameObjectReference)})
    {
        TypeTree tree;
        GenerateTypeTree(*system, tree, flags);
        TypeTreeIterator root = tree.Root();
        EXPECT_STREQ(root.Name(), "Base");
        EXPECT_STREQ(root.Type(), "ParticleSystem");
        EXPECT_EQ(root->m_Version, 4);
        std::vector<std::string> names;
        for (TypeTreeIterator child = root.Children(); child; child = child.Next())
        {
            names.push_back(child.Name());
            // The first 11 entries are the game object reference and ten settings; without the
            // reference there are ten. The name is added before the check, so it starts with
            // InitialModule. From there on each entry's type has the same name as its field.
            if (names.size() > 11 - (flags != 0 ? 1 : 0))
                EXPECT_STREQ(child.Type(), child.Name());
        }
        std::vector<std::string> expected = {"m_GameObject",
                                             "lengthInSec",
                                             "startDelay",
                                             "speed",
                                             "looping",
                                             "prewarm",
                                             "playOnAwake",
                                             "moveWithTransform",
                                             "autoRandomSeed",
                                             "scalingMode",
                                             "randomSeed",
                                             "InitialModule",
                                             "ShapeModule",
                                             "EmissionModule",
                                             "SizeModule",
                                             "RotationModule",
                                             "ColorModule",
                                             "UVModule",
                                             "VelocityModule",
                                             "InheritVelocityModule",
                                             "ForceModule",
                                             "ExternalForcesModule",
                                             "ClampVelocityModule",
                                             "SizeBySpeedModule",
                                             "RotationBySpeedModule",
                                             "ColorBySpeedModule",
                                             "CollisionModule",
                                             "TriggerModule",
                                             "SubModule"};
        if (flags != 0)
            expected.erase(expected.begin());
        EXPECT_EQ(names, expected);
    }
}

// First compares the stored field names of the modules, then the defaults, then what
// CheckConsistency does to values out of range. The field names are not uniform: SizeModule stores
// curve, y, z but RotationModule stores x, y, curve, and this order is part of the format.
TEST_F(ParticleSystemComponentTest, ModuleLayoutsAndTheirChecks)
{
    ParticleSystem* system = MakeSystem();
    TypeTree tree;
    GenerateTypeTree(*system, tree);
    struct Layout
    {
        const char* module;
        std::vector<std::string> children;
    };
    const Layout layouts[] = {
        {"EmissionModule",
         {"enabled", "m_Type", "rate", "cnt0", "cnt1", "cnt2", "cnt3", "cntmax0", "cntmax1", "cntmax2", "cntmax3",
          "time0", "time1", "time2", "time3", "m_BurstCount"}},
        {"SizeModule", {"enabled", "curve", "y", "z", "separateAxes"}},
        {"RotationModule", {"enabled", "x", "y", "curve", "separateAxes"}},
        {"ColorModule", {"enabled", "gradient"}},
        {"UVModule",
         {"enabled", "frameOverTime", "startFrame", "tilesX", "tilesY", "animationType", "rowIndex", "cycles",
          "uvChannelMask", "randomRow"}},
        {"VelocityModule", {"enabled", "x", "y", "z", "inWorldSpace"}},
        {"InheritVelocityModule", {"enabled", "m_Mode", "m_Curve"}},
        {"ForceModule", {"enabled", "x", "y", "z", "inWorldSpace", "randomizePerFrame"}},
        {"ExternalForcesModule", {"enabled", "multiplier"}},
        {"ClampVelocityModule", {"enabled", "x", "y", "z", "magnitude", "separateAxis", "inWorldSpace", "dampen"}},
        {"SizeBySpeedModule", {"enabled", "curve", "y", "z", "range", "separateAxes"}},
        {"RotationBySpeedModule", {"enabled", "x", "y", "curve", "separateAxes", "range"}},
        {"ColorBySpeedModule", {"enabled", "gradient", "range"}},
        {"CollisionModule",
         {"enabled", "type", "collisionMode", "plane0", "plane1", "plane2", "plane3", "plane4", "plane5", "m_Dampen",
          "m_Bounce", "m_EnergyLossOnCollision", "minKillSpeed", "maxKillSpeed", "radiusScale", "collidesWith",
          "maxCollisionShapes", "quality", "voxelSize", "collisionMessages", "collidesWithDynamic",
          "interiorCollisions"}},
        {"TriggerModule",
         {"enabled", "collisionShape0", "collisionShape1", "collisionShape2", "collisionShape3", "collisionShape4",
          "collisionShape5", "inside", "outside", "enter", "exit", "radiusScale"}},
        {"SubModule",
         {"enabled", "subEmitterBirth", "subEmitterBirth1", "subEmitterCollision", "subEmitterCollision1",
          "subEmitterDeath", "subEmitterDeath1"}},
    };
    for (const Layout& layout : layouts)
    {
        TypeTreeIterator node = tree.Root().Children();
        while (node && std::string(node.Name()) != layout.module)
            node = node.Next();
        // The search ends with an empty iterator if no module has the name, so this stops the test
        // before the children are read.
        ASSERT_TRUE(node) << layout.module;
        std::vector<std::string> names;
        for (TypeTreeIterator child = node.Children(); child; child = child.Next())
        {
            names.push_back(child.Name());
            // The speed ranges are marked.
            if (names.back() == "range")
                EXPECT_NE(child->m_MetaFlag & 0x200000u, 0u) << layout.module;
        }
        EXPECT_EQ(names, layout.children) << layout.module;
    }

    // Defaults and the checks after a transfer.
    EXPECT_EQ(system->GetRotationModule().curve.scalar, 0.7853982f);
    EXPECT_EQ(system->GetSizeModule().curve.minMaxState, kMinMaxCurveCurve);
    EXPECT_EQ(system->GetColorModule().gradient.minMaxState, kMinMaxGradientSingleGradient);
    // The default curve is scaled to end at 0.9999, which keeps the frame value below 1 at the end
    // of a particle's life.
    EXPECT_FLOAT_EQ(system->GetUVModule().frameOverTime.Evaluate(0.5f, 0.0f), 0.5f * 0.9999f);
    EXPECT_EQ(system->GetUVModule().uvChannelMask, -1);
    EXPECT_EQ(system->GetClampVelocityModule().magnitude.scalar, 1.0f);
    UVModule& uv = system->GetUVModule();
    // Several bad values at once: no tiles across becomes 1, row 5 of 2 becomes the last row 1,
    // 2.7 cycles lose their fraction, type 4 drops to 1 and the frame value 2 to 0.9999.
    uv.tilesX = 0;
    uv.tilesY = 2;
    uv.rowIndex = 5;
    uv.cycles = 2.7f;
    uv.animationType = 4;
    uv.frameOverTime.scalar = 2.0f;
    uv.CheckConsistency();
    EXPECT_EQ(uv.tilesX, 1);
    EXPECT_EQ(uv.rowIndex, 1);
    EXPECT_EQ(uv.cycles, 2.0f);
    EXPECT_EQ(uv.animationType, 1);
    EXPECT_EQ(uv.frameOverTime.scalar, 0.9999f);
    ClampVelocityModule& clamp = system->GetClampVelocityModule();
    clamp.dampen = 2.0f;
    clamp.magnitude.scalar = -1.0f;
    clamp.CheckConsistency();
    EXPECT_EQ(clamp.dampen, 1.0f);
    EXPECT_EQ(clamp.magnitude.scalar, 0.0f);
    // The range is given upside down, and this module corrects the lower end: 0.5 - 0.001 = 0.499.
    // RotationBySpeedModule below corrects the upper end instead: 1 + 0.001 = 1.001. The two rules
    // must not be merged without changing one result.
    system->GetSizeBySpeedModule().range = Vector2f(1.0f, 0.5f);
    system->GetSizeBySpeedModule().CheckConsistency();
    EXPECT_FLOAT_EQ(system->GetSizeBySpeedModule().range.x, 0.499f);
    system->GetRotationBySpeedModule().range = Vector2f(1.0f, 0.5f);
    system->GetRotationBySpeedModule().CheckConsistency();
    EXPECT_FLOAT_EQ(system->GetRotationBySpeedModule().range.y, 1.001f);

    TriggerModule& trigger = system->GetTriggerModule();
    EXPECT_FALSE(trigger.enabled || system->GetSubModule().enabled);
    EXPECT_EQ(trigger.inside, kParticleTriggerKill);
    EXPECT_EQ(trigger.outside + trigger.enter + trigger.exit, 0);
    EXPECT_EQ(trigger.radiusScale, 1.0f);
    // NaN is included because it compares false with every number, so a plain test for being too
    // small would let it through. All three inputs must end at 0.01.
    for (float radius : {0.0f, -2.0f, std::nanf("")})
    {
        trigger.radiusScale = radius;
        trigger.CheckConsistency();
        EXPECT_EQ(trigger.radiusScale, 0.01f);
    }

    CollisionModule& collision = system->GetCollisionModule();
    EXPECT_FALSE(collision.enabled);
    EXPECT_EQ(collision.m_Bounce.minMaxState, kMinMaxCurveConstant);
    EXPECT_EQ(collision.m_Bounce.scalar, 1.0f);
    EXPECT_EQ(collision.m_Dampen.scalar, 0.0f);
    EXPECT_EQ(collision.maxKillSpeed, 10000.0f);
    EXPECT_EQ(collision.collidesWith.m_Bits, 0xFFFFFFFFu);
    EXPECT_EQ(collision.maxCollisionShapes, 256);
    EXPECT_EQ(collision.voxelSize, 0.5f);
    EXPECT_TRUE(collision.collidesWithDynamic && collision.interiorCollisions && !collision.collisionMessages);
    const struct
    {
        float dampen, bounce, loss, minKill, maxKill, radius;
        int32_t shapes;
        float wantDampen, wantBounce, wantLoss, wantMinKill, wantMaxKill, wantRadius;
        int32_t wantShapes;
    } checks[] = {
        {-1.0f, 3.0f, 2.0f, 20.0f, 10.0f, 0.0f, -5, 0.0f, 2.0f, 1.0f, 10.0f, 10.0f, 0.01f, 0},
        {2.0f, -1.0f, -1.0f, 1.0f, -3.0f, 0.5f, 7, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 7},
        {0.25f, 1.5f, 0.5f, 2.0f, 5.0f, std::nanf(""), 0, 0.25f, 1.5f, 0.5f, 2.0f, 5.0f, 0.01f, 0},
    };
    for (const auto& c : checks)
    {
        // Only the scalars are written, without rebuilding the prepared curves. CheckConsistency
        // has to do that itself, which the Evaluate call below depends on.
        collision.m_Dampen.scalar = c.dampen;
        collision.m_Bounce.scalar = c.bounce;
        collision.m_EnergyLossOnCollision.scalar = c.loss;
        collision.minKillSpeed = c.minKill;
        collision.maxKillSpeed = c.maxKill;
        collision.radiusScale = c.radius;
        collision.maxCollisionShapes = c.shapes;
        collision.CheckConsistency();
        EXPECT_EQ(collision.m_Dampen.scalar, c.wantDampen);
        EXPECT_EQ(collision.m_Bounce.scalar, c.wantBounce);
        EXPECT_EQ(collision.m_EnergyLossOnCollision.scalar, c.wantLoss);
        EXPECT_EQ(collision.minKillSpeed, c.wantMinKill);
        EXPECT_EQ(collision.maxKillSpeed, c.wantMaxKill);
        EXPECT_EQ(collision.radiusScale, c.wantRadius);
        EXPECT_EQ(collision.maxCollisionShapes, c.wantShapes);
        // The optimised form follows the clamped scalar.
        EXPECT_EQ(collision.m_Bounce.Evaluate(0.0f, 0.5f), c.wantBounce);
    }
}

// The collision module as versions 1 and 2 stored it.
struct StoredCollisionModule
{
    static const char* GetTypeString() { return "CollisionModule"; }
    static constexpr bool kMightContainReferences = false;
    // Written into the data as the layout version, and it also decides below which fields are
    // stored.
    int32_t version = 1;
    bool enabled = true;
    int32_t type = 0;
    int32_t collisionMode = 0;
    // These three values differ from each other and from the module's defaults of 0, 1 and 0, so a
    // lost or swapped field is noticed.
    float dampen = 0.25f;
    float bounce = 0.5f;
    float energyLossOnCollision = 0.75f;
    float radiusScale = 2.0f;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(enabled, "enabled");
        // Pads after the one-byte bool so that the 32-bit fields behind it start on a four-byte
        // boundary.
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        // Version 2 data is written without the three floats, so a reader has nothing to convert
        // and keeps its default curves.
        if (version == 1)
        {
            transfer.Transfer(dampen, "dampen");
            transfer.Transfer(bounce, "bounce");
            transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        }
        transfer.Transfer(radiusScale, "radiusScale");
    }
};

// Version 1 stored plain floats that must become constant curves. In versions 1 and 2 alike, the
// stored radius is replaced by 0.01 when type is 1 and collisionMode is 0; in the other
// combinations tested the 2.0 is kept.
TEST_F(ParticleSystemComponentTest, OldCollisionDataBecomesCurvesAndWorldRadiiInThreeDimensions)
{
    const struct
    {
        int32_t version, type, mode;
        float wantRadius;
        bool curvesFromFloats;
    } cases[] = {
        {1, 0, 0, 2.0f, true},   {2, 1, 0, 0.01f, false}, {2, 1, 1, 2.0f, false},
        {2, 0, 0, 2.0f, false},  {1, 1, 0, 0.01f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.type << " " << c.mode);
        StoredCollisionModule old;
        old.version = c.version;
        old.type = c.type;
        old.collisionMode = c.mode;
        CollisionModule read;
        ReadFromOldLayout(old, read);
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(read.radiusScale, c.wantRadius);
        // Version 1 gives the three stored floats; version 2 leaves the module's defaults.
        const float dampen = c.curvesFromFloats ? 0.25f : 0.0f;
        const float bounce = c.curvesFromFloats ? 0.5f : 1.0f;
        const float loss = c.curvesFromFloats ? 0.75f : 0.0f;
        for (const auto& [curve, want] : {std::pair<MinMaxCurve*, float>{&read.m_Dampen, dampen},
                                          {&read.m_Bounce, bounce},
                                          {&read.m_EnergyLossOnCollision, loss}})
        {
            EXPECT_EQ(curve->minMaxState, kMinMaxCurveConstant);
            EXPECT_EQ(curve->scalar, want);
            // Evaluating checks the prepared form as well as the scalar, so a conversion that sets
            // the scalar but does not rebuild the curve fails here.
            EXPECT_EQ(curve->Evaluate(0.0f, 0.3f), want);
        }
    }
    // The current layout reads back unchanged, a world radius included.
    CollisionModule written;
    // The radius rule for old data must not reach data of the current layout. The mask and the
    // interior flag are set away from their defaults, so that dropping them in the round trip
    // would show.
    written.type = CollisionModule::kTypeWorld;
    written.radiusScale = 2.0f;
    written.collidesWith.m_Bits = 0x5u;
    written.interiorCollisions = false;
    CollisionModule read;
    ReadFromOldLayout(written, read);
    EXPECT_EQ(read.radiusScale, 2.0f);
    EXPECT_EQ(read.collidesWith.m_Bits, 0x5u);
    EXPECT_FALSE(read.interiorCollisions);
}

// Reading settings into a live system may change its scaling mode behind its back. The read
// therefore compares the mode before and after, and sets scalingChanged only if they differ.
TEST_F(ParticleSystemComponentTest, AReadOfAnotherScalingModeAnnouncesAScaleChangeAfterTheNextUpdate)
{
    ParticleSystem* written = MakeSystem("Written");
    written->GetSettings().scalingMode = kParticleScalingWholeHierarchy;
    written->GetInitialModule().maxNumParticles = 33;
    // Written without the game object reference, so the data does not tie the reading system to
    // the object of the written one. The reader below needs the same flag, or it would expect a
    // field that is not in the bytes.
    const Bytes bytes = WriteObject(*written, kTransferSkipGameObjectReference);
    for (int32_t before : {kParticleScalingWholeHierarchy, kParticleScalingShapeOnly})
    {
        ParticleSystem* read = MakeSystem("Read");
        // One pass starts with the mode that is in the data, the other with a different one, so
        // both outcomes of the comparison are covered.
        read->GetSettings().scalingMode = before;
        SingleBlock memory(bytes);
        BinaryStreamReader reader(kTransferSkipGameObjectReference);
        reader.GetCursor().Begin(memory.Reader(), 0, bytes.size());
        read->TransferRead(reader);
        reader.GetCursor().End();
        EXPECT_EQ(read->GetInitialModule().maxNumParticles, 33);
        // Replacing the modules from outside suspends the procedural mode, as SetParticles does,
        // and that holds whether the scaling mode changed or not.
        EXPECT_TRUE(read->GetState().proceduralSuspended);
        EXPECT_EQ(read->GetState().scalingChanged, before != kParticleScalingWholeHierarchy) << before;
        Destroy(read);
    }
}

// A system of layout version 1 whose initial module still held the inherited velocity.
struct LegacyInitialModule
{
    static const char* GetTypeString() { return "InitialModule"; }
    static constexpr bool kMightContainReferences = false;
    bool enabled = true;
    float inheritVelocity = 0.5f;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
};
// Holds just two fields of the old layout. What the current system has beyond them must keep its
// default when this data is read.
struct LegacySystem
{
    static const char* GetTypeString() { return "ParticleSystem"; }
    static constexpr bool kMightContainReferences = false;
    // Differs from the default of 5, so finding 3 after the read proves that the field was
    // matched.
    float lengthInSec = 3.0f;
    LegacyInitialModule initial;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(initial, "InitialModule");
    }
};

// A positive inherited velocity from the old initial module turns the separate module on with a
// constant curve of that value, in mode 0. A zero leaves it off, so old systems that did not use
// the feature do not start using it.
TEST_F(ParticleSystemComponentTest, OldDataMovesTheInheritedVelocityIntoItsModule)
{
    for (float legacy : {0.5f, 0.0f})
    {
        LegacySystem old;
        old.initial.inheritVelocity = legacy;
        const Bytes bytes = WriteValue(old);
        // The bytes do not follow the current layout, so the converting reader needs this
        // description of the old one to find the fields.
        const TypeTree tree = BuildValueTree(old);
        ParticleSystem* read = MakeSystem();
        SingleBlock memory(bytes);
        ConvertingBinaryReader reader;
        // The reader is set up with the old tree first, and the cursor it returns is then pointed
        // at the data. Both have to happen before the transfer.
        CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, bytes.size(), 0, kMemDefault);
        cursor.Begin(memory.Reader(), 0, bytes.size());
        read->TransferReadConverting(reader);
        cursor.End();
        const InheritVelocityModule& inherit = read->GetInheritVelocityModule();
        EXPECT_EQ(read->GetSettings().lengthInSec, 3.0f);
        EXPECT_EQ(inherit.enabled, legacy > 0.0f) << legacy;
        EXPECT_EQ(inherit.m_Curve.scalar, legacy > 0.0f ? 0.5f : 0.0f) << legacy;
        EXPECT_EQ(inherit.m_Curve.minMaxState, kMinMaxCurveConstant);
        EXPECT_EQ(inherit.m_Mode, 0);
        Destroy(read);
    }
}

// Follows the registration from the particle code into the class list and the module list, then
// checks when the module comes to life relative to its neighbours.
TEST(ParticleSystemInstall, TheClassAndTheModuleAreHandedDownToThePlayersLists)
{
    RuntimeForTest runtime;
    AddParticleSystemRegistrations();
    RegisterClassList();
    Object::RegisterAllClasses();
    EXPECT_STREQ(Object::ClassIDToString(ParticleSystem::kClassID), "ParticleSystem");
    Object::CleanupAllClasses();

    // Static so that the callbacks below, which are plain function pointers without captures, can
    // reach it. It keeps its content between runs in one process, hence the clear.
    static std::vector<std::string> order;
    order.clear();
    // Position 4: after the cloud-services settings, before physics.
    auto note = [](const char* module)
    { order.push_back(std::string(module) + (GetIParticleSystem() != nullptr ? " after particles" : " before")); };
    // A static pointer to the function behind note. The registered lambdas may not capture
    // anything, but they can use a static variable.
    static void (*s_Note)(const char*) = +note;
    // Physics is registered before the cloud services on purpose. The expected order below is the
    // reverse, so it must come from the module's position and not from the time of registration.
    AddModuleRegistration(
        EngineModule::kPhysics, +[] { s_Note("physics"); }, nullptr);
    AddModuleRegistration(
        EngineModule::kCloudServicesSettings, +[] { s_Note("cloud"); }, nullptr);
    ModuleCallbacks block;
    RegisterModuleList(block);
    // The block has already taken over its callbacks, so emptying the two registrations does not
    // affect the calls below, but it keeps the test's lambdas out of lists built later.
    AddModuleRegistration(EngineModule::kPhysics, nullptr, nullptr);
    AddModuleRegistration(EngineModule::kCloudServicesSettings, nullptr, nullptr);
    // Filling the block creates nothing yet; the interface appears when the initialize callbacks
    // run and goes away with the cleanup ones.
    EXPECT_EQ(GetIParticleSystem(), nullptr);
    block.initialize.Invoke();
    EXPECT_NE(GetIParticleSystem(), nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"cloud before", "physics after particles"}));
    // No list: the entry's sync does nothing.
    GetIParticleSystem()->SyncJobs();
    block.cleanup.Invoke();
    EXPECT_EQ(GetIParticleSystem(), nullptr);
    // The registrations are global and outlive this test, so the module's and the class's entries
    // are emptied again.
    AddModuleRegistration(EngineModule::kParticleSystem, nullptr, nullptr);
    AddClassRegistration(ParticleSystem::kClassID, nullptr, nullptr, nullptr, nullptr);
}
} // namespace
