#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace particle_test;

namespace
{
class ParticlePrewarmTest : public ParticleSystemTest
{
protected:
    // A looping, prewarmed system emitting 10 a second for lifetime seconds.
    ParticleSystem* MakePrewarmed(float lifetime, float length = 5.0f)
    {
        ParticleSystem* system = MakeSystem();
        ParticleSystemMainSettings& settings = system->GetSettings();
        settings.prewarm = true;
        settings.looping = true;
        settings.lengthInSec = length;
        InitialModule& initial = system->GetInitialModule();
        initial.startLifetime.minMaxState = kMinMaxCurveConstant;
        initial.startLifetime.scalar = lifetime;
        initial.startLifetime.BuildOptimized();
        system->GetEmissionModule().rate.scalar = 10.0f;
        system->GetEmissionModule().rate.BuildOptimized();
        return system;
    }
};

TEST_F(ParticlePrewarmTest, TheSpanIsTheLongestLifetimeStartingThatLongBeforeTheCycleEnds)
{
    ASSERT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.02f);
    const struct
    {
        float lifetime, length, simulated, cycleTime;
    } cases[] = {{3.0f, 5.0f, 3.0f, 2.0f}, {7.0f, 5.0f, 7.0f, 3.0f}, {5.0f, 5.0f, 5.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lifetime);
        ParticleSystem* system = MakePrewarmed(c.lifetime, c.length);
        float simulated = 0.0f;
        ASSERT_TRUE(system->CalculatePrewarm(0.0f, simulated));
        EXPECT_FLOAT_EQ(simulated, c.simulated);
        EXPECT_NEAR(system->GetState().time, c.cycleTime, 1e-5f);
        const float carry = system->GetState().emissionState[1];
        EXPECT_GT(carry, 0.0f);
        EXPECT_LE(carry, 1.0001f);
    }
}

TEST_F(ParticlePrewarmTest, PlayingStartsPopulatedOnceAndANonLoopingSystemWaits)
{
    ParticleSystem* system = MakePrewarmed(3.0f);
    system->Play(true);
    const ParticleStorage& storage = system->GetStorage();
    // Three seconds of ten a second are alive at the start of the cycle.
    EXPECT_NEAR(double(storage.GetParticleCount()), 30.0, 2.0);
    float oldest = 0.0f;
    for (size_t i = 0; i < storage.GetParticleCount(); ++i)
        oldest = std::max(oldest, storage.age[i]);
    EXPECT_GT(oldest, 90.0f);
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_TRUE(system->IsListed());
    EXPECT_EQ(system->GetState().time, 0.0f);
    EXPECT_FALSE(system->GetState().needRestart);

    // A second play is no new run: the particles are kept as they are.
    const std::vector<unsigned char> before = StorageBytes(system->GetStorage());
    system->Play(true);
    EXPECT_EQ(StorageBytes(system->GetStorage()), before);

    ParticleSystem* once = MakePrewarmed(3.0f);
    once->GetSettings().looping = false;
    once->Play(true);
    EXPECT_EQ(once->GetParticleCount(), 0u);
    EXPECT_TRUE(once->IsPlaying());
}

TEST_F(ParticlePrewarmTest, SubEmittersLengthenTheSpanByTheirChainOfLifetimesAndCyclesEnd)
{
    // Own lifetime 3, a death sub-emitter living 4: 7 seconds are simulated.
    ParticleSystem* system = MakePrewarmed(3.0f);
    ParticleSystem* sub = MakePrewarmed(4.0f);
    SubModule& module = system->GetSubModule();
    module.enabled = true;
    module.subEmitters[4] = PPtr<ParticleSystem>(sub);
    float simulated = 0.0f;
    ASSERT_TRUE(system->CalculatePrewarm(0.0f, simulated));
    EXPECT_FLOAT_EQ(simulated, 7.0f);

    // A chain adds up through every level; the longest branch wins, and a
    // reference to the system itself is skipped.
    ParticleSystem* grandchild = MakePrewarmed(2.5f);
    ParticleSystem* shortBranch = MakePrewarmed(1.0f);
    sub->GetSubModule().subEmitters[0] = PPtr<ParticleSystem>(grandchild);
    sub->GetSubModule().subEmitters[1] = PPtr<ParticleSystem>(sub);
    module.subEmitters[2] = PPtr<ParticleSystem>(shortBranch);
    EXPECT_FLOAT_EQ(system->GetMaxSubEmitterLifetime(3.0f), 9.5f);

    // A cycle back to the first system ends the walk: a system already on the
    // chain is not followed again.
    grandchild->GetSubModule().subEmitters[5] = PPtr<ParticleSystem>(system);
    EXPECT_FLOAT_EQ(system->GetMaxSubEmitterLifetime(3.0f), 9.5f);
    // The same system reached by another branch is counted along that one.
    shortBranch->GetSubModule().subEmitters[3] = PPtr<ParticleSystem>(sub);
    EXPECT_FLOAT_EQ(system->GetMaxSubEmitterLifetime(3.0f), 3.0f + 1.0f + 4.0f + 2.5f);

    // A disabled module adds nothing.
    module.enabled = false;
    ASSERT_TRUE(system->CalculatePrewarm(0.0f, simulated));
    EXPECT_FLOAT_EQ(simulated, 3.0f);
}

TEST_F(ParticlePrewarmTest, TimesTooLargeForOneFixedStepLogAndLeaveTheSystemEmpty)
{
    ParticleSystem* system = MakePrewarmed(1000000.0f);
    LogCapture log;
    system->Play(true);
    EXPECT_TRUE(log.Contains("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is "
                             "likely a too large value."));
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_TRUE(system->GetState().stopEmitting);

    ParticleSystem* large = MakePrewarmed(100000.0f, 100000.0f);
    float simulated = 0.0f;
    EXPECT_TRUE(large->CalculatePrewarm(0.0f, simulated));
    EXPECT_EQ(simulated, 100000.0f);
}
} // namespace
