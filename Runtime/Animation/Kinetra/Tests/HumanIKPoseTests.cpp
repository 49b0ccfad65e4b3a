/*
 * Runs the whole HumanIK solve on a small humanoid and judges the outcome by geometry, such as
 * where a hand ended up or how far a look line is from its target. A test sets weights and targets
 * in the human pose, solves, then measures with helpers that first rebuild the global pose from
 * the local one, so they report what the solve wrote to local. Two tests call the look-at
 * functions directly, and the last one builds its own bare chain of bones.
 */
#include "Runtime/Animation/Kinetra/HumanIK.h"
#include "Runtime/Animation/Kinetra/HumanMuscles.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/Tests/Support/HumanoidBuilders.h"
#include "Runtime/Animation/Kinetra/Tests/Support/PoseExpectations.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// A humanoid in its T-pose with matching local, global and scratch poses.
struct PosedHumanoid
{
    memory::ChainedAllocator blocks;
    Humanoid h;
    SkeletonPose* local;
    SkeletonPose* global;
    SkeletonPose* scratch;
    HumanPose pose;
    explicit PosedHumanoid(const HumanoidOptions& options = HumanoidOptions{})
    {
        h = BuildHumanoid(options, blocks);
        const std::vector<xform> x(h.localPose->m_Count);
        local = BuildSkeletonPose(x, blocks);
        global = BuildSkeletonPose(x, blocks);
        scratch = BuildSkeletonPose(x, blocks);
        CopySkeletonPose(*h.localPose, *local);
        Refresh();
        InitHumanPose(pose);
    }
    void Refresh() { ComputeGlobalPose(*h.skeleton, *local, *global); }
    // Passes global as it stands, without refreshing it. A test that edits local after
    // construction has to call Refresh first, or the two poses disagree.
    void Solve() { HumanIK(*h.human, pose, *local, *global, *scratch); }
    math::vec4 At(int32_t bone)
    {
        Refresh();
        return math::ZeroW(math::Load(global->m_X[static_cast<size_t>(h.node[bone])].t));
    }
    // Joint frame of a bone in global space: its global rotation times the joint's post-rotation.
    // The bone's node must have joint axes, since m_AxesId is used as an index without a check.
    math::vec4 Frame(int32_t bone)
    {
        Refresh();
        const int32_t node = h.node[bone];
        const SkeletonAxes& axes = h.skeleton->m_AxesArray[static_cast<size_t>(h.skeleton->m_Node[node].m_AxesId)];
        return math::Normalize(
            math::QuatMul(math::Load(global->m_X[static_cast<size_t>(node)].q), math::Load(axes.m_PostQ)));
    }
};

// Angle in radians between two directions of any non-zero length. The cosine is clamped because
// rounding can carry it just past 1 for parallel vectors, where acos returns NaN.
float Angle(math::vec4 a, math::vec4 b)
{
    const float c = math::Dot3(a, b) / std::sqrt(math::Dot3(a, a) * math::Dot3(b, b));
    return std::acos(c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c);
}
} // namespace

TEST(HumanIKPoseTest, ClampDrawsTheTargetTowardTheLookDirection)
{
    const float4 origin{0, 0, 0, 0}, identity{0, 0, 0, 1}, side{1, 0, 0, 0};
    struct Case
    {
        float c;
        float x, y;
    };
    // The target starts at right angles to the look direction, which is -y of the frame. At 0.3
    // and 0.45 it comes back unchanged; at 1.0 it becomes (1, -0.5), about 26.6 degrees nearer to
    // -y and 1.118 long, so the distance is not kept.
    const Case cases[] = {{0.3f, 1, 0}, {0.45f, 1, 0}, {0.6f, 1.030f, -0.236f}, {1.0f, 1.0f, -0.5f}};
    for (const Case& c : cases)
        ExpectVector(float3{ClampLookAtTarget(side, origin, identity, c.c).x,
                            ClampLookAtTarget(side, origin, identity, c.c).y, 0, 0},
                     c.x, c.y, 0, 2e-3f);
    // A target straight behind the look direction turns about the head's x axis, without NaN.
    const float4 behind = ClampLookAtTarget(float4{0, 2, 0, 0}, origin, identity, 1.0f);
    EXPECT_FALSE(std::isnan(behind.x) || std::isnan(behind.y) || std::isnan(behind.z));
    ExpectVector(float3{behind.x, behind.y, behind.z, 0}, 0, -2, 0, 1e-4f);
}

TEST(HumanIKPoseTest, WeightedEyeTurnIsTheTangentShare)
{
    // The eye looks along +x and the target lies 41.8 degrees away. At weight 0.5 the turn is
    // 2·atan(0.5·tan(20.9°)) = 21.6 degrees, not the 20.9 that halving the angle would give, and
    // the tolerance of 0.05 tells the two apart.
    const float off = 41.8f * 0.017453292f;
    const float4 eye{0, 0, 0, 0}, identity{0, 0, 0, 1};
    const float4 r = LookAtRotation(eye, eye, identity, float4{-1, 0, 0, 0}, float4{std::cos(off), 0, std::sin(off), 0},
                                    float4{0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_NEAR(2.0f * std::acos(r.w) / 0.017453292f, 21.6f, 0.05f);
}

TEST(HumanIKPoseTest, NoWeightsLeaveThePose)
{
    PosedHumanoid p;
    p.pose.m_LookAtPosition = float3{1, 2, 3, 0};
    p.Solve();
    // Bytes are compared, so without weights the solve may not even renormalise a rotation or turn
    // 0 into -0.
    EXPECT_EQ(std::memcmp(p.local->m_X.Get(), p.h.localPose->m_X.Get(), sizeof(xform) * p.local->m_Count), 0);
}

TEST(HumanIKPoseTest, FullHeadWeightPutsTheTargetOnTheLookLine)
{
    for (bool eyes : {true, false})
    {
        HumanoidOptions options;
        options.eyes = eyes;
        PosedHumanoid p(options);
        p.pose.m_LookAtPosition = float3{0.6f, 1.9f, 1.2f, 0};
        p.pose.m_LookAtWeight = float4{0, 0, 1, 0};
        p.Solve();
        // The look line starts between the eyes when both exist.
        math::vec4 origin = p.At(kHead);
        if (eyes)
        {
            // The midpoint is taken in the head's space from the eyes' rest translations, then
            // turned by the head's solved rotation, which treats the eyes as direct children of
            // the head. The global pose is current because At(kHead) has just rebuilt it.
            const math::vec4 eyes0 = math::Load(p.h.localPose->m_X[static_cast<size_t>(p.h.node[kLeftEye])].t);
            const math::vec4 eyes1 = math::Load(p.h.localPose->m_X[static_cast<size_t>(p.h.node[kRightEye])].t);
            origin = math::Add(origin, math::Rotate(math::Load(p.global->m_X[static_cast<size_t>(p.h.node[kHead])].q),
                                                    math::Mul(math::Add(eyes0, eyes1), 0.5f)));
        }
        const math::vec4 look = math::Rotate(p.Frame(kHead), math::Set(0, -1, 0, 0));
        const math::vec4 toTarget = math::Sub(math::Set(0.6f, 1.9f, 1.2f, 0), origin);
        EXPECT_LT(Angle(look, toTarget), 2e-3f) << eyes;
        // The legs are not touched.
        ExpectQuaternion(p.local->m_X[static_cast<size_t>(p.h.node[kLeftUpperLeg])].q, 0, 0, 0, 1, 0.0f);
    }
}

TEST(HumanIKPoseTest, HalfHeadWeightTurnsTheHeadFromWhereItStoodBeforeTheNeck)
{
    HumanoidOptions options;
    options.eyes = false;
    PosedHumanoid p(options);
    const float4 target{0.6f, 1.9f, 1.2f, 0};
    p.pose.m_LookAtPosition = float3{target.x, target.y, target.z, 0};
    p.pose.m_LookAtWeight = float4{0, 0, 0.5f, 0};
    const int32_t head = p.h.node[kHead];
    const math::vec4 post =
        math::Load(p.h.skeleton->m_AxesArray[static_cast<size_t>(p.h.skeleton->m_Node[head].m_AxesId)].m_PostQ);
    const math::vec4 before = p.At(kHead);
    // Read after At has refreshed global and before the solve. The expected rotation grows from
    // this value with nothing added for the neck's turn, so the head's global rotation must not
    // inherit that turn.
    math::vec4 rotation = math::Load(p.global->m_X[static_cast<size_t>(head)].q);
    // Kept to prove that the neck really turns. If it did not, the head's places before and after
    // would coincide and the choice between them below would test nothing.
    const float4 neckBefore = p.local->m_X[static_cast<size_t>(p.h.node[kNeck])].q;
    p.Solve();
    const math::vec4 after = p.At(kHead);

    // Three turns at weight 0.5², the first seen from the head's place before
    // the neck turned, the others from its place after.
    const float4 weight{0.25f, 0.25f, 0.25f, 0.25f};
    for (int pass = 0; pass < 3; ++pass)
    {
        float4 from, frame;
        math::Store(pass == 0 ? before : after, from);
        // Each pass rebuilds the look frame from the rotation reached so far, and the new turn
        // multiplies from the left because it is expressed in global space. The offset (0, 1, 0)
        // lies opposite the look direction, so the head looks along -y.
        math::Store(math::Normalize(math::QuatMul(rotation, post)), frame);
        rotation =
            math::QuatMul(math::Load(LookAtRotation(from, from, frame, float4{0, 1, 0, 0}, target, weight)), rotation);
    }
    float4 expected;
    math::Store(math::Normalize(rotation), expected);
    ExpectQuaternion(p.global->m_X[static_cast<size_t>(head)].q, expected, 1e-4f, "head");
    // The neck turned, and the look line does not reach the target.
    EXPECT_GT(std::fabs(p.local->m_X[static_cast<size_t>(p.h.node[kNeck])].q.w - neckBefore.w), 1e-4f);
    const math::vec4 look = math::Rotate(p.Frame(kHead), math::Set(0, -1, 0, 0));
    EXPECT_GT(Angle(look, math::Sub(math::Load(target), after)), 0.05f);
}

TEST(HumanIKPoseTest, EyesOnlyTurnTheEyes)
{
    PosedHumanoid p;
    p.pose.m_LookAtPosition = float3{0.5f, 1.8f, 1.0f, 0};
    p.pose.m_LookAtWeight = float4{0, 0, 0, 1};
    // An eye looks along +x of its joint frame, unlike the head's -y. The angle is measured before
    // the solve so that the check for more than 0.1 rad proves there was something to correct.
    const float before = Angle(math::Rotate(p.Frame(kLeftEye), math::Set(1, 0, 0, 0)),
                               math::Sub(math::Set(0.5f, 1.8f, 1.0f, 0), p.At(kLeftEye)));
    p.Solve();
    EXPECT_GT(before, 0.1f);
    for (int32_t eye : {kLeftEye, kRightEye})
        EXPECT_LT(Angle(math::Rotate(p.Frame(eye), math::Set(1, 0, 0, 0)),
                        math::Sub(math::Set(0.5f, 1.8f, 1.0f, 0), p.At(eye))),
                  1e-3f);
    ExpectQuaternion(p.local->m_X[static_cast<size_t>(p.h.node[kHead])].q, 0, 0, 0, 1, 0.0f);
}

TEST(HumanIKPoseTest, HandGoalIsReachedAndItsRotationTaken)
{
    PosedHumanoid p;
    HumanGoal& goal = p.pose.m_GoalArray[kLeftHandGoal];
    goal.m_X.t = float3{-0.5f, 1.25f, 0.2f, 0};
    goal.m_WeightT = 1.0f;
    p.Solve();
    ExpectVector(p.global->m_X[0].t, 0, 0, 0, 0.0f);
    float4 hand;
    math::Store(p.At(kLeftHand), hand);
    ExpectVector(float3{hand.x, hand.y, hand.z, 0}, -0.5f, 1.25f, 0.2f, 3e-3f);

    // A rotation goal sets the hand's joint frame and leaves it without roll.
    PosedHumanoid r;
    const float4 target{0.1f, 0.3f, -0.2f, 0.92736185f};
    r.pose.m_GoalArray[kLeftHandGoal].m_X.q = target;
    r.pose.m_GoalArray[kLeftHandGoal].m_WeightR = 1.0f;
    r.Solve();
    float4 frame;
    math::Store(r.Frame(kLeftHand), frame);
    ExpectQuaternion(frame, target, 1e-4f);
    // x is the roll angle. The hand ends with none while the lower arm holds more than 0.01, so
    // the twist asked of the hand shows up in the forearm.
    EXPECT_NEAR(GetNodeMuscleAngles(*r.h.skeleton, *r.local, r.h.node[kLeftHand]).x, 0.0f, 1e-3f);
    EXPECT_GT(std::fabs(GetNodeMuscleAngles(*r.h.skeleton, *r.local, r.h.node[kLeftLowerArm]).x), 0.01f);
}

TEST(HumanIKPoseTest, AHintAppliesWithoutAPositionWeight)
{
    PosedHumanoid p;
    // Bend the left knee forward so the leg has a plane to turn.
    p.local->m_X[static_cast<size_t>(p.h.node[kLeftLowerLeg])].q = float4{0.38941834f, 0, 0, 0.92106099f};
    // The bend set above is 0.8 rad about x, since sin(0.4) = 0.3894. Solve takes global as given,
    // so it must be rebuilt from the edited local pose first.
    p.Refresh();
    HumanGoal& goal = p.pose.m_GoalArray[kLeftFootGoal];
    goal.m_HintT = float3{-1.0f, 0.5f, 0.0f, 0};
    goal.m_HintWeightT = 1.0f;
    p.Solve();
    const math::vec4 a = p.At(kLeftUpperLeg), b = p.At(kLeftLowerLeg), c = p.At(kLeftFoot);
    // u is the unit axis from hip to foot. Removing the part along u from the knee and from the
    // hint leaves their offsets at right angles to that axis, and turning the leg about u should
    // make the two parallel.
    const math::vec4 u = math::Mul(math::Sub(c, a), 1.0f / std::sqrt(math::Dot3(math::Sub(c, a), math::Sub(c, a))));
    const math::vec4 knee = math::Sub(math::Sub(b, a), math::Mul(u, math::Dot3(math::Sub(b, a), u)));
    const math::vec4 toHint = math::Sub(math::Sub(math::Set(-1.0f, 0.5f, 0, 0), a),
                                        math::Mul(u, math::Dot3(math::Sub(math::Set(-1.0f, 0.5f, 0, 0), a), u)));
    EXPECT_GT(std::sqrt(math::Dot3(knee, knee)), 0.1f) << "well past the tolerance";
    EXPECT_LT(Angle(knee, toHint), 1e-3f);
}

TEST(HumanIKPoseTest, BodyLookAtTurnsTheSpineByHalfThenTheChest)
{
    // Hips, spine, chest and head in a line with identity frames; no neck and no eyes.
    memory::ChainedAllocator blocks;
    const Skeleton* skeleton = BuildSkeleton(ChainSkeletonSpec(5), blocks);
    std::vector<xform> x(5);
    x[1].t = float3{0, 0.8f, 0, 0};
    x[2].t = float3{0, 0.2f, 0, 0};
    x[3].t = float3{0, 0.2f, 0, 0};
    x[4].t = float3{0, 0.3f, 0, 0};
    SkeletonPose* local = BuildSkeletonPose(x, blocks);
    SkeletonPose* global = BuildSkeletonPose(x, blocks);
    SkeletonPose* scratch = BuildSkeletonPose(x, blocks);
    ComputeGlobalPose(*skeleton, *local, *global);
    HumanDescription* human = BuildHumanDescription(skeleton, blocks);
    human->m_DefaultPose.Set(local);
    human->m_BoneIndex[kHips] = 1;
    human->m_BoneIndex[kSpine] = 2;
    human->m_BoneIndex[kChest] = 3;
    human->m_BoneIndex[kHead] = 4;
    HumanPose pose;
    InitHumanPose(pose);
    pose.m_LookAtPosition = float3{1, 1.5f, 1, 0};
    pose.m_LookAtWeight = float4{0, 1, 0, 0};
    // The spine's turn is weighted by half: 2·atan(0.5·tan(109.47° / 2)).
    const float4 spineOnly = LookAtRotation(float4{0, 1.0f, 0, 0}, float4{0, 1.5f, 0, 0}, float4{0, 0, 0, 1},
                                            float4{0, 1, 0, 0}, float4{1, 1.5f, 1, 0}, float4{0.5f, 0.5f, 0.5f, 0.5f});
    // The spine is at y = 1.0 and the head, which looks along -y, at 1.5. From the spine the
    // target is (1, 0.5, 1), of length 1.5, so the cosine to -y is -0.5 / 1.5 and the full turn
    // 109.47 degrees. Half its half-angle tangent is 0.707, a turn of 70.53.
    EXPECT_NEAR(2.0f * std::acos(spineOnly.w) / 0.017453292f, 70.53f, 0.05f);
    HumanIK(*human, pose, *local, *global, *scratch);
    ExpectQuaternion(local->m_X[2].q, spineOnly, 1e-5f);
    // The chest then turns with full weight from where the spine left it.
    EXPECT_GT(std::fabs(local->m_X[3].q.w - 1.0f), 1e-3f);
    ExpectQuaternion(local->m_X[4].q, 0, 0, 0, 1, 0.0f);
}
