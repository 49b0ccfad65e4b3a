/*
 * Builds a controller over two in-memory clips, hands it to a controller node and steps that node
 * through frames without an Animator. A test calls MakeController first, then Play, which points
 * the fixture's info at the controller's clip bindings, then Frame as often as it likes. Frame
 * prepares, evaluates and finishes in that order. The frame counter, clock, default values and
 * output belong to the fixture, so they carry on from frame to frame.
 */
#pragma once

// A controller of built state machines over two in-memory clips, played by a
// controller node, and one frame of it as the Animator runs one.

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Kinetra/Tests/Support/StateMachineBuilders.h"
#include "Runtime/Animation/Tests/AnimationPlayableTestSupport.h"
#include "Runtime/Animation/Tests/ControllerTestSupport.h"

#include <vector>

namespace animation_test
{

// MakeController declares the types behind these ids: kSpeed and kCurveDriven are floats, kJump
// and kSpare triggers, kCount an int. A machine passed in place of the default can use only these
// parameters.
constexpr uint32_t kSpeed = 55;
constexpr uint32_t kJump = 56;
constexpr uint32_t kSpare = 57;
constexpr uint32_t kCurveDriven = 5;
constexpr uint32_t kCount = 58;

// State 0 plays clip 0 (whose constant curve drives parameter 5) and goes to
// state 1 on the jump trigger; state 1 blends clips 0 and 1 by the speed.
inline kinetra_test::MachineSpec WalkJumpMachine()
{
    using namespace kinetra_test;
    MachineSpec machine;
    StateSpec idle;
    idle.nameID = 10;
    idle.pathID = 11;
    idle.fullPathID = 12;
    idle.trees = {BlendTreeSpec{{LeafSpec(0)}}};
    TransitionSpec jump;
    jump.destination = 1;
    jump.conditions = {{kinetra::kConditionIf, kJump, 0}};
    idle.transitions = {jump};
    StateSpec moving;
    moving.nameID = 20;
    moving.pathID = 21;
    moving.fullPathID = 22;
    // The blend is node 0, so its children {1, 2} are the two leaves listed after it, with
    // thresholds 0 and 1. The default speed of 0.5 falls midway between them.
    moving.trees = {BlendTreeSpec{{Blend1dSpec(kSpeed, {1, 2}, {0, 1}), LeafSpec(0), LeafSpec(1)}}};
    // The list order gives the state indices, so the jump's destination of 1 means moving. That
    // state is given no transition, so the machine stays there.
    machine.states = {idle, moving};
    return machine;
}

class ControllerPlayableTest : public PlayableNodeTest
{
protected:
    void TearDown() override
    {
        // Null when the test never called Play.
        if (m_Defaults != nullptr)
            kinetra::DeleteValueArray(m_Defaults, allocator);
        PlayableNodeTest::TearDown();
    }

    // A controller of machineCount copies of the machine, one layer each;
    // firstClip, when given, stands for clip 0.
    AnimatorController* MakeController(uint32_t machineCount = 1,
                                       const kinetra_test::MachineSpec& machine = WalkJumpMachine(),
                                       AnimationClip* firstClip = nullptr)
    {
        AnimatorController* controller = NewTestController("Walker");
        // The parameter defaults to 0 and the curve holds 0.75, so a test can tell which of the
        // two it reads. With a firstClip, that clip decides whether parameter 5 is driven at all.
        clips[0] = firstClip != nullptr ? firstClip : MakeClip({FieldCurve(95, 0, kCurveDriven)}, 0, {0.75f});
        clips[1] = MakeClip({FieldCurve(114, 1, 23)}, 1);
        std::vector<kinetra_test::MachineSpec> machines(machineCount, machine);
        kinetra::AnimatorControllerFields& fields = controller->GetFields();
        fields.m_Controller = kinetra_test::BuildMachineController(machines,
                                                                   {{kSpeed, kinetra::kFloatType, 0.5f},
                                                                    {kJump, kinetra::kTriggerType, 0},
                                                                    {kSpare, kinetra::kTriggerType, 0},
                                                                    {kCurveDriven, kinetra::kFloatType, 0},
                                                                    {kCount, kinetra::kIntType, 0}},
                                                                   fields.m_Allocator);
        // The order must match the clip indices of the leaves: LeafSpec(0) means the first entry,
        // LeafSpec(1) the second.
        fields.m_AnimationClips = {{clips[0]->GetInstanceID()}, {clips[1]->GetInstanceID()}};
        // Comes last because the fields are filled in by hand; the constant and the clip list must
        // both be in place by now.
        controller->AwakeAfterLoad(0);
        return controller;
    }

    AnimatorControllerPlayable* Play(AnimatorController* controller)
    {
        AnimatorControllerPlayable* playable = Node<AnimatorControllerPlayable>();
        playable->SetController(controller);
        const kinetra::ClipBindingSet* set = controller->GetClipSetBindings()->setConstant;
        info.valueConstant = set->m_BoundValues;
        // Made for the first controller played and then kept, so a second controller in the same
        // test has to bind the same values.
        if (m_Defaults == nullptr)
            m_Defaults = kinetra::NewValueArray(set->m_BoundValues, allocator);
        info.defaultValues = m_Defaults;
        info.clipCurveMaps = set->m_Clips;
        info.clipCurveMapCount = set->m_ClipCount;
        return playable;
    }

    // The main thread's part of a frame: the state machines, then the
    // preparation of the evaluation.
    void Prepare(AnimatorControllerPlayable* playable, float delta)
    {
        FrameData frame;
        // The first frame has number 1. With deltas 0.5 and 0.25 the frames run from 0 to 0.5 and
        // from 0.5 to 0.75.
        frame.frameCounter = ++m_Counter;
        frame.lastTime = m_Time;
        m_Time += delta;
        frame.time = m_Time;
        playable->PrepareFrame(frame);
        AllocateTreeEvaluationMemory(playable, info);
        playable->PrepareEvaluation(info, nullptr);
    }

    // The evaluation job's part.
    void Evaluate(AnimatorControllerPlayable* playable, EvaluationOutput& output) const
    {
        ClearEvaluationOutput(info, EvaluationInput(), output);
        playable->EvaluateAnimation(info, EvaluationInput(), output);
        FinishEvaluationOutput(info, EvaluationInput(), output);
    }

    // One frame as the Animator runs it: prepare, evaluate, finish.
    void Frame(AnimatorControllerPlayable* playable, float delta)
    {
        Prepare(playable, delta);
        // Fetched once and reused; Evaluate clears it before each evaluation, so nothing is left
        // over from the previous frame.
        if (m_Output == nullptr)
            m_Output = &Output();
        Evaluate(playable, *m_Output);
        playable->FinishFrame();
    }

    // Lists the animation nodes below root, parents before their children and root itself left
    // out: inputs A and B, with C under A, give A, C, B. An input without an animation node is
    // skipped, and a node reachable by two ways appears twice.
    static std::vector<AnimationPlayable*> InternalNodes(Playable* root)
    {
        std::vector<AnimationPlayable*> found;
        for (int32_t i = 0; i < root->GetInputCount(); ++i)
            if (AnimationPlayable* input = FindAnimationInput(root, i))
            {
                found.push_back(input);
                for (AnimationPlayable* below : InternalNodes(input))
                    found.push_back(below);
            }
        return found;
    }

    // The clips of the latest MakeController call, null before it.
    AnimationClip* clips[2] = {};

private:
    kinetra::ValueArray* m_Defaults = nullptr;
    EvaluationOutput* m_Output = nullptr;
    uint32_t m_Counter = 0;
    double m_Time = 0;
};

} // namespace animation_test
