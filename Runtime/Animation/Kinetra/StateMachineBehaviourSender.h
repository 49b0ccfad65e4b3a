#pragma once

// Messages from the state machines to the script behaviours filed under a
// state or a sub state machine: the method comes from the behaviour script's
// method cache, the behaviours from the controller's behaviour table.

#include "Runtime/Animation/Kinetra/ControllerConstant.h"
#include "Runtime/Mono/MonoScriptCache.h"

#include <cstdint>

class Object;

namespace kinetra
{

class StateMachineGraph;

enum StateMachineMessage : uint32_t
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
};

// What the controller playable tells the sender, in this slot order.
class IStateMachineBehaviourSender
{
public:
    // True while the playable holds its controller memory.
    virtual bool HasMemory() const = 0;
    // The playable's second state flag: state machine messages are sent
    // while destinations are resolved only when it is set.
    virtual bool GetSecondStateFlag() const = 0;
    virtual const BehaviourReference* GetBehaviours(uint32_t& count) const = 0;
    // Null when the controller has none.
    virtual const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

// Embedded in the controller playable: the animator (first argument of every
// message, context of its logs), the playable whose handle a longer method
// receives, and the playable's sender interface.
struct StateMachineBehaviourSender
{
    ::Object* m_Owner = nullptr;
    StateMachineGraph* m_ControllerPlayable = nullptr;
    IStateMachineBehaviourSender* m_Sender = nullptr;
};

// The 36-byte value that describes a state to scripts; its third word is the
// state's full path id.
struct StateInfoValue
{
    uint32_t m_Words[9] = {};
};
static_assert(sizeof(StateInfoValue) == 36);

// True when at least one behaviour method ran without a script exception.
bool SendStateMessage(const StateMachineBehaviourSender& sender, const StateInfoValue& stateInfo, int32_t layer,
                      uint32_t message);
bool SendStateMachineMessage(const StateMachineBehaviourSender& sender, uint32_t stateMachineID, int32_t layer,
                             uint32_t message);

// The script method cache slot of a message, or -1 for an unknown id.
int32_t StateMachineMessageSlot(uint32_t message);
// The signature checkers of the seven messages, in slot order, from the
// animator's class initialization; set before the runtime starts. Without
// them every method is accepted.
void SetStateMachineBehaviourCheckers(const ScriptMethodChecker (&checkers)[7]);
// Registers the method names of cache slots 22 to 28; the runtime's start-up
// calls it once.
void RegisterStateMachineBehaviourMethods();

} // namespace kinetra
