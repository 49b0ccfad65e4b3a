/*
 * Plays a state on the playable graph: sets blend weights and clip parameters, advances normalized
 * time and attaches clips to mixer inputs. UpdateState calls EvaluateState first, because it needs
 * the duration to turn the time step into normalized time and then reads back the weights just
 * written. The current flag picks both the mixer and the matching fields in memory and output, so
 * the same code serves the current and the next state. The last input of a state's mixer is
 * reserved for a captured pose, and the clips sit before it.
 */
#include "Runtime/Animation/Kinetra/StateMachine.h"

#include "Runtime/Objects/PPtr.h"

#include <cmath>
#include <limits>

namespace kinetra
{

namespace
{
// Input 0 (current) or 1 (next) of the motion set's state mixer.
PlayableRef StatePlayable(const StateMachineOutput& output, uint32_t motionSet, bool current)
{
    // Callers take null as a sign to skip the graph work only, so durations and times still
    // advance without a graph or mixers.
    if (output.m_StateMixers == nullptr || output.m_Graph == nullptr)
        return nullptr;
    return output.m_Graph->GetInput(output.m_StateMixers[motionSet], current ? 0 : 1);
}

// The weight with which a motion set counts for the duration; without a
// weight table only motion set 0 counts.
float MotionSetTimingWeight(const StateMachineInput& input, uint32_t motionSet)
{
    if (input.m_MotionSetWeights == nullptr)
        return motionSet == 0 ? 1.0f : 0.0f;
    return input.m_MotionSetWeights[motionSet];
}
} // namespace

// Writes weights and parameters for the state's leaves and returns its duration, blended over the
// motion sets. A return of 0 means that there was nothing to time; UpdateState replaces it.
float EvaluateState(const StateConstant& state, StateMachineOutput& output, BlendTreeWorkspaceSet& workspaceSet,
                    const ValueArrayConstant* valueConstant, const StateMachineInput& input, bool current)
{
    bool mirror = state.m_Mirror;
    // The constant supplies the starting value, and a parameter is consulted only if its id is not
    // 0.
    if (state.m_MirrorParamID != 0)
        ReadBoolParameter(valueConstant, input.m_Values, state.m_MirrorParamID, mirror);
    float cycle = state.m_CycleOffset;
    if (state.m_CycleOffsetParamID != 0)
        ReadFloatParameter(valueConstant, input.m_Values, state.m_CycleOffsetParamID, cycle);
    // Clamped to 0..1, so 1.3 becomes 1 and -0.2 becomes 0. The comparisons are ordered so that
    // NaN also ends up as 0.
    cycle = cycle > 1 ? 1 : (cycle > 0 ? cycle : 0);
    // A mirrored state is shifted by half a cycle. With a state offset of 0.25 and a leaf offset
    // of 0.1, a mirrored state passes on 0.85 and an unmirrored one 0.35.
    const float half = mirror ? 0.5f : 0.0f;
    uint32_t motionSets = state.m_BlendTreeConstantIndexArray.size();
    if (motionSets == 0)
        return 0;
    // The workspace arrays are indexed by motion set below, so a state that lists more sets than
    // the workspace holds is cut to the workspace's count.
    motionSets = motionSets < workspaceSet.m_MotionSetCount ? motionSets : workspaceSet.m_MotionSetCount;
    StateMachineGraph* graph = output.m_Graph;
    float duration = 0;
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        const PlayableRef mixer = StatePlayable(output, i, current);
        if (mixer != nullptr)
        {
            const int32_t inputs = graph->GetInputCount(mixer);
            // Cleared before the tree is evaluated, so an input that is no longer among the leaves
            // drops to 0 instead of keeping its last weight. This also covers a motion set without
            // a tree.
            for (int32_t j = 0; j < inputs; ++j)
                graph->SetInputWeight(mixer, j, 0);
        }
        const BlendTreeConstant* tree = GetStateBlendTreeConstant(state, i);
        if (tree == nullptr)
            continue;
        BlendTreeInput& treeInput = *workspaceSet.m_Inputs[i];
        BlendTreeOutput& treeOutput = *workspaceSet.m_Outputs[i];
        treeInput.m_ValueConstant = valueConstant;
        treeInput.m_Values = input.m_Values;
        EvaluateBlendTree(*tree, treeInput, treeOutput, *workspaceSet.m_Workspaces[i], input.m_Clips);
        // The leaf list ends at m_LeafCount or at the first entry with clip id -1, whichever comes
        // first.
        if (mixer != nullptr)
            for (uint32_t l = 0; l < treeOutput.m_LeafCount && treeOutput.m_Leaves[l].m_ClipID != -1; ++l)
            {
                const BlendTreeLeafEntry& leaf = treeOutput.m_Leaves[l];
                graph->SetInputWeight(mixer, leaf.m_InputIndex, leaf.m_Weight);
                ClipPlayableParameters* parameters =
                    graph->GetClipParameters(graph->GetInput(mixer, leaf.m_InputIndex));
                if (parameters == nullptr)
                    continue;
                parameters->m_Speed = state.m_Speed * leaf.m_SpeedFactor;
                // Two mirrors cancel: a mirrored leaf in a mirrored state plays unmirrored.
                parameters->m_Mirror = mirror != leaf.m_Mirror;
                parameters->m_CycleOffset = half + (cycle + leaf.m_CycleOffset);
                parameters->m_StateNameID = state.m_NameID;
                parameters->m_StatePathID = state.m_PathID;
                parameters->m_StateFullPathID = state.m_FullPathID;
                parameters->m_StateTagID = state.m_TagID;
                parameters->m_Loop = state.m_Loop;
            }
        // Motion sets above with a tree hide this one by their weights.
        float visible = 1;
        // Runs from the top set down to i + 1. Example with two sets: set 1 has weight 0.25, so
        // set 0 is visible at 0.75; with durations 2 and 4 and weight 1 for set 0, the result is
        // 0.75 * 2 + 0.25 * 4 = 2.5.
        for (uint32_t u = motionSets; u-- > i + 1;)
            if (GetStateBlendTreeConstant(state, u) != nullptr)
                visible -= visible * MotionSetTimingWeight(input, u);
        duration += visible * treeOutput.m_Duration * MotionSetTimingWeight(input, i);
    }
    return duration;
}

// Moves one state forward by the input's time step, in normalized time where 1 is one full pass.
// With jump the stored time is taken as the starting point and not advanced by the step.
void UpdateState(const ValueArrayConstant* valueConstant, const StateConstant& state, const StateMachineInput& input,
                 StateMachineMemory& memory, StateMachineOutput& output, BlendTreeWorkspaceSet& workspaceSet,
                 bool current, bool jump)
{
    // Bound by reference, so the writes below land directly in the fields of the chosen state.
    float& storedTime = current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    float& storedDuration = current ? memory.m_CurrentStateDuration : memory.m_NextStateDuration;
    float& storedModifier = current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier;
    uint32_t& flagTarget = current ? output.m_CurrentStateFlags : output.m_NextStateFlags;

    float d = EvaluateState(state, output, workspaceSet, valueConstant, input, current);
    // The duration is a divisor below; a state without motion counts as 1 long, so its time still
    // runs and exit times can be reached.
    if (d == 0)
        d = 1;
    float modifier = 1;
    if (state.m_SpeedParamID != 0)
        ReadFloatParameter(valueConstant, input.m_Values, state.m_SpeedParamID, modifier);
    storedModifier = modifier;
    // The state's own speed enters by magnitude, as its sign reaches the clips through m_Speed in
    // EvaluateState; a negative modifier or input speed does run time backwards. With d = 2, state
    // speed -1, modifier 2, input speed 1 and a step of 0.1, s is 2, the duration 1 and delta 0.1.
    // At s = 0 the duration is infinite and delta is 0.
    const float s = modifier * std::fabs(state.m_Speed) * input.m_Speed;
    const float duration = s == 0 ? std::numeric_limits<float>::infinity() : d / std::fabs(s);
    storedDuration = duration;
    const float delta = s * input.m_TimeStep / d;

    GotoStateInfo* info = input.m_GotoStateInfo;
    float time;
    // A pending start, such as EvaluateTransitions leaves behind. The state begins at the
    // requested time plus the time already spent past the exit: 0.2 + 0.05 / 0.5 = 0.3. An
    // infinite duration makes the second term 0. The flag and the extra time are cleared so that
    // they apply once.
    if (memory.m_ActiveGotoState && info != nullptr && info->m_StateID == 0)
    {
        time = info->m_NormalizedTime + info->m_TimePastExit / duration;
        // Placed one step back, so the span from previous to current time is a normal delta and
        // not the whole jump.
        storedTime = time - delta;
        memory.m_ActiveGotoState = false;
        info->m_TimePastExit = 0;
    }
    else if (jump)
    {
        const float pastExit = info != nullptr ? info->m_TimePastExit : 0;
        time = storedTime + pastExit / duration;
        storedTime = time - delta;
        if (info != nullptr)
            info->m_TimePastExit = 0;
    }
    else
        time = storedTime + delta;
    // Read after the branches, since two of them rewrite storedTime, and before the new time is
    // stored at the end.
    const float previous = storedTime;

    StateMachineGraph* graph = output.m_Graph;
    const uint32_t firstEvalFlags = input.m_FirstEval == 1 ? kStateEventEntered : kStateEventPlaying;
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        const PlayableRef mixer = StatePlayable(output, i, current);
        if (mixer != nullptr)
        {
            const int32_t n = graph->GetInputCount(mixer);
            bool weighted = false;
            // The loop stops short of the last input, the pose slot; a mixer with one input has no
            // clip inputs to visit.
            if (GetStateBlendTreeConstant(state, i) != nullptr && n != 1)
                for (int32_t j = 0; j < n - 1; ++j)
                {
                    const PlayableRef clip = graph->GetInput(mixer, j);
                    const float w = graph->GetInputWeight(mixer, j);
                    // Recorded before the checks below, so a weighted input counts even if it has
                    // no clip motion.
                    weighted = weighted || w > 0;
                    float length = 0;
                    if (clip == nullptr || !graph->GetClipMotion(clip, length))
                        continue;
                    // Flags that are already set are kept; only a weighted clip without flags gets
                    // them.
                    if (graph->GetStateEventFlags(clip) == kStateEventNone && w > 0)
                        graph->SetStateEventFlags(clip, firstEvalFlags);
                    ClipPlayableParameters* parameters = graph->GetClipParameters(clip);
                    if (parameters == nullptr)
                        continue;
                    parameters->m_IKOnFeet = state.m_IKOnFeet;
                    // Normalized time is scaled to the clip's own length without wrapping: 1.5 on
                    // a clip of length 2 gives 3.
                    parameters->m_CurrentTime = time * length;
                    parameters->m_PreviousTime = previous * length;
                    parameters->m_StateMachineMemory = &memory;
                    parameters->m_FirstEval = input.m_FirstEval;
                    parameters->m_WriteDefaults = state.m_WriteDefaultValues;
                    parameters->m_NormalizedTime = time;
                    parameters->m_StateDuration = duration;
                    parameters->m_StateSpeed = state.m_Speed;
                    parameters->m_SpeedModifier = modifier;
                }
            if (n > 0)
            {
                // The pose slot is silent as soon as a clip has weight or the state writes
                // defaults.
                if (weighted || state.m_WriteDefaultValues)
                    graph->SetInputWeight(mixer, n - 1, 0);
                else
                {
                    // Nothing weighted: the state holds the pose it found.
                    graph->SetInputWeight(mixer, n - 1, 1);
                    graph->SetPoseCapture(graph->GetInput(mixer, n - 1));
                }
            }
        }
        // An entered flag set earlier, as EvaluateTransitions does for the next state, is not
        // overwritten.
        if (flagTarget == kStateEventNone)
            flagTarget = firstEvalFlags;
    }
    storedTime = time;
}

// Hands clips to mixer inputs in node order, counting only nodes that have a clip. The
// m_InputIndex of the leaves in EvaluateState addresses the same inputs, so both have to count
// alike.
void BindStateClips(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                    const StateMachineMemory& memory, bool current)
{
    const uint32_t stateIndex = current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
    if (stateIndex >= constant.m_StateConstantArray.size())
        return;
    const StateConstant& state = *constant.m_StateConstantArray[stateIndex];
    StateMachineGraph* graph = output.m_Graph;
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        const PlayableRef mixer = StatePlayable(output, i, current);
        const BlendTreeConstant* tree = GetStateBlendTreeConstant(state, i);
        if (tree == nullptr || mixer == nullptr)
            continue;
        const int32_t n = graph->GetInputCount(mixer);
        int32_t j = 0;
        for (const OffsetPtr<BlendTreeNodeConstant>& node : tree->m_NodeArray)
        {
            if (node->m_ClipID == kNoClip)
                continue;
            ::Object* clip = nullptr;
            // A clip id beyond the table leaves clip null instead of reading past the end.
            if (input.m_Clips != nullptr && node->m_ClipID < input.m_Clips->m_Count)
                clip = input.m_Clips->m_Entries[node->m_ClipID].m_Clip;
            if (clip != nullptr && input.m_ClipOverrides != nullptr)
            {
                // Overrides are matched by the original's instance id, and the first match ends
                // the search. If its replacement cannot be resolved, the original clip stays.
                const InstanceID id = clip->GetInstanceID();
                for (uint32_t o = 0; o < input.m_ClipOverrides->m_Count; ++o)
                    if (input.m_ClipOverrides->m_Entries[o].m_OriginalClip == id)
                    {
                        if (::Object* replacement =
                                PPtr<::Object>(input.m_ClipOverrides->m_Entries[o].m_OverrideClip).Dereference())
                            clip = replacement;
                        break;
                    }
            }
            // j advances even when no clip was found, which keeps later clips on their own inputs:
            // for clip nodes A, missing, B, clip B goes to input 2.
            if (clip != nullptr && j < n)
                graph->SetClip(graph->GetInput(mixer, j), clip);
            ++j;
        }
        // Surplus inputs lose the clips of an earlier state. With five inputs and two clip nodes,
        // inputs 2 and 3 are emptied and input 4, the pose slot, is left alone.
        for (; j < n - 1; ++j)
            graph->RemoveClip(graph->GetInput(mixer, j));
    }
}

} // namespace kinetra
