/*
 * Walks a controller constant from its root and returns false at the first record, list or index
 * that breaks a rule. Order matters throughout: a record's memory is checked against the
 * allocator's blocks before its fields are read, and a list before its elements.
 * ValidateControllerConstant starts the walk and hands each machine to ControllerChecker, which
 * goes through states, transitions, selectors and blend trees; values are compared with their
 * defaults last. Nothing is modified, and the result does not tell which rule failed.
 */
#include "Runtime/Animation/Kinetra/ControllerValidation.h"

namespace kinetra
{

namespace
{
struct ControllerChecker
{
    const memory::ChainedAllocator& allocator;
    size_t clipCount;

    // Tests only that the record's own bytes lie in the blocks; the lists and indices inside it
    // need their own checks afterwards.
    template <class T> bool Record(const T* record) const
    {
        return record != nullptr && allocator.Holds(record, sizeof(T));
    }
    template <class T> bool List(const BlobArray<T>& list) const
    {
        // An empty list has no elements to read, so its pointer is not looked at and may be null.
        if (list.empty())
            return true;
        // The product is formed in 64 bits: 0x10000000 elements of 16 bytes make 4294967296, which
        // would wrap to 0 in 32 bits.
        return !list.m_Data.IsNull() && allocator.Holds(list.data(), static_cast<uint64_t>(list.size()) * sizeof(T));
    }
    // A list of nodes: the list and every node in the blocks.
    template <class T> bool Nodes(const BlobArray<OffsetPtr<T>>& list) const
    {
        // The loop below reads pointers out of the list's own memory, so the list has to pass
        // first.
        if (!List(list))
            return false;
        for (const OffsetPtr<T>& node : list)
            if (!Record(node.Get()))
                return false;
        return true;
    }
    template <class T> bool OptionalRecord(const OffsetPtr<T>& pointer) const
    {
        return pointer.IsNull() || Record(pointer.Get());
    }

    bool Conditions(const BlobArray<OffsetPtr<ConditionConstant>>& conditions) const { return Nodes(conditions); }

    bool Destination(const StateMachineConstant& machine, uint32_t destination) const
    {
        // The encoding is tested before the subtraction, since 5 - 30000 would wrap in unsigned
        // arithmetic. With two selectors, 30001 becomes 1 and passes, while 30002 becomes 2 and
        // fails.
        if (IsSelectorStateDestination(destination))
            return SelectorStateIndex(destination) < machine.m_SelectorStateConstantArray.size();
        return destination < machine.m_StateConstantArray.size();
    }

    bool Transitions(const StateMachineConstant& machine,
                     const BlobArray<OffsetPtr<TransitionConstant>>& transitions) const
    {
        // Has to come first, because the loop follows each transition pointer to reach its
        // conditions and destination.
        if (!Nodes(transitions))
            return false;
        for (const OffsetPtr<TransitionConstant>& t : transitions)
            if (!Conditions(t->m_ConditionConstantArray) || !Destination(machine, t->m_DestinationState))
                return false;
        return true;
    }

    // Goes through the node list instead of descending through child links, so a node is examined
    // once however many parents name it.
    bool BlendTree(const BlendTreeConstant& tree) const
    {
        if (!Nodes(tree.m_NodeArray))
            return false;
        const uint32_t nodeCount = tree.m_NodeArray.size();
        for (const OffsetPtr<BlendTreeNodeConstant>& pointer : tree.m_NodeArray)
        {
            // With four clips, a leaf passes with clip id 3 or kNoClip and fails with 4. An inner
            // node passes only with kNoClip.
            const BlendTreeNodeConstant& node = *pointer;
            // Null data pointers pass here, so each use below tests for null again before
            // following one.
            if (!List(node.m_ChildIndices) || !OptionalRecord(node.m_Blend1dData) ||
                !OptionalRecord(node.m_Blend2dData) || !OptionalRecord(node.m_BlendDirectData))
                return false;
            for (uint32_t child : node.m_ChildIndices)
                if (child >= nodeCount)
                    return false;
            // Only leaves play a clip.
            if (node.m_ChildIndices.empty() ? node.m_ClipID != kNoClip && node.m_ClipID >= clipCount
                                            : node.m_ClipID != kNoClip)
                return false;
            if (!node.m_Blend1dData.IsNull() && !List(node.m_Blend1dData->m_ChildThresholdArray))
                return false;
            if (!node.m_BlendDirectData.IsNull() && !List(node.m_BlendDirectData->m_ChildBlendEventIDArray))
                return false;
            if (!node.m_Blend2dData.IsNull())
            {
                const Blend2dDataConstant& data = *node.m_Blend2dData;
                if (!List(data.m_ChildPositionArray) || !List(data.m_ChildMagnitudeArray) ||
                    !List(data.m_ChildPairVectorArray) || !List(data.m_ChildPairAvgMagInvArray) ||
                    !List(data.m_ChildNeighborListArray))
                    return false;
                // The inner list headers are elements of the outer list and so already covered;
                // what remains is the memory they point to.
                for (const MotionNeighborList& neighbours : data.m_ChildNeighborListArray)
                    if (!List(neighbours.m_NeighborArray))
                        return false;
            }
        }
        return true;
    }

    bool State(const StateMachineConstant& machine, const StateConstant& state) const
    {
        if (!Transitions(machine, state.m_TransitionConstantArray) || !List(state.m_BlendTreeConstantIndexArray) ||
            !Nodes(state.m_BlendTreeConstantArray))
            return false;
        // A negative entry means no tree and is let through before the cast, which would turn -1
        // into 4294967295 and make it fail.
        for (int32_t index : state.m_BlendTreeConstantIndexArray)
            if (index >= 0 && static_cast<uint32_t>(index) >= state.m_BlendTreeConstantArray.size())
                return false;
        // Covers every stored tree, including one that no index picks.
        for (const OffsetPtr<BlendTreeConstant>& tree : state.m_BlendTreeConstantArray)
            if (!BlendTree(*tree))
                return false;
        return true;
    }

    bool StateMachine(const StateMachineConstant& machine) const
    {
        // The default-state comparison also rejects a machine without states, as no unsigned index
        // is below 0.
        if (!Nodes(machine.m_StateConstantArray) || !Nodes(machine.m_SelectorStateConstantArray) ||
            machine.m_DefaultState >= machine.m_StateConstantArray.size())
            return false;
        for (const OffsetPtr<StateConstant>& state : machine.m_StateConstantArray)
            if (!State(machine, *state))
                return false;
        if (!Transitions(machine, machine.m_AnyStateTransitionConstantArray))
            return false;
        for (const OffsetPtr<SelectorStateConstant>& selector : machine.m_SelectorStateConstantArray)
        {
            if (!Nodes(selector->m_TransitionConstantArray))
                return false;
            for (const OffsetPtr<SelectorTransitionConstant>& t : selector->m_TransitionConstantArray)
                if (!Conditions(t->m_ConditionConstantArray) || !Destination(machine, t->m_Destination))
                    return false;
        }
        return true;
    }

    bool Values(const ValueArrayConstant& values, const ValueArray* defaults) const
    {
        if (!List(values.m_ValueArray))
            return false;
        // Without default lists there is nothing to compare the indices with, so they are accepted
        // as stored.
        if (defaults == nullptr)
            return true;
        if (!List(defaults->m_BoolValues) || !List(defaults->m_IntValues) || !List(defaults->m_FloatValues) ||
            !List(defaults->m_PositionValues) || !List(defaults->m_QuaternionValues) || !List(defaults->m_ScaleValues))
            return false;
        for (const ValueConstant& value : values.m_ValueArray)
        {
            // An empty list leaves this at 0 and so refuses every index; with three floats, index
            // 2 passes and 3 fails.
            uint32_t size = 0;
            // The default case uses continue to move on to the next value. A break there would
            // reach the comparison with size 0 and refuse types that select no list.
            switch (value.m_Type)
            {
            case kFloatType: size = defaults->m_FloatValues.size(); break;
            case kIntType: size = defaults->m_IntValues.size(); break;
            case kBoolType:
            case kTriggerType: size = defaults->m_BoolValues.size(); break;
            case kPositionType: size = defaults->m_PositionValues.size(); break;
            case kQuaternionType: size = defaults->m_QuaternionValues.size(); break;
            case kScaleType: size = defaults->m_ScaleValues.size(); break;
            // Other types select no list.
            default: continue;
            }
            if (value.m_Index >= size)
                return false;
        }
        return true;
    }
};
} // namespace

bool ValidateControllerConstant(const ControllerConstant& constant, size_t clipCount,
                                const memory::ChainedAllocator& allocator)
{
    const ControllerChecker check{allocator, clipCount};
    // The root is tested first, and the || chain stops at a failure, so its lists are read only
    // once it is known to lie in the blocks.
    if (!check.Record(&constant) || !check.Nodes(constant.m_LayerArray) || !check.Nodes(constant.m_StateMachineArray))
        return false;
    // m_StateMachineIndex is deliberately not compared with the machine list, because a layer that
    // names no machine is allowed.
    for (const OffsetPtr<LayerConstant>& layer : constant.m_LayerArray)
        if (!check.OptionalRecord(layer->m_SkeletonMask) ||
            (!layer->m_SkeletonMask.IsNull() && !check.List(layer->m_SkeletonMask->m_Data)))
            return false;
    for (const OffsetPtr<StateMachineConstant>& machine : constant.m_StateMachineArray)
        if (!check.StateMachine(*machine))
            return false;
    if (!check.OptionalRecord(constant.m_Values) || !check.OptionalRecord(constant.m_DefaultValues))
        return false;
    if (!constant.m_Values.IsNull() && !check.Values(*constant.m_Values, constant.m_DefaultValues.Get()))
        return false;
    return true;
}

} // namespace kinetra
