/*
 * Advances one state machine by a time step and writes the result into its memory and the weights
 * of its playable mixers. Each motion set has a mixer with the current state on input 0, the next
 * state on input 1 and a spare on input 2, which trades places with input 0 when a transition is
 * interrupted. An evaluation first tidies up after a finished transition, then updates the current
 * state, looks for a requested or firing transition, and finally blends towards the next state.
 * When a transition completes, only the memory switches to the new state; the mixer inputs are
 * rearranged at the start of the next evaluation.
 */
#include "Runtime/Animation/Kinetra/StateMachine.h"

#include <limits>

namespace kinetra
{

namespace
{
PlayableRef StateMixer(const StateMachineOutput& output, uint32_t motionSet)
{
    return output.m_StateMixers != nullptr ? output.m_StateMixers[motionSet] : nullptr;
}

// These numbers are also the columns of the table in GetInterruptionPassIndex and the source kinds
// worked out in EvaluateStateMachine, so the three must change together.
enum PassListKind : int32_t
{
    kAnyStateList = 0,
    kCurrentStateList = 1,
    kNextStateList = 2,
};

// The state indices are used unchecked, so the next state's list may be asked for only while
// m_NextStateIndex is valid.
const BlobArray<OffsetPtr<TransitionConstant>>& PassTransitionList(int32_t kind, const StateMachineConstant& constant,
                                                                   const StateMachineMemory& memory)
{
    if (kind == kCurrentStateList)
        return constant.m_StateConstantArray[memory.m_CurrentStateIndex]->m_TransitionConstantArray;
    if (kind == kNextStateList)
        return constant.m_StateConstantArray[memory.m_NextStateIndex]->m_TransitionConstantArray;
    return constant.m_AnyStateTransitionConstantArray;
}

// The list of pass p when the running transition has the interruption source
// (no running transition: as source).
int32_t PassListKindOf(uint32_t pass, int32_t interruptionSource)
{
    // Any-state transitions come first whatever the interruption source. With
    // kInterruptionDestinationThenSource the order is any state, next state, current state.
    if (pass == 0)
        return kAnyStateList;
    const bool destinationFirst =
        interruptionSource == kInterruptionDestination || interruptionSource == kInterruptionDestinationThenSource;
    if (pass == 1)
        return destinationFirst ? kNextStateList : kCurrentStateList;
    return destinationFirst ? kCurrentStateList : kNextStateList;
}

uint32_t PassCountOf(const TransitionConstant* running)
{
    // With nothing running, the two passes cover the any-state list and the current state's list.
    // A running transition with no interruption source gets 0 passes and cannot be interrupted by
    // them.
    if (running == nullptr)
        return 2;
    switch (running->m_InterruptionSource)
    {
    case kInterruptionSource:
    case kInterruptionDestination:
        return 2;
    case kInterruptionSourceThenDestination:
    case kInterruptionDestinationThenSource:
        return 3;
    default:
        return 0;
    }
}
} // namespace

// Must be asked after any step that can run scripts, because the memory reference held by the
// caller is tied to the controller memory. A missing sender counts as not aborted.
bool IsEvaluationAborted(const StateMachineInput& input)
{
    const StateMachineBehaviourSender* sender = input.m_BehaviourSender;
    return sender != nullptr && sender->m_Sender != nullptr && !sender->m_Sender->HasMemory();
}

uint32_t GetPassTransitionCount(int32_t kind, const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    return PassTransitionList(kind, constant, memory).size();
}

// The inverse of PassListKindOf: given the list a transition came from, it returns the pass that
// visits that list, or -1 if none does. For kInterruptionDestinationThenSource the row is 0, 2, 1,
// so the current state's list is pass 2.
int32_t GetInterruptionPassIndex(int32_t interruptionSource, int32_t sourceKind)
{
    static constexpr int32_t kPasses[4][3] = {{0, 1, -1}, {0, -1, 1}, {0, 1, 2}, {0, 2, 1}};
    if (interruptionSource < kInterruptionSource || interruptionSource > kInterruptionDestinationThenSource ||
        sourceKind < 0 || sourceKind > 2)
        return -1;
    return kPasses[interruptionSource - 1][sourceKind];
}

// Returns the number of inputs with a nonzero weight, though callers only compare it with 0.
// During an interrupted transition input 0 holds a frozen pose instead of a state, so the current
// side simply counts as weighted.
int32_t HasWeightedInputs(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet,
                          bool current)
{
    if (current && memory.m_InInterruptedTransition)
        return 1;
    if (motionSet >= memory.m_MotionSetCount || output.m_Graph == nullptr)
        return 0;
    StateMachineGraph& graph = *output.m_Graph;
    const PlayableRef mixer = StateMixer(output, motionSet);
    const PlayableRef state = mixer != nullptr ? graph.GetInput(mixer, current ? 0 : 1) : nullptr;
    if (state == nullptr)
        return 0;
    int32_t weighted = 0;
    const int32_t n = graph.GetInputCount(state);
    for (int32_t j = 0; j < n; ++j)
        if (graph.GetInputWeight(state, j) != 0)
            ++weighted;
    return weighted;
}

void SendStateEventFlags(uint32_t flags, const StateMachineMemory& memory, const StateMachineOutput& output,
                         bool current)
{
    if (output.m_Graph == nullptr)
        return;
    StateMachineGraph& graph = *output.m_Graph;
    const int32_t port = current ? 0 : 1;
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        const PlayableRef mixer = StateMixer(output, i);
        // A missing mixer or port ends the loop for all later motion sets, while an empty port
        // skips just this one.
        if (mixer == nullptr || graph.GetInputCount(mixer) <= port)
            break;
        const PlayableRef state = graph.GetInput(mixer, port);
        if (state == nullptr)
            continue;
        const int32_t n = graph.GetInputCount(state);
        // Clips without weight have their flags cleared instead: with weights 0.7 and 0, only the
        // first clip receives the event.
        for (int32_t j = 0; j < n; ++j)
            if (const PlayableRef clip = graph.GetInput(state, j))
                graph.SetStateEventFlags(clip, graph.GetInputWeight(state, j) > 0 ? flags : kStateEventNone);
    }
}

namespace
{
void ConnectIfPresent(StateMachineGraph& graph, PlayableRef source, PlayableRef mixer, int32_t input)
{
    if (source != nullptr)
        graph.Connect(source, mixer, 0, input);
}
} // namespace

// Moves the state that was just entered from input 1 to input 0, where the rest of the evaluation
// expects the current state. It reads m_InInterruptedTransition to choose the rearrangement, so
// that flag may be cleared only at the end.
void CleanAfterTransition(StateMachineOutput& output, StateMachineMemory& memory)
{
    if (output.m_Graph != nullptr)
    {
        StateMachineGraph& graph = *output.m_Graph;
        for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
        {
            const PlayableRef mixer = StateMixer(output, i);
            if (mixer == nullptr)
                continue;
            // All three are read before the first Disconnect, which would empty the inputs.
            const PlayableRef in0 = graph.GetInput(mixer, 0);
            const PlayableRef in1 = graph.GetInput(mixer, 1);
            const PlayableRef in2 = graph.GetInput(mixer, 2);
            // After an interruption, input 0 is the frozen pose and input 2 the parked state.
            // Rotating the three puts the entered state on 0, the parked one on 1 and the pose
            // back on the spare input 2.
            if (memory.m_InInterruptedTransition)
            {
                graph.Disconnect(mixer, 0);
                graph.Disconnect(mixer, 1);
                graph.Disconnect(mixer, 2);
                ConnectIfPresent(graph, in1, mixer, 0);
                ConnectIfPresent(graph, in2, mixer, 1);
                ConnectIfPresent(graph, in0, mixer, 2);
            }
            else
            {
                graph.Disconnect(mixer, 0);
                graph.Disconnect(mixer, 1);
                ConnectIfPresent(graph, in1, mixer, 0);
                ConnectIfPresent(graph, in0, mixer, 1);
                if (in0 != nullptr)
                {
                    // The old state's clips let go; its fallback stays.
                    const int32_t n = graph.GetInputCount(in0);
                    // Stops before the last input, which is the fallback.
                    for (int32_t j = 0; j < n - 1; ++j)
                    {
                        graph.SetInputWeight(in0, j, 0);
                        if (const PlayableRef clip = graph.GetInput(in0, j))
                            graph.RemoveClip(clip);
                    }
                }
            }
            graph.SetInputWeight(mixer, 1, 0);
            graph.SetInputWeight(mixer, 2, 0);
        }
    }
    memory.m_CleanAfterTransition = false;
    memory.m_InInterruptedTransition = false;
}

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    output.m_Interrupted = false;
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    if (constant.m_StateConstantArray.empty())
    {
        for (uint32_t i = 0; i < constant.m_MotionSetCount && i < memory.m_MotionSetCount; ++i)
            autoWeights[i] = 0;
        return;
    }
    StateMachineGraph* graph = output.m_Graph;
    BlendTreeWorkspaceSet& treeSet = *workspace.m_BlendTreeWorkspaceSet;
    const ValueArrayConstant* valueConstant = workspace.m_ValueConstant;
    const uint32_t motionSets = memory.m_MotionSetCount;

    output.m_CurrentStateFlags = kStateEventNone;
    output.m_NextStateFlags = kStateEventNone;
    // Last evaluation's events are cleared before the cleanup below moves playables between the
    // ports.
    SendStateEventFlags(kStateEventNone, memory, output, true);
    SendStateEventFlags(kStateEventNone, memory, output, false);
    const float timeStep = input.m_TimeStep;
    const float speed = input.m_Speed;

    // Has to run before binding and weighting, since both treat input 0 as the current state.
    if (memory.m_CleanAfterTransition)
        CleanAfterTransition(output, memory);
    if (HasWeightedInputs(output, memory, 0, true) == 0 || memory.m_ResetPlayableGraph)
        BindStateClips(constant, input, output, memory, true);
    // Weights for a machine at rest; the blend at the end overwrites them while a transition is in
    // progress.
    if (graph != nullptr)
        for (uint32_t i = 0; i < motionSets; ++i)
            if (const PlayableRef mixer = StateMixer(output, i))
            {
                graph->SetInputWeight(mixer, 0, 1);
                graph->SetInputWeight(mixer, 1, 0);
            }
    // Kept from before UpdateState, so that transitions can be tested over the span from this time
    // to the updated one. In an interrupted transition the current state is a frozen pose and is
    // not updated.
    const float previousTime = memory.m_CurrentStatePreviousTime;
    if (!memory.m_InInterruptedTransition)
        UpdateState(valueConstant, *constant.m_StateConstantArray[memory.m_CurrentStateIndex], input, memory, output,
                    treeSet, true, false);

    // Taken before a request or a pass can start a transition, so it separates an interruption
    // from a start at rest.
    const bool wasInTransition = memory.m_InTransition;
    for (uint32_t i = 0; i < motionSets; ++i)
        autoWeights[i] = HasWeightedInputs(output, memory, i, true) != 0 ? 1.0f : 0.0f;
    TransitionResult result;

    bool requestStarted = false;
    GotoStateInfo* info = input.m_GotoStateInfo;
    if (memory.m_ActiveGotoState && info != nullptr)
    {
        const int32_t found = FindStateIndex(constant, info->m_StateID);
        // If the state is not found, m_ActiveGotoState stays set and the request is tried again at
        // the next evaluation.
        if (found >= 0)
        {
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            memory.m_InDynamicTransition = true;
            memory.m_NextStateIndex = static_cast<uint32_t>(found);
            memory.m_TransitionIndex = 0xFFFFFFFFu;
            memory.m_TransitionSourceStateIndex = 0xFFFFFFFFu;
            memory.m_TransitionDuration = info->m_TransitionDuration;
            memory.m_TransitionOffset = info->m_NormalizedTime;
            memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
            memory.m_TransitionTime = info->m_TransitionTime;
            memory.m_FixedTransition = info->m_FixedDuration;
            memory.m_NextStatePreviousTime = info->m_NormalizedTime + info->m_TransitionTime;
            output.m_Interrupted = wasInTransition;
            output.m_NextStateFlags = kStateEventEntered;
            requestStarted = true;
        }
    }

    if (input.m_BehaviourSender == nullptr)
        return;

    const TransitionConstant* running = GetActiveTransitionConstant(constant, memory);
    const uint32_t passCount = PassCountOf(running);
    bool firedInPass = false;
    if (passCount != 0 && !requestStarted && !memory.m_InDynamicTransition)
    {
        // Ordered interruption: only passes up to the running transition's
        // own, and in its own list only the transitions before it.
        uint32_t ownPass = std::numeric_limits<uint32_t>::max();
        int32_t sourceKind = 0;
        const uint32_t runningIndex = memory.m_TransitionIndex;
        // Only an ordered transition that was already running limits the passes; otherwise ownPass
        // keeps its maximum and every pass up to passCount is open.
        if (running != nullptr && wasInTransition && running->m_OrderedInterruption)
        {
            sourceKind = memory.m_TransitionSourceStateIndex == 0xFFFFFFFFu                  ? 0
                         : memory.m_TransitionSourceStateIndex == memory.m_CurrentStateIndex ? 1
                                                                                             : 2;
            // A result of -1 becomes the largest unsigned value, which again means no limit.
            ownPass = static_cast<uint32_t>(GetInterruptionPassIndex(running->m_InterruptionSource, sourceKind));
        }
        const int32_t interruptionSource = running != nullptr ? running->m_InterruptionSource : kInterruptionSource;
        for (uint32_t pass = 0; pass < passCount; ++pass)
        {
            if (pass > ownPass)
                break;
            const int32_t kind = PassListKindOf(pass, interruptionSource);
            const BlobArray<OffsetPtr<TransitionConstant>>& list = PassTransitionList(kind, constant, memory);
            uint32_t count = list.size();
            // If the running transition is number 2 in its list, just 0 and 1 are tried, so it can
            // neither restart itself nor lose to a later one. Source kind 2 is exempt because the
            // index counts in the source state's list, which need not be the present next state's.
            if (pass == ownPass && sourceKind != 2 && runningIndex < count)
                count = runningIndex;
            TransitionTimes times;
            times.m_Values = input.m_Values;
            int32_t source;
            if (kind == kNextStateList)
            {
                times.m_Time = memory.m_NextStatePreviousTime;
                // The next state is updated only further down, so its earlier time is worked back
                // from the stored one. Time 0.5, step 0.1, speed 1 and duration 2 give 0.45.
                times.m_PreviousTime = times.m_Time - timeStep * speed / memory.m_NextStateDuration;
                source = static_cast<int32_t>(memory.m_NextStateIndex);
            }
            else
            {
                times.m_Time = memory.m_CurrentStatePreviousTime;
                times.m_PreviousTime = previousTime;
                // Converted to unsigned, -1 is the 0xFFFFFFFF that marks an any-state source
                // above.
                source = kind == kCurrentStateList ? static_cast<int32_t>(memory.m_CurrentStateIndex) : -1;
            }
            const bool fired = EvaluateTransitions(list.data(), count, times, result, valueConstant, constant, input,
                                                   output, memory, workspace, source);
            // Scripts may have run during the pass; once the controller memory is gone, memory
            // must not be touched again.
            if (IsEvaluationAborted(input))
                return;
            output.m_Interrupted = wasInTransition && fired;
            firedInPass = fired;
            if (fired || memory.m_InDynamicTransition)
                break;
        }
    }

    if (output.m_Interrupted)
    {
        // A second interruption finds the pose already on input 0, so swapping again would bring
        // the parked state back. It only requests a fresh capture below.
        if (!memory.m_InInterruptedTransition && graph != nullptr)
        {
            // The blend as it stood becomes a frozen pose on input 0; the
            // old current state's mixer is parked on input 2.
            for (uint32_t i = 0; i < motionSets; ++i)
                if (const PlayableRef mixer = StateMixer(output, i))
                {
                    const PlayableRef in0 = graph->GetInput(mixer, 0);
                    const PlayableRef in2 = graph->GetInput(mixer, 2);
                    graph->Disconnect(mixer, 0);
                    graph->Disconnect(mixer, 2);
                    ConnectIfPresent(*graph, in2, mixer, 0);
                    ConnectIfPresent(*graph, in0, mixer, 2);
                }
        }
        memory.m_InInterruptedTransition = true;
        if (graph != nullptr)
            for (uint32_t i = 0; i < motionSets; ++i)
                if (const PlayableRef mixer = StateMixer(output, i))
                    if (const PlayableRef pose = graph->GetInput(mixer, 0))
                        graph->SetPoseCapture(pose);
    }

    if (!memory.m_InTransition)
        return;
    const bool startedThisFrame = firedInPass || requestStarted;
    // Otherwise the next state's clips are still on input 1 from the evaluation that started the
    // transition.
    if (startedThisFrame || memory.m_ResetPlayableGraph)
        BindStateClips(constant, input, output, memory, false);

    const bool fixed = memory.m_FixedTransition || (running != nullptr && running->m_HasFixedDuration);
    // Transition time is a fraction of the transition's duration, which is in seconds when fixed
    // and otherwise in lengths of the current state. With step 0.1, speed 1, state length 2 and
    // duration 0.25, the fraction grows by 0.4 when fixed and by 0.2 when not. A zero state length
    // is replaced by 1 to avoid dividing by it.
    const float unit = fixed ? 1.0f : (memory.m_CurrentStateDuration == 0 ? 1.0f : memory.m_CurrentStateDuration);
    // A transition that fired in this evaluation advances only by its overshoot, not by the whole
    // step.
    const float step = result.m_Fired ? 0.0f : timeStep * speed / unit;
    // For a fixed duration the overshoot is scaled by the state length: 0.05 of a state of length
    // 2 becomes 0.1. An infinite length would yield infinity or NaN, hence the 1.
    const float overshootScale = !fixed ? 1.0f
                                        : (memory.m_CurrentStateDuration == std::numeric_limits<float>::infinity()
                                               ? 1.0f
                                               : memory.m_CurrentStateDuration);
    const float d = memory.m_TransitionDuration;
    // A zero duration adds 1, which completes the transition in this same evaluation.
    memory.m_TransitionTime += d == 0 ? 1.0f : (step + result.m_Overshoot * overshootScale) / d;

    const StateConstant& next = *constant.m_StateConstantArray[memory.m_NextStateIndex];
    UpdateState(valueConstant, next, input, memory, output, treeSet, false, requestStarted);
    output.m_IKOnFeet = output.m_IKOnFeet || next.m_IKOnFeet;
    // Sent after binding and updating, because SendStateEventFlags picks the clips by their
    // weights.
    if (startedThisFrame)
        SendStateEventFlags(kStateEventEntered, memory, output, false);

    const float t = memory.m_TransitionTime;
    const float c = t > 1 ? 1.0f : (t > 0 ? t : 0.0f);
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        // If only one side has motion, the mixer gives that side full weight and the fade goes
        // into the auto weight instead. At c = 0.3, a lone current state gets mixer weights 1 and
        // 0 with auto weight 0.7, and a lone next state gets 0 and 1 with 0.3. If both or neither
        // have motion, the auto weight set earlier stands.
        const bool currentWeighted = HasWeightedInputs(output, memory, i, true) != 0;
        const bool nextWeighted = HasWeightedInputs(output, memory, i, false) != 0;
        float f = c;
        if (currentWeighted && !nextWeighted)
        {
            f = 0;
            autoWeights[i] = 1 - c;
        }
        else if (!currentWeighted && nextWeighted)
        {
            f = 1;
            autoWeights[i] = c;
        }
        if (graph != nullptr)
            if (const PlayableRef mixer = StateMixer(output, i))
            {
                graph->SetInputWeight(mixer, 0, 1 - f);
                graph->SetInputWeight(mixer, 1, f);
            }
    }

    if (memory.m_TransitionTime >= 1)
    {
        // The exit fields and the leave event must come before the copies below, while the memory
        // and input 0 still belong to the state being left.
        memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
        memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
        output.m_CurrentStateFlags = kStateEventLeft;
        SendStateEventFlags(kStateEventLeft, memory, output, true);
        memory.m_InTransition = false;
        memory.m_TransitionTime = 0;
        memory.m_TransitionIndex = 0xFFFFFFFFu;
        memory.m_TransitionSourceStateIndex = 0xFFFFFFFFu;
        memory.m_TransitionOffset = 0;
        memory.m_InDynamicTransition = false;
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
        // Leaves the playables in place so the weights just set still apply to this frame.
        // m_InInterruptedTransition also stays as it is, since CleanAfterTransition needs it.
        memory.m_CleanAfterTransition = true;
    }
}

} // namespace kinetra
