/*
 * Tests the step from sampled curves to typed value arrays. A binding gives each slot the index of
 * its first curve; WriteClipValues fills the slot from there or from the defaults and records this
 * in a mask, and WriteClipDeltaValues does the same job for a clip's start, stop and reference
 * values, reading the mask instead. Euler conversion is checked first, against exact double
 * quaternions, because the quaternion slots of both functions depend on it.
 */
#include "Runtime/Animation/Kinetra/ClipValues.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
using BindingArrays = ClipBindingArrays;

// Two slots of each of position, quaternion, scale, float and int.
const std::vector<uint32_t> kSlotTypes = {kPositionType, kPositionType, kQuaternionType, kQuaternionType,
                                          kScaleType,    kScaleType,    kFloatType,      kFloatType,
                                          kIntType,      kIntType,      kBoolType};

// Compares component by component, so q and -q count as different although they are the same
// rotation. A tolerance of 0 demands equal values.
void ExpectQuat(const float4& q, float x, float y, float z, float w, float tolerance)
{
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
    EXPECT_NEAR(q.w, w, tolerance);
}

// The exact rotation for the order's axis sequence, in double.
struct DQuat
{
    double x, y, z, w;
};
// The Hamilton product. Applied to a vector, the result turns by b first and then by a, so the
// order of the arguments matters.
DQuat Mul(DQuat a, DQuat b)
{
    return DQuat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                 a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Dividing by 360 instead of 180 gives the half angle that a quaternion stores: 90 degrees become
// sine and cosine of 45 degrees, both about 0.7071.
DQuat Axis(int axis, double degrees)
{
    const double h = degrees * M_PI / 360.0;
    DQuat q{0, 0, 0, std::cos(h)};
    (&q.x)[axis] = std::sin(h);
    return q;
}
} // namespace

TEST(ClipValues, EulerAnglesFollowTheRotationOrderWithinThePolynomialsError)
{
    ExpectQuat(EulerToQuaternion(90, 0, 0, 0), 0.70709f, 0, 0, 0.70709f, 1e-4f);
    ExpectQuat(EulerToQuaternion(30, 45, 60, 0), 0.02222f, 0.43946f, 0.36013f, 0.82166f, 1e-4f);
    ExpectQuat(EulerToQuaternion(30, 45, 60, 5), 0.39174f, 0.20041f, 0.53166f, 0.72261f, 1e-4f);
    // Each order against the exact product, applied axes right to left.
    const int sequences[6][3] = {{2, 1, 0}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1}, {1, 0, 2}, {0, 1, 2}};
    const double angles[3] = {30, 45, 60};
    for (int order = 0; order < 6; ++order)
    {
        const int* s = sequences[order];
        // The angles are looked up by axis and not by position, so every order turns 30 degrees
        // about x, 45 about y and 60 about z. Order 0 is z * y * x, where x acts first.
        const DQuat e = Mul(Mul(Axis(s[0], angles[s[0]]), Axis(s[1], angles[s[1]])), Axis(s[2], angles[s[2]]));
        const float4 q = EulerToQuaternion(30, 45, 60, order);
        ExpectQuat(q, float(e.x), float(e.y), float(e.z), float(e.w), 1e-3f);
    }
    // The polynomial on turns, against sine and cosine.
    for (float degrees = -720; degrees <= 720; degrees += 0.5f)
    {
        // _mm_store_ps needs an address aligned to 16 bytes. The four lanes hold the same angle,
        // so checking the first is enough.
        alignas(16) float c[4], s[4];
        // The functions take whole turns, not radians: 90 degrees are 0.25. The loop covers two
        // turns each way, which also tests the reduction to one turn.
        const math::vec4 t = math::Splat(degrees / 360.0f);
        _mm_store_ps(c, math::CosTurns(t));
        _mm_store_ps(s, math::SinTurns(t));
        EXPECT_NEAR(c[0], std::cos(degrees * M_PI / 180.0), 5e-4) << degrees;
        EXPECT_NEAR(s[0], std::sin(degrees * M_PI / 180.0), 5e-4) << degrees;
    }
}

TEST(ClipValues, SlotsTakeTheirCurvesOrTheDefaultsWithTheMask)
{
    memory::ChainedAllocator blocks;
    ValueArrayConstant* constant = BuildValueConstant(kSlotTypes, blocks);
    ValueArray* defaults = NewValueArray(constant, blocks);
    defaults->m_PositionValues[1] = float3{7, 8, 9, 0.5f};
    defaults->m_FloatValues[1] = 42;
    defaults->m_IntValues[1] = 99;
    defaults->m_QuaternionValues[1] = float4{0, 1, 0, 0};
    std::vector<float> curves(20);
    // Each curve's value names its index: 10.5 comes from curve 10. A position bound to curve 1
    // must therefore read 1.5, 2.5 and 3.5.
    for (size_t i = 0; i < curves.size(); ++i)
        curves[i] = 0.5f + float(i);
    curves[4] = 90;
    curves[5] = 0;
    curves[6] = 0;
    ClipOutput sampled;
    sampled.m_Values = curves.data();
    BindingArrays arrays(2);
    arrays.position[0] = 1;
    arrays.quaternion[0] = 10;
    // Slot 0 now has both a quaternion and an Euler binding. The quaternion has to win, and its
    // four curves are taken as they are, without being normalized.
    arrays.euler[0] = 4;
    arrays.scale[0] = 0;
    arrays.floatIndex[0] = 3;
    arrays.intIndex[0] = 2;
    const int32_t table[] = {100, 101, 102, 103};
    arrays.binding.m_IntTable = table;
    // The flag is what the mask receives for slots without a curve, while bound slots are marked
    // in both rounds. Each round gets new arrays, so nothing carries over.
    for (bool defaultFlag : {false, true})
    {
        ValueArray* values = NewValueArray(constant, blocks);
        ValueArrayMask* mask = NewValueArrayMask(constant, blocks);
        values->m_BoolValues[0] = true;
        WriteClipValues(*defaults, sampled, arrays.binding, 4, 4, *values, *mask, defaultFlag);
        const float3 p = values->m_PositionValues[0];
        EXPECT_TRUE(p.x == 1.5f && p.y == 2.5f && p.z == 3.5f && p.w == 0.0f);
        const float3 unbound = values->m_PositionValues[1];
        EXPECT_TRUE(unbound.x == 7 && unbound.w == 0.5f) << "the default including w";
        ExpectQuat(values->m_QuaternionValues[0], 10.5f, 11.5f, 12.5f, 13.5f, 0);
        ExpectQuat(values->m_QuaternionValues[1], 0, 1, 0, 0, 0);
        EXPECT_EQ(values->m_ScaleValues[0].x, 0.5f);
        EXPECT_EQ(values->m_FloatValues[0], 3.5f);
        EXPECT_EQ(values->m_FloatValues[1], 42.0f);
        EXPECT_EQ(values->m_IntValues[0], 102) << "2.5 picks entry 2";
        EXPECT_EQ(values->m_IntValues[1], 99);
        EXPECT_TRUE(values->m_BoolValues[0]) << "bools are not touched";
        EXPECT_TRUE(mask->m_PositionValues[0] && mask->m_QuaternionValues[0] && mask->m_IntValues[0]);
        EXPECT_EQ(mask->m_PositionValues[1], defaultFlag);
        EXPECT_EQ(mask->m_QuaternionValues[1], defaultFlag);
        EXPECT_EQ(mask->m_ScaleValues[1], defaultFlag);
        EXPECT_EQ(mask->m_FloatValues[1], defaultFlag);
        EXPECT_EQ(mask->m_IntValues[1], defaultFlag);
    }
    // Without a quaternion curve the Euler curves 4-6 hold (90, 0, 0).
    arrays.quaternion[0] = -1;
    // New arrays are needed here too, as the old ones already hold the quaternion from curve 10.
    ValueArray* values = NewValueArray(constant, blocks);
    ValueArrayMask* mask = NewValueArrayMask(constant, blocks);
    WriteClipValues(*defaults, sampled, arrays.binding, 4, 4, *values, *mask, false);
    ExpectQuat(values->m_QuaternionValues[0], 0.70709f, 0, 0, 0.70709f, 1e-4f);
}

TEST(ClipValues, IntCurvesPickTableEntriesWithinTheTable)
{
    memory::ChainedAllocator blocks;
    ValueArrayConstant* constant = BuildValueConstant({kIntType}, blocks);
    ValueArray* defaults = NewValueArray(constant, blocks);
    defaults->m_IntValues[0] = -7;
    // Entries of 8 bytes, the id first.
    const int32_t table[] = {10, 0, 11, 0, 12, 0};
    struct Case
    {
        float value;
        uint32_t count;
        int32_t expected;
        bool written;
    };
    const Case cases[] = {{2.7f, 3, 12, true},     {-1.0f, 3, 10, true},     {0.9f, 3, 10, true},
                          {1.0f, 3, 11, true},     {NAN, 3, 10, true},       {3.0f, 3, 12, true},
                          {1e30f, 3, 12, true},    {INFINITY, 3, 12, true},  {1.5f, 0, -7, false}};
    // The fraction is dropped, so 2.7 picks entry 2. Negative values and NaN pick the first entry,
    // and 3.0 or more picks the last. With an empty table there is nothing to pick: the slot takes
    // its default of -7 and the mask stays false.
    for (const Case& c : cases)
    {
        float curve = c.value;
        ClipOutput sampled;
        sampled.m_Values = &curve;
        BindingArrays arrays(1);
        arrays.intIndex[0] = 0;
        arrays.binding.m_IntTable = table;
        ValueArray* values = NewValueArray(constant, blocks);
        ValueArrayMask* mask = NewValueArrayMask(constant, blocks);
        // The 8 is the distance between table entries in bytes and c.count their number. With a
        // distance of 4, the value 1.0 would find the 0 behind the first id instead of 11.
        WriteClipValues(*defaults, sampled, arrays.binding, 8, c.count, *values, *mask, false);
        EXPECT_EQ(values->m_IntValues[0], c.expected) << c.value;
        EXPECT_EQ(mask->m_IntValues[0], c.written) << c.value;
    }
}

TEST(ClipValues, DeltaValuesComeFromTheClipsStartStopAndReferencePose)
{
    memory::ChainedAllocator blocks;
    ClipSpec spec;
    spec.constants = std::vector<float>(8, 0);
    for (int i = 0; i < 8; ++i)
        spec.deltas.push_back(ValueDelta{float(i), float(10 + i)});
    // Curves 4 to 6 are the Euler angles: (90, 0, 0) at the start and no rotation at the stop, so
    // the two quaternions are easy to tell apart.
    spec.deltas[4] = ValueDelta{90, 0};
    spec.deltas[5] = ValueDelta{0, 0};
    spec.deltas[6] = ValueDelta{0, 0};
    ClipMuscleConstant* withoutReference = BuildClipConstant(spec, blocks);
    // Set only after the first clip was built, so that one has no reference pose and the two clips
    // differ in nothing else.
    spec.referencePose = {20, 21, 22, 23, 0, 0, 0, 27};
    ClipMuscleConstant* withReference = BuildClipConstant(spec, blocks);
    ValueArrayConstant* constant = BuildValueConstant(kSlotTypes, blocks);
    BindingArrays arrays(2);
    arrays.position[0] = 0;
    arrays.position[1] = 1;
    arrays.euler[0] = 4;
    arrays.floatIndex[0] = 7;
    arrays.scale[1] = 1;
    for (ClipMuscleConstant* clip : {withoutReference, withReference})
    {
        ValueArray* start = NewValueArray(constant, blocks);
        ValueArray* stop = NewValueArray(constant, blocks);
        ValueArray* reference = NewValueArray(constant, blocks);
        ValueArrayMask* mask = NewValueArrayMask(constant, blocks);
        // Only slots marked in the mask are written, so all are switched on first. Position 1 is
        // then switched off although it is bound to curve 1; if it were written, its x would be 1
        // and not 0.
        SetValueArrayMask(*mask, true);
        // Mask 0 on position 1 (unbound by the clip's own writing): left alone.
        mask->m_PositionValues[1] = false;
        WriteClipDeltaValues(*clip, arrays.binding, *mask, *start, *stop, *reference);
        const float3 p = start->m_PositionValues[0];
        EXPECT_TRUE(p.x == 0 && p.y == 1 && p.z == 2);
        EXPECT_EQ(stop->m_PositionValues[0].z, 12.0f);
        EXPECT_EQ(start->m_PositionValues[1].x, 0.0f);
        ExpectQuat(start->m_QuaternionValues[0], 0.70709f, 0, 0, 0.70709f, 1e-4f);
        ExpectQuat(stop->m_QuaternionValues[0], 0, 0, 0, 1, 1e-6f);
        ExpectQuat(start->m_QuaternionValues[1], 0, 0, 0, 1, 0);
        EXPECT_EQ(start->m_FloatValues[0], 7.0f);
        EXPECT_EQ(stop->m_FloatValues[0], 17.0f);
        EXPECT_EQ(start->m_ScaleValues[1].x, 1.0f);
        EXPECT_EQ(start->m_ScaleValues[1].w, 1.0f) << "only x, y and z are written";
        EXPECT_EQ(start->m_ScaleValues[0].x, 1.0f) << "unbound slots keep their creation default";
        // Without a reference pose the start values stand in for it, so y is 1 from delta 1. With
        // one, y is 21 and the float on curve 7 is 27.
        if (clip == withoutReference)
        {
            EXPECT_EQ(reference->m_PositionValues[0].y, start->m_PositionValues[0].y);
            EXPECT_EQ(reference->m_FloatValues[0], start->m_FloatValues[0]);
        }
        else
        {
            EXPECT_EQ(reference->m_PositionValues[0].y, 21.0f);
            EXPECT_EQ(reference->m_FloatValues[0], 27.0f);
        }
    }
    // A clip whose deltas do not cover a slot's curves leaves the slot alone.
    ClipSpec shortSpec;
    // One delta covers curve 0 but not curves 1 and 2, which position 0 also needs. The slot is
    // left whole, not filled in part, so x stays 0 instead of becoming 1.
    shortSpec.deltas = {ValueDelta{1, 2}};
    ClipMuscleConstant* shortClip = BuildClipConstant(shortSpec, blocks);
    ValueArray* start = NewValueArray(constant, blocks);
    ValueArray* stop = NewValueArray(constant, blocks);
    ValueArray* reference = NewValueArray(constant, blocks);
    ValueArrayMask* mask = NewValueArrayMask(constant, blocks);
    SetValueArrayMask(*mask, true);
    WriteClipDeltaValues(*shortClip, arrays.binding, *mask, *start, *stop, *reference);
    EXPECT_EQ(start->m_PositionValues[0].x, 0.0f);
    EXPECT_EQ(start->m_FloatValues[0], 0.0f);
}
