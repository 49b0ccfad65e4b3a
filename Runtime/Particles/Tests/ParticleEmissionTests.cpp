#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTransferSupport.h"

#include <cmath>

using namespace particle_test;

namespace
{
void SetRate(EmissionModule& emission, float rate)
{
    emission.rate.scalar = rate;
    emission.rate.BuildOptimized();
}

bool SameState(const Rand& a, const Rand& b)
{
    return std::memcmp(&a.state, &b.state, sizeof(a.state)) == 0;
}

// The layout of version 1: no maximum burst counts.
struct EmissionModuleVersion1
{
    static const char* GetTypeString() { return "EmissionModule"; }
    static constexpr bool kMightContainReferences = false;
    bool enabled = true;
    int32_t type = 0;
    MinMaxCurve rate;
    int32_t counts[4] = {7, 8, 9, 10};
    float times[4] = {-1.0f, 0.5f, 1.0f, 2.0f};
    int32_t burstCount = 2;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(rate, "rate");
        static const char* const names[4] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const timeNames[4] = {"time0", "time1", "time2", "time3"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(counts[i], names[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(times[i], timeNames[i]);
        transfer.Transfer(burstCount, "m_BurstCount");
    }
};

class ParticleEmissionTest : public ParticleSystemTest
{
protected:
    // A played system whose particles keep the emitter origin and stand still.
    ParticleSystem* MakeStillSystem()
    {
        ParticleSystem* system = MakeSystem();
        system->GetShapeModule().enabled = false;
        system->GetInitialModule().startSpeed.scalar = 0.0f;
        system->GetInitialModule().startSpeed.BuildOptimized();
        return system;
    }

    void Frame(double dt)
    {
        AdvanceFrame(dt);
        StartParticleFrame();
        FinishParticleFrame();
    }
};
} // namespace

TEST(EmissionModule, TheGeneratorSeededWithZeroAndOneDrawPerCount)
{
    const Rand rand(0);
    EXPECT_EQ(rand.state.x, 0u);
    EXPECT_EQ(rand.state.y, 1u);
    EXPECT_EQ(rand.state.z, 0x6C078966u);
    EXPECT_EQ(rand.state.w, 0x714ACB3Fu);

    // Rate 5 per second in steps of 0.1 s: half a particle is carried, then one
    // is emitted; each count takes exactly one output without bursts.
    EmissionModule emission;
    SetRate(emission, 5.0f);
    float state[2] = {0.0f, 0.0f};
    Rand reference = emission.random;
    EmissionModule::Counts counts = emission.Emit(state, Vector3f(0, 0, 0), 0.0f, 0.1f, 0.1f, 5.0f);
    reference.Get();
    EXPECT_TRUE(SameState(emission.random, reference));
    EXPECT_EQ(counts.total, 0);
    EXPECT_FLOAT_EQ(state[1], 0.5f);
    EXPECT_FLOAT_EQ(state[0], 2.0f);
    counts = emission.Emit(state, Vector3f(0, 0, 0), 0.1f, 0.2f, 0.1f, 5.0f);
    EXPECT_EQ(counts.total, 1);
    EXPECT_EQ(counts.continuous, 1);
    EXPECT_NEAR(state[1], 0.0f, 1e-6f);

    // A negative rate counts as nothing.
    SetRate(emission, -10.0f);
    state[1] = 0.0f;
    EXPECT_EQ(emission.Emit(state, Vector3f(0, 0, 0), 0.0f, 1.0f, 1.0f, 5.0f).total, 0);
    EXPECT_EQ(state[0], 1.0f);
}

TEST(EmissionModule, BurstCountsAndTheirWindows)
{
    struct Case
    {
        int32_t minimum;
        int32_t maximum;
        float burstTime;
        float t0;
        float t1;
        int32_t bursts;
        int draws; // outputs taken besides the rate draw
    };
    const Case cases[] = {
        {30, 31, 0.5f, 0.4f, 0.6f, 30, 1},   // M itself is never drawn
        {30, 30, 0.5f, 0.4f, 0.6f, 30, 0},   // equal: no output
        {31, 30, 0.5f, 0.4f, 0.6f, 31, 1},   // 31 - (u mod 1)
        {30, 30, 0.6f, 0.4f, 0.6f, 0, 0},    // the window is half-open
        {30, 30, 0.0f, 4.95f, 0.05f, 30, 0}, // time 0 after the wrap: [0, t1)
        {30, 30, 5.0f, 4.95f, 0.05f, 30, 0}, // the cycle end, looping: up to 5 + 1e-4
        {30, 30, 5.0f, 4.9f, 5.0f, 0, 0},    // the cycle end without a wrap
        {30, 30, 0.0f, 0.0f, 0.1f, 30, 0},   // time 0 in the first step
    };
    for (const Case& c : cases)
    {
        for (uint32_t seed : {0u, 7u, 123456u})
        {
            EmissionModule emission;
            SetRate(emission, 0.0f);
            emission.random.SetSeed(seed);
            emission.m_BurstCount = 1;
            emission.burstMinCounts[0] = c.minimum;
            emission.burstMaxCounts[0] = c.maximum;
            emission.burstTimes[0] = c.burstTime;
            Rand reference = emission.random;
            for (int i = 0; i < 1 + c.draws; ++i)
                reference.Get();
            float state[2] = {0.0f, 0.0f};
            const float dt = c.t1 > c.t0 ? c.t1 - c.t0 : c.t1 + 5.0f - c.t0;
            const EmissionModule::Counts counts = emission.Emit(state, Vector3f(0, 0, 0), c.t0, c.t1, dt, 5.0f);
            EXPECT_EQ(counts.total, c.bursts) << c.burstTime << " " << c.t0 << " seed " << seed;
            EXPECT_EQ(counts.continuous, 0);
            EXPECT_TRUE(SameState(emission.random, reference)) << c.minimum << " " << c.maximum;
        }
    }
}

TEST(EmissionModule, OverDistanceFollowsTheEmitterAndIgnoresBursts)
{
    EmissionModule emission;
    emission.m_Type = 1;
    SetRate(emission, 10.0f);
    emission.m_BurstCount = 1;
    emission.burstTimes[0] = 0.0f;
    float state[2] = {0.0f, 0.0f};
    EmissionModule::Counts counts = emission.Emit(state, Vector3f(0, 0, 0), 0.0f, 0.1f, 0.1f, 5.0f);
    EXPECT_EQ(counts.total, 0);
    EXPECT_EQ(state[0], 1.0f);
    // 10 per unit, 3 units per second for 0.1 s.
    counts = emission.Emit(state, Vector3f(0, 3, 4), 0.0f, 0.1f, 0.1f, 5.0f);
    EXPECT_EQ(counts.total, 5);
    EXPECT_EQ(counts.continuous, 5);
}

TEST(EmissionModule, StoredBurstsAreMadeConsistent)
{
    // Version 1 had no maxima: each becomes its minimum.
    EmissionModuleVersion1 old;
    EmissionModule read;
    ReadFromOldLayout(old, read);
    read.CheckConsistency();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read.burstMaxCounts[i], old.counts[i]) << i;
    EXPECT_EQ(read.burstTimes[0], 0.0f);
    EXPECT_EQ(read.burstTimes[1], 0.5f);
    EXPECT_EQ(read.m_BurstCount, 2);

    // The current layout: a maximum below the minimum reads back as the
    // minimum, a time of -1 as 0, a burst count beyond the slots as four.
    EmissionModule current;
    current.m_BurstCount = 9;
    current.burstTimes[3] = -1.0f;
    current.burstMinCounts[3] = 12;
    current.burstMaxCounts[3] = 4;
    SetRate(current, -3.0f);
    EmissionModule again;
    ReadFromOldLayout(current, again);
    again.CheckConsistency();
    EXPECT_EQ(again.m_BurstCount, 4);
    EXPECT_EQ(again.burstTimes[3], 0.0f);
    EXPECT_EQ(again.burstMaxCounts[3], 12);
    EXPECT_EQ(again.rate.scalar, 0.0f);
}

TEST_F(ParticleEmissionTest, TheBlockStartsAtAMultipleOfFourAndIsMovedIntoTheGap)
{
    ParticleSystem* system = MakeStillSystem();
    Emit(*system, 5);
    ParticleStorage& storage = system->GetStorage();
    size_t n = 6;
    size_t old = 0;
    const size_t start = system->ReserveForEmission(n, old);
    EXPECT_EQ(start, 8u);
    EXPECT_EQ(old, 5u);
    EXPECT_EQ(storage.GetParticleCount(), 16u);
    EXPECT_EQ(storage.GetCapacity() % 64, 0u);
    for (size_t j = 0; j < 6; ++j)
        storage.positionX[start + j] = static_cast<float>(100 + j);
    system->MoveNewParticles(start, old, n);
    ASSERT_EQ(storage.GetParticleCount(), 11u);
    const float expected[] = {103, 104, 105, 100, 101, 102};
    for (size_t j = 0; j < 6; ++j)
        EXPECT_EQ(storage.positionX[5 + j], expected[j]) << j;

    // Fewer new particles than the gap are moved down in order.
    storage.Resize(9);
    n = 2;
    const size_t start2 = system->ReserveForEmission(n, old);
    EXPECT_EQ(start2, 12u);
    storage.positionX[12] = 7.0f;
    storage.positionX[13] = 8.0f;
    system->MoveNewParticles(start2, old, n);
    ASSERT_EQ(storage.GetParticleCount(), 11u);
    EXPECT_EQ(storage.positionX[9], 7.0f);
    EXPECT_EQ(storage.positionX[10], 8.0f);

    // The cap cuts a request to the free room.
    system->GetInitialModule().maxNumParticles = 10;
    storage.Resize(8);
    n = 5;
    EXPECT_EQ(system->ReserveForEmission(n, old), 8u);
    EXPECT_EQ(n, 2u);
    storage.Resize(10);
    n = 5;
    system->ReserveForEmission(n, old);
    EXPECT_EQ(n, 0u);
}

TEST_F(ParticleEmissionTest, NewParticlesLiveTheirPartOfTheStepBehindTheMovingEmitter)
{
    ParticleSystem* system = MakeStillSystem();
    system->GetInitialModule().startLifetime.scalar = 2.0f;
    system->GetInitialModule().startLifetime.BuildOptimized();
    PlaybackState& state = system->GetState();
    state.emitterVelocity = Vector3f(2.0f, 0.0f, 0.0f);
    state.emissionState[0] = 0.25f; // spacing
    state.emissionState[1] = 0.0f;  // carry
    Rand initial = system->GetInitialModule().random;
    // Six emitted, four spaced over a step of 0.1 s, two more steps follow.
    system->Emit(4, 6, 0.5f, 0.1f, 2.0f);
    ParticleStorage& storage = system->GetStorage();
    ASSERT_EQ(storage.GetParticleCount(), 6u);
    const float fractions[] = {0.0f, 0.25f, 0.5f, 0.75f, 0.0f, 0.0f};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(storage.positionX[i], -(fractions[i] + 2.0f) * 0.1f * 2.0f) << i;
        EXPECT_FLOAT_EQ(storage.age[i], fractions[i] * 0.1f * 100.0f * 0.5f) << i;
    }
    // The two padding slots drew their five outputs too.
    for (int i = 0; i < 8 * 5; ++i)
        initial.Get();
    EXPECT_TRUE(SameState(system->GetInitialModule().random, initial));
}

TEST_F(ParticleEmissionTest, StartSpeedAndInheritedVelocity)
{
    struct Case
    {
        bool moveWithTransform;
        int16_t curveMode;
        float expectedX; // velocity x with start speed 3 along +z and emitter velocity (4, 0, 0)
        float birthX;
    };
    const Case cases[] = {
        {false, kMinMaxCurveConstant, 2.0f, 0.0f},
        {true, kMinMaxCurveConstant, 0.0f, 0.0f},
        {false, kMinMaxCurveCurve, 0.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* system = MakeSystem();
        system->GetShapeModule().enabled = false;
        system->GetSettings().moveWithTransform = c.moveWithTransform;
        system->GetInitialModule().startSpeed.scalar = 3.0f;
        system->GetInitialModule().startSpeed.BuildOptimized();
        InheritVelocityModule& inherit = system->GetInheritVelocityModule();
        inherit.enabled = true;
        inherit.m_Curve.minMaxState = c.curveMode;
        inherit.m_Curve.scalar = 0.5f;
        inherit.m_Curve.BuildOptimized();
        ParticleStorage& storage = system->GetStorage();
        storage.AddBirthEmitterVelocity();
        Emit(*system, 2);
        system->ApplyStartSpeedAndInheritance(0, Vector3f(4.0f, 0.0f, 0.0f), 0.0f);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_FLOAT_EQ(storage.velocityZ[i], 3.0f);
            EXPECT_FLOAT_EQ(storage.velocityX[i], c.expectedX) << c.curveMode;
            EXPECT_FLOAT_EQ(storage.birthEmitterVelocityX[i], c.birthX) << c.curveMode;
        }
        Destroy(system);
    }
}

TEST_F(ParticleEmissionTest, PlayingSystemsEmitOverTimeAndOverDistance)
{
    // Rate 5: nothing in the first frame of 0.1 s, one particle in the second.
    ParticleSystem* timed = MakeStillSystem();
    SetRate(timed->GetEmissionModule(), 5.0f);
    // 10 per unit of distance, with a burst that never fires.
    ParticleSystem* moved = MakeStillSystem();
    EmissionModule& distance = moved->GetEmissionModule();
    distance.m_Type = 1;
    SetRate(distance, 10.0f);
    distance.m_BurstCount = 1;
    // Only particles in world space see the emitter move.
    moved->GetSettings().moveWithTransform = false;
    timed->Play(true);
    moved->Play(true);
    Frame(0.1);
    EXPECT_EQ(timed->GetParticleCount(), 0u);
    EXPECT_EQ(moved->GetParticleCount(), 0u);
    moved->GetGameObject().QueryTransform()->SetPosition(Vector3f(0.5f, 0.0f, 0.0f));
    Frame(0.1);
    EXPECT_EQ(timed->GetParticleCount(), 1u);
    EXPECT_EQ(moved->GetParticleCount(), 5u);
    // Born along the way the emitter went, never beyond its new place.
    ParticleStorage& storage = moved->GetStorage();
    for (size_t i = 0; i < storage.GetParticleCount(); ++i)
    {
        EXPECT_GE(storage.positionX[i], -1e-5f) << i;
        EXPECT_LE(storage.positionX[i], 0.5f + 1e-5f) << i;
    }
    Frame(0.1);
    EXPECT_EQ(moved->GetParticleCount(), 5u);

    // With the emission module off nothing is counted.
    timed->GetEmissionModule().enabled = false;
    timed->GetState().emissionState[0] = -1.0f;
    Frame(0.5);
    EXPECT_EQ(timed->GetParticleCount(), 1u);
    EXPECT_EQ(timed->GetState().emissionState[0], -1.0f);
}
