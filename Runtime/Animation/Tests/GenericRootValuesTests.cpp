/*
 * Tests how generic root motion is taken out of a pose's values. The parameterized test builds a
 * small avatar, value array and slot table, switches off or remaps one input per case, and calls
 * ApplyGenericRootToValues, which rewrites the values in place. The hips should end up relative to
 * the motion transform, or untouched when an input is lacking. The last test plays a clip through
 * a whole Animator and checks whether the node or its object moves.
 */
#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Animation/Kinetra/MotionOutput.h"
#include "Runtime/Animation/Kinetra/RuntimeMemory.h"
#include "Runtime/Animation/Kinetra/TransformBinding.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"
#include "Runtime/Animation/Tests/BindingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace animation_test
{
namespace
{

// The sine and cosine of 45 degrees, so a quaternion with this value in one axis and in w is a
// quarter turn.
constexpr float kHalf = 0.70710678f;

struct GenericRootCase
{
    std::string name;
    kinetra::xform motion;
    // Root-motion chain node → avatar node overrides ({node, entry}).
    std::vector<std::pair<int32_t, int32_t>> mapEntries;
    // Each flag takes away one input after the fixture has built them all; with any one gone the
    // hips must keep their values.
    bool noRootNode = false;
    bool noSlots = false;
    bool noAvatar = false;
    kinetra::float3 hipsPosition;
    kinetra::float4 hipsRotation;
};

kinetra::xform Moved(float x, float y, float z)
{
    // Only the translation is written; the rest keeps the defaults of the transform.
    kinetra::xform m;
    m.t = {x, y, z, 0};
    return m;
}

kinetra::xform TurnedAboutY()
{
    kinetra::xform m;
    m.q = {0, kHalf, 0, kHalf};
    return m;
}

// The root-motion chain is Root → Hips → Hips/Spine, the spine its root-motion
// node; position and rotation slots 0 belong to the hips, 1 to the spine.
class GenericRootValuesTest : public ::testing::TestWithParam<GenericRootCase>
{
protected:
    void SetUp() override
    {
        // The 2 is the index of the spine, counting Root as 0 and the hips as 1. The same skeleton
        // serves as the avatar's and as the root-motion one.
        avatar = kinetra::NewAvatarConstant(skeleton.skeleton, nullptr, nullptr, nullptr, skeleton.skeleton, 2,
                                            kinetra::xform(), skeleton.allocator);
        // Two positions and two quaternions, one pair for the hips and one for the spine; the root
        // has no values.
        constant = kinetra_test::BuildValueConstant(
            {kinetra::kPositionType, kinetra::kQuaternionType, kinetra::kPositionType, kinetra::kQuaternionType},
            skeleton.allocator);
        values = kinetra::NewValueArray(constant, skeleton.allocator);
        // The hips start at (1, 2, 0) without rotation, and the spine 3 along z with a quarter
        // turn about z. The expected results below are worked out from these numbers.
        values->m_PositionValues[0] = {1, 2, 0, 0};
        values->m_QuaternionValues[0] = {0, 0, 0, 1};
        values->m_PositionValues[1] = {0, 0, 3, 0};
        values->m_QuaternionValues[1] = {0, 0, kHalf, kHalf};
        // Entry 0, the root, is left at its default. The others give a position and a rotation
        // slot and leave the third unbound.
        slots[1] = {0, 0, kinetra::TransformBinding::kNotBound};
        slots[2] = {1, 1, kinetra::TransformBinding::kNotBound};
        info.avatar = avatar;
        info.skeletonValueSlots = slots;
        info.skeletonNodeCount = 3;
        info.rootMotionGeneric = true;
    }
    void TearDown() override { kinetra::DeleteAvatarConstant(avatar, skeleton.allocator); }

    TestSkeleton skeleton{{"Hips", "Hips/Spine"}};
    kinetra::AvatarConstant* avatar = nullptr;
    kinetra::ValueArrayConstant* constant = nullptr;
    kinetra::ValueArray* values = nullptr;
    kinetra::TransformBinding slots[3];
    EvaluationInfo info;
};

void ExpectNear(const kinetra::float3& actual, const kinetra::float3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

void ExpectNear(const kinetra::float4& actual, const kinetra::float4& expected)
{
    // The components are compared one by one, so a quaternion with all signs flipped would fail
    // although it is the same rotation.
    ExpectNear(kinetra::float3{actual.x, actual.y, actual.z, 0}, kinetra::float3{expected.x, expected.y, expected.z, 0});
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}

TEST_P(GenericRootValuesTest, TheRootMotionChainIsRewrittenRelativeToTheMotionTransform)
{
    const GenericRootCase& c = GetParam();
    // The overrides below write by node index into this map, so its size is checked first.
    ASSERT_EQ(avatar->m_RootMotionToAvatarCount, 3u);
    // Entry -1 unmaps a node, and an entry of 3 lies past the three value slots. Nodes without an
    // override keep the mapping made when the avatar was built.
    for (const auto& [node, entry] : c.mapEntries)
        avatar->m_RootMotionToAvatarIndex.Get()[node] = entry;
    if (c.noRootNode)
        avatar->m_RootMotionNode = -1;
    if (c.noSlots)
        info.skeletonValueSlots = nullptr;
    if (c.noAvatar)
        info.avatar = nullptr;
    kinetra::MotionOutput motion;
    motion.m_MotionX = c.motion;

    // The hips get the inverse of the motion applied to their transform: (1, 2, 0) under a motion
    // of (1, 0, 0) becomes (0, 2, 0).
    ApplyGenericRootToValues(info, motion, *values);

    ExpectNear(values->m_PositionValues[0], c.hipsPosition);
    ExpectNear(values->m_QuaternionValues[0], c.hipsRotation);
    // The node below keeps its local transform in every case.
    ExpectNear(values->m_PositionValues[1], {0, 0, 3, 0});
    // The spine is stored relative to the hips, so it follows their change and must not be
    // rewritten as well.
    ExpectNear(values->m_QuaternionValues[1], {0, 0, kHalf, kHalf});
}

const kinetra::float4 kIdentity{0, 0, 0, 1};

// Hips at (1, 2, 0) in the result mean that nothing was rewritten. Unmapping the spine, the
// root-motion node itself, does not stop the rewrite, whereas unmapping the hips does.
INSTANTIATE_TEST_SUITE_P(
    Cases, GenericRootValuesTest,
    ::testing::Values(
        GenericRootCase{"Moved", Moved(1, 0, 0), {}, false, false, false, {0, 2, 0, 0}, kIdentity},
        // The inverse of a quarter turn about y sends x to z.
        GenericRootCase{"Turned", TurnedAboutY(), {}, false, false, false, {0, 2, 1, 0}, {0, -kHalf, 0, kHalf}},
        GenericRootCase{"HipsUnmapped", Moved(1, 0, 0), {{1, -1}}, false, false, false, {1, 2, 0, 0}, kIdentity},
        GenericRootCase{"SpineUnmapped", Moved(1, 0, 0), {{2, -1}}, false, false, false, {0, 2, 0, 0}, kIdentity},
        GenericRootCase{"HipsMappedPastTheSlots", Moved(1, 0, 0), {{1, 3}}, false, false, false, {1, 2, 0, 0},
                        kIdentity},
        GenericRootCase{"NoRootNode", Moved(1, 0, 0), {}, true, false, false, {1, 2, 0, 0}, kIdentity},
        GenericRootCase{"NoValueSlots", Moved(1, 0, 0), {}, false, true, false, {1, 2, 0, 0}, kIdentity},
        GenericRootCase{"NoAvatar", Moved(1, 0, 0), {}, false, false, true, {1, 2, 0, 0}, kIdentity}),
    [](const ::testing::TestParamInfo<GenericRootCase>& i) { return i.param.name; });

// "Hand" moves along x with the clip's motion: with "Hand" as the avatar's
// root-motion node the motion leaves its values and moves the Animator's
// object instead; without a root-motion node the values keep it.
TEST_F(AnimatorTest, TheRootMotionNodeOfAGenericAvatarHandsItsMovementToTheMotion)
{
    // Both rounds build the same clip and skeleton and differ only in the root-motion node given
    // to the avatar.
    for (const bool rootNode : {true, false})
    {
        SCOPED_TRACE(rootNode ? "root-motion node" : "none");
        m_Controller = nullptr;
        AnimationClip* clip = NewClip("Walk");
        kinetra_test::ClipSpec spec = kinetra_test::LinearSlotClip({{0, 1.0f, 0.0f}}, 0.0f, 1.0f, true);
        // Curve 0 comes from the call above, and the three keys added next make four. Curve 1
        // rises by 1 per second from 0, curve 2 stays at 2 and curve 3 at 0.
        spec.streamedCurveCount = 4;
        spec.groups[0].keys.push_back({1, 0, 0, 1.0f, 0.0f});
        spec.groups[0].keys.push_back({2, 0, 0, 0.0f, 2.0f});
        spec.groups[0].keys.push_back({3, 0, 0, 0.0f, 0.0f});
        kinetra::ClipMuscleConstant* c = kinetra_test::BuildClipConstant(spec, clip->GetClipAllocator());
        c->m_KeepOriginalPositionY = false;
        clip->m_MuscleClip = c;
        clip->m_MuscleClipSize = 1;
        // The order of the bindings decides which curves they take: the first has curve 0, and the
        // position of "Hand" has curves 1 to 3 as x, y and z.
        clip->m_ClipBindingConstant.genericBindings.push_back(FieldCurve(114, 1, 23));
        clip->m_ClipBindingConstant.genericBindings.push_back(TransformCurve(ZlibNameHash("Hand"), 1));
        m_FirstClip = clip;
        m_ApplyRootMotion = true;
        TestSkeleton skeleton({"Hand"});
        // Node 1 is "Hand", below the root at 0; -1 means that there is no root-motion node.
        kinetra::AvatarConstant* avatar = kinetra::NewAvatarConstant(
            skeleton.skeleton, nullptr, nullptr, nullptr, skeleton.skeleton, rootNode ? 1 : -1, kinetra::xform(),
            skeleton.allocator);
        Animator* animator = MakeAnimator();
        animator->SetAvatarConstant(avatar);
        Transform& actor = *animator->GetGameObject().QueryTransform();
        Frame(0.1);
        Frame(0.1);
        Frame(0.1);
        const float handX = Hand(animator).GetLocalPosition().x;
        // The constant y of 2 stays with the node in both rounds; just the movement along x
        // changes hands.
        EXPECT_NEAR(Hand(animator).GetLocalPosition().y, 2.0f, 1e-5f);
        if (rootNode)
        {
            // The x of the node stays at 0 because its movement has gone to the actor. In the
            // other round the node itself must have moved, and the limit of 0.05 is well below the
            // 0.3 that the curve reaches in 0.3 seconds.
            EXPECT_NEAR(handX, 0.0f, 1e-5f);
            EXPECT_GT(actor.GetPosition().x, 0.01f);
        }
        else
            EXPECT_GT(handX, 0.05f);
        // The animator was given the avatar by pointer, so its actor is destroyed before the
        // avatar is freed.
        DestroyActor(animator);
        kinetra::DeleteAvatarConstant(avatar, skeleton.allocator);
    }
}

} // namespace
} // namespace animation_test
