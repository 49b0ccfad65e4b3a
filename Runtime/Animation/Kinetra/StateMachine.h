#pragma once

// The state machines of an animator controller, one frame at a time: the
// working records shared by the evaluation, the transition tests and the
// state update, and those three operations. The memory carries everything
// from one frame to the next; outputs and workspaces are made with the
// controller and reused, so a frame allocates nothing.

#include "Runtime/Animation/Kinetra/BlendTree.h"
#include "Runtime/Animation/Kinetra/RuntimeMemory.h"
#include "Runtime/Animation/Kinetra/StateMachineBehaviourSender.h"
#include "Runtime/Animation/Kinetra/StateMachineGraph.h"

namespace kinetra
{

// State event flags handed to clip playables: bit 0 entering, bit 1 leaving,
// bit 2 playing on.
enum StateEventFlags : uint32_t
{
    kStateEventNone = 0x80,
    kStateEventEntered = 0x19,
    kStateEventLeft = 0x1A,
    kStateEventPlaying = 0x1C,
};

// m_TransitionType bits.
enum TransitionTypeBits : uint32_t
{
    kTransitionFired = 1,
    kTransitionThroughEntry = 2,
    kTransitionThroughExit = 4,
};

// The pending play or cross-fade request of one layer.
struct GotoStateInfo
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionTime = 0;
    float m_TimePastExit = 0;
    bool m_FixedDuration = false;
};
static_assert(sizeof(GotoStateInfo) == 24 && alignof(GotoStateInfo) == 4);

struct StateMachineInput
{
    float m_TimeStep = 0;
    const ClipOverrideList* m_ClipOverrides = nullptr;
    const ClipTable* m_Clips = nullptr;
    float m_Speed = 1;
    ValueArray* m_Values = nullptr;
    const float* m_MotionSetWeights = nullptr;
    GotoStateInfo* m_GotoStateInfo = nullptr;
    uint32_t m_FirstEval = 0;
    const StateMachineBehaviourSender* m_BehaviourSender = nullptr;
    int32_t m_Layer = 0;
};

struct alignas(8) StateMachineOutput
{
    bool m_IKOnFeet = false;
    uint32_t m_CurrentStateFlags = kStateEventNone;
    uint32_t m_NextStateFlags = kStateEventNone;
    // One state mixer per motion set, and the graph they belong to; both set
    // by the controller playable.
    PlayableRef* m_StateMixers = nullptr;
    bool m_Interrupted = false;
    StateMachineGraph* m_Graph = nullptr;
};

// Per motion set one blend-tree input, output and workspace.
struct BlendTreeWorkspaceSet
{
    BlendTreeInput** m_Inputs = nullptr;
    BlendTreeOutput** m_Outputs = nullptr;
    BlendTreeWorkspace** m_Workspaces = nullptr;
    uint32_t m_MotionSetCount = 0;
};

struct alignas(8) StateMachineWorkspace
{
    BlendTreeWorkspaceSet* m_BlendTreeWorkspaceSet = nullptr;
    const ValueArrayConstant* m_ValueConstant = nullptr;
    // One byte per bool or trigger value; a set byte means a firing
    // transition used that trigger this frame.
    uint8_t* m_ConsumedTriggers = nullptr;
    uint32_t m_LargestNodeCount = 0;
};

struct ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspaces = nullptr;
    StateMachineOutput** m_StateMachineOutputs = nullptr;
    uint8_t* m_ConsumedTriggers = nullptr;
    uint32_t m_StateMachineCount = 0;
    float* m_MotionSetWeights = nullptr;
};

struct ControllerPlayableInput
{
    float m_Speed = 1;
    uint64_t m_Reserved[2] = {};
    // One per layer; null for none.
    GotoStateInfo* m_GotoStateInfos = nullptr;
};

// The holder of a controller playable's records.
struct AnimatorControllerPlayable
{
    class Memory
    {
    public:
        Memory() = default;
        virtual ~Memory() {}
        Memory(const Memory&) = delete;
        Memory& operator=(const Memory&) = delete;

        // Creates the input, memory and workspace of the constant.
        void Bind(const ControllerConstant& constant, memory::Allocator& allocator);
        // Releases the three records; a blob-form memory is one block.
        void Release(memory::Allocator& allocator);

        ControllerPlayableInput* m_Input = nullptr;
        ControllerMemory* m_ControllerMemory = nullptr;
        ControllerWorkspace* m_Workspace = nullptr;
        bool m_MemoryIsBlob = false;
    };
};

// ---- Working records ----
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id);
const TransitionConstant* GetActiveTransitionConstant(const StateMachineConstant& constant,
                                                      const StateMachineMemory& memory);
const BlendTreeConstant* GetStateBlendTreeConstant(const StateConstant& state, uint32_t motionSet);
// The largest node count of the blend trees of the machine's states.
uint32_t GetLargestBlendTreeNodeCount(const StateMachineConstant& constant);

StateMachineOutput* NewStateMachineOutput(memory::Allocator& allocator);
void DeleteStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);
StateMachineWorkspace* NewStateMachineWorkspace(const StateMachineConstant& constant, uint32_t largestNodeCount,
                                                memory::Allocator& allocator);
void DeleteStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
// For constants allocated piece by piece: each present array, then the record.
void DeleteStateMachineConstant(StateMachineConstant* constant, memory::Allocator& allocator);
void DeleteStateConstant(StateConstant* constant, memory::Allocator& allocator);

ControllerPlayableInput* NewControllerPlayableInput(const ControllerConstant& constant, memory::Allocator& allocator);
void DeleteControllerPlayableInput(ControllerPlayableInput* input, memory::Allocator& allocator);
ControllerWorkspace* NewControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator);
void DeleteControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);

// ---- Transitions and conditions ----
// The normalized times of a list's source, now and before this frame.
struct TransitionTimes
{
    const ValueArray* m_Values = nullptr;
    float m_Time = 0;
    float m_PreviousTime = 0;
};

struct TransitionResult
{
    bool m_Fired = false;
    float m_Overshoot = 0;
};

bool EvaluateTransitions(const OffsetPtr<TransitionConstant>* transitions, uint32_t count, const TransitionTimes& times,
                         TransitionResult& result, const ValueArrayConstant* valueConstant,
                         const StateMachineConstant& constant, const StateMachineInput& input,
                         StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                         int32_t sourceState);
void EvaluateTransition(const TransitionConstant& transition, const TransitionTimes& times, TransitionResult& result,
                        const ValueArrayConstant* valueConstant);
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valueConstant,
                       const ValueArray* values);
bool EvaluateSelectorTransition(const SelectorTransitionConstant& transition, const ValueArrayConstant* valueConstant,
                                const ValueArray* values);
uint32_t ResolveDestinationState(const StateMachineConstant& constant, const ValueArrayConstant* valueConstant,
                                 const ValueArray* values, uint32_t destination, const StateMachineInput& input,
                                 StateMachineMemory& memory, StateMachineWorkspace& workspace);
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                     const ValueArrayConstant* valueConstant, StateMachineWorkspace& workspace);

// ---- State update ----
// The state's blended duration in seconds (0 without motion sets). current
// selects input 0 of each state mixer, else input 1.
float EvaluateState(const StateConstant& state, StateMachineOutput& output, BlendTreeWorkspaceSet& workspaceSet,
                    const ValueArrayConstant* valueConstant, const StateMachineInput& input, bool current);
void UpdateState(const ValueArrayConstant* valueConstant, const StateConstant& state, const StateMachineInput& input,
                 StateMachineMemory& memory, StateMachineOutput& output, BlendTreeWorkspaceSet& workspaceSet,
                 bool current, bool jump);
void BindStateClips(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                    const StateMachineMemory& memory, bool current);

// ---- Evaluation ----
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace);
bool IsEvaluationAborted(const StateMachineInput& input);
// Kind 1 the current state's list, 2 the next state's, else the any-state list.
uint32_t GetPassTransitionCount(int32_t kind, const StateMachineConstant& constant, const StateMachineMemory& memory);
int32_t GetInterruptionPassIndex(int32_t interruptionSource, int32_t sourceKind);
int32_t HasWeightedInputs(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet,
                          bool current);
void SendStateEventFlags(uint32_t flags, const StateMachineMemory& memory, const StateMachineOutput& output,
                         bool current);
void CleanAfterTransition(StateMachineOutput& output, StateMachineMemory& memory);

} // namespace kinetra
