/*
 * Checks the arrays that hold a particle system's particles, one array per property, by calling
 * ParticleStorage directly. Some arrays are always kept; others come with a flag, which an Add or
 * Set call raises while giving the arrays their starting values. From then on Resize, Reserve,
 * CopyParticle and the script copies include them, and EnsureParticleArrays sets the flags from
 * module settings. FillStorage and ForEachKeptArray let a test mark and compare the kept arrays
 * without naming them. Each test builds its own storage, so nothing carries over between tests.
 */
#include "Runtime/Particles/ParticleStorage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// A storage of count particles whose every kept array holds base + index.
void FillStorage(ParticleStorage& storage, size_t count, float base)
{
    storage.Resize(count);
    // Must not be negative, since the values are also converted to unsigned integers below.
    float next = base;
    storage.ForEachKeptArray(
        [&](auto& array)
        {
            using Element = std::remove_reference_t<decltype(array[0])>;
            for (size_t i = 0; i < array.size(); ++i)
            {
                // Elements that are not floats, such as colors and seeds, receive the whole number
                // as raw bits. The copy of 4 bytes relies on every kept array having elements of
                // that width.
                const uint32_t bits = static_cast<uint32_t>(next + static_cast<float>(i));
                if constexpr (std::is_same_v<Element, float>)
                    array[i] = next + static_cast<float>(i);
                else
                    std::memcpy(&array[i], &bits, 4);
            }
            // Each array starts 100 above the one before it, so a value tells which array it came
            // from, as long as there are fewer than 100 particles.
            next += 100.0f;
        });
}

TEST(ParticleStorage, ANewStorageIsEmptyWithOneReference)
{
    ParticleStorage storage;
    EXPECT_EQ(storage.GetParticleCount(), 0u);
    EXPECT_FALSE(storage.hasAxisOfRotation);
    EXPECT_FALSE(storage.hasRotationSpeed);
    EXPECT_FALSE(storage.has3DRotation);
    EXPECT_FALSE(storage.has3DSize);
    EXPECT_FALSE(storage.hasBirthEmitterVelocity);
    EXPECT_FALSE(storage.collisionEventsEnabled);
    EXPECT_FALSE(storage.triggerBitsEnabled);
    EXPECT_EQ(storage.emitAccumulatorCount, 0);
    // The creator owns this first reference and has to release it for a shared storage, on top of
    // one release per AddRef.
    EXPECT_EQ(storage.GetRefCount(), 1);
    EXPECT_EQ(storage.positionX.get_memory_label(), kMemDynamicArray);
    EXPECT_EQ(storage.GetTriggerWords().get_memory_label(), kMemDefault);
    // Only kept arrays are touched.
    storage.Resize(10);
    // sizeX belongs to every storage and serves all axes until 3D size is added. The arrays
    // checked below depend on flags that are still off.
    EXPECT_EQ(storage.sizeX.size(), 10u);
    EXPECT_EQ(storage.sizeY.size(), 0u);
    EXPECT_EQ(storage.rotationX.size(), 0u);
    EXPECT_EQ(storage.angularVelocityZ.size(), 0u);
    EXPECT_EQ(storage.emitAccumulator[0].size(), 0u);
}

// The particles exist before the optional arrays do, so each Add call has to give values to five
// living particles and not just raise its flag.
TEST(ParticleStorage, OptionalArraysStartFromTheirRule)
{
    ParticleStorage storage;
    // Room for 64 is made first, to see that an array added later gets the same capacity as those
    // already there.
    storage.Reserve(64);
    FillStorage(storage, 5, 1.0f);
    const float firstSize = storage.sizeX[0];

    storage.AddAxisOfRotation();
    EXPECT_TRUE(storage.hasAxisOfRotation);
    ASSERT_EQ(storage.axisOfRotationX.size(), 5u);
    ASSERT_GE(storage.axisOfRotationY.capacity(), 64u);
    // Whole groups of four: eight entries for five particles.
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(storage.axisOfRotationX.data()[i], 0.0f) << i;
        EXPECT_EQ(storage.axisOfRotationY.data()[i], 1.0f) << i;
        EXPECT_EQ(storage.axisOfRotationZ.data()[i], 0.0f) << i;
    }

    storage.Add3DSize();
    EXPECT_TRUE(storage.has3DSize);
    for (size_t i = 0; i < 5; ++i)
    {
        // Starting from sizeX keeps a particle's look unchanged at the moment its size gets three
        // axes.
        EXPECT_EQ(storage.sizeY[i], storage.sizeX[i]);
        EXPECT_EQ(storage.sizeZ[i], storage.sizeX[i]);
    }
    EXPECT_EQ(storage.sizeY[0], firstSize);

    // Angular velocity z of living particles is reset when 3D rotation comes.
    storage.AddRotationSpeed();
    // Without 3D rotation a particle turns about z alone, so x gets no array yet.
    EXPECT_EQ(storage.angularVelocityX.size(), 0u);
    ASSERT_EQ(storage.angularVelocityZ.size(), 5u);
    // A marker that must be gone after the next call.
    storage.angularVelocityZ[2] = 7.0f;
    storage.Add3DRotation();
    EXPECT_TRUE(storage.has3DRotation);
    // With rotation speed already on, 3D rotation brings the missing axes of both the angle and
    // the angular velocity.
    for (const dynamic_array<float>* array : {&storage.rotationX, &storage.rotationY, &storage.angularVelocityX,
                                              &storage.angularVelocityY, &storage.angularVelocityZ})
    {
        ASSERT_EQ(array->size(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ((*array)[i], 0.0f);
    }

    storage.AddBirthEmitterVelocity();
    ASSERT_EQ(storage.birthEmitterVelocityZ.size(), 5u);
    EXPECT_EQ(storage.birthEmitterVelocityZ[4], 0.0f);

    // Raising the accumulator count zeroes the new ones; lowering only counts.
    storage.SetEmitAccumulatorCount(2);
    ASSERT_EQ(storage.emitAccumulator[1].size(), 5u);
    EXPECT_EQ(storage.emitAccumulator[1][3], 0.0f);
    // A marker that shows whether lowering the count touches the array.
    storage.emitAccumulator[1][3] = 0.5f;
    storage.SetEmitAccumulatorCount(1);
    EXPECT_EQ(storage.emitAccumulatorCount, 1);
    EXPECT_EQ(storage.emitAccumulator[1].size(), 5u);
    EXPECT_EQ(storage.emitAccumulator[1][3], 0.5f);
    // Two is the most a storage keeps, so a request for 5 ends there.
    storage.SetEmitAccumulatorCount(5);
    EXPECT_EQ(storage.emitAccumulatorCount, 2);
}

TEST(ParticleStorage, ReserveGrowsToExactlyTheRequestAndKeepsContents)
{
    ParticleStorage storage;
    // Added before the fill, so that Reserve has an optional array to grow as well.
    storage.Add3DSize();
    FillStorage(storage, 3, 10.0f);
    storage.Reserve(128);
    EXPECT_EQ(storage.GetCapacity(), 128u);
    EXPECT_EQ(storage.sizeZ.capacity(), 128u);
    EXPECT_EQ(storage.GetParticleCount(), 3u);
    // The base is 10, so index 2 of the first array holds 10 + 2. The second array starts at 110
    // and holds 111 at index 1.
    EXPECT_EQ(storage.positionX[2], 12.0f);
    EXPECT_EQ(storage.positionY[1], 111.0f);
    // Smaller requests change nothing.
    storage.Reserve(64);
    EXPECT_EQ(storage.GetCapacity(), 128u);
    // Arrays of a flag cleared later stay allocated and are no longer grown.
    storage.has3DSize = false;
    storage.Reserve(256);
    EXPECT_EQ(storage.sizeX.capacity(), 256u);
    EXPECT_EQ(storage.sizeZ.capacity(), 128u);
}

TEST(ParticleStorage, TriggerBitsGrowClearedAndFollowTheirParticles)
{
    ParticleStorage storage;
    storage.Resize(40);
    storage.SetTriggerBitsEnabled(true);
    ASSERT_EQ(storage.GetTriggerBitCount(), 40u);
    // 32 bits go into a word, so 40 particles need two words, with 8 bits used in the second.
    ASSERT_EQ(storage.GetTriggerWords().size(), 2u);
    EXPECT_EQ(storage.GetTriggerWords()[0], 0u);
    EXPECT_EQ(storage.GetTriggerWords()[1], 0u);
    // The run crosses the word boundary: 30 and 31 are the top bits of word 0, and 32 to 39 are
    // the low 8 bits of word 1.
    for (size_t i = 30; i < 40; ++i)
        storage.SetTriggerBit(i, true);
    // Bits past the count in the last word may be set by whole-word writes.
    const_cast<uint32_t&>(storage.GetTriggerWords()[1]) |= 0xFFFF0000u;
    storage.Resize(70);
    ASSERT_EQ(storage.GetTriggerBitCount(), 70u);
    ASSERT_EQ(storage.GetTriggerWords().size(), 3u);
    // Bits 32 to 39 survive as 0xFF. The upper half set above stood for particles 48 to 63, which
    // did not exist then; kept, it would have marked them as soon as the count reached 70.
    EXPECT_EQ(storage.GetTriggerWords()[1], 0x000000FFu);
    EXPECT_EQ(storage.GetTriggerWords()[2], 0u);
    for (size_t i = 40; i < 70; ++i)
        EXPECT_FALSE(storage.GetTriggerBit(i)) << i;
    EXPECT_TRUE(storage.GetTriggerBit(39));
    // Reserving grows the words too.
    storage.Reserve(256);
    // 256 particles at 32 to a word.
    EXPECT_GE(storage.GetTriggerWords().capacity(), 8u);

    // The target comes first, the source second. Both directions matter: 39 carries a set bit to
    // 0, then 41 carries a clear bit over the set one at 39.
    storage.CopyParticle(0, 39);
    EXPECT_TRUE(storage.GetTriggerBit(0));
    storage.CopyParticle(39, 41);
    EXPECT_FALSE(storage.GetTriggerBit(39));
    // A removed particle's bit goes with it: one born in its slot starts outside.
    storage.Resize(35);
    storage.Resize(40);
    EXPECT_TRUE(storage.GetTriggerBit(34));
    for (size_t i = 35; i < 40; ++i)
        EXPECT_FALSE(storage.GetTriggerBit(i)) << i;
    for (size_t i = 30; i < 35; ++i)
        storage.SetTriggerBit(i, true);
    // This time the cut falls inside word 0, just before bit 31, and word 1 drops out completely.
    storage.Resize(31);
    storage.Resize(70);
    EXPECT_TRUE(storage.GetTriggerBit(30));
    for (size_t i = 31; i < 70; ++i)
        EXPECT_FALSE(storage.GetTriggerBit(i)) << i;

    storage.SetTriggerBitsEnabled(false);
    EXPECT_EQ(storage.GetTriggerBitCount(), 0u);
    // Switching the bits off gives their memory back, unlike clearing the 3D size flag, which
    // leaves the arrays allocated.
    EXPECT_EQ(storage.GetTriggerWords().capacity(), 0u);
    storage.Resize(100);
    EXPECT_EQ(storage.GetTriggerBitCount(), 0u);
}

TEST(ParticleStorage, CollisionEventsEmptyWhenSwitchedOff)
{
    ParticleStorage storage;
    storage.SetCollisionEventsEnabled(true);
    storage.collisionEvents.push_back(ParticleCollisionEvent{{1, 2, 3}, {0, 1, 0}, {0, -1, 0}, 5, 6});
    // Switching on what is already on must not drop the events collected so far.
    storage.SetCollisionEventsEnabled(true);
    EXPECT_EQ(storage.collisionEvents.size(), 1u);
    storage.SetCollisionEventsEnabled(false);
    EXPECT_FALSE(storage.collisionEventsEnabled);
    EXPECT_TRUE(storage.collisionEvents.empty());
}

TEST(ParticleStorage, KillingMovesTheLastParticleIntoTheSlot)
{
    ParticleStorage storage;
    // The optional arrays are added before the fill, so the walk over the kept arrays below
    // includes them.
    storage.Add3DRotation();
    storage.AddRotationSpeed();
    storage.SetEmitAccumulatorCount(1);
    FillStorage(storage, 10, 0.0f);
    // The kill of particle 3 of 10: the last one moves in and the caller
    // applies the lowered count after its loop.
    size_t count = 10;
    // Copies particle 9 over particle 3. The source and the count of the storage stay as they are,
    // which is why it still reports 10 afterwards.
    storage.CopyParticle(3, count - 1);
    --count;
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(storage.GetParticleCount(), 10u);
    // Grows by 100 in the same order as in FillStorage, so a failure prints the starting value of
    // the array that differs.
    float base = 0.0f;
    storage.ForEachKeptArray(
        [&](auto& array)
        {
            uint32_t at3;
            uint32_t at9;
            // Raw bits are compared, which works alike for floats, colors and seeds.
            std::memcpy(&at3, &array[3], 4);
            std::memcpy(&at9, &array[9], 4);
            EXPECT_EQ(at3, at9) << base;
            base += 100.0f;
        });
    // Named directly, because the walk above would say nothing about an array it left out.
    EXPECT_EQ(storage.rotationX[3], storage.rotationX[9]);
    EXPECT_EQ(storage.emitAccumulator[0][3], storage.emitAccumulator[0][9]);
    // An accumulator not in use is not touched.
    EXPECT_EQ(storage.emitAccumulator[1].size(), 0u);
    storage.Resize(count);
    EXPECT_EQ(storage.age.size(), 9u);
}

// Builds a record whose word k holds seed + k, so an expected value names its place: with seed
// 100, a rotation z of 117 is word 17. The four fields set afterwards need values with a meaning
// of their own.
ParticleSystemParticle MakeRecord(float seed)
{
    ParticleSystemParticle r;
    float* words = reinterpret_cast<float*>(&r);
    // 30 words of 4 bytes make up the 120 bytes of a record.
    for (int i = 0; i < 30; ++i)
        words[i] = seed + static_cast<float>(i);
    r.color = ColorRGBA32(1, 2, 3, 4);
    r.randomSeed = 0xDEADBEEFu;
    r.startLifetime = 2.0f;
    r.remainingLifetime = 0.5f;
    return r;
}

TEST(ParticleStorage, ScriptCopiesWriteOnlyTheKeptArrays)
{
    ParticleStorage storage;
    storage.Resize(3);
    const ParticleSystemParticle in[2] = {MakeRecord(100.0f), MakeRecord(200.0f)};
    // The last argument is the first particle to write, so the two records go to particles 1 and
    // 2.
    storage.CopyFromScript(in, 2, 1);
    EXPECT_EQ(storage.positionX[1], 100.0f);
    EXPECT_EQ(storage.animatedVelocityZ[2], 208.0f);
    EXPECT_EQ(storage.rotationZ[1], 117.0f);
    EXPECT_EQ(storage.sizeX[2], 221.0f);
    EXPECT_EQ(storage.color[1], ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(storage.randomSeed[2], 0xDEADBEEFu);
    // 0.5 s left of 2 s means that three quarters have passed, stored as 75 percent.
    EXPECT_EQ(storage.age[1], 75.0f);
    EXPECT_EQ(storage.invStartLifetime[1], 0.5f);
    EXPECT_EQ(storage.sizeY.size(), 0u);
    EXPECT_EQ(storage.birthEmitterVelocityX.size(), 0u);

    // Without the optional arrays a read reports their defaults; angular
    // velocity words are left alone.
    ParticleSystemParticle out[2];
    // Fills the records with a pattern, so that a word the read does not write can be recognized.
    std::memset(out, 0x7F, sizeof(out));
    storage.CopyToScript(out, 2, 1);
    EXPECT_EQ(out[0].position.x, 100.0f);
    EXPECT_EQ(out[0].birthEmitterVelocity.y, 0.0f);
    EXPECT_EQ(out[0].rotationAxis.x, 0.0f);
    EXPECT_EQ(out[0].rotationAxis.y, 1.0f);
    EXPECT_EQ(out[0].rotation[0], 0.0f);
    EXPECT_EQ(out[0].rotation[2], 117.0f);
    uint32_t untouched;
    std::memcpy(&untouched, &out[0].angularVelocity[2], 4);
    EXPECT_EQ(untouched, 0x7F7F7F7Fu);
    // With a single size per particle, sizeX is reported for all three axes.
    EXPECT_EQ(out[1].startSize[0], 221.0f);
    EXPECT_EQ(out[1].startSize[1], 221.0f);
    EXPECT_EQ(out[1].startSize[2], 221.0f);
    // The lifetimes are not stored as such but worked back: 1 / 0.5 gives 2 s, and the 25 percent
    // left of it gives 0.5 s.
    EXPECT_EQ(out[0].startLifetime, 2.0f);
    EXPECT_EQ(out[0].remainingLifetime, 0.5f);
    EXPECT_EQ(out[0].emitAccumulator[0], 0.0f);

    // With every optional array kept, every word makes the round trip.
    storage.AddAxisOfRotation();
    storage.Add3DRotation();
    storage.AddRotationSpeed();
    storage.Add3DSize();
    storage.AddBirthEmitterVelocity();
    storage.SetEmitAccumulatorCount(2);
    storage.CopyFromScript(in, 2, 0);
    storage.CopyToScript(out, 2, 0);
    // The comparison is bit for bit, including the lifetimes that are rebuilt from age and
    // inverse.
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(std::memcmp(&out[k], &in[k], sizeof(ParticleSystemParticle)), 0) << k;

    // A start lifetime of 0: age 0 and an infinite inverse.
    ParticleSystemParticle zero = MakeRecord(0.0f);
    // The record still has 0.5 s remaining, so the plain quotient would be 0.5 / 0; the age has to
    // come out as 0 all the same.
    zero.startLifetime = 0.0f;
    storage.CopyFromScript(&zero, 1, 2);
    EXPECT_EQ(storage.age[2], 0.0f);
    EXPECT_EQ(storage.invStartLifetime[2], std::numeric_limits<float>::infinity());
}

TEST(ParticleStorage, EnsureParticleArraysFollowsTheModuleSettings)
{
    struct Case
    {
        const char* name;
        ParticleArrayNeeds needs;
        bool axis, speed, rotation3D, size3D, birth;
    };
    // Lets a case name the settings it is about and leave the others at their defaults.
    auto needs = [](auto set)
    {
        ParticleArrayNeeds n;
        set(n);
        return n;
    };
    // The flags at the end of each case follow the order of the struct: axis, speed, 3D rotation,
    // 3D size, birth velocity. An axis setting counts only while its module is enabled.
    const Case cases[] = {
        {"nothing", ParticleArrayNeeds{}, false, false, false, false, false},
        {"mesh particles", needs([](ParticleArrayNeeds& n) { n.meshParticles = true; }), true, false, false, false,
         false},
        {"initial 3D",
         needs(
             [](ParticleArrayNeeds& n)
             {
                 n.initialEnabled = true;
                 n.initial3DRotation = true;
                 n.initial3DSize = true;
             }),
         false, false, true, true, false},
        {"initial disabled",
         needs(
             [](ParticleArrayNeeds& n)
             {
                 n.initial3DRotation = true;
                 n.initial3DSize = true;
             }),
         false, false, false, false, false},
        {"rotation", needs([](ParticleArrayNeeds& n) { n.rotationEnabled = true; }), false, true, false, false, false},
        {"rotation by speed, separate axes",
         needs(
             [](ParticleArrayNeeds& n)
             {
                 // Separate axes of a rotation module need the speed arrays and 3D rotation
                 // together, whereas the initial module above asks for 3D rotation without speed.
                 n.rotationBySpeedEnabled = true;
                 n.rotationBySpeedSeparateAxes = true;
             }),
         false, true, true, false, false},
        {"separate axes of a disabled module",
         needs(
             [](ParticleArrayNeeds& n)
             {
                 n.rotationSeparateAxes = true;
                 n.sizeSeparateAxes = true;
             }),
         false, false, false, false, false},
        {"size by speed, separate axes",
         needs(
             [](ParticleArrayNeeds& n)
             {
                 n.sizeBySpeedEnabled = true;
                 n.sizeBySpeedSeparateAxes = true;
             }),
         false, false, false, true, false},
        {"inherit at birth, curve",
         needs(
             [](ParticleArrayNeeds& n)
             {
                 // Birth velocity is kept when three things meet: the module is on, it inherits at
                 // birth, and its mode is a curve. The next two cases each take away one of the
                 // last two.
                 n.inheritVelocityEnabled = true;
                 n.inheritVelocityAtBirth = true;
                 n.inheritVelocityCurveMode = 2;
             }),
         false, false, false, false, true},
        {"inherit at birth, constant",
         needs(
             [](ParticleArrayNeeds& n)
             {
                 n.inheritVelocityEnabled = true;
                 n.inheritVelocityAtBirth = true;
                 n.inheritVelocityCurveMode = 3;
             }),
         false, false, false, false, false},
        {"inherit current, curve",
         needs(
             [](ParticleArrayNeeds& n)
             {
                 n.inheritVelocityEnabled = true;
                 n.inheritVelocityCurveMode = 1;
             }),
         false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new storage for each case, since three of the flags are never cleared again, as the
        // part after the loop shows.
        ParticleStorage storage;
        storage.Resize(6);
        EnsureParticleArrays(storage, c.needs);
        EXPECT_EQ(storage.hasAxisOfRotation, c.axis);
        EXPECT_EQ(storage.hasRotationSpeed, c.speed);
        EXPECT_EQ(storage.has3DRotation, c.rotation3D);
        EXPECT_EQ(storage.has3DSize, c.size3D);
        EXPECT_EQ(storage.hasBirthEmitterVelocity, c.birth);
    }

    // Switched off again: 3D size and rotation are cleared, the arrays kept;
    // the other three flags stay.
    ParticleStorage storage;
    storage.Resize(6);
    ParticleArrayNeeds all;
    all.meshParticles = true;
    all.rotationEnabled = true;
    all.rotationSeparateAxes = true;
    all.sizeEnabled = true;
    all.sizeSeparateAxes = true;
    all.inheritVelocityEnabled = true;
    all.inheritVelocityAtBirth = true;
    all.inheritVelocityCurveMode = 1;
    EnsureParticleArrays(storage, all);
    EXPECT_TRUE(storage.has3DRotation);
    EXPECT_TRUE(storage.has3DSize);
    // Proof that the x axis was really allocated, as its size is looked at again after the flags
    // are cleared.
    EXPECT_EQ(storage.angularVelocityX.size(), 6u);
    EnsureParticleArrays(storage, ParticleArrayNeeds{});
    EXPECT_TRUE(storage.hasAxisOfRotation);
    EXPECT_TRUE(storage.hasRotationSpeed);
    EXPECT_TRUE(storage.hasBirthEmitterVelocity);
    EXPECT_FALSE(storage.has3DRotation);
    EXPECT_FALSE(storage.has3DSize);
    EXPECT_EQ(storage.sizeY.size(), 6u);
    EXPECT_EQ(storage.rotationX.size(), 6u);
    // Arrays whose flag is off stay at 6 entries while the storage grows to 20, so code has to
    // check the flag before it indexes them. Angular velocity z still follows, because the speed
    // flag stayed on.
    storage.Resize(20);
    EXPECT_EQ(storage.sizeY.size(), 6u);
    EXPECT_EQ(storage.angularVelocityX.size(), 6u);
    EXPECT_EQ(storage.angularVelocityZ.size(), 20u);
}
} // namespace
