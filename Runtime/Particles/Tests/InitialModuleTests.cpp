/*
 * Checks how the initial module gives new particles their start values, clamps its settings, reads
 * older data, fetches gravity and clears its accumulators in a step. Tests of emission go through
 * Fill, which sizes a storage and runs Start over the whole of it, and then compare the storage's
 * arrays with values worked out by hand. The module's generator carries on from one call to the
 * next, so the draw tests copy it before a call and advance the copy by the number of draws they
 * expect. Curves are evaluated from a cached form, which has to be rebuilt after their scalar or
 * keys are written directly.
 */
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Core/Tests/NullPhysicsModule.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Particles/ParticlePropertyBindings.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTransferSupport.h"
#include "TestSupport/FreshProcess.h"

#include <cmath>
#include <limits>
#include <set>

using namespace particle_test;

namespace
{
// A physics module that answers a fixed gravity and counts the questions.
class GravityPhysics : public NullPhysicsModule
{
public:
    // Registers itself as the physics module for as long as the object lives. The destructor sets
    // null instead of putting an earlier module back, so two of these must not overlap.
    explicit GravityPhysics(const Vector3f& g) : gravity(g) { SetIPhysics(this); }
    ~GravityPhysics() override { SetIPhysics(nullptr); }
    Vector3f GetGravity() override
    {
        // The count lets a test tell an answer of zero that needed no question from one the
        // physics module gave.
        ++questions;
        return gravity;
    }
    Vector3f gravity;
    int questions = 0;
};

// Makes both curves flat, so the position on the curve has no influence and the random fraction
// alone picks a value from low to high. With a scalar of 1 the results are in the units of low and
// high.
void SetRandomBetweenConstants(MinMaxCurve& curve, float low, float high)
{
    curve.minMaxState = kMinMaxCurveRandomBetweenConstants;
    curve.scalar = 1.0f;
    for (Keyframe& key : curve.minCurve.GetKeys())
        key.value = low;
    for (Keyframe& key : curve.maxCurve.GetKeys())
        key.value = high;
    // Must come after the writes above, because evaluation reads the cached form and not the keys.
    curve.BuildOptimized();
}

// A storage with count new particles, filled by the module at time t.
void Fill(InitialModule& module, ParticleStorage& storage, size_t count, float t = 0.0f)
{
    ParticleSystemMainSettings settings;
    Matrix4x4f identity;
    identity.SetIdentity();
    // Optional arrays such as the 3D sizes are added by the caller before this point, so that they
    // exist when Start fills them. Start is then given 0 as the first index, which makes every
    // particle a new one.
    storage.Resize(count);
    module.Start(settings, storage, identity, 0, t);
}

TEST(InitialModule, RotationDirectionNegatesTheShareOfParticlesGiven)
{
    // The two ends of the range are used because their outcome hardly depends on the draw: share 0
    // leaves 1.5 unless the draw is exactly 0, and share 1 gives -1.5 for any draw from 0 to 1.
    for (float share : {0.0f, 1.0f})
    {
        InitialModule module;
        module.startRotation.scalar = 1.5f;
        module.startRotation.BuildOptimized();
        module.randomizeRotationDirection = share;
        ParticleStorage storage;
        Fill(module, storage, 256);
        for (size_t i = 0; i < 256; ++i)
        {
            // The draw is derived from the particle's stored seed and a constant of the module,
            // not from the module's generator, so the test can repeat it after the fact.
            const float draw = SeededDrawFraction(storage.randomSeed[i], InitialModule::kRotationDirectionDrawConstant);
            // Only a draw not above the share negates: with share 0, a draw of exactly 0.
            const float expected = draw > share ? 1.5f : -1.5f;
            EXPECT_EQ(storage.rotationZ[i], expected) << share << " " << i;
            // With share 1 the sign is also checked against a literal, so this half does not rest
            // on the recomputed draw.
            if (share == 1.0f)
                EXPECT_EQ(storage.rotationZ[i], -1.5f);
        }
    }
}

TEST(InitialModule, OneSizeFractionServesEveryAxis)
{
    InitialModule module;
    module.size3D = true;
    // All three axes get the same range. Equal sizes on the axes then mean equal fractions: a
    // fraction of 0.25 gives 1 + 0.25 * 2 = 1.5 on each.
    for (MinMaxCurve* curve : {&module.startSize, &module.startSizeY, &module.startSizeZ})
        SetRandomBetweenConstants(*curve, 1.0f, 3.0f);
    ParticleStorage storage;
    // The arrays for y and z have to exist before Fill, since the test reads them for each
    // particle.
    storage.Add3DSize();
    Fill(module, storage, 64);
    std::set<float> sizes;
    for (size_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ(storage.sizeY[i], storage.sizeX[i]);
        EXPECT_EQ(storage.sizeZ[i], storage.sizeX[i]);
        EXPECT_GE(storage.sizeX[i], 1.0f);
        EXPECT_LE(storage.sizeX[i], 3.0f);
        sizes.insert(storage.sizeX[i]);
    }
    // Guards against one fraction shared by all particles, which would pass the checks above with
    // a single size. Asking for more than half of the 64 to differ leaves room for chance
    // duplicates.
    EXPECT_GT(sizes.size(), 32u);
}

TEST(InitialModule, StartValuesOfEachParticle)
{
    struct Case
    {
        float size;
        float lifetime;
        float expectedSize;
        float expectedInverse;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A negative or NaN size is born as 0. The inverse lifetime is 1 / lifetime, with the lifetime
    // held at 1e-5 or more: 2 gives 0.5, while 1e-5 and 1e-6 both give 100000, so a tiny lifetime
    // cannot make the inverse grow without limit.
    const Case cases[] = {
        {-2.0f, 2.0f, 0.0f, 0.5f},
        {nan, 1e-5f, 0.0f, 100000.0f},
        {0.5f, 1e-6f, 0.5f, 100000.0f},
        {0.0f, 4.0f, 0.0f, 0.25f},
    };
    for (const Case& c : cases)
    {
        InitialModule module;
        module.startSize.scalar = c.size;
        module.startSize.BuildOptimized();
        module.startLifetime.scalar = c.lifetime;
        module.startLifetime.BuildOptimized();
        ParticleStorage storage;
        // These arrays are optional; adding them before Fill lets the loop below check the values
        // they start with.
        storage.AddRotationSpeed();
        storage.AddAxisOfRotation();
        storage.SetEmitAccumulatorCount(2);
        Fill(module, storage, 3);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(storage.sizeX[i], c.expectedSize) << c.size;
            EXPECT_EQ(storage.invStartLifetime[i], c.expectedInverse) << c.lifetime;
            EXPECT_EQ(storage.age[i], 0.0f);
            // The start speed is left at its default and the matrix is the identity, so the
            // velocity is 1 along z.
            EXPECT_EQ(storage.velocityZ[i], 1.0f);
            EXPECT_EQ(storage.animatedVelocityX[i], 0.0f);
            EXPECT_EQ(storage.angularVelocityZ[i], 0.0f);
            EXPECT_EQ(storage.axisOfRotationZ[i], 1.0f);
            // The second of the two accumulators is read, which shows that clearing does not stop
            // at the first.
            EXPECT_EQ(storage.emitAccumulator[1][i], 0.0f);
            EXPECT_EQ(storage.color[i].a, 255);
        }
    }
}

TEST(InitialModule, ConsistencyClampsTheSettings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    InitialModule module;
    // The values are written straight into the scalars, past any check, as stored data could hold
    // them. Lifetime is held to 0.05 to 100000, speed and gravity modifier stop at a magnitude of
    // 100000, and sizes lie between 0 and 100000.
    module.startLifetime.scalar = 0.0f;
    module.startSpeed.scalar = -1e9f;
    module.startSize.scalar = -2.0f;
    module.startSizeY.scalar = 1e9f;
    module.startSizeZ.scalar = nan;
    module.gravityModifier = 1e9f;
    module.maxNumParticles = -5;
    module.randomizeRotationDirection = 2.0f;
    module.startRotation.scalar = 1e9f;
    module.CheckConsistency();
    EXPECT_EQ(module.startLifetime.scalar, 0.05f);
    EXPECT_EQ(module.startSpeed.scalar, -100000.0f);
    EXPECT_EQ(module.startSize.scalar, 0.0f);
    EXPECT_EQ(module.startSizeY.scalar, 100000.0f);
    // A NaN goes through the clamp unchanged. For startSize, the test of start values shows a NaN
    // ending as a size of 0 at emission.
    EXPECT_TRUE(std::isnan(module.startSizeZ.scalar));
    EXPECT_EQ(module.gravityModifier, 100000.0f);
    EXPECT_EQ(module.maxNumParticles, 0);
    EXPECT_EQ(module.randomizeRotationDirection, 1.0f);
    // The start rotation has no limit here, so 1e9 stays as it was.
    EXPECT_EQ(module.startRotation.scalar, 1e9f);
    // Evaluating shows that CheckConsistency also rebuilt the cached form; the scalar alone would
    // not prove that, since the test never calls BuildOptimized itself.
    EXPECT_EQ(module.startLifetime.Evaluate(0.5f, 0.5f), 0.05f);
    module.startLifetime.scalar = 1e9f;
    module.CheckConsistency();
    EXPECT_EQ(module.startLifetime.scalar, 100000.0f);
}

// The layout of version 1: a lifetime of 0 stored, and the legacy inherited velocity.
struct InitialModuleVersion1
{
    static const char* GetTypeString() { return "InitialModule"; }
    static constexpr bool kMightContainReferences = false;
    bool enabled = true;
    MinMaxCurve startLifetime;
    int32_t maxNumParticles = 20;
    float inheritVelocity = 0.5f;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version goes in with the data and is what lets the reader tell this layout from the
        // current one. The names and the order of the fields below are the stored format and must
        // not follow later changes of InitialModule.
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        // The flag takes one byte; the padding brings the next field to a multiple of four.
        transfer.Align();
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
};

TEST(InitialModule, OlderDataKeepsItsInheritedVelocityAndIsMadeConsistent)
{
    InitialModuleVersion1 old;
    old.startLifetime.scalar = 0.0f;
    InitialModule read;
    ReadFromOldLayout(old, read);
    // The module's consistency check is called by hand here, and it is what lifts the stored
    // lifetime of 0 to 0.05.
    read.CheckConsistency();
    EXPECT_TRUE(read.readLegacyInheritVelocity);
    EXPECT_EQ(read.inheritVelocity, 0.5f);
    EXPECT_EQ(read.maxNumParticles, 20);
    EXPECT_EQ(read.startLifetime.scalar, 0.05f);

    // The current layout has no such field.
    InitialModule current;
    // Set to a value that is neither 0 nor the old 0.5, so that if the current layout did store
    // the field, the 0 expected below would fail.
    current.inheritVelocity = 0.25f;
    InitialModule again;
    ReadFromOldLayout(current, again);
    EXPECT_FALSE(again.readLegacyInheritVelocity);
    EXPECT_EQ(again.inheritVelocity, 0.0f);
    EXPECT_TRUE(again.enabled);
}

TEST(InitialModule, GravityComesFromThePhysicsModuleIntoSimulationSpace)
{
    ParticleSystemMainSettings settings;
    PlaybackState state;
    InitialModule module;
    GravityPhysics physics(Vector3f(0.0f, -10.0f, 0.0f));
    Vector3f g = module.GetGravity(settings, state);
    // The default gravity modifier gives no gravity, and the module then does not even ask the
    // physics module.
    EXPECT_EQ(physics.questions, 0);
    EXPECT_EQ(g, Vector3f(0.0f, 0.0f, 0.0f));

    module.gravityModifier = 2.0f;
    // With simulation in world space the result is just gravity times the modifier, -10 * 2 = -20,
    // and no matrix takes part.
    settings.moveWithTransform = false;
    g = module.GetGravity(settings, state);
    EXPECT_EQ(physics.questions, 1);
    EXPECT_EQ(g, Vector3f(0.0f, -20.0f, 0.0f));

    // An emitter turned 90 degrees about z: its x axis points along world +y.
    settings.moveWithTransform = true;
    physics.gravity = Vector3f(0.0f, -9.81f, 0.0f);
    module.gravityModifier = 1.0f;
    Matrix4x4f& toWorld = state.localToWorld;
    // Get takes row, then column. Column 0 becomes (0, 1, 0) and column 1 becomes (-1, 0, 0), the
    // emitter's x and y axes in world space.
    toWorld.SetIdentity();
    toWorld.Get(0, 0) = 0.0f;
    toWorld.Get(1, 0) = 1.0f;
    toWorld.Get(0, 1) = -1.0f;
    toWorld.Get(1, 1) = 0.0f;
    // The inverse is taken once all four entries are set. World gravity (0, -9.81, 0) projected on
    // the emitter's x axis gives -9.81 and on its y axis 0, hence the result along -x.
    toWorld.InvertAffine(state.worldToLocal);
    g = module.GetGravity(settings, state);
    EXPECT_NEAR(g.x, -9.81f, 1e-5f);
    EXPECT_NEAR(g.y, 0.0f, 1e-5f);
    EXPECT_NEAR(g.z, 0.0f, 1e-5f);
}

TEST(InitialModule, TheStepAddsGravityAndClearsTheStepAccumulators)
{
    InitialModule module;
    ParticleStorage storage;
    storage.AddRotationSpeed();
    Fill(module, storage, 6);
    for (size_t i = 0; i < 6; ++i)
    {
        // Nonzero values everywhere make it visible which particles the update touches.
        storage.animatedVelocityY[i] = 3.0f;
        storage.angularVelocityZ[i] = 2.0f;
    }
    // The range is half open, so particles 2 to 5 change and 0 and 1 keep what they had. Velocity
    // along y starts at 0 and gains -10 * 0.5 = -5.
    module.Update(storage, 2, 6, true, Vector3f(0.0f, -10.0f, 0.0f), 0.5f);
    for (size_t i = 0; i < 6; ++i)
    {
        const bool inRange = i >= 2;
        EXPECT_EQ(storage.velocityY[i], inRange ? -5.0f : 0.0f) << i;
        EXPECT_EQ(storage.animatedVelocityY[i], inRange ? 0.0f : 3.0f) << i;
        EXPECT_EQ(storage.angularVelocityZ[i], inRange ? 0.0f : 2.0f) << i;
    }
    // Negligible gravity and no spin reset change only the accumulators.
    module.Update(storage, 0, 6, false, Vector3f(0.0f, -1e-5f, 0.0f), 0.001f);
    // The product would be -1e-8; an exact 0 shows that such a small gravity is skipped and not
    // added.
    EXPECT_EQ(storage.velocityY[0], 0.0f);
    EXPECT_EQ(storage.angularVelocityZ[0], 2.0f);
    // Particle 0 lay outside the first range and still held 3, so this 0 comes from the second
    // update.
    EXPECT_EQ(storage.animatedVelocityY[0], 0.0f);
}

TEST(InitialModule, WithoutPhysicsTheDefaultGravityIsWarnedAboutOncePerProcess)
{
    // The warning is given once per process, so an earlier test that triggered it would spoil the
    // count. A new process starts with the warning still to come and with no GravityPhysics
    // registered.
    ExpectInFreshProcess(
        []
        {
            LogCapture log;
            ParticleSystemMainSettings settings;
            settings.moveWithTransform = false;
            PlaybackState state;
            // Three modules asked twice each make six requests for gravity. One warning among them
            // shows that the limit belongs neither to the module nor to the frame.
            for (int system = 0; system < 3; ++system)
            {
                InitialModule module;
                module.gravityModifier = 1.0f;
                for (int frame = 0; frame < 2; ++frame)
                    EXPECT_EQ(module.GetGravity(settings, state), Vector3f(0.0f, -9.81f, 0.0f));
            }
            // A module with the default modifier gets zero and not the default gravity.
            InitialModule none;
            EXPECT_EQ(none.GetGravity(settings, state), Vector3f(0.0f, 0.0f, 0.0f));
            EXPECT_EQ(log.Count("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so "
                                "using a default value for gravity. Disable stripping in Player Settings to fix this."),
                      1);
            EXPECT_TRUE(log.Contains("gravityModifier", ConsoleKindFromMode(kLogModeWarningWithLocation)));
        });
}

// Colour and alpha keys share the same two times, and the alpha comes from the colours passed in.
// Times are 16 bit, with 65535 as the end of the gradient. Tests lower one of the key counts
// afterwards to get a gradient with a single key.
Gradient TwoKeyGradient(ColorRGBA32 first, ColorRGBA32 last, uint16_t firstTime = 0, uint16_t lastTime = 65535)
{
    Gradient gradient;
    gradient.m_Keys[0] = first;
    gradient.m_Keys[1] = last;
    gradient.m_ColorTimes[0] = gradient.m_AlphaTimes[0] = firstTime;
    gradient.m_ColorTimes[1] = gradient.m_AlphaTimes[1] = lastTime;
    gradient.m_NumColorKeys = 2;
    gradient.m_NumAlphaKeys = 2;
    return gradient;
}

TEST(InitialModule, GradientColoursInEightBits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MinMaxGradient single;
    single.minMaxState = kMinMaxGradientSingleGradient;
    single.maxGradient = TwoKeyGradient(ColorRGBA32(0, 255, 10, 0), ColorRGBA32(255, 0, 10, 200));
    struct Case
    {
        float x;
        ColorRGBA32 expected;
    };
    // At 0.5: h 32768, w = floor(floor(32768 * 65536 / 65535) / 256) = 128.
    const Case cases[] = {
        {nan, {0, 255, 10, 0}},      {-1.0f, {0, 255, 10, 0}},  {0.0f, {0, 255, 10, 0}},
        {0.5f, {127, 127, 10, 100}}, {2.0f, {255, 0, 10, 200}}, {1.0f, {255, 0, 10, 200}},
    };
    for (const Case& c : cases)
    {
        // With w = 128, red is 0 + floor(255 * 128 / 256) = 127, green is 255 + floor(-255 * 128 /
        // 256) = 255 - 128 = 127, and alpha is 200 * 128 / 256 = 100. Times outside 0 to 1 clamp
        // to the ends, and NaN counts as 0.
        const ColorRGBA32 got = EvaluateGradientColor(single, c.x, 0);
        EXPECT_EQ(got.r, c.expected.r) << c.x;
        EXPECT_EQ(got.g, c.expected.g) << c.x;
        EXPECT_EQ(got.b, c.expected.b) << c.x;
        EXPECT_EQ(got.a, c.expected.a) << c.x;
    }

    // Random between colours: a negative difference rounds down.
    MinMaxGradient colors;
    colors.minMaxState = kMinMaxGradientRandomBetweenColors;
    colors.minColor = ColorRGBA32(200, 0, 0, 255);
    colors.maxColor = ColorRGBA32(100, 0, 0, 255);
    // 200 + floor(-100 * 1 / 256) = 200 - 1 = 199; rounding toward zero would give 200. The random
    // byte 128 gives 200 - 50 = 150, and 0 gives the minimum colour itself.
    EXPECT_EQ(EvaluateGradientColor(colors, 0.3f, 1).r, 199);
    EXPECT_EQ(EvaluateGradientColor(colors, 0.3f, 128).r, 150);
    EXPECT_EQ(EvaluateGradientColor(colors, 0.3f, 0).r, 200);
    colors.minMaxState = kMinMaxGradientSingleColor;
    // A single colour is taken from maxColor, whatever the random byte is.
    EXPECT_EQ(EvaluateGradientColor(colors, 0.3f, 128).r, 100);

    // One colour key keeps white; one alpha key keeps the colour pass's alpha.
    MinMaxGradient sparse;
    sparse.minMaxState = kMinMaxGradientSingleGradient;
    sparse.maxGradient = TwoKeyGradient(ColorRGBA32(0, 0, 0, 50), ColorRGBA32(0, 0, 0, 150));
    // Colour comes out white although both keys are black, while the two alpha keys still blend:
    // 50 + 100 * 128 / 256 = 100.
    sparse.maxGradient.m_NumColorKeys = 1;
    ColorRGBA32 got = EvaluateGradientColor(sparse, 0.5f, 0);
    EXPECT_EQ(got.r, 255);
    EXPECT_EQ(got.a, 100);
    sparse.maxGradient.m_NumColorKeys = 2;
    // Now the colour pass blends the keys with their alpha, 50 to 150, and its 100 stays because
    // the alpha pass has too few keys to replace it.
    sparse.maxGradient.m_NumAlphaKeys = 1;
    got = EvaluateGradientColor(sparse, 0.5f, 0);
    EXPECT_EQ(got.r, 0);
    EXPECT_EQ(got.a, 100);

    // Random between gradients blends the two results; a time outside the
    // keys clamps to them.
    MinMaxGradient two;
    two.minMaxState = kMinMaxGradientRandomBetweenGradients;
    two.minGradient = TwoKeyGradient(ColorRGBA32(0, 0, 0, 255), ColorRGBA32(0, 0, 0, 255));
    two.maxGradient = TwoKeyGradient(ColorRGBA32(200, 0, 0, 255), ColorRGBA32(0, 0, 0, 255), 40000, 50000);
    // Time 0.1 lies before the key at 40000, so the second gradient gives 200 and the blend is 0 +
    // 200 * 128 / 256 = 100. Time 0.9 lies past 50000, where both gradients give 0.
    EXPECT_EQ(EvaluateGradientColor(two, 0.1f, 128).r, 100);
    EXPECT_EQ(EvaluateGradientColor(two, 0.9f, 128).r, 0);
    // Keys at equal times take the span as 1: the first key's colour.
    single.maxGradient = TwoKeyGradient(ColorRGBA32(200, 0, 0, 255), ColorRGBA32(0, 0, 0, 255), 40000, 40000);
    EXPECT_EQ(EvaluateGradientColor(single, 0.9f, 0).r, 200);
}

TEST(InitialModule, DrawsFivePerParticleAndFourPerSkippedReCreation)
{
    InitialModule module;
    ParticleStorage storage;
    // Copied before Fill, as Start advances the module's own generator.
    Rand expected = module.random;
    Fill(module, storage, 7);
    for (int i = 0; i < 35; ++i)
        expected.Get();
    // Comparing the whole state catches a draw too many or too few, even when the particles would
    // look the same.
    EXPECT_EQ(std::memcmp(&expected.state, &module.random.state, sizeof(expected.state)), 0);

    struct Case
    {
        float age;
        int32_t created;
        std::vector<float> ages;
    };
    // Lifetime 5, four particles one second apart from the event's age.
    const Case cases[] = {
        {1.0f, 4, {20.0f, 40.0f, 60.0f, 80.0f}},
        {3.0f, 2, {60.0f, 80.0f}},
        {6.0f, 0, {}},
    };
    ParticleSystemMainSettings settings;
    PlaybackState state;
    for (const Case& c : cases)
    {
        ParticleStorage recreated;
        // Taken anew for each case, because the module's generator keeps the draws of the case
        // before.
        Rand before = module.random;
        const ParticleEmissionEvent event{0.0f, c.age, 0.0f, 1.0f, 4, 4};
        module.GenerateProcedural(settings, state, recreated, event);
        ASSERT_EQ(recreated.GetParticleCount(), static_cast<size_t>(c.created)) << c.age;
        for (size_t i = 0; i < c.ages.size(); ++i)
        {
            // Ages are percentages of the lifetime. From age 3 the four particles are 3, 4, 5 and
            // 6 seconds old; the first two give 60 and 80, and the others have reached the
            // lifetime of 5 and are not created.
            EXPECT_NEAR(recreated.age[i], c.ages[i], 1e-4f) << c.age;
            EXPECT_EQ(recreated.invStartLifetime[i], 0.2f);
        }
        // Each of the four particles takes four draws whether or not it is still alive, and a
        // fifth only when it is created. The cases therefore use 20, 18 and 16 draws. A later
        // particle's values would shift if dead ones took none.
        for (int i = 0; i < 4 * 4 + c.created; ++i)
            before.Get();
        EXPECT_EQ(std::memcmp(&before.state, &module.random.state, sizeof(before.state)), 0) << c.age;
    }
}

using InitialModuleBindingTest = ParticleSystemTest;

TEST_F(InitialModuleBindingTest, TwentyAnimatablePropertiesReadAndWrittenUnclamped)
{
    InitialModulePropertyBindings bindings;
    dynamic_array<ParticlePropertyEntry> table(kMemTempAlloc);
    bindings.RegisterProperties(table);
    ASSERT_EQ(table.size(), 20u);
    std::set<int32_t> hashes;
    for (size_t i = 0; i < table.size(); ++i)
    {
        // Reads and writes address a property by this index, so it must equal the position in the
        // table.
        EXPECT_EQ(table[i].propertyIndex, static_cast<int32_t>(i));
        EXPECT_EQ(table[i].valueKind, i == 0 ? kParticlePropertyBool : kParticlePropertyFloat);
        EXPECT_EQ(table[i].bindings, &bindings);
        hashes.insert(table[i].pathHash);
    }
    EXPECT_EQ(hashes.size(), 20u);

    ParticleSystem* system = MakeSystem();
    InitialModule& module = system->GetInitialModule();
    struct Write
    {
        int32_t index;
        float value;
        float readBack;
    };
    // Index 0 is a flag, so any nonzero value reads back as 1. Colour channels keep the low eight
    // bits of the truncated number: 300 becomes 300 - 256 = 44, -1 becomes 255 and 255.9 becomes
    // 255. Indices 20 and -1 lie outside the table; writing them does nothing and reading them
    // gives 0.
    const Write writes[] = {
        {0, 0.5f, 1.0f},  {0, 0.0f, 0.0f},     {1, 2.5f, 2.5f},     {2, -3.0f, -3.0f},
        {4, 1e9f, 1e9f},  {14, 300.0f, 44.0f}, {10, -1.0f, 255.0f}, {17, 255.9f, 255.0f},
        {18, 5.0f, 5.0f}, {19, -1e9f, -1e9f},  {20, 7.0f, 0.0f},    {-1, 7.0f, 0.0f},
    };
    for (const Write& w : writes)
    {
        // Set again before each write, so a fence of 0 afterwards can only come from that write.
        // An unknown index leaves the 3 in place.
        ParticleSystem::SetPendingGpuFence(3);
        bindings.SetFloatValue(*system, w.index, w.value);
        EXPECT_EQ(bindings.GetFloatValue(*system, w.index), w.readBack) << w.index;
        // Every write waits for the jobs first, the looping flag and the delay included.
        const bool known = w.index >= 0 && w.index < 20;
        EXPECT_EQ(GetParticleUpdateList()->pendingGpuFence, known ? 0u : 3u) << w.index;
    }
    EXPECT_EQ(module.startColor.maxColor.r, 44);
    // A written scalar is in the cached form at once.
    EXPECT_EQ(module.startLifetime.Evaluate(0.5f, 0.5f), -3.0f);
    // The start delay is kept in the system's settings and not in the module, yet it is written
    // through the same table.
    EXPECT_EQ(system->GetSettings().startDelay.Evaluate(0.0f, 0.0f), 2.5f);
    EXPECT_EQ(module.startSize.scalar, 1e9f);
    // A binding stores 5 as it is; bringing it down to 1 is the work of CheckConsistency.
    EXPECT_EQ(module.randomizeRotationDirection, 5.0f);
}
} // namespace
