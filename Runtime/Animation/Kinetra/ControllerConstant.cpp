/*
 * Defines the serialized layout of an animator controller and looks up the behaviours attached to
 * its states. AnimatorControllerFields::Transfer is the entry point: it makes its allocator
 * available through the transfer's user data, moves the controller constant and then the fields
 * beside it, while nested records follow through their own Transfer templates. The same templates
 * describe the type tree, read and write, so the order and names of the calls are the format.
 * Upgrades of older data run only in the converting reader, apart from the cycle offset reset in
 * StateConstant. The lookups at the end rely on the stored order of the behaviour ranges, which
 * loading does not change.
 */
#include "Runtime/Animation/Kinetra/ControllerConstant.h"

#include "Runtime/Animation/Kinetra/Memory/BlobTransfer.h"

#include <algorithm>
#include <memory>

// Lets the generic array transfer work on the vector inside StateBehaviourRanges, with each key
// and range pair as one element.
template <> struct ContainerTraits<kinetra::StateBehaviourRanges>
{
    using Element = std::pair<kinetra::StateKey, kinetra::StateRange>;
    static Element* Data(kinetra::StateBehaviourRanges& c) { return c.pairs.data(); }
    static size_t Size(const kinetra::StateBehaviourRanges& c) { return c.pairs.size(); }
    static void Resize(kinetra::StateBehaviourRanges& c, size_t n) { c.pairs.resize(n); }
};

// A "map" read in stored order, without sorting or merging keys.
template <>
struct SerializeTraits<kinetra::StateBehaviourRanges> : ArraySerializeTraits<kinetra::StateBehaviourRanges>
{
    // The type is reported as a map although the storage is a plain vector. Because nothing sorts
    // it here, the data must already be in the key order that FindBehaviourRange searches by.
    static const char* GetTypeString() { return CommonString::map; }
};

namespace kinetra
{

template <class TransferFunction> void HumanPoseMask::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(word0, "word0");
    transfer.Transfer(word1, "word1");
    transfer.Transfer(word2, "word2");
}

template <class TransferFunction> void SkeletonMaskElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_PathHash, "m_PathHash");
    transfer.Transfer(m_Weight, "m_Weight");
}

template <class TransferFunction> void SkeletonMask::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Data, "m_Data");
}

template <class TransferFunction> void ValueArray::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_BoolValues, "m_BoolValues");
    // The alignment after the bools is part of the stored layout. Without it, a bool count that is
    // not a multiple of four would shift the arrays that follow in a stream read.
    transfer.Align();
    transfer.Transfer(m_IntValues, "m_IntValues");
    transfer.Transfer(m_FloatValues, "m_FloatValues");
    transfer.Transfer(m_PositionValues, "m_PositionValues");
    transfer.Transfer(m_QuaternionValues, "m_QuaternionValues");
    transfer.Transfer(m_ScaleValues, "m_ScaleValues");
}

template <class TransferFunction> void ConditionConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ConditionMode, "m_ConditionMode");
    transfer.Transfer(m_EventID, "m_EventID");
    transfer.Transfer(m_EventThreshold, "m_EventThreshold");
    transfer.Transfer(m_ExitTime, "m_ExitTime");
}

// The fields are laid out in call order, with an alignment after each group of flags. Moving a
// field or dropping an Align changes where the stream readers find everything after it.
template <class TransferFunction> void TransitionConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ConditionConstantArray, "m_ConditionConstantArray");
    transfer.Transfer(m_DestinationState, "m_DestinationState");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_UserID, "m_UserID");
    transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(m_ExitTime, "m_ExitTime");
    transfer.Transfer(m_HasExitTime, "m_HasExitTime");
    transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
    transfer.Align();
    transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
    transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
    transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
    transfer.Align();
}

template <class TransferFunction> void SelectorTransitionConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Destination, "m_Destination");
    transfer.Transfer(m_ConditionConstantArray, "m_ConditionConstantArray");
}

template <class TransferFunction> void SelectorStateConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_TransitionConstantArray, "m_TransitionConstantArray");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_IsEntry, "m_IsEntry");
    transfer.Align();
}

template <class TransferFunction> void Blend1dDataConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ChildThresholdArray, "m_ChildThresholdArray");
}

template <class TransferFunction> void MotionNeighborList::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NeighborArray, "m_NeighborArray");
}

template <class TransferFunction> void Blend2dDataConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ChildPositionArray, "m_ChildPositionArray");
    transfer.Transfer(m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
    transfer.Transfer(m_ChildPairVectorArray, "m_ChildPairVectorArray");
    transfer.Transfer(m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
    transfer.Transfer(m_ChildNeighborListArray, "m_ChildNeighborListArray");
}

template <class TransferFunction> void BlendDirectDataConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray");
    transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
    transfer.Align();
}

// Besides the current layout this upgrades version 1 nodes, whose 1D thresholds were stored
// directly on the node.
template <class TransferFunction> void BlendTreeNodeConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_BlendType, "m_BlendType");
    transfer.Transfer(m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
    transfer.Transfer(m_ChildIndices, "m_ChildIndices");
    transfer.Transfer(m_Blend1dData, "m_Blend1dData");
    transfer.Transfer(m_Blend2dData, "m_Blend2dData");
    transfer.Transfer(m_BlendDirectData, "m_BlendDirectData");
    transfer.Transfer(m_ClipID, "m_ClipID");
    transfer.Transfer(m_Duration, "m_Duration");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    // Compiled only for the converting reader, the one that can meet an older layout; the other
    // transfers see just the fields above.
    if constexpr (TransferFunction::IsConverting())
    {
        // Version 1 kept the thresholds on the node.
        if (transfer.IsStoredVersionAtMost(1))
        {
            // Old data may leave this pointer null, so a record is made to receive the thresholds.
            // It comes from the blob allocator, like the rest of the constant, and not from the
            // general heap.
            if (m_Blend1dData.IsNull())
                m_Blend1dData.Set(NewBlobRecord<Blend1dDataConstant>(GetBlobAllocator(transfer)));
            // Tested again because the record may still be null after the attempt to create it;
            // the thresholds are then not read.
            if (!m_Blend1dData.IsNull())
                transfer.Transfer(m_Blend1dData->m_ChildThresholdArray, "m_ChildThresholdArray");
        }
    }
}

template <class TransferFunction> void BlendTreeConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NodeArray, "m_NodeArray");
}

// Pairs a run of clip ids with consecutive indices: the id at position p stands for index
// m_IndexOffset + p. RemapLeafClipIDs uses it for old data.
template <class TransferFunction> void LeafInfoConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_IDArray, "m_IDArray");
    transfer.Transfer(m_IndexOffset, "m_IndexOffset");
}

namespace
{
// States before version 3 named their leaves' clips by id; the leaf infos
// give each id its index. The last match wins; an id that matches nothing
// stays.
void RemapLeafClipIDs(StateConstant& state, const BlobArray<LeafInfoConstant>& leafInfos)
{
    // Without leaf infos there is nothing to translate, and the clip ids stay as stored.
    if (leafInfos.empty())
        return;
    for (const OffsetPtr<BlendTreeConstant>& tree : state.m_BlendTreeConstantArray)
    {
        if (tree.IsNull())
            continue;
        for (const OffsetPtr<BlendTreeNodeConstant>& node : tree->m_NodeArray)
        {
            if (node.IsNull())
                continue;
            // The id is saved before the search because a match overwrites m_ClipID. Comparing
            // against the field itself could take a freshly written index for an id and translate
            // it twice. With ids {70, 90} and offset 5, a node holding 90 ends up with 6.
            const uint32_t id = node->m_ClipID;
            for (const LeafInfoConstant& leaf : leafInfos)
                for (uint32_t position = 0; position < leaf.m_IDArray.size(); ++position)
                    if (leaf.m_IDArray[position] == id)
                        node->m_ClipID = leaf.m_IndexOffset + position;
        }
    }
}
} // namespace

// The version steps add up: version 1 data gets both the cycle offset reset and the clip id remap,
// version 2 data only the remap.
template <class TransferFunction> void StateConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_TransitionConstantArray, "m_TransitionConstantArray");
    transfer.Transfer(m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
    // The trees have to be loaded before the remap at the end, which walks their nodes and
    // rewrites them in place.
    transfer.Transfer(m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    transfer.Transfer(m_NameID, "m_NameID");
    transfer.Transfer(m_PathID, "m_PathID");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_TagID, "m_TagID");
    transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
    transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
    transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
    transfer.Transfer(m_Speed, "m_Speed");
    // Read even for old data, then overwritten with 0 below, so the reset has to stay after this
    // call.
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    // Before version 2 the stored cycle offset meant nothing.
    if (transfer.IsStoredVersionAtMost(1))
        m_CycleOffset = 0;
    transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(m_Loop, "m_Loop");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    if constexpr (TransferFunction::IsConverting())
    {
        // Covers versions 1 and 2. From version 3 on, m_ClipID already holds an index, and
        // remapping it could replace a valid index that happens to equal an id.
        if (transfer.IsStoredVersionAtMost(2))
        {
            // A list of its own in blob memory: the index array keeps its
            // count and storage.
            BlobArray<LeafInfoConstant> leafInfos;
            transfer.Transfer(leafInfos, "m_LeafInfoArray");
            RemapLeafClipIDs(*this, leafInfos);
        }
    }
}

template <class TransferFunction> void StateMachineConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StateConstantArray, "m_StateConstantArray");
    transfer.Transfer(m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray");
    transfer.Transfer(m_SelectorStateConstantArray, "m_SelectorStateConstantArray");
    transfer.Transfer(m_DefaultState, "m_DefaultState");
    transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
}

template <class TransferFunction> void LayerConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
    transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
    transfer.Transfer(m_BodyMask, "m_BodyMask");
    transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
    transfer.Transfer(m_Binding, "m_Binding");
    // The stored name includes the cast text. It has to stay exactly so, since the converting
    // reader looks fields up by name and the type tree records it.
    transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
    transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
    transfer.Transfer(m_IKPass, "m_IKPass");
    transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
    transfer.Align();
}

// Layers refer to state machines by index (m_StateMachineIndex), so the order of the entries in
// m_StateMachineArray carries meaning.
template <class TransferFunction> void ControllerConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_LayerArray, "m_LayerArray");
    transfer.Transfer(m_StateMachineArray, "m_StateMachineArray");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_DefaultValues, "m_DefaultValues");
}

template <class TransferFunction> void StateKey::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StateID, "m_StateID");
    transfer.Transfer(m_LayerIndex, "m_LayerIndex");
}

// A window into m_StateMachineBehaviourIndices: m_Count entries from m_StartIndex on.
template <class TransferFunction> void StateRange::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StartIndex, "m_StartIndex");
    transfer.Transfer(m_Count, "m_Count");
}

// Binary search for the exact state and layer pair. It needs the pairs sorted by state id and then
// by layer; on unsorted data it can miss a key that is present. A missing key gives a default
// StateRange.
StateRange FindBehaviourRange(const StateMachineBehaviourVectorDescription& description, uint32_t stateID,
                              int32_t layer)
{
    const auto& pairs = description.m_StateMachineBehaviourRanges.pairs;
    const auto found = std::lower_bound(pairs.begin(), pairs.end(), StateKey{stateID, layer},
                                        [](const std::pair<StateKey, StateRange>& pair, const StateKey& key)
                                        {
                                            // Layers are compared only between equal state ids,
                                            // which is the order the pairs must be stored in: (5,
                                            // 0), (5, 1), (9, 0).
                                            if (pair.first.m_StateID != key.m_StateID)
                                                return pair.first.m_StateID < key.m_StateID;
                                            return pair.first.m_LayerIndex < key.m_LayerIndex;
                                        });
    // lower_bound returns the first pair not below the key, which need not be a match. Among the
    // pairs (5, 0), (5, 1), (9, 0), a search for (7, 0) stops at (9, 0), and this test rejects it.
    if (found == pairs.end() || found->first.m_StateID != stateID || found->first.m_LayerIndex != layer)
        return StateRange{};
    return found->second;
}

// Resolves a state's range to behaviour indices below behaviourCount, so a caller can use them on
// a list of that size without a further check. Order and duplicates are kept, and a state without
// behaviours gives an empty vector.
std::vector<uint32_t> FindStateBehaviourIndices(const StateMachineBehaviourVectorDescription& description,
                                                uint32_t stateID, int32_t layer, size_t behaviourCount)
{
    const StateRange range = FindBehaviourRange(description, stateID, layer);
    const std::vector<uint32_t>& indices = description.m_StateMachineBehaviourIndices;
    std::vector<uint32_t> found;
    // Both the counter and the end are 64-bit, so a start and count whose sum passes the 32-bit
    // maximum do not wrap. Start 4 and count 3 visit entries 4, 5 and 6.
    for (uint64_t i = range.m_StartIndex; i < static_cast<uint64_t>(range.m_StartIndex) + range.m_Count; ++i)
    {
        // Stopping is enough, because every later position would lie past the end as well; a range
        // reaching beyond the list gives the part that exists.
        if (i >= indices.size())
            break;
        // An index out of range is dropped by itself, and the rest of the range is still used. The
        // result can therefore be shorter than m_Count.
        if (indices[i] < behaviourCount)
            found.push_back(indices[i]);
    }
    return found;
}

template <class TransferFunction> void StateMachineBehaviourVectorDescription::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges");
    transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
}

// The branch for m_Controller is chosen at compile time by the kind of transfer. In each of them
// the size comes before the controller, and the fields after the branches are common to all.
template <class TransferFunction> void AnimatorControllerFields::Transfer(TransferFunction& transfer)
{
    // Saved so that the caller's user data can be put back at the end.
    void* const userData = transfer.GetUserData();
    // Cast to the base class before it becomes a void pointer, which no longer knows its type;
    // code that reads it back has to cast to memory::Allocator* as well. It must be set before the
    // controller is transferred, as nested records allocate from it while loading.
    transfer.SetUserData(static_cast<memory::Allocator*>(&m_Allocator));
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        transfer.Transfer(m_ControllerSize, "m_ControllerSize");
        // Describing the type needs an object to walk but no data, so a temporary constant is used
        // and m_Controller stays as it is.
        auto fresh = std::make_unique<ControllerConstant>();
        transfer.Transfer(*fresh, "m_Controller");
    }
    else if constexpr (TransferFunction::IsConverting())
    {
        // The size is read first because ReadBlobRoot takes it as an argument.
        transfer.Transfer(m_ControllerSize, "m_ControllerSize");
        // The root record exists before m_Controller is looked up, so data
        // without it gives an empty constant.
        ReadBlobRoot(transfer, m_ControllerSize, m_Controller, "m_Controller", m_Allocator);
    }
    else
    {
        // Serves the two stream readers and the writer, which handle the current layout without
        // conversion.
        TransferConstantBlob(transfer, m_ControllerSize, "m_ControllerSize", m_Controller, "m_Controller",
                             m_Allocator);
    }
    // From here on the data belongs to the fields object itself and not to the controller
    // constant.
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kMetaHideInEditor);
    transfer.Align();
    // Puts the caller's pointer back, so the transfer does not keep an allocator that lives only
    // as long as this object.
    transfer.SetUserData(userData);
}

// The template bodies are in a source file, so each transfer type used from elsewhere needs an
// instantiation here; leaving one out shows up as a link error. The nested Transfer templates are
// instantiated through these.
template void AnimatorControllerFields::Transfer(TypeTreeBuilder&);
template void AnimatorControllerFields::Transfer(ConvertingBinaryReader&);
template void AnimatorControllerFields::Transfer(BinaryStreamReader&);
template void AnimatorControllerFields::Transfer(BinaryStreamReaderSwapped&);
template void AnimatorControllerFields::Transfer(BinaryStreamWriter&);

// Describes the object without loading one: a root node, the name, then the fields. The sequence
// has to agree with ReadAnimatorControllerConverting, which asks for the same names under the same
// root.
void BuildAnimatorControllerTypeTree(TypeTree& tree, uint32_t flags)
{
    auto fields = std::make_unique<AnimatorControllerFields>();
    // Only supplies the type of the m_Name node; its content does not matter.
    std::string name;
    TypeTreeBuilder builder(flags, tree, nullptr, 0);
    builder.BeginTransfer(CommonString::Base, "AnimatorController", nullptr, kNoMetaFlags);
    builder.Transfer(name, "m_Name");
    builder.Align();
    // Set while the root node is open, so the version applies to the whole object and not to a
    // nested record.
    builder.SetVersion(AnimatorControllerFields::kVersion);
    fields->Transfer(builder);
    builder.EndTransfer();
}

// Reads an object whose stored layout may differ from the current one; the upgrade steps in the
// nested Transfer functions run from here.
void ReadAnimatorControllerConverting(ConvertingBinaryReader& reader, std::string& name,
                                      AnimatorControllerFields& fields)
{
    ConversionFunction converter = nullptr;
    // When the root is not found, name and fields keep their values. EndTransfer is skipped as
    // well, because it pairs with a BeginTransfer that succeeded.
    if (reader.BeginTransfer(CommonString::Base, "AnimatorController", &converter, true) ==
        ConvertingBinaryReader::kNotFound)
        return;
    // Uses the same constant as the type tree builder, so a version raised in
    // AnimatorControllerFields reaches both.
    reader.SetVersion(AnimatorControllerFields::kVersion);
    reader.Transfer(name, "m_Name");
    fields.Transfer(reader);
    reader.EndTransfer();
}

} // namespace kinetra
