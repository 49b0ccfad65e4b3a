/*
 * Builds, copies, frees and serializes the per-animator records, and runs the start-up
 * registrations. The constants supply the counts: value entries are tallied per kind, and the
 * value arrays and masks get one list per kind sized from that tally. Each record and each
 * non-empty array is its own allocation, so a delete function walks the same tree as its creator,
 * children first, and must be given the same allocator. The Transfer functions walk the records
 * member by member in declaration order, so that the blob has the offsets asserted in the header.
 */
#include "Runtime/Animation/Kinetra/RuntimeMemory.h"

#include "Runtime/Animation/Kinetra/CurveAttributeTable.h"
#include "Runtime/Animation/Kinetra/NameIdentifiers.h"
#include "Runtime/Animation/Kinetra/StateMachineBehaviourSender.h"
#include "Runtime/Serialization/AlignedBlobWriter.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"

#include <mutex>
#include <new>

namespace kinetra
{

// Bools and triggers share one list, so a trigger's value is stored as a bool beside the ordinary
// ones.
ValueKind ValueKindOf(uint32_t type)
{
    switch (type)
    {
    case kBoolType:
    case kTriggerType:
        return kBoolKind;
    case kIntType:
        return kIntKind;
    case kFloatType:
        return kFloatKind;
    case kPositionType:
        return kPositionKind;
    case kQuaternionType:
        return kQuaternionKind;
    case kScaleType:
        return kScaleKind;
    default:
        return kNoKind;
    }
}

// Entries of type float, bool, trigger, float give a bool count of 2 and a float count of 2, the
// rest staying 0. These counts are the list lengths that NewValueArray and NewValueArrayMask
// allocate.
ValueKindCounts CountValueKinds(const ValueArrayConstant* constant)
{
    ValueKindCounts counts;
    if (constant == nullptr)
        return counts;
    for (const ValueConstant& value : constant->m_ValueArray)
    {
        const ValueKind kind = ValueKindOf(value.m_Type);
        // kNoKind is -1 and would index before the array, so entries without a list are skipped
        // and take up no slot.
        if (kind != kNoKind)
            ++counts.count[kind];
    }
    return counts;
}

namespace
{
// The parentheses after Record value-initialise it, so members start at their default
// initialisers. The delete functions hand the memory back without running a destructor, so a
// record type used here must not need one.
template <class Record> Record* NewRuntimeRecord(memory::Allocator& allocator, size_t alignment)
{
    return new (allocator.Allocate(sizeof(Record), alignment)) Record();
}

// count elements of value at alignment; none (and null) for a count of 0.
template <class T> void FillRuntimeArray(BlobArray<T>& list, uint32_t count, size_t alignment, const T& value,
                                         memory::Allocator& allocator)
{
    list.m_Count = count;
    list.m_Data.Set(nullptr);
    // An empty list makes no allocation, and its null pointer is what FreeRuntimeArray tests
    // before deallocating.
    if (count == 0)
        return;
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignment));
    for (uint32_t i = 0; i < count; ++i)
        new (&elements[i]) T(value);
    list.m_Data.Set(elements);
}

// Leaves the list empty, so freeing it a second time does nothing. Element destructors are not
// run, which suits the plain values stored here.
template <class T> void FreeRuntimeArray(BlobArray<T>& list, memory::Allocator& allocator)
{
    if (!list.m_Data.IsNull())
        allocator.Deallocate(list.m_Data.Get());
    list.m_Data.Set(nullptr);
    list.m_Count = 0;
}

// Copies without resizing: with 3 source and 5 destination elements, the first 3 are overwritten
// and the last 2 keep what they held.
template <class T> void CopyRuntimePrefix(const BlobArray<T>& source, BlobArray<T>& destination)
{
    const uint32_t n = source.m_Count < destination.m_Count ? source.m_Count : destination.m_Count;
    for (uint32_t i = 0; i < n; ++i)
        destination[i] = source[i];
}
} // namespace

// A null constant gives a record with six empty lists, not a null result. The caller owns the
// record and frees it with DeleteValueArray.
ValueArray* NewValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    const ValueKindCounts counts = CountValueKinds(constant);
    ValueArray* values = NewRuntimeRecord<ValueArray>(allocator, 8);
    FillRuntimeArray(values->m_BoolValues, counts.count[kBoolKind], 1, false, allocator);
    FillRuntimeArray(values->m_IntValues, counts.count[kIntKind], 4, int32_t(0), allocator);
    FillRuntimeArray(values->m_FloatValues, counts.count[kFloatKind], 4, 0.0f, allocator);
    // The vector types hold four floats and are allocated on 16-byte boundaries. The start values
    // are neutral ones: zero position, identity rotation with w = 1 and unit scale, so a value
    // that no default overwrites still forms a valid transform.
    FillRuntimeArray(values->m_PositionValues, counts.count[kPositionKind], 16, float3{0, 0, 0, 0}, allocator);
    FillRuntimeArray(values->m_QuaternionValues, counts.count[kQuaternionKind], 16, float4{0, 0, 0, 1}, allocator);
    FillRuntimeArray(values->m_ScaleValues, counts.count[kScaleKind], 16, float3{1, 1, 1, 1}, allocator);
    return values;
}

void DeleteValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values == nullptr)
        return;
    // The lists go before the record, because their pointers are stored inside it.
    FreeRuntimeArray(values->m_BoolValues, allocator);
    FreeRuntimeArray(values->m_IntValues, allocator);
    FreeRuntimeArray(values->m_FloatValues, allocator);
    FreeRuntimeArray(values->m_PositionValues, allocator);
    FreeRuntimeArray(values->m_QuaternionValues, allocator);
    FreeRuntimeArray(values->m_ScaleValues, allocator);
    allocator.Deallocate(values);
}

// Values are matched by position within their kind, not by name or identifier, so the two arrays
// should be laid out from the same constant for the values to keep their meaning.
void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    CopyRuntimePrefix(source.m_BoolValues, destination.m_BoolValues);
    CopyRuntimePrefix(source.m_IntValues, destination.m_IntValues);
    CopyRuntimePrefix(source.m_FloatValues, destination.m_FloatValues);
    CopyRuntimePrefix(source.m_PositionValues, destination.m_PositionValues);
    CopyRuntimePrefix(source.m_QuaternionValues, destination.m_QuaternionValues);
    CopyRuntimePrefix(source.m_ScaleValues, destination.m_ScaleValues);
}

// Each flag starts false. Lists other than the bool one get the same lengths as in a ValueArray
// made from the same constant, so one index addresses both a value and its flag.
ValueArrayMask* NewValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    const ValueKindCounts counts = CountValueKinds(constant);
    ValueArrayMask* mask = NewRuntimeRecord<ValueArrayMask>(allocator, 8);
    FillRuntimeArray(mask->m_IntValues, counts.count[kIntKind], 1, false, allocator);
    FillRuntimeArray(mask->m_FloatValues, counts.count[kFloatKind], 1, false, allocator);
    FillRuntimeArray(mask->m_PositionValues, counts.count[kPositionKind], 1, false, allocator);
    FillRuntimeArray(mask->m_QuaternionValues, counts.count[kQuaternionKind], 1, false, allocator);
    FillRuntimeArray(mask->m_ScaleValues, counts.count[kScaleKind], 1, false, allocator);
    return mask;
}

void DeleteValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    // The creator never fills the bool list; its null pointer makes this call a no-op.
    FreeRuntimeArray(mask->m_BoolValues, allocator);
    FreeRuntimeArray(mask->m_IntValues, allocator);
    FreeRuntimeArray(mask->m_FloatValues, allocator);
    FreeRuntimeArray(mask->m_PositionValues, allocator);
    FreeRuntimeArray(mask->m_QuaternionValues, allocator);
    FreeRuntimeArray(mask->m_ScaleValues, allocator);
    allocator.Deallocate(mask);
}

// The memory starts in the constant's default state; the remaining fields keep their initialisers,
// so both the transition index and its source state begin at 0xFFFFFFFF.
StateMachineMemory* NewStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    StateMachineMemory* memory = NewRuntimeRecord<StateMachineMemory>(allocator, 8);
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    if (constant.m_MotionSetCount != 0)
    {
        float* weights = static_cast<float*>(allocator.Allocate(sizeof(float) * constant.m_MotionSetCount, 4));
        // The weights are written one by one because the allocator's memory is not assumed to be
        // zeroed.
        for (uint32_t i = 0; i < constant.m_MotionSetCount; ++i)
            weights[i] = 0;
        memory->m_MotionSetAutoWeightArray.Set(weights);
    }
    return memory;
}

void DeleteStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    if (!memory->m_MotionSetAutoWeightArray.IsNull())
        allocator.Deallocate(memory->m_MotionSetAutoWeightArray.Get());
    allocator.Deallocate(memory);
}

// Builds the tree from the top: the record, its two arrays, the values, then one memory per state
// machine. With 2 layers and 1 state machine of 3 motion sets, the arrays take 8 bytes for the one
// slot, 8 for the layer weights and 12 for the motion set weights. Every entry of the constant's
// layer and state machine arrays is dereferenced, so none may be null.
ControllerMemory* NewControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerMemory* memory = NewRuntimeRecord<ControllerMemory>(allocator, 8);
    memory->m_LayerCount = constant.m_LayerArray.size();
    memory->m_StateMachineCount = constant.m_StateMachineArray.size();
    // This memory is raw until the last loop constructs the slots, so nothing may read a slot
    // before then.
    if (memory->m_StateMachineCount != 0)
        memory->m_StateMachineMemory.Set(static_cast<OffsetPtr<StateMachineMemory>*>(
            allocator.Allocate(sizeof(OffsetPtr<StateMachineMemory>) * memory->m_StateMachineCount, 8)));
    if (memory->m_LayerCount != 0)
        memory->m_LayerWeights.Set(static_cast<float*>(allocator.Allocate(sizeof(float) * memory->m_LayerCount, 4)));
    if (!constant.m_Values.IsNull())
    {
        // NewValueArray puts neutral values in first, so entries beyond the end of a shorter
        // default list still hold something defined. Without a value constant m_Values stays null,
        // and the defaults are not looked at.
        ValueArray* values = NewValueArray(constant.m_Values.Get(), allocator);
        if (!constant.m_DefaultValues.IsNull())
            CopyValueArray(*constant.m_DefaultValues, *values);
        memory->m_Values.Set(values);
    }
    for (uint32_t i = 0; i < memory->m_LayerCount; ++i)
        memory->m_LayerWeights[i] = constant.m_LayerArray[i]->m_DefaultWeight;
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
    {
        // Set needs an existing object, so the slot is first constructed in place in the raw
        // array.
        OffsetPtr<StateMachineMemory>* slot = new (&memory->m_StateMachineMemory[i]) OffsetPtr<StateMachineMemory>();
        slot->Set(NewStateMachineMemory(*constant.m_StateMachineArray[i], allocator));
    }
    return memory;
}

void DeleteControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The state machine memories are reached through the slot array, so they must be freed before
    // it. The null check inside DeleteStateMachineMemory covers a slot that holds nothing.
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        DeleteStateMachineMemory(memory->m_StateMachineMemory[i].Get(), allocator);
    DeleteValueArray(memory->m_Values.Get(), allocator);
    if (!memory->m_LayerWeights.IsNull())
        allocator.Deallocate(memory->m_LayerWeights.Get());
    if (!memory->m_StateMachineMemory.IsNull())
        allocator.Deallocate(memory->m_StateMachineMemory.Get());
    allocator.Deallocate(memory);
}

// The record holds its transforms by value and needs no further allocation. It starts with a pivot
// weight of 0.5 and m_FirstEval true; the alignment of 16 matches the type's own.
AvatarMemory* NewAvatarMemory(const void*, memory::Allocator& allocator)
{
    return NewRuntimeRecord<AvatarMemory>(allocator, 16);
}

void DeleteAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator)
{
    if (memory != nullptr)
        allocator.Deallocate(memory);
}

// Frees the pointer arrays without following the pointers in them. Values, defaults and the layers
// and state machines themselves are left alone, so their owner must deal with them before this
// call takes the last way to reach them.
void ReleaseControllerConstant(ControllerConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    if (!constant->m_LayerArray.m_Data.IsNull())
        allocator.Deallocate(constant->m_LayerArray.m_Data.Get());
    if (!constant->m_StateMachineArray.m_Data.IsNull())
        allocator.Deallocate(constant->m_StateMachineArray.m_Data.Get());
    allocator.Deallocate(constant);
}

namespace
{
// Pads to the value's own size first, as the compiler does for struct members: a float after a
// single bool at offset 0 goes to offset 4.
template <class T> void WriteBlobScalar(AlignedBlobWriter& writer, T value)
{
    writer.AlignMember(sizeof(T));
    writer.TransferBasicData(value);
}

// Writes four floats even for a float3, whose fourth lane is part of its 16 bytes; leaving it out
// would shift every later member.
void WriteBlobVector(AlignedBlobWriter& writer, const float* v)
{
    writer.AlignMember(16);
    for (int i = 0; i < 4; ++i)
        WriteBlobScalar(writer, v[i]);
}

// An 8-byte offset field; with a target, writeTarget appends it at once, so
// it lands at the blob end the field's distance was measured to. A writer
// with 4-byte offsets leaves the field's upper half to the zero fill.
template <class WriteTarget>
void WriteBlobPointer(AlignedBlobWriter& writer, bool hasTarget, size_t alignment, WriteTarget writeTarget)
{
    // After a 4-byte count at offset 0, this moves the field to offset 8, where the record keeps
    // its pointer.
    writer.AlignMember(8);
    writer.TransferOffsetPtr(hasTarget, nullptr, alignment);
    // With 4-byte offsets the position is now halfway through the field, and this moves it to the
    // field's end; with 8-byte offsets it changes nothing.
    writer.AlignMember(8);
    if (hasTarget)
        writeTarget();
}

// Writes the count and pointer pair of a BlobArray. An empty list or a null element pointer yields
// a null offset and no block.
template <class T, class WriteElement>
void WriteBlobArray(AlignedBlobWriter& writer, const T* elements, uint32_t count, size_t alignment,
                    WriteElement writeElement)
{
    WriteBlobScalar(writer, count);
    WriteBlobPointer(writer, count != 0 && elements != nullptr, alignment, [&] {
        // The whole array is reserved before its elements are written, so whatever an element
        // points to lands behind the array. Two state machine slots take 16 bytes first, then come
        // machine 0 and its weights, then machine 1 and its own.
        writer.ReserveBlock(sizeof(T) * count, elements, alignment);
        for (uint32_t i = 0; i < count; ++i)
            writeElement(elements[i]);
        writer.PopBlock();
    });
}

template <class T> void WriteBlobScalarArray(AlignedBlobWriter& writer, const BlobArray<T>& list)
{
    WriteBlobArray(writer, list.data(), list.size(), alignof(T), [&](const T& v) { WriteBlobScalar(writer, v); });
}

// The lambda passes the address of x and WriteBlobVector reads four floats from there, so V must
// hold x, y, z and w consecutively.
template <class V> void WriteBlobVectorArray(AlignedBlobWriter& writer, const BlobArray<V>& list)
{
    WriteBlobArray(writer, list.data(), list.size(), 16, [&](const V& v) { WriteBlobVector(writer, &v.x); });
}
} // namespace

// Adds 48 bytes to the block that is already open, as translation, rotation and scale; it reserves
// no block, so the caller must have done so.
void TransferXform(const xform& x, AlignedBlobWriter& writer)
{
    writer.AlignMember(16);
    WriteBlobVector(writer, &x.t.x);
    WriteBlobVector(writer, &x.q.x);
    WriteBlobVector(writer, &x.s.x);
}

// Each list takes 16 bytes, a count padded to 8 and an offset, so six of them fill the 96 bytes
// reserved. Their order must stay that of the struct.
void TransferValueArray(const ValueArray& values, AlignedBlobWriter& writer)
{
    writer.ReserveBlock(sizeof(ValueArray), &values, 8);
    WriteBlobScalarArray(writer, values.m_BoolValues);
    WriteBlobScalarArray(writer, values.m_IntValues);
    WriteBlobScalarArray(writer, values.m_FloatValues);
    WriteBlobVectorArray(writer, values.m_PositionValues);
    WriteBlobVectorArray(writer, values.m_QuaternionValues);
    WriteBlobVectorArray(writer, values.m_ScaleValues);
    writer.PopBlock();
}

// The members fall at the struct's offsets: count at 0, pointer at 8, six integers from 16, twelve
// floats from 40 and seven bools from 88. The last bool is at 94, hence a block of 95 bytes,
// without the struct's final padding byte. A new field must be added to the struct, to the
// matching list here and to kBlobSize together.
void TransferStateMachineMemory(const StateMachineMemory& memory, AlignedBlobWriter& writer)
{
    writer.ReserveBlock(StateMachineMemory::kBlobSize, &memory, 8);
    WriteBlobScalar(writer, memory.m_MotionSetCount);
    const float* weights = memory.m_MotionSetAutoWeightArray.Get();
    WriteBlobPointer(writer, weights != nullptr, 4, [&] {
        writer.ReserveBlock(sizeof(float) * memory.m_MotionSetCount, weights, 4);
        for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
            WriteBlobScalar(writer, weights[i]);
        writer.PopBlock();
    });
    for (uint32_t v : {memory.m_CurrentStateIndex, memory.m_NextStateIndex, memory.m_ExitStateIndex,
                       memory.m_TransitionIndex, memory.m_TransitionSourceStateIndex, memory.m_TransitionType})
        WriteBlobScalar(writer, v);
    for (float v : {memory.m_CurrentStatePreviousTime, memory.m_NextStatePreviousTime, memory.m_CurrentStateDuration,
                    memory.m_NextStateDuration, memory.m_ExitStateDuration, memory.m_CurrentStateSpeedModifier,
                    memory.m_NextStateSpeedModifier, memory.m_ExitStateSpeedModifier, memory.m_TransitionStartTime,
                    memory.m_TransitionTime, memory.m_TransitionDuration, memory.m_TransitionOffset})
        WriteBlobScalar(writer, v);
    for (bool v : {memory.m_InInterruptedTransition, memory.m_InTransition, memory.m_InDynamicTransition,
                   memory.m_ActiveGotoState, memory.m_FixedTransition, memory.m_CleanAfterTransition,
                   memory.m_ResetPlayableGraph})
        WriteBlobScalar(writer, v);
    writer.PopBlock();
}

void TransferControllerMemory(const ControllerMemory& memory, AlignedBlobWriter& writer)
{
    writer.ReserveBlock(ControllerMemory::kBlobSize, &memory, 8);
    const OffsetPtr<StateMachineMemory>* machines = memory.m_StateMachineMemory.Get();
    WriteBlobArray(writer, machines, memory.m_StateMachineCount, 8, [&](const OffsetPtr<StateMachineMemory>& machine) {
        // A null slot is written as a null offset, so the array keeps its length and the machines
        // after it keep their index.
        WriteBlobPointer(writer, !machine.IsNull(), 8, [&] { TransferStateMachineMemory(*machine, writer); });
    });
    const float* weights = memory.m_LayerWeights.Get();
    WriteBlobArray(writer, weights, memory.m_LayerCount, 4, [&](float w) { WriteBlobScalar(writer, w); });
    WriteBlobPointer(writer, !memory.m_Values.IsNull(), 8, [&] { TransferValueArray(*memory.m_Values, writer); });
    // This integer lands at 40 and the bool at 44, which ends the 45-byte block one member past
    // the three pointers.
    WriteBlobScalar(writer, memory.m_FirstEval);
    WriteBlobScalar(writer, memory.m_InPlayback);
    writer.PopBlock();
}

// Three transforms fill bytes 0 to 143, the pivot 144 to 159, its weight 160 to 163, and the two
// bools 164 and 165, which makes 166 bytes. The record has no pointers, so nothing is appended
// behind it.
void TransferAvatarMemory(const AvatarMemory& memory, AlignedBlobWriter& writer)
{
    writer.ReserveBlock(AvatarMemory::kBlobSize, &memory, 16);
    TransferXform(memory.m_AvatarX, writer);
    TransferXform(memory.m_LeftFootX, writer);
    TransferXform(memory.m_RightFootX, writer);
    WriteBlobVector(writer, &memory.m_Pivot.x);
    WriteBlobScalar(writer, memory.m_PivotWeight);
    WriteBlobScalar(writer, memory.m_FirstEval);
    WriteBlobScalar(writer, memory.m_SkeletonPoseOutputReady);
    writer.PopBlock();
}

void InitializeAnimationRuntime()
{
    static std::once_flag once;
    // Concurrent callers wait here until the first one has finished, so each returns with the
    // tables ready. If the body throws, the flag stays unset and the next call runs it again from
    // the top.
    std::call_once(once, [] {
        RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
        // The third argument is the member name in use: m_LayerArray is what NewControllerMemory
        // reads.
        RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
        RegisterFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
        RegisterFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
        RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
        // Runs ahead of the two calls below because the name hash must be ready before any
        // identifier is computed.
        BuildNameHashTable();
        BuildCurveAttributeTable();
        RegisterStateMachineBehaviourMethods();
    });
}

} // namespace kinetra
