/*
 * Checks the defaults, the clamping, the stored bytes and the conversion of older versions of the
 * particle system's main settings, and the layout of the enabled flag that modules share. Each
 * test writes a small holder to bytes and reads it back, and structs with the old field lists
 * stand for data of earlier versions. Values are validated when they are read and not when they
 * are written, so a test can store a value out of range and look at what comes back.
 */
#include "Runtime/Particles/ParticleSystemMainSettings.h"
#include "Runtime/Particles/ParticleSystemModule.h"
#include "Runtime/Particles/Tests/ParticleTransferSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The system's node as far as the settings go: version 4, validated after
// every read.
struct SettingsHolder
{
    static const char* GetTypeString() { return "ParticleSystem"; }
    static constexpr bool kMightContainReferences = false;
    ParticleSystemMainSettings main;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        main.Transfer(transfer);
        // Decided at compile time for each transfer type, so writers store the settings untouched.
        // The check comes after the transfer because it compares fields with each other, such as
        // looping and prewarm with the delay.
        if constexpr (TransferFunction::IsReading())
            main.CheckConsistency();
    }
};

// The layouts of versions 3 and 1 as they were stored.
struct SettingsVersion3
{
    static const char* GetTypeString() { return "ParticleSystem"; }
    static constexpr bool kMightContainReferences = false;
    float lengthInSec = 7.0f;
    MinMaxCurve startDelay;
    float speed = 2.0f;
    // In stored order: looping, prewarm, playOnAwake, moveWithTransform, autoRandomSeed.
    bool flags[5] = {false, false, true, false, true};
    int32_t scalingMode = 0;
    int32_t randomSeed = 12345;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(flags[0], "looping");
        transfer.Transfer(flags[1], "prewarm");
        transfer.Transfer(flags[2], "playOnAwake");
        transfer.Transfer(flags[3], "moveWithTransform");
        transfer.Transfer(flags[4], "autoRandomSeed");
        // Five flag bytes are padded to eight, so that the integers after them start on a multiple
        // of four.
        transfer.Align();
        transfer.Transfer(scalingMode, "scalingMode");
        transfer.Transfer(randomSeed, "randomSeed");
    }
};

// Differs from version 3 in that the delay is a plain number and not a curve, and in that there is
// no prewarm, scaling mode or automatic seed flag. The reader has to fill these in from its rules
// or keep what it has.
struct SettingsVersion1
{
    static const char* GetTypeString() { return "ParticleSystem"; }
    static constexpr bool kMightContainReferences = false;
    float lengthInSec = 3.0f;
    float startDelay = 1.5f;
    float speed = 1.0f;
    bool looping = false;
    int32_t randomSeed = 9;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(looping, "looping");
        transfer.Align();
        transfer.Transfer(randomSeed, "randomSeed");
    }
};

TEST(MainSettings, Defaults)
{
    const ParticleSystemMainSettings main;
    EXPECT_EQ(main.startDelay.minMaxState, kMinMaxCurveConstant);
    EXPECT_EQ(main.startDelay.scalar, 0.0f);
    // New settings can be evaluated at once, without a call to build the curve.
    EXPECT_TRUE(main.startDelay.isOptimized);
    EXPECT_EQ(main.lengthInSec, 5.0f);
    EXPECT_EQ(main.speed, 1.0f);
    EXPECT_EQ(main.randomSeed, 0);
    EXPECT_TRUE(main.autoRandomSeed);
    EXPECT_TRUE(main.looping);
    EXPECT_FALSE(main.prewarm);
    EXPECT_TRUE(main.playOnAwake);
    EXPECT_TRUE(main.moveWithTransform);
    EXPECT_EQ(main.scalingMode, kParticleScalingOwnLocal);
}

TEST(MainSettings, ValidationClampsWhatIsReadBack)
{
    struct Case
    {
        float length, delay, speed;
        bool looping, prewarm;
        float expectedLength, expectedDelay, expectedSpeed;
    };
    // The length is held to 0.1 to 100000, and a negative delay or speed becomes 0. The two last
    // cases differ in looping alone, which shows that the delay is dropped for the pair of flags
    // and not for either one.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, true, false, 0.1f, 1.0f, 1.0f},
        {1e6f, 1.0f, 1.0f, true, false, 100000.0f, 1.0f, 1.0f},
        {5.0f, -2.0f, -3.0f, false, false, 5.0f, 0.0f, 0.0f},
        {5.0f, 0.0f, 0.5f, false, true, 5.0f, 0.0f, 0.5f},
        // Prewarm alone keeps the delay; looping with prewarm drops it.
        {5.0f, 2.0f, 1.0f, false, true, 5.0f, 2.0f, 1.0f},
        {5.0f, 2.0f, 1.0f, true, true, 5.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.delay << " " << c.speed);
        SettingsHolder source;
        source.main.lengthInSec = c.length;
        source.main.startDelay.scalar = c.delay;
        source.main.speed = c.speed;
        source.main.looping = c.looping;
        source.main.prewarm = c.prewarm;
        SettingsHolder read;
        // The source goes out unclamped; the check runs inside the read.
        ReadRoot(read, WriteValue(source));
        EXPECT_EQ(read.main.lengthInSec, c.expectedLength);
        EXPECT_EQ(read.main.startDelay.scalar, c.expectedDelay);
        EXPECT_EQ(read.main.speed, c.expectedSpeed);
        // The cached form must be rebuilt after reading, or evaluation would not follow the scalar
        // just read.
        EXPECT_TRUE(read.main.startDelay.isOptimized);
    }

    // A random start delay of a looping, prewarmed system becomes constant 0.
    ParticleSystemMainSettings main;
    main.looping = true;
    main.prewarm = true;
    // Clearing the scalar alone would leave a random curve mode in place, so the mode is expected
    // to be reset as well.
    main.startDelay.minMaxState = kMinMaxCurveRandomBetweenCurves;
    main.startDelay.scalar = 4.0f;
    main.CheckConsistency();
    EXPECT_EQ(main.startDelay.minMaxState, kMinMaxCurveConstant);
    EXPECT_EQ(main.startDelay.scalar, 0.0f);
    // Goes through the cached form, which must have been rebuilt for the new mode and scalar.
    EXPECT_EQ(main.startDelay.Evaluate(0.5f, 1.0f), 0.0f);
}

TEST(MainSettings, PlainLayoutAndEveryReader)
{
    SettingsHolder source;
    // Each value here differs from its default, so a field that a reader skips shows up below.
    // Prewarm is on with looping off; with both on, the check after reading would replace the
    // delay of 0.25 by 0.
    source.main.lengthInSec = 2.5f;
    source.main.speed = 3.0f;
    source.main.looping = false;
    source.main.prewarm = true;
    source.main.playOnAwake = false;
    source.main.moveWithTransform = false;
    source.main.autoRandomSeed = false;
    source.main.scalingMode = kParticleScalingWholeHierarchy;
    source.main.randomSeed = -77;
    source.main.startDelay.scalar = 0.25f;
    const Bytes bytes = WriteValue(source);
    // The curve is written on its own to learn its size and bytes, so the test does not depend on
    // the curve's own layout.
    const Bytes curve = WriteValue(source.main.startDelay);
    // Length, curve, speed, then eight bytes for five flags with their padding, and eight for the
    // scaling mode and the seed.
    ASSERT_EQ(bytes.size(), 4 + curve.size() + 4 + 8 + 8);
    float length;
    std::memcpy(&length, bytes.data(), 4);
    EXPECT_EQ(length, 2.5f);
    EXPECT_EQ(std::memcmp(bytes.data() + 4, curve.data(), curve.size()), 0);
    const uint8_t* rest = bytes.data() + 4 + curve.size();
    float speed;
    std::memcpy(&speed, rest, 4);
    EXPECT_EQ(speed, 3.0f);
    // Only prewarm is set, the second flag; the last three bytes are padding and must be zero.
    const uint8_t flags[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(rest + 4, flags, 8), 0);
    int32_t tail[2];
    std::memcpy(tail, rest + 12, 8);
    // The tail begins with the scaling mode, whose whole hierarchy value is stored as 0, and ends
    // with the seed.
    EXPECT_EQ(tail[0], 0);
    EXPECT_EQ(tail[1], -77);

    const Bytes swapped = WriteValue(source, kTransferSwapEndianness);
    const TypeTree tree = BuildValueTree(source);
    // The same data go through the plain reader, the byte swapping reader and the one that
    // converts by means of a type tree. The first two return the bytes used, so comparing with the
    // full size also shows that nothing is left over.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        SettingsHolder read;
        if (kind == 0)
            EXPECT_EQ(ReadRoot(read, bytes), bytes.size());
        else if (kind == 1)
            EXPECT_EQ(ReadRoot(read, swapped, kTransferSwapEndianness), swapped.size());
        else
            EXPECT_TRUE(ReadRootConverting(read, tree, bytes));
        EXPECT_EQ(read.main.lengthInSec, 2.5f);
        EXPECT_EQ(read.main.speed, 3.0f);
        EXPECT_EQ(read.main.startDelay.scalar, 0.25f);
        EXPECT_FALSE(read.main.looping);
        EXPECT_TRUE(read.main.prewarm);
        EXPECT_FALSE(read.main.playOnAwake);
        EXPECT_FALSE(read.main.moveWithTransform);
        EXPECT_FALSE(read.main.autoRandomSeed);
        EXPECT_EQ(read.main.scalingMode, kParticleScalingWholeHierarchy);
        EXPECT_EQ(read.main.randomSeed, -77);
    }
}

TEST(MainSettings, OlderVersionsConvert)
{
    // Version 3: a seed of 0 meant automatic, over what "autoRandomSeed" says.
    for (int32_t seed : {12345, 0})
    {
        SCOPED_TRACE(seed);
        SettingsVersion3 old;
        old.randomSeed = seed;
        // The stored flag is the opposite of the result in both rounds: seed 0 is stored with
        // false and must read as automatic, seed 12345 with true and must read as fixed.
        old.flags[4] = seed != 0;
        SettingsHolder read;
        // Neither of the stored seeds, so a seed of 0 afterwards really came from the data.
        read.main.randomSeed = 5;
        ReadFromOldLayout(old, read);
        EXPECT_EQ(read.main.autoRandomSeed, seed == 0);
        EXPECT_EQ(read.main.randomSeed, seed);
        EXPECT_EQ(read.main.lengthInSec, 7.0f);
        EXPECT_EQ(read.main.scalingMode, 0);
        EXPECT_TRUE(read.main.playOnAwake);
    }

    // Version 1: the old delay number becomes the scalar, the mode stays.
    SettingsVersion1 old;
    SettingsHolder read;
    // Both are set away from their defaults, to show that the conversion leaves the mode alone and
    // still rebuilds the cached form.
    read.main.startDelay.minMaxState = kMinMaxCurveCurve;
    read.main.startDelay.isOptimized = false;
    ReadFromOldLayout(old, read);
    // Data this old have no scaling mode; the conversion picks this one in place of the default
    // kParticleScalingOwnLocal.
    EXPECT_EQ(read.main.scalingMode, kParticleScalingShapeOnly);
    EXPECT_EQ(read.main.startDelay.scalar, 1.5f);
    EXPECT_EQ(read.main.startDelay.minMaxState, kMinMaxCurveCurve);
    EXPECT_TRUE(read.main.startDelay.isOptimized);
    // The mode is still a curve, so this passes through the cached curve with the new scalar of
    // 1.5.
    EXPECT_EQ(read.main.startDelay.Evaluate(0.5f, 0.0f), 1.5f);
    EXPECT_EQ(read.main.lengthInSec, 3.0f);
    EXPECT_FALSE(read.main.looping);
    EXPECT_EQ(read.main.randomSeed, 9);
    // The default is true and the data hold no such flag, so the false follows from the stored
    // seed of 9 not being 0.
    EXPECT_FALSE(read.main.autoRandomSeed);
}

// Old data without the fields the conversion rules read keeps the current values.
struct SettingsVersion1WithoutDelayOrSeed
{
    static const char* GetTypeString() { return "ParticleSystem"; }
    static constexpr bool kMightContainReferences = false;
    float lengthInSec = 3.0f;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Version 1 makes the conversion rules run although the fields they look for are absent.
        transfer.SetVersion(1);
        transfer.Transfer(lengthInSec, "lengthInSec");
    }
};

TEST(MainSettings, MissingOldFieldsKeepTheCurrentValues)
{
    SettingsVersion1WithoutDelayOrSeed old;
    SettingsHolder read;
    // Values unlike the defaults, so that keeping them can be told from resetting them. In
    // particular, a missing seed must not count as a seed of 0, which would turn the automatic
    // seed on.
    read.main.startDelay.scalar = 0.75f;
    read.main.randomSeed = 31;
    read.main.autoRandomSeed = false;
    ReadFromOldLayout(old, read);
    EXPECT_EQ(read.main.lengthInSec, 3.0f);
    // The check after reading leaves the delay alone, as prewarm is off by default.
    EXPECT_EQ(read.main.startDelay.scalar, 0.75f);
    EXPECT_EQ(read.main.randomSeed, 31);
    EXPECT_FALSE(read.main.autoRandomSeed);
}

// A module's node: the flag, then its own fields.
struct ModuleHolder : ParticleSystemModule
{
    static const char* GetTypeString() { return "TestModule"; }
    static constexpr bool kMightContainReferences = false;
    // Starts disabled, so an enabled flag after reading must come from the data.
    ModuleHolder() : ParticleSystemModule(false) {}
    // Four different bytes make the byte order visible in the output.
    int32_t value = 0x01020304;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(value, "value");
    }
};

TEST(ModuleBase, EnabledIsOneBytePaddedToFour)
{
    ModuleHolder module;
    module.enabled = true;
    const Bytes bytes = WriteValue(module);
    // The flag and three bytes of padding, then the value with its lowest byte first: 0x01020304
    // becomes 4, 3, 2, 1.
    const Bytes expected = {1, 0, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(bytes, expected);
    const TypeTree tree = BuildValueTree(module);
    // Index 0 is the root, so 1 is the first field, the one written by TransferEnabled.
    TypeTreeIterator enabled(&tree, 1);
    EXPECT_STREQ(enabled.Name(), "enabled");
    EXPECT_STREQ(enabled.Type(), "bool");
    EXPECT_NE(enabled.GetNode().m_MetaFlag & 0x4000, 0u);
    const Bytes swapped = WriteValue(module, kTransferSwapEndianness);
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        ModuleHolder read;
        if (kind == 0)
            EXPECT_EQ(ReadRoot(read, bytes), bytes.size());
        else if (kind == 1)
            EXPECT_EQ(ReadRoot(read, swapped, kTransferSwapEndianness), swapped.size());
        else
            EXPECT_TRUE(ReadRootConverting(read, tree, bytes));
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.value, 0x01020304);
    }
}
} // namespace
