/*
 * Runs controller playables frame by frame on small hand-made controllers and checks the node
 * graph, weights, parameters, state queries and clip events that come out. Play builds the graph
 * from the controller's constant, so changes to the constant go in before it, or need a reset
 * afterwards. Parameters and goto requests are only stored when set; the next Frame acts on them,
 * and state info, weights and event ranges are read after that. The event tests at the end add a
 * two-state machine and compare the fired events as a list of short texts.
 */
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/Tests/ControllerPlayableTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace animation_test
{
namespace
{

// Looks at the graph before a frame has run. Under the layer mixer sits a state mixer with three
// inputs: slot 0 for the current state, which already has the full weight, slot 1 for the next
// state, and a pose node in slot 2.
TEST_F(ControllerPlayableTest, TheInternalGraphHasOneStateMixerPerLayerOverPausedClips)
{
    AnimatorControllerPlayable* playable = Play(MakeController());
    AnimationLayerMixerPlayable* layers = playable->GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->GetInputCount(), 1);
    AnimationMixerPlayable* state = playable->GetStateMixer(0, 0);
    ASSERT_EQ(FindAnimationInput(layers, 0), state);
    ASSERT_EQ(state->GetInputCount(), 3);
    const float weights[] = {1, 0, 0};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Playable::GetInputWeight(state, i), weights[i]);
    EXPECT_EQ(FindAnimationInput(state, 2)->GetNodeType(), kAnimationNodePose);
    // The largest tree has three nodes.
    for (int32_t slot : {0, 1})
    {
        AnimationPlayable* mixer = FindAnimationInput(state, slot);
        // Three clips, enough for the largest tree, and the pose node last. Both slots are built
        // to that size, so a state with the largest tree fits in either.
        ASSERT_EQ(mixer->GetInputCount(), 4);
        for (int32_t k = 0; k < 3; ++k)
        {
            AnimationPlayable* clip = FindAnimationInput(mixer, k);
            EXPECT_EQ(clip->GetNodeType(), kAnimationNodeClip);
            EXPECT_EQ(clip->GetPlayState(), kPlayStatePaused);
            EXPECT_EQ(Playable::GetInputWeight(mixer, k), 0.0f);
        }
        EXPECT_EQ(FindAnimationInput(mixer, 3)->GetNodeType(), kAnimationNodePose);
        EXPECT_EQ(Playable::GetInputWeight(mixer, 3), 0.0f);
    }
    EXPECT_EQ(playable->GetRestrictions(), 7);
    for (AnimationPlayable* node : InternalNodes(playable))
        EXPECT_EQ(node->GetRestrictions(), 7) << node->GetAnimationTypeName();
}

// Layer numbers and mixer inputs part ways once a layer has no machine. With layer 1 left out,
// layer 2 sits on input 1; GetLayerInput translates and gives -1 for a layer without an input.
TEST_F(ControllerPlayableTest, LayersWithoutAStateMachineGetNothingAndLayerZeroAlwaysWeighsOne)
{
    AnimatorController* controller = MakeController(3);
    kinetra::ControllerConstant& constant = *controller->GetFields().m_Controller;
    // Set before Play, because the inputs are laid out when the graph is built. The index 9 names
    // none of the state machines.
    constant.m_LayerArray[1]->m_StateMachineIndex = 9;
    constant.m_LayerArray[2]->m_LayerBlendingMode = kinetra::kLayerBlendingAdditive;
    AnimatorControllerPlayable* playable = Play(controller);
    AnimationLayerMixerPlayable* layers = playable->GetLayerMixer();
    ASSERT_EQ(layers->GetInputCount(), 2);
    EXPECT_EQ(playable->GetLayerInput(1), -1);
    EXPECT_EQ(playable->GetLayerInput(2), 1);
    // Layer 0's 0.25 is there to be ignored: its input still ends at 1, while layer 2's 0.5
    // arrives at input 1.
    playable->GetControllerMemory()->m_LayerWeights[0] = 0.25f;
    playable->GetControllerMemory()->m_LayerWeights[2] = 0.5f;
    Frame(playable, 0.1f);
    EXPECT_EQ(Playable::GetInputWeight(layers, 0), 1.0f);
    EXPECT_EQ(Playable::GetInputWeight(layers, 1), 0.5f);
    EXPECT_FALSE(layers->GetLayerSettings(0).additive);
    EXPECT_TRUE(layers->GetLayerSettings(1).additive);
    // Compared by address: the layer settings point at the mask inside the constant and hold no
    // copy, so the constant has to outlive their use.
    EXPECT_EQ(layers->GetLayerSettings(1).bodyMask, &constant.m_LayerArray[2]->m_BodyMask);

    // The layer naming no state machine answers as having none.
    AnimatorStateInfo info;
    EXPECT_FALSE(playable->IsInTransition(1));
    EXPECT_FALSE(playable->GetStateInfo(1, 0, info));
    LogCollector log;
    EXPECT_FALSE(playable->GotoState(22, 1, 0, 0, 0));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Animator.GotoState: Cannot find statemachine");
}

TEST_F(ControllerPlayableTest, AMotionSetIndexOutOfRangeGivesTheLayerNoStateMixer)
{
    AnimatorController* controller = MakeController(2);
    // The state machine index stays as it was; only the motion set is out of range. The layer
    // still ends up with no input and no state info, while layer 0 goes on working.
    controller->GetFields().m_Controller->m_LayerArray[1]->m_StateMachineMotionSetIndex = 4;
    AnimatorControllerPlayable* playable = Play(controller);
    EXPECT_EQ(playable->GetLayerMixer()->GetInputCount(), 1);
    EXPECT_EQ(playable->GetLayerInput(1), -1);
    Frame(playable, 0.1f);
    AnimatorStateInfo info;
    EXPECT_FALSE(playable->GetStateInfo(1, 0, info));
    EXPECT_TRUE(playable->GetStateInfo(0, 0, info));
}

TEST_F(ControllerPlayableTest, ReleaseResourcesDropsTheControllerAndEmptiesEveryInput)
{
    AnimatorControllerPlayable* playable = Play(MakeController());
    EXPECT_TRUE(playable->HasNoScriptCallbacks());
    Frame(playable, 0.1f);
    playable->ReleaseResources();
    EXPECT_EQ(playable->GetController(), nullptr);
    EXPECT_FALSE(playable->IsBound());
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
        EXPECT_EQ(playable->Inputs()[static_cast<size_t>(i)].playable, nullptr);
    EXPECT_FALSE(playable->HasNoScriptCallbacks());
}

TEST_F(ControllerPlayableTest, ParameterOperationsReturnTheirResultBits)
{
    AnimatorControllerPlayable* unbound = Node<AnimatorControllerPlayable>();
    // The start values differ from what a failed read must leave. Finding 0 or false afterwards
    // shows that the getters write their output even when they fail.
    float f = 3;
    int32_t n = 3;
    bool b = true;
    EXPECT_EQ(unbound->GetFloat(kSpeed, f), kParameterNotBound);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(unbound->SetBool(kJump, true), kParameterNotBound);
    EXPECT_EQ(unbound->GetBool(kJump, b), kParameterNotBound);
    EXPECT_FALSE(b);

    AnimatorControllerPlayable* playable = Play(MakeController());
    struct Case
    {
        const char* name;
        std::function<int32_t()> call;
        int32_t expected;
    };
    // The order of rows and reads counts: the rows that succeed leave values behind, and the reads
    // after the loop expect Jump to be true and the integer to be 4. The first row succeeds
    // because a trigger accepts bool calls.
    const Case cases[] = {
        {"set trigger as bool", [&] { return playable->SetBool(kJump, true); }, kParameterDone},
        {"set float on trigger", [&] { return playable->SetFloat(kJump, 1); }, kParameterWrongType},
        {"set unknown", [&] { return playable->SetBool(999, true); }, kParameterNotFound},
        {"set curve driven", [&] { return playable->SetFloat(kCurveDriven, 2); }, kParameterCurveDriven},
        {"set integer", [&] { return playable->SetInteger(kCount, 4); }, kParameterDone},
        {"set integer on float", [&] { return playable->SetInteger(kSpeed, 4); }, kParameterWrongType},
        {"reset trigger", [&] { return playable->ResetTrigger(kSpare); }, kParameterDone},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.call(), test.expected) << test.name;
    EXPECT_EQ(playable->GetBool(kJump, b), kParameterDone);
    EXPECT_TRUE(b);
    EXPECT_EQ(playable->GetInteger(kCount, n), kParameterDone);
    EXPECT_EQ(n, 4);
    f = 9;
    EXPECT_EQ(playable->GetFloat(kJump, f), kParameterWrongType);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(playable->GetFloat(kCurveDriven, f), kParameterDone);
    // No frame has run, so there is no curve value yet, and the refused 2 was not stored.
    EXPECT_EQ(f, 0.0f);
}

TEST_F(ControllerPlayableTest, ACurveDrivenParameterReadsTheCurveOfTheLastEvaluation)
{
    AnimatorControllerPlayable* playable = Play(MakeController());
    // Evaluates the clips once. Before a frame the same read gives 0, as the parameter test shows;
    // after it, the parameter has the curve's 0.75.
    Frame(playable, 0.1f);
    float f = 0;
    EXPECT_EQ(playable->GetFloat(kCurveDriven, f), kParameterDone);
    EXPECT_FLOAT_EQ(f, 0.75f);
}

TEST_F(ControllerPlayableTest, AConsumedTriggerResetsAndAnUnusedOneStays)
{
    AnimatorControllerPlayable* playable = Play(MakeController());
    Frame(playable, 0.1f);
    // Both triggers are set before the same frame, but only Jump is a condition of the transition
    // taken, so only Jump is used up.
    playable->SetTrigger(kJump);
    playable->SetTrigger(kSpare);
    Frame(playable, 0.1f);
    bool jump = true;
    bool spare = false;
    playable->GetBool(kJump, jump);
    playable->GetBool(kSpare, spare);
    EXPECT_FALSE(jump);
    EXPECT_TRUE(spare);
    AnimatorStateInfo info;
    ASSERT_TRUE(playable->GetStateInfo(0, 0, info));
    EXPECT_EQ(info.values[kStateInfoFullPathHash], 22);
}

TEST_F(ControllerPlayableTest, GotoStateFindsTheLayerRequestsAndIsCarriedOutByTheNextUpdate)
{
    AnimatorControllerPlayable* playable = Play(MakeController());
    Frame(playable, 0.1f);
    {
        LogCollector log;
        // With layer -1, GotoState looks for the layer that has the state. The hash 12345 matches
        // nothing, so the layer stays -1 and the second message follows from the first.
        EXPECT_FALSE(playable->GotoState(12345, -1, 0, 0, 0));
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Animator.GotoState: State could not be found",
                                                            "Invalid Layer Index '-1'"}));
    }
    const kinetra::StateMachineMemory& memory = *playable->GetControllerMemory()->m_StateMachineMemory[0];
    // The hash 12 is the current state's own full path. With negative infinity as the time, the
    // call succeeds but leaves no request for the next update.
    EXPECT_TRUE(playable->GotoState(12, -1, -std::numeric_limits<float>::infinity(), 0, 0));
    EXPECT_FALSE(memory.m_ActiveGotoState);

    // The hash 21 is the second state's path. The request keeps the hash it was given, and the
    // name hash 20 read after the frame shows that it led to that state.
    EXPECT_TRUE(playable->GotoState(21, -1, 0, 0, 0));
    EXPECT_TRUE(memory.m_ActiveGotoState);
    EXPECT_EQ(playable->GetControllerInput()->m_GotoStateInfos[0].m_StateID, 21u);
    Frame(playable, 0.1f);
    EXPECT_FALSE(memory.m_ActiveGotoState);
    AnimatorStateInfo info;
    ASSERT_TRUE(playable->GetStateInfo(0, 0, info));
    EXPECT_EQ(info.values[kStateInfoNameHash], 20);
}

TEST_F(ControllerPlayableTest, StateInfoOfTheNextStateOnlyInATransition)
{
    AnimatorControllerPlayable* playable = Play(MakeController());
    Frame(playable, 0.25f);
    AnimatorStateInfo info;
    // A marker: a query that fails must leave the record as it was. Index 1 asks for the next
    // state, which exists only in a transition, and 3 is refused as well.
    info.values[0] = -7;
    EXPECT_FALSE(playable->GetStateInfo(0, 1, info));
    EXPECT_FALSE(playable->GetStateInfo(0, 3, info));
    EXPECT_EQ(info.values[0], -7);
    ASSERT_TRUE(playable->GetStateInfo(0, 0, info));
    EXPECT_EQ(info.values[kStateInfoNameHash], 10);
    EXPECT_EQ(info.values[kStateInfoPathHash], 11);
    EXPECT_EQ(info.values[kStateInfoFullPathHash], 12);
    EXPECT_FLOAT_EQ(GetStateInfoFloat(info, kStateInfoSpeed), 1.0f);
    EXPECT_GT(GetStateInfoFloat(info, kStateInfoNormalizedTime), 0.0f);
    EXPECT_FALSE(playable->IsInTransition(0));
    LogCollector log;
    EXPECT_FALSE(playable->IsInTransition(3));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Invalid Layer Index '3'"}));
}

TEST_F(ControllerPlayableTest, FirstEvalWaitsForAMovingFrameAndAdvancesAtTheFinish)
{
    AnimatorControllerPlayable* playable = Play(MakeController());
    Frame(playable, 0.0f);
    EXPECT_EQ(playable->GetControllerMemory()->m_FirstEval, 0u);
    // Prepare and finish are called one by one because the value moves at both: 0 after the
    // zero-length frame, 1 once a frame of 0.1 is prepared, 2 when it is finished.
    FrameData frame;
    frame.frameCounter = 100;
    frame.time = 0.1;
    playable->PrepareFrame(frame);
    EXPECT_EQ(playable->GetControllerMemory()->m_FirstEval, 1u);
    playable->FinishFrame();
    EXPECT_EQ(playable->GetControllerMemory()->m_FirstEval, 2u);
}

TEST_F(ControllerPlayableTest, AnInvalidControllerWarnsOncePerRebindAndBuildsNothing)
{
    AnimatorController* controller = NewTestController("Broken");
    LogCollector log;
    AnimatorControllerPlayable* playable = Node<AnimatorControllerPlayable>();
    playable->SetController(controller);
    // SetController has already warned once; the explicit rebind tries again, which makes two
    // messages.
    playable->Rebind();
    const std::string warning = "The Animator Controller (Broken) you have used is not valid. Animations will not play";
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{warning, warning}));
    EXPECT_FALSE(playable->IsBound());
    EXPECT_EQ(playable->GetInputCount(), 0);
    EXPECT_EQ(playable->GetLayerCount(), 0);
    AnimatorStateInfo info;
    EXPECT_FALSE(playable->GetStateInfo(0, 0, info));
    EXPECT_FALSE(playable->GotoState(0, 0, 0, 0, 0));
}

TEST_F(ControllerPlayableTest, AStateMachineWithMoreMotionSetsThanLayersIsNotPlayed)
{
    AnimatorController* controller = MakeController();
    // With a single layer, this count has to be refused before anything is built; mixers made for
    // 0x7FFFFFF motion sets would be an enormous graph.
    controller->GetFields().m_Controller->m_StateMachineArray[0]->m_MotionSetCount = 0x7FFFFFF;
    LogCollector log;
    AnimatorControllerPlayable* playable = Play(controller);
    EXPECT_FALSE(playable->IsBound());
    EXPECT_EQ(playable->GetInputCount(), 0);
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{
                  "The Animator Controller (Walker) you have used is not valid. Animations will not play"}));
}

TEST_F(ControllerPlayableTest, TheNodeReportsItsControllerClipsAndUsersAndRebindsOnANewConstant)
{
    AnimatorController* controller = MakeController();
    AnimatorControllerPlayable* playable = Play(controller);
    AnimationMixerPlayable* root = Node<AnimationMixerPlayable>();
    ASSERT_TRUE(ConnectPlayables(playable, root, 0, -1));
    std::vector<AnimatorControllerPlayable*> controllers;
    // Asked of the root mixer and not of the playable, so the answers also show that the
    // collection goes down through the inputs. Each clip is listed once.
    root->CollectControllerPlayables(controllers);
    EXPECT_EQ(controllers, (std::vector<AnimatorControllerPlayable*>{playable}));
    std::vector<AnimationClip*> played;
    root->CollectAnimationClips(played);
    EXPECT_EQ(played, (std::vector<AnimationClip*>{clips[0], clips[1]}));
    EXPECT_EQ(playable->GetPlayedAsset(), controller);
    MotionUser* user = static_cast<MotionUser*>(
        MakeGameObject("User", {MotionUser::kClassID})->QueryComponentExactClassID(MotionUser::kClassID));
    root->LinkDependencies(user->users);
    EXPECT_EQ(controller->GetUsers().GetCount(), 1);

    // A rebuilt constant: the next reset rebinds and builds a new graph.
    kinetra::AnimatorControllerFields& fields = controller->GetFields();
    // Two layers instead of one, so the layer counts below tell the new graph from the old one.
    // The reset is called on the root and has to reach the playable through its input.
    fields.m_Controller = kinetra_test::BuildMachineController(
        {WalkJumpMachine(), WalkJumpMachine()}, {{kSpeed, kinetra::kFloatType, 0.5f}}, fields.m_Allocator);
    root->ResetBindings();
    EXPECT_EQ(playable->GetConstant(), fields.m_Controller);
    EXPECT_EQ(playable->GetLayerCount(), 2);
    ASSERT_NE(playable->GetLayerMixer(), nullptr);
    EXPECT_EQ(playable->GetLayerMixer()->GetInputCount(), 2);
    DisconnectPlayableInput(root, 0);
}

TEST_F(ControllerPlayableTest, StateMixersFollowTheRunningTransition)
{
    AnimatorController* controller = MakeController();
    // At 0.5 the transition outlasts the 0.1 frame that starts it, so both state slots can be
    // looked at while it runs.
    controller->GetFields()
        .m_Controller->m_StateMachineArray[0]
        ->m_StateConstantArray[0]
        ->m_TransitionConstantArray[0]
        ->m_TransitionDuration = 0.5f;
    AnimatorControllerPlayable* playable = Play(controller);
    Frame(playable, 0.1f);
    playable->SetTrigger(kJump);
    Frame(playable, 0.1f);
    EXPECT_TRUE(playable->IsInTransition(0));
    AnimationMixerPlayable* state = playable->GetStateMixer(0, 0);
    // Slot 0 is the state being left and slot 1 the one being entered. Together they carry the
    // full weight, compared with a tolerance for rounding.
    EXPECT_NEAR(Playable::GetInputWeight(state, 0) + Playable::GetInputWeight(state, 1), 1.0f, 1e-5f);
    AnimationPlayable* next = FindAnimationInput(state, 1);
    // The blend's two leaves, in leaf order.
    EXPECT_EQ(static_cast<AnimationClipPlayable*>(FindAnimationInput(next, 0))->GetClip(), clips[0]);
    EXPECT_EQ(static_cast<AnimationClipPlayable*>(FindAnimationInput(next, 1))->GetClip(), clips[1]);
    AnimatorStateInfo info;
    ASSERT_TRUE(playable->GetStateInfo(0, 1, info));
    EXPECT_EQ(info.values[kStateInfoNameHash], 20);
}

// Events of the clips that a controller's states play, as the Animator
// collects them after each frame: "frame:clip@time" per event fired, clip A
// the first state's and clip B the second's.
class ControllerEventTest : public ControllerPlayableTest
{
protected:
    // One frame of a scenario: with jump set, the trigger is set first, then the frame of length
    // delta runs.
    struct Step
    {
        float delta;
        bool jump;
    };

    // State A plays clip A and goes to state B (clip B) on the jump trigger
    // over transitionDuration (normalized); both clips loop over one second.
    AnimatorControllerPlayable* PlayTwoStates(float transitionDuration, const std::vector<float>& eventsA,
                                              const std::vector<float>& eventsB)
    {
        using namespace kinetra_test;
        MachineSpec machine;
        StateSpec a;
        a.nameID = 10;
        a.pathID = 11;
        a.fullPathID = 12;
        a.trees = {BlendTreeSpec{{LeafSpec(0)}}};
        TransitionSpec jump;
        jump.destination = 1;
        jump.duration = transitionDuration;
        jump.conditions = {{kinetra::kConditionIf, kJump, 0}};
        a.transitions = {jump};
        StateSpec b;
        b.nameID = 20;
        b.pathID = 21;
        b.fullPathID = 22;
        b.trees = {BlendTreeSpec{{LeafSpec(1)}}};
        machine.states = {a, b};
        AnimatorController* controller =
            MakeController(1, machine, MakeClip({FieldCurve(95, 0, kCurveDriven)}, 0, {0.75f}));
        const std::vector<float>* events[] = {&eventsA, &eventsB};
        for (int i = 0; i < 2; ++i)
        {
            clips[i]->GetMuscleClip()->m_LoopTime = true;
            for (float t : *events[i])
            {
                AnimationEvent event;
                event.time = t;
                event.functionName = "OnEvent";
                clips[i]->m_Events.push_back(event);
            }
        }
        return Play(controller);
    }

    std::vector<std::string> Run(AnimatorControllerPlayable* playable, const std::vector<Step>& steps)
    {
        // The event callback takes a void pointer as its context and its lambda captures nothing,
        // so the list and the prefix travel in this struct.
        struct Visit
        {
            std::vector<std::string>* fired;
            std::string prefix;
        };
        std::vector<std::string> fired;
        for (size_t f = 0; f < steps.size(); ++f)
        {
            if (steps[f].jump)
                playable->SetTrigger(kJump);
            Frame(playable, steps[f].delta);
            std::vector<AnimationEventRange> ranges;
            playable->CollectEventRanges(ranges, 1.0f);
            for (const AnimationEventRange& range : ranges)
            {
                Visit visit{&fired, std::to_string(f) + ":" + (range.clip == clips[0] ? "A" : "B") + "@"};
                // The sign bit of the weight is passed on as a flag. signbit also sees it on -0.0,
                // which a comparison with 0 would miss.
                ForEachEventInRange(
                    *range.clip, std::signbit(range.weight), range.previousTime, range.currentTime,
                    [](AnimationEvent& e, void* context)
                    {
                        Visit& v = *static_cast<Visit*>(context);
                        // "%g" rounds to six significant digits, so the float 0.45f prints as
                        // 0.45, and its longest output for a float fits in 16 chars.
                        char time[16];
                        std::snprintf(time, sizeof time, "%g", e.time);
                        v.fired->push_back(v.prefix + time);
                    },
                    &visit);
            }
        }
        return fired;
    }
};

TEST_F(ControllerEventTest, EventsOfTheStatesClipsFireOncePerCrossing)
{
    struct Case
    {
        const char* name;
        float transitionDuration;
        std::vector<Step> steps;
        std::vector<std::string> fired;
    };
    // A looping A goes from 0 to 0.3 in frame 0 and fires its start, from 0.3 to 0.6 in frame 1
    // and fires 0.45, to 0.9 in frame 2 with nothing to fire, and to 1.2 in frame 3, where the new
    // lap fires the start again.
    const Step t{0.3f, false};
    // Does not use up the start either: after two such frames, A@0 still comes with the first
    // moving one, frame 2.
    const Step zero{0.0f, false};
    const Step jump{0.3f, true};
    const Case cases[] = {
        {"one looping state: its start on the first moving frame, each lap once",
         0.5f,
         {t, t, t, t, t, t, t, t, t},
         {"0:A@0", "1:A@0.45", "3:A@0", "4:A@0.45", "6:A@0", "8:A@0.45"}},
        {"zero-length frames fire nothing, also before the first moving frame",
         0.5f,
         {zero, zero, t, zero, t, zero, t, t},
         {"2:A@0", "4:A@0.45", "7:A@0"}},
        {"a transition: the source plays on until it is left, the destination fires its start once",
         0.5f,
         {t, jump, t, t, t, t, t},
         {"0:A@0", "1:A@0.45", "1:B@0", "2:B@0.25", "3:A@0", "5:B@0", "6:B@0.25"}},
        {"a transition of no duration leaves the source in the frame it fires",
         0.0f,
         {t, t, jump, t, t, t, t},
         {"0:A@0", "1:A@0.45", "2:B@0", "3:B@0.25", "6:B@0"}},
        {"a transition on a zero-length frame: only the destination's start",
         0.0f,
         {t, {0.0f, true}, zero, t, t},
         {"0:A@0", "1:B@0", "3:B@0.25"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new playable for each case, so time starts at 0 again. Past the start, A's 0.45 and
        // B's 0.25 differ, which keeps the two clips apart in the lists.
        AnimatorControllerPlayable* playable = PlayTwoStates(c.transitionDuration, {0.0f, 0.45f}, {0.0f, 0.25f});
        EXPECT_EQ(Run(playable, c.steps), c.fired);
    }
}

} // namespace
} // namespace animation_test
