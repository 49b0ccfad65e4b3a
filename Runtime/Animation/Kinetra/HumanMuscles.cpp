/*
 * Turns muscle values into node rotations and measures the body that results.
 * FoldMissingBoneMuscles has to run before ApplyHumanMuscles, which skips unmapped bones and would
 * drop their values; folding rewrites the pose, so it needs a working copy. The measuring
 * functions read global transforms, so the local pose must be evaluated to a global one between
 * applying muscles and measuring. Nothing is kept between calls: the mapping comes from
 * HumanDescription, where a negative m_BoneIndex entry means that the skeleton lacks the bone.
 */
#include "Runtime/Animation/Kinetra/HumanMuscles.h"

#include "Runtime/Animation/Kinetra/KinetraMath.h"

#include <bit>
#include <cmath>

namespace kinetra
{

using namespace math;

// The numbers index HumanPose::m_DoFArray, and other code uses the same numbers directly. Left leg
// muscles 18 to 25 pair with 26 to 33 and left arm muscles 34 to 42 with 43 to 51. MirrorHumanPose
// swaps those ranges and FoldMissingBoneMuscles names single entries, so a change of numbering
// must reach both.
const int32_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {18, 19, 20}, {26, 27, 28}, {21, -1, 22}, {29, -1, 30}, {23, 24, -1}, {31, 32, -1}, {0, 1, 2},
    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {34, 35, -1}, {43, 44, -1}, {36, 37, 38}, {45, 46, 47}, {39, -1, 40},
    {48, -1, 49}, {41, 42, -1}, {50, 51, -1}, {25, -1, -1}, {33, -1, -1}, {12, 13, -1}, {14, 15, -1}, {16, 17, -1},
};

const int32_t kGoalChain[4][3] = {{1, 3, 5}, {2, 4, 6}, {13, 15, 17}, {14, 16, 18}};

namespace
{
// The bone must be mapped: a negative index would turn into a huge size_t here. Callers test
// optional bones with HasBone first.
vec4 BonePosition(const HumanDescription& human, const SkeletonPose& global, int32_t bone)
{
    return Load(global.m_X[static_cast<size_t>(human.m_BoneIndex[bone])].t);
}

vec4 Midpoint(const HumanDescription& human, const SkeletonPose& global, int32_t a, int32_t b)
{
    return Mul(Add(BonePosition(human, global, a), BonePosition(human, global, b)), 0.5f);
}

bool HasBone(const HumanDescription& human, int32_t bone)
{
    return human.m_BoneIndex[bone] >= 0;
}

// Scales all four components by the length of xyz, so callers clear w first. The vector needs a
// nonzero length, since it is divided by it.
vec4 Normalize3(vec4 v)
{
    return Mul(v, 1.0f / std::sqrt(Dot3(v, v)));
}

// The rotation with columns x, y, z, choosing the branch by the diagonal.
vec4 QuaternionFromColumns(const float4& x, const float4& y, const float4& z)
{
    // In mRC, R is the row and C the column, so m10 is the y component of the first column.
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = y.x, m11 = y.y, m21 = y.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    const float trace = m00 + m11 + m22;
    if (trace > 0.0f)
    {
        // Here s is four times w, since 4w² = 1 + trace. The identity has trace 3, so s = 4 and w
        // = 0.25 * 4 = 1.
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        return Set((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s);
    }
    // With a trace of 0 or less, w may be near 0 and a poor divisor, so the largest diagonal
    // element picks the component to divide by. A half turn about x has the diagonal (1, -1, -1),
    // which gives s = 4 and x = 1.
    if (m00 > m11 && m00 > m22)
    {
        const float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        return Set(0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
    }
    if (m11 > m22)
    {
        const float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        return Set((m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s);
    }
    const float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
    return Set((m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s);
}

// Clearing the source means that the value is not applied twice, and that folding the same pose
// again adds nothing.
void MoveMuscle(HumanPose& pose, size_t from, size_t to, float share)
{
    pose.m_DoFArray[to] += share * pose.m_DoFArray[from];
    pose.m_DoFArray[from] = 0.0f;
}

} // namespace

float4 BoneMuscleTriple(const HumanPose& pose, int32_t bone)
{
    float m[3];
    for (int k = 0; k < 3; ++k)
    {
        const int32_t dof = kBoneMuscles[bone][k];
        m[k] = dof < 0 ? 0.0f : pose.m_DoFArray[static_cast<size_t>(dof)];
    }
    // The order is reversed here: the first muscle lands in z and the third in x. The left upper
    // arm, with muscles 36, 37 and 38, yields (m38, m37, m36).
    return float4{m[2], m[1], m[0], 0.0f};
}

float4 FingerMuscleTriple(const HandPose& hand, int32_t finger, int32_t phalanx)
{
    // Each finger owns four consecutive values: two for phalanx 0 and one each for phalanges 1 and
    // 2. Finger 2 starts at 8, so its phalanx 1 reads 8 + 1 + 1 = 10.
    const size_t base = 4 * static_cast<size_t>(finger);
    if (phalanx == 0)
        return float4{0.0f, hand.m_DoFArray[base + 1], hand.m_DoFArray[base], 0.0f};
    return float4{0.0f, 0.0f, hand.m_DoFArray[base + 1 + static_cast<size_t>(phalanx)], 0.0f};
}

// Expects a mapped bone and a global pose that is up to date. The neighbours used without a
// HasBone test, such as the upper arms, the feet and the head, must be mapped as well.
float4 BodyPartCenter(const HumanDescription& human, const SkeletonPose& global, int32_t bone)
{
    // Authored mass data expect these exact sums: a third is a multiplication,
    // and the left lower arm's part runs from the upper arm to the hand.
    const float third = 0.33333334f;
    vec4 c;
    switch (bone)
    {
    case kBoneHips:
        c = Mul(
            Add(Add(BonePosition(human, global, kBoneLeftUpperLeg), BonePosition(human, global, kBoneRightUpperLeg)),
                BonePosition(human, global, kBoneSpine)),
            third);
        break;
    case kBoneLeftUpperLeg:
    case kBoneRightUpperLeg:
    case kBoneLeftLowerLeg:
    case kBoneRightLowerLeg:
        // Left and right alternate in the bone order, so adding 2 gives the next bone down on the
        // same side: left upper leg 1, lower leg 3, foot 5.
        c = Midpoint(human, global, bone, bone + 2);
        break;
    case kBoneSpine:
        // Without a chest the spine's part reaches up to the arms. The weights 0.1 + 0.45 + 0.45
        // add up to 1, so the result is still a point between the bones.
        if (HasBone(human, kBoneChest))
            c = Midpoint(human, global, kBoneSpine, kBoneChest);
        else
            c = Add(Mul(BonePosition(human, global, kBoneSpine), 0.1f),
                    Mul(Add(BonePosition(human, global, kBoneLeftUpperArm),
                            BonePosition(human, global, kBoneRightUpperArm)),
                        0.45f));
        break;
    case kBoneChest:
        // All three optional bones are needed for the four-point mean; if one is missing, the
        // upper arms, which are read without a test, stand in.
        if (HasBone(human, kBoneNeck) && HasBone(human, kBoneLeftShoulder) && HasBone(human, kBoneRightShoulder))
            c = Mul(Add(Add(BonePosition(human, global, kBoneChest), BonePosition(human, global, kBoneNeck)),
                        Add(BonePosition(human, global, kBoneLeftShoulder),
                            BonePosition(human, global, kBoneRightShoulder))),
                    0.25f);
        else
            c = Mul(Add(Add(BonePosition(human, global, kBoneChest), BonePosition(human, global, kBoneLeftUpperArm)),
                        BonePosition(human, global, kBoneRightUpperArm)),
                    third);
        break;
    case kBoneNeck:
        c = Midpoint(human, global, kBoneNeck, kBoneHead);
        break;
    case kBoneLeftShoulder:
    case kBoneRightShoulder:
    case kBoneLeftUpperArm:
    case kBoneRightUpperArm:
        // Adding 2 leads from shoulder to upper arm (11 to 13) and from upper arm to lower arm (13
        // to 15).
        c = Midpoint(human, global, bone, bone + 2);
        break;
    case kBoneLeftLowerArm:
        c = Midpoint(human, global, kBoneLeftUpperArm, kBoneLeftHand);
        break;
    case kBoneRightLowerArm:
        c = Midpoint(human, global, kBoneRightLowerArm, kBoneRightHand);
        break;
    default:
        c = BonePosition(human, global, bone);
        break;
    }
    float4 r;
    Store(c, r);
    return r;
}

// Builds the frame from four points, the tops of the legs and arms, so bending elbows, knees or
// the head does not turn the body.
float4 ComputeBodyOrientation(const HumanDescription& human, const SkeletonPose& global)
{
    const vec4 leftLeg = BonePosition(human, global, kBoneLeftUpperLeg);
    const vec4 rightLeg = BonePosition(human, global, kBoneRightUpperLeg);
    const vec4 leftArm = BonePosition(human, global, kBoneLeftUpperArm);
    const vec4 rightArm = BonePosition(human, global, kBoneRightUpperArm);
    const vec4 up = Normalize3(ZeroW(Sub(Mul(Add(leftArm, rightArm), 0.5f), Mul(Add(leftLeg, rightLeg), 0.5f))));
    const vec4 side = Normalize3(ZeroW(Add(Sub(rightLeg, leftLeg), Sub(rightArm, leftArm))));
    // The second cross product makes x the part of side that is perpendicular to up. The up
    // direction is thus kept exactly, and a tilt between hips and shoulders is taken out of side.
    const vec4 z = Cross(side, up);
    const vec4 x = Cross(up, z);
    float4 cx, cy, cz;
    Store(x, cx);
    Store(up, cy);
    Store(z, cz);
    const vec4 q = Normalize(QuaternionFromColumns(cx, cy, cz));
    float4 r;
    // Measured against the description's own root rotation: a pose whose frame equals m_RootX.q
    // gives the identity.
    Store(Normalize(QuatMul(q, Conj(Load(human.m_RootX.q)))), r);
    return r;
}

xform ComputeBodyTransform(const HumanDescription& human, const SkeletonPose& global)
{
    vec4 sum = _mm_setzero_ps();
    float mass = 0.0f;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        // Skipped bones add neither position nor mass, so the centre is a mean over the mapped
        // bones alone. The test also keeps BodyPartCenter from indexing with a negative number.
        if (!HasBone(human, bone))
            continue;
        const float m = human.m_BoneMass[bone];
        sum = Add(sum, Mul(Load(BodyPartCenter(human, global, bone)), m));
        mass += m;
    }
    xform x;
    // A body that weighs nothing has its centre at the origin.
    if (mass > 0.0f)
        Store(_mm_div_ps(sum, Splat(mass)), x.t);
    x.q = ComputeBodyOrientation(human, global);
    return x;
}

// Neck muscles 6 to 8 move to the head's 9 to 11, and chest muscles 3 to 5 to the spine's 0 to 2,
// both in full.
void FoldMissingBoneMuscles(const HumanDescription& human, HumanPose& pose)
{
    if (!HasBone(human, kBoneNeck))
        for (size_t k = 0; k < 3; ++k)
            MoveMuscle(pose, 6 + k, 9 + k, 1.0f);
    if (!HasBone(human, kBoneChest))
        for (size_t k = 0; k < 3; ++k)
            MoveMuscle(pose, 3 + k, k, 1.0f);
    if (!HasBone(human, kBoneLeftShoulder))
    {
        // The upper arm takes over a fraction of the shoulder's value: 1.0 in muscle 34 adds 0.15
        // to muscle 36. The upper arm's third muscle, 38, receives nothing.
        MoveMuscle(pose, 34, 36, 0.15f);
        MoveMuscle(pose, 35, 37, 0.28125f);
    }
    if (!HasBone(human, kBoneRightShoulder))
    {
        MoveMuscle(pose, 43, 45, 0.15f);
        MoveMuscle(pose, 44, 46, 0.28125f);
    }
}

void ApplyBoneMuscles(const HumanDescription& human, const HumanPose& pose, SkeletonPose& local, int32_t bone)
{
    const int32_t node = human.m_BoneIndex[bone];
    if (node == -1)
        return;
    SetNodeMuscles(*human.m_Skeleton, local, BoneMuscleTriple(pose, bone), node);
}

void ApplyHumanMuscles(const HumanDescription& human, const HumanPose& pose, SkeletonPose& local)
{
    // Starts after the hips, which have no muscles; applying their all-zero triple would overwrite
    // the hips node.
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
        ApplyBoneMuscles(human, pose, local, bone);
    // The hand pointers are followed only when their flag is set.
    if (human.m_HasLeftHand)
        ApplyHandMuscles(*human.m_LeftHand, *human.m_Skeleton, pose.m_LeftHandPose, local);
    if (human.m_HasRightHand)
        ApplyHandMuscles(*human.m_RightHand, *human.m_Skeleton, pose.m_RightHandPose, local);
}

void ApplyHandMuscles(const HandDescription& hand, const Skeleton& skeleton, const HandPose& handPose,
                      SkeletonPose& local)
{
    for (int32_t finger = 0; finger < 5; ++finger)
        for (int32_t phalanx = 0; phalanx < 3; ++phalanx)
        {
            // Three nodes per finger, so finger 4, phalanx 2 is entry 14. Phalanges without a node
            // are skipped, and their muscle values have no effect.
            const int32_t node = hand.m_PhalanxIndex[3 * finger + phalanx];
            if (node >= 0)
                SetNodeMuscles(skeleton, local, FingerMuscleTriple(handPose, finger, phalanx), node);
        }
}

// Each result is a unit quaternion. The foot goals share one, a third of a turn about (1, -1, 1);
// the left hand has a half turn about (1, 0, 1) and the right hand a quarter turn about y.
float4 GoalAxisRotation(int32_t goal)
{
    // The stored frames use this rounding of √½ (bits 0x3F3504F7).
    const float h = std::bit_cast<float>(0x3F3504F7u);
    switch (goal)
    {
    case 0:
    case 1:
        return float4{0.5f, -0.5f, 0.5f, 0.5f};
    case 2:
        return float4{h, 0.0f, h, 0.0f};
    default:
        return float4{0.0f, h, 0.0f, h};
    }
}

float4 ComputeGoalHint(const HumanDescription& human, const SkeletonPose& global, int32_t goal)
{
    const int32_t mid = human.m_BoneIndex[kGoalChain[goal][1]];
    const vec4 knee = Load(global.m_X[static_cast<size_t>(mid)].t);
    float4 r;
    if (goal >= 2)
    {
        Store(knee, r);
        return r;
    }
    const int32_t end = human.m_BoneIndex[kGoalChain[goal][2]];
    const SkeletonAxes* axes = GetNodeAxes(*human.m_Skeleton, end);
    vec4 q = Load(global.m_X[static_cast<size_t>(end)].q);
    // The post rotation leads from the node's rotation to its muscle axes. A node without axes
    // uses its plain rotation.
    if (axes != nullptr)
        q = QuatMul(q, Load(axes->m_PostQ));
    float4 f;
    Store(Normalize(q), f);
    // This is the y axis turned by f, the second column of its rotation matrix. The identity gives
    // (0, 1, 0). The formula holds for unit quaternions, hence the normalization above.
    const vec4 up = Set(2.0f * (f.x * f.y - f.z * f.w), 2.0f * (f.y * f.y + f.w * f.w) - 1.0f,
                        2.0f * (f.y * f.z + f.x * f.w), 0.0f);
    Store(Sub(knee, Mul(up, 0.25f * human.m_Scale)), r);
    return r;
}

} // namespace kinetra
