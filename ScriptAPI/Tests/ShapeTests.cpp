/*
 * Checks the small value types that scripts calculate with: colours, rectangles, bounds, rays and
 * layer masks. The tests cover conversions, behaviour at edges and with inverted or NaN input, the
 * difference between operators and Equals, hash codes and text forms. Many run a table of inputs
 * and expected results through one loop. Tests that box, hash, look up layers or build strings
 * first call math_test::StartWithMathFakes. No test depends on what another one left behind.
 */
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/LayerMask.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Tests/MathTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using KavelEngine::Bounds;
using KavelEngine::Color;
using KavelEngine::Color32;
using KavelEngine::LayerMask;
using KavelEngine::Rect;
using KavelEngine::Vector2;
using KavelEngine::Vector3;

namespace
{
// NaN differs from everything, itself included, and fails every ordered comparison, so it exposes
// both clamping by comparison and the gap between == and Equals.
const float kShapeTestNaN = std::numeric_limits<float>::quiet_NaN();

// EXPECT_FLOAT_EQ allows a few units in the last place, enough for the rounding of interpolated
// channels.
void ShapeTestExpectColor(Color c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

// Compares exactly, so callers choose inputs whose results are exactly representable, such as
// halves and whole numbers.
void ShapeTestExpectVector(Vector3 v, float x, float y, float z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}
} // namespace

TEST(ColorTest, Color32ConversionsTruncateAndClamp)
{
    // Channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127, 0.999 gives
    // 254.745 and so 254. The negative alpha is clamped to 0.
    Color32 bytes = Color{1.0f, 0.5f, 0.999f, -1.0f};
    EXPECT_EQ(bytes.r, 255);
    EXPECT_EQ(bytes.g, 127);
    EXPECT_EQ(bytes.b, 254);
    EXPECT_EQ(bytes.a, 0);
    Color32 odd = Color{kShapeTestNaN, 2.0f, 0.0f, 1.0f};
    EXPECT_EQ(odd.r, 0); // NaN
    EXPECT_EQ(odd.g, 255);
    // The way back divides by 255, so 128 becomes about 0.50196 rather than one half.
    Color back = Color32{255, 0, 128, 255};
    EXPECT_EQ(back.r, 1.0f);
    EXPECT_EQ(back.g, 0.0f);
    EXPECT_EQ(back.b, 0.501960814f);
    EXPECT_EQ(back.a, 1.0f);
}

TEST(ColorTest, HSVToRGB)
{
    struct Case
    {
        float h, s, v;
        float r, g, b;
    };
    // Hue times 6 selects a sector of the colour circle. For hue 0.1 and value 3 it is 0.6, giving
    // 3, 1.8, 0, which clamps to 1, 1, 0. Hue -0.1 gives -0.6, one sector below zero, which still
    // yields red with 0.6 blue; -0.2 and 2.0 fall outside the accepted sectors and yield black.
    // With saturation 0 the value is copied to all channels unclamped, hence 3, 3, 3.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},  {1.0f / 3.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {0.5f, 0.0f, 3.0f, 3.0f, 3.0f, 3.0f},  {0.1f, 1.0f, 3.0f, 1.0f, 1.0f, 0.0f},
        {2.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},  {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {-0.1f, 1.0f, 1.0f, 1.0f, 0.0f, 0.6f}, {0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {-0.2f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Adds the inputs to each failure message in this pass, as the checks below would
        // otherwise not tell which row failed.
        SCOPED_TRACE(testing::Message() << c.h << "," << c.s << "," << c.v);
        Color color = Color::HSVToRGB(c.h, c.s, c.v, false);
        EXPECT_NEAR(color.r, c.r, 1e-6f);
        EXPECT_NEAR(color.g, c.g, 1e-6f);
        EXPECT_NEAR(color.b, c.b, 1e-6f);
        EXPECT_EQ(color.a, 1.0f);
    }
    // High dynamic range keeps the channels above 1.
    EXPECT_EQ(Color::HSVToRGB(0.1f, 1.0f, 3.0f, true).r, 3.0f);
}

TEST(ColorTest, ApproximateOperatorsAgainstExactEquals)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    // The green channels differ by about 0.000001: close enough for ==, but not for Equals, which
    // compares exactly.
    Color a{0.2f, 0.4f, 0.6f, 1.0f}, b{0.2f, 0.400001f, 0.6f, 1.0f};
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.Equals(srt::Box(b)));
    // With NaN the roles turn round: == denies that the value equals itself, while Equals accepts
    // it.
    Color n{kShapeTestNaN, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(n != n);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n.Equals(srt::Box(n)));
    // A colour hashes as the Vector4 with its channels in the order r, g, b, a.
    EXPECT_EQ(a.GetHashCode(), (KavelEngine::Vector4{0.2f, 0.4f, 0.6f, 1.0f}).GetHashCode());
}

TEST(ColorTest, LerpClampsAndCoversAlpha)
{
    Color from{0.0f, 0.0f, 0.0f, 0.0f}, to{1.0f, 1.0f, 1.0f, 1.0f};
    ShapeTestExpectColor(Color::Lerp(from, to, 0.25f), 0.25f, 0.25f, 0.25f, 0.25f);
    // The factor is limited to 0 to 1, so 4 acts as 1 and -4 as 0 instead of running past the end
    // colours.
    ShapeTestExpectColor(Color::Lerp(from, to, 4.0f), 1.0f, 1.0f, 1.0f, 1.0f);
    ShapeTestExpectColor(Color::Lerp(from, to, -4.0f), 0.0f, 0.0f, 0.0f, 0.0f);
    // This yellow is not 1, 1, 0: its green is 235/255 and its blue 4/255.
    ShapeTestExpectColor(Color::get_yellow(), 1.0f, 0.921568632f, 0.0156862754f, 1.0f);
    // Starts with alpha 0, so the 1 checked below can only come from the three-argument
    // constructor.
    Color rgb{};
    rgb.ctor(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(rgb.a, 1.0f);
}

TEST(RectTest, ContainmentIsHalfOpen)
{
    struct Case
    {
        Rect rect;
        Vector2 point;
        bool inside;
    };
    const Rect square{0.0f, 0.0f, 10.0f, 10.0f};
    // The negative width puts xMin at 10 and xMax at 0. No x is both at least 10 and below 0, so
    // this rectangle contains no point.
    const Rect inverted{10.0f, 0.0f, -10.0f, 10.0f};
    const Case cases[] = {{square, {0.0f, 0.0f}, true},    {square, {9.99f, 5.0f}, true},
                          {square, {10.0f, 5.0f}, false},  {square, {5.0f, 10.0f}, false},
                          {square, {-0.01f, 5.0f}, false}, {inverted, {5.0f, 5.0f}, false},
                          {inverted, {10.0f, 0.0f}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.rect.Contains(c.point), c.inside) << c.point.x << "," << c.point.y;
    // The Vector3 form ignores z, however large.
    EXPECT_TRUE(square.Contains(Vector3{5.0f, 5.0f, 1000.0f}));
}

TEST(RectTest, OverlapsIsStrictAndOrdersOnlyWhenAsked)
{
    const Rect inverted{10.0f, 0.0f, -10.0f, 10.0f};
    const Rect small{5.0f, 5.0f, 1.0f, 1.0f};
    // Without ordering, the inverted rectangle would need an x range beyond 10 to be met, and the
    // small one ends at 6. Ordering turns it into 0 to 10, which covers 5 to 6.
    EXPECT_FALSE(inverted.Overlaps(small));
    EXPECT_FALSE(inverted.Overlaps(small, false));
    EXPECT_TRUE(inverted.Overlaps(small, true));
    // Rectangles that share only the edge x = 1 do not overlap.
    EXPECT_FALSE((Rect{0.0f, 0.0f, 1.0f, 1.0f}).Overlaps(Rect{1.0f, 0.0f, 1.0f, 1.0f}));
    // x runs from 10 back to 6 and y from 8 back to 0, so the ordered form starts at 6, 0 with
    // size 4, 8.
    Rect ordered = Rect::OrderMinMax(Rect{10.0f, 8.0f, -4.0f, -8.0f});
    EXPECT_TRUE(ordered == (Rect{6.0f, 0.0f, 4.0f, 8.0f}));
}

TEST(RectTest, EdgeSettersKeepTheOppositeEdge)
{
    struct Case
    {
        void (*change)(Rect&);
        Rect expected;
    };
    // Moving xMin from 0 to 4 shrinks the width from 10 to 6, so xMax stays at 10. By contrast
    // set_x and set_center shift the whole rectangle and keep its size.
    const Case cases[] = {
        {[](Rect& r) { r.set_xMin(4.0f); }, {4.0f, 0.0f, 6.0f, 10.0f}},
        {[](Rect& r) { r.set_xMax(4.0f); }, {0.0f, 0.0f, 4.0f, 10.0f}},
        {[](Rect& r) { r.set_yMin(4.0f); }, {0.0f, 4.0f, 10.0f, 6.0f}},
        {[](Rect& r) { r.set_yMax(4.0f); }, {0.0f, 0.0f, 10.0f, 4.0f}},
        {[](Rect& r) {
             r.set_center(Vector2{0.0f, 0.0f});
         },
         {-5.0f, -5.0f, 10.0f, 10.0f}},
        {[](Rect& r) { r.set_x(3.0f); }, {3.0f, 0.0f, 10.0f, 10.0f}},
        {[](Rect& r) {
             r.set_size(Vector2{1.0f, 2.0f});
         },
         {0.0f, 0.0f, 1.0f, 2.0f}},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new rectangle, so changes do not add up.
        Rect r{0.0f, 0.0f, 10.0f, 10.0f};
        c.change(r);
        EXPECT_TRUE(r == c.expected) << r.x << "," << r.y << "," << r.width << "," << r.height;
    }
}

TEST(RectTest, EqualityIsExactAndHashingKeepsItsFieldOrder)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    const Rect unit{0.0f, 0.0f, 1.0f, 1.0f};
    // 1.0000001f is the next float above 1, the smallest difference there is, and it already
    // counts.
    EXPECT_FALSE(unit == (Rect{0.0f, 0.0f, 1.0f, 1.0000001f}));
    EXPECT_TRUE(unit != (Rect{0.0f, 0.0f, 1.0f, 1.0000001f}));
    EXPECT_TRUE(unit == (Rect{-0.0f, 0.0f, 1.0f, 1.0f}));
    const Rect nan{kShapeTestNaN, 0.0f, 1.0f, 1.0f};
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan.Equals(srt::Box(nan)));
    // x, then width shifted left, then y and height shifted right.
    EXPECT_EQ(static_cast<uint32_t>((Rect{0.0f, 0.0f, 1.0f, 0.0f}).GetHashCode()), 0xFE000000u);
    // 1.0f has the bits 0x3F800000. Shifted left by 2 they give the 0xFE000000 of width above,
    // right by 2 the 0x0FE00000 of y, and right by 1 the 0x1FC00000 of height.
    EXPECT_EQ(static_cast<uint32_t>((Rect{0.0f, 1.0f, 0.0f, 0.0f}).GetHashCode()), 0x0FE00000u);
    EXPECT_EQ(static_cast<uint32_t>((Rect{0.0f, 0.0f, 0.0f, 1.0f}).GetHashCode()), 0x1FC00000u);
}

TEST(BoundsTest, GrowthAndPointQueries)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    Bounds box{};
    // The constructor takes a centre and a full size but half the size is stored: size 2 gives
    // extents 1 and corners at -1 and 1.
    box.ctor(Vector3{0.0f, 0.0f, 0.0f}, Vector3{2.0f, 2.0f, 2.0f});
    ShapeTestExpectVector(box.get_min(), -1.0f, -1.0f, -1.0f);
    ShapeTestExpectVector(box.get_max(), 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(box.Contains(Vector3{1.0f, 1.0f, 1.0f})); // faces are inside
    EXPECT_FALSE(box.Contains(Vector3{1.0f, 1.01f, 1.0f}));
    ShapeTestExpectVector(box.ClosestPoint(Vector3{5.0f, 0.0f, 0.0f}), 1.0f, 0.0f, 0.0f);
    ShapeTestExpectVector(box.ClosestPoint(Vector3{0.5f, -0.5f, 0.0f}), 0.5f, -0.5f, 0.0f);

    Bounds grown = box;
    // The x range grows from -1..1 to -1..3, so the centre moves to 1 and the x extent becomes 2;
    // y and z keep theirs.
    grown.Encapsulate(Vector3{3.0f, 0.0f, 0.0f});
    ShapeTestExpectVector(grown.center, 1.0f, 0.0f, 0.0f);
    ShapeTestExpectVector(grown.extents, 2.0f, 1.0f, 1.0f);
    ShapeTestExpectVector(grown.get_size(), 4.0f, 2.0f, 2.0f);

    Bounds inverted{};
    // The corners are not put in order: half of -1 minus 1 leaves extents of -1.
    inverted.SetMinMax(Vector3{1.0f, 1.0f, 1.0f}, Vector3{-1.0f, -1.0f, -1.0f});
    ShapeTestExpectVector(inverted.extents, -1.0f, -1.0f, -1.0f);
}

TEST(BoundsTest, ApproximateOperatorsAgainstExactEquals)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    Bounds a{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    Bounds b{{0.000001f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a.Equals(srt::Box(b)));
    EXPECT_TRUE(a.Equals(srt::Box(a)));
    // A boxed value of another type compares as unequal and raises nothing.
    EXPECT_FALSE(a.Equals(srt::Box(Vector3{})));
    // The hash of the extents is shifted left by 2 before the XOR; unshifted, equal centre and
    // extents would cancel to 0.
    EXPECT_EQ(static_cast<uint32_t>((Bounds{{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}).GetHashCode()),
              0x3F800000u ^ 0xFE000000u);
}

TEST(RayTest, DirectionIsNormalisedOnConstruction)
{
    KavelEngine::Ray ray{};
    ray.ctor(Vector3{1.0f, 2.0f, 3.0f}, Vector3{0.0f, 0.0f, 5.0f});
    ShapeTestExpectVector(ray.get_direction(), 0.0f, 0.0f, 1.0f);
    // Distance counts along the unit direction, so 2 moves z from 3 to 5; with the original length
    // of 5 it would reach 13.
    ShapeTestExpectVector(ray.GetPoint(2.0f), 1.0f, 2.0f, 5.0f);
    KavelEngine::Ray still{};
    // A zero direction cannot be normalised and stays zero instead of becoming NaN, so each
    // distance below leads back to the origin.
    still.ctor(Vector3{1.0f, 2.0f, 3.0f}, Vector3{});
    ShapeTestExpectVector(still.get_direction(), 0.0f, 0.0f, 0.0f);
    for (float distance : {0.0f, 10.0f, -3.0f})
        ShapeTestExpectVector(still.GetPoint(distance), 1.0f, 2.0f, 3.0f);
}

TEST(LayerMaskTest, NamesAndConversions)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    EXPECT_EQ(LayerMask::NameToLayer(srt::StringNew("UI")), 5);
    EXPECT_EQ(LayerMask::NameToLayer(srt::StringNew("Default")), 0);
    EXPECT_EQ(LayerMask::NameToLayer(srt::StringNew("No Such Layer")), -1);
    // NameToLayer gives a layer's index, whereas a mask holds one bit per layer: index 5 is bit
    // value 32.
    LayerMask mask = LayerMask::op_Implicit(1 << 5);
    EXPECT_EQ(LayerMask::op_Implicit(mask), 32);
    int32_t bits = mask;
    EXPECT_EQ(bits, 32);
}

TEST(ShapeTextTest, ToStringOfTheSmallValueTypes)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    struct Case
    {
        srt::String* text;
        const char* expected;
    };
    // The strings are made while this table is built, so the runtime has to be started before it.
    const Case cases[] = {
        {(Color{1.0f, 0.5f, 0.0f, 1.0f}).ToString(), "RGBA(1, 0.5, 0, 1)"},
        {(Color32{255, 128, 0, 7}).ToString(), "RGBA(255, 128, 0, 7)"},
        {(Rect{1.0f, 2.0f, 3.0f, 4.0f}).ToString(), "(x:1, y:2, width:3, height:4)"},
        {(Bounds{{1.0f, 2.0f, 3.0f}, {0.5f, 0.5f, 0.5f}}).ToString(), "Center: (1, 2, 3), Extents: (0.5, 0.5, 0.5)"},
        {(KavelEngine::Ray{{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}).ToString(), "Origin: (0, 0, 0), Dir: (0, 1, 0)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(srt::StringToUTF8(c.text), c.expected);
}
