/*
 * Checks the limb steps one at a time on a four-node chain: bending to a goal, stretching, and
 * turning toward a hint, then the look-at turn as a function of its arguments alone. The limb
 * functions change the poses handed to them, so each case builds a fresh limb. Results are read
 * from the local pose or from positions recomputed from it.
 */
#include "Runtime/Animation/Kinetra/HumanIK.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/Tests/Support/PoseExpectations.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
constexpr float kIKDegree = 0.017453292f;

// Unit quaternion for a turn of angle radians about x, y or z. axis must be 0 to 2, because it
// indexes onward from q.x and 3 would overwrite w.
float4 IKAxisRotation(int axis, float angle)
{
    float4 q{0, 0, 0, std::cos(0.5f * angle)};
    (&q.x)[axis] = std::sin(0.5f * angle);
    return q;
}

// Angle from 0 to π, the same for q and -q since the sign of w is dropped. The direction of the
// turn is lost, so a test that cares checks a component's sign separately.
float IKRotationAngle(const float4& q)
{
    const float w = std::fabs(q.w) > 1.0f ? 1.0f : std::fabs(q.w);
    return 2.0f * std::acos(w);
}

// A root, then start, middle and end of one limb (nodes 1, 2, 3) without joint frames.
struct IKLimb
{
    memory::ChainedAllocator blocks;
    Skeleton* skeleton;
    SkeletonPose* local;
    SkeletonPose* global;
    // Nodes 0 and 1 keep default transforms, which puts the limb's start at the origin, so goals
    // and expected positions read as offsets from it.
    IKLimb(const float3& middle, const float4& middleRotation, const float3& end)
    {
        skeleton = BuildSkeleton(ChainSkeletonSpec(4), blocks);
        std::vector<xform> x(4);
        x[2].t = middle;
        x[2].q = middleRotation;
        x[3].t = end;
        local = BuildSkeletonPose(x, blocks);
        global = BuildSkeletonPose(x, blocks);
        Refresh();
    }
    void Refresh() { ComputeGlobalPose(*skeleton, *local, *global); }
    float3 At(int32_t node)
    {
        Refresh();
        return global->m_X[static_cast<size_t>(node)].t;
    }
};

xform IKGoal(float x, float y, float z)
{
    xform g;
    g.t = float3{x, y, z, 0};
    return g;
}
} // namespace

TEST(HumanIKTest, TwoBoneSolveReachesBlendsAndStraightens)
{
    struct Case
    {
        float weight;
        xform goal;
        float3 middle, end;
        float eps;
    };
    const float c3 = std::cos(0.3f), s3 = std::sin(0.3f);
    // Goal (1, 1) is √2 away, so two unit bones need a bend of 90 degrees. At weight 0.5 the
    // expected points give about 53.6, midway between the initial 17.2 (0.3 rad) and 90. At 0 the
    // pose stays as built.
    const Case cases[] = {
        {1.0f, IKGoal(1, 1, 0), {1, 0, 0, 0}, {1, 1, 0, 0}, 2e-3f},
        {0.5f, IKGoal(1, 1, 0), {0.956f, 0.294f, 0, 0}, {1.287f, 1.237f, 0, 0}, 2e-3f},
        {0.0f, IKGoal(1, 1, 0), {1, 0, 0, 0}, {1 + c3, s3, 0, 0}, 1e-5f},
        // Out of reach: the limb straightens toward the goal.
        {1.0f, IKGoal(3, 0, 0), {1, 0, 0, 0}, {2, 0, 0, 0}, 2e-3f},
    };
    for (const Case& c : cases)
    {
        IKLimb limb(float3{1, 0, 0, 0}, IKAxisRotation(2, 0.3f), float3{1, 0, 0, 0});
        SolveTwoBoneIK(*limb.skeleton, 1, 2, 3, c.goal, *limb.local, *limb.global,
                       float4{c.weight, c.weight, c.weight, c.weight});
        ExpectVector(limb.At(2), c.middle.x, c.middle.y, c.middle.z, c.eps);
        ExpectVector(limb.At(3), c.end.x, c.end.y, c.end.z, c.eps);
    }
}

TEST(HumanIKTest, AStraightLimbBendsAboutTheStartBonesZAxis)
{
    // The bones are parallel, so they span no plane to bend in. A middle joint with z near 0 shows
    // that the bend stayed in the xy plane.
    IKLimb limb(float3{1, 0, 0, 0}, float4{0, 0, 0, 1}, float3{1, 0, 0, 0});
    SolveTwoBoneIK(*limb.skeleton, 1, 2, 3, IKGoal(1, 1, 0), *limb.local, *limb.global, float4{1, 1, 1, 1});
    const float3 end = limb.At(3), middle = limb.At(2);
    EXPECT_FALSE(std::isnan(end.x));
    ExpectVector(end, 1, 1, 0, 2e-3f);
    EXPECT_NEAR(middle.z, 0.0f, 1e-5f);
}

TEST(HumanIKTest, StretchGrowsSmoothlyUpToItsMargin)
{
    // With r the distance over the limb's length of 2, the factors follow 1 + (r - 0.9)² / 0.4
    // from r = 0.9 to 1.1 and stay constant outside. At 1.9, r = 0.95 and the factor is 1 + 0.0025
    // / 0.4 = 1.00625, so growth begins before the limb is fully extended.
    const float targets[][2] = {{1.5f, 1.0f}, {1.9f, 1.00625f}, {2.0f, 1.025f}, {2.2f, 1.1f}, {3.0f, 1.1f}};
    for (const auto& [distance, factor] : targets)
    {
        IKLimb limb(float3{1, 0, 0, 0}, float4{0, 0, 0, 1}, float3{1, 0, 0, 0});
        StretchLimb(*limb.skeleton, 1, 2, 3, float4{0, distance, 0, 0}, float4{0.1f, 0.1f, 0.1f, 0.1f}, *limb.local,
                    *limb.global);
        EXPECT_NEAR(limb.local->m_X[2].t.x, factor, 1e-5f) << distance;
        EXPECT_NEAR(limb.local->m_X[3].t.x, factor, 1e-5f) << distance;
        EXPECT_EQ(limb.local->m_X[1].t.x, 0.0f);
    }
}

TEST(HumanIKTest, HintTurnsOnlyPastTheTolerance)
{
    // The middle joint d off the axis along y; the hint at right angles along z.
    const float cases[][2] = {
        {0.07f, 0.0f},
        {0.15f, 2.0f * std::atan((0.15f - 0.1f * std::sqrt(1.0225f)) / (0.1f * std::sqrt(1.0225f)))},
        {0.5f, 90.0f * kIKDegree}};
    // The threshold is 0.05 of the limb's length. At offset 0.15 it is 0.1·√1.0225 = 0.1011, and
    // the share of the tangent is (0.15 - 0.1011) / 0.1011 = 0.483, a turn of 51.6 degrees. Offset
    // 0.5 is past twice its threshold and turns by the full 90.
    for (const auto& [offset, angle] : cases)
    {
        IKLimb limb(float3{1, offset, 0, 0}, float4{0, 0, 0, 1}, float3{1, -offset, 0, 0});
        ApplyLimbHint(*limb.skeleton, 1, 2, 3, float4{1, 0, 1, 0}, *limb.local, *limb.global, float4{1, 1, 1, 1},
                      0.05f);
        const float4 q = limb.local->m_X[1].q;
        EXPECT_NEAR(IKRotationAngle(q), angle, 1e-4f) << offset;
        if (angle > 0.0f)
            EXPECT_GT(q.x, 0.0f) << "turns y toward z about +x";
    }
    // About 52 of the 90 degrees at 0.15.
    IKLimb limb(float3{1, 0.15f, 0, 0}, float4{0, 0, 0, 1}, float3{1, -0.15f, 0, 0});
    ApplyLimbHint(*limb.skeleton, 1, 2, 3, float4{1, 0, 1, 0}, *limb.local, *limb.global, float4{1, 1, 1, 1}, 0.05f);
    EXPECT_NEAR(IKRotationAngle(limb.local->m_X[1].q) / kIKDegree, 52.0f, 0.5f);
}

TEST(HumanIKTest, LookAtRotationTurnsTheAimPointTowardTheTarget)
{
    const float4 origin{0, 0, 0, 0}, ahead{0, 0, 1, 0}, identity{0, 0, 0, 1}, noOffset{0, 0, 0, 0};
    const float4 target{1, 0, 1, 0};
    ExpectQuaternion(LookAtRotation(origin, ahead, identity, noOffset, target, float4{1, 1, 1, 1}),
                     IKAxisRotation(1, 45.0f * kIKDegree), 1e-5f);
    // Half of tan(22.5°) is 0.2071; normalising (0.2071, 1) gives y = 0.2028 and w = 0.9792, about
    // 23.4 degrees.
    ExpectQuaternion(LookAtRotation(origin, ahead, identity, noOffset, target, float4{0.5f, 0.5f, 0.5f, 0.5f}), 0,
                     0.2028f, 0, 0.9792f, 1e-4f);
    // An eye at the origin looking along +x (offset -x from itself) turns toward the target.
    const float4 eye =
        LookAtRotation(origin, origin, identity, float4{-1, 0, 0, 0}, float4{0, 0, 1, 0}, float4{1, 1, 1, 1});
    ExpectQuaternion(eye, IKAxisRotation(1, -90.0f * kIKDegree), 1e-5f);
    // No turn is defined toward the bone's own position.
    ExpectQuaternion(LookAtRotation(origin, ahead, identity, noOffset, origin, float4{1, 1, 1, 1}), 0, 0, 0, 1, 0.0f);
}
