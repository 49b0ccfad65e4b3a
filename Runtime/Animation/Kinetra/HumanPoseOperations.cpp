/*
 * Works on whole human poses part by part: five transforms (root and four goals), the body DoF,
 * the DoF of both hands and the translation DoF. PoseTransform gives the transforms one numbering,
 * CombineDoF applies an operation to all the float values, and VisitPoseParts pairs each part with
 * its mask bit, so most functions are a short rule per kind of part. A weighted mix is built by
 * repeated AccumulateHumanPose calls, followed by FinishHumanPoseBlend. The layer functions change
 * the destination in place and leave unselected parts alone, whereas the masked copies reset them.
 */
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"

#include "Runtime/Animation/Kinetra/KinetraMath.h"

#include <utility>

namespace kinetra
{

using namespace math;

namespace
{
constexpr uint32_t kPoseTransformCount = 1 + HumanPose::kGoalCount;

// The root, then the four goals' transforms.
xform& PoseTransform(HumanPose& pose, uint32_t i)
{
    return i == 0 ? pose.m_RootX : pose.m_GoalArray[i - 1].m_X;
}
const xform& PoseTransform(const HumanPose& pose, uint32_t i)
{
    return i == 0 ? pose.m_RootX : pose.m_GoalArray[i - 1].m_X;
}
// The mask bit of transform i in the order above.
uint32_t PoseTransformBit(uint32_t i)
{
    // Transform 3, the left hand goal, has bit 53 + 3 - 1 = 55. The goals' bits lie after the body
    // DoF, not next to the root's.
    return i == 0 ? kMaskRootBit : kMaskFirstGoalBit + i - 1;
}

void SetIdentity(xform& x)
{
    x = xform{};
}

// Leaves the grab transform and the hand's single floats as they are; InitHandPose sets those.
void ZeroHandDoF(HandPose& hand)
{
    for (float& v : hand.m_DoFArray.m_Data)
        v = 0.0f;
}

// Body DoF, both hands' DoF and TDoF set to 0.
void ZeroPoseDoF(HumanPose& pose)
{
    for (float& v : pose.m_DoFArray.m_Data)
        v = 0.0f;
    ZeroHandDoF(pose.m_LeftHandPose);
    ZeroHandDoF(pose.m_RightHandPose);
    for (float3& v : pose.m_TDoFArray.m_Data)
        v = float3{};
}

void CopyPart(xform& destination, const xform& source)
{
    Store(Load(source.t), destination.t);
    Store(Load(source.q), destination.q);
    Store(Load(source.s), destination.s);
}

// out.x = a.x op b.x over every DoF float and TDoF vector.
template <class Op> void CombineDoF(HumanPose& out, const HumanPose& a, const HumanPose& b, Op op)
{
    // Each element is read before the same element is written, so out may be the same pose as a or
    // b. AccumulateHumanPose relies on this.
    for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
        out.m_DoFArray[i] = op(a.m_DoFArray[i], b.m_DoFArray[i]);
    for (size_t i = 0; i < HandPose::kDoFCount; ++i)
    {
        out.m_LeftHandPose.m_DoFArray[i] = op(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i]);
        out.m_RightHandPose.m_DoFArray[i] = op(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i]);
    }
    for (size_t i = 0; i < HumanPose::kTDoFCount; ++i)
    {
        const float3& x = a.m_TDoFArray[i];
        const float3& y = b.m_TDoFArray[i];
        float3& r = out.m_TDoFArray[i];
        r.x = op(x.x, y.x);
        r.y = op(x.y, y.y);
        r.z = op(x.z, y.z);
        r.w = op(x.w, y.w);
    }
}

// Calls each part handler with whether the mask selects the part: the five
// transforms, the 52 body DoF, the two hands (left first) and the 7 TDoF.
template <class T, class D, class H, class V>
void VisitPoseParts(const HumanPoseMask& mask, T transform, D dof, H hand, V tdof)
{
    // Handlers run for unselected parts too, because CopyOrResetParts has to reset them. The last
    // body DoF, 51, has bit 52, and the last translation DoF, 6, has bit 65.
    for (uint32_t i = 0; i < kPoseTransformCount; ++i)
        transform(i, MaskHasBit(mask, PoseTransformBit(i)));
    for (uint32_t i = 0; i < HumanPose::kDoFCount; ++i)
        dof(i, MaskHasBit(mask, kMaskFirstDoFBit + i));
    hand(true, MaskHasBit(mask, kMaskLeftHandBit));
    hand(false, MaskHasBit(mask, kMaskRightHandBit));
    for (uint32_t i = 0; i < HumanPose::kTDoFCount; ++i)
        tdof(i, MaskHasBit(mask, kMaskFirstTDoFBit + i));
}

HandPose& Hand(HumanPose& pose, bool left)
{
    return left ? pose.m_LeftHandPose : pose.m_RightHandPose;
}
const HandPose& Hand(const HumanPose& pose, bool left)
{
    return left ? pose.m_LeftHandPose : pose.m_RightHandPose;
}

// Copies the selected parts from source (when given) and resets the others.
void CopyOrResetParts(HumanPose& destination, const HumanPose* source, const HumanPoseMask& mask)
{
    // Each part has three outcomes: selected with a source, it is copied; selected without one, it
    // stays as it is; unselected, it is reset whether or not there is a source.
    VisitPoseParts(
        mask,
        [&](uint32_t i, bool selected)
        {
            if (selected && source != nullptr)
                CopyPart(PoseTransform(destination, i), PoseTransform(*source, i));
            else if (!selected)
                SetIdentity(PoseTransform(destination, i));
        },
        [&](uint32_t i, bool selected)
        {
            if (selected && source != nullptr)
                destination.m_DoFArray[i] = source->m_DoFArray[i];
            else if (!selected)
                destination.m_DoFArray[i] = 0.0f;
        },
        [&](bool left, bool selected)
        {
            if (selected && source != nullptr)
                CopyHandPoseDoF(Hand(destination, left), Hand(*source, left));
            else if (!selected)
                ZeroHandDoF(Hand(destination, left));
        },
        [&](uint32_t i, bool selected)
        {
            if (selected && source != nullptr)
                destination.m_TDoFArray[i] = source->m_TDoFArray[i];
            else if (!selected)
                destination.m_TDoFArray[i] = float3{};
        });
}

bool IsFullMask(const HumanPoseMask& mask)
{
    // The words are compared whole, so a mask with extra bits set above 65 does not count as full.
    // It then takes the part-by-part path, which copies the same parts.
    const HumanPoseMask full = FullHumanPoseMask();
    return mask.word0 == full.word0 && mask.word1 == full.word1 && mask.word2 == full.word2;
}

// Mirrors a position: x negated, fourth component 0.
void MirrorPosition(float3& t)
{
    t = float3{-t.x, t.y, t.z, 0.0f};
}
void MirrorRotation(float4& q)
{
    // Mirroring across the plane x = 0 keeps turns about x and reverses turns about y and z: 30
    // degrees about y become -30.
    q = float4{q.x, -q.y, -q.z, q.w};
}
} // namespace

bool MaskHasBit(const HumanPoseMask& mask, uint32_t bit)
{
    const uint32_t words[3] = {mask.word0, mask.word1, mask.word2};
    // Bit 54 is bit 22 of word 1. There are three words, so the bit must be below 96.
    return (words[bit / 32] >> (bit % 32) & 1u) != 0;
}

void SetMaskBit(HumanPoseMask& mask, uint32_t bit, bool value)
{
    uint32_t* words[3] = {&mask.word0, &mask.word1, &mask.word2};
    const uint32_t flag = 1u << (bit % 32);
    *words[bit / 32] = value ? (*words[bit / 32] | flag) : (*words[bit / 32] & ~flag);
}

HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0xFFFFFFFFu;
    // Bits 64 and 65 are the last two of the 66 parts.
    mask.word2 = 3u;
    return mask;
}

bool MaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return MaskHasBit(mask, kMaskLeftFootGoalBit);
}

bool MaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return MaskHasBit(mask, kMaskRightFootGoalBit);
}

void InitHandPose(HandPose& hand)
{
    SetIdentity(hand.m_GrabX);
    ZeroHandDoF(hand);
    hand.m_Override = 0.0f;
    hand.m_CloseOpen = 0.0f;
    hand.m_InOut = 0.0f;
    hand.m_Grab = 0.0f;
}

// Brings a pose with undefined contents into a known state. The other resets leave look-at, goal
// weights and hints untouched, so they do not replace this one.
void InitHumanPose(HumanPose& pose)
{
    SetIdentity(pose.m_RootX);
    pose.m_LookAtPosition = float3{};
    pose.m_LookAtWeight = float4{};
    for (HumanGoal& goal : pose.m_GoalArray.m_Data)
    {
        SetIdentity(goal.m_X);
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintT = float3{};
        goal.m_HintWeightT = 0.0f;
    }
    InitHandPose(pose.m_LeftHandPose);
    InitHandPose(pose.m_RightHandPose);
    ZeroPoseDoF(pose);
}

// Sets transforms to the identity and DoF to 0, but keeps goal weights, hints and the look-at
// fields.
void ResetHumanPose(HumanPose& pose)
{
    for (uint32_t i = 0; i < kPoseTransformCount; ++i)
        SetIdentity(PoseTransform(pose, i));
    ZeroPoseDoF(pose);
}

// Differs from ResetHumanPose in the rotations, which become all zero instead of the identity.
// Such a pose is a start for summing, not one to evaluate as it stands.
void ZeroHumanPose(HumanPose& pose)
{
    for (uint32_t i = 0; i < kPoseTransformCount; ++i)
    {
        xform& x = PoseTransform(pose, i);
        x.t = float3{};
        x.q = float4{0, 0, 0, 0};
        x.s = float3{1, 1, 1, 1};
    }
    ZeroPoseDoF(pose);
}

void CopyHandPoseDoF(HandPose& destination, const HandPose& source)
{
    destination.m_DoFArray = source.m_DoFArray;
}

// With dofOnly the destination keeps its root and goal transforms. RetargetToSkeleton uses this to
// bring in a second pose's muscles without losing the transforms it has already placed.
void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool dofOnly)
{
    if (!dofOnly)
        for (uint32_t i = 0; i < kPoseTransformCount; ++i)
            CopyPart(PoseTransform(destination, i), PoseTransform(source, i));
    destination.m_DoFArray = source.m_DoFArray;
    CopyHandPoseDoF(destination.m_LeftHandPose, source.m_LeftHandPose);
    CopyHandPoseDoF(destination.m_RightHandPose, source.m_RightHandPose);
    destination.m_TDoFArray = source.m_TDoFArray;
}

// Parts outside the mask end up at their defaults instead of keeping the destination's values;
// LayerHumanPose with weight 1 is the variant that keeps them.
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    if (IsFullMask(mask))
        CopyHumanPose(destination, source, false);
    else
        CopyOrResetParts(destination, &source, mask);
}

// Without a source, selected parts stay and the others are reset.
void MaskHumanPose(HumanPose& pose, const HumanPoseMask& mask)
{
    CopyOrResetParts(pose, nullptr, mask);
}

void AddHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    for (uint32_t i = 0; i < kPoseTransformCount; ++i)
    {
        const xform& x = PoseTransform(a, i);
        const xform& y = PoseTransform(b, i);
        const vec4 aq = Load(x.q), as = Load(x.s);
        // b's translation is scaled and turned by a before being added. With a at x = 1, scale 2
        // and no rotation, b at x = 3 gives 1 + 2 * 3 = 7.
        const vec4 t = Add(Load(x.t), Rotate(aq, Mul(as, Load(y.t))));
        const vec4 q = QuatMul(aq, Load(y.q));
        const vec4 s = Mul(as, Load(y.s));
        xform& r = PoseTransform(out, i);
        // The stores come after the results are computed, because r may be the same transform as x
        // or y.
        Store(t, r.t);
        Store(q, r.q);
        Store(s, r.s);
    }
    CombineDoF(out, a, b, [](float u, float v) { return u + v; });
}

// Gives the pose that AddHumanPose puts after b to get back a's translations and rotations,
// provided b has scale 1 and unit rotations. Scale differences are not recorded.
void SubtractHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    for (uint32_t i = 0; i < kPoseTransformCount; ++i)
    {
        const xform& x = PoseTransform(a, i);
        const xform& y = PoseTransform(b, i);
        const vec4 inverse = Conj(Load(y.q));
        const vec4 t = Rotate(inverse, Sub(Load(x.t), Load(y.t)));
        const vec4 q = QuatMul(inverse, Load(x.q));
        xform& r = PoseTransform(out, i);
        Store(t, r.t);
        Store(q, r.q);
        r.s = float3{1, 1, 1, 1};
    }
    CombineDoF(out, a, b, [](float u, float v) { return u - v; });
}

// Scales a difference pose down to a share w. The scale is set to 1 whatever the input's scale is.
void WeightHumanPose(HumanPose& out, const HumanPose& pose, float w)
{
    for (uint32_t i = 0; i < kPoseTransformCount; ++i)
    {
        const xform& x = PoseTransform(pose, i);
        xform& r = PoseTransform(out, i);
        Store(Mul(Load(x.t), w), r.t);
        Store(WeightedQuaternion(Load(x.q), w), r.q);
        r.s = float3{1, 1, 1, 1};
    }
    // CombineDoF takes two operands, so the pose is passed twice and the second value is ignored.
    CombineDoF(out, pose, pose, [w](float u, float) { return w * u; });
}

// The goal index only tells feet from hands, so it does not matter whether left and right are
// swapped before or after this call.
void MirrorGoalTransform(xform& x, uint32_t goal)
{
    MirrorPosition(x.t);
    MirrorRotation(x.q);
    const bool foot = goal == kLeftFootGoal || goal == kRightFootGoal;
    // Mirroring alone would leave the goal's own axes facing the wrong way for the other side, so
    // a half turn is added: about y for feet, about z for hands. It is multiplied on the right and
    // so acts in the goal's own axes.
    const vec4 turn = foot ? Set(0, 1, 0, 0) : Set(0, 0, 1, 0);
    Store(Normalize(QuatMul(Load(x.q), turn)), x.q);
}

// Mirroring twice restores the muscles, translations and, up to rounding, the rotations. Goal
// weights and hints take no part and stay on their side.
void MirrorHumanPose(HumanPose& pose)
{
    // DoF 0 to 17 belong to the spine, chest, neck, head, eyes and jaw. They stay in place: each
    // bone's first muscle keeps its sign, and the others are negated.
    static constexpr float kBodySigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (size_t i = 0; i < 18; ++i)
        pose.m_DoFArray[i] *= kBodySigns[i];
    // The leg and toe muscles, 18 to 25 against 26 to 33, change sides without a change of sign.
    for (size_t i = 0; i < 8; ++i)
        std::swap(pose.m_DoFArray[18 + i], pose.m_DoFArray[26 + i]);
    // The same for the arms from shoulder to hand: 34 to 42 against 43 to 51.
    for (size_t i = 0; i < 9; ++i)
        std::swap(pose.m_DoFArray[34 + i], pose.m_DoFArray[43 + i]);

    std::swap(pose.m_GoalArray[kLeftFootGoal].m_X, pose.m_GoalArray[kRightFootGoal].m_X);
    std::swap(pose.m_GoalArray[kLeftHandGoal].m_X, pose.m_GoalArray[kRightHandGoal].m_X);
    for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
        MirrorGoalTransform(pose.m_GoalArray[g].m_X, g);
    MirrorPosition(pose.m_RootX.t);
    MirrorRotation(pose.m_RootX.q);

    // Finger values move across unchanged, and the grab data stays with its hand.
    std::swap(pose.m_LeftHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray);
    for (float3& t : pose.m_TDoFArray.m_Data)
        MirrorPosition(t);
    // Entries 3 and 4 are the upper legs and 5 and 6 the shoulders, following kTranslationDoF in
    // the retargeting code. Entries 0 to 2 lie on the body's middle line and need only the negated
    // x.
    std::swap(pose.m_TDoFArray[3], pose.m_TDoFArray[4]);
    std::swap(pose.m_TDoFArray[5], pose.m_TDoFArray[6]);
}

void AccumulateHumanPose(HumanPose& accumulator, const HumanPose& pose, float w)
{
    for (uint32_t i = 0; i < kPoseTransformCount; ++i)
    {
        AccumulateXform(PoseTransform(accumulator, i), PoseTransform(pose, i), w);
    }
    // Adds weighted values without dividing by the total: a DoF of 0.8 at weight 0.25 contributes
    // 0.2. The accumulator's values must therefore start at 0.
    CombineDoF(accumulator, accumulator, pose, [w](float u, float v) { return u + w * v; });
}

// Belongs after the last AccumulateHumanPose call. DoF are not rescaled, so a total weight below 1
// leaves them nearer to 0: a lone 0.8 at weight 0.5 stays 0.4.
void FinishHumanPoseBlend(HumanPose& accumulator, float totalWeight)
{
    const float pad = MissingWeight(totalWeight);
    for (uint32_t i = 0; i < kPoseTransformCount; ++i)
        PadXformRotation(PoseTransform(accumulator, i), pad);
}

void LayerHumanPose(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w)
{
    // Written as a negation so that a NaN weight also leaves the destination unchanged.
    if (!(w > 0.0f))
        return;
    // Full weight copies the values exactly, with no rounding from the mix, and weights above 1 do
    // not overshoot the source.
    if (w >= 1.0f)
    {
        VisitPoseParts(
            mask,
            [&](uint32_t i, bool selected)
            {
                if (selected)
                    CopyPart(PoseTransform(destination, i), PoseTransform(source, i));
            },
            [&](uint32_t i, bool selected)
            {
                if (selected)
                    destination.m_DoFArray[i] = source.m_DoFArray[i];
            },
            [&](bool left, bool selected)
            {
                if (selected)
                    CopyHandPoseDoF(Hand(destination, left), Hand(source, left));
            },
            [&](uint32_t i, bool selected)
            {
                if (selected)
                    destination.m_TDoFArray[i] = source.m_TDoFArray[i];
            });
        return;
    }
    // With w = 0.25, a destination of 0.4 and a source of 0.8 give 0.3 + 0.2 = 0.5.
    const auto mix = [w](float d, float s) { return (1.0f - w) * d + w * s; };
    VisitPoseParts(
        mask,
        [&](uint32_t i, bool selected)
        {
            if (!selected)
                return;
            BlendXform(PoseTransform(destination, i), PoseTransform(source, i), w);
        },
        [&](uint32_t i, bool selected)
        {
            if (selected)
                destination.m_DoFArray[i] = mix(destination.m_DoFArray[i], source.m_DoFArray[i]);
        },
        [&](bool left, bool selected)
        {
            if (!selected)
                return;
            HandPose& d = Hand(destination, left);
            const HandPose& s = Hand(source, left);
            for (size_t k = 0; k < HandPose::kDoFCount; ++k)
                d.m_DoFArray[k] = mix(d.m_DoFArray[k], s.m_DoFArray[k]);
        },
        [&](uint32_t i, bool selected)
        {
            if (selected)
                Store(Add(Mul(Load(destination.m_TDoFArray[i]), 1.0f - w), Mul(Load(source.m_TDoFArray[i]), w)),
                      destination.m_TDoFArray[i]);
        });
}

// Treats the source as a difference and puts a share w of it on top of the destination. Unlike
// LayerHumanPose, a weight above 1 is not limited and adds more than the whole difference.
void LayerHumanPoseAdditive(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w)
{
    if (!(w > 0.0f))
        return;
    VisitPoseParts(
        mask,
        [&](uint32_t i, bool selected)
        {
            if (!selected)
                return;
            xform& d = PoseTransform(destination, i);
            const xform& s = PoseTransform(source, i);
            const vec4 dq = Load(d.q);
            // Uses the destination's rotation and scale from before this step, as AddHumanPose
            // does; dq is loaded beforehand because the next line overwrites d.q. With scale 2, no
            // rotation and w = 0.5, a source x of 3 adds 3. The destination's scale is not
            // changed.
            Store(Add(Load(d.t), Rotate(dq, Mul(Mul(Load(s.t), Load(d.s)), w))), d.t);
            Store(QuatMul(dq, WeightedQuaternion(Load(s.q), w)), d.q);
        },
        [&](uint32_t i, bool selected)
        {
            if (selected)
                destination.m_DoFArray[i] += w * source.m_DoFArray[i];
        },
        [&](bool left, bool selected)
        {
            if (!selected)
                return;
            HandPose& d = Hand(destination, left);
            const HandPose& s = Hand(source, left);
            for (size_t k = 0; k < HandPose::kDoFCount; ++k)
                d.m_DoFArray[k] += w * s.m_DoFArray[k];
        },
        [&](uint32_t i, bool selected)
        {
            if (selected)
                Store(Add(Load(destination.m_TDoFArray[i]), Mul(Load(source.m_TDoFArray[i]), w)),
                      destination.m_TDoFArray[i]);
        });
}

} // namespace kinetra
