/*
 * Lays out a compiled animator controller as a tree of records joined by offset pointers and blob
 * arrays. ControllerConstant is the root: it leads to layers and state machines, a machine to its
 * states, selectors and transitions, and a state to its blend trees, whose leaf nodes name clips.
 * Links across the tree are plain indices, each relative to one list, so reordering a list breaks
 * the records that index it. AnimatorControllerFields keeps the root together with the allocator
 * its records live in and the clip and behaviour references.
 */
#pragma once

// The compiled controller constant: records in the controller's blob
// memory, in the field order of the stored data, and the record of the
// controller's serialized members that its asset embeds.

#include "Runtime/Animation/Kinetra/ClipConstant.h"
#include "Runtime/Animation/Kinetra/ControllerEnums.h"
#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"
#include "Runtime/Serialization/InstanceID.h"

#include <map>
#include <string>
#include <vector>

namespace kinetra
{

// Three 32-bit words without padding, embedded by value in LayerConstant instead of being reached
// through a pointer.
struct HumanPoseMask
{
    KAVEL_DECLARE_TRANSFER_STRUCT(HumanPoseMask)
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
};

struct SkeletonMaskElement
{
    KAVEL_DECLARE_TRANSFER_STRUCT(SkeletonMaskElement)
    uint32_t m_PathHash = 0;
    float m_Weight = 0;
};

struct SkeletonMask
{
    KAVEL_DECLARE_TRANSFER_STRUCT(SkeletonMask)
    BlobArray<SkeletonMaskElement> m_Data;
};

// One list per kind of value, each with its own length. A ValueConstant's m_Type picks the list
// and its m_Index the element, so type 3 with index 2 selects m_IntValues[2]. Triggers share
// m_BoolValues with bools.
struct ValueArray
{
    KAVEL_DECLARE_TRANSFER_STRUCT(ValueArray)
    BlobArray<bool> m_BoolValues;
    BlobArray<int32_t> m_IntValues;
    BlobArray<float> m_FloatValues;
    BlobArray<float3> m_PositionValues;
    BlobArray<float4> m_QuaternionValues;
    BlobArray<float3> m_ScaleValues;
};

struct ConditionConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(ConditionConstant)
    static constexpr size_t kBlobAlignment = 4;
    uint32_t m_ConditionMode = kConditionIf;
    uint32_t m_EventID = 0;
    // Matters to the greater, less, equals and not-equal modes; the two bool modes test the
    // parameter alone.
    float m_EventThreshold = 0;
    float m_ExitTime = 0;
};

struct TransitionConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(TransitionConstant)
    BlobArray<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    // Two ranges share this field: below 30000 it indexes the owning machine's
    // m_StateConstantArray, from 30000 up its m_SelectorStateConstantArray. So 4 is state 4 and
    // 30002 is selector 2.
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    // A plain integer, so it can hold a stored value beyond the enumeration.
    int32_t m_InterruptionSource = kInterruptionNone;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;
};

// Uses the same two-range destination encoding as TransitionConstant, so one selector can lead on
// to another, but has no duration, offset or exit time.
struct SelectorTransitionConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(SelectorTransitionConstant)
    uint32_t m_Destination = 0;
    BlobArray<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
};

struct SelectorStateConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(SelectorStateConstant)
    BlobArray<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;
};

struct Blend1dDataConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(Blend1dDataConstant)
    BlobArray<float> m_ChildThresholdArray;
};

// Wraps a list so that lists can be nested: Blend2dDataConstant holds an array of these, each with
// its own length.
struct MotionNeighborList
{
    KAVEL_DECLARE_TRANSFER_STRUCT(MotionNeighborList)
    BlobArray<uint32_t> m_NeighborArray;
};

struct Blend2dDataConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(Blend2dDataConstant)
    BlobArray<Vector2f> m_ChildPositionArray;
    BlobArray<float> m_ChildMagnitudeArray;
    BlobArray<Vector2f> m_ChildPairVectorArray;
    BlobArray<float> m_ChildPairAvgMagInvArray;
    BlobArray<MotionNeighborList> m_ChildNeighborListArray;
};

struct BlendDirectDataConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(BlendDirectDataConstant)
    BlobArray<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;
};

// A node with entries in m_ChildIndices is an inner node and must keep m_ClipID at kNoClip; a node
// without children is a leaf.
struct BlendTreeNodeConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(BlendTreeNodeConstant)
    static constexpr int32_t kVersion = 2;
    uint32_t m_BlendType = kBlend1d;
    uint32_t m_BlendEventID = kNoBlendEvent;
    uint32_t m_BlendEventYID = kNoBlendEvent;
    // Positions in the owning tree's m_NodeArray: with three nodes stored, 0 to 2 are valid.
    BlobArray<uint32_t> m_ChildIndices;
    // Validation accepts null in each of these three pointers whatever m_BlendType says, so test a
    // pointer before following it.
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    // On a leaf, kNoClip means no clip; other values have to be below the clip count given to
    // validation.
    uint32_t m_ClipID = kNoClip;
    float m_Duration = 0;
    float m_CycleOffset = 0;
    bool m_Mirror = false;
};

struct BlendTreeConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(BlendTreeConstant)
    BlobArray<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
};

// Read only from states stored at version 2 or lower.
struct LeafInfoConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(LeafInfoConstant)
    BlobArray<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;
};

// States stored at version 2 or lower also carry LeafInfoConstant data, which has no field here,
// so a reader has to deal with it while loading.
struct StateConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(StateConstant)
    static constexpr int32_t kVersion = 3;
    BlobArray<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    // Each entry picks a tree of m_BlendTreeConstantArray, and a negative entry means no tree.
    // With two trees, the entries 0, -1 and 1 are valid while 2 is out of range. Several entries
    // may pick the same tree.
    BlobArray<int32_t> m_BlendTreeConstantIndexArray;
    BlobArray<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1;
    float m_CycleOffset = 0;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;
};

struct StateMachineConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(StateMachineConstant)
    BlobArray<OffsetPtr<StateConstant>> m_StateConstantArray;
    // These belong to the machine, not to one state; their destinations resolve in this machine's
    // own lists.
    BlobArray<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    BlobArray<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    // A plain index into m_StateConstantArray, without the selector encoding. It has to be below
    // the list's size, so a machine with no states fails validation.
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;
};

// m_StateMachineIndex may legally lie past the end of the controller's m_StateMachineArray, which
// leaves the layer without a machine; test it against the size before indexing.
struct LayerConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(LayerConstant)
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = kLayerBlendingOverride;
    float m_DefaultWeight = 0;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;
};

struct ControllerConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(ControllerConstant)
    BlobArray<OffsetPtr<LayerConstant>> m_LayerArray;
    BlobArray<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    // Either value pointer may be null. When both are set, each m_Index in m_Values is checked
    // against a list in m_DefaultValues, so the two have to change together.
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
};

// The key and range of a state's behaviours.
struct StateKey
{
    KAVEL_DECLARE_TRANSFER_STRUCT(StateKey)
    uint32_t m_StateID = 0;
    // Starts at -1, which is no layer's position, so a default key does not pass for state 0 of
    // layer 0.
    int32_t m_LayerIndex = -1;
};

// A run of entries in m_StateMachineBehaviourIndices: start 2 with count 3 covers entries 2, 3 and
// 4.
struct StateRange
{
    KAVEL_DECLARE_TRANSFER_STRUCT(StateRange)
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;
};

// Stored as a "map", kept in stored order.
struct StateBehaviourRanges
{
    // A vector keeps order and duplicates as stored, which std::map would not. FindBehaviourRange
    // relies on the pairs being sorted by key already, so a pair appended out of order can be
    // missed.
    std::vector<std::pair<StateKey, StateRange>> pairs;
};

struct StateMachineBehaviourVectorDescription
{
    KAVEL_DECLARE_TRANSFER_STRUCT(StateMachineBehaviourVectorDescription)
    StateBehaviourRanges m_StateMachineBehaviourRanges;
    // The second step of a lookup: a range selects entries here, and each entry is a behaviour's
    // position, so one behaviour can serve several states.
    std::vector<uint32_t> m_StateMachineBehaviourIndices;
};

// The range stored for the key, found by binary search in the sorted pairs;
// an empty range when the key has none.
StateRange FindBehaviourRange(const StateMachineBehaviourVectorDescription& description, uint32_t stateID,
                              int32_t layer);
// The behaviour indices of the key's range in order, each below
// behaviourCount (others are skipped).
std::vector<uint32_t> FindStateBehaviourIndices(const StateMachineBehaviourVectorDescription& description,
                                                uint32_t stateID, int32_t layer, size_t behaviourCount);

// A stored object reference, as an instance id.
struct ClipReference
{
    static const char* GetTypeString() { return "PPtr<AnimationClip>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }
    InstanceID m_InstanceID = 0;
};

struct BehaviourReference
{
    static const char* GetTypeString() { return "PPtr<MonoBehaviour>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }
    InstanceID m_InstanceID = 0;
};

// The serialized members of an animator controller after its name: the
// constant in the controller's own blob allocator, the names of its hashes,
// its clips and its state machine behaviours.
struct AnimatorControllerFields
{
    static constexpr int32_t kVersion = 5;
    static constexpr size_t kBlockSize = 4096;

    memory::ChainedAllocator m_Allocator{kBlockSize};
    uint32_t m_ControllerSize = 0;
    // Null by default, otherwise a pointer into m_Allocator's blocks: it must not be deleted, nor
    // used once the allocator is gone.
    ControllerConstant* m_Controller = nullptr;
    // Leads from a hash back to its text, since the records hold ids such as m_NameID and no
    // strings.
    std::map<uint32_t, std::string> m_TOS;
    std::vector<ClipReference> m_AnimationClips;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    std::vector<BehaviourReference> m_StateMachineBehaviours;
    bool m_MultiThreadedStateMachine = true;

    // Fields 2 to 8 of the stored layout, for the two transfer kinds here.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The tree of the whole object: "Base" "AnimatorController", its name part,
// version 5, then the fields.
void BuildAnimatorControllerTypeTree(TypeTree& tree, uint32_t flags = 0);
// Reads the whole object against the stored tree the reader was set up with.
void ReadAnimatorControllerConverting(ConvertingBinaryReader& reader, std::string& name,
                                      AnimatorControllerFields& fields);

// The sizes below follow from a BlobArray of 16 bytes and an OffsetPtr of 8.
static_assert(sizeof(HumanPoseMask) == 12);
static_assert(sizeof(SkeletonMaskElement) == 8 && alignof(SkeletonMaskElement) == 4);
static_assert(sizeof(MotionNeighborList) == 16 && alignof(MotionNeighborList) == 8);
static_assert(sizeof(LeafInfoConstant) == 24 && alignof(LeafInfoConstant) == 8);
static_assert(sizeof(ConditionConstant) == 16 && alignof(ConditionConstant) == 4);
static_assert(sizeof(ValueArray) == 96 && offsetof(ValueArray, m_IntValues) == 16 &&
              offsetof(ValueArray, m_FloatValues) == 32 && offsetof(ValueArray, m_PositionValues) == 48 &&
              offsetof(ValueArray, m_QuaternionValues) == 64 && offsetof(ValueArray, m_ScaleValues) == 80);
static_assert(sizeof(ControllerConstant) == 48 && offsetof(ControllerConstant, m_Values) == 32);
// m_BodyMask covers bytes 8 to 19; four bytes of padding then bring the pointer to 24, a multiple
// of 8.
static_assert(sizeof(LayerConstant) == 48 && offsetof(LayerConstant, m_SkeletonMask) == 24 &&
              offsetof(LayerConstant, m_Binding) == 32 && offsetof(LayerConstant, m_IKPass) == 44);
static_assert(sizeof(StateMachineConstant) == 56 && offsetof(StateMachineConstant, m_DefaultState) == 48);
// Three arrays fill bytes 0 to 47, seven ids 48 to 75, two floats 76 to 83 and four flags 84 to
// 87, so there is no padding.
static_assert(sizeof(StateConstant) == 88 && offsetof(StateConstant, m_NameID) == 48 &&
              offsetof(StateConstant, m_Speed) == 76 && offsetof(StateConstant, m_IKOnFeet) == 84);
// The flags at 44 and 45 are followed by two padding bytes, which put the integer at 48.
static_assert(sizeof(TransitionConstant) == 56 && offsetof(TransitionConstant, m_ExitTime) == 40 &&
              offsetof(TransitionConstant, m_InterruptionSource) == 48);
static_assert(sizeof(SelectorStateConstant) == 24 && sizeof(SelectorTransitionConstant) == 24 &&
              offsetof(SelectorTransitionConstant, m_ConditionConstantArray) == 8);
static_assert(sizeof(BlendTreeNodeConstant) == 72 && offsetof(BlendTreeNodeConstant, m_ChildIndices) == 16 &&
              offsetof(BlendTreeNodeConstant, m_Blend1dData) == 32 && offsetof(BlendTreeNodeConstant, m_ClipID) == 56);
static_assert(sizeof(Blend2dDataConstant) == 80 && sizeof(BlendDirectDataConstant) == 24);

} // namespace kinetra
