/*
 * Runs the motion modules directly on hand-made settings, playback state and particle storage, and
 * compares the velocities and spins they leave behind. Velocity and inherited velocity go into the
 * animated velocity, while force, clamping and wind change the stored velocity. moveWithTransform
 * decides whether particles live in the emitter's space or in world space, and the emitter
 * matrices convert between the two. The wind tests first turn registered zones into records in the
 * playback state and then apply them. The last test runs a whole system step with several modules
 * enabled.
 */
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/TreeWind.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Particles/Tests/ParticleModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace particle_module_test;

namespace
{
// 90 degrees in radians. The rounding of the float leaves tiny remainders in turned vectors, hence
// the tolerances on turned components.
constexpr float kMotionHalfPi = 1.5707964f;

// The emitter turned by angle about axis, its inverse beside it.
void RotateEmitter(PlaybackState& state, const Vector3f& axis, float angle)
{
    // The product is taken as Euler angles, which equals a turn about the axis here because the
    // callers pass unit coordinate axes. A slanted axis would give a different rotation.
    state.localToWorld.SetTR(Vector3f(0, 0, 0), EulerToQuaternion(axis * angle));
    // The two matrices have to stay inverses of each other, since a module picks one or the other
    // depending on the direction of the conversion.
    state.localToWorld.InvertAffine(state.worldToLocal);
}

// The inputs of one module update, with n particles at rest at the origin. Whatever velocity or
// spin shows up afterwards was put there by the test or by the module.
struct MotionFixture
{
    explicit MotionFixture(size_t n) { FillModuleParticles(storage, n); }
    ParticleSystemMainSettings settings;
    PlaybackState state;
    ParticleStorage storage;
};

TEST(VelocityModuleUpdate, AddsTheCurvesToTheAnimatedVelocityInTheRightSpace)
{
    struct Case
    {
        const char* name;
        bool localSimulation;
        bool inWorldSpace;
        Vector3f expected;
    };
    // The quarter turn about y takes local x to world -z, so a local curve of 2 along x becomes
    // (0, 0, -2) in a world-space system. Where curve and simulation share a space, the value
    // passes through unturned.
    const Case cases[] = {
        {"local curves, local system", true, false, Vector3f(2, 0, 0)},
        // The system is turned 90° about y: world x is local +z.
        {"world curves, local system", true, true, Vector3f(0, 0, 2)},
        {"local curves, world system", false, false, Vector3f(0, 0, -2)},
        {"world curves, world system", false, true, Vector3f(2, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionFixture f(4);
        f.settings.moveWithTransform = c.localSimulation;
        RotateEmitter(f.state, Vector3f(0, 1, 0), kMotionHalfPi);
        VelocityModule velocity;
        velocity.inWorldSpace = c.inWorldSpace;
        SetCurveConstant(velocity.x, 2.0f);
        velocity.Update(f.settings, f.state, f.storage, 0, 4);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(f.storage.animatedVelocityX[i], c.expected.x, 1e-5f);
            EXPECT_NEAR(f.storage.animatedVelocityY[i], c.expected.y, 1e-5f);
            EXPECT_NEAR(f.storage.animatedVelocityZ[i], c.expected.z, 1e-5f);
            // The curve goes into the animated velocity, which is kept apart, so the stored
            // velocity has to remain exactly 0.
            EXPECT_EQ(f.storage.velocityX[i], 0.0f);
        }
    }
}

TEST(VelocityModuleUpdate, RandomBlendsTakeThreeOutputsOfTheParticlesGenerator)
{
    MotionFixture f(32);
    VelocityModule velocity;
    SetCurveConstants(velocity.x, -1.0f, 1.0f);
    SetCurveConstants(velocity.y, -1.0f, 1.0f);
    SetCurveConstants(velocity.z, -1.0f, 1.0f);
    velocity.Update(f.settings, f.state, f.storage, 0, 32);
    for (size_t i = 0; i < 32; ++i)
    {
        // The generator is seeded from the particle's seed less a constant. The subtraction is
        // unsigned and wraps around, as it does for the first particle, whose seed is 1.
        Rand rand(f.storage.randomSeed[i] - 520366028u);
        // The three draws happen in the order written, one per axis. Swapping them would compare x
        // with the share meant for y.
        const float u1 = rand.GetFloat(), u2 = rand.GetFloat(), u3 = rand.GetFloat();
        // The blend is low + (high - low) * u, which for -1 and 1 is 2u - 1: a draw of 0.25 gives
        // -0.5.
        EXPECT_NEAR(f.storage.animatedVelocityX[i], 2.0f * u1 - 1.0f, 1e-5f);
        EXPECT_NEAR(f.storage.animatedVelocityY[i], 2.0f * u2 - 1.0f, 1e-5f);
        EXPECT_NEAR(f.storage.animatedVelocityZ[i], 2.0f * u3 - 1.0f, 1e-5f);
    }
}

TEST(ForceModuleUpdate, AccumulatesIntoTheVelocityInTheRightSpace)
{
    // A local downward force on a world-space system turned 180° about z
    // pushes upwards.
    MotionFixture f(4);
    f.settings.moveWithTransform = false;
    // Half a turn about z takes local -y to world +y, so the downward force of 1 has to arrive as
    // an upward one.
    RotateEmitter(f.state, Vector3f(0, 0, 1), 2.0f * kMotionHalfPi);
    ForceModule force;
    SetCurveConstant(force.y, -1.0f);
    // Two steps of 0.5 s under a force of 1 add 0.5 each, which gives the expected speed of 1. A
    // module that overwrote the velocity would end at 0.5.
    for (int step = 0; step < 2; ++step)
        force.Update(f.settings, f.state, f.storage, 0, 4, 0.5f);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(f.storage.velocityY[i], 1.0f, 1e-5f);
        EXPECT_NEAR(f.storage.velocityX[i], 0.0f, 1e-5f);
        EXPECT_EQ(f.storage.animatedVelocityY[i], 0.0f);
    }

    // x between −1 and 1, y and z constant 0: fixed per particle, along x only.
    MotionFixture g(16);
    ForceModule random;
    SetCurveConstants(random.x, -1.0f, 1.0f);
    random.Update(g.settings, g.state, g.storage, 0, 16, 1.0f);
    // A copy is needed because the second update changes the same array.
    std::vector<float> first(g.storage.velocityX.begin(), g.storage.velocityX.end());
    random.Update(g.settings, g.state, g.storage, 0, 16, 1.0f);
    for (size_t i = 0; i < 16; ++i)
    {
        // The draw depends on the particle's seed and not on the call, so the second update adds
        // the same amount again: a fraction of 0.75 gives 0.5 after the first call and 1 after the
        // second.
        const float fx = SeededDrawFraction(g.storage.randomSeed[i], ForceModule::kDrawConstant);
        EXPECT_NEAR(first[i], 2.0f * fx - 1.0f, 1e-5f);
        EXPECT_NEAR(g.storage.velocityX[i], 2.0f * first[i], 1e-5f);
        EXPECT_EQ(g.storage.velocityY[i], 0.0f);
        EXPECT_EQ(g.storage.velocityZ[i], 0.0f);
    }
}

TEST(ForceModuleUpdate, RandomizePerFrameDrawsFromTheModulesGeneratorAcrossCalls)
{
    MotionFixture f(2);
    ForceModule force;
    force.randomizePerFrame = true;
    SetCurveConstants(force.x, -1.0f, 1.0f);
    SetCurveConstants(force.y, -1.0f, 1.0f);
    SetCurveConstants(force.z, -1.0f, 1.0f);
    // Follows the module's own generator, which starts from seed 0. It is created outside the loop
    // because the sequence runs on from one update to the next: 3 steps of 2 particles with 3
    // draws each take 18 numbers.
    Rand expected(0);
    for (int step = 0; step < 3; ++step)
    {
        // The force accumulates, so the share of a single step is the difference from the velocity
        // before it.
        std::vector<float> before(f.storage.velocityX.begin(), f.storage.velocityX.end());
        force.Update(f.settings, f.state, f.storage, 0, 2, 1.0f);
        for (size_t i = 0; i < 2; ++i)
        {
            const float fx = expected.GetFloat();
            // These two draws belong to y and z. They are discarded here but have to be taken, or
            // the next particle's x would be compared with the wrong number.
            expected.GetFloat();
            expected.GetFloat();
            EXPECT_NEAR(f.storage.velocityX[i] - before[i], 2.0f * fx - 1.0f, 1e-5f);
        }
    }
}

TEST(ClampVelocityModuleUpdate, RemovesADampenShareOfTheExcess)
{
    struct Case
    {
        const char* name;
        float dampen;
        float dt;
        bool separateAxis;
        Vector3f velocity;
        Vector3f expected;
    };
    // At dampen 0.5 a step of 1/60 s keeps the square root of 0.5, about 0.707, of the excess. A
    // speed of 10 over a limit of 4 has an excess of 6, which leaves 4 + 4.243 = 8.243.
    const float half = 4.0f * (1.0f - std::sqrt(0.5f)) + 10.0f * std::sqrt(0.5f);
    // Without separate axes the length is limited and the direction kept: (6, 8, 0) has length 10
    // and is scaled by 0.4 to (2.4, 3.2, 0). Per axis the size of each component is limited and
    // its sign kept, so -5 becomes -1 while 3 stays below its limit of 100.
    const Case cases[] = {
        {"dampen 1, long step", 1.0f, 0.5f, false, Vector3f(0, 10, 0), Vector3f(0, 4, 0)},
        {"dampen 1, short step", 1.0f, 0.001f, false, Vector3f(6, 8, 0), Vector3f(2.4f, 3.2f, 0)},
        {"dampen 0.5 at 1/60", 0.5f, 1.0f / 60.0f, false, Vector3f(10, 0, 0), Vector3f(half, 0, 0)},
        {"dampen 0", 0.0f, 0.1f, false, Vector3f(10, 0, 0), Vector3f(10, 0, 0)},
        {"at the limit", 1.0f, 0.1f, false, Vector3f(0, 0, 4), Vector3f(0, 0, 4)},
        {"written dampen 1.5 acts as 1", 1.5f, 0.1f, false, Vector3f(10, 0, 0), Vector3f(4, 0, 0)},
        {"per axis", 1.0f, 0.1f, true, Vector3f(-5, 3, 0), Vector3f(-1, 3, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionFixture f(1);
        ClampVelocityModule clamp;
        clamp.dampen = c.dampen;
        clamp.separateAxis = c.separateAxis;
        // All the limits are set in each case, and separateAxis chooses between the magnitude of 4
        // and the three axis limits. A mix-up of the two would show in the results.
        SetCurveConstant(clamp.magnitude, 4.0f);
        SetCurveConstant(clamp.x, 1.0f);
        SetCurveConstant(clamp.y, 100.0f);
        SetCurveConstant(clamp.z, 100.0f);
        f.storage.velocityX[0] = c.velocity.x;
        f.storage.velocityY[0] = c.velocity.y;
        f.storage.velocityZ[0] = c.velocity.z;
        clamp.Update(f.settings, f.state, f.storage, 0, 1, c.dt);
        EXPECT_NEAR(f.storage.velocityX[0], c.expected.x, 1e-3f);
        EXPECT_NEAR(f.storage.velocityY[0], c.expected.y, 1e-3f);
        EXPECT_NEAR(f.storage.velocityZ[0], c.expected.z, 1e-3f);
    }
}

TEST(ClampVelocityModuleUpdate, EqualSeedsGetEqualLimitsInEveryRandomMode)
{
    for (bool separateAxis : {false, true})
    {
        MotionFixture f(3);
        // Particles 0 and 1 now share a seed, while particle 2 keeps its own and serves as the
        // contrast.
        f.storage.randomSeed[1] = f.storage.randomSeed[0];
        ClampVelocityModule clamp;
        clamp.separateAxis = separateAxis;
        for (MinMaxCurve* c : {&clamp.x, &clamp.y, &clamp.z, &clamp.magnitude})
            SetCurveConstants(*c, 0.5f, 3.0f);
        // A speed of 10 on each axis lies above the highest possible limit of 3, so all three
        // particles are clamped and their drawn limits show in the results.
        for (size_t i = 0; i < 3; ++i)
            f.storage.velocityX[i] = f.storage.velocityY[i] = f.storage.velocityZ[i] = 10.0f;
        clamp.Update(f.settings, f.state, f.storage, 0, 3, 0.1f);
        EXPECT_EQ(f.storage.velocityX[0], f.storage.velocityX[1]);
        EXPECT_EQ(f.storage.velocityZ[0], f.storage.velocityZ[1]);
        EXPECT_NE(f.storage.velocityX[0], f.storage.velocityX[2]);
    }
}

TEST(ClampVelocityModuleUpdate, PerAxisLimitsAreAppliedInTheirOwnSpace)
{
    // A local-space system turned 90° about y with world-axis limits
    // (1, 100, 100): the local velocity (0, 0, 5) points along world x and
    // is limited to 1 there; the animated velocity comes off in particle space.
    MotionFixture f(1);
    f.settings.moveWithTransform = true;
    RotateEmitter(f.state, Vector3f(0, 1, 0), kMotionHalfPi);
    ClampVelocityModule clamp;
    clamp.separateAxis = true;
    clamp.inWorldSpace = true;
    SetCurveConstant(clamp.x, 1.0f);
    SetCurveConstant(clamp.y, 100.0f);
    SetCurveConstant(clamp.z, 100.0f);
    f.storage.velocityZ[0] = 4.0f;
    // The limit applies to the sum of both velocities, 4 + 1 = 5, which is brought down to 1. The
    // animated part of 1 is then taken off again, so the stored velocity ends at 0.
    f.storage.animatedVelocityZ[0] = 1.0f;
    // Local x points along world -z, where the limit is 100, so this 3 has to survive. Limits
    // applied in local space would cut it to 1 and leave the z velocity alone.
    f.storage.velocityX[0] = 3.0f;
    clamp.Update(f.settings, f.state, f.storage, 0, 1, 0.1f);
    EXPECT_NEAR(f.storage.velocityZ[0] + f.storage.animatedVelocityZ[0], 1.0f, 1e-4f);
    EXPECT_NEAR(f.storage.velocityZ[0], 0.0f, 1e-4f);
    EXPECT_NEAR(f.storage.velocityX[0], 3.0f, 1e-4f);

    // Consistency: dampen within [0, 1], limits not below 0.
    clamp.dampen = 1.5f;
    clamp.magnitude.scalar = -2.0f;
    clamp.CheckConsistency();
    EXPECT_EQ(clamp.dampen, 1.0f);
    EXPECT_EQ(clamp.magnitude.scalar, 0.0f);
}

TEST(InheritVelocityModuleUpdate, CarriesParticlesOnlyInWorldSpace)
{
    struct Case
    {
        const char* name;
        bool localSimulation;
        int32_t mode;
        float expectedX;
    };
    // Continuous inheritance adds the curve's share of the emitter's present velocity, 0.5 * 10 =
    // 5. Particles in local space already move with the emitter, so adding it there would count
    // the motion twice.
    const Case cases[] = {
        {"continuous, world space", false, 1, 5.0f},
        {"continuous, local space", true, 1, 0.0f},
        {"unknown mode", false, 3, 0.0f},
        // A constant share at birth was added by the emission already.
        {"constant at birth", false, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionFixture f(2);
        f.settings.moveWithTransform = c.localSimulation;
        f.state.emitterVelocity = Vector3f(10, 0, 0);
        InheritVelocityModule inherit;
        inherit.m_Mode = c.mode;
        SetCurveConstant(inherit.m_Curve, 0.5f);
        inherit.Update(f.settings, f.state, f.storage, 0, 2);
        EXPECT_NEAR(f.storage.animatedVelocityX[1], c.expectedX, 1e-5f);
    }

    // At birth with a curve from 1 to 0: the stored birth velocity, fully at
    // first and not at all at the end.
    MotionFixture f(2);
    f.storage.AddBirthEmitterVelocity();
    // The birth velocity arrays join a storage that the fixture has already sized, so the resize
    // is repeated before they are written.
    f.storage.Resize(2);
    for (size_t i = 0; i < 2; ++i)
    {
        f.storage.birthEmitterVelocityX[i] = 8.0f;
        f.storage.birthEmitterVelocityY[i] = f.storage.birthEmitterVelocityZ[i] = 0.0f;
    }
    // Age is a percentage of the lifetime, so 100 puts this particle at the end of the ramp, where
    // the share is 0.
    f.storage.age[1] = 100.0f;
    f.settings.moveWithTransform = false;
    // With the emitter now at rest, the 8 expected for particle 0 can come from nowhere but the
    // stored birth velocity.
    f.state.emitterVelocity = Vector3f(0, 0, 0);
    InheritVelocityModule inherit;
    SetCurveRamp(inherit.m_Curve, 1.0f, 0.0f);
    inherit.Update(f.settings, f.state, f.storage, 0, 2);
    EXPECT_NEAR(f.storage.animatedVelocityX[0], 8.0f, 1e-4f);
    EXPECT_NEAR(f.storage.animatedVelocityX[1], 0.0f, 1e-4f);

    // The consistency check caps the scalar at 100000.
    inherit.m_Curve.scalar = 200000.0f;
    inherit.CheckConsistency();
    EXPECT_EQ(inherit.m_Curve.scalar, 100000.0f);
}

TEST(RotationModulesUpdate, SpinByAgeAndBySpeedWithTheParticlesDirection)
{
    MotionFixture f(16);
    RotationModule rotation;
    // The last argument is the share of particles that spin backwards. A particle's seeded draw is
    // compared with it, so its direction stays the same from step to step.
    rotation.Update(f.settings, f.state, f.storage, 0, 16, 0.0f);
    for (size_t i = 0; i < 16; ++i)
    {
        // Share 0: every draw above it spins forwards (a draw of exactly 0
        // would not, and none of these seeds gives one).
        const float sigma =
            SeededDrawFraction(f.storage.randomSeed[i], InitialModule::kRotationDirectionDrawConstant) > 0.0f ? 1.0f
                                                                                                                : -1.0f;
        // 0.7853982 rad/s is 45 degrees per second, the spin of an untouched module. Without
        // separate axes it goes to z alone.
        EXPECT_FLOAT_EQ(f.storage.angularVelocityZ[i], sigma * 0.7853982f);
        EXPECT_EQ(f.storage.angularVelocityX[i], 0.0f);
    }
    // Share 1: every particle the other way.
    MotionFixture back(4);
    rotation.Update(back.settings, back.state, back.storage, 0, 4, 1.0f);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(back.storage.angularVelocityZ[i], -0.7853982f);

    // Separate axes: x constant 1 spins 1 rad/s about x.
    MotionFixture axes(2);
    rotation.separateAxes = true;
    SetCurveConstant(rotation.x, 1.0f);
    rotation.Update(axes.settings, axes.state, axes.storage, 0, 2, 0.0f);
    // The direction drawn from the seed applies to this axis too, so only the size of the spin is
    // compared.
    EXPECT_FLOAT_EQ(std::fabs(axes.storage.angularVelocityX[0]), 1.0f);

    // By speed over (0, 10) with a ramp 0 to 2: speed 5 spins 1, speed 20 spins 2.
    MotionFixture speed(2);
    RotationBySpeedModule bySpeed;
    bySpeed.range = Vector2f(0.0f, 10.0f);
    // The speed is mapped from the range onto the ramp: 5 of 10 gives 0.5 and a spin of 1, while
    // 20 is held at the upper end and gives 2. The share of 1 passed to the update turns both
    // negative.
    SetCurveRamp(bySpeed.curve, 0.0f, 2.0f);
    speed.storage.velocityX[0] = 3.0f;
    // Speed is measured on the sum of stored and animated velocity, 3 + 2 = 5. The stored part
    // alone would give a spin of 0.6.
    speed.storage.animatedVelocityX[0] = 2.0f;
    speed.storage.velocityY[1] = 20.0f;
    bySpeed.Update(speed.settings, speed.state, speed.storage, 0, 2, 1.0f);
    EXPECT_NEAR(speed.storage.angularVelocityZ[0], -1.0f, 1e-4f);
    EXPECT_NEAR(speed.storage.angularVelocityZ[1], -2.0f, 1e-4f);

    // A range of zero width cannot map a speed onto the curve, so the check moves the upper end
    // 0.001 above the lower one.
    bySpeed.range = Vector2f(3.0f, 3.0f);
    bySpeed.CheckConsistency();
    EXPECT_FLOAT_EQ(bySpeed.range.x, 3.0f);
    EXPECT_FLOAT_EQ(bySpeed.range.y, 3.001f);
}

TEST(ModuleSpaceMatrices, ChooseByTheTwoSpaces)
{
    Matrix4x4f l2w, w2l, first, second;
    // The translation makes the matrices easy to tell apart by where they send the origin: x
    // becomes 1 with l2w, -1 with w2l and 0 with the identity.
    l2w.SetTranslate(Vector3f(1, 2, 3));
    l2w.InvertAffine(w2l);
    // False means that the spaces agree and no conversion is needed. The first matrix is still
    // written, as the identity, so using it does no harm.
    EXPECT_FALSE(SelectModuleSpaceMatrixPair(true, true, l2w, w2l, first, second));
    EXPECT_EQ(first.MultiplyPoint3(Vector3f(0, 0, 0)).x, 0.0f);
    EXPECT_TRUE(SelectModuleSpaceMatrixPair(true, false, l2w, w2l, first, second));
    EXPECT_EQ(first.MultiplyPoint3(Vector3f(0, 0, 0)).x, 1.0f);
    // The second matrix undoes the first, so a module can convert a velocity, change it and
    // convert it back.
    EXPECT_EQ(second.MultiplyPoint3(Vector3f(0, 0, 0)).x, -1.0f);
    EXPECT_TRUE(SelectModuleSpaceMatrix(false, true, l2w, w2l, first));
    EXPECT_EQ(first.MultiplyPoint3(Vector3f(0, 0, 0)).x, -1.0f);
}
} // namespace


namespace
{
// Adds wind zones to the tests. A zone goes from the global zone list into wind records in
// m_State, and the module's Update reads the records and not the zones.
class ParticleWindTest : public particle_test::ParticleSystemTest
{
protected:
    void TearDown() override
    {
        // The zone list is global, so the zones have to leave it before this fixture and the game
        // objects they refer to are gone. The loop also passes the zones that a test did not add.
        for (WindZone& zone : m_Zones)
            RemoveWindZone(zone);
        // Covers tests that do not release the records themselves. After one that does, this is a
        // second release on a null pointer and a count of 0.
        ExternalForcesModule::ReleaseWindRecords(m_State);
        particle_test::ParticleSystemTest::TearDown();
    }

    // Takes the next free element of m_Zones, so a test can add at most four zones. The returned
    // reference stays valid for the whole test and lets a zone be changed after it was registered.
    WindZone& AddZone(int32_t mode, const Vector3f& position, float strength, float radius = 0.0f)
    {
        GameObject* gameObject = MakeGameObject("Zone");
        TransformOf(gameObject).SetPosition(position);
        WindZone& zone = m_Zones[m_ZoneCount++];
        zone.gameObject = gameObject;
        zone.mode = mode;
        zone.strength = strength;
        zone.radius = radius;
        AddWindZone(zone);
        return zone;
    }

    // Preparing comes before filling, which works on the records set up in m_State. A zone changed
    // afterwards has no effect until this is called again.
    void PrepareAndFill()
    {
        ExternalForcesModule::PrepareWindRecords(m_Settings, m_State);
        ExternalForcesModule::FillWindRecords(m_Settings, m_State);
    }

    WindZone m_Zones[4];
    int m_ZoneCount = 0;
    ParticleSystemMainSettings m_Settings;
    PlaybackState m_State;
};

TEST_F(ParticleWindTest, DirectionalWindScaledByTheMultiplier)
{
    // The position of 50 along x is irrelevant for directional wind: particles at the origin still
    // receive the full strength.
    AddZone(kWindZoneDirectional, Vector3f(50, 0, 0), 2.0f);
    ASSERT_NE(GetFirstWindZone(), nullptr);
    PrepareAndFill();
    ASSERT_EQ(m_State.windRecordCount, 1);
    EXPECT_FLOAT_EQ(m_State.windTime, static_cast<float>(m_Time->GetTimeSinceLevelLoad()));
    // A pulse magnitude of 0 keeps the main strength.
    EXPECT_FLOAT_EQ(m_State.windRecords[0].strength, 2.0f);
    ParticleStorage storage;
    FillModuleParticles(storage, 3);
    ExternalForcesModule wind;
    wind.multiplier = 0.5f;
    m_Settings.moveWithTransform = false;
    // The gain along the forward axis is strength * multiplier * time, 2 * 0.5 * 1 = 1. The zone's
    // object is not turned, so forward is world z.
    wind.Update(m_Settings, m_State, storage, 0, 3, 1.0f);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(storage.velocityZ[i], 1.0f, 1e-5f);
        EXPECT_NEAR(storage.velocityX[i], 0.0f, 1e-5f);
    }
    ExternalForcesModule::ReleaseWindRecords(m_State);
    EXPECT_EQ(m_State.windRecords, nullptr);
    EXPECT_EQ(m_State.windRecordCount, 0);
}

TEST_F(ParticleWindTest, SphericalWindPullsWithinItsRadiusWhenItTouchesTheBounds)
{
    WindZone& zone = AddZone(kWindZoneSpherical, Vector3f(0, 0, 0), 4.0f, 2.0f);
    zone.pulseMagnitude = 1.0f;
    zone.pulseFrequency = 0.0f;
    PrepareAndFill();
    // With frequency 0 the pulse adds magnitude · 3 · 0.333.
    EXPECT_NEAR(m_State.windRecords[0].strength, 4.0f * (1.0f + 0.999f), 1e-4f);
    // The records still hold the pulsed strength of 7.996, so they are filled again to return to
    // the plain 4 used below.
    zone.pulseMagnitude = 0.0f;
    PrepareAndFill();
    m_Settings.moveWithTransform = false;
    m_State.boundsMin = Vector3f(-3, -3, -3);
    m_State.boundsMax = Vector3f(3, 3, 3);
    ParticleStorage storage;
    FillModuleParticles(storage, 4);
    // One particle halfway out, one exactly on the radius of 2, one beyond it and one almost at
    // the centre.
    const float xs[4] = {1.0f, 2.0f, 3.0f, 5e-6f};
    for (size_t i = 0; i < 4; ++i)
        storage.positionX[i] = xs[i];
    ExternalForcesModule wind;
    wind.Update(m_Settings, m_State, storage, 0, 4, 0.1f);
    // The pull falls off with the square of the distance: at 1 of 2 it is 1 - 0.25 = 0.75 of the
    // strength. Over 0.1 s that is 0.3, negative because it points back to the centre.
    EXPECT_NEAR(storage.velocityX[0], -0.75f * 4.0f * 0.1f, 1e-5f);
    EXPECT_EQ(storage.velocityX[1], 0.0f);
    EXPECT_EQ(storage.velocityX[2], 0.0f);
    // So close to the centre there is no usable direction to pull in, and the particle is left
    // alone.
    EXPECT_EQ(storage.velocityX[3], 0.0f);

    // Bounds out of reach: nothing, and a radius of 0 never touches.
    m_State.boundsMin = Vector3f(10, 10, 10);
    m_State.boundsMax = Vector3f(11, 11, 11);
    // Particle 0 still lies within the radius, so its unchanged velocity of -0.3 shows that a zone
    // is skipped as a whole once it misses the bounds.
    wind.Update(m_Settings, m_State, storage, 0, 4, 0.1f);
    EXPECT_NEAR(storage.velocityX[0], -0.3f, 1e-5f);
    // The centre lies inside the box and the answer is still false, so merely touching at a
    // distance of 0 does not count as an overlap.
    EXPECT_FALSE(IntersectAABBSphere(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), Vector4f(0, 0, 0, 0)));
}
} // namespace

namespace
{
TEST_F(ParticleWindTest, TheStepRunsTheEnabledModulesAndFreesTheWindAfterwards)
{
    AddZone(kWindZoneDirectional, Vector3f(0, 0, 0), 2.0f);
    ParticleSystem* system = MakeSystem();
    // Stops regular emission, so the four particles emitted below are the only ones in the step.
    // The curve is rebuilt because its scalar was written directly.
    system->GetEmissionModule().rate.scalar = 0.0f;
    system->GetEmissionModule().rate.BuildOptimized();
    system->GetSettings().moveWithTransform = true;
    // Without a start speed, the movement measured below comes from the velocity and wind modules
    // alone.
    SetCurveConstant(system->GetInitialModule().startSpeed, 0.0f);
    system->GetVelocityModule().enabled = true;
    SetCurveConstant(system->GetVelocityModule().x, 2.0f);
    system->GetRotationModule().enabled = true;
    system->GetExternalForcesModule().enabled = true;
    system->Play(true);
    Emit(*system, 4);
    ParticleStorage& storage = system->GetStorage();
    // Emission may spread the particles, so the checks compare with the starting values and not
    // with 0.
    const float x0 = storage.positionX[0], z0 = storage.positionZ[0];
    const float rotation0 = storage.rotationZ[0];
    // One step of 0.5 s: the velocity curve of 2 moves the particle by 1 along x, and 45 degrees
    // per second turn it by about 0.393 radians in the direction its seed chose.
    system->UpdateImmediate(false, false, 0, 0.5f);
    EXPECT_NEAR(storage.positionX[0] - x0, 1.0f, 1e-4f);
    // The wind pushes along its forward axis from the first step on.
    EXPECT_GT(storage.positionZ[0] - z0, 0.0f);
    EXPECT_NEAR(std::fabs(storage.rotationZ[0] - rotation0), 0.7853982f * 0.5f, 1e-4f);
    // The step prepares the wind records for itself and has to free them again, so no pointer to
    // them may remain in the state.
    EXPECT_EQ(system->GetState().windRecords, nullptr);
}
} // namespace
