/*
 * Checks the seeded random draws, the two polynomial forms of an animation curve and the cubic
 * solver against values worked out by a second route. The curve tests build an AnimationCurve from
 * keys, turn it into a TwoSegmentCubic or a MultiSegmentCubic with a scale, and compare the
 * coefficients with CurveSegmentCubic or the results with the curve itself. Integrating rewrites
 * the coefficients of a form in place, so a test that needs the plain form as well, or both kinds
 * of integral, copies the form first. Coefficients are compared exactly, numeric integrals within
 * a tolerance.
 */
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/PolynomialCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

AnimationCurve CurveOf(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& k : keys)
        curve.AddKey(k);
    return curve;
}

// n keys evenly from first to last time, values alternating 0, 1.
AnimationCurve EvenKeys(int n, float first, float last)
{
    AnimationCurve curve;
    for (int i = 0; i < n; ++i)
    {
        // The last key takes its time straight from the argument, because the interpolated sum
        // could round to just beside it and the eligibility cases depend on the exact end. It also
        // keeps n = 1 from dividing by zero. With n = 4 from 0 to 1 the times are 0, 1/3, 2/3 and
        // 1, the values 0, 1, 0, 1.
        const float time =
            i == n - 1 ? last : first + (last - first) * static_cast<float>(i) / static_cast<float>(n - 1);
        curve.AddKey(Keyframe(time, static_cast<float>(i % 2)));
    }
    return curve;
}

// Compares bit-for-bit equal values, not near ones, so an expected cubic has to come from the same
// arithmetic as the built one, including the order of scaling. A NaN coefficient would fail even
// against itself.
void ExpectSameCubic(const SegmentCubic& a, const SegmentCubic& b)
{
    EXPECT_EQ(a.a, b.a);
    EXPECT_EQ(a.b, b.b);
    EXPECT_EQ(a.c, b.c);
    EXPECT_EQ(a.d, b.d);
}

TEST(ParticleRandom, RandIsTheGlobalGeneratorAndSeededDrawItsFirstOutput)
{
    // The reference state is seeded with the sum 1311 and advanced by hand; Rand and SeededDraw
    // must both reproduce its first output, and Rand its second as well.
    GlobalRandomState reference;
    SeedRandomState(reference, 1234u + 77u);
    const uint32_t first = AdvanceRandomState(reference);
    Rand rand(1234u + 77u);
    EXPECT_EQ(rand.Get(), first);
    EXPECT_EQ(rand.Get(), AdvanceRandomState(reference));
    EXPECT_EQ(SeededDraw(1234u, 77u), first);
    // The seed and the constant add with wrap-around.
    EXPECT_EQ(SeededDraw(0xFFFFFFFFu, 2u), SeededDraw(1u, 0u));
    // The fraction uses the low 23 bits and the byte uses bits 15 to 22, so the two overlap and
    // are not independent draws.
    EXPECT_EQ(SeededDrawFraction(1234u, 77u), static_cast<float>(first & 0x7FFFFFu) * 1.1920930e-07f);
    EXPECT_EQ(SeededDrawByte(1234u, 77u), (first >> 15) & 0xFFu);
    // Both ends of the fraction are reached.
    EXPECT_EQ(Rand::RandomToFraction(0u), 0.0f);
    // The low 23 bits of 0xFF800000 are all clear, so the nine high bits must not leak into the
    // fraction.
    EXPECT_EQ(Rand::RandomToFraction(0xFF800000u), 0.0f);
    // 0x7FFFFF is 8388607, and its product with the factor rounds to exactly 1. The fraction's
    // range therefore includes 1, which code that scales it to an index has to allow for.
    EXPECT_EQ(Rand::RandomToFraction(0x7FFFFFu), 1.0f);
    EXPECT_EQ(Rand::RandomToByte(0xFFFFFFFFu), 255u);
}

TEST(TwoSegmentCubic, TwoKeysGiveTwoEqualSegmentsAndThreeKeysSplitAtTheMiddleKey)
{
    const AnimationCurve two = CurveOf({Keyframe(0, 1, 0, 2), Keyframe(1, 3, -1, 0)});
    TwoSegmentCubic form;
    ASSERT_TRUE(form.Build(two, 2.0f));
    // With two keys the split sits at the end of the time range, so times from 0 to 1 use the
    // first segment; the second is a copy of it.
    EXPECT_EQ(form.split, 1.0f);
    ExpectSameCubic(form.segments[0], form.segments[1]);
    // The scale given to Build multiplies the whole cubic, so the expected one is scaled after it
    // is taken from the curve.
    SegmentCubic expected = CurveSegmentCubic(two, 0, 1);
    expected.Scale(2.0f);
    ExpectSameCubic(form.segments[0], expected);

    const AnimationCurve three = CurveOf({Keyframe(0, 0), Keyframe(0.3f, 1), Keyframe(1, 0)});
    ASSERT_TRUE(form.Build(three, 1.0f));
    EXPECT_EQ(form.split, 0.3f);
    ExpectSameCubic(form.segments[1], CurveSegmentCubic(three, 1, 2));
    // At the split the first segment evaluates; beyond it the second, in its own time.
    EXPECT_EQ(form.Evaluate(0.3f), form.segments[0].Evaluate(0.3f));
    // The second segment counts time from the split: 0.65 on the curve is 0.35 in the segment.
    EXPECT_EQ(form.Evaluate(0.65f), form.segments[1].Evaluate(0.65f - 0.3f));
    AnimationCurve keyed = three;
    for (float t : {0.0f, 0.1f, 0.3f, 0.5f, 0.9f, 1.0f})
        EXPECT_NEAR(form.Evaluate(t), keyed.Evaluate(t), 1e-5f) << t;
}

TEST(TwoSegmentCubic, EligibilityHasATolerance)
{
    struct Case
    {
        AnimationCurve curve;
        bool twoSegments;
        bool multiSegments;
        int segmentCount;
    };
    // Padding explains the counts. A first key after 0 or a last key before 1 costs one flat
    // segment, and eight is the most that fit. Nine keys from 0.1 to 1 need 8 + 1 = 9 and are
    // refused; eight keys from 0.1 to 0.9 need 7 + 2 = 9, also refused; seven need 6 + 2 = 8 and
    // pass. The count of 0 in the refused rows is not read.
    const Case cases[] = {
        {AnimationCurve(), true, true, 1},
        {CurveOf({Keyframe(0.4f, 2)}), true, true, 1},
        {CurveOf({Keyframe(0, 0), Keyframe(1, 1)}), true, true, 1},
        {CurveOf({Keyframe(0.2f, 0), Keyframe(1, 1)}), false, true, 2},
        // Within 0.0001 of the ends for the two-segment form; exact for the other.
        {CurveOf({Keyframe(0.00005f, 0), Keyframe(1, 1)}), true, true, 2},
        {CurveOf({Keyframe(0, 0), Keyframe(0.99995f, 1)}), true, true, 2},
        {CurveOf({Keyframe(0.0002f, 0), Keyframe(1, 1)}), false, true, 2},
        {EvenKeys(4, 0, 1), false, true, 3},
        {EvenKeys(9, 0, 1), false, true, 8},
        {EvenKeys(9, 0.1f, 1), false, false, 0},
        {EvenKeys(8, 0.1f, 0.9f), false, false, 0},
        {EvenKeys(7, 0.1f, 0.9f), false, true, 8},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(TwoSegmentCubic::CanBuild(c.curve), c.twoSegments);
        TwoSegmentCubic two{};
        // A marker value: a refused Build must leave it alone.
        two.split = 0.5f;
        EXPECT_EQ(two.Build(c.curve, 1.0f), c.twoSegments);
        if (!c.twoSegments)
        {
            EXPECT_EQ(two.split, 0.5f) << "a refused build changes nothing";
        }
        EXPECT_EQ(MultiSegmentCubic::CanBuild(c.curve), c.multiSegments);
        MultiSegmentCubic multi;
        EXPECT_EQ(multi.Build(c.curve, 1.0f), c.multiSegments);
        if (c.multiSegments)
        {
            EXPECT_EQ(multi.segmentCount, c.segmentCount);
            // The last segment ends a little past 1, so that t = 1 still falls inside it instead
            // of in the range beyond the segments.
            EXPECT_EQ(multi.segmentEnd[multi.segmentCount - 1], 1.01f);
        }
    }
}

TEST(MultiSegmentCubic, FlatPartsPadTheKeysToTheWholeTime)
{
    const AnimationCurve curve = CurveOf({Keyframe(0.2f, 3, 0, 1), Keyframe(1, 4, 1, 0)});
    MultiSegmentCubic form;
    ASSERT_TRUE(form.Build(curve, 2.0f));
    ASSERT_EQ(form.segmentCount, 2);
    // The flat part before the first key holds that key's value times the scale, 3 · 2 = 6, with
    // the other coefficients zero.
    ExpectSameCubic(form.segments[0], SegmentCubic{0, 0, 0, 6});
    EXPECT_EQ(form.segmentEnd[0], 0.2f);
    SegmentCubic expected = CurveSegmentCubic(curve, 0, 1);
    expected.Scale(2.0f);
    ExpectSameCubic(form.segments[1], expected);
    EXPECT_EQ(form.segmentEnd[1], 1.01f);

    // A trailing flat part holds the last value; a leading one at 0.00005.
    ASSERT_TRUE(form.Build(CurveOf({Keyframe(0, 1), Keyframe(0.5f, 5)}), 1.0f));
    ASSERT_EQ(form.segmentCount, 2);
    EXPECT_EQ(form.segmentEnd[0], 0.5f);
    ExpectSameCubic(form.segments[1], SegmentCubic{0, 0, 0, 5});
    ASSERT_TRUE(form.Build(CurveOf({Keyframe(0.00005f, 1), Keyframe(1, 2)}), 1.0f));
    ASSERT_EQ(form.segmentCount, 2);
    ExpectSameCubic(form.segments[0], SegmentCubic{0, 0, 0, 1});
    EXPECT_EQ(form.segmentEnd[0], 0.00005f);
}

TEST(TwoSegmentCubic, ASteppedKeyGivesAConstantSegment)
{
    // The infinite slope leaving the first key makes a step: the value stays 2 up to 0.5 and does
    // not bend towards 7.
    const AnimationCurve curve = CurveOf({Keyframe(0, 2, 0, kInf), Keyframe(0.5f, 7, 0, 0), Keyframe(1, 3)});
    TwoSegmentCubic two;
    ASSERT_TRUE(two.Build(curve, 1.0f));
    ExpectSameCubic(two.segments[0], SegmentCubic{0, 0, 0, 2});
    MultiSegmentCubic multi;
    ASSERT_TRUE(multi.Build(curve, 1.0f));
    ExpectSameCubic(multi.segments[0], SegmentCubic{0, 0, 0, 2});
}

TEST(TwoSegmentCubic, ConstantOneIntegratesToTAndHalfTSquared)
{
    AnimationCurve curve;
    TwoSegmentCubic constant;
    // Fills both the curve and the form, which is why the multi-segment form can be built from the
    // same curve afterwards.
    constant.SetToConstant(curve, 1.0f);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.Evaluate(0.5f), 1.0f);
    MultiSegmentCubic multi;
    ASSERT_TRUE(multi.Build(curve, 1.0f));

    // Each integration gets its own copy, since applying one to coefficients already changed by
    // the other would give neither integral.
    TwoSegmentCubic integrated = constant;
    integrated.Integrate();
    TwoSegmentCubic doubled = constant;
    doubled.DoubleIntegrate();
    MultiSegmentCubic multiIntegrated = multi;
    multiIntegrated.Integrate();
    MultiSegmentCubic multiDoubled = multi;
    multiDoubled.DoubleIntegrate();
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        // For the constant 1 at t = 0.5 the integral is 0.5 and the double integral 0.125.
        EXPECT_FLOAT_EQ(integrated.EvaluateIntegral(t), t);
        EXPECT_FLOAT_EQ(doubled.EvaluateDoubleIntegral(t), t * t / 2);
        EXPECT_FLOAT_EQ(multiIntegrated.EvaluateIntegral(t), t);
        EXPECT_FLOAT_EQ(multiDoubled.EvaluateDoubleIntegral(t), t * t / 2);
    }
    const MinMaxRange range = integrated.FindMinMaxIntegrated();
    EXPECT_EQ(range.low, 0.0f);
    EXPECT_FLOAT_EQ(range.high, 1.0f);
    const MinMaxRange multiRange = multiIntegrated.FindMinMaxIntegrated();
    EXPECT_EQ(multiRange.low, 0.0f);
    // The last segment ends at 1.01.
    EXPECT_FLOAT_EQ(multiRange.high, 1.01f);
    // Sampled at 0.05 steps up to 1.
    EXPECT_NEAR(doubled.FindMinMaxDoubleIntegrated().high, 0.5f, 1e-5f);
    EXPECT_NEAR(multiDoubled.FindMinMaxDoubleIntegrated().high, 0.5f, 1e-5f);
    // Beyond its last segment the multi-segment form gives 1.
    EXPECT_EQ(multiIntegrated.EvaluateIntegral(1.5f), 1.0f);
    EXPECT_EQ(multiDoubled.EvaluateDoubleIntegral(1.5f), 1.0f);

    AnimationCurve ramp;
    TwoSegmentCubic rampForm;
    rampForm.SetToRamp(ramp);
    EXPECT_FLOAT_EQ(rampForm.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(ramp.Evaluate(0.25f), 0.25f);
}

TEST(TwoSegmentCubic, IntegralsAcrossTheSplitMatchANumericIntegral)
{
    const AnimationCurve curve = CurveOf({Keyframe(0, 1, 0, -3), Keyframe(0.4f, -1, 2, 2), Keyframe(1, 2, 0, 0)});
    TwoSegmentCubic form;
    ASSERT_TRUE(form.Build(curve, 1.5f));
    MultiSegmentCubic multi;
    ASSERT_TRUE(multi.Build(curve, 1.5f));
    // The integral at the split comes from the coefficients before the change.
    const SegmentCubic s0 = form.segments[0];
    // Here s is 0.4 and the integral up to it is about -0.1, so the value carried into the second
    // segment is not zero and leaving it out would show. The nested form is ∫(at³ + bt² + ct + d)
    // from 0 to s, written in the order that the exact comparison needs.
    const float s = form.split;
    TwoSegmentCubic doubled = form;
    doubled.DoubleIntegrate();
    EXPECT_EQ(doubled.integralAtSplit, s * (s0.d + s * (s0.c / 2 + s * (s0.b / 3 + s * s0.a / 4))));

    TwoSegmentCubic integrated = form;
    integrated.Integrate();
    MultiSegmentCubic multiIntegrated = multi;
    multiIntegrated.Integrate();
    MultiSegmentCubic multiDoubled = multi;
    multiDoubled.DoubleIntegrate();
    // Midpoint sums of the curve and of its integral.
    const int steps = 20000;
    double integral = 0;
    double doubleIntegral = 0;
    // Both extremes start at 0, the value of the integral at t = 0, which belongs to the range.
    float minIntegral = 0;
    float maxIntegral = 0;
    for (int i = 0; i < steps; ++i)
    {
        const double t = (i + 0.5) / steps;
        const double dt = 1.0 / steps;
        // This line must run before the integral is advanced: it takes the integral at the start
        // of the step plus half the step's own area, the mean height over the step. For a constant
        // 1 the sum up to T is then T²/2 without a step error.
        doubleIntegral += (integral + form.Evaluate(static_cast<float>(t)) * dt / 2) * dt;
        integral += form.Evaluate(static_cast<float>(t)) * dt;
        minIntegral = std::min(minIntegral, static_cast<float>(integral));
        maxIntegral = std::max(maxIntegral, static_cast<float>(integral));
        // Compares at 0.2, 0.4, 0.6, 0.8 and 1.0, on both sides of the split and at the split
        // itself.
        if ((i + 1) % 4000 == 0)
        {
            // The sums now cover step i completely, so they belong to its end, not to the midpoint
            // t.
            const float end = static_cast<float>((i + 1.0) / steps);
            EXPECT_NEAR(integrated.EvaluateIntegral(end), integral, 1e-4) << end;
            EXPECT_NEAR(doubled.EvaluateDoubleIntegral(end), doubleIntegral, 1e-4) << end;
            EXPECT_NEAR(multiIntegrated.EvaluateIntegral(end), integral, 1e-4) << end;
            EXPECT_NEAR(multiDoubled.EvaluateDoubleIntegral(end), doubleIntegral, 1e-4) << end;
        }
    }
    // The stationary points find the integral's dip below 0 inside segment 0.
    const MinMaxRange range = integrated.FindMinMaxIntegrated();
    EXPECT_NEAR(range.low, minIntegral, 1e-4);
    EXPECT_NEAR(range.high, maxIntegral, 1e-4);
    EXPECT_LT(range.low, 0.0f);
}

TEST(SolveCubic, CubicQuadraticAndLinearBranches)
{
    struct Case
    {
        float a, b, c, d;
        std::vector<float> roots;
    };
    // The rows pick the branch by the size of the leading coefficients. The first is (x − 1)(x −
    // 2)(x − 3); x² + 1 has no real root; in the last row all three leading coefficients count as
    // zero, so no root is reported although 0.000005x + 1 has one.
    const Case cases[] = {
        {1, -6, 11, -6, {1, 2, 3}},
        // One real root: x³ + x + 2 = (x + 1)(x² − x + 2).
        {1, 0, 1, 2, {-1}},
        // |a| below 0.0001: the quadratic x² − 3x + 2.
        {0.00005f, 1, -3, 2, {1, 2}},
        {0, 1, 0, 1, {}},
        // |b| below 0.00001 too: the linear 2x − 4.
        {0, 0.000005f, 2, -4, {2}},
        {0, 0, 0.000005f, 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
        float roots[3] = {};
        const int count = SolveCubic(c.a, c.b, c.c, c.d, roots);
        // Stops before the loop when the counts differ, as the loop indexes both lists by the same
        // i.
        ASSERT_EQ(count, static_cast<int>(c.roots.size()));
        std::vector<float> found(roots, roots + count);
        // Sorting makes the comparison independent of the order in which the solver writes the
        // roots.
        std::sort(found.begin(), found.end());
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(found[static_cast<size_t>(i)], c.roots[static_cast<size_t>(i)], 1e-4f);
    }
}

TEST(TwoSegmentCubic, NonFiniteValuesEvaluateWithoutTrapping)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The key times stay finite, so Build accepts the curve; the values, slopes and scale are what
    // carry NaN and infinity.
    const AnimationCurve curve = CurveOf({Keyframe(0, nan, kInf, -kInf), Keyframe(1, kInf, nan, 0)});
    TwoSegmentCubic two;
    ASSERT_TRUE(two.Build(curve, nan));
    two.Integrate();
    (void)two.FindMinMaxIntegrated();
    MultiSegmentCubic multi;
    ASSERT_TRUE(multi.Build(curve, kInf));
    multi.DoubleIntegrate();
    (void)multi.FindMinMaxDoubleIntegrated();
    (void)multi.EvaluateIntegral(nan);
    float roots[3];
    // The array has three places, so a larger count would make a caller read past it. The results
    // themselves are not checked.
    EXPECT_LE(SolveCubic(nan, 1, kInf, -kInf, roots), 3);
    // x³ = 0 has a triple root at 0, where the terms that separate the branches vanish.
    EXPECT_LE(SolveCubic(1, 0, 0, 0, roots), 3);
}
} // namespace
