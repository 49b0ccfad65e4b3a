/*
 * Checks the scalar math members against worked values and the random members against engine
 * fakes. The MathfTest cases call the static functions directly and need no runtime. The
 * RandomTest cases first start the runtime with the fakes, then queue the numbers the fake
 * generator is to hand out, call the member and compare both the result and what the fake saw. The
 * queues outlive a single test, so a test loads what its calls consume, and two tests also check
 * that nothing is left over.
 */
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Tests/MathTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using KavelEngine::Mathf;
using KavelEngine::Random;

namespace
{
// NaN equals nothing, itself included, so a NaN result is checked with std::isnan and not with
// EXPECT_EQ.
const float kMathfNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(MathfTest, EpsilonIsTheSmallestNormalFloat)
{
    // The bits are compared because they show the exponent directly: exponent field 1 with an
    // empty mantissa is 2^-126, while a denormal would have exponent field 0.
    EXPECT_EQ(std::bit_cast<uint32_t>(Mathf::Epsilon), 0x00800000u);
    // Multiplying by 8 adds 3 to the exponent field, 1 + 3 = 4, and 4 shifted left by 23 is
    // 0x02000000.
    EXPECT_EQ(std::bit_cast<uint32_t>(Mathf::Epsilon * 8.0f), 0x02000000u);
}

TEST(MathfTest, ApproximatelyUsesARelativeAndAnAbsoluteFloor)
{
    struct Case
    {
        float a, b;
        bool expected;
    };
    // Near zero the absolute floor decides: values 1e-38 apart match and values 1e-37 apart do
    // not, and eight times Epsilon, about 9.4e-38, lies between them. For larger values the gap is
    // relative, so 0.01 is too much at 1000.
    const Case cases[] = {
        {0.0f, 0.0f, true},     {0.0f, 1e-37f, false},         {1.0f, 1.0000001f, true},  {1000.0f, 1000.01f, false},
        {1e-38f, 2e-38f, true}, {kMathfNaN, kMathfNaN, false}, {-5.0f, -5.000001f, true}, {1.0f, -1.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.expected) << c.a << " ~ " << c.b;
}

TEST(MathfTest, RoundingGoesHalfToEven)
{
    struct Case
    {
        float value;
        float rounded;
    };
    // Only exact halves go to the even neighbour, as with 2.5 to 2 and 3.5 to 4; 2.4999 is simply
    // nearer to 2. The -0.0f entries compare equal to +0.0f, so this table cannot show the sign of
    // a zero.
    const Case cases[] = {{2.5f, 2.0f},    {3.5f, 4.0f},   {-2.5f, -2.0f}, {-3.5f, -4.0f},
                          {2.4999f, 2.0f}, {0.5f, 0.0f},   {1.5f, 2.0f},   {-1.5f, -2.0f},
                          {-0.4f, -0.0f},  {-0.6f, -1.0f}, {7.0f, 7.0f},   {-0.5f, -0.0f}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Mathf::Round(c.value), c.rounded) << c.value;
        EXPECT_EQ(Mathf::RoundToInt(c.value), static_cast<int32_t>(c.rounded)) << c.value;
    }
    // A half rounded to an even zero keeps the value's sign.
    EXPECT_TRUE(std::signbit(Mathf::Round(-0.5f)));
    // A float this large has no fraction bits, so it must come back unchanged; a detour through a
    // 32-bit integer would lose it.
    EXPECT_EQ(Mathf::Round(1e30f), 1e30f);
}

// Float-to-int conversions give defined results where C++ leaves them open:
// NaN as 0, out-of-range values saturated.
TEST(MathfTest, ToIntConversionsOfNaNAndOutOfRangeValues)
{
    const float huge = 1e10f;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int32_t (*convert)(float);
        float value;
        int32_t expected;
    };
    // Floats just below 2^31 are 128 apart and just above it 256 apart, which gives the edge
    // values 2^31 - 128 = 2147483520 and -(2^31 + 256) = -2147483904.
    const Case cases[] = {
        {&Mathf::CeilToInt, kMathfNaN, 0},
        {&Mathf::FloorToInt, kMathfNaN, 0},
        {&Mathf::RoundToInt, kMathfNaN, 0},
        {&Mathf::FloorToInt, huge, std::numeric_limits<int32_t>::max()},
        {&Mathf::CeilToInt, -huge, std::numeric_limits<int32_t>::min()},
        {&Mathf::RoundToInt, inf, std::numeric_limits<int32_t>::max()},
        {&Mathf::RoundToInt, -inf, std::numeric_limits<int32_t>::min()},
        {&Mathf::CeilToInt, 1.2f, 2},
        {&Mathf::CeilToInt, -1.8f, -1},
        {&Mathf::FloorToInt, -1.2f, -2},
        // The edges of the range: the largest float below 2^31 converts
        // exactly, 2^31 saturates, -2^31 is in range and the float below it saturates.
        {&Mathf::FloorToInt, 2147483520.0f, 2147483520},
        {&Mathf::FloorToInt, 2147483648.0f, std::numeric_limits<int32_t>::max()},
        {&Mathf::CeilToInt, -2147483648.0f, std::numeric_limits<int32_t>::min()},
        {&Mathf::CeilToInt, -2147483904.0f, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.convert(c.value), c.expected) << c.value;
}

TEST(MathfTest, ScalarHelpersAtTheirEdges)
{
    struct Case
    {
        const char* what;
        float actual;
        float expected;
    };
    // Equal ends would make InverseLerp divide by zero, and 0 is expected instead. Repeat(-1, 3)
    // wraps upwards: -1 - floor(-1 / 3) * 3 = 2. A negative MoveTowards step leads away from the
    // target, 1 - 0.5 = 0.5.
    const Case cases[] = {
        {"InverseLerp equal ends", Mathf::InverseLerp(5.0f, 5.0f, 123.0f), 0.0f},
        {"InverseLerp above", Mathf::InverseLerp(0.0f, 10.0f, 20.0f), 1.0f},
        {"InverseLerp below", Mathf::InverseLerp(0.0f, 10.0f, -5.0f), 0.0f},
        {"Repeat negative", Mathf::Repeat(-1.0f, 3.0f), 2.0f},
        {"Repeat above", Mathf::Repeat(7.0f, 3.0f), 1.0f},
        {"Lerp above", Mathf::Lerp(0.0f, 10.0f, 2.0f), 10.0f},
        {"Lerp below", Mathf::Lerp(0.0f, 10.0f, -1.0f), 0.0f},
        {"SmoothStep half", Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f},
        {"SmoothStep clamped", Mathf::SmoothStep(0.0f, 10.0f, 3.0f), 10.0f},
        {"Sign 0", Mathf::Sign(0.0f), 1.0f},
        {"Sign -0", Mathf::Sign(-0.0f), 1.0f},
        {"Sign NaN", Mathf::Sign(kMathfNaN), -1.0f},
        {"Sign negative", Mathf::Sign(-3.0f), -1.0f},
        {"MoveTowards reaches", Mathf::MoveTowards(1.0f, 2.0f, 5.0f), 2.0f},
        {"MoveTowards steps", Mathf::MoveTowards(1.0f, 2.0f, 0.25f), 1.25f},
        {"MoveTowards away", Mathf::MoveTowards(1.0f, 2.0f, -0.5f), 0.5f},
        {"Clamp01 above", Mathf::Clamp01(1.5f), 1.0f},
        {"Clamp low", Mathf::Clamp(-2.0f, -1.0f, 1.0f), -1.0f},
        {"Pow", Mathf::Pow(2.0f, 10.0f), 1024.0f},
        {"Log base 2", Mathf::Log(8.0f, 2.0f), 3.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
    // Kept out of the table, as an EXPECT_EQ against NaN would fail even for the right result.
    EXPECT_TRUE(std::isnan(Mathf::Clamp01(kMathfNaN)));
}

TEST(MathfTest, IntegerClampTestsMinBeforeMax)
{
    // With min 10 above max 0 the order of the tests shows: 5 is below 10 and gives 10, while 15
    // passes the min test and is then cut to 0.
    EXPECT_EQ(Mathf::Clamp(5, 10, 0), 10);
    EXPECT_EQ(Mathf::Clamp(15, 10, 0), 0);
    EXPECT_EQ(Mathf::Clamp(5, 0, 10), 5);
}

TEST(MathfTest, LogOfAZeroQuotientIsPositiveZero)
{
    // ln 1 / ln 0.5 is -0 in floating point; the result is +0.
    float result = Mathf::Log(1.0f, 0.5f);
    // This comparison takes -0 and +0 as equal, so the sign needs the check that follows.
    EXPECT_EQ(result, 0.0f);
    EXPECT_FALSE(std::signbit(result));
}

TEST(MathfTest, SmoothDampApproachesAndStopsExactlyAtTheTarget)
{
    // The velocity is both input and output: the caller keeps it between steps and SmoothDamp
    // updates it.
    float velocity = 0.0f;
    float step = Mathf::SmoothDamp(0.0f, 10.0f, velocity, 1.0f, std::numeric_limits<float>::infinity(), 0.1f);
    EXPECT_GT(step, 0.0f);
    EXPECT_LT(step, 10.0f);
    EXPECT_GT(velocity, 0.0f);

    // A smooth time of 0 behaves as 0.0001.
    float v0 = 1.0f, v1 = 1.0f;
    // Each call gets its own velocity starting at 1, since a shared one would already be changed
    // when the second call reads it.
    float zero = Mathf::SmoothDamp(0.0f, 1.0f, v0, 0.0f, 100.0f, 0.00001f);
    float tiny = Mathf::SmoothDamp(0.0f, 1.0f, v1, 0.0001f, 100.0f, 0.00001f);
    EXPECT_EQ(zero, tiny);
    EXPECT_EQ(v0, v1);

    // Overshooting returns the target itself and a zero velocity.
    float overshoot = 50.0f;
    // The start is 0.01 short of the target and moves at 50 per unit of time, so a step of 1 would
    // carry it far past 10.
    EXPECT_EQ(Mathf::SmoothDamp(9.99f, 10.0f, overshoot, 0.01f, 1000.0f, 1.0f), 10.0f);
    EXPECT_EQ(overshoot, 0.0f);

    // With no time passing the zero step divides 0 by 0.
    float stuck = 0.0f;
    EXPECT_EQ(Mathf::SmoothDamp(10.0f, 10.0f, stuck, 1.0f, 1.0f, 0.0f), 10.0f);
    EXPECT_TRUE(std::isnan(stuck));
}

TEST(RandomTest, DrawsGoThroughTheEngineGenerator)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    auto& draws = math_test::QueuedDraws();
    draws = {0.25f, 1.0f, 0.0f};
    EXPECT_EQ(Random::get_value(), 0.25f);
    EXPECT_EQ(Random::Range(2.0f, 4.0f), 2.0f); // f = 1 gives the first bound
    EXPECT_EQ(Random::Range(2.0f, 4.0f), 4.0f); // f = 0 the second
    // Three calls used three draws, so each took exactly one.
    EXPECT_TRUE(draws.empty());
}

TEST(RandomTest, IntegerRangeForwardsBothBounds)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    // No word is queued for this call, and a draw from an empty queue fails the test, so equal
    // bounds must return without drawing.
    EXPECT_EQ(Random::Range(7, 7), 7);
    for (uint32_t word : {0u, 1u, 2u, 3u, 0xFFFFFFFFu})
    {
        math_test::QueuedWords() = {word};
        // With reversed bounds the first is still included and the second still excluded, so the
        // possible results are 5, 4 and 3.
        int32_t value = Random::Range(5, 2);
        EXPECT_EQ(math_test::LastRandomCalls().rangeIntMin, 5);
        EXPECT_EQ(math_test::LastRandomCalls().rangeIntMax, 2);
        EXPECT_TRUE(value >= 3 && value <= 5) << value;
    }
}

TEST(RandomTest, InsideUnitSphereHandsAZeroedRecordAndReturnsWhatWasWritten)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    // z = 1 - 2 * 0.5 = 0, angle = (1 - 0.75) * 2 pi = pi / 2, radius = 1.
    math_test::QueuedDraws() = {0.5f, 0.75f, 1.0f};
    KavelEngine::Vector3 p = Random::get_insideUnitSphere();
    EXPECT_TRUE(math_test::LastRandomCalls().unitSphereTargetWasZero);
    // The cosine of a float pi / 2 is not exactly 0, hence the tolerance for x and y; z is
    // computed without rounding and is compared exactly.
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    EXPECT_EQ(p.z, 0.0f);
}

TEST(RandomTest, ColorHSVDrawsHueSaturationValueThenAlpha)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    auto& draws = math_test::QueuedDraws();
    // Hue 0 (red) from the first draw; saturation and value at their maxima.
    draws = {0.0f, 1.0f, 1.0f, 0.5f};
    // Here a draw of 1 gives the upper bound, the reverse of the float Range above: value becomes
    // 2 from the range 0 to 2.
    KavelEngine::Color c = Random::ColorHSV(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 2.0f, 0.0f, 1.0f);
    EXPECT_EQ(c.r, 2.0f); // high dynamic range: not clamped
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 0.5f);

    // Collapsed ranges give the same colour every time, alpha 1 for the short
    // form, which still draws its alpha.
    for (int i = 0; i < 2; ++i)
    {
        draws = {0.1f, 0.2f, 0.3f, 0.4f};
        KavelEngine::Color same = Random::ColorHSV(0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f);
        // Hue 0.5 at full saturation and value is cyan, whatever was drawn.
        EXPECT_EQ(same.r, 0.0f);
        EXPECT_EQ(same.g, 1.0f);
        EXPECT_EQ(same.b, 1.0f);
        EXPECT_EQ(same.a, 1.0f);
    }
    EXPECT_TRUE(draws.empty());
}
