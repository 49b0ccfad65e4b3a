#pragma once

// The mutable records of one animator (value arrays, masks, controller,
// state-machine and avatar memories): created from the constants, copied,
// released, and written as aligned blobs that are themselves record trees.

#include "Runtime/Animation/Kinetra/ControllerConstant.h"
#include "Runtime/Animation/Kinetra/Memory/Allocator.h"

#include <type_traits>

class AlignedBlobWriter;

namespace kinetra
{

// Per value, whether an evaluation wrote it; one byte each. The bool pair
// stays empty: bools and triggers are never masked.
struct ValueArrayMask
{
    BlobArray<bool> m_BoolValues;
    BlobArray<bool> m_IntValues;
    BlobArray<bool> m_FloatValues;
    BlobArray<bool> m_PositionValues;
    BlobArray<bool> m_QuaternionValues;
    BlobArray<bool> m_ScaleValues;
};

struct StateMachineMemory
{
    static constexpr size_t kBlobSize = 95;
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    uint32_t m_TransitionIndex = 0xFFFFFFFFu;
    uint32_t m_TransitionSourceStateIndex = 0xFFFFFFFFu;
    uint32_t m_TransitionType = 1;
    float m_CurrentStatePreviousTime = 0;
    float m_NextStatePreviousTime = 0;
    float m_CurrentStateDuration = 0;
    float m_NextStateDuration = 0;
    float m_ExitStateDuration = 0;
    float m_CurrentStateSpeedModifier = 0;
    float m_NextStateSpeedModifier = 0;
    float m_ExitStateSpeedModifier = 0;
    float m_TransitionStartTime = 0;
    float m_TransitionTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;
};

struct ControllerMemory
{
    static constexpr size_t kBlobSize = 45;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    uint32_t m_FirstEval = 0;
    bool m_InPlayback = false;
};

struct alignas(16) AvatarMemory
{
    static constexpr size_t kBlobSize = 166;
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float3 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
};

// The six typed lists of a value array, mask or weight set, in record order.
enum ValueKind : int32_t
{
    kBoolKind = 0,
    kIntKind,
    kFloatKind,
    kPositionKind,
    kQuaternionKind,
    kScaleKind,
    kValueKindCount,
    kNoKind = -1,
};
// The list a value type code selects, or kNoKind (codes 0, 2, 5, above 9).
ValueKind ValueKindOf(uint32_t type);
// The constant's entries counted per kind (zeros for null).
struct ValueKindCounts
{
    uint32_t count[kValueKindCount] = {};
};
ValueKindCounts CountValueKinds(const ValueArrayConstant* constant);

ValueArray* NewValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DeleteValueArray(ValueArray* values, memory::Allocator& allocator);
// Per kind, the first min(source count, destination count) values.
void CopyValueArray(const ValueArray& source, ValueArray& destination);

ValueArrayMask* NewValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DeleteValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);

StateMachineMemory* NewStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DeleteStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
ControllerMemory* NewControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
void DeleteControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
// The avatar constant is not read.
AvatarMemory* NewAvatarMemory(const void* avatarConstant, memory::Allocator& allocator);
void DeleteAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
// For a constant built at run time whose parts are already deleted: its two
// pointer arrays, then the record.
void ReleaseControllerConstant(ControllerConstant* constant, memory::Allocator& allocator);

// Blob writers: the record at the blob's aligned end, then each offset
// pointer's target appended depth-first at its element alignment. The writer
// must keep 8-byte offsets (a wide-offset target, or offsets the blocks'
// zero fill widens); de-duplication is off.
void TransferXform(const xform& x, AlignedBlobWriter& writer);
void TransferValueArray(const ValueArray& values, AlignedBlobWriter& writer);
void TransferStateMachineMemory(const StateMachineMemory& memory, AlignedBlobWriter& writer);
void TransferControllerMemory(const ControllerMemory& memory, AlignedBlobWriter& writer);
void TransferAvatarMemory(const AvatarMemory& memory, AlignedBlobWriter& writer);

// The runtime's start-up, once per process however often it is called: the
// field renames, the name hash table, the curve attribute table and the
// names of the state machine behaviour methods.
void InitializeAnimationRuntime();

static_assert(sizeof(ValueArray) == 96 && alignof(ValueArray) == 8 && offsetof(ValueArray, m_BoolValues) == 0 &&
              offsetof(ValueArray, m_BoolValues.m_Data) == 8 && offsetof(ValueArray, m_ScaleValues.m_Data) == 88);
static_assert(sizeof(ValueConstant) == 16);
static_assert(sizeof(xform) == 48);
static_assert(sizeof(ValueArrayMask) == 96 && offsetof(ValueArrayMask, m_IntValues) == 16 &&
              offsetof(ValueArrayMask, m_ScaleValues) == 80);
static_assert(sizeof(ControllerMemory) == 48 && alignof(ControllerMemory) == 8 &&
              offsetof(ControllerMemory, m_StateMachineMemory) == 8 && offsetof(ControllerMemory, m_LayerCount) == 16 &&
              offsetof(ControllerMemory, m_LayerWeights) == 24 && offsetof(ControllerMemory, m_Values) == 32 &&
              offsetof(ControllerMemory, m_FirstEval) == 40 && offsetof(ControllerMemory, m_InPlayback) == 44);
static_assert(sizeof(StateMachineMemory) == 96 && alignof(StateMachineMemory) == 8 &&
              offsetof(StateMachineMemory, m_CurrentStateIndex) == 16 &&
              offsetof(StateMachineMemory, m_TransitionOffset) == 84 &&
              offsetof(StateMachineMemory, m_InInterruptedTransition) == 88 &&
              offsetof(StateMachineMemory, m_ResetPlayableGraph) == 94);
static_assert(sizeof(AvatarMemory) == 176 && alignof(AvatarMemory) == 16 && offsetof(AvatarMemory, m_LeftFootX) == 48 &&
              offsetof(AvatarMemory, m_Pivot) == 144 && offsetof(AvatarMemory, m_PivotWeight) == 160 &&
              offsetof(AvatarMemory, m_FirstEval) == 164 && offsetof(AvatarMemory, m_SkeletonPoseOutputReady) == 165);
static_assert(std::is_trivially_destructible_v<ControllerMemory> && !std::is_polymorphic_v<AvatarMemory> &&
              !std::is_polymorphic_v<ValueArrayMask> && !std::is_polymorphic_v<StateMachineMemory>);

} // namespace kinetra
