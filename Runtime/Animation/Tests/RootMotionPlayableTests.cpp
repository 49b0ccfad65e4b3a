#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/Kinetra/AnimationNodeOutput.h"
#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"
#include "Runtime/Animation/Tests/AnimationPlayableTestSupport.h"
#include "Runtime/Animation/Tests/ControllerPlayableTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace animation_test
{
namespace
{

// Clips whose one streamed curve moves the motion transform along x by the
// slope per one-second loop, bound through one clip set.
class RootMotionNodeTest : public PlayableNodeTest
{
protected:
    void TearDown() override
    {
        if (set != nullptr)
            DestroyClipSetBindings(set, allocator);
        PlayableNodeTest::TearDown();
    }

    std::vector<AnimationClip*> BoundClips(const std::vector<float>& slopes)
    {
        std::vector<AnimationClip*> clips;
        for (float slope : slopes)
        {
            AnimationClip* clip = NewClip();
            kinetra::ClipMuscleConstant* c = kinetra_test::BuildClipConstant(
                kinetra_test::LinearSlotClip({{kinetra_test::kMotionTX, slope, 0.0f}}, 0.0f, 1.0f, true),
                clip->GetClipAllocator());
            c->m_KeepOriginalPositionY = false;
            clip->m_MuscleClip = c;
            clip->m_MuscleClipSize = 1;
            clip->m_ClipBindingConstant.genericBindings.push_back(FieldCurve(114, 1, 23));
            clips.push_back(clip);
        }
        Bind(clips);
        info.rootMotionGeneric = true;
        return clips;
    }

    // A humanoid clip: the motion moves 1 along x per one-second loop, body
    // muscle 3 goes 0.1 → 0.5 and the left foot goal 0 → 1 along z.
    AnimationClip* BoundHumanClip()
    {
        AnimationClip* clip = NewClip();
        kinetra::ClipMuscleConstant* c =
            kinetra_test::BuildClipConstant(kinetra_test::LinearSlotClip({{kinetra_test::kMotionTX, 1.0f, 0.0f},
                                                                          {kinetra_test::kBodyDoF3Slot, 0.4f, 0.1f},
                                                                          {kinetra_test::kLeftFootTZ, 1.0f, 0.0f}},
                                                                         0.0f, 1.0f, true),
                                            clip->GetClipAllocator());
        c->m_KeepOriginalPositionY = false;
        clip->m_MuscleClip = c;
        clip->m_MuscleClipSize = 1;
        for (uint32_t curve = 0; curve < 3; ++curve)
            clip->m_ClipBindingConstant.genericBindings.push_back(FieldCurve(114, 1, 23 + curve));
        std::vector<AnimationClip*> clips{clip};
        Bind(clips);
        info.rootMotionHuman = true;
        return clip;
    }

    void Bind(std::vector<AnimationClip*>& clips)
    {
        set = BuildPlayableClipSetBindings(clips.data(), static_cast<uint32_t>(clips.size()), allocator);
        constant = kinetra::CloneValueArrayConstant(*set->setConstant->m_BoundValues,
                                                    set->setConstant->m_BoundValues->m_ValueArray.size(), allocator);
        defaults = kinetra::NewValueArray(constant, allocator);
        info.valueConstant = constant;
        info.defaultValues = defaults;
        info.clipCurveMaps = set->setConstant->m_Clips;
        info.clipCurveMapCount = set->setConstant->m_ClipCount;
    }

    AnimationClipPlayable* ClipNode(AnimationClip* clip, float previous, float time)
    {
        AnimationClipPlayable* node = Node<AnimationClipPlayable>();
        node->SetClip(clip);
        node->AllocateEvaluationMemory(info);
        node->SetTime(previous);
        node->SetTime(time);
        return node;
    }

    // The Animator's pass: clear, evaluate the root, finish.
    void EvaluateRoot(AnimationPlayable& root, const EvaluationInput& input, EvaluationOutput& out)
    {
        ClearEvaluationOutput(info, input, out);
        root.EvaluateAnimation(info, input, out);
        FinishEvaluationOutput(info, input, out);
    }

    ClipSetBindings* set = nullptr;
};

TEST_F(RootMotionNodeTest, AGenericClipMovesItsRootThroughTheClipNode)
{
    AnimationClip* clip = BoundClips({1.0f})[0];
    struct Case
    {
        const char* name;
        float previous, time, step;
        bool linearVelocityBlending, additive;
        float velocity;
    };
    // The clip steps 0.4 seconds in a frame of 0.2: the velocity is the
    // clip's delta over the frame's time, or over the clip's own step when
    // the avatar blends velocities linearly; an additive layer moves nothing.
    const Case cases[] = {
        {"plain", 0.2f, 0.6f, 0.2f, false, false, 2.0f},
        {"across the loop seam", 0.8f, 1.2f, 0.2f, false, false, 2.0f},
        {"linear velocity blending", 0.2f, 0.6f, 0.2f, true, false, 1.0f},
        {"additive", 0.2f, 0.6f, 0.2f, false, true, 0.0f},
        {"a frame of 0", 0.2f, 0.6f, 0.0f, false, false, 0.0f},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        AnimationClipPlayable* node = ClipNode(clip, test.previous, test.time);
        kinetra::AvatarInput avatar;
        avatar.m_DeltaTime = test.step;
        avatar.m_LinearVelocityBlending = test.linearVelocityBlending;
        EvaluationInput input;
        input.avatarInput = &avatar;
        input.additive = test.additive;
        EvaluationOutput& out = Output();
        ASSERT_NE(out.motion, nullptr);
        EXPECT_EQ(out.human, nullptr);
        EvaluateRoot(*node, input, out);
        EXPECT_NEAR(out.motion->m_Velocity.x, test.velocity, 1e-4f);
        EXPECT_NEAR(out.motion->m_Velocity.y, 0.0f, 1e-6f);
        EXPECT_EQ(out.motion->m_DeltaTime, test.step);
        // Without a gravity slot, a human or a root node the clip keeps its
        // full gravity.
        EXPECT_EQ(out.motion->m_GravityWeight, 1.0f);
    }
}

TEST_F(RootMotionNodeTest, AHumanoidClipGivesItsPoseRelativeToItsMotion)
{
    AnimationClip* clip = BoundHumanClip();
    struct Case
    {
        const char* name;
        bool mirror, additive;
        float velocity, muscle, rootX, footX, footZ;
    };
    // From 0.25 to 0.5 of the loop: the body is at x = 0.5, the muscle at
    // 0.3 and the left foot goal at z = 0.5 (mirrored, the right one). An
    // additive clip is taken relative to its start values and moves nothing.
    const Case cases[] = {
        {"plain", false, false, 1.0f, 0.3f, -0.5f, -0.5f, 0.5f},
        {"mirrored", true, false, -1.0f, 0.3f, 0.5f, 0.5f, 0.0f},
        {"additive", false, true, 0.0f, 0.2f, 0.0f, -0.5f, 0.5f},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        AnimationClipPlayable* node = ClipNode(clip, 0.25f, 0.5f);
        node->mirror = test.mirror;
        kinetra::AvatarInput avatar;
        avatar.m_DeltaTime = 0.25f;
        avatar.m_LinearVelocityBlending = true;
        EvaluationInput input;
        input.avatarInput = &avatar;
        input.additive = test.additive;
        EvaluationOutput& out = Output();
        ASSERT_NE(out.human, nullptr);
        ASSERT_NE(out.secondHuman, nullptr);
        EvaluateRoot(*node, input, out);
        EXPECT_NEAR(out.motion->m_Velocity.x, test.velocity, 1e-4f);
        EXPECT_NEAR(out.human->m_DoFArray[3], test.muscle, 1e-5f);
        EXPECT_NEAR(out.human->m_RootX.t.x, test.rootX, 1e-5f);
        EXPECT_NEAR(out.human->m_GoalArray[0].m_X.t.x, test.footX, 1e-5f);
        EXPECT_NEAR(out.human->m_GoalArray[0].m_X.t.z, test.footZ, 1e-5f);
        EXPECT_EQ(out.secondHuman->m_DoFArray[3], out.human->m_DoFArray[3]);
        // Without vertical loop blend a humanoid clip leaves gravity off.
        EXPECT_EQ(out.motion->m_GravityWeight, 0.0f);
    }
}

TEST_F(RootMotionNodeTest, TheGravityWeightComesFromItsSlotOrTheClipsVerticalLoopBlend)
{
    AnimationClip* clip = BoundClips({1.0f})[0];
    kinetra::AvatarConstant* avatar = kinetra::NewGenericAvatarConstant(nodes);
    struct Case
    {
        const char* name;
        int32_t slot;
        bool rootNode, loopBlendY;
        float gravity;
    };
    // Value 0 is written by the clip's curve at its x position.
    const Case cases[] = {
        {"from the written slot", 0, false, false, 0.6f},
        {"root node, vertical loop blend", -1, true, true, 1.0f},
        {"root node, no vertical loop blend", -1, true, false, 0.0f},
        {"neither", -1, false, false, 1.0f},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        info.gravityWeightSlot = test.slot;
        avatar->m_RootMotionNode = test.rootNode ? 0 : -1;
        info.avatar = avatar;
        clip->GetMuscleClip()->m_LoopBlendPositionY = test.loopBlendY;
        AnimationClipPlayable* node = ClipNode(clip, 0.2f, 0.6f);
        EvaluationOutput& out = Output();
        EvaluateRoot(*node, EvaluationInput(), out);
        EXPECT_NEAR(out.motion->m_GravityWeight, test.gravity, 1e-5f);
    }
    info.avatar = nullptr;
    kinetra::DeleteAvatarConstant(avatar, nodes);
}

TEST_F(RootMotionNodeTest, AMixerBlendsTheRootMotionOfTwoClipsByWeight)
{
    const std::vector<AnimationClip*> clips = BoundClips({1.0f, 3.0f});
    struct Case
    {
        float a, b;
    };
    const Case cases[] = {{1.0f, 0.0f}, {0.25f, 0.75f}, {0.5f, 0.5f}, {0.25f, 0.25f}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.a << " + " << test.b);
        AnimationMixerPlayable* mixer = Node<AnimationMixerPlayable>();
        Attach(mixer, ClipNode(clips[0], 0.2f, 0.6f), test.a);
        Attach(mixer, ClipNode(clips[1], 0.2f, 0.6f), test.b);
        kinetra::AvatarInput avatar;
        avatar.m_DeltaTime = 0.4f;
        EvaluationInput input;
        input.avatarInput = &avatar;
        EvaluationOutput& out = Output();
        EvaluateRoot(*mixer, input, out);
        // Deltas 0.4 and 1.2 over the frame's 0.4 seconds; the weight
        // missing to 1 moves nothing.
        EXPECT_NEAR(out.motion->m_Velocity.x, test.a * 1.0f + test.b * 3.0f, 1e-4f);
        EXPECT_NEAR(out.motion->m_GravityWeight, 1.0f, 1e-5f);
    }
}

// The idle state plays a clip that moves along x by 1 per one-second loop:
// the motion comes up through the controller's state and layer mixers, with
// one layer (straight through) or two (the base layer carries the motion).
TEST_F(ControllerPlayableTest, RootMotionOfTheCurrentStateReachesTheControllersOutput)
{
    for (const bool human : {false, true})
        for (const uint32_t layerCount : {1u, 2u})
        {
            SCOPED_TRACE(testing::Message() << (human ? "human, " : "generic, ") << layerCount << " layers");
            AnimationClip* walk = NewClip();
            kinetra::ClipMuscleConstant* c = kinetra_test::BuildClipConstant(
                kinetra_test::LinearSlotClip({{kinetra_test::kMotionTX, 1.0f, 0.0f}}, 0.0f, 1.0f, true),
                walk->GetClipAllocator());
            c->m_KeepOriginalPositionY = false;
            walk->m_MuscleClip = c;
            walk->m_MuscleClipSize = 1;
            walk->m_ClipBindingConstant.genericBindings.push_back(FieldCurve(95, 0, kCurveDriven));
            AnimatorController* controller = MakeController(layerCount, WalkJumpMachine(), walk);
            // Stored layers carry their body mask; the whole body here.
            kinetra::ControllerConstant& constant = *controller->GetFields().m_Controller;
            for (uint32_t i = 0; i < constant.m_LayerArray.size(); ++i)
                constant.m_LayerArray[i]->m_BodyMask = kinetra::FullHumanPoseMask();
            AnimatorControllerPlayable* playable = Play(controller);
            ASSERT_EQ(playable->GetLayerMixer()->GetInputCount(), static_cast<int32_t>(layerCount));
            info.rootMotionGeneric = !human;
            info.rootMotionHuman = human;
            EvaluationOutput& out = Output();
            ASSERT_NE(out.motion, nullptr);
            kinetra::AvatarInput avatar;
            EvaluationInput input;
            input.avatarInput = &avatar;
            for (const float step : {0.25f, 0.25f, 0.5f})
            {
                SCOPED_TRACE(step);
                Prepare(playable, step);
                avatar.m_DeltaTime = step;
                ClearEvaluationOutput(info, input, out);
                playable->EvaluateAnimation(info, input, out);
                FinishEvaluationOutput(info, input, out);
                playable->FinishFrame();
                EXPECT_NEAR(out.motion->m_Velocity.x, 1.0f, 1e-4f);
                EXPECT_EQ(out.motion->m_DeltaTime, step);
                // The human pose stands where the clip's unmoving root is, seen from the motion.
                if (human && layerCount == 1)
                    EXPECT_NEAR(out.human->m_RootX.t.x, -out.motion->m_MotionX.t.x, 1e-5f);
            }
            info.rootMotionGeneric = false;
            info.rootMotionHuman = false;
        }
}

// Pose nodes holding human poses: DoF 0 and 1 and a root velocity.
class HumanPoseNodeTest : public PlayableNodeTest
{
protected:
    void SetUp() override
    {
        PlayableNodeTest::SetUp();
        MakeValues(1);
        info.rootMotionHuman = true;
    }

    AnimationPosePlayable* HumanPoseNode(float dof0, float dof1, float velocity)
    {
        AnimationPosePlayable* pose = Pose({1.0f});
        EvaluationOutput& stored = *pose->storedPose;
        stored.human->m_DoFArray[0] = dof0;
        stored.human->m_DoFArray[1] = dof1;
        stored.secondHuman->m_DoFArray[0] = dof0;
        stored.motion->m_Velocity.x = velocity;
        return pose;
    }
};

TEST_F(HumanPoseNodeTest, AMixerWeighsTheHumanPosesAndMotionOfItsInputs)
{
    AnimationMixerPlayable* mixer = Node<AnimationMixerPlayable>();
    Attach(mixer, HumanPoseNode(0.2f, -0.4f, 1.0f), 0.25f);
    Attach(mixer, HumanPoseNode(0.6f, 0.8f, 3.0f), 0.25f);
    EvaluationOutput& out = Output();
    ASSERT_NE(out.human, nullptr);
    ASSERT_NE(out.secondHuman, nullptr);
    mixer->EvaluateAnimation(info, EvaluationInput(), out);
    EXPECT_NEAR(out.human->m_DoFArray[0], 0.25f * 0.2f + 0.25f * 0.6f, 1e-6f);
    EXPECT_NEAR(out.human->m_DoFArray[1], 0.25f * -0.4f + 0.25f * 0.8f, 1e-6f);
    EXPECT_NEAR(out.secondHuman->m_DoFArray[0], 0.25f * 0.2f + 0.25f * 0.6f, 1e-6f);
    EXPECT_NEAR(out.motion->m_Velocity.x, 0.25f * 1.0f + 0.25f * 3.0f, 1e-6f);
    // The root rotation, weighed only by half, is filled up to the identity.
    EXPECT_NEAR(out.human->m_RootX.q.w, 1.0f, 1e-6f);
}

TEST_F(HumanPoseNodeTest, ALayerOverTheBaseBlendsOnlyWhatItsBodyMaskHolds)
{
    // The layer's mask holds DoF 0, not DoF 1 nor the root.
    kinetra::HumanPoseMask mask;
    kinetra::SetMaskBit(mask, kinetra::kMaskFirstDoFBit + 0, true);
    struct Case
    {
        const char* name;
        bool additive;
        float weight, dof0;
    };
    // Base DoF 0.2 and 0.4, layer 0.6 and -0.8.
    const Case cases[] = {
        {"override", false, 1.0f, 0.6f},
        {"override at half", false, 0.5f, 0.4f},
        {"additive at half", true, 0.5f, 0.5f},
        {"weight 0", false, 0.0f, 0.2f},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        AnimationLayerMixerPlayable* layers = Node<AnimationLayerMixerPlayable>();
        layers->keepLayerOutputs = false;
        Attach(layers, HumanPoseNode(0.2f, 0.4f, 1.0f), 1.0f);
        Attach(layers, HumanPoseNode(0.6f, -0.8f, 5.0f), test.weight);
        layers->GetLayerSettings(1).additive = test.additive;
        layers->GetLayerSettings(1).bodyMask = &mask;
        layers->AllocateEvaluationMemory(info);
        EvaluationOutput& out = Output();
        layers->EvaluateAnimation(info, EvaluationInput(), out);
        EXPECT_NEAR(out.human->m_DoFArray[0], test.dof0, 1e-6f);
        EXPECT_NEAR(out.human->m_DoFArray[1], 0.4f, 1e-6f);
        // The mask lacks the root: the second pose and the motion stay the
        // base layer's.
        EXPECT_NEAR(out.secondHuman->m_DoFArray[0], 0.2f, 1e-6f);
        EXPECT_NEAR(out.motion->m_Velocity.x, 1.0f, 1e-6f);
    }
}

TEST_F(HumanPoseNodeTest, ASingleLayerAppliesItsBodyMaskAndThePosePlayableReplaysTheMotion)
{
    kinetra::HumanPoseMask mask;
    kinetra::SetMaskBit(mask, kinetra::kMaskFirstDoFBit + 1, true);
    AnimationLayerMixerPlayable* layers = Node<AnimationLayerMixerPlayable>();
    Attach(layers, HumanPoseNode(0.2f, 0.4f, 2.0f), 1.0f);
    layers->GetLayerSettings(0).bodyMask = &mask;
    layers->AllocateEvaluationMemory(info);
    EvaluationOutput& out = Output();
    layers->EvaluateAnimation(info, EvaluationInput(), out);
    EXPECT_EQ(out.human->m_DoFArray[0], 0.0f);
    EXPECT_NEAR(out.human->m_DoFArray[1], 0.4f, 1e-6f);
    EXPECT_EQ(out.motion->m_Velocity.x, 2.0f);
    // The kept layer output holds the motion record too.
    ASSERT_NE(layers->GetLayerOutput(0), nullptr);
    EXPECT_EQ(layers->GetLayerOutput(0)->motion->m_Velocity.x, 2.0f);
}

} // namespace
} // namespace animation_test
