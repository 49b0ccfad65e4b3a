/*
 * Finds states, transitions and blend trees in a state machine's constant data, and creates and
 * frees the records that evaluation writes into. Creation runs top down: a controller workspace
 * takes its sizes from the constant, then builds one output and one workspace per state machine,
 * and that workspace holds a blend tree input, output and workspace per motion set. Deletion frees
 * the inner records first and loops over the counts stored at creation, so those counts must not
 * change in between. A record must go back to the allocator it came from.
 */
#include "Runtime/Animation/Kinetra/StateMachine.h"

#include <new>

namespace kinetra
{

// Accepts any of a state's three ids. The first match in array order wins, so if states 0 and 3
// share a name id, that id gives 0. Returns -1 when nothing matches.
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id)
{
    const uint32_t count = constant.m_StateConstantArray.size();
    for (uint32_t i = 0; i < count; ++i)
    {
        const StateConstant& state = *constant.m_StateConstantArray[i];
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The transition index alone is ambiguous: it is a position in the list named by the source state
// index. EvaluateTransitions stores both together, and they must be read together. Null means that
// no transition is active or that an index does not fit this constant.
const TransitionConstant* GetActiveTransitionConstant(const StateMachineConstant& constant,
                                                      const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex == 0xFFFFFFFFu)
        return nullptr;
    // A source state index of 0xFFFFFFFF, which is -1 stored as unsigned, selects the any-state
    // list.
    const BlobArray<OffsetPtr<TransitionConstant>>* list = &constant.m_AnyStateTransitionConstantArray;
    if (memory.m_TransitionSourceStateIndex != 0xFFFFFFFFu)
    {
        if (memory.m_TransitionSourceStateIndex >= constant.m_StateConstantArray.size())
            return nullptr;
        list = &constant.m_StateConstantArray[memory.m_TransitionSourceStateIndex]->m_TransitionConstantArray;
    }
    if (memory.m_TransitionIndex >= list->size())
        return nullptr;
    return (*list)[memory.m_TransitionIndex].Get();
}

// Goes from motion set to tree index to tree. A negative index marks a motion set without a tree:
// with indices {0, -1, 1}, motion set 1 gives null and motion set 2 gives the second tree. Callers
// have to expect null.
const BlendTreeConstant* GetStateBlendTreeConstant(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexArray.size())
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || static_cast<uint32_t>(index) >= state.m_BlendTreeConstantArray.size())
        return nullptr;
    return state.m_BlendTreeConstantArray[static_cast<uint32_t>(index)].Get();
}

// The blend tree outputs and workspaces are sized with this maximum, so one set of buffers fits
// whichever state of the machine is evaluated. It is 0 when no state has a tree.
uint32_t GetLargestBlendTreeNodeCount(const StateMachineConstant& constant)
{
    uint32_t largest = 0;
    for (const OffsetPtr<StateConstant>& state : constant.m_StateConstantArray)
        for (uint32_t m = 0; m < state->m_BlendTreeConstantIndexArray.size(); ++m)
            if (const BlendTreeConstant* tree = GetStateBlendTreeConstant(*state, m))
                largest = tree->m_NodeArray.size() > largest ? tree->m_NodeArray.size() : largest;
    return largest;
}

namespace
{
// Constructs the record in place in allocator memory, so it must be freed through the allocator
// and not with delete. The Delete functions here run no destructor, which means that whatever a
// record owns has to be freed by hand before the record.
template <class Record> Record* NewStateMachineRecord(memory::Allocator& allocator)
{
    return new (allocator.Allocate(sizeof(Record), 8)) Record();
}

// count zeroed pointers at alignment 8; null for none.
template <class T> T** NewPointerArray(uint32_t count, memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    T** pointers = static_cast<T**>(allocator.Allocate(sizeof(T*) * count, 8));
    for (uint32_t i = 0; i < count; ++i)
        pointers[i] = nullptr;
    return pointers;
}

// Arrays created for a count of zero are null, and this lets the Delete functions pass them on
// without a test of their own.
void DeallocateIfPresent(void* block, memory::Allocator& allocator)
{
    if (block != nullptr)
        allocator.Deallocate(block);
}

// Frees just the block that holds the elements. Where the elements are offset pointers, the
// objects they lead to are not visited, and m_Data is left as it was, so the list must not be read
// afterwards.
template <class T> void ReleaseConstantArray(BlobArray<T>& list, memory::Allocator& allocator)
{
    DeallocateIfPresent(list.m_Data.Get(), allocator);
}
} // namespace

StateMachineOutput* NewStateMachineOutput(memory::Allocator& allocator)
{
    return NewStateMachineRecord<StateMachineOutput>(allocator);
}

// Frees the record alone; the graph and the state mixers it points to are left untouched.
void DeleteStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    DeallocateIfPresent(output, allocator);
}

// largestNodeCount must cover every tree of this machine, as GetLargestBlendTreeNodeCount computes
// it, because the same buffers are reused from state to state.
StateMachineWorkspace* NewStateMachineWorkspace(const StateMachineConstant& constant, uint32_t largestNodeCount,
                                                memory::Allocator& allocator)
{
    StateMachineWorkspace* workspace = NewStateMachineRecord<StateMachineWorkspace>(allocator);
    workspace->m_LargestNodeCount = largestNodeCount;
    BlendTreeWorkspaceSet* set = NewStateMachineRecord<BlendTreeWorkspaceSet>(allocator);
    const uint32_t n = constant.m_MotionSetCount;
    // The count is kept in the set because deletion no longer sees the constant, and EvaluateState
    // limits its loop with it. For a count of 0 the three arrays are null and the loop below does
    // nothing.
    set->m_MotionSetCount = n;
    set->m_Inputs = NewPointerArray<BlendTreeInput>(n, allocator);
    set->m_Outputs = NewPointerArray<BlendTreeOutput>(n, allocator);
    set->m_Workspaces = NewPointerArray<BlendTreeWorkspace>(n, allocator);
    for (uint32_t i = 0; i < n; ++i)
    {
        set->m_Inputs[i] = NewBlendTreeInput(allocator);
        set->m_Outputs[i] = NewBlendTreeOutput(largestNodeCount, allocator);
        set->m_Workspaces[i] = NewBlendTreeWorkspace(largestNodeCount, allocator);
    }
    workspace->m_BlendTreeWorkspaceSet = set;
    return workspace;
}

void DeleteStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    if (BlendTreeWorkspaceSet* set = workspace->m_BlendTreeWorkspaceSet)
    {
        // The elements go first, since their addresses are lost once the pointer arrays are freed.
        for (uint32_t i = 0; i < set->m_MotionSetCount; ++i)
        {
            DeleteBlendTreeInput(set->m_Inputs[i], allocator);
            DeleteBlendTreeOutput(set->m_Outputs[i], allocator);
            DeleteBlendTreeWorkspace(set->m_Workspaces[i], allocator);
        }
        DeallocateIfPresent(set->m_Inputs, allocator);
        DeallocateIfPresent(set->m_Outputs, allocator);
        DeallocateIfPresent(set->m_Workspaces, allocator);
        allocator.Deallocate(set);
    }
    allocator.Deallocate(workspace);
}

// Frees the three pointer arrays and the record, not the states, transitions and selector nodes
// behind the pointers. Whoever owns those separately has to reach them before this call, for
// example with DeleteStateConstant for the states.
void DeleteStateMachineConstant(StateMachineConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    ReleaseConstantArray(constant->m_StateConstantArray, allocator);
    ReleaseConstantArray(constant->m_AnyStateTransitionConstantArray, allocator);
    ReleaseConstantArray(constant->m_SelectorStateConstantArray, allocator);
    allocator.Deallocate(constant);
}

// Like DeleteStateMachineConstant, this stops at the arrays: transitions and blend trees are not
// freed with the state.
void DeleteStateConstant(StateConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    ReleaseConstantArray(constant->m_TransitionConstantArray, allocator);
    ReleaseConstantArray(constant->m_BlendTreeConstantIndexArray, allocator);
    ReleaseConstantArray(constant->m_BlendTreeConstantArray, allocator);
    allocator.Deallocate(constant);
}

ControllerPlayableInput* NewControllerPlayableInput(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerPlayableInput* input = NewStateMachineRecord<ControllerPlayableInput>(allocator);
    const uint32_t layers = constant.m_LayerArray.size();
    // Without layers no array is made, and Deallocate is skipped for it later.
    if (layers != 0)
    {
        input->m_GotoStateInfos = static_cast<GotoStateInfo*>(allocator.Allocate(sizeof(GotoStateInfo) * layers, 4));
        // Allocate hands out raw memory, so each entry is constructed before anyone reads it.
        for (uint32_t i = 0; i < layers; ++i)
            new (&input->m_GotoStateInfos[i]) GotoStateInfo();
    }
    return input;
}

void DeleteControllerPlayableInput(ControllerPlayableInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    DeallocateIfPresent(input->m_GotoStateInfos, allocator);
    allocator.Deallocate(input);
}

ControllerWorkspace* NewControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerWorkspace* workspace = NewStateMachineRecord<ControllerWorkspace>(allocator);
    const uint32_t n = constant.m_StateMachineArray.size();
    workspace->m_StateMachineCount = n;
    workspace->m_StateMachineWorkspaces = NewPointerArray<StateMachineWorkspace>(n, allocator);
    workspace->m_StateMachineOutputs = NewPointerArray<StateMachineOutput>(n, allocator);
    // There is a single weight array for the whole controller, so it is sized for the widest
    // machine: motion set counts of 1, 3 and 2 give three floats, zeroed at the start.
    uint32_t largestMotionSetCount = 0;
    for (const OffsetPtr<StateMachineConstant>& machine : constant.m_StateMachineArray)
        largestMotionSetCount =
            machine->m_MotionSetCount > largestMotionSetCount ? machine->m_MotionSetCount : largestMotionSetCount;
    if (largestMotionSetCount != 0)
    {
        workspace->m_MotionSetWeights =
            static_cast<float*>(allocator.Allocate(sizeof(float) * largestMotionSetCount, 4));
        for (uint32_t i = 0; i < largestMotionSetCount; ++i)
            workspace->m_MotionSetWeights[i] = 0;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[i];
        workspace->m_StateMachineOutputs[i] = NewStateMachineOutput(allocator);
        workspace->m_StateMachineWorkspaces[i] =
            NewStateMachineWorkspace(machine, GetLargestBlendTreeNodeCount(machine), allocator);
    }
    // Bools are counted along with triggers because ConsumeTriggers indexes the flags by a
    // parameter's m_Index, and both types share one bool array. With two bools and one trigger the
    // trigger can have index 2, so three bytes are needed, not one.
    uint32_t triggers = 0;
    if (const ValueArrayConstant* values = constant.m_Values.Get())
        for (const ValueConstant& value : values->m_ValueArray)
            if (value.m_Type == kTriggerType || value.m_Type == kBoolType)
                ++triggers;
    // With no such parameter the pointer stays null, which ConsumeTriggers tests for.
    if (triggers != 0)
    {
        workspace->m_ConsumedTriggers = static_cast<uint8_t*>(allocator.Allocate(triggers, 1));
        for (uint32_t i = 0; i < triggers; ++i)
            workspace->m_ConsumedTriggers[i] = 0;
    }
    return workspace;
}

void DeleteControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // Both pointer arrays are read here and are therefore freed only after the loop.
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        DeleteStateMachineOutput(workspace->m_StateMachineOutputs[i], allocator);
        DeleteStateMachineWorkspace(workspace->m_StateMachineWorkspaces[i], allocator);
    }
    DeallocateIfPresent(workspace->m_MotionSetWeights, allocator);
    DeallocateIfPresent(workspace->m_ConsumedTriggers, allocator);
    DeallocateIfPresent(workspace->m_StateMachineWorkspaces, allocator);
    DeallocateIfPresent(workspace->m_StateMachineOutputs, allocator);
    allocator.Deallocate(workspace);
}

// Overwrites the three pointers without freeing what they held, so records from an earlier Bind
// have to go through Release first. The flag is cleared because this controller memory is built by
// NewControllerMemory and needs the matching delete function.
void AnimatorControllerPlayable::Memory::Bind(const ControllerConstant& constant, memory::Allocator& allocator)
{
    m_Input = NewControllerPlayableInput(constant, allocator);
    m_ControllerMemory = NewControllerMemory(constant, allocator);
    m_Workspace = NewControllerWorkspace(constant, allocator);
    m_MemoryIsBlob = false;
}

void AnimatorControllerPlayable::Memory::Release(memory::Allocator& allocator)
{
    DeleteControllerPlayableInput(m_Input, allocator);
    // Blob memory is one block and is returned with a single call; otherwise
    // DeleteControllerMemory has to take the records apart. The flag must describe the current
    // memory, or the wrong way of freeing is used.
    if (m_MemoryIsBlob)
        DeallocateIfPresent(m_ControllerMemory, allocator);
    else
        DeleteControllerMemory(m_ControllerMemory, allocator);
    DeleteControllerWorkspace(m_Workspace, allocator);
    // Reset so that no pointer to a freed record remains and the flag again matches what Bind
    // sets.
    m_Input = nullptr;
    m_ControllerMemory = nullptr;
    m_Workspace = nullptr;
    m_MemoryIsBlob = false;
}

} // namespace kinetra
