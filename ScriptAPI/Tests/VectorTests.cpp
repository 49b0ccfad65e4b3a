/*
 * Checks the value semantics of Vector2, Vector3 and Vector4 as script code sees them, and the
 * composite text formatter. Results are compared directly, through boxed copies for Equals, or as
 * UTF-8 text for strings. Tests that box values, build strings or expect exceptions start the math
 * fakes first; those doing plain arithmetic do not.
 */
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Math/TextFormatter.h"
#include "ScriptAPI/Math/Vector4.h"
#include "ScriptAPI/Tests/MathTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using KavelEngine::Vector2;
using KavelEngine::Vector3;
using KavelEngine::Vector4;

namespace
{
const float kVectorTestNaN = std::numeric_limits<float>::quiet_NaN();

// Converts to std::string so that the expectations compare characters rather than managed object
// pointers.
std::string VectorTestText(srt::String* s)
{
    return srt::StringToUTF8(s);
}
} // namespace

// `==` is approximate and false with NaN; Equals is exact and NaN-reflexive.
TEST(VectorTest, ApproximateOperatorsAgainstExactEquals)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    // 1.000001f is a different float from 1.0f but very close to it, so == accepts the pair while
    // the exact Equals rejects it.
    Vector2 a{1.0f, 2.0f}, b{1.000001f, 2.0f};
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a.Equals(srt::Box(b)));
    EXPECT_TRUE(a.Equals(srt::Box(a)));

    // With NaN both operators answer false, so != is not the negation of ==, and code must not
    // replace one with the negated other.
    Vector3 n{kVectorTestNaN, 0.0f, 0.0f};
    EXPECT_FALSE(n == n);
    EXPECT_FALSE(n != n);
    EXPECT_FALSE(n == Vector3{});
    EXPECT_FALSE(n != Vector3{});
    EXPECT_TRUE(n.Equals(srt::Box(n)));

    // +0 and -0 are Equals; a value of another vector type or null is not.
    EXPECT_TRUE((Vector3{0.0f, 1.0f, 2.0f}).Equals(srt::Box(Vector3{-0.0f, 1.0f, 2.0f})));
    // The components agree and the missing z would be 0, yet the result is false: Equals looks at
    // the boxed type and does not convert.
    EXPECT_FALSE((Vector3{1.0f, 2.0f, 0.0f}).Equals(srt::Box(Vector2{1.0f, 2.0f})));
    EXPECT_FALSE((Vector3{}).Equals(nullptr));

    Vector4 p{1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_TRUE(p == (Vector4{1.0f, 2.0f, 3.0f, 4.000001f}));
    EXPECT_FALSE(p.Equals(srt::Box(Vector4{1.0f, 2.0f, 3.0f, 4.000001f})));
}

// The boxed value's Equals, GetHashCode and ToString are the value type's own.
TEST(VectorTest, BoxedValuesDispatchToTheirOwnMembers)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    Vector3 v{1.0f, 2.5f, -3.0f};
    srt::Object* boxed = srt::Box(v);
    EXPECT_TRUE(boxed->Equals(srt::Box(v)));
    // Equal values must hash alike whether boxed or not, or lookups keyed by boxed vectors would
    // miss.
    EXPECT_EQ(boxed->GetHashCode(), v.GetHashCode());
    EXPECT_EQ(VectorTestText(boxed->ToString()), "(1, 2.5, -3)");
    EXPECT_EQ(VectorTestText((Vector2{0.5f, -1.0f}).ToString()), "(0.5, -1)");
    EXPECT_EQ(VectorTestText((Vector4{1.0f, 2.0f, 3.0f, 4.0f}).ToString()), "(1, 2, 3, 4)");
}

TEST(VectorTest, HashCodesMixTheFloatBits)
{
    struct Case
    {
        Vector3 v;
        uint32_t hash;
    };
    // One component is nonzero at a time, which shows its shift. 1.0f has the bits 0x3F800000: x
    // keeps them, y shifts left by 2 to 0xFE000000, z shifts right by 2 to 0x0FE00000. For z = -1,
    // 0xBF800000 becomes 0xEFE00000.
    const Case cases[] = {{{0.0f, 0.0f, 0.0f}, 0u},
                          {{1.0f, 0.0f, 0.0f}, 0x3F800000u},
                          {{0.0f, 1.0f, 0.0f}, 0xFE000000u},
                          {{0.0f, 0.0f, 1.0f}, 0x0FE00000u},
                          {{0.0f, 0.0f, -1.0f}, 0xEFE00000u}}; // arithmetic shift keeps the sign
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(c.v.GetHashCode()), c.hash) << c.v.x << "," << c.v.y << "," << c.v.z;
    EXPECT_EQ(static_cast<uint32_t>((Vector2{0.0f, 1.0f}).GetHashCode()), 0xFE000000u);
    // w shifts right by 1: 0x3F800000 becomes 0x1FC00000.
    EXPECT_EQ(static_cast<uint32_t>((Vector4{0.0f, 0.0f, 0.0f, 1.0f}).GetHashCode()), 0x1FC00000u);
}

TEST(VectorTest, NormalizeOnlyAboveTheThreshold)
{
    struct Case
    {
        Vector3 in;
        Vector3 out;
    };
    // The cases put the threshold between 1e-6 and 2e-5; shorter vectors become zero instead of
    // being divided by a tiny length. A NaN length is not greater than the threshold, so it gives
    // zero too. (0, 3, 4) has length 5, hence (0, 0.6, 0.8).
    const Case cases[] = {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
                          {{1e-6f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
                          {{kVectorTestNaN, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
                          {{2e-5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
                          {{0.0f, 3.0f, 4.0f}, {0.0f, 0.6f, 0.8f}}};
    for (const Case& c : cases)
    {
        Vector3 n = Vector3::Normalize(c.in);
        EXPECT_FLOAT_EQ(n.x, c.out.x);
        EXPECT_FLOAT_EQ(n.y, c.out.y);
        EXPECT_FLOAT_EQ(n.z, c.out.z);
    }
    Vector3 kept{0.0f, 0.0f, 5.0f};
    // get_normalized returns a new vector and leaves the source at 5.
    EXPECT_EQ(kept.get_normalized().z, 1.0f);
    EXPECT_EQ(kept.z, 5.0f);
}

TEST(VectorTest, MoveTowardsAndLerp)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    // The points are 5 apart, which makes the steps below easy to follow.
    Vector3 from{0.0f, 0.0f, 0.0f}, to{3.0f, 4.0f, 0.0f};
    // A delta of 10 exceeds the distance, so the target comes back exactly, without overshoot.
    Vector3 reached = Vector3::MoveTowards(from, to, 10.0f);
    EXPECT_TRUE(reached.Equals(srt::Box(to)));
    // One fifth of the way: (3, 4) / 5 = (0.6, 0.8).
    Vector3 step = Vector3::MoveTowards(from, to, 1.0f);
    EXPECT_FLOAT_EQ(step.x, 0.6f);
    EXPECT_FLOAT_EQ(step.y, 0.8f);
    // A negative delta moves away from the target: -5 / 5 · (3, 4) = (-3, -4).
    Vector3 away = Vector3::MoveTowards(from, to, -5.0f);
    EXPECT_FLOAT_EQ(away.x, -3.0f);
    EXPECT_FLOAT_EQ(away.y, -4.0f);
    // Same point: the target itself for any delta, a negative one included.
    Vector2 same = Vector2::MoveTowards(Vector2{1.0f, 1.0f}, Vector2{1.0f, 1.0f}, -3.0f);
    EXPECT_EQ(same.x, 1.0f);
    EXPECT_EQ(same.y, 1.0f);

    Vector2 a{1.0f, 2.0f}, b{3.0f, 6.0f};
    // The factor is clamped to 0..1. Unclamped, 1.5 would give y = 8 and -1 would give y = -2.
    EXPECT_EQ(Vector2::Lerp(a, b, 1.5f).y, 6.0f);
    EXPECT_EQ(Vector2::Lerp(a, b, -1.0f).y, 2.0f);
    EXPECT_EQ(Vector3::Lerp(Vector3{}, Vector3{2.0f, 2.0f, 2.0f}, 0.5f).z, 1.0f);
}

TEST(VectorTest, IndexersRaiseOutsideTheirComponents)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    Vector2 v2{1.0f, 2.0f};
    Vector3 v3{1.0f, 2.0f, 3.0f};
    Vector4 v4{1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(v3.get_Item(2), 3.0f);
    EXPECT_EQ(v4.get_Item(3), 4.0f);
    // Only the type name at the start is compared, so the message text may change freely.
    const std::string raised = "System.IndexOutOfRangeException";
    struct Case
    {
        const char* what;
        std::function<void()> body;
    };
    const Case cases[] = {
        {"Vector2[2]", [&] { v2.get_Item(2); }},          {"Vector3[3]", [&] { v3.get_Item(3); }},
        {"Vector4[4]", [&] { v4.get_Item(4); }},          {"Vector2[-1]", [&] { v2.get_Item(-1); }},
        {"Vector3[-1]=", [&] { v3.set_Item(-1, 9.0f); }}, {"Vector4[4]=", [&] { v4.set_Item(4, 9.0f); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(math_test::RaisedBy(c.body).substr(0, raised.size()), raised) << c.what;
    // The failed set_Item calls must raise before storing anything, so both vectors still hold
    // their first values.
    EXPECT_TRUE(v3.Equals(srt::Box(Vector3{1.0f, 2.0f, 3.0f})));
    EXPECT_TRUE(v4.Equals(srt::Box(Vector4{1.0f, 2.0f, 3.0f, 4.0f})));
}

TEST(VectorTest, ConversionsBetweenVectorTypes)
{
    Vector3 v{1.0f, 2.0f, 3.0f};
    // The inner conversion drops z and the outer one fills it with 0, so the 3 is lost on the way.
    Vector3 roundTrip = Vector2::op_Implicit(Vector2::op_Implicit(v));
    EXPECT_EQ(roundTrip.z, 0.0f);
    Vector4 w = Vector4::op_Implicit(v);
    EXPECT_EQ(w.w, 0.0f);
    EXPECT_EQ(Vector4::op_Implicit(Vector2{1.0f, 2.0f}).z, 0.0f);
    Vector2 implicit = v;
    EXPECT_EQ(implicit.y, 2.0f);
}

TEST(TextFormatterTest, CompositeFormatting)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    EXPECT_EQ(VectorTestText(kvapi::FormatValues("{1}-{0}", {srt::Box(1.5f), srt::StringNew("a")})), "a-1.5");
    // Doubled braces stand for literal ones. Width 4 pads 7 on the left, width -3 pads it on the
    // right, and of the three closing braces the first ends the item.
    EXPECT_EQ(VectorTestText(kvapi::FormatValues("{{{0,4}|{0,-3}}}", {srt::Box(7)})), "{   7|7  }");
    EXPECT_EQ(VectorTestText(kvapi::FormatValues("[{0}]", {nullptr})), "[]");
    // With one argument, index 1 is out of range. Lone braces, a non-numeric index and a format
    // suffix such as :F2 are rejected as well. 22 is the length of the exception name compared.
    for (const char* bad : {"{1}", "{", "}", "{x}", "{0:F2}"})
        EXPECT_EQ(math_test::RaisedBy([&] { kvapi::FormatValues(bad, {srt::Box(1)}); }).substr(0, 22),
                  "System.FormatException")
            << bad;
}
