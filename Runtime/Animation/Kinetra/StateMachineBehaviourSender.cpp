/*
 * Delivers state machine messages to the script behaviours filed under a state or sub state
 * machine. The two send functions pack the standard arguments and hand them to one shared loop,
 * which finds the behaviours by key and layer and calls the cached method of each. Message ids,
 * cache slots and method names share one order, so registration and sending agree on which method
 * belongs to which message. The checkers have to be stored before the methods are registered,
 * because registration reads them at that moment.
 */
#include "Runtime/Animation/Kinetra/StateMachineBehaviourSender.h"

#include "Runtime/Animation/Kinetra/StateMachineGraph.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <algorithm>

namespace kinetra
{

namespace
{
// Entry i is the method of cache slot kScriptMethodFirstAnimationSlot + i, so the order must match
// StateMachineMessageSlot. For example, kOnStateIK maps to offset 4 and "OnStateIK" is entry 4.
constexpr const char* kStateMachineMethodNames[7] = {"OnStateEnter",      "OnStateExit", "OnStateUpdate",
                                                     "OnStateMove",       "OnStateIK",   "OnStateMachineEnter",
                                                     "OnStateMachineExit"};
ScriptMethodChecker s_StateMachineCheckers[7] = {};

ScriptingMethodPtr AcceptAnyStateMachineMethod(ScriptingMethodPtr method, ScriptingClassPtr, Object*)
{
    return method;
}

// The common send: prepared holds the standard arguments; a method with
// extendedCount parameters also receives the playable handle.
bool SendToBehaviours(const StateMachineBehaviourSender& sender, uint32_t key, int32_t layer, uint32_t message,
                      const ScriptingArguments& prepared, int32_t extendedCount)
{
    const IStateMachineBehaviourSender* playable = sender.m_Sender;
    if (playable == nullptr)
        return false;
    uint32_t behaviourCount = 0;
    const BehaviourReference* behaviours = playable->GetBehaviours(behaviourCount);
    const StateMachineBehaviourVectorDescription* description = playable->GetBehaviourDescription();
    if (description == nullptr)
        return false;
    const StateRange range = FindBehaviourRange(*description, key, layer);
    const std::vector<uint32_t>& indices = description->m_StateMachineBehaviourIndices;
    PlayableHandleArgument handle;
    bool handleRead = false;
    bool anySucceeded = false;
    // Comparing the distance from the start avoids computing start + count, which could wrap.
    // Start 5 and count 3 visit 5, 6 and 7; a count of 0 visits nothing.
    for (uint32_t i = range.m_StartIndex; i - range.m_StartIndex < range.m_Count; ++i)
    {
        // Tested before each behaviour, since a script called in the previous round may have made
        // the playable give up its controller memory.
        if (!playable->HasMemory())
            break;
        if (i >= indices.size())
            break;
        const uint32_t b = indices[i];
        if (b >= behaviourCount)
            continue;
        MonoBehaviour* behaviour = PPtr<MonoBehaviour>(behaviours[b].m_InstanceID).Dereference();
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            continue;
        const int32_t slot = StateMachineMessageSlot(message);
        if (slot < 0)
        {
            LogMessage(FormatString("Unknow Message ID: %x", message).c_str(), 0, __FILE__, __LINE__,
                       kLogModeWarningWithLocation, sender.m_Owner != nullptr ? sender.m_Owner->GetInstanceID() : 0);
            continue;
        }
        const MonoScriptCache* cache = behaviour->GetScriptCache();
        const ScriptingMethodPtr method = cache != nullptr ? cache->GetMethod(slot) : nullptr;
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation(behaviour->GetInstance(), method);
        // Each call gets its own copy, so the handle appended for one method does not pile up in
        // the arguments of the next.
        invocation.Arguments() = prepared;
        // The count includes the handle: 4 for a state message (owner, info, layer, handle), 3 for
        // a state machine message.
        if (ScriptingMethodGetParamCount(method) == extendedCount)
        {
            // Fetched at most once per send, and only if some method wants it. Without a
            // controller playable the handle stays null.
            if (!handleRead && sender.m_ControllerPlayable != nullptr)
                handle = sender.m_ControllerPlayable->GetPlayableHandle();
            handleRead = true;
            invocation.AddStruct(&handle);
        }
        invocation.objectInstanceID = behaviour->GetInstanceID();
        invocation.logException = true;
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception, false);
        // An exception only keeps this call from counting as a success; the remaining behaviours
        // are still called.
        if (exception == nullptr)
            anySucceeded = true;
    }
    return anySucceeded;
}

// A null wrapper is still added as the first argument, so the later parameters keep their
// positions.
ScriptingObjectPtr OwnerWrapper(const StateMachineBehaviourSender& sender)
{
    return sender.m_Owner != nullptr ? GetOrCreateScriptingWrapper(sender.m_Owner) : nullptr;
}
} // namespace

int32_t StateMachineMessageSlot(uint32_t message)
{
    // Ids are single bits, so a combination such as 3 is unknown and gives -1.
    switch (message)
    {
    case kOnStateEnter:
        return kScriptMethodFirstAnimationSlot;
    case kOnStateExit:
        return kScriptMethodFirstAnimationSlot + 1;
    case kOnStateUpdate:
        return kScriptMethodFirstAnimationSlot + 2;
    case kOnStateMove:
        return kScriptMethodFirstAnimationSlot + 3;
    case kOnStateIK:
        return kScriptMethodFirstAnimationSlot + 4;
    case kOnStateMachineEnter:
        return kScriptMethodFirstAnimationSlot + 5;
    case kOnStateMachineExit:
        return kScriptMethodFirstAnimationSlot + 6;
    default:
        return -1;
    }
}

bool SendStateMessage(const StateMachineBehaviourSender& sender, const StateInfoValue& stateInfo, int32_t layer,
                      uint32_t message)
{
    // Passed by address: the copy lives through every call of the send.
    StateInfoValue info = stateInfo;
    ScriptingArguments prepared;
    prepared.AddObject(OwnerWrapper(sender));
    prepared.AddStruct(&info);
    prepared.AddInt(layer);
    // The third word of the info is the state's full path id, the key its behaviours are filed
    // under.
    return SendToBehaviours(sender, info.m_Words[2], layer, message, prepared, 4);
}

bool SendStateMachineMessage(const StateMachineBehaviourSender& sender, uint32_t stateMachineID, int32_t layer,
                             uint32_t message)
{
    ScriptingArguments prepared;
    prepared.AddObject(OwnerWrapper(sender));
    prepared.AddInt(static_cast<int32_t>(stateMachineID));
    return SendToBehaviours(sender, stateMachineID, layer, message, prepared, 3);
}

void SetStateMachineBehaviourCheckers(const ScriptMethodChecker (&checkers)[7])
{
    for (int i = 0; i < 7; ++i)
        s_StateMachineCheckers[i] = checkers[i];
}

void RegisterStateMachineBehaviourMethods()
{
    // An entry without a checker falls back to the one that returns the method unchanged.
    for (int i = 0; i < 7; ++i)
        RegisterScriptMethod(kScriptMethodFirstAnimationSlot + i,
                             s_StateMachineCheckers[i] != nullptr ? s_StateMachineCheckers[i]
                                                                  : &AcceptAnyStateMachineMethod,
                             kStateMachineMethodNames[i]);
}

} // namespace kinetra
