/*
 * Checks Gradient, which stores up to eight colour keys and eight alpha keys as bytes with 16-bit
 * times, where 65535 stands for time 1. Colour and alpha share the slots of m_Keys but have
 * separate time arrays and counts, so a setter for one must leave the other alone. The setters
 * clamp, sort and store keys, Evaluate and EvaluateFixed blend them in integer arithmetic, and
 * Bake merges both key sets into one table. Several tests write the fields directly to imitate
 * loaded data that bypassed the setters.
 */
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Tests/FloatLimits.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
ColorRGBA32 Bytes(const ColorRGBA& c)
{
    // Evaluate divides bytes by 255; this undoes it exactly.
    return ColorRGBA32::FromColorRGBA(c);
}

// Sets colour keys only; alpha stays at the opaque default, which is why many expected values end
// in 255.
Gradient MakeColorGradient(std::vector<GradientColorKey> keys)
{
    Gradient g;
    g.SetColorKeys(keys.data(), static_cast<unsigned>(keys.size()));
    return g;
}

::testing::AssertionResult SameBytes(const ColorRGBA32& a, const ColorRGBA32& b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    // The casts to int make the stream print numbers; 8-bit channels would come out as characters.
    return ::testing::AssertionFailure() << "(" << int(a.r) << "," << int(a.g) << "," << int(a.b) << "," << int(a.a)
                                         << ") vs (" << int(b.r) << "," << int(b.g) << "," << int(b.b) << ","
                                         << int(b.a) << ")";
}
} // namespace

TEST(GradientTest, DefaultIsOpaqueWhiteEverywhere)
{
    Gradient g;
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    // Slots beyond the two default keys hold zero bytes, so blending with one by mistake would
    // darken the white result.
    EXPECT_EQ(g.m_Keys[2], ColorRGBA32(0, 0, 0, 0));
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f, kNaN})
        EXPECT_EQ(g.Evaluate(t), ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f)) << t;
}

TEST(GradientTest, TwoKeyBlendsInFixedPoint)
{
    struct Case
    {
        ColorRGBA from, to;
        float time;
        ColorRGBA32 expected;
    };
    const ColorRGBA black(0, 0, 0, 1);
    const ColorRGBA white(1, 1, 1, 1);
    // At 0.25 the time becomes 16384 and the blend fraction 64 of 256: 255·64/256 = 63.75, floored
    // to 63. Times outside 0 to 1 take the nearest end, and NaN acts as 0.
    const Case cases[] = {
        {black, white, 0.5f, {127, 127, 127, 255}}, // T 32768, f 128: floor(255·128/256)
        {white, black, 0.5f, {127, 127, 127, 255}}, // 255 + floor(-127.5): the floor goes down
        {black, white, 0.0f, {0, 0, 0, 255}},       {black, white, 1.0f, {255, 255, 255, 255}},
        {black, white, -3.0f, {0, 0, 0, 255}},      {black, white, 7.0f, {255, 255, 255, 255}},
        {black, white, kNaN, {0, 0, 0, 255}},       {black, white, 0.25f, {63, 63, 63, 255}},
    };
    for (const Case& c : cases)
    {
        const Gradient g = MakeColorGradient({{c.from, 0.0f}, {c.to, 1.0f}});
        EXPECT_TRUE(SameBytes(Bytes(g.Evaluate(c.time)), c.expected)) << "at " << c.time;
    }
}

TEST(GradientTest, KeysInsideTheRangeAndAtEqualTimes)
{
    // Red at 0.2, green and blue both at 0.5, white at 0.8.
    const Gradient g = MakeColorGradient({{ColorRGBA(1, 0, 0), 0.2f},
                                          {ColorRGBA(0, 1, 0), 0.5f},
                                          {ColorRGBA(0, 0, 1), 0.5f},
                                          {ColorRGBA(1, 1, 1), 0.8f}});
    EXPECT_TRUE(SameBytes(Bytes(g.Evaluate(0.0f)), {255, 0, 0, 255})); // clamped to the ends
    EXPECT_TRUE(SameBytes(Bytes(g.Evaluate(1.0f)), {255, 255, 255, 255}));
    EXPECT_TRUE(SameBytes(Bytes(g.Evaluate(0.5f)), {0, 255, 0, 255})); // the first of the two
    // One fixed-point step past the shared time the blue key already rules, so green drops
    // straight to 0 with no blend between the two equal keys.
    const ColorRGBA32 after = Bytes(g.Evaluate(0.5f + 1.0f / 65535.0f));
    EXPECT_EQ(after.g, 0);
    EXPECT_GE(after.b, 254);
}

TEST(GradientTest, AlphaKeysAreIndependentOfColourKeys)
{
    Gradient g = MakeColorGradient({{ColorRGBA(1, 0, 0), 0.0f}, {ColorRGBA(0, 0, 1), 1.0f}});
    // The middle alpha key sits at a time where no colour key exists, so a mix-up of the two time
    // arrays would change the results below.
    const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.0f, 0.5f}, {1.0f, 1.0f}};
    g.SetAlphaKeys(alphas, 3);
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_NumAlphaKeys, 3);
    EXPECT_TRUE(SameBytes(Bytes(g.Evaluate(0.5f)), {127, 0, 127, 0}));
    // The time becomes 49151. For alpha that is 16383 into a span of 32767, fraction 127 of 256,
    // giving floor(255·127/256) = 126. Colour spans the whole range with fraction 191: blue is
    // floor(190.25) = 190 and red is 255 + floor(-190.25) = 64.
    EXPECT_TRUE(SameBytes(Bytes(g.Evaluate(0.75f)), {64, 0, 190, 126}));
    // EvaluateFixed takes the 16-bit time directly and returns bytes; 0.5 rounds to 32768, so both
    // routes must agree.
    EXPECT_EQ(g.EvaluateFixed(32768), Bytes(g.Evaluate(0.5f)));
}

TEST(GradientTest, SetColorKeysCountsAndOrder)
{
    // Nine keys: the ninth is ignored.
    std::vector<GradientColorKey> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back({ColorRGBA(i / 8.0f, 0, 0), i / 8.0f});
    // Green appears in the ninth key alone, so a green byte of 0 at time 1 proves that the key was
    // dropped.
    nine[8].color = ColorRGBA(0, 1, 0);
    const Gradient g9 = MakeColorGradient(nine);
    EXPECT_EQ(g9.m_NumColorKeys, 8);
    EXPECT_EQ(Bytes(g9.Evaluate(1.0f)).g, 0);

    // One key: that colour at both ends.
    const Gradient g1 = MakeColorGradient({{ColorRGBA(0.2f, 0.4f, 0.6f), 0.7f}});
    // A lone key is stored twice, at times 0 and 65535, so evaluation can rely on having a pair;
    // its own time of 0.7 is lost.
    EXPECT_EQ(g1.m_NumColorKeys, 2);
    EXPECT_EQ(g1.m_ColorTimes[0], 0);
    EXPECT_EQ(g1.m_ColorTimes[1], 65535);
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_TRUE(SameBytes(Bytes(g1.Evaluate(t)), {51, 102, 153, 255}));

    // No keys: slot 0 keeps its colour at both ends.
    Gradient g0 = MakeColorGradient({{ColorRGBA(0, 0, 1), 0.0f}, {ColorRGBA(1, 0, 0), 1.0f}});
    // A count of zero with a null pointer is accepted. Slot 0 holds blue at this point, so blue
    // replaces the red end as well.
    g0.SetColorKeys(nullptr, 0);
    EXPECT_TRUE(SameBytes(Bytes(g0.Evaluate(1.0f)), {0, 0, 255, 255}));

    // Descending input is stored ascending; the alpha bytes stay in their slots.
    Gradient sorted;
    const GradientAlphaKey alphas[] = {{0.1f, 0.0f}, {0.2f, 0.3f}, {0.3f, 1.0f}};
    // Alpha goes in first so that the later colour sort has alpha bytes it could wrongly carry
    // along.
    sorted.SetAlphaKeys(alphas, 3);
    const GradientColorKey descending[] = {
        {ColorRGBA(1, 0, 0), 1.0f}, {ColorRGBA(0, 1, 0), 0.5f}, {ColorRGBA(0, 0, 1), 0.0f}};
    sorted.SetColorKeys(descending, 3);
    EXPECT_EQ(sorted.m_ColorTimes[0], 0);
    EXPECT_EQ(sorted.m_ColorTimes[1], 32768);
    EXPECT_EQ(sorted.m_ColorTimes[2], 65535);
    // Blue moved from the last input position to slot 0, yet the alpha there is still the first
    // alpha key: 0.1·255 = 25.5, rounded to 26.
    EXPECT_TRUE(SameBytes(sorted.m_Keys[0], {0, 0, 255, 26}));
    EXPECT_TRUE(SameBytes(sorted.m_Keys[1], {0, 255, 0, 51}));
    EXPECT_TRUE(SameBytes(sorted.m_Keys[2], {255, 0, 0, 77}));
}

TEST(GradientTest, SettersClampOutOfRangeInput)
{
    // Channels clamp too: -1 becomes 0, 2 becomes 255 and NaN becomes 0. The NaN time also counts
    // as 0.
    const Gradient g = MakeColorGradient({{ColorRGBA(-1, 2, kNaN), -0.5f}, {ColorRGBA(0.5f, 0.5f, 0.5f), kNaN}});
    // Both times clamp to 0; the stable sort keeps their order.
    EXPECT_EQ(g.m_ColorTimes[0], 0);
    EXPECT_EQ(g.m_ColorTimes[1], 0);
    EXPECT_TRUE(SameBytes(g.m_Keys[0], {0, 255, 0, 255}));
    // Time 3 clamps to 65535 and value 5 to 255, after which sorting puts the second key first.
    // Slot 0 thus ends with alpha 0 and slot 1 with 255.
    const GradientAlphaKey alphas[] = {{5.0f, 3.0f}, {-5.0f, 0.0f}};
    Gradient a;
    a.SetAlphaKeys(alphas, 2);
    EXPECT_EQ(a.m_AlphaTimes[0], 0);
    EXPECT_EQ(a.m_AlphaTimes[1], 65535);
    EXPECT_EQ(a.m_Keys[0].a, 0);
    EXPECT_EQ(a.m_Keys[1].a, 255);
}

TEST(GradientTest, BakeMergesKeyTimes)
{
    BakedGradient baked;
    Gradient().Bake(baked);
    // Colour and alpha both have keys at 0 and 65535; equal times merge, leaving two entries
    // instead of four.
    EXPECT_EQ(baked.count, 2u);
    EXPECT_EQ(baked.times[0], 0u);
    EXPECT_EQ(baked.times[1], 65535u);
    // The reciprocal is 2^24 divided by the distance to the previous entry, plus one:
    // 16777216/65535 gives 256, hence 257.
    EXPECT_EQ(baked.reciprocals[1], 257u);
    EXPECT_EQ(baked.colors[0], ColorRGBA32(255, 255, 255, 255));

    Gradient g =
        MakeColorGradient({{ColorRGBA(1, 0, 0), 0.0f}, {ColorRGBA(0, 1, 0), 0.5f}, {ColorRGBA(0, 0, 1), 1.0f}});
    // Together with the colour times 0, 0.5 and 1 these give four distinct times; only 0.25 is
    // new.
    const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.0f, 0.25f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
    g.SetAlphaKeys(alphas, 4);
    g.Bake(baked);
    const uint32_t times[] = {0, 16384, 32768, 65535};
    ASSERT_EQ(baked.count, 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(baked.times[i], times[i]);
        EXPECT_EQ(baked.colors[i], g.EvaluateFixed(times[i])) << i;
        // Entry 0 has no predecessor and so no span to check. For entry 1 the span is 16384, and
        // the reciprocal is 1024 + 1 = 1025.
        if (i > 0)
        {
            EXPECT_EQ(baked.reciprocals[i], (1u << 24) / (times[i] - times[i - 1]) + 1);
        }
    }
}

TEST(GradientTest, RepairKeyCountsAfterARead)
{
    // Counts as stored data might hold them: too few and too many.
    Gradient g;
    g.m_Keys[0] = ColorRGBA32(10, 20, 30, 40);
    g.m_ColorTimes[0] = 500;
    g.m_NumColorKeys = 0;
    g.m_NumAlphaKeys = 1;
    // A count below two is raised to two by copying slot 0 into slot 1 and stretching the times to
    // both ends, which discards the stored time of 500.
    g.RepairKeyCounts();
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
    EXPECT_EQ(g.m_ColorTimes[0], 0);
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    EXPECT_EQ(g.m_AlphaTimes[1], 65535);
    EXPECT_TRUE(SameBytes(g.m_Keys[1], {10, 20, 30, 40}));

    Gradient big;
    // The times run from 0 to 63000, so they ascend and fit in 16 bits. Colour and alpha use the
    // same ones, which is why the bake yields eight entries and not sixteen.
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        big.m_ColorTimes[i] = big.m_AlphaTimes[i] = static_cast<uint16_t>(i * 9000);
    big.m_NumColorKeys = 200;
    big.m_NumAlphaKeys = 9;
    // Evaluation and baking stay inside the eight slots even before the repair.
    BakedGradient baked;
    big.Bake(baked);
    EXPECT_EQ(baked.count, 8u);
    big.Evaluate(1.0f);
    big.RepairKeyCounts();
    EXPECT_EQ(big.m_NumColorKeys, 8);
    EXPECT_EQ(big.m_NumAlphaKeys, 8);
}

TEST(GradientTest, StoredTimesOutOfOrderStillBlendBetweenTheKeys)
{
    // Times as a damaged file may leave them: in any order. Every evaluated
    // channel stays between the lowest and highest key byte.
    uint32_t state = 12345u;
    // A small generator with a fixed seed; unsigned arithmetic wraps by definition, so each run
    // produces the same sequence.
    auto next = [&state]() { return state = state * 1664525u + 1013904223u; };
    for (int round = 0; round < 200; ++round)
    {
        Gradient g;
        // 2 + n % 7 gives counts from 2 to 8, the valid range, so this test varies the order of
        // times and not the counts.
        g.m_NumColorKeys = static_cast<uint8_t>(2 + next() % 7);
        g.m_NumAlphaKeys = static_cast<uint8_t>(2 + next() % 7);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            // Red stays within 100 to 199, while green and blue are the same in each slot. A blend
            // fraction outside 0 to 256 could push red out of its range; alpha is random and not
            // checked.
            g.m_Keys[i] = ColorRGBA32(static_cast<uint8_t>(100 + next() % 100), 0, 255, static_cast<uint8_t>(next()));
            g.m_ColorTimes[i] = static_cast<uint16_t>(next() >> 16);
            g.m_AlphaTimes[i] = static_cast<uint16_t>(next() >> 16);
        }
        for (uint32_t t = 0; t <= 65535; t += 4099)
        {
            const ColorRGBA32 c = g.EvaluateFixed(t);
            EXPECT_GE(c.r, 100) << round << " " << t;
            EXPECT_LT(c.r, 200) << round << " " << t;
            EXPECT_EQ(c.g, 0) << round << " " << t;
            EXPECT_EQ(c.b, 255) << round << " " << t;
        }
    }
}
