#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace animation_test
{
namespace
{

constexpr double kFrame = 0.1;

float StateTime(Animator* animator)
{
    AnimatorStateInfo info;
    animator->GetStateInfo(0, 0, info);
    return GetStateInfoFloat(info, kStateInfoNormalizedTime);
}

TEST_F(AnimatorTest, AControllerMovesTheChildAlongItsClipFrameAfterFrame)
{
    Animator* animator = MakeAnimator();
    ASSERT_TRUE(animator->IsInitialized());
    ASSERT_NE(animator->GetOwnPlayable(), nullptr);
    EXPECT_EQ(animator->GetActivePlayable(), animator->GetOwnPlayable());
    EXPECT_EQ(animator->GetGraph()->stage, 3u);
    double played = 0;
    for (int frame = 1; frame <= 14; ++frame)
    {
        Frame(kFrame);
        played += m_Time->GetDeltaTime();
        SCOPED_TRACE(frame);
        EXPECT_NEAR(Hand(animator).GetLocalPosition().x, std::fmod(played, 1.0), 1e-5f);
        EXPECT_NEAR(Hand(animator).GetLocalPosition().y, 2.0f, 1e-5f);
    }
}

TEST_F(AnimatorTest, StringToHashIsTheZlibChecksumAndZeroForNothing)
{
    struct Case
    {
        const char* text;
        int32_t hash;
    };
    const Case cases[] = {
        {nullptr, 0}, {"", 0}, {"abc", static_cast<int32_t>(0x352441C2u)}, {"Jump", 125937960},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Animator::StringToHash(test.text), test.hash) << (test.text != nullptr ? test.text : "null");
}

TEST_F(AnimatorTest, ParameterOperationsAnswerTheirCodesAndReportWarningsWithTheAnimator)
{
    Animator* animator = MakeAnimator();
    bool value = true;
    EXPECT_EQ(animator->SetBool(kSpare, true), kParameterDone);
    EXPECT_EQ(animator->GetBool(kSpare, value), kParameterDone);
    EXPECT_TRUE(value);
    EXPECT_EQ(animator->ResetTrigger(kSpare), kParameterDone);
    EXPECT_EQ(animator->GetBool(kSpare, value), kParameterDone);
    EXPECT_FALSE(value);
    EXPECT_EQ(animator->SetBool(999, true), kParameterNotFound);
    EXPECT_EQ(animator->GetBool(kSpeed, value), kParameterWrongType);
    EXPECT_FALSE(value);

    struct Case
    {
        int32_t result;
        const char* message;
    };
    const Case cases[] = {
        {kParameterWrongType, "Parameter type 'Speed' does not match."},
        {kParameterNotFound, "Parameter 'Speed' does not exist."},
        {kParameterCurveDriven, "Parameter 'Speed' is controlled by a curve."},
        {kParameterNotBound, nullptr},
        {kParameterNoActivePlayable, nullptr},
    };
    for (const Case& test : cases)
    {
        LogCollector log;
        animator->ReportParameterError(test.result, "Speed");
        const std::vector<std::string> messages = log.Messages();
        if (test.message == nullptr)
            EXPECT_TRUE(messages.empty()) << test.result;
        else
            EXPECT_EQ(messages, std::vector<std::string>{test.message});
    }
}

TEST_F(AnimatorTest, AnAnimatorWithoutControllerOrOnAnInactiveObjectStaysUnboundAndSilent)
{
    GameObject* inactive = MakeGameObject("Idle", {}, false);
    Animator* off = static_cast<Animator*>(Object::Produce(Animator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    off->SetRuntimeAnimatorController(MakeController(1, WalkJumpMachine(), HandClip()));
    inactive->AddComponentInternal(off);

    GameObject* bare = MakeGameObject("Bare");
    Animator* empty =
        static_cast<Animator*>(Object::Produce(Animator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    bare->AddComponentInternal(empty);

    LogCollector log;
    for (Animator* animator : {off, empty})
    {
        EXPECT_FALSE(animator->IsInitialized());
        bool value = true;
        EXPECT_EQ(animator->SetBool(kSpare, true), kParameterNoActivePlayable);
        EXPECT_EQ(animator->GetBool(kSpare, value), kParameterNoActivePlayable);
        EXPECT_FALSE(value);
        EXPECT_EQ(animator->SetTrigger(kJump), kParameterNoActivePlayable);
        EXPECT_EQ(animator->GetLayerCount(), 0);
        EXPECT_FALSE(animator->IsInTransition(0));
        animator->CrossFade(22, 0, 0, 0.5f);
    }
    Frame(kFrame);
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(AnimatorTest, TheNextStateOutsideATransitionIsAZeroRecordAndATriggerStartsOne)
{
    Animator* animator = MakeAnimator();
    Frame(kFrame);
    AnimatorStateInfo next;
    animator->GetStateInfo(0, 1, next);
    for (int32_t word : next.values)
        EXPECT_EQ(word, 0);
    AnimatorStateInfo current;
    animator->GetStateInfo(0, 0, current);
    EXPECT_EQ(current.values[kStateInfoFullPathHash], 12);

    EXPECT_EQ(animator->SetTrigger(kJump), kParameterDone);
    Frame(kFrame);
    animator->GetStateInfo(0, 0, current);
    EXPECT_TRUE(animator->IsInTransition(0) || current.values[kStateInfoFullPathHash] == 22);
}

TEST_F(AnimatorTest, PlayingAForeignGraphDropsTheOwnControllerPlayable)
{
    Animator* animator = MakeAnimator();
    ASSERT_NE(animator->GetOwnPlayable(), nullptr);
    AnimationClipPlayable* clip = Node<AnimationClipPlayable>();
    clip->SetClip(HandClip());
    animator->Play(clip, nullptr);
    EXPECT_EQ(animator->GetRuntimeAnimatorController(), nullptr);
    EXPECT_EQ(animator->GetOwnPlayable(), nullptr);
    EXPECT_EQ(animator->GetActivePlayable(), clip);
    EXPECT_EQ(animator->SetBool(kSpare, true), 0);
    Frame(kFrame);
    EXPECT_TRUE(animator->IsInitialized());
}

TEST_F(AnimatorTest, AScriptMovingTheTransformMovesTheAvatarRoot)
{
    Animator* animator = MakeAnimator();
    Transform& actor = *animator->GetGameObject().QueryTransform();
    actor.SetPosition(Vector3f(3, 4, 5));
    const kinetra::xform& x = animator->GetAvatarSetup().records.m_Memory->m_AvatarX;
    EXPECT_EQ(x.t.x, 3.0f);
    EXPECT_EQ(x.t.z, 5.0f);
    actor.SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(x.s.y, 2.0f);
}

// Old data stored "m_AnimatePhysics" before the update mode existed.
TEST_F(AnimatorTest, OldDataWithAnimatePhysicsReadsAsTheMatchingUpdateMode)
{
    struct Case
    {
        bool stored;
        bool present;
        int32_t mode;
    };
    const Case cases[] = {{true, true, Animator::kUpdateAnimatePhysics},
                          {false, true, Animator::kUpdateNormal},
                          {false, false, Animator::kUpdateNormal}};
    for (const Case& test : cases)
    {
        tools::FieldWriter builder(Animator::kClassID, "Animator", 2);
        builder.UInt8("m_Enabled", 1).Align().Int("m_CullingMode", 2);
        if (test.present)
            builder.Bool("m_AnimatePhysics", test.stored);
        builder.Align();
        Animator* animator =
            static_cast<Animator*>(Object::Produce(Animator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        animator->SetUpdateMode(Animator::kUpdateUnscaledTime);
        ReadAgainstStoredTree(builder.Finish(), 0,
                              [&](ConvertingBinaryReader& reader) { animator->TransferReadConverting(reader); });
        EXPECT_EQ(animator->GetUpdateMode(), test.mode) << test.stored << test.present;
        EXPECT_EQ(animator->GetCullingMode(), 2);
        DestroyObjectImmediate(animator);
    }
}

} // namespace
} // namespace animation_test
