/*
 * Turns plain spec structs into the linked records the runtime reads, so a test can state a clip
 * or controller as a few vectors. BuildClipConstant and BuildControllerConstant make records with
 * NewBuiltRecord, copy vectors into them with FillBuiltArray and link the parts through offset
 * pointers. The records belong to the allocator passed in; no builder frees them or checks that a
 * spec's counts and indices agree. ClipBindingArrays differs in owning its arrays, so its binding
 * lasts only as long as the object.
 */
#pragma once

// Builders of clip and controller constants in memory, on a chained
// allocator, for the runtime's tests, its fuzz seeds and benchmarks; and an
// allocator that counts what is live.

#include "Runtime/Animation/Kinetra/ClipConstant.h"
#include "Runtime/Animation/Kinetra/ClipValues.h"
#include "Runtime/Animation/Kinetra/ControllerConstant.h"
#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Kinetra/RuntimeMemory.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace kinetra_test
{

using namespace kinetra;

// Hands out C heap blocks and counts the live ones.
class CountingAllocator final : public memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        const size_t a = alignment < alignof(void*) ? alignof(void*) : alignment;
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 10 bytes at alignment 8 become 16. A size of 0 would round to 0, so one alignment
        // unit is added and the request is still for a real block.
        void* p = std::aligned_alloc(a, (size + a - 1) / a * a + (size == 0 ? a : 0));
        ++live;
        ++total;
        return p;
    }
    void Deallocate(void* block) override
    {
        // Null leaves the counter alone, so live falls only for a block that was really given
        // back.
        if (block == nullptr)
            return;
        std::free(block);
        --live;
    }
    // Blocks handed out and not yet returned; it is back at 0 once everything has been released,
    // while total never goes down.
    int64_t live = 0;
    int64_t total = 0;
};

// One curve's key, encoded as five words: the curve index, then the bits of the four floats.
// LinearSlotClip puts a curve's slope in c and its offset in d.
struct StreamKey
{
    uint32_t curve;
    float a, b, c, d;
};

// Keys that share one time. The encoded form is a two-word header, time and key count, followed by
// the keys.
struct StreamGroup
{
    float time;
    std::vector<StreamKey> keys;
};

// The time of the group that ends every built stream: past any sample time.
constexpr float kTerminatingGroupTime = std::numeric_limits<float>::max();

// The words of the groups; offsets (when given) receives each group's byte
// offset. The terminating group holds one zero key of curve 0.
inline std::vector<uint32_t> StreamWords(const std::vector<StreamGroup>& groups, bool terminate,
                                         std::vector<int32_t>* offsets = nullptr)
{
    std::vector<uint32_t> words;
    // Copies the float's bits into a word; a plain conversion would turn 0.5 into 0.
    auto push = [&](float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        words.push_back(w);
    };
    auto pushGroup = [&](const StreamGroup& g) {
        // Taken before the group's first word is pushed, so it marks where the group starts. A
        // first group with two keys takes 2 + 2 * 5 = 12 words, which puts the second group at
        // byte 48.
        if (offsets != nullptr)
            offsets->push_back(static_cast<int32_t>(words.size() * 4));
        push(g.time);
        words.push_back(static_cast<uint32_t>(g.keys.size()));
        for (const StreamKey& k : g.keys)
        {
            words.push_back(k.curve);
            push(k.a);
            push(k.b);
            push(k.c);
            push(k.d);
        }
    };
    for (const StreamGroup& g : groups)
        pushGroup(g);
    // The terminator goes through pushGroup too, so offsets also gets an entry for it. With no
    // groups the stream is still 7 words long.
    if (terminate)
        pushGroup(StreamGroup{kTerminatingGroupTime, {StreamKey{0, 0, 0, 0, 0}}});
    return words;
}

// Input of BuildClipConstant. Counts are copied as given and not derived from the vectors, so the
// caller keeps streamedCurveCount in step with the keys, and denseSamples with frames times
// curves. A default spec has no curves but still gets the terminating group.
struct ClipSpec
{
    uint32_t streamedCurveCount = 0;
    std::vector<StreamGroup> groups;
    // Applies to groups only; rawWords are stored as they are, with nothing appended.
    bool terminatingGroup = true;
    // Taken as the key stream instead of groups when not empty.
    std::vector<uint32_t> rawWords;
    int32_t denseFrameCount = 0;
    uint32_t denseCurveCount = 0;
    float denseSampleRate = 0;
    float denseBeginTime = 0;
    // Frame-major, frames x dense curves.
    std::vector<float> denseSamples;
    std::vector<float> constants;
    // One per curve; when empty, curve i is a float value of id i at index i.
    std::vector<ValueConstant> binding;
    // {slot, curve} entries of m_IndexArray; the rest are -1.
    std::vector<std::pair<int32_t, int32_t>> indexArray;
    // LinearSlotClip fills one entry per curve: its value at the start time, then at the stop
    // time. BuildClipConstant does not work them out from the keys.
    std::vector<ValueDelta> deltas;
    std::vector<float> referencePose;
    float startTime = 0;
    float stopTime = 1;
    float cycleOffset = 0;
    bool loopTime = false;
};

// Copies the vector's bytes into a block from the allocator, so T must be trivially copyable. An
// empty source allocates nothing and leaves a count of 0 with null data.
template <class T> void FillBuiltArray(BlobArray<T>& list, const std::vector<T>& source, memory::Allocator& allocator)
{
    list.m_Count = static_cast<uint32_t>(source.size());
    list.m_Data.Set(nullptr);
    if (source.empty())
        return;
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * source.size(), alignof(T)));
    std::memcpy(static_cast<void*>(elements), source.data(), sizeof(T) * source.size());
    list.m_Data.Set(elements);
}

// Runs T() on the block, since fresh allocator memory holds no object and the builders leave some
// fields unset. The alignment is at least 8, even for a record of 4-byte fields.
template <class T> T* NewBuiltRecord(memory::Allocator& allocator)
{
    return new (allocator.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T))) T();
}

inline ClipMuscleConstant* BuildClipConstant(const ClipSpec& spec, memory::ChainedAllocator& allocator)
{
    ClipMuscleConstant* constant = NewBuiltRecord<ClipMuscleConstant>(allocator);
    Clip* clip = NewBuiltRecord<Clip>(allocator);
    constant->m_Clip.Set(clip);
    clip->m_StreamedClip.curveCount = spec.streamedCurveCount;
    FillBuiltArray(clip->m_StreamedClip.data,
                   spec.rawWords.empty() ? StreamWords(spec.groups, spec.terminatingGroup) : spec.rawWords, allocator);
    clip->m_DenseClip.m_FrameCount = spec.denseFrameCount;
    clip->m_DenseClip.m_CurveCount = spec.denseCurveCount;
    clip->m_DenseClip.m_SampleRate = spec.denseSampleRate;
    clip->m_DenseClip.m_BeginTime = spec.denseBeginTime;
    FillBuiltArray(clip->m_DenseClip.m_SampleArray, spec.denseSamples, allocator);
    FillBuiltArray(clip->m_ConstantClip.data, spec.constants, allocator);
    // Counted from the clip itself, so the streamed, dense and constant parts must be filled
    // before this line; a count taken earlier could leave the default binding short.
    const uint32_t curveCount = ClipCurveCount(*clip);
    std::vector<ValueConstant> binding = spec.binding;
    if (binding.empty())
        for (uint32_t i = 0; i < curveCount; ++i)
            binding.push_back(ValueConstant{i, 0, kFloatType, i});
    ValueArrayConstant* values = NewBuiltRecord<ValueArrayConstant>(allocator);
    FillBuiltArray(values->m_ValueArray, binding, allocator);
    clip->m_Binding.Set(values);
    // Slots are set to -1 first because 0 is a valid curve index: a slot left at 0 would read as
    // bound to curve 0.
    for (int32_t& index : constant->m_IndexArray.m_Data)
        index = -1;
    // A later entry for the same slot replaces an earlier one. The slot must lie within
    // m_IndexArray; a negative one would become a huge index in the cast.
    for (const std::pair<int32_t, int32_t>& entry : spec.indexArray)
        constant->m_IndexArray[static_cast<size_t>(entry.first)] = entry.second;
    FillBuiltArray(constant->m_ValueArrayDelta, spec.deltas, allocator);
    FillBuiltArray(constant->m_ValueArrayReferencePose, spec.referencePose, allocator);
    constant->m_StartTime = spec.startTime;
    constant->m_StopTime = spec.stopTime;
    constant->m_CycleOffset = spec.cycleOffset;
    constant->m_LoopTime = spec.loopTime;
    return constant;
}

// A parameter of a controller: its id, type and default (read as the type
// asks: bools and ints from the float).
struct ParameterSpec
{
    uint32_t id;
    uint32_t type;
    float value = 0;
};

// Describes a machine by counts alone: its states are StateConstant records in which the builder
// sets no field. BuildStateMachine makes machines with full states.
struct StateMachineSpec
{
    uint32_t defaultState = 0;
    uint32_t motionSetCount = 0;
    uint32_t stateCount = 0;
};

// Layers and state machines are separate lists here, and no layer is given a machine index.
// BuildMachineController adds that link.
struct ControllerSpec
{
    std::vector<float> layerDefaultWeights;
    std::vector<StateMachineSpec> stateMachines;
    std::vector<ParameterSpec> parameters;
    // Without values the constant's m_Values and m_DefaultValues are null.
    bool withValues = true;
};

inline ControllerConstant* BuildControllerConstant(const ControllerSpec& spec, memory::ChainedAllocator& allocator)
{
    ControllerConstant* constant = NewBuiltRecord<ControllerConstant>(allocator);
    std::vector<LayerConstant*> layers;
    for (float weight : spec.layerDefaultWeights)
    {
        layers.push_back(NewBuiltRecord<LayerConstant>(allocator));
        layers.back()->m_DefaultWeight = weight;
    }
    // Allocates the pointer array, constructs its elements, then sets them through the list.
    // m_Data has to be set before the last loop, because list[i] reaches the elements through it.
    auto fillPointers = [&](auto& list, const auto& targets) {
        using Pointer = std::remove_reference_t<decltype(list[0])>;
        list.m_Count = static_cast<uint32_t>(targets.size());
        if (targets.empty())
            return;
        Pointer* pointers = static_cast<Pointer*>(allocator.Allocate(sizeof(Pointer) * targets.size(), 8));
        for (size_t i = 0; i < targets.size(); ++i)
            new (&pointers[i]) Pointer();
        list.m_Data.Set(pointers);
        for (size_t i = 0; i < targets.size(); ++i)
            list[i].Set(targets[i]);
    };
    fillPointers(constant->m_LayerArray, layers);
    std::vector<StateMachineConstant*> machines;
    for (const StateMachineSpec& m : spec.stateMachines)
    {
        StateMachineConstant* machine = NewBuiltRecord<StateMachineConstant>(allocator);
        machine->m_DefaultState = m.defaultState;
        machine->m_MotionSetCount = m.motionSetCount;
        std::vector<StateConstant*> states;
        for (uint32_t s = 0; s < m.stateCount; ++s)
            states.push_back(NewBuiltRecord<StateConstant>(allocator));
        fillPointers(machine->m_StateConstantArray, states);
        machines.push_back(machine);
    }
    fillPointers(constant->m_StateMachineArray, machines);
    // The parameters are dropped as well in this case, since they end up only in m_Values and
    // m_DefaultValues.
    if (!spec.withValues)
        return constant;
    std::vector<ValueConstant> entries;
    ValueKindCounts next;
    for (const ParameterSpec& p : spec.parameters)
    {
        const ValueKind kind = ValueKindOf(p.type);
        // Indices count up within a kind, not across the list: float, bool, float get 0, 0, 1. A
        // type of no kind gets 0 and uses up no slot.
        entries.push_back(ValueConstant{p.id, 0, p.type, kind == kNoKind ? 0u : next.count[kind]++});
    }
    ValueArrayConstant* values = NewBuiltRecord<ValueArrayConstant>(allocator);
    FillBuiltArray(values->m_ValueArray, entries, allocator);
    constant->m_Values.Set(values);
    // Must come after the entries are filled in: the loop below writes to the returned arrays at
    // the indices assigned above.
    ValueArray* defaults = NewValueArray(values, allocator);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const float v = spec.parameters[i].value;
        const uint32_t at = entries[i].m_Index;
        switch (ValueKindOf(entries[i].m_Type))
        {
        case kBoolKind:
            defaults->m_BoolValues[at] = v != 0;
            break;
        case kIntKind:
            // The cast drops the fraction: 2.7 becomes 2 and -2.7 becomes -2.
            defaults->m_IntValues[at] = static_cast<int32_t>(v);
            break;
        case kFloatKind:
            defaults->m_FloatValues[at] = v;
            break;
        case kPositionKind:
            defaults->m_PositionValues[at] = float3{v, v, v, 0};
            break;
        case kQuaternionKind:
            // One float cannot describe a rotation, so the spec's value is ignored and the default
            // is the identity.
            defaults->m_QuaternionValues[at] = float4{0, 0, 0, 1};
            break;
        case kScaleKind:
            // ParameterSpec's value starts at 0, so a scale parameter needs an explicit 1 for a
            // default of unit scale.
            defaults->m_ScaleValues[at] = float3{v, v, v, 1};
            break;
        // An entry of no kind carries index 0 but has no array to write to.
        default:
            break;
        }
    }
    constant->m_DefaultValues.Set(defaults);
    return constant;
}

// A constant of the given types, entry i with id 100 + i, indices per kind.
inline ValueArrayConstant* BuildValueConstant(const std::vector<uint32_t>& types, memory::ChainedAllocator& allocator)
{
    // Types float, int, float give ids 100, 101, 102 with indices 0, 0, 1. No default values are
    // made.
    std::vector<ValueConstant> entries;
    ValueKindCounts next;
    for (size_t i = 0; i < types.size(); ++i)
    {
        const ValueKind kind = ValueKindOf(types[i]);
        entries.push_back(
            ValueConstant{static_cast<uint32_t>(100 + i), 0, types[i], kind == kNoKind ? 0u : next.count[kind]++});
    }
    ValueArrayConstant* constant = NewBuiltRecord<ValueArrayConstant>(allocator);
    FillBuiltArray(constant->m_ValueArray, entries, allocator);
    return constant;
}

// The index arrays of one clip value binding, slots per kind, all -1 (orders
// 0) to start; binding points at them.
struct ClipBindingArrays
{
    // The quaternion count sizes three arrays, as euler and order have one element per quaternion
    // slot.
    ClipBindingArrays(uint32_t positions, uint32_t quaternions, uint32_t scales, uint32_t floats, uint32_t ints)
        : position(positions, -1), quaternion(quaternions, -1), euler(quaternions, -1), order(quaternions, 0),
          scale(scales, -1), floatIndex(floats, -1), intIndex(ints, -1)
    {
        // These point into the vectors' buffers, so growing a vector later could leave binding
        // with a stale pointer. Change elements in place instead.
        binding.m_PositionIndex = position.data();
        binding.m_QuaternionIndex = quaternion.data();
        binding.m_EulerIndex = euler.data();
        binding.m_RotationOrder = order.data();
        binding.m_ScaleIndex = scale.data();
        binding.m_FloatIndex = floatIndex.data();
        binding.m_IntIndex = intIndex.data();
    }
    explicit ClipBindingArrays(uint32_t slots) : ClipBindingArrays(slots, slots, slots, slots, slots) {}
    // A copied binding would still point at the source object's vectors, so copying is ruled out.
    ClipBindingArrays(const ClipBindingArrays&) = delete;
    ClipBindingArrays& operator=(const ClipBindingArrays&) = delete;

    std::vector<int16_t> position, quaternion, euler, order, scale, floatIndex, intIndex;
    ClipValueBinding binding;
};

} // namespace kinetra_test
