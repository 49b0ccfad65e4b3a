/*
 * Pins down how MinMaxCurve and MinMaxGradient evaluate, report their ranges, bake and serialize.
 * A curve is edited through its keys, then BuildOptimized turns keys and scalar into polynomial
 * forms; Evaluate uses those forms while isOptimized is set and the keyframes otherwise, so the
 * tests compare both paths. Gradients are baked into key tables, which are checked against the
 * gradient's own evaluation. The transfer tests write a value to bytes, read it back natively,
 * byte-swapped and through a type tree, and check what a read rebuilds or clamps. A local struct
 * with byte colours supplies version 1 data for the upgrade test.
 */
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Tests/ParticleTransferSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

namespace
{
constexpr float kMinMaxInf = std::numeric_limits<float>::infinity();

// Replaces the keys in place through the list GetKeys exposes. The curve cannot notice such an
// edit, so InvalidateCache has to follow it, or a cached segment of the old keys could still
// answer. The polynomial forms are not touched; a test that needs them calls BuildOptimized
// afterwards.
void SetKeys(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    curve.GetKeys().assign(keys.begin(), keys.end());
    curve.InvalidateCache();
}

// Spreads n keys from first to last, key i having value i. With n = 3 over 0..1 the times are 0,
// 0.5 and 1.
void SetEvenKeys(AnimationCurve& curve, int n, float first, float last)
{
    curve.GetKeys().clear();
    for (int i = 0; i < n; ++i)
    {
        // The last key takes the exact end time rather than a computed one, because the cases
        // below depend on whether a curve ends exactly at 1. It also keeps n = 1 away from the
        // division by n - 1.
        const float time =
            i == n - 1 ? last : first + (last - first) * static_cast<float>(i) / static_cast<float>(n - 1);
        curve.GetKeys().push_back(Keyframe(time, static_cast<float>(i)));
    }
    curve.InvalidateCache();
}

// A new curve has usable forms, yet isOptimized stays false until BuildOptimized has run, so the
// flag tells whether the forms were built and not whether they hold sensible values.
TEST(MinMaxCurve, DefaultsAreFlatCurvesNotYetOptimized)
{
    MinMaxCurve curve;
    EXPECT_EQ(curve.scalar, 1.0f);
    EXPECT_EQ(curve.minMaxState, kMinMaxCurveConstant);
    EXPECT_FALSE(curve.isOptimized);
    ASSERT_EQ(curve.maxCurve.GetKeyCount(), 2);
    ASSERT_EQ(curve.minCurve.GetKeyCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        for (const Keyframe& k : {curve.maxCurve.GetKey(i), curve.minCurve.GetKey(i)})
        {
            EXPECT_EQ(k.time, static_cast<float>(i));
            EXPECT_EQ(k.inSlope, 0.0f);
            EXPECT_EQ(k.outSlope, 0.0f);
        }
        EXPECT_EQ(curve.maxCurve.GetKey(i).value, 1.0f);
        EXPECT_EQ(curve.minCurve.GetKey(i).value, 0.0f);
    }
    for (const AnimationCurve* c : {&curve.maxCurve, &curve.minCurve})
    {
        EXPECT_EQ(c->GetPreInfinity(), kCurveWrapClamp);
        EXPECT_EQ(c->GetPostInfinity(), kCurveWrapClamp);
    }
    // The forms hold the constants already.
    EXPECT_EQ(curve.maxPolynomial.Evaluate(0.5f), 1.0f);
    EXPECT_EQ(curve.minPolynomial.Evaluate(0.5f), 0.0f);
    EXPECT_TRUE(curve.BuildOptimized());
    EXPECT_TRUE(curve.isOptimized);
}

// There are two limits: the optimized form takes few segments and must start at time 0, while the
// multi-segment form takes more and accepts a late start. A curve can therefore fail
// BuildOptimized and still pass CanBuildPolynomials.
TEST(MinMaxCurve, WhichCurvesFitWhichForm)
{
    struct Case
    {
        int keys;
        float first, last;
        bool optimized;
        bool polynomials;
    };
    // Time outside the keys costs segments too. Two keys from 0.1 to 1 need one segment before the
    // first key and one between the keys, which makes 2. Nine keys from 0.5 to 0.9 need 8 between
    // the keys, one before and one after, so 10, which is too many.
    const Case cases[] = {
        {3, 0, 1, true, true},        // 0, 0.5, 1
        {2, 0.1f, 1, false, true},    // two multi-segments
        {4, 0, 1, false, true},       // never optimized
        {8, 0, 1, false, true},       // seven segments
        {9, 0.5f, 0.9f, false, false} // 8 + 1 + 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.keys << " keys " << c.first << ".." << c.last);
        MinMaxCurve curve;
        curve.minMaxState = kMinMaxCurveCurve;
        SetEvenKeys(curve.maxCurve, c.keys, c.first, c.last);
        EXPECT_EQ(curve.BuildOptimized(), c.optimized);
        EXPECT_EQ(curve.isOptimized, c.optimized);
        EXPECT_EQ(curve.CanBuildPolynomials(), c.polynomials);
        // The min curve counts only in the random modes.
        SetEvenKeys(curve.minCurve, 9, 0.5f, 0.9f);
        EXPECT_EQ(curve.CanBuildPolynomials(), c.polynomials);
        // The same unsuitable min curve that was ignored a moment ago now makes both checks fail,
        // since in this mode one curve that does not fit is enough.
        curve.minMaxState = kMinMaxCurveRandomBetweenCurves;
        EXPECT_FALSE(curve.CanBuildPolynomials());
        EXPECT_FALSE(curve.BuildOptimized());
    }
    // The mode is still the default constant one here, and the max curve's late start at 0.1 is
    // enough to refuse the optimized form. BuildPolynomials writes to forms the caller owns.
    MinMaxCurve curve;
    SetKeys(curve.maxCurve, {Keyframe(0.1f, 0), Keyframe(1, 1)});
    EXPECT_FALSE(curve.BuildOptimized());
    MultiSegmentCubic maxForm;
    MultiSegmentCubic minForm;
    ASSERT_TRUE(curve.BuildPolynomials(maxForm, minForm));
    EXPECT_EQ(maxForm.segmentCount, 2);
}

// The expected values follow one rule: in the random modes the result is (1 - r) times min plus r
// times max, both multiplied by the scalar. For the constants below, r = 0.25 gives 0.75 * -1 * 2
// + 0.25 * 1 * 2 = -1.
TEST(MinMaxCurve, EvaluationFollowsTheModeTable)
{
    MinMaxCurve curve;
    curve.scalar = 2.0f;
    SetKeys(curve.maxCurve, {Keyframe(0, 1, 0, 0), Keyframe(0.3f, 4, 0, 0), Keyframe(1, 2, 0, 0)});
    SetKeys(curve.minCurve, {Keyframe(0, -1, 0, 2), Keyframe(1, 1, 2, 0)});

    // Constant mode: the scalar alone.
    EXPECT_EQ(curve.Evaluate(0.7f, 0.3f), 2.0f);

    // Random between constants: the first keys only, t ignored.
    curve.minMaxState = kMinMaxCurveRandomBetweenConstants;
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(curve.Evaluate(t, 0.25f), 0.75f * -1.0f * 2.0f + 0.25f * 1.0f * 2.0f);

    // Curve mode, optimized: the max form for every r.
    curve.minMaxState = kMinMaxCurveCurve;
    ASSERT_TRUE(curve.BuildOptimized());
    // No scalar is applied to the expected value, because the built forms already contain it.
    // After a change of scalar, BuildOptimized must run again before the optimized path shows it.
    for (float r : {0.0f, 0.4f, 1.0f})
        EXPECT_NEAR(curve.Evaluate(0.6f, r), curve.maxPolynomial.Evaluate(0.6f), 1e-6f) << r;
    // The split time evaluates segment 0.
    EXPECT_EQ(curve.maxPolynomial.split, 0.3f);
    // Both segments meet at the split, but exact equality needs the same one to be chosen. The key
    // value 4 times the scalar 2 gives the 8 checked next.
    EXPECT_EQ(curve.Evaluate(0.3f, 1.0f), curve.maxPolynomial.segments[0].Evaluate(0.3f));
    EXPECT_NEAR(curve.Evaluate(0.3f, 1.0f), 8.0f, 1e-5f);

    // Random between curves: both paths blend the same values.
    curve.minMaxState = kMinMaxCurveRandomBetweenCurves;
    ASSERT_TRUE(curve.BuildOptimized());
    MinMaxCurve keyed = curve;
    // Clearing the flag on a copy is enough to send Evaluate down the keyframe path while keys,
    // scalar and mode stay identical.
    keyed.isOptimized = false;
    for (float t : {0.0f, 0.2f, 0.3f, 0.8f, 1.0f})
    {
        for (float r : {0.0f, 0.5f, 1.0f})
        {
            const float expected = (1 - r) * curve.minCurve.EvaluateWithoutCache(t) * 2.0f +
                                   r * curve.maxCurve.EvaluateWithoutCache(t) * 2.0f;
            EXPECT_NEAR(curve.Evaluate(t, r), expected, 1e-5f) << t << " " << r;
            EXPECT_NEAR(keyed.Evaluate(t, r), expected, 1e-5f) << t << " " << r;
        }
    }
    // The keyframe path multiplies by the scalar after evaluating.
    keyed.minMaxState = kMinMaxCurveCurve;
    AnimationCurve maxCopy = keyed.maxCurve;
    EXPECT_EQ(keyed.Evaluate(0.65f, 0.5f), maxCopy.Evaluate(0.65f) * 2.0f);
}

// FindMinMax reads the keys, so these curves are edited without any BuildOptimized call. The
// scalar multiplies both ends afterwards: a flat 2 times 3 gives 6 and 6.
TEST(MinMaxCurve, RangesOfTheKeyframeCurves)
{
    MinMaxCurve curve;
    curve.scalar = 3.0f;
    SetKeys(curve.maxCurve, {Keyframe(0, 2), Keyframe(1, 2)});
    SetKeys(curve.minCurve, {Keyframe(0, 0), Keyframe(1, 0)});
    curve.minMaxState = kMinMaxCurveCurve;
    MinMaxRange range = curve.FindMinMax();
    EXPECT_EQ(range.low, 6.0f);
    EXPECT_EQ(range.high, 6.0f);
    curve.minMaxState = kMinMaxCurveRandomBetweenCurves;
    range = curve.FindMinMax();
    EXPECT_EQ(range.low, 0.0f);
    EXPECT_EQ(range.high, 6.0f);
    // A negative scalar gives the pair reversed.
    curve.scalar = -1.0f;
    range = curve.FindMinMax();
    EXPECT_EQ(range.low, 0.0f);
    EXPECT_EQ(range.high, -2.0f);

    // A bump between two keys: its peak is a stationary point.
    curve.scalar = 1.0f;
    curve.minMaxState = kMinMaxCurveCurve;
    // With slopes 4 and -4 the segment is 4t(1 - t), which is 0 at both keys and 1 at t = 0.5.
    // Looking at the key values alone would report a high of 0.
    SetKeys(curve.maxCurve, {Keyframe(0, 0, 0, 4), Keyframe(1, 0, -4, 0)});
    range = curve.FindMinMax();
    EXPECT_EQ(range.low, 0.0f);
    EXPECT_NEAR(range.high, 1.0f, 1e-5f);

    // No keys at all.
    curve.maxCurve.GetKeys().clear();
    // Without keys there is nothing to measure, and the result is the inverted infinite pair,
    // which multiplying by 2 leaves as it is. Callers can recognise it by low being greater than
    // high.
    curve.scalar = 2.0f;
    range = curve.FindMinMax();
    EXPECT_EQ(range.low, kMinMaxInf);
    EXPECT_EQ(range.high, -kMinMaxInf);
}

// Integrated ranges use the optimized forms when they exist and multi-segment forms otherwise. The
// two differ slightly at the end of the range, which the numbers below fix on purpose.
TEST(MinMaxCurve, IntegratedRangesTakeEitherForm)
{
    // A flat 2 over [0, 1]: integral 2t, double integral t².
    MinMaxCurve curve;
    curve.minMaxState = kMinMaxCurveCurve;
    SetKeys(curve.maxCurve, {Keyframe(0, 2), Keyframe(1, 2)});
    ASSERT_TRUE(curve.BuildOptimized());
    MinMaxRange range = curve.FindMinMaxIntegrated();
    EXPECT_EQ(range.low, 0.0f);
    EXPECT_FLOAT_EQ(range.high, 2.0f);
    range = curve.FindMinMaxDoubleIntegrated();
    EXPECT_NEAR(range.high, 1.0f, 1e-5f);

    // The same values from four keys go through the multi-segment forms;
    // their last segment runs to 1.01.
    SetKeys(curve.maxCurve, {Keyframe(0, 2), Keyframe(0.25f, 2), Keyframe(0.5f, 2), Keyframe(1, 2)});
    ASSERT_FALSE(curve.BuildOptimized());
    range = curve.FindMinMaxIntegrated();
    EXPECT_EQ(range.low, 0.0f);
    // The single integral is followed to the end of the last segment, so the flat 2 reaches 2 *
    // 1.01 = 2.02 rather than 2. The double integral below still comes to 1, not 1.01² = 1.0201.
    EXPECT_FLOAT_EQ(range.high, 2.02f);
    range = curve.FindMinMaxDoubleIntegrated();
    EXPECT_NEAR(range.high, 1.0f, 1e-5f);

    // The min curve joins in the random modes: a flat −1 integrates to −t.
    SetKeys(curve.minCurve, {Keyframe(0, -1), Keyframe(1, -1)});
    // The min curve has just changed and BuildOptimized is not called again; the new keys still
    // count, so this path works from the keys at the time of the call.
    curve.minMaxState = kMinMaxCurveRandomBetweenCurves;
    range = curve.FindMinMaxIntegrated();
    EXPECT_FLOAT_EQ(range.low, -1.01f);
    EXPECT_FLOAT_EQ(range.high, 2.02f);
}

TEST(MinMaxCurve, SpeedRangeMapsOntoTheUnitTime)
{
    // The scale is 1 / (6 - 2) = 0.25 and the offset -2 * 0.25 = -0.5, which puts the slowest
    // speed at 0 and the fastest at 1.
    const SpeedScaleOffset so = SpeedRangeToScaleOffset(2.0f, 6.0f);
    EXPECT_EQ(so.scale, 0.25f);
    EXPECT_EQ(so.offset, -0.5f);
    EXPECT_EQ(2.0f * so.scale + so.offset, 0.0f);
    EXPECT_EQ(6.0f * so.scale + so.offset, 1.0f);
}

// --- Transfers --------------------------------------------------------------------

// depth, type, name for every node of a tree.
std::string Outline(const TypeTree& tree)
{
    std::string text;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = it.GetNode();
        // Only the root and its direct children are listed, so a change inside AnimationCurve or
        // Gradient does not disturb the expected text.
        if (n.m_Depth > 1)
            continue;
        text += std::to_string(n.m_Depth) + " " + it.Type() + " " + it.Name() +
                ((n.m_MetaFlag & 0x4000) != 0 ? " aligned" : "") + "\n";
    }
    return text;
}

TEST(MinMaxCurveTransfer, ChildrenInOrderAlignedAfterTheState)
{
    MinMaxCurve curve;
    const TypeTree tree = BuildValueTree(curve);
    EXPECT_EQ(Outline(tree), "0 MinMaxCurve Base\n"
                             "1 float scalar\n"
                             "1 AnimationCurve maxCurve\n"
                             "1 AnimationCurve minCurve\n"
                             "1 SInt16 minMaxState aligned\n");
    curve.minMaxState = 2;
    const Bytes bytes = WriteValue(curve);
    EXPECT_EQ(bytes.size() % 4, 0u);
    int16_t state;
    // The state is the last field: two bytes of value, then two bytes of padding from the
    // alignment. It therefore starts four bytes before the end. Copying avoids reading an int16_t
    // through a byte pointer.
    std::memcpy(&state, bytes.data() + bytes.size() - 4, 2);
    EXPECT_EQ(state, 2);
}

// The source never calls BuildOptimized, so isOptimized being true after a read shows that reading
// itself rebuilds the forms. Three ways of reading are tried, as each has to end with that step.
TEST(MinMaxCurveTransfer, EveryReadEndsWithTheOptimizedForms)
{
    MinMaxCurve source;
    source.scalar = 4.0f;
    source.minMaxState = kMinMaxCurveRandomBetweenCurves;
    SetKeys(source.maxCurve, {Keyframe(0, 1, 0, 1), Keyframe(0.5f, 3, 0, 0), Keyframe(1, 2, -1, 0)});
    SetKeys(source.minCurve, {Keyframe(0, 0, 0, 0), Keyframe(1, -1, 0, 0)});
    const Bytes plain = WriteValue(source);
    const Bytes swapped = WriteValue(source, kTransferSwapEndianness);
    const TypeTree tree = BuildValueTree(source);
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        MinMaxCurve read;
        if (kind == 0)
            EXPECT_EQ(ReadRoot(read, plain), plain.size());
        else if (kind == 1)
            EXPECT_EQ(ReadRoot(read, swapped, kTransferSwapEndianness), swapped.size());
        else
            EXPECT_TRUE(ReadRootConverting(read, tree, plain));
        EXPECT_EQ(read.scalar, 4.0f);
        EXPECT_EQ(read.minMaxState, kMinMaxCurveRandomBetweenCurves);
        ASSERT_EQ(read.maxCurve.GetKeyCount(), 3);
        ASSERT_EQ(read.minCurve.GetKeyCount(), 2);
        EXPECT_EQ(read.maxCurve.GetKey(1).value, 3.0f);
        EXPECT_TRUE(read.isOptimized);
        EXPECT_EQ(read.maxPolynomial.split, 0.5f);
        // With r = 1 only the max curve counts, 3 * 4 = 12; with r = 0 only the min curve, -1 * 4
        // = -4.
        EXPECT_NEAR(read.Evaluate(0.5f, 1.0f), 12.0f, 1e-5f);
        EXPECT_NEAR(read.Evaluate(1.0f, 0.0f), -4.0f, 1e-5f);
    }
}

TEST(MinMaxGradient, DefaultsAndKeyTables)
{
    MinMaxGradient gradient;
    EXPECT_EQ(gradient.minMaxState, kMinMaxGradientSingleColor);
    EXPECT_EQ(gradient.minColor, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(gradient.maxColor, ColorRGBA32(255, 255, 255, 255));
    const Gradient plain;
    EXPECT_EQ(std::memcmp(&gradient.maxGradient, &plain, sizeof(Gradient)), 0);
    EXPECT_EQ(std::memcmp(&gradient.minGradient, &plain, sizeof(Gradient)), 0);

    const GradientColorKey colors[2] = {{{1, 0, 0, 1}, 0.0f}, {{0, 0, 1, 1}, 1.0f}};
    gradient.maxGradient.SetColorKeys(colors, 2);
    const GradientAlphaKey alphas[3] = {{1, 0.0f}, {0, 0.5f}, {1, 1.0f}};
    gradient.minGradient.SetAlphaKeys(alphas, 3);
    // Words the bake leaves unwritten keep what they held.
    BakedGradient expectedMax;
    std::memset(&expectedMax, 0xAB, sizeof(expectedMax));
    gradient.maxGradient.Bake(expectedMax);
    BakedGradient expectedMin;
    std::memset(&expectedMin, 0xAB, sizeof(expectedMin));
    gradient.minGradient.Bake(expectedMin);
    // The max gradient goes into table 0 in every mode, even the colour modes. Only the mode with
    // two gradients adds the min gradient as table 1; otherwise the second table must keep its
    // 0xAB fill.
    for (int16_t mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE(mode);
        gradient.minMaxState = mode;
        BakedGradient tables[2];
        std::memset(tables, 0xAB, sizeof(tables));
        BakedGradient untouched;
        std::memset(&untouched, 0xAB, sizeof(untouched));
        const int written = gradient.BuildKeyTables(tables);
        EXPECT_EQ(written, mode == kMinMaxGradientRandomBetweenGradients ? 2 : 1);
        EXPECT_EQ(std::memcmp(&tables[0], &expectedMax, sizeof(BakedGradient)), 0);
        EXPECT_EQ(std::memcmp(&tables[1], written == 2 ? &expectedMin : &untouched, sizeof(BakedGradient)), 0);
    }
}

TEST(MinMaxGradient, KeyTablesEvaluateAsTheGradient)
{
    // Opaque to transparent white: half way the weight is 128 and alpha 127.
    Gradient fade;
    const GradientAlphaKey fadeAlphas[2] = {{1, 0.0f}, {0, 1.0f}};
    fade.SetAlphaKeys(fadeAlphas, 2);
    BakedGradient table;
    fade.Bake(table);
    EXPECT_EQ(EvaluateKeyTable(table, 32768), ColorRGBA32(255, 255, 255, 127));
    EXPECT_EQ(EvaluateKeyTable(table, 0), ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(EvaluateKeyTable(table, 70000), ColorRGBA32(255, 255, 255, 0));

    // Colour and alpha keys at different times merge into one table; the
    // table follows the gradient to within one step of rounding.
    Gradient mixed;
    const GradientColorKey colors[3] = {{{1, 0, 0, 1}, 0.1f}, {{0, 1, 0, 1}, 0.6f}, {{0, 0, 1, 1}, 0.9f}};
    const GradientAlphaKey alphas[3] = {{0.2f, 0.0f}, {1, 0.3f}, {0.5f, 1.0f}};
    mixed.SetColorKeys(colors, 3);
    mixed.SetAlphaKeys(alphas, 3);
    mixed.Bake(table);
    // Three colour times and three alpha times, none shared, merge into 0, 0.1, 0.3, 0.6, 0.9 and
    // 1.
    ASSERT_EQ(table.count, 6u);
    for (uint32_t h = 0; h <= 65535; h += 97)
    {
        const ColorRGBA32 fast = EvaluateKeyTable(table, h);
        const ColorRGBA32 exact = mixed.EvaluateFixed(h);
        EXPECT_NEAR(fast.r, exact.r, 1) << h;
        EXPECT_NEAR(fast.g, exact.g, 1) << h;
        EXPECT_NEAR(fast.b, exact.b, 1) << h;
        EXPECT_NEAR(fast.a, exact.a, 1) << h;
    }
    // Between keys the table may be off by one step, but at its own key times it has to match
    // exactly.
    for (uint32_t i = 0; i < table.count; ++i)
        EXPECT_EQ(EvaluateKeyTable(table, table.times[i]), mixed.EvaluateFixed(table.times[i])) << i;

    // Fewer than two times: white.
    table.count = 1;
    EXPECT_EQ(EvaluateKeyTable(table, 100), ColorRGBA32(255, 255, 255, 255));
    // The weight counts in 256ths, and fractions are dropped: 255 to 0 and 0 to 255 both give
    // 127.5, hence 127, while 200 to 0 gives exactly 100.
    EXPECT_EQ(BlendColorBytes(ColorRGBA32(255, 0, 10, 200), ColorRGBA32(0, 255, 10, 0), 128),
              ColorRGBA32(127, 127, 10, 100));
}

TEST(MinMaxGradientTransfer, ColoursAreStoredAsFloatsAndReadBackAsBytes)
{
    MinMaxGradient source;
    source.minColor = ColorRGBA32(0, 51, 128, 255);
    source.maxColor = ColorRGBA32(1, 2, 254, 100);
    source.minMaxState = kMinMaxGradientRandomBetweenColors;
    const TypeTree tree = BuildValueTree(source);
    EXPECT_EQ(Outline(tree), "0 MinMaxGradient Base\n"
                             "1 GradientNEW maxGradient\n"
                             "1 GradientNEW minGradient\n"
                             "1 ColorRGBA minColor\n"
                             "1 ColorRGBA maxColor\n"
                             "1 SInt16 minMaxState aligned\n");
    EXPECT_EQ(tree.GetNode(0).m_Version, 2);

    const Bytes plain = WriteValue(source);
    // Two gradients of 68 bytes, then the floats.
    float stored[8];
    std::memcpy(stored, plain.data() + 136, sizeof(stored));
    // The eight floats are minColor followed by maxColor, r to a in each, so index 1 is the green
    // of minColor and index 7 the alpha of maxColor.
    EXPECT_EQ(stored[1], 51 / 255.0f);
    EXPECT_EQ(stored[7], 100 / 255.0f);
    const Bytes swapped = WriteValue(source, kTransferSwapEndianness);
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        MinMaxGradient read;
        if (kind == 0)
            EXPECT_EQ(ReadRoot(read, plain), plain.size());
        else if (kind == 1)
            EXPECT_EQ(ReadRoot(read, swapped, kTransferSwapEndianness), swapped.size());
        else
            EXPECT_TRUE(ReadRootConverting(read, tree, plain));
        EXPECT_EQ(read.minColor, source.minColor);
        EXPECT_EQ(read.maxColor, source.maxColor);
        EXPECT_EQ(read.minMaxState, kMinMaxGradientRandomBetweenColors);
    }

    // Stored floats outside [0, 1] are clamped on the way in.
    Bytes edited = plain;
    // Values are clamped and then rounded to the nearest byte: 0.5 * 255 = 127.5 becomes 128,
    // 0.002 becomes 0.51 and so 1, and 0.998 becomes 254.49 and so 254.
    const float values[8] = {0.5f, 1.7f, -1.0f, 0.0f, 1.0f, 0.002f, 0.998f, 0.5f};
    std::memcpy(edited.data() + 136, values, sizeof(values));
    MinMaxGradient read;
    ReadRoot(read, edited);
    EXPECT_EQ(read.minColor, ColorRGBA32(128, 255, 0, 0));
    EXPECT_EQ(read.maxColor, ColorRGBA32(255, 1, 254, 128));
}

// The first layout: byte colours.
struct MinMaxGradientVersion1
{
    // Uses the current type's name, so the data it writes counts as an older version of
    // MinMaxGradient and not as a different type.
    static const char* GetTypeString() { return "MinMaxGradient"; }
    static constexpr bool kMightContainReferences = false;
    Gradient maxGradient;
    Gradient minGradient;
    // None of these defaults is the white of a new MinMaxGradient, so a colour that was not
    // carried over shows up in the comparison.
    ColorRGBA32 minColor{10, 20, 30, 40};
    ColorRGBA32 maxColor{250, 0, 7, 1};
    int16_t minMaxState = 2;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version number and the colour type are what set this layout apart; field names and
        // their order match the current one.
        transfer.SetVersion(1);
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }
};

TEST(MinMaxGradientTransfer, VersionOneKeepsTheStoredBytes)
{
    MinMaxGradientVersion1 old;
    const GradientColorKey colors[2] = {{{0, 1, 0, 1}, 0.0f}, {{0, 0, 0, 1}, 1.0f}};
    old.maxGradient.SetColorKeys(colors, 2);
    MinMaxGradient read;
    ReadFromOldLayout(old, read);
    EXPECT_EQ(read.minColor, old.minColor);
    EXPECT_EQ(read.maxColor, old.maxColor);
    EXPECT_EQ(read.minMaxState, 2);
    EXPECT_EQ(std::memcmp(&read.maxGradient, &old.maxGradient, sizeof(Gradient)), 0);
}
} // namespace
