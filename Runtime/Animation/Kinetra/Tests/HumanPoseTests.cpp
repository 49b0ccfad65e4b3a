/*
 * Checks the arithmetic of human pose operations against values worked out by a second formula or
 * known in advance. MakePose turns one seed into a full pose, so tests get repeatable inputs that
 * differ by part and by seed. TransformOf numbers the root and the four goals 0 to 4, which lets
 * one loop cover them together. Blends follow a fixed order: zero the mix, accumulate the weighted
 * inputs, then finish with the total weight. Results are compared with a tolerance where rounding
 * can enter, and by bytes where a plain copy is expected.
 */
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace kinetra;

namespace
{
// Divides by the length, so the four inputs must not all be zero. MakePose meets this because its
// w input is at least 1.
float4 UnitQuaternion(float x, float y, float z, float w)
{
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    return float4{x / n, y / n, z / n, w / n};
}

// A pose with distinct values everywhere; positions carry a fourth component.
HumanPose MakePose(float seed)
{
    // InitHumanPose comes first because the code below sets just part of each goal; whatever it
    // leaves out keeps its initial value.
    HumanPose p;
    InitHumanPose(p);
    auto fill = [&](xform& x, float k)
    {
        // The fourth component, 0.7 here and 0.9 for the translation DoF, shows which operations
        // carry it along and which reset it to 0.
        x.t = float3{seed + k, 2 * seed - k, 0.5f * k, 0.7f};
        x.q = UnitQuaternion(0.1f * k + seed, -0.2f * seed, 0.3f, 1.0f + 0.1f * k);
        x.s = float3{1.0f + 0.1f * k, 1.5f, 0.5f + seed, 1.0f};
    };
    fill(p.m_RootX, 0);
    for (uint32_t g = 0; g < 4; ++g)
    {
        // k runs from 1 to 4 for the goals and is 0 for the root, so no two transforms match. With
        // seed 0.3, goal 2 gets k = 3 and the position (3.3, -2.4, 1.5).
        fill(p.m_GoalArray[g].m_X, 1.0f + g);
        p.m_GoalArray[g].m_WeightT = 0.25f * g;
    }
    for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
        p.m_DoFArray[i] = seed + 0.01f * float(i);
    for (size_t i = 0; i < HandPose::kDoFCount; ++i)
    {
        // The left hand falls with i and the right hand rises, so swapped hands differ from i = 1
        // on; at i = 0 both equal the seed.
        p.m_LeftHandPose.m_DoFArray[i] = seed - 0.02f * float(i);
        p.m_RightHandPose.m_DoFArray[i] = seed + 0.03f * float(i);
    }
    for (size_t i = 0; i < HumanPose::kTDoFCount; ++i)
        p.m_TDoFArray[i] = float3{seed + float(i), -float(i), 0.5f, 0.9f};
    return p;
}

// Index 0 is the root and 1 to 4 are goals 0 to 3. It takes a mutable pose, so tests copy a const
// pose before calling it.
xform& TransformOf(HumanPose& p, int i)
{
    return i == 0 ? p.m_RootX : p.m_GoalArray[size_t(i - 1)].m_X;
}

// Compares components, not rotations: q and -q count as different. An eps of 0 demands equal
// values, though 0 and -0 still match.
void ExpectNear4(const float4& a, const float4& b, float eps, const char* what)
{
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
    EXPECT_NEAR(a.w, b.w, eps) << what;
}
// Passes the fourth component on as well, so expected positions must state it; float3{} expects 0
// there.
void ExpectNear4(const float3& a, const float3& b, float eps, const char* what)
{
    ExpectNear4(float4{a.x, a.y, a.z, a.w}, float4{b.x, b.y, b.z, b.w}, eps, what);
}

// Stricter than comparing values: 0 and -0 differ here, and fields that no test names are covered
// too.
bool SameBytes(const HumanPose& a, const HumanPose& b)
{
    return std::memcmp(&a, &b, sizeof(HumanPose)) == 0;
}

void ExpectIdentity(const xform& x, const char* what)
{
    ExpectNear4(x.t, float3{}, 1e-6f, what);
    ExpectNear4(x.q, float4{0, 0, 0, 1}, 1e-6f, what);
    ExpectNear4(x.s, float3{1, 1, 1, 1}, 1e-6f, what);
}
} // namespace

// The 66 bits fill two words of 32 and leave two bits in the third, hence 3 in word2 of the full
// mask.
TEST(HumanPose, MaskReadsSixtySixBitsOverThreeWords)
{
    const HumanPoseMask full = FullHumanPoseMask();
    EXPECT_EQ(full.word0, 0xFFFFFFFFu);
    EXPECT_EQ(full.word1, 0xFFFFFFFFu);
    EXPECT_EQ(full.word2, 3u);
    // The exact word values below also rely on a new mask starting with its bits clear.
    HumanPoseMask mask;
    // Bit 65 is bit 65 - 64 = 1 of word2, which gives the value 2. The right foot goal is bit 54,
    // so it lands in word1 at position 22.
    SetMaskBit(mask, 65, true);
    SetMaskBit(mask, kMaskRightFootGoalBit, true);
    EXPECT_EQ(mask.word2, 2u);
    EXPECT_EQ(mask.word1, 1u << (54 - 32));
    EXPECT_TRUE(MaskHasRightFootGoal(mask));
    EXPECT_FALSE(MaskHasLeftFootGoal(mask));
    SetMaskBit(mask, kMaskLeftFootGoalBit, true);
    EXPECT_TRUE(MaskHasLeftFootGoal(mask));
    SetMaskBit(mask, 65, false);
    EXPECT_EQ(mask.word2, 0u);
}

// The weights add up to 0.5. Rotations get the other 0.5 from the identity, while positions and
// muscles remain plain weighted sums and so shrink towards zero.
TEST(HumanPose, MixOfTwoQuarterWeightsPadsRotationsWithTheIdentity)
{
    const HumanPose a = MakePose(0.3f), b = MakePose(-0.6f);
    HumanPose mix;
    ZeroHumanPose(mix);
    AccumulateHumanPose(mix, a, 0.25f);
    AccumulateHumanPose(mix, b, 0.25f);
    // Takes the sum of the accumulated weights; the share given to the identity is 1 minus this
    // value.
    FinishHumanPoseBlend(mix, 0.5f);
    HumanPose a2 = a, b2 = b;
    for (int i = 0; i < 5; ++i)
    {
        const xform& x = TransformOf(a2, i);
        const xform& y = TransformOf(b2, i);
        // A negative dot product means the two quaternions lie in opposite halves, so the second
        // is negated before summing, or they would partly cancel.
        const float sign = x.q.x * y.q.x + x.q.y * y.q.y + x.q.z * y.q.z + x.q.w * y.q.w < 0 ? -1.0f : 1.0f;
        // The identity is (0, 0, 0, 1), so its 0.5 share is added to w alone before normalizing.
        const float4 sum = UnitQuaternion(0.25f * (x.q.x + sign * y.q.x), 0.25f * (x.q.y + sign * y.q.y),
                                          0.25f * (x.q.z + sign * y.q.z), 0.25f * (x.q.w + sign * y.q.w) + 0.5f);
        ExpectNear4(TransformOf(mix, i).q, sum, 1e-5f, "rotation");
        // No padding here: the root's x is 0.25 * (0.3 - 0.6) = -0.075, and the fourth component
        // is 0.25 * (0.7 + 0.7) = 0.35.
        ExpectNear4(
            TransformOf(mix, i).t,
            float3{0.25f * (x.t.x + y.t.x), 0.25f * (x.t.y + y.t.y), 0.25f * (x.t.z + y.t.z), 0.25f * (x.t.w + y.t.w)},
            1e-6f, "position");
    }
    for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
        EXPECT_NEAR(mix.m_DoFArray[i], 0.25f * (a.m_DoFArray[i] + b.m_DoFArray[i]), 1e-6f);
    EXPECT_NEAR(mix.m_LeftHandPose.m_DoFArray[7],
                0.25f * (a.m_LeftHandPose.m_DoFArray[7] + b.m_LeftHandPose.m_DoFArray[7]), 1e-6f);
    EXPECT_NEAR(mix.m_TDoFArray[6].x, 0.25f * (a.m_TDoFArray[6].x + b.m_TDoFArray[6].x), 1e-6f);
}

// q and -q are the same rotation, yet their plain sum at equal weights is zero and has no
// direction. The result must also keep the signs of the first input, since components are
// compared.
TEST(HumanPose, QuaternionsOfOppositeSignsSumToTheSameRotation)
{
    HumanPose a = MakePose(0.2f), b = a;
    for (int i = 0; i < 5; ++i)
    {
        float4& q = TransformOf(b, i).q;
        q = float4{-q.x, -q.y, -q.z, -q.w};
    }
    HumanPose mix;
    ZeroHumanPose(mix);
    AccumulateHumanPose(mix, a, 0.5f);
    AccumulateHumanPose(mix, b, 0.5f);
    FinishHumanPoseBlend(mix, 1.0f);
    for (int i = 0; i < 5; ++i)
        ExpectNear4(TransformOf(mix, i).q, TransformOf(a, i).q, 1e-5f, "rotation");
}

TEST(HumanPose, FinishingAMixWithoutInputsGivesTheRestPose)
{
    // Starts from a filled pose so that values surviving ZeroHumanPose would show up at the end.
    HumanPose mix = MakePose(0.5f);
    ZeroHumanPose(mix);
    // With a total weight of 0 the identity takes the whole share, so each quaternion becomes (0,
    // 0, 0, 1) instead of a division by zero length.
    FinishHumanPoseBlend(mix, 0.0f);
    for (int i = 0; i < 5; ++i)
    {
        ExpectNear4(TransformOf(mix, i).q, float4{0, 0, 0, 1}, 0, "rotation");
        ExpectNear4(TransformOf(mix, i).t, float3{}, 0, "position");
    }
    for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
        EXPECT_EQ(mix.m_DoFArray[i], 0.0f);
    EXPECT_EQ(mix.m_RightHandPose.m_DoFArray[19], 0.0f);
    // The weights and hints are not part of the mix.
    EXPECT_EQ(mix.m_GoalArray[2].m_WeightT, 0.5f);
}

TEST(HumanPose, LayerAtWeightZeroChangesNothingAndAtOneCopiesTheSelectedParts)
{
    const HumanPose source = MakePose(0.9f);
    // Clears one bit of each kind, the root, a muscle, a hand and a translation DoF, so the checks
    // below can tell kept parts from copied ones.
    HumanPoseMask mask = FullHumanPoseMask();
    SetMaskBit(mask, kMaskRootBit, false);
    SetMaskBit(mask, kMaskFirstDoFBit + 4, false);
    SetMaskBit(mask, kMaskRightHandBit, false);
    SetMaskBit(mask, kMaskFirstTDoFBit + 2, false);
    // Weight zero must leave the bytes alone even for selected parts, in both the blending and the
    // additive function. A blend that recomputed and normalized rotations could change their last
    // bits.
    for (const bool additive : {false, true})
    {
        HumanPose destination = MakePose(-0.4f);
        const HumanPose before = destination;
        (additive ? LayerHumanPoseAdditive : LayerHumanPose)(destination, source, mask, 0.0f);
        EXPECT_TRUE(SameBytes(destination, before)) << additive;
    }
    HumanPose destination = MakePose(-0.4f);
    const HumanPose before = destination;
    LayerHumanPose(destination, source, mask, 1.0f);
    EXPECT_EQ(std::memcmp(&destination.m_RootX, &before.m_RootX, sizeof(xform)), 0);
    for (uint32_t g = 0; g < 4; ++g)
    {
        // At weight 1 the whole transform is taken over bit for bit, including scale and the
        // fourth component, with no rounding from a blend.
        EXPECT_EQ(std::memcmp(&destination.m_GoalArray[g].m_X, &source.m_GoalArray[g].m_X, sizeof(xform)), 0);
        EXPECT_EQ(destination.m_GoalArray[g].m_WeightT, before.m_GoalArray[g].m_WeightT);
    }
    for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
        EXPECT_EQ(destination.m_DoFArray[i], i == 4 ? before.m_DoFArray[i] : source.m_DoFArray[i]) << i;
    // 80 bytes are the twenty floats of one hand. The left hand's bit is still set, so it follows
    // the source, while the right hand keeps its old values.
    EXPECT_EQ(std::memcmp(&destination.m_LeftHandPose.m_DoFArray, &source.m_LeftHandPose.m_DoFArray, 80), 0);
    EXPECT_EQ(std::memcmp(&destination.m_RightHandPose.m_DoFArray, &before.m_RightHandPose.m_DoFArray, 80), 0);
    for (size_t i = 0; i < HumanPose::kTDoFCount; ++i)
        EXPECT_EQ(
            std::memcmp(&destination.m_TDoFArray[i], i == 2 ? &before.m_TDoFArray[i] : &source.m_TDoFArray[i], 16), 0)
            << i;
}

TEST(HumanPose, LayerBetweenBlendsAndAdditiveLayersMoveInTheDestinationFrame)
{
    const HumanPoseMask full = FullHumanPoseMask();
    HumanPose destination = MakePose(0.1f), source = MakePose(0.7f);
    const HumanPose before = destination;
    // At 0.25 the destination keeps three quarters: muscle 10 goes from 0.2 towards 0.8 and stops
    // at 0.75 * 0.2 + 0.25 * 0.8 = 0.35.
    LayerHumanPose(destination, source, full, 0.25f);
    EXPECT_NEAR(destination.m_DoFArray[10], 0.75f * before.m_DoFArray[10] + 0.25f * source.m_DoFArray[10], 1e-6f);
    EXPECT_NEAR(destination.m_RootX.s.x, before.m_RootX.s.x + 0.25f * (source.m_RootX.s.x - before.m_RootX.s.x), 1e-6f);
    EXPECT_NEAR(destination.m_TDoFArray[1].x, 0.75f * before.m_TDoFArray[1].x + 0.25f * source.m_TDoFArray[1].x, 1e-6f);

    // Over the rest pose an additive layer at full weight is the layer itself
    // (with unit scales), and adds the muscles.
    HumanPose rest;
    InitHumanPose(rest);
    HumanPose layer = MakePose(0.4f);
    for (int i = 0; i < 5; ++i)
        TransformOf(layer, i).s = float3{1, 1, 1, 1};
    // A start value other than zero separates adding from replacing: the expected result is 0.5 +
    // 0.43 = 0.93.
    rest.m_DoFArray[3] = 0.5f;
    LayerHumanPoseAdditive(rest, layer, full, 1.0f);
    for (int i = 0; i < 5; ++i)
    {
        const xform& x = TransformOf(layer, i);
        // The layer holds 0.7 in the fourth component, but the additive path gives 0 there.
        ExpectNear4(TransformOf(rest, i).t, float3{x.t.x, x.t.y, x.t.z, 0}, 1e-5f, "position");
        ExpectNear4(TransformOf(rest, i).q, x.q, 1e-5f, "rotation");
    }
    EXPECT_NEAR(rest.m_DoFArray[3], 0.5f + layer.m_DoFArray[3], 1e-6f);
}

TEST(HumanPose, MirrorSwapsSidesFlipsSignsAndTwiceRestores)
{
    const HumanPose original = MakePose(0.35f);
    HumanPose once = original;
    MirrorHumanPose(once);
    // Muscles on the body's middle line stay in place and either keep or flip their sign: muscle 1
    // goes from 0.36 to -0.36, while muscle 0 stays at 0.35.
    EXPECT_EQ(once.m_DoFArray[0], original.m_DoFArray[0]);
    EXPECT_EQ(once.m_DoFArray[1], -original.m_DoFArray[1]);
    EXPECT_EQ(once.m_DoFArray[13], -original.m_DoFArray[13]);
    EXPECT_EQ(once.m_DoFArray[12], original.m_DoFArray[12]);
    EXPECT_EQ(once.m_DoFArray[14], original.m_DoFArray[14]);
    for (size_t i = 0; i < 8; ++i)
    {
        // Paired muscles trade places without a sign change: 18 to 25 with 26 to 33, then 34 to 42
        // with 43 to 51. Muscle 18 ends up with 0.35 + 0.26 = 0.61.
        EXPECT_EQ(once.m_DoFArray[18 + i], original.m_DoFArray[26 + i]);
        EXPECT_EQ(once.m_DoFArray[26 + i], original.m_DoFArray[18 + i]);
    }
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(once.m_DoFArray[34 + i], original.m_DoFArray[43 + i]);
    EXPECT_EQ(std::memcmp(&once.m_LeftHandPose.m_DoFArray, &original.m_RightHandPose.m_DoFArray, 80), 0);
    // Translation DoF of paired bones swap as well, and x flips while y is kept: entry 3 gets x =
    // -(0.35 + 4) = -4.35 from entry 4.
    EXPECT_EQ(once.m_TDoFArray[3].x, -original.m_TDoFArray[4].x);
    EXPECT_EQ(once.m_TDoFArray[5].y, original.m_TDoFArray[6].y);

    // Goals swap sides, then turn: feet by (0, 1, 0, 0), hands by (0, 0, 1, 0).
    const struct
    {
        uint32_t goal, from;
        math::vec4 turn;
    } goals[] = {{kLeftFootGoal, kRightFootGoal, math::Set(0, 1, 0, 0)},
                 {kRightFootGoal, kLeftFootGoal, math::Set(0, 1, 0, 0)},
                 {kLeftHandGoal, kRightHandGoal, math::Set(0, 0, 1, 0)},
                 {kRightHandGoal, kLeftHandGoal, math::Set(0, 0, 1, 0)}};
    for (const auto& g : goals)
    {
        // Reads from the untouched original, because in the mirrored pose the other side has
        // already been replaced.
        const xform& from = original.m_GoalArray[g.from].m_X;
        float4 expected;
        // Reflection across the x = 0 plane negates y and z of the quaternion. The turn is then
        // multiplied on the right, so it acts in the goal's own frame.
        math::Store(math::QuatMul(math::Set(from.q.x, -from.q.y, -from.q.z, from.q.w), g.turn), expected);
        ExpectNear4(once.m_GoalArray[g.goal].m_X.q, expected, 1e-6f, "goal rotation");
        ExpectNear4(once.m_GoalArray[g.goal].m_X.t, float3{-from.t.x, from.t.y, from.t.z, 0}, 0, "goal position");
        // The weight stays with its goal index and does not travel to the other side with the
        // transform.
        EXPECT_EQ(once.m_GoalArray[g.goal].m_WeightT, original.m_GoalArray[g.goal].m_WeightT);
    }
    // The root has no partner, so it is reflected without a swap or an extra turn.
    ExpectNear4(once.m_RootX.q,
                float4{original.m_RootX.q.x, -original.m_RootX.q.y, -original.m_RootX.q.z, original.m_RootX.q.w}, 0,
                "root rotation");

    HumanPose twice = once;
    MirrorHumanPose(twice);
    for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
        EXPECT_EQ(twice.m_DoFArray[i], original.m_DoFArray[i]) << i;
    EXPECT_EQ(std::memcmp(&twice.m_LeftHandPose.m_DoFArray, &original.m_LeftHandPose.m_DoFArray, 80), 0);
    for (int i = 0; i < 5; ++i)
    {
        HumanPose copy = original;
        const xform& x = TransformOf(copy, i);
        // Mirroring writes 0 into the fourth component, so 0.7 is not restored even after two
        // passes.
        ExpectNear4(TransformOf(twice, i).t, float3{x.t.x, x.t.y, x.t.z, 0}, 0, "position");
        // The second reflection turns the first pass's turn t into -t, and -t * t is the identity
        // for these unit turns. The goal rotation thus returns with its original sign.
        ExpectNear4(TransformOf(twice, i).q, x.q, 1e-6f, "rotation");
        EXPECT_EQ(std::memcmp(&TransformOf(twice, i).s, &x.s, 16), 0);
    }
    for (size_t i = 0; i < HumanPose::kTDoFCount; ++i)
        ExpectNear4(twice.m_TDoFArray[i],
                    float3{original.m_TDoFArray[i].x, original.m_TDoFArray[i].y, original.m_TDoFArray[i].z, 0}, 0,
                    "tdof");
}

TEST(HumanPose, SubtractThenAddRecoversThePoseAndSelfDifferenceIsTheRestPose)
{
    const HumanPose p = MakePose(0.45f);
    HumanPose difference;
    // Subtracting a pose from itself gives scales of 1, not 0, so the difference is a neutral
    // element for adding.
    SubtractHumanPose(difference, p, p);
    for (int i = 0; i < 5; ++i)
        ExpectIdentity(TransformOf(difference, i), "self difference");
    for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
        EXPECT_EQ(difference.m_DoFArray[i], 0.0f);
    EXPECT_EQ(difference.m_LeftHandPose.m_DoFArray[5], 0.0f);
    EXPECT_EQ(difference.m_TDoFArray[3].y, 0.0f);

    // With unit scales on b, b + (a - b) = a.
    HumanPose a = MakePose(0.8f), b = MakePose(-0.3f);
    // MakePose gives b scales other than 1, so they are reset here; a keeps its own.
    for (int i = 0; i < 5; ++i)
        TransformOf(b, i).s = float3{1, 1, 1, 1};
    HumanPose sum;
    SubtractHumanPose(difference, a, b);
    AddHumanPose(sum, b, difference);
    for (int i = 0; i < 5; ++i)
    {
        const xform& x = TransformOf(a, i);
        const float3& t = TransformOf(sum, i).t;
        EXPECT_NEAR(t.x, x.t.x, 1e-5f);
        EXPECT_NEAR(t.y, x.t.y, 1e-5f);
        EXPECT_NEAR(t.z, x.t.z, 1e-5f);
        ExpectNear4(TransformOf(sum, i).q, x.q, 1e-5f, "rotation");
    }
    // Muscle 51 is 1.31 in a and 0.21 in b, so the difference is 1.10 and the sum returns to 1.31.
    EXPECT_NEAR(sum.m_DoFArray[51], a.m_DoFArray[51], 1e-6f);
}

TEST(HumanPose, WeightScalesPositionsAndMuscles)
{
    const HumanPose p = MakePose(0.6f);
    HumanPose w;
    WeightHumanPose(w, p, 0.5f);
    EXPECT_FLOAT_EQ(w.m_RootX.t.x, 0.3f);
    EXPECT_FLOAT_EQ(w.m_DoFArray[2], 0.5f * p.m_DoFArray[2]);
    // Scales are set to 1 rather than weighted: this goal has a y scale of 1.5, and a half blend
    // would give 1.25.
    ExpectNear4(w.m_GoalArray[1].m_X.s, float3{1, 1, 1, 1}, 0, "scale");
    const float4& q = p.m_RootX.q;
    // The weight multiplies x, y and z but not w, followed by normalizing. That halves the tangent
    // of the half angle, not the angle itself.
    ExpectNear4(w.m_RootX.q, UnitQuaternion(0.5f * q.x, 0.5f * q.y, 0.5f * q.z, q.w), 1e-6f, "rotation");
}

// Copying through a mask and masking in place must agree: selected parts equal the source and the
// others return to rest, with transforms at the identity and numbers at 0.
TEST(HumanPose, MaskedCopySelectsOrResetsEachPart)
{
    const HumanPose source = MakePose(0.25f);
    struct Case
    {
        const char* name;
        HumanPoseMask mask;
        // Whether each part is expected to come from the source; false means it is expected at
        // rest.
        bool root, leftHand, rightHand, dof5, tdof0;
    };
    HumanPoseMask noRoot = FullHumanPoseMask();
    SetMaskBit(noRoot, kMaskRootBit, false);
    HumanPoseMask leftHandOnly;
    SetMaskBit(leftHandOnly, kMaskLeftHandBit, true);
    const Case cases[] = {
        {"full", FullHumanPoseMask(), true, true, true, true, true},
        {"word2 = 3 without the root", noRoot, false, true, true, true, true},
        {"left hand only", leftHandOnly, false, true, false, false, false},
    };
    for (const Case& c : cases)
    {
        for (const bool masking : {false, true})
        {
            // The old contents differ from both the source and the rest pose, so a part left
            // unwritten by the copy fails the checks.
            HumanPose destination = MakePose(-0.8f);
            if (masking)
            {
                destination = source;
                MaskHumanPose(destination, c.mask);
            }
            else
                CopyHumanPoseMasked(destination, source, c.mask);
            SCOPED_TRACE(std::string(c.name) + (masking ? " masked in place" : " copied"));
            if (c.root)
                EXPECT_EQ(std::memcmp(&destination.m_RootX, &source.m_RootX, sizeof(xform)), 0);
            else
                ExpectIdentity(destination.m_RootX, "root");
            EXPECT_EQ(destination.m_DoFArray[5], c.dof5 ? source.m_DoFArray[5] : 0.0f);
            EXPECT_EQ(destination.m_TDoFArray[0].x, c.tdof0 ? source.m_TDoFArray[0].x : 0.0f);
            // The fourth component follows the mask too: 0.9 when selected and 0 when reset.
            EXPECT_EQ(destination.m_TDoFArray[0].w, c.tdof0 ? source.m_TDoFArray[0].w : 0.0f);
            for (size_t i = 0; i < HandPose::kDoFCount; ++i)
            {
                EXPECT_EQ(destination.m_LeftHandPose.m_DoFArray[i],
                          c.leftHand ? source.m_LeftHandPose.m_DoFArray[i] : 0.0f);
                EXPECT_EQ(destination.m_RightHandPose.m_DoFArray[i],
                          c.rightHand ? source.m_RightHandPose.m_DoFArray[i] : 0.0f);
            }
            // True just for the mask without the root. It shows that goals have bits of their own
            // and are still copied when the root is not.
            if (!c.root && c.dof5)
            {
                EXPECT_EQ(std::memcmp(&destination.m_GoalArray[3].m_X, &source.m_GoalArray[3].m_X, sizeof(xform)), 0);
            }
        }
    }
    // DoF only leaves the transforms.
    HumanPose destination = MakePose(-0.8f);
    const HumanPose before = destination;
    // With the last argument true, the old transforms stay as they are, in contrast to a masked
    // copy, which resets what it does not select.
    CopyHumanPose(destination, source, true);
    EXPECT_EQ(std::memcmp(&destination.m_RootX, &before.m_RootX, sizeof(xform)), 0);
    EXPECT_EQ(destination.m_DoFArray[7], source.m_DoFArray[7]);
}
