/*
 * Decides when a state machine starts a transition and which state it leads to.
 * EvaluateTransitions tries a list in order and takes the first entry that fires, then follows its
 * destination through selector nodes until a state is reached. The outcome goes into the state
 * machine memory and the goto info, from which UpdateState starts the next state. Used triggers
 * are only marked in the workspace, and the parameter values stay unchanged. Messages to
 * behaviours can cost the sender its memory, so that is checked again before more is written.
 */
#include "Runtime/Animation/Kinetra/StateMachine.h"

#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"

#include <cmath>
#include <limits>

namespace kinetra
{

// Whatever cannot be evaluated counts as false: missing values, an unknown parameter, an index out
// of range or a mode that does not suit the parameter's type. A transition with such a condition
// cannot fire.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valueConstant,
                       const ValueArray* values)
{
    const uint32_t mode = condition.m_ConditionMode;
    if (mode == 0 || mode == 5 || mode > kConditionNotEqual || values == nullptr)
        return false;
    const int32_t index = LookUpValueIndex(valueConstant, condition.m_EventID);
    if (index < 0)
        return false;
    const ValueConstant& parameter = valueConstant->m_ValueArray[static_cast<uint32_t>(index)];
    const float threshold = condition.m_EventThreshold;
    // A position in the value array of the parameter's own type, not in m_ValueArray, which is why
    // each case checks it against a different size.
    const uint32_t at = parameter.m_Index;
    switch (parameter.m_Type)
    {
    case kBoolType:
    case kTriggerType:
    {
        // Triggers are stored among the bools and read the same way; the threshold plays no part
        // for either.
        if (at >= values->m_BoolValues.size())
            return false;
        const bool value = values->m_BoolValues[at];
        return mode == kConditionIf ? value : (mode == kConditionIfNot ? !value : false);
    }
    case kIntType:
    {
        if (at >= values->m_IntValues.size())
            return false;
        // Compared as float because the threshold is one; integers beyond 16777216 may be rounded
        // by the conversion.
        const float value = static_cast<float>(values->m_IntValues[at]);
        switch (mode)
        {
        case kConditionGreater:
            return value > threshold;
        case kConditionLess:
            return value < threshold;
        case kConditionEquals:
            return value == threshold;
        case kConditionNotEqual:
            return value != threshold;
        default:
            return false;
        }
    }
    case kFloatType:
    {
        if (at >= values->m_FloatValues.size())
            return false;
        const float value = values->m_FloatValues[at];
        // Floats know only greater and less; the equality modes give false.
        return mode == kConditionGreater ? value > threshold : (mode == kConditionLess ? value < threshold : false);
    }
    default:
        return false;
    }
}

namespace
{
// An empty list holds, so callers that must not fire without conditions have to test for that
// themselves.
bool AllConditionsHold(const BlobArray<OffsetPtr<ConditionConstant>>& conditions,
                       const ValueArrayConstant* valueConstant, const ValueArray* values)
{
    for (const OffsetPtr<ConditionConstant>& condition : conditions)
        if (!EvaluateCondition(*condition, valueConstant, values))
            return false;
    return true;
}
} // namespace

// With no conditions this is true, so such a transition works as a default, and entries after it
// in the node's list are not reached.
bool EvaluateSelectorTransition(const SelectorTransitionConstant& transition, const ValueArrayConstant* valueConstant,
                                const ValueArray* values)
{
    return AllConditionsHold(transition.m_ConditionConstantArray, valueConstant, values);
}

// Works in normalized state time. m_Overshoot tells how far past the exit time the step ended, and
// it is meaningful only if m_Fired is still true at the end.
void EvaluateTransition(const TransitionConstant& transition, const TransitionTimes& times, TransitionResult& result,
                        const ValueArrayConstant* valueConstant)
{
    // Without an exit time at least one condition is required; otherwise the transition would fire
    // at once. With an exit time the conditions may be empty.
    result.m_Fired = !transition.m_ConditionConstantArray.empty();
    result.m_Overshoot = 0;
    if (transition.m_HasExitTime)
    {
        result.m_Fired = false;
        const float e = transition.m_ExitTime;
        const float before = times.m_PreviousTime, now = times.m_Time;
        if (e > 1)
        {
            // An exit time above 1 is compared with the total time and is passed once while time
            // runs forward. For 2.5, a step from 2.4 to 2.6 fires with an overshoot of 0.1.
            if (before < e && now >= e)
            {
                result.m_Fired = true;
                result.m_Overshoot = now - e;
            }
        }
        else
        {
            // Integer parts kept as floats: times of any size stay defined.
            const float ib = std::trunc(before), in = std::trunc(now);
            // An exit time up to 1 comes round in each loop. Both times are measured from the loop
            // the step began in, so a step across the loop end still counts: for 0.75, going from
            // 3.7 to 4.1 gives 0.7 and 1.1, and the overshoot is 0.35.
            if (before - ib < e && now - ib >= e)
            {
                result.m_Fired = true;
                result.m_Overshoot = now - ib - e;
            }
            else if (ib != in && before - in < e && now - in >= e)
            {
                // Here the exit time was passed in the loop the step ended in. For 0.1, a step
                // from 3.9 to 4.2 fails the first test with 0.9, but measured from 4 it runs from
                // -0.1 to 0.2 and fires with an overshoot of 0.1.
                result.m_Fired = true;
                result.m_Overshoot = now - in - e;
            }
        }
    }
    // Conditions are tested in the very step that passes the exit time. If they fail then, an exit
    // time up to 1 gets another chance in the next loop.
    if (result.m_Fired)
        result.m_Fired = AllConditionsHold(transition.m_ConditionConstantArray, valueConstant, times.m_Values);
}

// Sets a flag per used trigger and leaves the value itself alone, so conditions evaluated later
// still see the trigger as set.
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                     const ValueArrayConstant* valueConstant, StateMachineWorkspace& workspace)
{
    if (workspace.m_ConsumedTriggers == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant& condition = *conditions[i];
        // Only a condition that needs the trigger set uses it up; a test for its absence does not.
        if (condition.m_ConditionMode != kConditionIf)
            continue;
        const int32_t index = LookUpValueIndex(valueConstant, condition.m_EventID);
        if (index >= 0 && valueConstant->m_ValueArray[static_cast<uint32_t>(index)].m_Type == kTriggerType)
            workspace.m_ConsumedTriggers[valueConstant->m_ValueArray[static_cast<uint32_t>(index)].m_Index] = 1;
    }
}

namespace
{
// Without a sender there is nothing to lose, so the answer is false.
bool SenderLostMemory(const StateMachineInput& input)
{
    const StateMachineBehaviourSender* sender = input.m_BehaviourSender;
    return sender != nullptr && sender->m_Sender != nullptr && !sender->m_Sender->HasMemory();
}
} // namespace

// Follows selector nodes until d is a plain state index. State 0 is returned for every dead end
// and also when the sender has lost its memory, so the caller has to check for the latter itself.
uint32_t ResolveDestinationState(const StateMachineConstant& constant, const ValueArrayConstant* valueConstant,
                                 const ValueArray* values, uint32_t destination, const StateMachineInput& input,
                                 StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    const uint32_t selectorCount = constant.m_SelectorStateConstantArray.size();
    uint32_t d = destination;
    // Nodes that lead to each other would never end: more visits than there
    // are nodes mean a cycle, which resolves like a node whose conditions fail.
    for (uint32_t visits = 0;; ++visits)
    {
        if (SenderLostMemory(input) || d == 0xFFFFFFFFu)
            return 0;
        if (!IsSelectorStateDestination(d))
            return d;
        // The range test protects the array access below.
        if (visits > selectorCount || SelectorStateIndex(d) >= selectorCount)
            return 0;
        const SelectorStateConstant& node = *constant.m_SelectorStateConstantArray[SelectorStateIndex(d)];
        // Added to the type already in memory, so the caller must set its base value before
        // calling.
        memory.m_TransitionType |= node.m_IsEntry ? kTransitionThroughEntry : kTransitionThroughExit;
        const StateMachineBehaviourSender* sender = input.m_BehaviourSender;
        if (sender != nullptr && sender->m_Sender != nullptr && sender->m_Sender->GetSecondStateFlag())
        {
            SendStateMachineMessage(*sender, node.m_FullPathID, input.m_Layer,
                                    node.m_IsEntry ? kOnStateMachineEnter : kOnStateMachineExit);
            // Stops before conditions are evaluated and triggers consumed for a sender that lost
            // its memory during the message.
            if (!sender->m_Sender->HasMemory())
                return 0;
        }
        const SelectorTransitionConstant* taken = nullptr;
        for (const OffsetPtr<SelectorTransitionConstant>& transition : node.m_TransitionConstantArray)
            if (EvaluateSelectorTransition(*transition, valueConstant, values))
            {
                taken = transition.Get();
                break;
            }
        if (taken == nullptr)
            return 0;
        // Triggers are consumed for each selector transition on the way, in addition to those of
        // the transition that fired.
        ConsumeTriggers(taken->m_ConditionConstantArray.data(), taken->m_ConditionConstantArray.size(), valueConstant,
                        workspace);
        d = taken->m_Destination;
    }
}

// Returns true once a transition has been started and recorded. A sourceState of -1 stands for the
// any-state list, since it is stored as 0xFFFFFFFF, which GetActiveTransitionConstant reads that
// way.
bool EvaluateTransitions(const OffsetPtr<TransitionConstant>* transitions, uint32_t count, const TransitionTimes& times,
                         TransitionResult& result, const ValueArrayConstant* valueConstant,
                         const StateMachineConstant& constant, const StateMachineInput& input,
                         StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                         int32_t sourceState)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant& t = *transitions[i];
        EvaluateTransition(t, times, result, valueConstant);
        if (!result.m_Fired)
            continue;
        // Compares the destination as written, before selector nodes are resolved, and applies
        // only while no transition is running. m_Fired is cleared because the caller sees the
        // result.
        if (!t.m_CanTransitionToSelf && !memory.m_InTransition && t.m_DestinationState == memory.m_CurrentStateIndex)
        {
            result.m_Fired = false;
            continue;
        }
        ConsumeTriggers(t.m_ConditionConstantArray.data(), t.m_ConditionConstantArray.size(), valueConstant, workspace);
        memory.m_InTransition = true;
        // Has to come before ResolveDestinationState, which adds its entry and exit bits to this
        // value.
        memory.m_TransitionType = kTransitionFired;
        memory.m_NextStateIndex = ResolveDestinationState(constant, valueConstant, times.m_Values, t.m_DestinationState,
                                                          input, memory, workspace);
        if (SenderLostMemory(input))
            return false;
        memory.m_TransitionIndex = i;
        memory.m_TransitionSourceStateIndex = static_cast<uint32_t>(sourceState);
        memory.m_TransitionDuration = t.m_TransitionDuration;
        memory.m_TransitionOffset = t.m_TransitionOffset;
        memory.m_TransitionTime = 0;
        // With an exit time the start is the exit time itself, not the slightly later time at
        // which the step noticed it.
        memory.m_TransitionStartTime = t.m_HasExitTime ? t.m_ExitTime : times.m_Time;
        // Together with m_StateID 0 in the goto info, this makes UpdateState start the next state
        // at the offset.
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = t.m_HasFixedDuration;
        if (GotoStateInfo* info = input.m_GotoStateInfo)
        {
            info->m_StateID = 0;
            info->m_NormalizedTime = t.m_TransitionOffset;
            // Turns the normalized overshoot into time by the current state's duration: 0.1 of a
            // state lasting 2 gives 0.2, which UpdateState divides by the new state's duration. An
            // infinite duration is taken apart because 0 times infinity is NaN.
            info->m_TimePastExit = memory.m_CurrentStateDuration == std::numeric_limits<float>::infinity()
                                       ? 0
                                       : result.m_Overshoot * memory.m_CurrentStateDuration;
        }
        output.m_NextStateFlags = kStateEventEntered;
        return true;
    }
    return false;
}

} // namespace kinetra
