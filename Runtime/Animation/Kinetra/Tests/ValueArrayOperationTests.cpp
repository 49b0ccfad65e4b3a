#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// floats 0-1, int 0, position 0, quaternions 0-1, scale 0.
const std::vector<uint32_t> kBlendTypes = {kFloatType, kFloatType, kIntType, kPositionType,
                                           kQuaternionType, kQuaternionType, kScaleType};

struct BlendRecords
{
    memory::ChainedAllocator blocks;
    ValueArrayConstant* constant = BuildValueConstant(kBlendTypes, blocks);
    ValueArray* Values() { return NewValueArray(constant, blocks); }
    ValueArrayMask* Mask(bool value)
    {
        ValueArrayMask* m = NewValueArrayMask(constant, blocks);
        SetValueArrayMask(*m, value);
        return m;
    }
};

// A weighted mix of two fully flagged inputs a and b into out.
struct TwoInputMix
{
    explicit TwoInputMix(BlendRecords& r)
        : out(r.Values()), a(r.Values()), b(r.Values()), defaults(r.Values()), outMask(r.Mask(false)),
          all(r.Mask(true)), weights(NewValueArrayWeight(r.constant, r.blocks))
    {
    }
    void Mix(float wa, float wb, const ValueArray* completion)
    {
        AccumulateValueArray(*out, *weights, *outMask, *a, *all, wa);
        AccumulateValueArray(*out, *weights, *outMask, *b, *all, wb);
        FinishValueArrayBlend(*out, *outMask, *weights, completion);
    }
    ValueArray *out, *a, *b, *defaults;
    ValueArrayMask *outMask, *all;
    ValueArrayWeight* weights;
};

float4 Q(float x, float y, float z, float w)
{
    return float4{x, y, z, w};
}

float4 Normalized(float4 q)
{
    float4 out;
    math::Store(math::Normalize(math::Load(q)), out);
    return out;
}

void ExpectQuat(const float4& q, const float4& e, float tolerance = 1e-6f)
{
    EXPECT_NEAR(q.x, e.x, tolerance);
    EXPECT_NEAR(q.y, e.y, tolerance);
    EXPECT_NEAR(q.z, e.z, tolerance);
    EXPECT_NEAR(q.w, e.w, tolerance);
}
} // namespace

TEST(ValueArrayOperations, MixingCompletesFloatsFromDefaultsAndKeepsTheHeaviestInt)
{
    BlendRecords r;
    struct IntCase
    {
        float w0, w1;
        int32_t expected;
    };
    for (const IntCase& c : {IntCase{0.4f, 0.4f, 1}, IntCase{0.4f, 0.6f, 2}, IntCase{0.6f, 0.4f, 1}})
    {
        TwoInputMix m(r);
        m.a->m_IntValues[0] = 1;
        m.b->m_IntValues[0] = 2;
        m.Mix(c.w0, c.w1, m.defaults);
        EXPECT_EQ(m.out->m_IntValues[0], c.expected) << c.w0 << " " << c.w1;
    }
    // 0.3·a + 0.2·b + 0.5·default.
    TwoInputMix m(r);
    m.a->m_FloatValues[0] = 2.0f;
    m.b->m_FloatValues[0] = 10.0f;
    m.defaults->m_FloatValues[0] = 100.0f;
    m.a->m_PositionValues[0] = float3{1, 2, 3, 0};
    m.defaults->m_PositionValues[0] = float3{10, 10, 10, 0};
    m.Mix(0.3f, 0.2f, m.defaults);
    EXPECT_NEAR(m.out->m_FloatValues[0], 0.3f * 2 + 0.2f * 10 + 0.5f * 100, 1e-4f);
    EXPECT_NEAR(m.out->m_PositionValues[0].x, 0.3f * 1 + 0.5f * 10, 1e-5f);
    EXPECT_NEAR(m.weights->m_FloatValues[0], 0.5f, 1e-6f);
}

TEST(ValueArrayOperations, QuaternionsAccumulateOnTheRunningSumsSide)
{
    BlendRecords r;
    TwoInputMix m(r);
    const float4 q = Normalized(Q(0.1f, 0.2f, 0.3f, 0.9f));
    m.a->m_QuaternionValues[0] = q;
    m.b->m_QuaternionValues[0] = Q(-q.x, -q.y, -q.z, -q.w);
    AccumulateValueArray(*m.out, *m.weights, *m.outMask, *m.a, *m.all, 0.25f);
    AccumulateValueArray(*m.out, *m.weights, *m.outMask, *m.b, *m.all, 0.25f);
    ExpectQuat(m.out->m_QuaternionValues[0], Q(0.5f * q.x, 0.5f * q.y, 0.5f * q.z, 0.5f * q.w));
    // Without defaults the flagged quaternions are still normalized.
    FinishValueArrayBlend(*m.out, *m.outMask, *m.weights, nullptr);
    ExpectQuat(m.out->m_QuaternionValues[0], q, 1e-6f);
}

TEST(ValueArrayOperations, UnflaggedInputsNeitherChangeNorMarkTheOutput)
{
    BlendRecords r;
    ValueArray* out = r.Values();
    ValueArray* a = r.Values();
    ValueArray* defaults = r.Values();
    ValueArrayMask* outMask = r.Mask(false);
    ValueArrayMask* inputMask = r.Mask(true);
    inputMask->m_FloatValues[1] = false;
    inputMask->m_QuaternionValues[1] = false;
    ValueArrayWeight* weights = NewValueArrayWeight(r.constant, r.blocks);
    out->m_FloatValues[1] = 7.0f;
    out->m_QuaternionValues[1] = Q(0, 0, 2, 0);
    a->m_FloatValues[1] = 3.0f;
    defaults->m_FloatValues[1] = 50.0f;
    AccumulateValueArray(*out, *weights, *outMask, *a, *inputMask, 0.5f);
    FinishValueArrayBlend(*out, *outMask, *weights, defaults);
    EXPECT_FALSE(outMask->m_FloatValues[1]);
    EXPECT_EQ(out->m_FloatValues[1], 7.0f);
    EXPECT_EQ(out->m_QuaternionValues[1].z, 2.0f) << "an unflagged quaternion is not normalized";
    EXPECT_TRUE(outMask->m_FloatValues[0]);
}

TEST(ValueArrayOperations, LayersOverrideAddAndSwitchIntsAboveHalf)
{
    BlendRecords r;
    ValueArray* base = r.Values();
    ValueArray* layer = r.Values();
    ValueArrayMask* all = r.Mask(true);
    base->m_IntValues[0] = 1;
    layer->m_IntValues[0] = 2;
    base->m_FloatValues[0] = 4.0f;
    layer->m_FloatValues[0] = 8.0f;
    base->m_PositionValues[0] = float3{1, 0, 0, 0};
    layer->m_PositionValues[0] = float3{3, 0, 0, 0};
    const float4 under = Normalized(Q(0, 0.3f, 0, 1));
    const float4 over = Normalized(Q(0.2f, -0.1f, 0.4f, 0.8f));
    base->m_QuaternionValues[0] = under;
    layer->m_QuaternionValues[0] = over;
    struct LayerCase
    {
        bool additive;
        float w;
        int32_t expectedInt;
        float expectedFloat;
        float expectedX;
    };
    const LayerCase cases[] = {
        {false, 0.5f, 1, 6.0f, 2.0f},  {false, 0.51f, 2, 8.0f * 0.51f + 0.49f * 4.0f, 1 + 0.51f * 2},
        {false, 1.0f, 2, 8.0f, 3.0f},  {true, 0.5f, 1, 8.0f * 0.5f + 4.0f, 1 + 0.5f * 3},
        {true, 0.75f, 2, 8.0f * 0.75f + 4.0f, 1 + 0.75f * 3},
    };
    for (const LayerCase& c : cases)
    {
        ValueArray* out = r.Values();
        ValueArrayMask* untouched = r.Mask(true);
        LayerValueArray(*base, *layer, *all, c.additive, *out, *untouched, c.w);
        EXPECT_EQ(out->m_IntValues[0], c.expectedInt) << c.w;
        EXPECT_NEAR(out->m_FloatValues[0], c.expectedFloat, 1e-5f) << c.w;
        EXPECT_NEAR(out->m_PositionValues[0].x, c.expectedX, 1e-5f) << c.w;
        EXPECT_FALSE(untouched->m_FloatValues[0]);
        const float4 q = out->m_QuaternionValues[0];
        if (!c.additive && c.w == 1.0f)
            EXPECT_TRUE(q.x == over.x && q.y == over.y && q.z == over.z && q.w == over.w) << "bit-exact copy";
        if (c.additive)
        {
            float4 expected;
            math::Store(math::QuatMul(math::Load(under), math::WeightedQuaternion(math::Load(over), c.w)), expected);
            ExpectQuat(q, expected);
        }
    }
    float4 identity;
    math::Store(math::WeightedQuaternion(math::Load(over), 0.0f), identity);
    ExpectQuat(identity, Q(0, 0, 0, 1));
    // A second layer builds on the first one's output, not on the base.
    ValueArray* out = r.Values();
    ValueArrayMask* untouched = r.Mask(true);
    LayerValueArray(*base, *layer, *all, false, *out, *untouched, 1.0f);
    LayerValueArray(*base, *base, *all, true, *out, *untouched, 1.0f);
    EXPECT_NEAR(out->m_FloatValues[0], 12.0f, 1e-6f);
}

TEST(ValueArrayOperations, APoseMinusItselfIsZeroAndIdentity)
{
    BlendRecords r;
    ValueArray* pose = r.Values();
    ValueArrayMask* all = r.Mask(true);
    pose->m_FloatValues[0] = 3.5f;
    pose->m_IntValues[0] = 9;
    pose->m_PositionValues[0] = float3{1, -2, 3, 0};
    pose->m_ScaleValues[0] = float3{2, 2, 2, 1};
    pose->m_QuaternionValues[0] = Normalized(Q(0.3f, 0.1f, -0.2f, 0.9f));
    ValueArray* values = r.Values();
    CopyValueArray(*pose, *values);
    SubtractValueArray(*pose, *values, *all);
    EXPECT_EQ(values->m_FloatValues[0], 0.0f);
    EXPECT_EQ(values->m_PositionValues[0].y, 0.0f);
    EXPECT_EQ(values->m_ScaleValues[0].x, 0.0f);
    EXPECT_EQ(values->m_IntValues[0], 9);
    ExpectQuat(values->m_QuaternionValues[0], Q(0, 0, 0, 1), 1e-6f);
    // Adding the difference a − b with weight 1 onto b gives a back.
    ValueArray* a = r.Values();
    CopyValueArray(*pose, *a);
    ValueArray* b = r.Values();
    b->m_FloatValues[0] = 1.0f;
    b->m_QuaternionValues[0] = Normalized(Q(0, 0.5f, 0, 1));
    ValueArray* out = r.Values();
    CopyValueArray(*b, *out);
    AddValueArrayDifference(*a, *b, *out, *all, 1.0f);
    EXPECT_NEAR(out->m_FloatValues[0], 3.5f, 1e-6f);
    ExpectQuat(out->m_QuaternionValues[0], pose->m_QuaternionValues[0], 1e-5f);
}

TEST(ValueArrayOperations, ConstantsLookUpTheFirstIdAndCopiesFollowMapsAndMasks)
{
    BlendRecords r;
    ValueArrayConstant* constant = NewValueArrayConstant(kFloatType, 3, r.blocks);
    ASSERT_EQ(constant->m_ValueArray.size(), 3u);
    EXPECT_EQ(constant->m_ValueArray[2].m_Index, 2u);
    EXPECT_EQ(constant->m_ValueArray[2].m_Type, uint32_t(kFloatType));
    constant->m_ValueArray[1].m_ID = 42;
    constant->m_ValueArray[2].m_ID = 42;
    EXPECT_EQ(LookUpValueIndex(constant, 42), 1);
    EXPECT_EQ(LookUpValueIndex(constant, 43), -1);
    EXPECT_EQ(LookUpValueIndex(nullptr, 42), -1);
    EXPECT_TRUE(NewValueArrayConstant(kFloatType, 0, r.blocks)->m_ValueArray.m_Data.IsNull());
    CountingAllocator counting;
    ValueArrayConstant* clone = CloneValueArrayConstant(*constant, 2, counting);
    EXPECT_EQ(clone->m_ValueArray.size(), 2u);
    EXPECT_EQ(clone->m_ValueArray[1].m_ID, 42u);
    DeleteValueArrayConstant(clone, counting);
    ValueArrayWeight* weights = NewValueArrayWeight(r.constant, counting);
    EXPECT_EQ(weights->m_BoolValues.size(), 0u);
    EXPECT_EQ(weights->m_QuaternionValues.size(), 2u);
    SetValueArrayWeight(*weights, 0.5f);
    EXPECT_EQ(weights->m_IntValues[0], 0.5f);
    DeleteValueArrayWeight(weights, counting);
    DeleteValueArrayWeight(nullptr, counting);
    DeleteValueArrayConstant(nullptr, counting);
    EXPECT_EQ(counting.live, 0);

    // Gather: destination {float, int, float} from source {float, float, float}.
    ValueArrayConstant* source = BuildValueConstant({kFloatType, kFloatType, kFloatType}, r.blocks);
    ValueArrayConstant* destination = BuildValueConstant({kFloatType, kIntType, kFloatType}, r.blocks);
    ValueArray* from = NewValueArray(source, r.blocks);
    ValueArray* to = NewValueArray(destination, r.blocks);
    from->m_FloatValues[0] = 1;
    from->m_FloatValues[1] = 2;
    from->m_FloatValues[2] = 3;
    to->m_FloatValues[0] = -1;
    to->m_FloatValues[1] = -1;
    to->m_IntValues[0] = -5;
    const int32_t gatherMap[] = {-1, 0, 2};
    GatherValueArray(*source, *from, *destination, *to, gatherMap);
    EXPECT_EQ(to->m_FloatValues[0], -1.0f) << "map -1 skipped";
    EXPECT_EQ(to->m_IntValues[0], -5) << "float into int skipped";
    EXPECT_EQ(to->m_FloatValues[1], 3.0f);
    const int32_t scatterMap[] = {2, 1, -1};
    ScatterValueArray(*source, *from, *destination, *to, scatterMap);
    EXPECT_EQ(to->m_FloatValues[1], 1.0f);
    EXPECT_EQ(to->m_IntValues[0], -5);

    ValueArray* masked = r.Values();
    ValueArray* filled = r.Values();
    filled->m_FloatValues[0] = 5;
    filled->m_FloatValues[1] = 6;
    ValueArrayMask* mask = r.Mask(false);
    mask->m_FloatValues[1] = true;
    CopyValueArrayMasked(*filled, *masked, *mask);
    EXPECT_EQ(masked->m_FloatValues[0], 0.0f);
    EXPECT_EQ(masked->m_FloatValues[1], 6.0f);
    ValueArrayMask* other = r.Mask(true);
    other->m_FloatValues[1] = false;
    AndValueArrayMask(*mask, *other);
    EXPECT_FALSE(mask->m_FloatValues[1]);
    InvertValueArrayMask(*mask);
    EXPECT_TRUE(mask->m_FloatValues[0] && mask->m_ScaleValues[0]);
    CopyValueArrayMask(*other, *mask);
    EXPECT_TRUE(other->m_FloatValues[1]);
    SetValueArrayMask(*other);
    EXPECT_FALSE(other->m_IntValues[0]);
}
