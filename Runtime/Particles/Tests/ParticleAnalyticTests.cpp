/*
 * Checks that particles computed directly from their age land where the integrals of motion, or
 * step-by-step simulation, put them. The first test runs single modules on hand-filled storage and
 * compares the results with formulas worked out on paper. The others use a whole system: emissions
 * are recorded as events under the particle cap, and a prewarm recreates the particles from such
 * events.
 */
#include "Runtime/Particles/Tests/ParticleModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace particle_test;
using namespace particle_module_test;

namespace
{
TEST(ParticleClosedForms, VelocityForceAndRotationIntegrateOverTheLifeSoFar)
{
    ParticleSystemMainSettings settings;
    settings.moveWithTransform = true;
    PlaybackState state;

    // A 4-second particle at half its life with constant z velocity 1.
    ParticleStorage storage;
    // Age is a percentage of the lifetime, so 50 of 4 seconds means 2 seconds lived. At speed 1
    // that gives the position 2 expected below.
    FillModuleParticles(storage, 3, 50.0f, 4.0f);
    VelocityModule velocity;
    SetCurveConstant(velocity.z, 1.0f);
    velocity.UpdateProcedural(settings, state, storage);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(storage.positionZ[i], 2.0f, 1e-5f);
        EXPECT_NEAR(storage.animatedVelocityZ[i], 1.0f, 1e-5f);
    }

    // A constant force of 2 for 2 seconds: v = 4, p = ½·2·2² = 4; a ramp
    // force 0 to 1 over the life goes through the curve integrals.
    ParticleStorage pushed;
    // Every module gets fresh storage, because the modules add to what is there and an earlier
    // displacement would spoil the expected numbers.
    FillModuleParticles(pushed, 2, 50.0f, 4.0f);
    ForceModule force;
    SetCurveConstant(force.x, 2.0f);
    force.y.minMaxState = kMinMaxCurveCurve;
    force.y.scalar = 1.0f;
    force.y.maxCurve.GetKeys().clear();
    force.y.maxCurve.GetKeys().push_back(Keyframe(0.0f, 0.0f, 1.0f, 1.0f));
    force.y.maxCurve.GetKeys().push_back(Keyframe(1.0f, 1.0f, 1.0f, 1.0f));
    force.y.maxCurve.InvalidateCache();
    // Rebuilding comes last, after keys, scalar and mode are set, as the forms are made from all
    // of them.
    force.y.BuildOptimized();
    force.UpdateProcedural(settings, state, pushed);
    EXPECT_NEAR(pushed.velocityX[0], 4.0f, 1e-4f);
    EXPECT_NEAR(pushed.positionX[0], 4.0f, 1e-4f);
    // a(τ) = τ / 4: v(2) = 2² / 8 = 0.5, p(2) = 2³ / 24.
    EXPECT_NEAR(pushed.velocityY[0], 0.5f, 1e-4f);
    EXPECT_NEAR(pushed.positionY[0], 8.0f / 24.0f, 1e-4f);

    // Rotation adds σ · curve · time lived (default π/4 rad/s).
    ParticleStorage spun;
    FillModuleParticles(spun, 2, 50.0f, 4.0f);
    RotationModule rotation;
    rotation.UpdateProcedural(state, spun, 1.0f);
    // π/4 over 2 seconds is π/2, and it arrives with a negative sign when the last argument is 1.
    EXPECT_NEAR(spun.rotationZ[0], -0.7853982f * 2.0f, 1e-4f);
}

// Adds nothing to the base fixture; the separate type gives these tests their own suite name.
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
    // The cap of 100 has room for 20 more after the first 80, so the request for 50 is cut to 20.
    // The next request finds no room and adds no event at all, not even an empty one.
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
        SetCurveConstant(system->GetInitialModule().startLifetime, 3.0f);
        SetCurveConstant(system->GetInitialModule().startSpeed, 5.0f);
        system->GetEmissionModule().rate.scalar = 10.0f;
        system->GetEmissionModule().rate.BuildOptimized();
        system->Play(true);
        system->GetState().proceduralAllowed = analytic;
        system->UpdateImmediate(true, analytic, 0, 3.0f);
        const ParticleStorage& storage = system->GetStorage();
        // A rate of 10 per second over 3 seconds gives about 30, with some tolerance for particles
        // right at the edge of their life. The check also keeps the loop below from passing on an
        // empty storage.
        EXPECT_NEAR(static_cast<float>(storage.GetParticleCount()), 30.0f, 1.5f);
        for (size_t i = 0; i < storage.GetParticleCount(); ++i)
        {
            // Turns the age percentage into seconds: age 40 of a 3-second life is 1.2 seconds, so
            // z should be 6.
            const float lived = storage.age[i] * 0.01f * 3.0f;
            EXPECT_NEAR(storage.positionZ[i], 5.0f * lived, 1e-3f) << i;
            EXPECT_LE(storage.age[i], 100.0f);
        }
        // Correct positions alone would not tell the two ways apart; recorded events show that the
        // analytic run really went through emissions.
        if (analytic)
            EXPECT_FALSE(system->GetState().emissionEvents.empty());
    }
}
} // namespace
