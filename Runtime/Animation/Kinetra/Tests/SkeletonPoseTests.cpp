/*
 * Checks the conversion between muscle values and joint rotations, and the arithmetic that moves
 * skeleton poses between local and global space. The muscle tests go through OneJoint, which sets
 * or reads node 1 of a two-node chain. The pose tests build small chains or trees, compute a
 * result one way, and compare it with hand-worked values or with a second route to the same
 * answer. Skeletons come from a block allocator and poses from a CountingAllocator, so a pose that
 * isn't deleted shows in the live count.
 */
#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/Tests/Support/PoseExpectations.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
constexpr float kDegree = 0.017453292f;
constexpr float kPi = 3.14159265f;

float4 ToQuaternion(math::vec4 v)
{
    float4 r;
    math::Store(v, r);
    return r;
}
// A rotation by an angle stores the sine and cosine of half of it. For 35 degrees about x that is
// sin 17.5 = 0.3007 in x and cos 17.5 = 0.9537 in w.
math::vec4 AxisQ(int axis, float angle)
{
    float v[4] = {0, 0, 0, std::cos(0.5f * angle)};
    v[axis] = std::sin(0.5f * angle);
    return math::Set(v[0], v[1], v[2], v[3]);
}
// The right-hand factor acts first, so a vector is turned about x, then y, then z. Changing the
// order of the products gives a different rotation.
float4 EulerZYX(float x, float y, float z)
{
    return ToQuaternion(math::QuatMul(math::QuatMul(AxisQ(2, z), AxisQ(1, y)), AxisQ(0, x)));
}

// m_PreQ and m_PostQ keep their initial values; a test that needs other frames sets them
// afterwards.
SkeletonAxes Axes(uint32_t type, float4 minimum, float4 maximum, float4 sign = float4{1, 1, 1, 1})
{
    SkeletonAxes a;
    a.m_Type = type;
    a.m_LimitMin = minimum;
    a.m_LimitMax = maximum;
    a.m_Sgn = sign;
    return a;
}

// A root and one child with the given axes; the child's pose is node 1.
struct OneJoint
{
    memory::ChainedAllocator blocks;
    CountingAllocator heap;
    Skeleton* skeleton;
    SkeletonPose* pose;
    explicit OneJoint(const SkeletonAxes& axes)
    {
        SkeletonSpec spec = ChainSkeletonSpec(2);
        // The single axes entry goes to node 1. The root stays without axes, which the
        // AlignBoneAxis test relies on.
        spec.axes = {axes};
        skeleton = BuildSkeleton(spec, blocks);
        pose = NewSkeletonPose(*skeleton, heap);
    }
    // The pose has to be deleted here, while skeleton memory and heap still exist; blocks frees
    // the skeleton by itself as a member.
    ~OneJoint()
    {
        DeleteSkeletonPose(pose, heap);
        EXPECT_EQ(heap.live, 0);
    }
    // Writes the muscles into node 1 and returns the resulting local rotation, which stays in the
    // pose for a following Get.
    float4 Set(float4 m)
    {
        SetNodeMuscles(*skeleton, *pose, m, 1);
        return pose->m_X[1].q;
    }
    float4 Get() { return GetNodeMuscles(*skeleton, *pose, 1); }
};

xform MakeXform(float tx, float ty, float tz, float4 q, float sx = 1, float sy = 1, float sz = 1)
{
    xform x;
    x.t = float3{tx, ty, tz, 0};
    x.q = q;
    x.s = float3{sx, sy, sz, 1};
    return x;
}
} // namespace

TEST(SkeletonMuscles, SetNodeMusclesByTypeLimitAndSign)
{
    const float4 lo1{-40 * kDegree, 0, 0, 0}, hi1{70 * kDegree, 0, 0, 0};
    const float4 lo3{-40 * kDegree, -50 * kDegree, -60 * kDegree, 0}, hi3{70 * kDegree, 80 * kDegree, 90 * kDegree, 0};
    const float4 m3{0.3f, -0.4f, 0.6f, 0};
    // A positive muscle scales the upper limit and a negative one the size of the lower: 0.5 * 70
    // = 35 degrees, -0.5 * 40 = -20. So m3 gives 21, -20 and 54 degrees. Type 0 normalizes (tan
    // 10.5, tan -10, tan 27, 1), which is (0.185, -0.176, 0.510, 1). Type 1 multiplies the yz part
    // by the x part, and type 2 does so in the opposite order. Signs act after the limit is
    // chosen, so a mirrored x is -21 degrees, not -12. Type 3 takes the muscles as radians and
    // ignores limits and signs.
    const struct
    {
        const char* name;
        SkeletonAxes axes;
        float4 m;
        float4 expected;
    } cases[] = {
        {"35 degrees about x", Axes(0, lo1, hi1), float4{0.5f, 0, 0, 0}, float4{0.3007f, 0, 0, 0.9537f}},
        {"-20 degrees about x", Axes(0, lo1, hi1), float4{-0.5f, 0, 0, 0},
         float4{std::sin(-10 * kDegree), 0, 0, std::cos(10 * kDegree)}},
        {"type 0", Axes(0, lo3, hi3), m3, float4{0.1610f, -0.1532f, 0.4426f, 0.8687f}},
        {"type 1", Axes(1, lo3, hi3), m3, float4{0.1604f, -0.0709f, 0.4693f, 0.8655f}},
        {"type 2", Axes(2, lo3, hi3), m3, float4{0.1604f, -0.2343f, 0.4127f, 0.8655f}},
        {"mirrored signs", Axes(0, lo3, hi3, float4{-1, 1, -1, 1}), m3, float4{-0.1611f, -0.1532f, -0.4427f, 0.8687f}},
        {"Euler angles whatever the limits", Axes(3, lo3, hi3, float4{-1, -1, 1, 1}), m3, EulerZYX(0.3f, -0.4f, 0.6f)},
        {"190 degrees wraps to -170", Axes(0, lo1, float4{190 * kDegree, 0, 0, 0}), float4{1, 0, 0, 0},
         float4{std::sin(-85 * kDegree), 0, 0, std::cos(85 * kDegree)}},
        {"400 degrees wraps to 40", Axes(0, lo1, float4{400 * kDegree, 0, 0, 0}), float4{1, 0, 0, 0},
         float4{std::sin(20 * kDegree), 0, 0, std::cos(20 * kDegree)}},
    };
    for (const auto& c : cases)
    {
        OneJoint joint(c.axes);
        ExpectQuaternion(joint.Set(c.m), c.expected, 2e-4f, c.name);
    }

    // A node without axes takes the muscles as a rotation vector.
    memory::ChainedAllocator blocks;
    CountingAllocator heap;
    Skeleton* plain = BuildSkeleton(ChainSkeletonSpec(2), blocks);
    SkeletonPose* pose = NewSkeletonPose(*plain, heap);
    SetNodeMuscles(*plain, *pose, m3, 1);
    // No limits apply here: the muscles stand beside w = 1 and the four are normalized, with n =
    // sqrt(1.61), about 1.269.
    const float n = std::sqrt(0.09f + 0.16f + 0.36f + 1.0f);
    ExpectQuaternion(pose->m_X[1].q, float4{0.3f / n, -0.4f / n, 0.6f / n, 1.0f / n}, 1e-5f);
    DeleteSkeletonPose(pose, heap);
}

TEST(SkeletonMuscles, GetNodeMusclesInvertsTypesZeroToTwoUnderAnyFrames)
{
    // The fixed seed repeats the same sequence on each run, so a failing trial can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto randomRotation = [&]
    { return ToQuaternion(math::Normalize(math::Set(unit(random), unit(random), unit(random), unit(random)))); };
    for (uint32_t type = 0; type < 3; ++type)
        for (int trial = 0; trial < 20; ++trial)
        {
            // x is mirrored on odd trials and z on multiples of 3, so trials 0 to 3 already cover
            // the four sign combinations. The largest angle is 1.2 radians, far from a half turn,
            // so each rotation has one set of muscles to read back.
            SkeletonAxes axes = Axes(type, float4{-0.9f, -0.7f, -1.1f, 0}, float4{1.2f, 0.8f, 0.6f, 0},
                                     float4{trial % 2 ? -1.0f : 1.0f, 1, trial % 3 ? 1.0f : -1.0f, 1});
            // Random frames on both sides mean the reading has to undo m_PreQ and m_PostQ as well
            // as the limits and signs.
            axes.m_PreQ = randomRotation();
            axes.m_PostQ = randomRotation();
            OneJoint joint(axes);
            const float4 m{unit(random), unit(random), unit(random), 0};
            joint.Set(m);
            const float4 back = joint.Get();
            EXPECT_NEAR(back.x, m.x, 2e-4f) << type << " " << trial;
            EXPECT_NEAR(back.y, m.y, 2e-4f) << type << " " << trial;
            EXPECT_NEAR(back.z, m.z, 2e-4f) << type << " " << trial;
            EXPECT_EQ(back.w, 0.0f);
        }
    // Limits of 0 give muscle 0.
    OneJoint locked(Axes(0, float4{0, -1, 0, 0}, float4{0, 1, 0, 0}));
    locked.pose->m_X[1].q = ToQuaternion(math::Normalize(math::Set(0.2f, 0.1f, -0.3f, 1.0f)));
    const float4 m = locked.Get();
    EXPECT_EQ(m.x, 0.0f);
    EXPECT_EQ(m.z, 0.0f);
    // Normalizing cancels in y / w = 0.1, so the angle is 2 * atan(0.1), about 0.199 radians. With
    // an upper limit of 1 that is also the muscle.
    EXPECT_NEAR(m.y, 2.0f * std::atan(0.1f), 1e-5f);
}

TEST(SkeletonMuscles, EulerMusclesReadBackThroughTheFastAngles)
{
    // Reading type 3 does divide by the limits, although setting it doesn't multiply by them, so
    // the two aren't inverses. The first row gives about 0.3 / 1.5, -0.4 / 1 and 0.6 / 3; the wide
    // tolerance allows for approximate angles. At a y of 90 degrees x and z turn about the same
    // axis, so z reads 0 and x takes the whole: 0.3 - 0.2 = 0.1 looking up, 0.3 + 0.2 = 0.5
    // looking down.
    const struct
    {
        const char* name;
        float4 rotation, minimum, maximum, expected;
        float eps;
    } cases[] = {
        {"limited", EulerZYX(0.3f, -0.4f, 0.6f), float4{-0.5f, -1, -2, 0}, float4{1.5f, 2, 3, 0},
         float4{0.196f, -0.399f, 0.201f, 0}, 4e-3f},
        {"gimbal lock up", EulerZYX(0.3f, 90 * kDegree, 0.2f), float4{-kPi, -kPi, -kPi, 0}, float4{kPi, kPi, kPi, 0},
         float4{0.1f / kPi, 0.5f, 0, 0}, 3e-3f},
        {"gimbal lock down", EulerZYX(0.3f, -90 * kDegree, 0.2f), float4{-kPi, -kPi, -kPi, 0}, float4{kPi, kPi, kPi, 0},
         float4{0.5f / kPi, -0.5f, 0, 0}, 3e-3f},
    };
    for (const auto& c : cases)
        for (const float sign : {1.0f, -1.0f})
        {
            OneJoint joint(Axes(3, c.minimum, c.maximum, float4{sign, -sign, sign, 1}));
            // Written straight into the pose, as SetNodeMuscles isn't part of what this test
            // checks.
            joint.pose->m_X[1].q = c.rotation;
            const float4 m = joint.Get();
            EXPECT_NEAR(m.x, c.expected.x, c.eps) << c.name;
            EXPECT_NEAR(m.y, c.expected.y, c.eps) << c.name;
            EXPECT_NEAR(m.z, c.expected.z, c.eps) << c.name;
        }
}

TEST(SkeletonPoses, GlobalAndLocalPosesComposeWithScaledTranslations)
{
    memory::ChainedAllocator blocks;
    CountingAllocator heap;
    const Skeleton* skeleton = BuildSkeleton(TreeSkeletonSpec(7), blocks);
    SkeletonPose* local = NewSkeletonPose(*skeleton, heap);
    SkeletonPose* global = NewSkeletonPose(*skeleton, heap);
    SkeletonPose* back = NewSkeletonPose(*skeleton, heap);
    // Scales differ by axis and by node, so a translation that missed its parent's scale would
    // land elsewhere.
    for (uint32_t i = 0; i < 7; ++i)
        local->m_X[i] =
            MakeXform(0.5f + i, -0.25f * i, 1.0f, ToQuaternion(math::Normalize(math::Set(0.1f * i, 0.3f, -0.2f, 1))),
                      1.0f + 0.5f * (i % 2), 2.0f, 0.5f + 0.25f * i);
    ComputeGlobalPose(*skeleton, *local, *global);
    // Node 1's parent is the root: t = P.t + rotate(P.q, P.s ⊙ L.t).
    const xform& p = local->m_X[0];
    const xform& l = local->m_X[1];
    float3 t;
    math::Store(math::Add(math::Load(p.t), math::Rotate(math::Load(p.q), math::Mul(math::Load(p.s), math::Load(l.t)))),
                t);
    EXPECT_NEAR(global->m_X[1].t.x, t.x, 1e-5f);
    EXPECT_NEAR(global->m_X[1].t.y, t.y, 1e-5f);
    // Scales multiply component by component, with no rotation between them.
    EXPECT_NEAR(global->m_X[1].s.z, p.s.z * l.s.z, 1e-6f);
    // Node 6 -> 2 -> 0: the local chain from the globals gives back the locals.
    ComputeLocalChain(*skeleton, *global, *back, 6, 0);
    for (const uint32_t i : {6u, 2u, 0u})
    {
        EXPECT_NEAR(back->m_X[i].t.x, local->m_X[i].t.x, 1e-4f) << i;
        EXPECT_NEAR(back->m_X[i].t.z, local->m_X[i].t.z, 1e-4f) << i;
        ExpectQuaternion(back->m_X[i].q, local->m_X[i].q, 1e-5f);
        EXPECT_NEAR(back->m_X[i].s.z, local->m_X[i].s.z, 1e-5f) << i;
    }
    // Node 1 isn't on the path from 6 to 0, so it keeps the zero translation of a new pose.
    EXPECT_EQ(back->m_X[1].t.x, 0.0f);
    // A chain recomputes from its stop node using the stop's parent as it is.
    SkeletonPose* chain = NewSkeletonPose(*skeleton, heap);
    // Node 2 is recomputed from its parent, so the root must already hold its global value. Left
    // as a new pose's root, it would shift and turn both nodes of the chain.
    chain->m_X[0] = global->m_X[0];
    ComputeGlobalChain(*skeleton, *local, *chain, 6, 2);
    EXPECT_NEAR(chain->m_X[6].t.y, global->m_X[6].t.y, 1e-4f);
    ComputeGlobalRotationChain(*skeleton, *local, *chain, 5, 0);
    ExpectQuaternion(chain->m_X[5].q, global->m_X[5].q, 1e-5f);
    // The rotation chain writes rotations alone, so the translation keeps its initial 0.
    EXPECT_EQ(chain->m_X[5].t.x, 0.0f);

    // Matrices: the same composition through the axes.
    SkeletonMatrixPose* localM = NewSkeletonMatrixPose(*skeleton, heap);
    SkeletonMatrixPose* globalM = NewSkeletonMatrixPose(*skeleton, heap);
    SkeletonMatrixPose* expectedM = NewSkeletonMatrixPose(*skeleton, heap);
    // Scales become uniform because a rotated uneven scale turns into shear in a matrix product,
    // which a pose of translation, rotation and scale can't hold. The two routes agree only
    // without it.
    for (uint32_t i = 0; i < 7; ++i)
        local->m_X[i].s = float3{1.5f, 1.5f, 1.5f, 1};
    // The earlier global pose was built with the old scales, so it must be computed again before
    // it serves as the reference.
    ComputeGlobalPose(*skeleton, *local, *global);
    SkeletonPoseToMatrices(*local, *localM);
    SkeletonPoseToMatrices(*global, *expectedM);
    ComputeGlobalMatrices(*skeleton, *localM, *globalM);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(globalM->m_X[5].m_Col[c].x, expectedM->m_X[5].m_Col[c].x, 1e-4f) << c;
        EXPECT_NEAR(globalM->m_X[5].m_Col[c].y, expectedM->m_X[5].m_Col[c].y, 1e-4f) << c;
        // w is 0 in all four columns, the translation column included, unlike a usual 4x4 matrix
        // with 1 there.
        EXPECT_EQ(globalM->m_X[5].m_Col[c].w, 0.0f);
    }
    for (SkeletonPose* pose : {local, global, back, chain})
        DeleteSkeletonPose(pose, heap);
    for (SkeletonMatrixPose* pose : {localM, globalM, expectedM})
        DeleteSkeletonMatrixPose(pose, heap);
    EXPECT_EQ(heap.live, 0);
}

TEST(SkeletonPoses, InverseCompositionTreatsVanishingScalesAsOne)
{
    // The x and z scales are too small to divide by and count as 1, even the negative one. Then t
    // = ((2-1)/1, (4-2)/2, (5-3)/1) = (1, 1, 2) and s = (3/1, 4/2, 5/1) = (3, 2, 5).
    const xform parent = MakeXform(1, 2, 3, float4{0, 0, 0, 1}, 1e-10f, 2.0f, -1e-12f);
    const xform global = MakeXform(2, 4, 5, float4{0, 0, 0, 1}, 3.0f, 4.0f, 5.0f);
    const xform local = InverseComposeScaled(parent, global);
    EXPECT_FLOAT_EQ(local.t.x, 1.0f);
    EXPECT_FLOAT_EQ(local.t.y, 1.0f);
    EXPECT_FLOAT_EQ(local.t.z, 2.0f);
    EXPECT_FLOAT_EQ(local.s.x, 3.0f);
    EXPECT_FLOAT_EQ(local.s.y, 2.0f);
    EXPECT_FLOAT_EQ(local.s.z, 5.0f);
}

TEST(SkeletonPoses, GlobalRotationMirrorsUnderNegativeAncestorScales)
{
    memory::ChainedAllocator blocks;
    CountingAllocator heap;
    const Skeleton* skeleton = BuildSkeleton(ChainSkeletonSpec(3), blocks);
    SkeletonPose* pose = NewSkeletonPose(*skeleton, heap);
    const float4 a = ToQuaternion(math::Normalize(math::Set(0.1f, 0.2f, 0.3f, 1)));
    const float4 b = ToQuaternion(math::Normalize(math::Set(-0.4f, 0.1f, 0.2f, 1)));
    const float4 c = ToQuaternion(math::Normalize(math::Set(0.3f, -0.3f, 0.1f, 1)));
    pose->m_X[0].q = a;
    pose->m_X[1].q = b;
    pose->m_X[2].q = c;
    const float4 plain = ToQuaternion(math::QuatMul(math::QuatMul(math::Load(a), math::Load(b)), math::Load(c)));
    // Positive scales, even uneven ones, must not affect the rotation; only their signs count.
    pose->m_X[0].s = float3{2, 3, 4, 1};
    ExpectQuaternion(GetGlobalRotation(*skeleton, *pose, 2), plain, 1e-6f, "positive scale");
    pose->m_X[0].s = float3{-1, 1, 1, 1};
    // Under the root's (-1, 1, 1): M(q) = (qx, -qy, -qz, qw).
    const float4 bc = ToQuaternion(math::QuatMul(math::Load(b), math::Load(c)));
    const float4 mirrored = ToQuaternion(math::QuatMul(math::Load(a), math::Set(bc.x, -bc.y, -bc.z, bc.w)));
    ExpectQuaternion(GetGlobalRotation(*skeleton, *pose, 2), mirrored, 1e-6f, "mirrored");
    // Makes sure the two expected rotations really differ, or the mirrored check would also pass
    // without any mirroring.
    EXPECT_GT(std::fabs(mirrored.y - plain.y), 1e-2f);
    DeleteSkeletonPose(pose, heap);
    EXPECT_EQ(heap.live, 0);
}

TEST(SkeletonPoses, IndexMapsFindFirstIdsAndLeaveTheUnmappedAtMinusOne)
{
    memory::ChainedAllocator blocks;
    SkeletonSpec a = ChainSkeletonSpec(4);
    // Id 20 appears twice in both skeletons, to show which duplicate each map picks.
    a.ids = {10, 20, 30, 20};
    SkeletonSpec b = ChainSkeletonSpec(5);
    b.ids = {30, 20, 99, 20, 10};
    const Skeleton* sa = BuildSkeleton(a, blocks);
    const Skeleton* sb = BuildSkeleton(b, blocks);
    int32_t map[4], reverse[5];
    // map[i] is the first node of b with node i's id. Both nodes with id 20 therefore map to 1,
    // and b's second 20 at index 3 is never chosen.
    BuildSkeletonIndexMap(map, *sa, *sb);
    EXPECT_EQ(map[0], 4);
    EXPECT_EQ(map[1], 1);
    EXPECT_EQ(map[2], 0);
    EXPECT_EQ(map[3], 1);
    BuildReverseIndexMap(reverse, map, *sa, *sb);
    // Nodes 1 and 3 of a both map to 1, and the later one wins, so reverse[1] is 3. Nothing maps
    // to 2 or 3, which stay at -1.
    const int32_t expected[5] = {2, 3, -1, -1, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reverse[i], expected[i]) << i;
    EXPECT_EQ(FindSkeletonNode(*sb, 77), -1);

    CountingAllocator heap;
    SkeletonPose* source = NewSkeletonPose(*sa, heap);
    SkeletonPose* destination = NewSkeletonPose(*sb, heap);
    for (uint32_t i = 0; i < 4; ++i)
        source->m_X[i].t.x = float(i + 1);
    // Source node 0 goes to destination 4 and node 2 to destination 0. Entries of -1 are skipped,
    // so destination 1 keeps its 0.
    const int32_t sparse[4] = {4, -1, 0, -1};
    CopySkeletonPoseMapped(*source, *destination, 4, sparse);
    EXPECT_EQ(destination->m_X[4].t.x, 1.0f);
    EXPECT_EQ(destination->m_X[0].t.x, 3.0f);
    EXPECT_EQ(destination->m_X[1].t.x, 0.0f);
    // The first argument is the one read. Five nodes meet four, so just the first four are copied,
    // and the source's old values 1 to 4 are overwritten.
    CopySkeletonPose(*destination, *source);
    EXPECT_EQ(source->m_X[0].t.x, 3.0f);
    EXPECT_EQ(source->m_X[3].t.x, 0.0f);
    DeleteSkeletonPose(source, heap);
    DeleteSkeletonPose(destination, heap);
    DeleteSkeletonPose(nullptr, heap);
    EXPECT_EQ(heap.live, 0);
}

TEST(SkeletonPoses, AlignBoneAxisTurnsTheBoneAndKeepsItsTwist)
{
    SkeletonAxes axes;
    OneJoint joint(axes);
    // The bone runs along the node's x axis here. The rotation about z moves that axis away from
    // where the second rotation points it, so there is an arc to close.
    const float4 reference = ToQuaternion(AxisQ(2, 0.8f));
    float4 rotation = ToQuaternion(math::QuatMul(AxisQ(1, 0.5f), AxisQ(0, 0.3f)));
    AlignBoneAxis(*joint.skeleton, reference, rotation, 1);
    float4 axis, expectedAxis;
    math::Store(math::Rotate(math::Load(rotation), math::Set(1, 0, 0, 0)), axis);
    math::Store(math::Rotate(math::Load(reference), math::Set(1, 0, 0, 0)), expectedAxis);
    EXPECT_NEAR(axis.x, expectedAxis.x, 1e-5f);
    EXPECT_NEAR(axis.y, expectedAxis.y, 1e-5f);
    EXPECT_NEAR(axis.z, expectedAxis.z, 1e-5f);
    // Exactly opposite bone axes have no shortest arc: the rotation stays.
    float4 opposite{0, 1, 0, 0};
    // A half turn about y sends x to -x, exactly against the reference. The tolerance of 0 demands
    // that the rotation comes back unchanged.
    AlignBoneAxis(*joint.skeleton, float4{0, 0, 0, 1}, opposite, 1);
    ExpectQuaternion(opposite, float4{0, 1, 0, 0}, 0);
    // A node without axes is left alone.
    float4 untouched = reference;
    AlignBoneAxis(*joint.skeleton, float4{0, 0, 0, 1}, untouched, 0);
    EXPECT_EQ(untouched.z, reference.z);
}
