#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace particle_test;

namespace
{
void SetAnalyticConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMinMaxCurveConstant;
    curve.scalar = value;
    curve.BuildOptimized();
}

// n particles at the origin at rest, lifetime L, at the given age percent.
void FillAnalyticStorage(ParticleStorage& storage, size_t n, float lifetime, float agePercent)
{
    storage.AddRotationSpeed();
    storage.Reserve((n + 3) & ~size_t(3));
    storage.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        storage.positionX[i] = storage.positionY[i] = storage.positionZ[i] = 0.0f;
        storage.velocityX[i] = storage.velocityY[i] = storage.velocityZ[i] = 0.0f;
        storage.animatedVelocityX[i] = storage.animatedVelocityY[i] = storage.animatedVelocityZ[i] = 0.0f;
        storage.rotationZ[i] = 0.0f;
        storage.randomSeed[i] = static_cast<uint32_t>(i * 40503u + 9u);
        storage.age[i] = agePercent;
        storage.invStartLifetime[i] = 1.0f / lifetime;
    }
}

TEST(ParticleClosedForms, VelocityForceAndRotationIntegrateOverTheLifeSoFar)
{
    ParticleSystemMainSettings settings;
    settings.moveWithTransform = true;
    PlaybackState state;

    // A 4-second particle at half its life with constant z velocity 1.
    ParticleStorage storage;
    FillAnalyticStorage(storage, 3, 4.0f, 50.0f);
    VelocityModule velocity;
    SetAnalyticConstant(velocity.z, 1.0f);
    velocity.UpdateProcedural(settings, state, storage);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(storage.positionZ[i], 2.0f, 1e-5f);
        EXPECT_NEAR(storage.animatedVelocityZ[i], 1.0f, 1e-5f);
    }

    // A constant force of 2 for 2 seconds: v = 4, p = ½·2·2² = 4; a ramp
    // force 0 to 1 over the life goes through the curve integrals.
    ParticleStorage pushed;
    FillAnalyticStorage(pushed, 2, 4.0f, 50.0f);
    ForceModule force;
    SetAnalyticConstant(force.x, 2.0f);
    force.y.minMaxState = kMinMaxCurveCurve;
    force.y.scalar = 1.0f;
    force.y.maxCurve.GetKeys().clear();
    force.y.maxCurve.GetKeys().push_back(Keyframe(0.0f, 0.0f, 1.0f, 1.0f));
    force.y.maxCurve.GetKeys().push_back(Keyframe(1.0f, 1.0f, 1.0f, 1.0f));
    force.y.maxCurve.InvalidateCache();
    force.y.BuildOptimized();
    force.UpdateProcedural(settings, state, pushed);
    EXPECT_NEAR(pushed.velocityX[0], 4.0f, 1e-4f);
    EXPECT_NEAR(pushed.positionX[0], 4.0f, 1e-4f);
    // a(τ) = τ / 4: v(2) = 2² / 8 = 0.5, p(2) = 2³ / 24.
    EXPECT_NEAR(pushed.velocityY[0], 0.5f, 1e-4f);
    EXPECT_NEAR(pushed.positionY[0], 8.0f / 24.0f, 1e-4f);

    // Rotation adds σ · curve · time lived (default π/4 rad/s).
    ParticleStorage spun;
    FillAnalyticStorage(spun, 2, 4.0f, 50.0f);
    RotationModule rotation;
    rotation.UpdateProcedural(state, spun, 1.0f);
    EXPECT_NEAR(spun.rotationZ[0], -0.7853982f * 2.0f, 1e-4f);
}

class ParticleAnalyticTest : public ParticleSystemTest
{
};

TEST_F(ParticleAnalyticTest, RecordedEmissionsStayWithinTheParticleCap)
{
    ParticleSystem* system = MakeSystem();
    system->GetInitialModule().maxNumParticles = 100;
    PlaybackState& state = system->GetState();
    system->RecordEmission(0, 80, 0.5f, 0.02f);
    system->RecordEmission(0, 50, 0.6f, 0.02f);
    ASSERT_EQ(state.emissionEvents.size(), 2u);
    EXPECT_EQ(state.emissionEvents[1].count, 20);
    EXPECT_EQ(state.emissionEvents[1].time, 0.6f);
    EXPECT_EQ(state.emissionEvents[1].age, 0.0f);
    system->RecordEmission(0, 5, 0.7f, 0.02f);
    EXPECT_EQ(state.emissionEvents.size(), 2u);
}

TEST_F(ParticleAnalyticTest, AProceduralPrewarmRecreatesParticlesWhereSteppingPutsThem)
{
    // Two equal systems, one stepped and one re-created from its emissions:
    // with speed 5, no shape and no gravity every particle lies at 5 · its age.
    for (bool analytic : {false, true})
    {
        SCOPED_TRACE(analytic ? "analytic" : "stepped");
        ParticleSystem* system = MakeSystem(analytic ? "Analytic" : "Stepped");
        ParticleSystemMainSettings& settings = system->GetSettings();
        settings.looping = true;
        settings.moveWithTransform = true;
        settings.lengthInSec = 5.0f;
        system->GetShapeModule().enabled = false;
        SetAnalyticConstant(system->GetInitialModule().startLifetime, 3.0f);
        SetAnalyticConstant(system->GetInitialModule().startSpeed, 5.0f);
        system->GetEmissionModule().rate.scalar = 10.0f;
        system->GetEmissionModule().rate.BuildOptimized();
        system->Play(true);
        system->GetState().proceduralAllowed = analytic;
        system->UpdateImmediate(true, analytic, 0, 3.0f);
        const ParticleStorage& storage = system->GetStorage();
        EXPECT_NEAR(static_cast<float>(storage.GetParticleCount()), 30.0f, 1.5f);
        for (size_t i = 0; i < storage.GetParticleCount(); ++i)
        {
            const float lived = storage.age[i] * 0.01f * 3.0f;
            EXPECT_NEAR(storage.positionZ[i], 5.0f * lived, 1e-3f) << i;
            EXPECT_LE(storage.age[i], 100.0f);
        }
        if (analytic)
            EXPECT_FALSE(system->GetState().emissionEvents.empty());
    }
}
} // namespace
