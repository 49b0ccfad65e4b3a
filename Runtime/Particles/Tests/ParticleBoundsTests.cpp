#include "Runtime/Particles/Tests/ParticleRenderTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace particle_test;

namespace
{
class ParticleBoundsTest : public ParticleRenderTest
{
protected:
    // A local-space system with constant lifetime 2, speed 5 and size 1,
    // no shape and no gravity.
    ParticleSystem* PlainSystem()
    {
        ParticleSystem* system = MakeSystem("Bounded");
        system->GetSettings().moveWithTransform = true;
        system->GetShapeModule().enabled = false;
        InitialModule& initial = system->GetInitialModule();
        SetBoundsConstant(initial.startLifetime, 2.0f);
        SetBoundsConstant(initial.startSpeed, 5.0f);
        SetBoundsConstant(initial.startSize, 1.0f);
        initial.gravityModifier = 0.0f;
        return system;
    }

    static void SetBoundsConstant(MinMaxCurve& curve, float value)
    {
        curve.minMaxState = kMinMaxCurveConstant;
        curve.scalar = value;
        curve.BuildOptimized();
    }

    static void ExpectBox(const PlaybackState& state, const Vector3f& low, const Vector3f& high)
    {
        EXPECT_NEAR(state.boundsMin.x, low.x, 1e-4f);
        EXPECT_NEAR(state.boundsMin.y, low.y, 1e-4f);
        EXPECT_NEAR(state.boundsMin.z, low.z, 1e-4f);
        EXPECT_NEAR(state.boundsMax.x, high.x, 1e-4f);
        EXPECT_NEAR(state.boundsMax.y, high.y, 1e-4f);
        EXPECT_NEAR(state.boundsMax.z, high.z, 1e-4f);
    }
};

TEST_F(ParticleBoundsTest, EachConditionOfTheProceduralTestBreaksIt)
{
    struct Case
    {
        const char* name;
        std::function<void(ParticleSystem&)> change;
    };
    const Case cases[] = {
        {"world simulation", [](ParticleSystem& s) { s.GetSettings().moveWithTransform = false; }},
        {"emission over distance", [](ParticleSystem& s) { s.GetEmissionModule().m_Type = 1; }},
        {"external forces", [](ParticleSystem& s) { s.GetExternalForcesModule().enabled = true; }},
        {"clamp velocity", [](ParticleSystem& s) { s.GetClampVelocityModule().enabled = true; }},
        {"rotation by speed", [](ParticleSystem& s) { s.GetRotationBySpeedModule().enabled = true; }},
        {"collision", [](ParticleSystem& s) { s.GetCollisionModule().enabled = true; }},
        {"trigger", [](ParticleSystem& s) { s.GetTriggerModule().enabled = true; }},
        {"sub-emitters", [](ParticleSystem& s) { s.GetSubModule().enabled = true; }},
        {"force redrawn every step",
         [](ParticleSystem& s)
         {
             s.GetForceModule().enabled = true;
             s.GetForceModule().randomizePerFrame = true;
         }},
    };
    ParticleSystem* plain = PlainSystem();
    EXPECT_TRUE(plain->DetermineProceduralAllowed());
    // Velocity, force and rotation with plain curves keep it.
    plain->GetVelocityModule().enabled = true;
    plain->GetForceModule().enabled = true;
    plain->GetRotationModule().enabled = true;
    EXPECT_TRUE(plain->DetermineProceduralAllowed());
    for (const Case& c : cases)
    {
        ParticleSystem* system = PlainSystem();
        c.change(*system);
        EXPECT_FALSE(system->DetermineProceduralAllowed()) << c.name;
    }
    // Stretched billboards are never procedural.
    ParticleSystem* stretched = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(stretched);
    stretched->GetState().proceduralAllowed = true;
    EXPECT_TRUE(stretched->IsProcedural());
    renderer.SetRenderMode(kParticleStretchedBillboard);
    EXPECT_FALSE(stretched->IsProcedural());
}

TEST_F(ParticleBoundsTest, ProceduralSystemsEstimateTheirBoxFromTheSettings)
{
    ParticleSystem* system = PlainSystem();
    system->GetState().proceduralAllowed = true;
    system->UpdateBounds();
    ExpectBox(system->GetState(), Vector3f(-0.71f, -0.71f, -0.71f), Vector3f(0.71f, 0.71f, 10.71f));

    // A negative speed range travels backwards: z from −6 to 0.
    system->GetInitialModule().startSpeed.minMaxState = kMinMaxCurveRandomBetweenConstants;
    system->GetInitialModule().startSpeed.scalar = 1.0f;
    system->GetInitialModule().startSpeed.minCurve.GetKeys().clear();
    system->GetInitialModule().startSpeed.minCurve.GetKeys().push_back(Keyframe(0.0f, -3.0f, 0.0f, 0.0f));
    system->GetInitialModule().startSpeed.maxCurve.GetKeys().clear();
    system->GetInitialModule().startSpeed.maxCurve.GetKeys().push_back(Keyframe(0.0f, -1.0f, 0.0f, 0.0f));
    system->GetInitialModule().startSpeed.BuildOptimized();
    system->UpdateBounds();
    ExpectBox(system->GetState(), Vector3f(-0.71f, -0.71f, -6.71f), Vector3f(0.71f, 0.71f, 0.71f));

    // The velocity module adds its curve ranges times the longest life; new
    // particles at the emitter stay inside.
    SetBoundsConstant(system->GetInitialModule().startSpeed, 0.0f);
    system->GetVelocityModule().enabled = true;
    SetBoundsConstant(system->GetVelocityModule().x, 3.0f);
    system->UpdateBounds();
    ExpectBox(system->GetState(), Vector3f(-0.71f, -0.71f, -0.71f), Vector3f(6.71f, 0.71f, 0.71f));
    Vector3f low, high;
    system->GetVelocityModule().CalculateBounds(low, high, system->GetState().worldToLocal, 2.0f);
    EXPECT_EQ(low.x, 6.0f);
    EXPECT_EQ(high.x, 6.0f);
}

TEST_F(ParticleBoundsTest, MeasuredBoxesPadToGroupsOfFourAndCountTheTails)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    system->GetState().proceduralSuspended = true;
    ParticleStorage& storage = system->GetStorage();
    storage.Reserve(8);
    Place(*system, {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0), Vector3f(-1, 4, 2)});
    system->RefreshBoundsRenderer();
    system->UpdateBounds();
    const float m = 0.71f;
    ExpectBox(system->GetState(), Vector3f(-1 - m, -m, -m), Vector3f(3 + m, 4 + m, 2 + m));
    ASSERT_EQ(storage.GetParticleCount(), 5u);
    for (size_t i = 5; i < 8; ++i)
    {
        EXPECT_EQ(storage.positionX.data()[i], -1.0f);
        EXPECT_EQ(storage.positionY.data()[i], 4.0f);
    }

    // Stretched: the particle moving along +x with velocity scale 0.5 and
    // length scale 2 reaches back by 0.5·|v| + size·2.
    renderer.SetRenderMode(kParticleStretchedBillboard);
    renderer.SetVelocityScale(0.5f);
    renderer.SetLengthScale(2.0f);
    storage.velocityX[0] = 4.0f;
    system->RefreshBoundsRenderer();
    system->UpdateBounds();
    EXPECT_NEAR(system->GetState().boundsMin.x, -(4.0f * 0.5f + 2.0f) - m, 1e-4f);

    // A scripted particle of size 10 keeps the margin at least 10.
    renderer.SetRenderMode(kParticleFacingBillboard);
    ParticleSystemParticle big{};
    big.startSize[0] = big.startSize[1] = big.startSize[2] = 10.0f;
    big.startLifetime = big.remainingLifetime = 1.0f;
    system->SetParticles(&big, 1);
    EXPECT_NEAR(system->GetState().boundsMax.x, 10.0f, 1e-4f);
    system->UpdateBounds();
    EXPECT_NEAR(system->GetState().boundsMax.x, 10.0f, 1e-4f);
}
} // namespace
