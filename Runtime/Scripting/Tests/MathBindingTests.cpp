// The value types' math bindings called as script code calls them: by their
// scripting names with the argument lists and exact function types of the
// scripting API, on the global random generator, the engine's math and the
// tag manager.
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/GlobalRandom.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace behaviour_test
{
namespace
{
using scripting_test::CheckedBinding;

using MbRange = float(float, float);
using MbRangeInt = int32_t(int32_t, int32_t);
using MbValue = float();
using MbSphere = void(Vector3f*);
using MbQuatToQuat = void(const Quaternionf*, Quaternionf*);
using MbQuatToEuler = void(const Quaternionf*, Vector3f*);
using MbEulerToQuat = void(const Vector3f*, Quaternionf*);
using MbInverse = void(const Matrix4x4f*, Matrix4x4f*);
using MbTRS = void(const Vector3f*, const Quaternionf*, const Vector3f*, Matrix4x4f*);
using MbContains = bool(const AABB*, const Vector3f*);
using MbClosest = void(const AABB*, const Vector3f*, Vector3f*);
using MbNameToLayer = int32_t(ScriptingObjectPtr);

// All four words are compared, so the tests can tell how many steps a binding took: one draw too
// many or too few leaves the global generator different from the locally advanced copy.
bool SameState(const GlobalRandomState& a, const GlobalRandomState& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The float of the step's low 23 bits, scaled by the float of bits 0x34000001.
float FloatOfStep(uint32_t step)
{
    // The mask keeps at most 0x7FFFFF = 8388607. The factor is one float step above 2^-23, so the
    // largest product is 1 - 2^-46, which rounds to exactly 1.0f. A plain 2^-23 would stop at
    // 0.99999988 and the upper end would not be reached.
    return static_cast<float>(step & 0x7FFFFFu) * 1.1920930e-7f;
}

// Saves the process-wide generator around each test, because the tests overwrite it freely, and
// clears the tag manager slot that the layer test fills.
class MathBindings : public ScriptBehaviourTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
        ScriptBehaviourTest::SetUp();
        // A skip or fatal failure inside the base set-up ends just that function, so it has to be
        // checked here before the bindings are registered.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterBindingList();
        m_Saved = GetGlobalRandom();
    }
    void TearDown() override
    {
        GetGlobalRandom() = m_Saved;
        // The slot is emptied before the base class tears down, so no pointer to this test's tag
        // manager stays in the context.
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        ScriptBehaviourTest::TearDown();
    }

    GlobalRandomState m_Saved{};
};

// With x = 0 the step is w ^ (w >> 19): w = 0 gives a zero draw, w = 0x7FFFF0
// the largest, which is exactly 1.
TEST_F(MathBindings, RandomFloatDrawsReachBothEndsOfZeroToOne)
{
    auto* value = CheckedBinding<MbValue>("KavelEngine.Random::get_value()");
    auto* range = CheckedBinding<MbRange>("KavelEngine.Random::Range(System.Single,System.Single)");
    const struct
    {
        // 0x7FFFF0 >> 19 is 15, and the XOR fills the four low zero bits: 0x7FFFF0 ^ 0xF =
        // 0x7FFFFF, all the bits that FloatOfStep keeps.
        uint32_t w;
        float value;
    } cases[] = {{0u, 0.0f}, {0x7FFFF0u, 1.0f}};
    for (const auto& c : cases)
    {
        // The state is set again before each call because the previous draw has moved it on. The 7
        // and 9 have no part in this step's result.
        GetGlobalRandom() = {0u, 7u, 9u, c.w};
        EXPECT_EQ(value(), c.value) << c.w;
        GetGlobalRandom() = {0u, 7u, 9u, c.w};
        // Range(0, 1) is t * 0 + (1 - t) * 1, so it runs against the draw: a draw of 0 gives the
        // maximum and a draw of 1 gives the minimum.
        EXPECT_EQ(range(0.0f, 1.0f), 1.0f - c.value) << c.w;
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(1.1920930e-7f), 0x34000001u);

    // Any state: one step, scaled; Range weights min by the draw.
    GlobalRandomState expected{0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu, 0x4B5A6978u};
    // The global state is copied before the local one advances. From here on expected is the
    // model: it takes the steps the binding should take, and both must end equal.
    GetGlobalRandom() = expected;
    const float t = FloatOfStep(AdvanceRandomState(expected));
    // Compared exactly, so the form of the expression matters. The algebraically equal min + (max
    // - min) * (1 - t) may round differently in the last bit.
    EXPECT_EQ(range(2.0f, 10.0f), t * 2.0f + (1.0f - t) * 10.0f);
    EXPECT_TRUE(SameState(GetGlobalRandom(), expected));
}

TEST_F(MathBindings, RandomRangeIntTakesOneStepModuloTheDistance)
{
    auto* rangeInt = CheckedBinding<MbRangeInt>("KavelEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
    const int32_t kMin = std::numeric_limits<int32_t>::min();
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const struct
    {
        // The pairs cover a single possible result, a range across zero, reversed bounds and the
        // full width of int32 in both directions. The first bound can be returned and the second
        // cannot: {-3, 7} gives -3 to 6, {10, 0} gives 10 down to 1.
        int32_t min, max;
    } cases[] = {{0, 1}, {-3, 7}, {10, 0}, {kMin, kMax}, {kMax, kMin}, {-1, -2}};
    for (const auto& c : cases)
    {
        for (uint32_t seed : {1u, 77u, 123456789u})
        {
            GlobalRandomState expected;
            SeedRandomState(expected, seed);
            GetGlobalRandom() = expected;
            const uint32_t r = AdvanceRandomState(expected);
            const int32_t result = rangeInt(c.min, c.max);
            // The excluded bound is the second argument, so for reversed bounds it is the lower
            // end that moves in: {10, 0} has low 1 and high 10.
            const int64_t low = std::min(c.min, c.max) + (c.min > c.max ? 1 : 0);
            const int64_t high = std::max(c.min, c.max) - (c.min < c.max ? 1 : 0);
            EXPECT_GE(result, low) << c.min << ".." << c.max;
            EXPECT_LE(result, high) << c.min << ".." << c.max;
            // Widened to 64 bits before subtracting, since the distance from kMin to kMax is
            // 4294967295 and does not fit an int32.
            const int64_t distance = std::abs(static_cast<int64_t>(c.max) - c.min);
            const int64_t offset = static_cast<int64_t>(r % static_cast<uint64_t>(distance));
            // The offset counts away from the first bound toward the second. For a step of 25,
            // {-3, 7} has distance 10 and offset 5 and gives 2, while {10, 0} gives 10 - 5 = 5.
            EXPECT_EQ(result, c.min < c.max ? c.min + offset : c.min - offset) << c.min << ".." << c.max;
            EXPECT_TRUE(SameState(GetGlobalRandom(), expected));
        }
    }

    // An empty range gives its bound and leaves the generator alone.
    GetGlobalRandom() = {1u, 2u, 3u, 4u};
    // The distance is 0 here, so there is no remainder to take. The call must return the bound
    // without a step.
    EXPECT_EQ(rangeInt(5, 5), 5);
    EXPECT_TRUE(SameState(GetGlobalRandom(), GlobalRandomState{1u, 2u, 3u, 4u}));
}

// Height, angle and radius are drawn in that order, three steps in all.
TEST_F(MathBindings, InsideUnitSphereDrawsHeightAngleThenRadius)
{
    auto* sphere = CheckedBinding<MbSphere>("KavelEngine.Random::INTERNAL_get_insideUnitSphere(KavelEngine.Vector3&)");
    for (uint32_t seed : {3u, 4242u, 99999u})
    {
        GlobalRandomState expected;
        SeedRandomState(expected, seed);
        GetGlobalRandom() = expected;
        // Each step is a statement of its own to fix the order. Inside one expression the compiler
        // could evaluate the three calls in another order and swap the draws.
        const float t1 = FloatOfStep(AdvanceRandomState(expected));
        const float t2 = FloatOfStep(AdvanceRandomState(expected));
        const float t3 = FloatOfStep(AdvanceRandomState(expected));
        // The same weighting as Range(-1, 1): t1 * -1 + (1 - t1) * 1. A draw of 0 is the top of
        // the sphere at z = 1, a draw of 1 the bottom at -1. Heights spread evenly give points
        // spread evenly over the surface.
        const float z = 1.0f - 2.0f * t1;
        const float angle = (1.0f - t2) * 2.0f * std::numbers::pi_v<float>;
        // Volume grows with the cube of the radius, so the cube root keeps points from crowding at
        // the centre: a draw of 0.125 gives radius 0.5, and the half-size ball holds an eighth of
        // the volume.
        const float radius = std::cbrt(t3);
        // Radius of the circle that the unit sphere has at height z. As z stays within -1 and 1,
        // the root's argument is not negative.
        const float ring = std::sqrt(1.0f - z * z);

        // The start value lies outside the sphere, so a call that left the output unwritten would
        // fail the checks below.
        Vector3f point(9.0f, 9.0f, 9.0f);
        sphere(&point);
        EXPECT_NEAR(point.x, radius * ring * std::cos(angle), 1e-5f) << seed;
        EXPECT_NEAR(point.y, radius * ring * std::sin(angle), 1e-5f) << seed;
        EXPECT_NEAR(point.z, radius * z, 1e-5f) << seed;
        EXPECT_LE(point.x * point.x + point.y * point.y + point.z * point.z, 1.0f + 1e-5f);
        EXPECT_TRUE(SameState(GetGlobalRandom(), expected));
    }
}

TEST_F(MathBindings, QuaternionInverseFlipsTheSignsOfXYZOnly)
{
    auto* inverse = CheckedBinding<MbQuatToQuat>(
        "KavelEngine.Quaternion::INTERNAL_CALL_Inverse(KavelEngine.Quaternion&,KavelEngine.Quaternion&)");
    // Neither input has unit length, which shows that the binding does not divide by the squared
    // length: {0, 0, 0, 2} must come back with w = 2, where a true inverse would have 0.5.
    const Quaternionf in[] = {{0.0f, 0.0f, 0.0f, 2.0f}, {1.0f, -2.0f, 3.0f, 4.0f}};
    for (const Quaternionf& q : in)
    {
        Quaternionf out;
        inverse(&q, &out);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(std::abs(out[i]), std::abs(q[i])) << i;
            // Sign bits are compared because 0.0f == -0.0f. The zero components of the first input
            // must come back as -0.0f, which an equality check could not tell apart.
            EXPECT_NE(std::signbit(out[i]), std::signbit(q[i])) << i;
        }
        EXPECT_EQ(out.w, q.w);
    }
}

// Euler angles in radians, order ZXY; the quaternion is normalised first and
// a near-zero one reads as the identity.
TEST_F(MathBindings, QuaternionEulerConversionsRoundTripAndNormalise)
{
    auto* toEuler = CheckedBinding<MbQuatToEuler>(
        "KavelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(KavelEngine.Quaternion&,KavelEngine.Vector3&)");
    auto* fromEuler = CheckedBinding<MbEulerToQuat>(
        "KavelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(KavelEngine.Vector3&,KavelEngine.Quaternion&)");

    // The x angle is well inside a quarter turn either way, where ZXY angles are unambiguous, so
    // the way back can be expected to give the same three numbers.
    const Vector3f angles(0.3f, -0.5f, 1.1f);
    Quaternionf q;
    fromEuler(&angles, &q);
    const Quaternionf engine = EulerToQuaternion(angles, OrderZXY);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(q[i], engine[i]);
    // Three times the unit quaternion is the same rotation at length 3. The angles come back
    // unchanged if the binding normalises before converting.
    const Quaternionf scaled(q.x * 3.0f, q.y * 3.0f, q.z * 3.0f, q.w * 3.0f);
    Vector3f back;
    toEuler(&scaled, &back);
    EXPECT_NEAR(back.x, angles.x, 1e-5f);
    EXPECT_NEAR(back.y, angles.y, 1e-5f);
    EXPECT_NEAR(back.z, angles.z, 1e-5f);

    const Vector3f identityAngles = QuaternionToEuler(Quaternionf::Identity(), OrderZXY);
    // The second one, if normalised, would be a half turn about y. Getting the identity's angles
    // shows that the length is tested before the division, which for the all-zero input would have
    // no usable result.
    for (const Quaternionf& tiny : {Quaternionf(0.0f, 0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 5e-6f, 0.0f, 0.0f)})
    {
        toEuler(&tiny, &back);
        EXPECT_EQ(back.x, identityAngles.x);
        EXPECT_EQ(back.y, identityAngles.y);
        EXPECT_EQ(back.z, identityAngles.z);
    }
}

TEST_F(MathBindings, MatrixTRSAndInverse)
{
    auto* trs = CheckedBinding<MbTRS>("KavelEngine.Matrix4x4::INTERNAL_CALL_TRS(KavelEngine.Vector3&,KavelEngine."
                                      "Quaternion&,KavelEngine.Vector3&,KavelEngine.Matrix4x4&)");
    auto* inverse = CheckedBinding<MbInverse>(
        "KavelEngine.Matrix4x4::INTERNAL_CALL_Inverse(KavelEngine.Matrix4x4&,KavelEngine.Matrix4x4&)");

    const Vector3f position(5.0f, 6.0f, 7.0f);
    const Vector3f scale(2.0f, 3.0f, 4.0f);
    const Quaternionf identity = Quaternionf::Identity();
    Matrix4x4f m;
    trs(&position, &identity, &scale, &m);
    // The storage is column by column: elements 0, 5 and 10 are the scale, 12 to 14 the position,
    // and element 15 is 1.
    const float expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << i;

    // A rotated one times its inverse is the identity.
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0.4f, 1.0f, -0.2f), OrderZXY);
    trs(&position, &rotation, &scale, &m);
    Matrix4x4f inv;
    inverse(&m, &inv);
    const Matrix4x4f product = m * inv;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(product.Get(row, column), row == column ? 1.0f : 0.0f, 1e-5f) << row << "," << column;

    // A singular matrix gives all zeros, and the input is left as it was.
    Matrix4x4f singular{};
    // One non-zero element leaves the determinant at 0, so no inverse exists.
    singular.Get(0, 0) = 1.0f;
    const Matrix4x4f before = singular;
    // inv still holds the inverse from the step above, so the zeros expected below have to be
    // written by this call.
    inverse(&singular, &inv);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(inv[i], 0.0f) << i;
        EXPECT_EQ(singular[i], before[i]) << i;
    }
}

// Points on the faces are inside; the closest point is clamped per axis.
TEST_F(MathBindings, BoundsContainAndClampPoints)
{
    auto* contains = CheckedBinding<MbContains>(
        "KavelEngine.Bounds::INTERNAL_CALL_Internal_Contains(KavelEngine.Bounds&,KavelEngine.Vector3&)");
    auto* closest = CheckedBinding<MbClosest>("KavelEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint("
                                              "KavelEngine.Bounds&,KavelEngine.Vector3&,KavelEngine.Vector3&)");
    // Built from a centre and half sizes: x runs from 0 to 2, y from -2 to 2 and z from -3 to 3.
    // The second case below is therefore a corner, and (-5, 0.5, 9) is clamped to (0, 0.5, 3) with
    // y left as it is.
    const AABB box(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 3.0f));
    const struct
    {
        Vector3f point;
        bool inside;
        Vector3f closest;
    } cases[] = {
        {{1.0f, 0.0f, 0.0f}, true, {1.0f, 0.0f, 0.0f}},
        {{2.0f, 2.0f, -3.0f}, true, {2.0f, 2.0f, -3.0f}},
        {{2.01f, 0.0f, 0.0f}, false, {2.0f, 0.0f, 0.0f}},
        {{-5.0f, 0.5f, 9.0f}, false, {0.0f, 0.5f, 3.0f}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(contains(&box, &c.point), c.inside) << c.point.x;
        Vector3f result;
        closest(&box, &c.point, &result);
        EXPECT_EQ(result.x, c.closest.x);
        EXPECT_EQ(result.y, c.closest.y);
        EXPECT_EQ(result.z, c.closest.z);
    }
}

TEST_F(MathBindings, NameToLayerReadsTheTagManager)
{
    auto* tags = static_cast<TagManager*>(::Object::Produce(TagManager::kClassID));
    // The layer names come from the defaults, so they are filled in before the manager is put
    // where the binding looks it up.
    tags->ResetToDefaults();
    SetManagerInContext(ManagerContext::kTagManager, tags);
    auto* nameToLayer = CheckedBinding<MbNameToLayer>("KavelEngine.LayerMask::NameToLayer(System.String)");
    const struct
    {
        const char* name;
        // The lookup respects case, so "water" misses although "Water" is layer 4. A miss gives -1
        // because 0 is a real layer.
        int32_t layer;
    } cases[] = {{"Default", 0}, {"Water", 4}, {"UI", 5}, {"water", -1}, {"No Such Layer", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(nameToLayer(ScriptingStringNew(c.name)), c.layer) << c.name;
}
} // namespace
} // namespace behaviour_test
