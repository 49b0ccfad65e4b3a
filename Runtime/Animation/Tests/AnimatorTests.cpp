/*
 * Builds Animators through the AnimatorTest fixture, advances them with Frame, ZeroFrame and
 * FixedStep, and reads the outcome back from the hand transform, state records, result codes and
 * logged messages. Fixture members such as m_FirstClip, m_ExtraComponents, m_LayerCount and
 * m_ApplyRootMotion are inputs, so a test sets them before it calls MakeAnimator. Several tests
 * change the Animator from inside a callback by installing MotionReceiver::s_Hook. That hook is
 * static and captures locals by reference, so it is cleared before those locals go out of scope.
 */
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Kinetra/HumanMuscles.h"
#include "Runtime/Animation/Kinetra/Tests/Support/HumanoidBuilders.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace animation_test
{
namespace
{

constexpr double kFrame = 0.1;

// Reads the normalized time of the current state on layer 0. It shows whether the state machine
// advanced even when no transform was written, which the hand position alone cannot tell.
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
    // The expected position is built from the delta times the time manager reports, not from frame
    // * kFrame. The hand's x equals the seconds played, wrapped at 1, so after 1.3 seconds it is
    // expected at 0.3. Fourteen frames of 0.1 carry the clip past that wrap.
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
    // Null and empty text both have to give 0. The value for "abc" is its well-known CRC-32, so
    // the table pins the algorithm itself and not merely that different names get different
    // hashes.
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"abc", static_cast<int32_t>(0x352441C2u)},
        {"Jump", 125937960},
    };
    // The failure message swaps a null text for a word, because streaming a null char pointer is
    // undefined behaviour.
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
    // ResetTrigger is accepted on the very parameter SetBool has just set, and the next GetBool
    // reads false, so both calls act on the same stored value.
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
    // The first three codes each produce one warning with the given name put in, while the last
    // two produce none. The name comes from the caller: kParameterNotFound with "Speed" gives
    // "Parameter 'Speed' does not exist."
    const Case cases[] = {
        {kParameterWrongType, "Parameter type 'Speed' does not match."},
        {kParameterNotFound, "Parameter 'Speed' does not exist."},
        {kParameterCurveDriven, "Parameter 'Speed' is controlled by a curve."},
        {kParameterNotBound, nullptr},
        {kParameterNoActivePlayable, nullptr},
    };
    for (const Case& test : cases)
    {
        // A new collector for each case keeps earlier warnings out of the comparison, which
        // expects exactly one message or an empty list.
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
    Animator* off =
        static_cast<Animator*>(Object::Produce(Animator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The controller is set before the component joins the inactive object, so this Animator has
    // something to play and stays unbound because of its object. The second one is on an active
    // object and lacks the controller.
    off->SetRuntimeAnimatorController(MakeController(1, WalkJumpMachine(), HandClip()));
    inactive->AddComponentInternal(off);

    GameObject* bare = MakeGameObject("Bare");
    Animator* empty =
        static_cast<Animator*>(Object::Produce(Animator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    bare->AddComponentInternal(empty);

    // Collecting starts after the setup, so the empty list at the end speaks for the calls in the
    // loop and for the frame that follows.
    LogCollector log;
    for (Animator* animator : {off, empty})
    {
        EXPECT_FALSE(animator->IsInitialized());
        // Starting from true shows that GetBool overwrites its output with false even when it
        // fails with kParameterNoActivePlayable.
        bool value = true;
        EXPECT_EQ(animator->SetBool(kSpare, true), kParameterNoActivePlayable);
        EXPECT_EQ(animator->GetBool(kSpare, value), kParameterNoActivePlayable);
        EXPECT_FALSE(value);
        EXPECT_EQ(animator->SetTrigger(kJump), kParameterNoActivePlayable);
        EXPECT_EQ(animator->GetLayerCount(), 0);
        EXPECT_FALSE(animator->IsInTransition(0));
        // No result of CrossFade is checked here; that it does nothing noisy without a playable is
        // covered by the empty log below.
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
    // The second argument selects the record: 0 is the current state and 1 the next one. Outside a
    // transition every word of the next record has to be 0, so a caller can't mistake stale data
    // for a state.
    animator->GetStateInfo(0, 1, next);
    for (int32_t word : next.values)
        EXPECT_EQ(word, 0);
    AnimatorStateInfo current;
    animator->GetStateInfo(0, 0, current);
    // 12 is the hash of the state the machine starts in, and 22 that of the state the jump trigger
    // leads to.
    EXPECT_EQ(current.values[kStateInfoFullPathHash], 12);

    EXPECT_EQ(animator->SetTrigger(kJump), kParameterDone);
    Frame(kFrame);
    animator->GetStateInfo(0, 0, current);
    // One frame after the trigger the machine may still be blending or may have arrived already.
    // Accepting both keeps the check independent of the transition's length.
    EXPECT_TRUE(animator->IsInTransition(0) || current.values[kStateInfoFullPathHash] == 22);
}

TEST_F(AnimatorTest, PlayingAForeignGraphDropsTheOwnControllerPlayable)
{
    Animator* animator = MakeAnimator();
    ASSERT_NE(animator->GetOwnPlayable(), nullptr);
    EXPECT_NE(animator->GetStateMachineBehaviourInstances(), nullptr);
    AnimationClipPlayable* clip = Node<AnimationClipPlayable>();
    clip->SetClip(HandClip());
    // Playing another graph takes the controller away completely: the controller reference, the
    // own playable and the state machine behaviours all read as null right after the call, before
    // a frame has run.
    animator->Play(clip, nullptr);
    EXPECT_EQ(animator->GetRuntimeAnimatorController(), nullptr);
    EXPECT_EQ(animator->GetOwnPlayable(), nullptr);
    EXPECT_EQ(animator->GetStateMachineBehaviourInstances(), nullptr);
    EXPECT_EQ(animator->GetActivePlayable(), clip);
    // The graph is now a lone clip playable. No controller playable is there to take the value,
    // and the result is 0.
    EXPECT_EQ(animator->SetBool(kSpare, true), 0);
    // The Animator must still be initialized after a frame that runs on the foreign graph alone.
    Frame(kFrame);
    EXPECT_TRUE(animator->IsInitialized());
}

TEST_F(AnimatorTest, AScriptMovingTheTransformMovesTheAvatarRoot)
{
    Animator* animator = MakeAnimator();
    Transform& actor = *animator->GetGameObject().QueryTransform();
    actor.SetPosition(Vector3f(3, 4, 5));
    // The reference is taken once and read again after the scale change. No frame runs in between,
    // so the transform's setters have to reach the avatar memory at once, not at the next
    // evaluation.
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
    // The last case leaves the field out of the stored data. Its stored value is then unused, and
    // a missing flag has to read like a false one.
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
        // The object starts in a mode that none of the cases expects, so the mode compared below
        // can only come from reading the data, also when the field is absent.
        animator->SetUpdateMode(Animator::kUpdateUnscaledTime);
        ReadAgainstStoredTree(builder.Finish(), 0,
                              [&](ConvertingBinaryReader& reader) { animator->TransferReadConverting(reader); });
        EXPECT_EQ(animator->GetUpdateMode(), test.mode) << test.stored << test.present;
        // The culling mode is stored ahead of the old flag, and it has to arrive unchanged whether
        // or not the flag follows.
        EXPECT_EQ(animator->GetCullingMode(), 2);
        // This Animator was never added to a GameObject, so the test destroys it itself.
        DestroyObjectImmediate(animator);
    }
}

} // namespace
} // namespace animation_test

namespace animation_test
{
namespace
{

constexpr double kStep = 0.1;

TEST_F(AnimatorTest, CullingModesDecideVisibilityWithoutRenderers)
{
    struct Case
    {
        int32_t mode;
        bool visible;
        bool handMovesAfterFirstFrame;
    };
    // Without renderers only CullNone counts as visible; CullAll still
    // evaluates while the first evaluation is pending, CullTransformWrites
    // evaluates but never writes.
    const Case cases[] = {{Animator::kCullNone, true, true},
                          {Animator::kCullTransformWrites, false, false},
                          {Animator::kCullAll, false, false}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mode);
        Animator* animator = MakeAnimator(test.mode);
        // Visibility is checked before any frame has run, so with no renderers it follows from the
        // culling mode alone.
        EXPECT_EQ(animator->IsVisible(), test.visible);
        Frame(kStep);
        Frame(kStep);
        EXPECT_EQ(Hand(animator).GetLocalPosition().x != 0.0f, test.handMovesAfterFirstFrame);
    }
}

TEST_F(AnimatorTest, CullAllWithoutRenderersEvaluatesOnlyWhileTheFirstEvaluationIsPending)
{
    Animator* animator = MakeAnimator(Animator::kCullAll);
    EXPECT_TRUE(animator->IsFirstEvaluationPending());
    // A frame of 0 keeps it pending; it evaluates but writes nothing.
    ZeroFrame();
    EXPECT_TRUE(animator->IsFirstEvaluationPending());
    Frame(kStep);
    Frame(kStep);
    // The state time is sampled after the first evaluations are over. Two further frames must
    // leave it exactly equal, which is a fair float comparison because nothing is computed in
    // them.
    const float after = StateTime(animator);
    Frame(kStep);
    Frame(kStep);
    EXPECT_EQ(StateTime(animator), after);
    // Although the Animator did evaluate while pending, none of it may have reached the hand.
    EXPECT_EQ(Hand(animator).GetLocalPosition().x, 0.0f);
}

TEST_F(AnimatorTest, CullAllWithInvisibleRenderersPausesAndARendererBecomingVisibleEvaluatesAtOnce)
{
    Animator* animator = MakeAnimator(Animator::kCullAll, Animator::kUpdateNormal, true);
    AnimatorTestRenderer* renderer = RendererOf(animator);
    ASSERT_NE(renderer, nullptr);
    // The Animator lists its renderers by instance ID, and the visibility callbacks further down
    // act through this one renderer.
    EXPECT_EQ(animator->GetRendererIDs(), std::vector<InstanceID>{renderer->GetInstanceID()});
    EXPECT_FALSE(animator->IsVisible());
    Frame(kStep);
    Frame(kStep);
    Frame(kStep);
    // Culling pauses the own playable, so the state time stops and the hand keeps its starting
    // position. This value is the reference for both the frame that must change nothing and the
    // catch-up that must exceed it.
    const float paused = StateTime(animator);
    EXPECT_EQ(animator->GetOwnPlayable()->GetPlayState(), kPlayStatePaused);
    Frame(kStep);
    EXPECT_EQ(StateTime(animator), paused);
    EXPECT_EQ(Hand(animator).GetLocalPosition().x, 0.0f);

    // Visible between two frames: the Animator catches up and writes at once.
    renderer->OnBecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    EXPECT_EQ(animator->GetOwnPlayable()->GetPlayState(), kPlayStatePlaying);
    EXPECT_GT(StateTime(animator), paused);
    EXPECT_GT(Hand(animator).GetLocalPosition().x, 0.0f);

    // Losing the last visible renderer pauses the playable within the callback; no frame is needed
    // for it to take effect.
    renderer->OnBecameInvisible();
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_EQ(animator->GetOwnPlayable()->GetPlayState(), kPlayStatePaused);
}

TEST_F(AnimatorTest, CullTransformWritesKeepsTheStatesRunningAndWritesNothingWhileInvisible)
{
    Animator* animator = MakeAnimator(Animator::kCullTransformWrites, Animator::kUpdateNormal, true);
    Frame(kStep);
    Frame(kStep);
    const float before = StateTime(animator);
    Frame(kStep);
    // This is where the mode parts from kCullAll: with the same invisible renderer the state time
    // moves on, and only the writing is held back. States are therefore up to date when the object
    // is seen again.
    EXPECT_GT(StateTime(animator), before);
    EXPECT_EQ(Hand(animator).GetLocalPosition().x, 0.0f);
}

TEST_F(AnimatorTest, AnimatePhysicsRunsOncePerFixedStepAndNotInFramesWithoutOne)
{
    Animator* animator = MakeAnimator(Animator::kCullNone, Animator::kUpdateAnimatePhysics);
    // The update mode decides the stage of the graph. This one is in stage 0, whereas the Animator
    // in the first test is in stage 3.
    EXPECT_EQ(animator->GetGraph()->stage, 0u);
    // An ordinary frame without a fixed step must not advance this Animator, so the hand stays at
    // 0.
    Frame(kStep);
    EXPECT_EQ(Hand(animator).GetLocalPosition().x, 0.0f);
    for (int step = 1; step <= 3; ++step)
    {
        FixedStep(0.02f);
        // The hand's x equals the fixed time played: 0.02, 0.04 and then 0.06. The frame of 0.1
        // after the loop adds nothing, so 0.06 remains.
        EXPECT_NEAR(Hand(animator).GetLocalPosition().x, 0.02f * step, 1e-5f) << step;
    }
    Frame(kStep);
    EXPECT_NEAR(Hand(animator).GetLocalPosition().x, 0.06f, 1e-5f);
}

TEST_F(AnimatorTest, UnscaledTimeAdvancesWithTheTimeScaleAtZero)
{
    Animator* scaled = MakeAnimator(Animator::kCullNone, Animator::kUpdateNormal, false, nullptr, "Scaled");
    Animator* unscaled = MakeAnimator(Animator::kCullNone, Animator::kUpdateUnscaledTime, false, nullptr, "Unscaled");
    Frame(kStep);
    Frame(kStep);
    // Both Animators play at normal speed first. From here the scaled delta is 0, so one hand must
    // stay exactly where it is while the other goes on. The greater-than check needs both samples
    // within one loop of the clip, since x falls back to 0 when it wraps.
    m_Time->SetTimeScale(0.0f);
    const float scaledX = Hand(scaled).GetLocalPosition().x;
    const float unscaledX = Hand(unscaled).GetLocalPosition().x;
    Frame(kStep);
    Frame(kStep);
    EXPECT_EQ(Hand(scaled).GetLocalPosition().x, scaledX);
    EXPECT_GT(Hand(unscaled).GetLocalPosition().x, unscaledX);
}

TEST_F(AnimatorTest, ADisabledAnimatorIsSkippedByBothPasses)
{
    Animator* animator = MakeAnimator();
    Frame(kStep);
    Frame(kStep);
    const float x = Hand(animator).GetLocalPosition().x;
    // Disabling leaves the last written pose in place. The exact comparison would fail both if the
    // hand moved on and if it were reset.
    animator->SetEnabled(false);
    Frame(kStep);
    EXPECT_EQ(Hand(animator).GetLocalPosition().x, x);
}

} // namespace
} // namespace animation_test

namespace animation_test
{
namespace
{

TEST_F(AnimatorTest, RootMotionMovesTheTransformUnlessAReceiverTakesIt)
{
    struct Case
    {
        const char* name;
        bool apply;
        float speed;
        int32_t receiver;
        bool moves;
        // The two counts serve as flags: the checks only compare whether any record or message
        // arrived, not how many did.
        size_t builtinRecords;
        size_t moveMessages;
    };
    // Motion goes to one taker. With a 2D body or a script's OnAnimatorMove present the transform
    // stays put, even though root motion is switched on.
    const Case cases[] = {
        {"applied", true, 1.0f, 0, true, 0, 0},
        {"not applied", false, 1.0f, 0, false, 0, 0},
        {"a 2D body takes it", true, 1.0f, RecordingBody::kClassID, false, 1, 0},
        {"a script's OnAnimatorMove", true, 1.0f, MotionReceiver::kClassID, false, 0, 1},
        {"zero velocities", true, 0.0f, 0, false, 0, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // MakeAnimator leaves a controller in m_Controller, which the mixer test below also uses.
        // Clearing it lets the clip chosen for this case take effect instead of the previous one.
        m_Controller = nullptr;
        m_FirstClip = RootMotionClip(test.speed);
        m_ApplyRootMotion = test.apply;
        m_ExtraComponents = test.receiver != 0 ? std::vector<int32_t>{test.receiver} : std::vector<int32_t>{};
        // The records are static and outlive each actor, so leftovers from an earlier case would
        // satisfy the checks of this one.
        RecordingBody::s_Records.clear();
        MotionReceiver::s_Received.clear();
        Animator* animator = MakeAnimator();
        Transform& actor = *animator->GetGameObject().QueryTransform();
        actor.SetPosition(Vector3f(0, 0, 5));
        Frame(0.1);
        Frame(0.1);
        // Putting the object back discards the motion of the first two frames, so the 0.01
        // threshold judges the third frame alone. The z of 5 shows that motion is added to where
        // the object stands.
        actor.SetPosition(Vector3f(0, 0, 5));
        Frame(0.1);
        EXPECT_EQ(actor.GetPosition().x > 0.01f, test.moves) << actor.GetPosition().x;
        EXPECT_NEAR(actor.GetPosition().z, 5.0f, 1e-5f);
        ASSERT_EQ(RecordingBody::s_Records.size() > 0, test.builtinRecords > 0);
        if (!RecordingBody::s_Records.empty())
            EXPECT_GT(RecordingBody::s_Records.back().positionDelta.x, 0.0f);
        EXPECT_EQ(MotionReceiver::s_Received.size() > 0, test.moveMessages > 0);
        for (const MotionReceiver::Received& received : MotionReceiver::s_Received)
        {
            EXPECT_EQ(received.message, "OnAnimatorMove");
            // Destruction is deferred while the script runs, because the evaluation that called it
            // still needs the Animator. The next test shows what an immediate destroy does there.
            EXPECT_TRUE(received.destructionDeferred);
        }
        // Whatever moved the object, the next evaluation starts from it.
        const kinetra::xform& x = animator->GetAvatarSetup().records.m_Memory->m_AvatarX;
        EXPECT_NEAR(x.t.x, actor.GetPosition().x, 1e-5f);
        EXPECT_NEAR(x.t.z, 5.0f, 1e-5f);
        // An actor left alive would play on during the next case's frames and could add to the
        // shared records.
        DestroyActor(animator);
    }
}

TEST_F(AnimatorTest, DestroyingTheAnimatorImmediatelyInsideOnAnimatorMoveIsRefused)
{
    m_FirstClip = RootMotionClip(1.0f);
    m_ExtraComponents = {MotionReceiver::kClassID};
    Animator* animator = MakeAnimator();
    // The ID is kept because a pointer can't tell whether its object still exists; looking up the
    // ID can.
    const InstanceID id = animator->GetInstanceID();
    bool alive = false;
    MotionReceiver::s_Hook = [&](MotionReceiver&, const std::string&)
    {
        DestroyObjectImmediate(animator);
        // Checked inside the callback, directly after the refused call. The second lookup after
        // the frame shows that the destroy was not merely postponed.
        alive = Object::IDToPointer(id) != nullptr;
    };
    LogCollector log;
    Frame(0.1);
    MotionReceiver::s_Hook = nullptr;
    EXPECT_TRUE(alive);
    EXPECT_NE(Object::IDToPointer(id), nullptr);
    const std::vector<std::string> messages = log.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("Destroying components immediately is not permitted"), std::string::npos);
}

TEST_F(AnimatorTest, AFrameOfZeroKeepsTheFirstEvaluationPending)
{
    Animator* animator = MakeAnimator();
    // An evaluation with no time passed does not count as the first one. The flag falls with the
    // first frame that has a length.
    ZeroFrame();
    EXPECT_TRUE(animator->IsFirstEvaluationPending());
    Frame(0.1);
    EXPECT_FALSE(animator->IsFirstEvaluationPending());
}

// The skeleton hangs below "Model": the curves bind from there, so the
// clip's "Hand" (a child of the Animator's own object) is left alone.
TEST_F(AnimatorTest, TheAvatarRootIsTheObjectBelowWhichTheSkeletonHangs)
{
    TestSkeleton skeleton{{"Hips", "Hips/Spine"}};
    kinetra::AvatarConstant* avatar = kinetra::NewAvatarConstant(skeleton.skeleton, nullptr, nullptr, nullptr, nullptr,
                                                                 -1, kinetra::xform(), skeleton.allocator);
    Animator* animator = MakeAnimator();
    GameObject* model = MakeChild("Model", &animator->GetGameObject());
    // The inner call runs first, so Spine ends up below Hips and Hips below Model. That matches
    // the skeleton's paths "Hips" and "Hips/Spine" when read from Model.
    MakeChild("Spine", MakeChild("Hips", model));
    animator->SetAvatarConstant(avatar);
    ASSERT_TRUE(animator->IsInitialized());
    EXPECT_EQ(animator->GetAvatarSetup().avatarRoot, &TransformOf(model));
    Frame(0.1);
    Frame(0.1);
    // The curve's path "Hand" is looked up below Model, which has no such child, so the existing
    // hand gets no value.
    EXPECT_EQ(Hand(animator).GetLocalPosition().x, 0.0f);
    // Without an avatar the root falls back to the Animator's own transform. Detaching also has to
    // come before the avatar is deleted, since the Animator uses it until then.
    animator->SetAvatarConstant(nullptr);
    EXPECT_EQ(animator->GetAvatarSetup().avatarRoot, animator->GetGameObject().QueryTransform());
    DestroyActor(animator);
    kinetra::DeleteAvatarConstant(avatar, skeleton.allocator);
}

// IK on layers 0 and 2: "OnAnimatorIK" comes with each, and the bound hips
// are written after the base pass and again after each IK layer (a
// position left in them at each callback is gone by the next one).
TEST_F(AnimatorTest, AHumanoidSendsOnAnimatorIKForEachLayerWithIKAndWritesThePoseAfterEach)
{
    kinetra::memory::ChainedAllocator humanAllocator(kMemAnimation);
    kinetra_test::Humanoid humanoid = kinetra_test::BuildHumanoid(kinetra_test::HumanoidOptions(), humanAllocator);
    // Nodes find their transforms by the hash of their path, so the built skeleton's hips node
    // gets the hash that matches the child created below.
    humanoid.skeleton->m_ID.Get()[humanoid.node[kinetra::kBoneHips]] = ZlibNameHash("Hips");
    m_LayerCount = 3;
    m_ExtraComponents = {MotionReceiver::kClassID};
    m_Controller = MakeController(3, WalkJumpMachine(), HandClip());
    // Layers 0 and 2 get the IK pass and layer 1 does not. The gap shows that callbacks follow the
    // flag and report the real layer index.
    for (uint32_t layer = 0; layer < 3; ++layer)
        m_Controller->GetFields().m_Controller->m_LayerArray[layer]->m_IKPass = layer != 1;
    Animator* animator = MakeAnimator();
    // The hips object has to exist before the avatar is set, because the check below expects the
    // node to be bound by then.
    Transform& hips = TransformOf(MakeChild("Hips", &animator->GetGameObject()));
    animator->SetAvatarConstant(humanoid.avatar);
    ASSERT_TRUE(animator->IsInitialized());
    ASSERT_TRUE(animator->IsHuman());
    EXPECT_EQ(animator->GetLayerCount(), 3);
    EXPECT_TRUE(animator->IsVisible());
    ASSERT_EQ(animator->GetAvatarSetup().skeletonBindings->nodeTransforms[humanoid.node[kinetra::kBoneHips]], &hips);

    const Vector3f left(9, 9, 9);
    std::vector<bool> writtenBefore;
    MotionReceiver::s_Hook = [&](MotionReceiver&, const std::string& name)
    {
        if (name != "OnAnimatorIK")
            return;
        // Each callback notes whether the marker position is gone and then puts it back. The base
        // pass replaces it before layer 0, the write after layer 0 replaces it before layer 2, and
        // the last write explains why the marker is gone after the frame.
        writtenBefore.push_back(hips.GetLocalPosition() != left);
        hips.SetLocalPosition(left);
    };
    hips.SetLocalPosition(left);
    Frame(0.1);
    MotionReceiver::s_Hook = nullptr;
    std::vector<int32_t> layers;
    for (const MotionReceiver::Received& received : MotionReceiver::s_Received)
        if (received.message == "OnAnimatorIK")
            layers.push_back(received.layer);
    EXPECT_EQ(layers, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(writtenBefore, (std::vector<bool>{true, true}));
    EXPECT_NE(hips.GetLocalPosition(), left);
    // The avatar's memory belongs to a local allocator, so the actor that uses it has to go first.
    DestroyActor(animator);
}

// With transform hierarchy the hips, their ancestors and the other human
// bones bind (the first transform of each path); other nodes and every node
// of a generic avatar stay unbound. The bind pose keeps the bound local
// positions and rotations, and writing a pose leaves scale alone.
TEST_F(AnimatorTest, SkeletonTransformsBindTheHumanBonesAndTheHipsAncestorsOnly)
{
    kinetra::memory::ChainedAllocator humanAllocator(kMemAnimation);
    kinetra_test::Humanoid humanoid = kinetra_test::BuildHumanoid(kinetra_test::HumanoidOptions(), humanAllocator);
    const int32_t hipsNode = humanoid.node[kinetra::kBoneHips], spineNode = humanoid.node[kinetra::kBoneSpine];
    const int32_t fingerNode = humanoid.leftPhalanx[0];
    uint32_t* ids = humanoid.skeleton->m_ID.Get();
    // The other ids are hashes of paths relative to the body. Node 0 is the body itself, as the
    // binding check below confirms.
    ids[0] = 0;
    ids[hipsNode] = ZlibNameHash("Hips");
    ids[spineNode] = ZlibNameHash("Hips/Spine");
    ids[fingerNode] = ZlibNameHash("Finger");
    GameObject* body = MakeGameObject("Body");
    m_Objects.push_back(body);
    GameObject* hips = MakeChild("Hips", body);
    GameObject* spine = MakeChild("Spine", hips);
    // This child matches the finger node's path, so the null entry expected for it later comes
    // from the choice of bones and not from a missing object.
    MakeChild("Finger", body);
    TransformOf(hips).SetLocalPosition(Vector3f(1, 2, 3));
    TransformOf(hips).SetLocalScale(Vector3f(2, 2, 2));

    kinetra_test::CountingAllocator allocator;
    // The generic avatar shares the humanoid's skeleton and ids but has no human part, so the
    // paths would match and still nothing may bind.
    kinetra::AvatarConstant* generic = kinetra::NewAvatarConstant(humanoid.skeleton, nullptr, nullptr, nullptr, nullptr,
                                                                  -1, kinetra::xform(), humanAllocator);
    SkeletonTransformBindings* none = BindSkeletonTransforms(TransformOf(body), *generic, allocator);
    EXPECT_EQ(none->flags, 0);
    EXPECT_EQ(std::count(none->nodeTransforms, none->nodeTransforms + none->nodeCount, nullptr), none->nodeCount);
    DestroySkeletonTransformBindings(none, allocator);

    SkeletonTransformBindings* bound = BindSkeletonTransforms(TransformOf(body), *humanoid.avatar, allocator);
    ASSERT_EQ(bound->nodeCount, humanoid.skeleton->m_NodeCount);
    EXPECT_EQ(bound->flags, 3);
    EXPECT_EQ(bound->rootInstanceID, body->GetInstanceID());
    EXPECT_EQ(bound->nodeTransforms[0], &TransformOf(body));
    EXPECT_EQ(bound->nodeTransforms[hipsNode], &TransformOf(hips));
    EXPECT_EQ(bound->nodeTransforms[spineNode], &TransformOf(spine));
    EXPECT_EQ(bound->nodeTransforms[fingerNode], nullptr);
    // Three entries are filled: the body, the hips and the spine.
    EXPECT_EQ(std::count(bound->nodeTransforms, bound->nodeTransforms + bound->nodeCount, nullptr),
              bound->nodeCount - 3);
    // The bind pose takes the hips' position, but its scale stays 1 although the transform's scale
    // is 2.
    kinetra::xform& hipsPose = bound->pose->m_X.Get()[hipsNode];
    EXPECT_EQ(hipsPose.t.z, 3.0f);
    EXPECT_EQ(hipsPose.s.x, 1.0f);

    // From node 1 on: the root keeps its place, the hips keep their scale.
    TransformOf(body).SetLocalPosition(Vector3f(7, 0, 0));
    hipsPose.t = kinetra::float3{4, 5, 6, 0};
    WriteSkeletonPoseToTransforms(*bound, *bound->pose, 1);
    EXPECT_EQ(TransformOf(body).GetLocalPosition(), Vector3f(7, 0, 0));
    EXPECT_EQ(TransformOf(hips).GetLocalPosition(), Vector3f(4, 5, 6));
    EXPECT_EQ(TransformOf(hips).GetLocalScale(), Vector3f(2, 2, 2));

    // Destroying a bound object clears its entry, so a later pose write has no dangling pointer to
    // follow.
    DestroyObjectImmediate(spine);
    EXPECT_EQ(bound->nodeTransforms[spineNode], nullptr);
    DestroySkeletonTransformBindings(bound, allocator);
    kinetra::DeleteAvatarConstant(generic, humanAllocator);
    // Both bindings came from the counting allocator, so a balance of 0 shows that destroying them
    // returned every block.
    EXPECT_EQ(allocator.live, 0);
}

} // namespace
} // namespace animation_test

namespace animation_test
{
namespace
{

TEST_F(AnimatorTest, SetBoolReachesEveryControllerPlayableOfAGraphAndTheOthersOnlyTheFirst)
{
    Animator* animator = MakeAnimator();
    AnimationMixerPlayable* mixer = Node<AnimationMixerPlayable>();
    ::AnimatorControllerPlayable* first = Node<::AnimatorControllerPlayable>();
    ::AnimatorControllerPlayable* second = Node<::AnimatorControllerPlayable>();
    for (::AnimatorControllerPlayable* playable : {first, second})
    {
        playable->SetController(m_Controller);
        ConnectPlayables(playable, mixer, 0, -1);
    }
    animator->Play(mixer, nullptr);
    // Binds the new graph without running a frame, so the list of controller playables can be
    // checked and the parameters used straight away.
    ASSERT_TRUE(animator->EnsureInitialized());
    ASSERT_EQ(animator->GetControllerPlayables().size(), 2u);

    EXPECT_EQ(animator->SetBool(kSpare, true), kParameterDone);
    bool value = false;
    EXPECT_EQ(first->GetBool(kSpare, value), kParameterDone);
    EXPECT_TRUE(value);
    EXPECT_EQ(second->GetBool(kSpare, value), kParameterDone);
    EXPECT_TRUE(value);

    // Only the first playable is reset, so the second still holds the true that SetBool gave to
    // both.
    EXPECT_EQ(animator->ResetTrigger(kSpare), kParameterDone);
    EXPECT_EQ(first->GetBool(kSpare, value), kParameterDone);
    EXPECT_FALSE(value);
    EXPECT_EQ(second->GetBool(kSpare, value), kParameterDone);
    EXPECT_TRUE(value);
    EXPECT_EQ(animator->SetTrigger(kJump), kParameterDone);
    EXPECT_EQ(second->GetBool(kJump, value), kParameterDone);
    EXPECT_FALSE(value);
    // The codes of both playables come back together.
    EXPECT_EQ(animator->SetBool(kSpeed, true), kParameterWrongType);
    Frame(0.1);
    DestroyActor(animator);
}

TEST_F(AnimatorTest, ACallbackThatClearsTheAnimatorMidPassEndsItsPassSafely)
{
    m_FirstClip = RootMotionClip(1.0f);
    m_ApplyRootMotion = true;
    m_ExtraComponents = {MotionReceiver::kClassID};
    Animator* animator = MakeAnimator();
    int clears = 0;
    MotionReceiver::s_Hook = [&](MotionReceiver&, const std::string&)
    {
        // Clearing releases what the running pass works on, while that pass is still on the stack.
        animator->Clear();
        ++clears;
    };
    // The rest of the evaluation pass skips it; the write pass binds it again.
    Frame(0.1);
    // The callback came once: after the Animator is bound again, it is not evaluated a second time
    // within the same frame.
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(animator->IsInitialized());
    MotionReceiver::s_Hook = nullptr;
    Frame(0.1);
    EXPECT_TRUE(animator->IsInitialized());
}

} // namespace
} // namespace animation_test

namespace animation_test
{
namespace
{

// A graph played from a callback inside a stage replaces the own controller
// playable while the stage's lists still name it; it goes once no pass can
// reach it, and the Animator plays the new graph from the next frame.
TEST_F(AnimatorTest, PlayingAGraphFromInsideAStageKeepsTheReplacedPlayableUntilNoPassReachesIt)
{
    m_ExtraComponents = {MotionReceiver::kClassID};
    Animator* first = MakeAnimator(Animator::kCullNone, Animator::kUpdateNormal, false, nullptr, "First");
    // Only the first Animator gets the receiver. The second shares the stage with it and shows
    // that other Animators are not disturbed by the switch.
    m_ExtraComponents = {};
    Animator* second = MakeAnimator(Animator::kCullNone, Animator::kUpdateNormal, false, nullptr, "Second");
    AnimationClipPlayable* clip = Node<AnimationClipPlayable>();
    clip->SetClip(HandClip());
    MotionReceiver::s_Hook = [&](MotionReceiver&, const std::string&)
    {
        // The callback may arrive again, and by then the own playable is gone, so the new graph is
        // played only once.
        if (first->GetOwnPlayable() != nullptr)
            first->Play(clip, nullptr);
    };
    Frame(0.1);
    MotionReceiver::s_Hook = nullptr;
    // As soon as the frame is over the replaced playable is no longer reachable through the
    // Animator, and neither is its controller.
    EXPECT_EQ(first->GetOwnPlayable(), nullptr);
    EXPECT_EQ(first->GetRuntimeAnimatorController(), nullptr);
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.1);
    EXPECT_EQ(first->GetActivePlayable(), clip);
    EXPECT_TRUE(first->IsInitialized());
    EXPECT_GT(Hand(second).GetLocalPosition().x, 0.0f);
}

} // namespace
} // namespace animation_test
