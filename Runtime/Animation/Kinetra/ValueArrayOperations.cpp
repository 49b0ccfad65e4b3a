/*
 * Builds and frees value layouts and weight sets, and copies, blends, layers and subtracts value
 * arrays entry by entry under masks. A weighted blend has a fixed order: clear the output mask,
 * call AccumulateValueArray for each input, then FinishValueArrayBlend once to make up missing
 * weight and normalize quaternions. Layering uses its mask the other way round: flags start set
 * and are cleared as the output receives entries. Masks and weights cover ints, floats, positions,
 * quaternions and scales; bools move only through GatherValueArray and ScatterValueArray. Loops
 * take their length from one of the arrays, so the others must be at least as long.
 */
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"

#include "Runtime/Animation/Kinetra/KinetraMath.h"

#include <cstring>
#include <new>

namespace kinetra
{

using namespace math;

// Makes a layout of count values that share one type, entry i pointing at slot i. The first two
// fields of each entry start at zero. The caller owns the result and frees it with
// DeleteValueArrayConstant and the same allocator.
ValueArrayConstant* NewValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = new (allocator.Allocate(sizeof(ValueArrayConstant), 8)) ValueArrayConstant();
    constant->m_ValueArray.m_Count = count;
    // An empty layout gets no entry block, which is why DeleteValueArrayConstant tests the data
    // pointer.
    if (count > 0)
    {
        ValueConstant* entries = static_cast<ValueConstant*>(allocator.Allocate(sizeof(ValueConstant) * count, 4));
        for (uint32_t i = 0; i < count; ++i)
            new (&entries[i]) ValueConstant{0, 0, type, i};
        constant->m_ValueArray.m_Data.Set(entries);
    }
    return constant;
}

// Copies the first count entries of the source into a block the clone owns. The count may be
// smaller than the source's size but not larger, since the copy reads exactly that many entries.
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& source, uint32_t count,
                                            memory::Allocator& allocator)
{
    ValueArrayConstant* constant = new (allocator.Allocate(sizeof(ValueArrayConstant), 8)) ValueArrayConstant();
    constant->m_ValueArray.m_Count = count;
    if (count > 0)
    {
        void* entries = allocator.Allocate(sizeof(ValueConstant) * count, 4);
        std::memcpy(entries, source.m_ValueArray.data(), sizeof(ValueConstant) * count);
        constant->m_ValueArray.m_Data.Set(static_cast<ValueConstant*>(entries));
    }
    return constant;
}

void DeleteValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The entry block is a separate allocation that can only be reached through the constant, so
    // it has to go first.
    if (!constant->m_ValueArray.m_Data.IsNull())
        allocator.Deallocate(constant->m_ValueArray.data());
    allocator.Deallocate(constant);
}

// Linear search in which the first match wins if an id occurs twice. The -1 for no match, also
// given for a null constant, is the value GatherValueArray and ScatterValueArray skip in their
// maps.
int32_t LookUpValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    for (uint32_t i = 0; i < constant->m_ValueArray.size(); ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return static_cast<int32_t>(i);
    return -1;
}

namespace
{
// The five masked lists of a mask, weight set or value array, int first.
template <class Record, class F> void ForMaskedKinds(Record& record, F f)
{
    // NewValueArrayWeight pairs these calls with its own table of kinds by position, so a change
    // of order here must be made there as well.
    f(record.m_IntValues);
    f(record.m_FloatValues);
    f(record.m_PositionValues);
    f(record.m_QuaternionValues);
    f(record.m_ScaleValues);
}

// Walks two records in step, so the callback gets two lists of the same kind, the first writable
// and the second read-only.
template <class Record, class F> void ForMaskedKindPairs(Record& a, const Record& b, F f)
{
    f(a.m_IntValues, b.m_IntValues);
    f(a.m_FloatValues, b.m_FloatValues);
    f(a.m_PositionValues, b.m_PositionValues);
    f(a.m_QuaternionValues, b.m_QuaternionValues);
    f(a.m_ScaleValues, b.m_ScaleValues);
}
} // namespace

void SetValueArrayMask(ValueArrayMask& mask, bool value)
{
    ForMaskedKinds(mask, [&](BlobArray<bool>& flags) {
        for (bool& flag : flags)
            flag = value;
    });
}

// All clear is the state an output mask needs before the first AccumulateValueArray call, where a
// set flag means the entry already holds a sum.
void SetValueArrayMask(ValueArrayMask& mask)
{
    SetValueArrayMask(mask, false);
}

// The destination decides how many flags are copied, so each source list must be at least as long
// as its counterpart. The same holds for AndValueArrayMask.
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForMaskedKindPairs(destination, source, [](BlobArray<bool>& d, const BlobArray<bool>& s) {
        for (uint32_t i = 0; i < d.size(); ++i)
            d[i] = s[i];
    });
}

void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForMaskedKindPairs(destination, source, [](BlobArray<bool>& d, const BlobArray<bool>& s) {
        for (uint32_t i = 0; i < d.size(); ++i)
            d[i] = d[i] && s[i];
    });
}

void InvertValueArrayMask(ValueArrayMask& mask)
{
    ForMaskedKinds(mask, [](BlobArray<bool>& flags) {
        for (bool& flag : flags)
            flag = !flag;
    });
}

// Makes one weight for each int, float, position, quaternion and scale that the layout counts, all
// starting at 0. Every non-empty list has its own block, and DeleteValueArrayWeight frees them one
// by one.
ValueArrayWeight* NewValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    const ValueKindCounts counts = CountValueKinds(constant);
    ValueArrayWeight* weights = new (allocator.Allocate(sizeof(ValueArrayWeight), 8)) ValueArrayWeight();
    // k advances once per visited list, so this table must follow the order of ForMaskedKinds.
    // Swapping two kinds would size each of the two lists by the other's count.
    const uint32_t kinds[] = {kIntKind, kFloatKind, kPositionKind, kQuaternionKind, kScaleKind};
    int k = 0;
    ForMaskedKinds(*weights, [&](BlobArray<float>& list) {
        const uint32_t count = counts.count[kinds[k++]];
        list.m_Count = count;
        if (count == 0)
            return;
        float* values = static_cast<float*>(allocator.Allocate(sizeof(float) * count, 4));
        for (uint32_t i = 0; i < count; ++i)
            values[i] = 0;
        list.m_Data.Set(values);
    });
    return weights;
}

void SetValueArrayWeight(ValueArrayWeight& weights, float value)
{
    ForMaskedKinds(weights, [&](BlobArray<float>& list) {
        for (float& w : list)
            w = value;
    });
}

void DeleteValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator)
{
    if (weights == nullptr)
        return;
    ForMaskedKinds(*weights, [&](BlobArray<float>& list) {
        // Lists with a count of 0 were never given a block.
        if (!list.m_Data.IsNull())
            allocator.Deallocate(list.data());
    });
    allocator.Deallocate(weights);
}

namespace
{
// Copies the value of one entry to another of the same type.
void CopyValueEntry(const ValueArray& source, uint32_t sourceIndex, ValueArray& destination,
                    uint32_t destinationIndex, uint32_t type)
{
    // Both indices are slots within the list of this kind, not positions in a layout. A type whose
    // kind has no case copies nothing.
    switch (ValueKindOf(type))
    {
    case kBoolKind:
        destination.m_BoolValues[destinationIndex] = source.m_BoolValues[sourceIndex];
        break;
    case kIntKind:
        destination.m_IntValues[destinationIndex] = source.m_IntValues[sourceIndex];
        break;
    case kFloatKind:
        destination.m_FloatValues[destinationIndex] = source.m_FloatValues[sourceIndex];
        break;
    case kPositionKind:
        destination.m_PositionValues[destinationIndex] = source.m_PositionValues[sourceIndex];
        break;
    case kQuaternionKind:
        destination.m_QuaternionValues[destinationIndex] = source.m_QuaternionValues[sourceIndex];
        break;
    case kScaleKind:
        destination.m_ScaleValues[destinationIndex] = source.m_ScaleValues[sourceIndex];
        break;
    default:
        break;
    }
}
} // namespace

// Pulls values through a map with one element per destination entry, naming the source entry to
// read. With map {2, -1}, destination entry 0 takes source entry 2 and destination entry 1 keeps
// its value.
void GatherValueArray(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                      const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < destinationConstant.m_ValueArray.size(); ++i)
    {
        const int32_t j = map[i];
        if (j == -1)
            continue;
        const ValueConstant& from = sourceConstant.m_ValueArray[j];
        const ValueConstant& to = destinationConstant.m_ValueArray[i];
        // Both sides index through the slot of their own layout entry, so the layouts may order
        // their values differently. Entries of unequal type are passed over and the destination
        // keeps what it had.
        if (from.m_Type == to.m_Type)
            CopyValueEntry(source, from.m_Index, destination, to.m_Index, to.m_Type);
    }
}

// The reverse direction of GatherValueArray: the map has one element per source entry and names
// the destination to write. If two source entries name the same destination, the later one wins.
void ScatterValueArray(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                       const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < sourceConstant.m_ValueArray.size(); ++i)
    {
        const int32_t j = map[i];
        if (j == -1)
            continue;
        const ValueConstant& from = sourceConstant.m_ValueArray[i];
        const ValueConstant& to = destinationConstant.m_ValueArray[j];
        if (from.m_Type == to.m_Type)
            CopyValueEntry(source, from.m_Index, destination, to.m_Index, to.m_Type);
    }
}

void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    // Entries with a clear flag keep the destination's value. The destination's size sets the
    // loop, so source and mask must reach as far.
    auto copy = [](const auto& s, auto& d, const BlobArray<bool>& flags) {
        for (uint32_t i = 0; i < d.size(); ++i)
            if (flags[i])
                d[i] = s[i];
    };
    copy(source.m_IntValues, destination.m_IntValues, mask.m_IntValues);
    copy(source.m_FloatValues, destination.m_FloatValues, mask.m_FloatValues);
    copy(source.m_PositionValues, destination.m_PositionValues, mask.m_PositionValues);
    copy(source.m_QuaternionValues, destination.m_QuaternionValues, mask.m_QuaternionValues);
    copy(source.m_ScaleValues, destination.m_ScaleValues, mask.m_ScaleValues);
}

namespace
{
// The loops below work on raw element pointers taken once: the offset
// pointers would otherwise be resolved again after every store.

// weight += w and output += w × input (all four components); quaternions
// subtract instead when their dot product with the running sum has its sign
// bit set, without a branch.
template <bool kQuaternion, class V>
void AccumulateVectors(BlobArray<V>& output, BlobArray<float>& weights, BlobArray<bool>& outputMask,
                       const BlobArray<V>& input, const BlobArray<bool>& inputMask, float w)
{
    const uint32_t count = output.size();
    V* out = output.data();
    float* weight = weights.data();
    bool* written = outputMask.data();
    const V* in = input.data();
    const bool* flags = inputMask.data();
    const vec4 wv = Splat(w);
    for (uint32_t i = 0; i < count; ++i)
    {
        // An input without this entry adds neither value nor weight, so totals can differ from
        // entry to entry after the same set of inputs.
        if (!flags[i])
            continue;
        vec4 sum = Load(out[i]);
        float total = weight[i];
        // The first contribution discards whatever the output and weight buffers held. Only the
        // mask has to be cleared before a blend; the values may be stale.
        if (!written[i])
        {
            total = 0;
            sum = _mm_setzero_ps();
            written[i] = true;
        }
        // Totals are kept, not divided out. Inputs at 0.25 and 0.5 leave 0.75, and
        // FinishValueArrayBlend can supply the other 0.25 from the defaults.
        weight[i] = total + w;
        const vec4 value = Load(in[i]);
        // q and -q are the same rotation, but summed with opposite signs they cancel. With a sum
        // of (0, 0, 0, 0.5), an input of (0, 0, 0, -1) at weight 0.5 has a negative dot product,
        // so it is subtracted and the sum becomes (0, 0, 0, 1).
        if constexpr (kQuaternion)
            Store(_mm_add_ps(sum, FlipBySign(_mm_mul_ps(wv, value), Dot4(sum, value))), out[i]);
        else
            Store(_mm_add_ps(sum, _mm_mul_ps(wv, value)), out[i]);
    }
}
} // namespace

void AccumulateValueArray(ValueArray& output, ValueArrayWeight& weights, ValueArrayMask& outputMask,
                          const ValueArray& input, const ValueArrayMask& inputMask, float w)
{
    AccumulateVectors<false>(output.m_PositionValues, weights.m_PositionValues, outputMask.m_PositionValues,
                      input.m_PositionValues, inputMask.m_PositionValues, w);
    AccumulateVectors<true>(output.m_QuaternionValues, weights.m_QuaternionValues, outputMask.m_QuaternionValues,
                          input.m_QuaternionValues, inputMask.m_QuaternionValues, w);
    AccumulateVectors<false>(output.m_ScaleValues, weights.m_ScaleValues, outputMask.m_ScaleValues, input.m_ScaleValues,
                      inputMask.m_ScaleValues, w);
    {
        const uint32_t count = output.m_FloatValues.size();
        float* out = output.m_FloatValues.data();
        float* weight = weights.m_FloatValues.data();
        bool* written = outputMask.m_FloatValues.data();
        const float* in = input.m_FloatValues.data();
        const bool* flags = inputMask.m_FloatValues.data();
        // Floats follow the same scheme as the vectors: restart on the first contribution, then
        // add value and weight.
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!flags[i])
                continue;
            float sum = out[i];
            float total = weight[i];
            if (!written[i])
            {
                total = 0;
                sum = 0;
                written[i] = true;
            }
            weight[i] = total + w;
            out[i] = sum + w * in[i];
        }
    }
    {
        // Ints are not averaged; the input with the largest weight supplies the value. Their
        // weight slot therefore holds the largest weight seen, not a total.
        const uint32_t count = output.m_IntValues.size();
        int32_t* out = output.m_IntValues.data();
        float* weight = weights.m_IntValues.data();
        bool* written = outputMask.m_IntValues.data();
        const int32_t* in = input.m_IntValues.data();
        const bool* flags = inputMask.m_IntValues.data();
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!flags[i])
                continue;
            if (!written[i])
            {
                // Starting below zero lets an input of weight 0 still win over no input at all.
                weight[i] = -1;
                out[i] = 0;
                written[i] = true;
            }
            // The strict comparison keeps the earlier input on a tie. Values 7, 9 and 3 arriving
            // at weights 0.4, 0.4 and 0.6 leave 7, 7 and then 3.
            if (weight[i] < w)
            {
                weight[i] = w;
                out[i] = in[i];
            }
        }
    }
}

namespace
{
// Adds the default at whatever weight is missing from 1. A sum of 3 at weight 0.75 with a default
// of 4 becomes 3 + 0.25 × 4 = 4. Totals of 1 or more are left as they are, not scaled back.
template <class V>
void CompleteVectors(BlobArray<V>& output, const BlobArray<bool>& mask, const BlobArray<float>& weights,
                     const BlobArray<V>& defaults)
{
    const uint32_t count = output.size();
    V* out = output.data();
    const bool* written = mask.data();
    const float* weight = weights.data();
    const V* fallback = defaults.data();
    for (uint32_t i = 0; i < count; ++i)
        if (written[i] && weight[i] < 1.0f)
            Store(_mm_add_ps(Load(out[i]), _mm_mul_ps(Splat(1.0f - weight[i]), Load(fallback[i]))), out[i]);
}
} // namespace

// Closes a blend after the last AccumulateValueArray call. Unwritten entries and all ints stay
// untouched, and without defaults only the quaternions change. The weights are not raised to 1
// here, so a second call with the same defaults would add them again.
void FinishValueArrayBlend(ValueArray& output, const ValueArrayMask& outputMask, const ValueArrayWeight& weights,
                           const ValueArray* defaults)
{
    const uint32_t quaternionCount = output.m_QuaternionValues.size();
    float4* quaternions = output.m_QuaternionValues.data();
    const bool* quaternionWritten = outputMask.m_QuaternionValues.data();
    if (defaults != nullptr)
    {
        CompleteVectors(output.m_PositionValues, outputMask.m_PositionValues, weights.m_PositionValues,
                        defaults->m_PositionValues);
        CompleteVectors(output.m_ScaleValues, outputMask.m_ScaleValues, weights.m_ScaleValues,
                        defaults->m_ScaleValues);
        const float* weight = weights.m_QuaternionValues.data();
        const float4* fallback = defaults->m_QuaternionValues.data();
        for (uint32_t i = 0; i < quaternionCount; ++i)
        {
            if (!quaternionWritten[i] || !(weight[i] < 1.0f))
                continue;
            const vec4 sum = Load(quaternions[i]);
            const vec4 d = Load(fallback[i]);
            // The default joins on the running sum's side.
            Store(_mm_add_ps(sum, _mm_mul_ps(Splat(1.0f - weight[i]), FlipBySign(d, Dot4(sum, d)))), quaternions[i]);
        }
        const uint32_t floatCount = output.m_FloatValues.size();
        float* floats = output.m_FloatValues.data();
        const bool* floatWritten = outputMask.m_FloatValues.data();
        const float* floatWeight = weights.m_FloatValues.data();
        const float* floatDefaults = defaults->m_FloatValues.data();
        for (uint32_t i = 0; i < floatCount; ++i)
            if (floatWritten[i] && floatWeight[i] < 1.0f)
                floats[i] += (1.0f - floatWeight[i]) * floatDefaults[i];
    }
    // Runs with or without defaults, and after they are added, because a weighted sum of unit
    // quaternions is generally shorter than 1. Two perpendicular ones at 0.5 each sum to a length
    // of about 0.707.
    for (uint32_t i = 0; i < quaternionCount; ++i)
        if (quaternionWritten[i])
            Store(Normalize(Load(quaternions[i])), quaternions[i]);
}

namespace
{
// Applies one layer to the masked entries of a vector list. With 10 beneath, a layer value of 4
// and w 0.5, additive gives 10 + 0.5 × 4 = 12 and override gives 10 + 0.5 × (4 - 10) = 7. From w 1
// upwards override takes the layer value exactly, while additive goes on scaling with w.
template <class V>
void LayerVectors(const BlobArray<V>& base, const BlobArray<V>& layer, const BlobArray<bool>& layerMask,
                  bool additive, BlobArray<V>& output, BlobArray<bool>& untouched, float w)
{
    const vec4 wv = Splat(w);
    for (uint32_t i = 0; i < layer.size(); ++i)
    {
        if (!layerMask[i])
            continue;
        // The first layer to reach an entry builds on the base, later ones on the result so far.
        // Without the flag, the first would read output that has not been filled yet.
        const vec4 under = untouched[i] ? Load(base[i]) : Load(output[i]);
        const vec4 value = Load(layer[i]);
        vec4 result;
        if (additive)
            result = _mm_add_ps(under, _mm_mul_ps(wv, value));
        else if (w < 1.0f)
            result = _mm_add_ps(under, _mm_mul_ps(wv, _mm_sub_ps(value, under)));
        else
            result = value;
        Store(result, output[i]);
        untouched[i] = false;
    }
}
} // namespace

// Called once per layer from the bottom up, with every untouched flag set before the first call.
// Entries that no layer reaches are not written to the output and keep their flag, so afterwards
// the mask can be given to CopyValueArrayMasked to bring them over from the base.
void LayerValueArray(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive,
                     ValueArray& output, ValueArrayMask& untouched, float w)
{
    LayerVectors(base.m_PositionValues, layer.m_PositionValues, layerMask.m_PositionValues, additive,
                 output.m_PositionValues, untouched.m_PositionValues, w);
    const vec4 wv = Splat(w);
    for (uint32_t i = 0; i < layer.m_QuaternionValues.size(); ++i)
    {
        if (!layerMask.m_QuaternionValues[i])
            continue;
        const vec4 under =
            untouched.m_QuaternionValues[i] ? Load(base.m_QuaternionValues[i]) : Load(output.m_QuaternionValues[i]);
        vec4 value = Load(layer.m_QuaternionValues[i]);
        vec4 result;
        // The layer's rotation goes on the right, matching SubtractValueArray, which forms
        // conj(reference) × value. For unit quaternions, reference × (conj(reference) × value)
        // gives the value back; the other order would not.
        if (additive)
            result = QuatMul(under, WeightedQuaternion(value, w));
        else if (w < 1.0f)
        {
            // Negating the layer's quaternion when it lies on the far side makes the interpolation
            // take the shorter arc. At full weight this step is not reached and the value keeps
            // its sign.
            if (SignBitSet(Dot4(value, under)))
                value = _mm_sub_ps(_mm_setzero_ps(), value);
            // A straight interpolation between unit quaternions cuts inside the unit sphere, so
            // the result is brought back to length 1.
            result = Normalize(_mm_add_ps(under, _mm_mul_ps(wv, _mm_sub_ps(value, under))));
        }
        else
            result = value;
        Store(result, output.m_QuaternionValues[i]);
        untouched.m_QuaternionValues[i] = false;
    }
    LayerVectors(base.m_ScaleValues, layer.m_ScaleValues, layerMask.m_ScaleValues, additive, output.m_ScaleValues,
                 untouched.m_ScaleValues, w);
    for (uint32_t i = 0; i < layer.m_FloatValues.size(); ++i)
    {
        if (!layerMask.m_FloatValues[i])
            continue;
        const float under = untouched.m_FloatValues[i] ? base.m_FloatValues[i] : output.m_FloatValues[i];
        const float value = layer.m_FloatValues[i];
        // Additive is tested first, so it scales by w even at 1 and above. The override mix is the
        // same interpolation as for vectors, written as two products.
        output.m_FloatValues[i] = additive ? value * w + under : w < 1.0f ? value * w + (1.0f - w) * under : value;
        untouched.m_FloatValues[i] = false;
    }
    for (uint32_t i = 0; i < layer.m_IntValues.size(); ++i)
    {
        if (!layerMask.m_IntValues[i])
            continue;
        const int32_t under = untouched.m_IntValues[i] ? base.m_IntValues[i] : output.m_IntValues[i];
        // Ints cannot be mixed, so the layer replaces the value only above half weight; exactly
        // 0.5 keeps the one beneath. The additive flag plays no part. The kept value is written
        // out too, which is what allows the flag to be cleared.
        output.m_IntValues[i] = w > 0.5f ? layer.m_IntValues[i] : under;
        untouched.m_IntValues[i] = false;
    }
}

// Turns values in place into differences from the reference, the form that additive layering
// expects. Masked ints are left as they are, since only vectors, quaternions and floats are
// handled.
void SubtractValueArray(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    auto subtractVectors = [](const auto& r, auto& v, const BlobArray<bool>& flags) {
        for (uint32_t i = 0; i < v.size(); ++i)
            if (flags[i])
                Store(_mm_sub_ps(Load(v[i]), Load(r[i])), v[i]);
    };
    subtractVectors(reference.m_PositionValues, values.m_PositionValues, mask.m_PositionValues);
    subtractVectors(reference.m_ScaleValues, values.m_ScaleValues, mask.m_ScaleValues);
    // The conjugate of a unit quaternion is its inverse, so this is the rotation that leads from
    // the reference to the value when multiplied on its right.
    for (uint32_t i = 0; i < values.m_QuaternionValues.size(); ++i)
        if (mask.m_QuaternionValues[i])
            Store(Normalize(QuatMul(Conj(Load(reference.m_QuaternionValues[i])), Load(values.m_QuaternionValues[i]))),
                  values.m_QuaternionValues[i]);
    for (uint32_t i = 0; i < values.m_FloatValues.size(); ++i)
        if (mask.m_FloatValues[i])
            values.m_FloatValues[i] -= reference.m_FloatValues[i];
}

// Adds w × (a - b) to the masked entries in place, so the output must already hold values there.
// With 10 in the output, a 5, b 3 and w 0.5, the result is 11. Ints do not change.
void AddValueArrayDifference(const ValueArray& a, const ValueArray& b, ValueArray& output, const ValueArrayMask& mask,
                             float w)
{
    const vec4 wv = Splat(w);
    auto addVectors = [&](const auto& av, const auto& bv, auto& out, const BlobArray<bool>& flags) {
        for (uint32_t i = 0; i < out.size(); ++i)
            if (flags[i])
                Store(_mm_add_ps(Load(out[i]), _mm_mul_ps(wv, _mm_sub_ps(Load(av[i]), Load(bv[i])))), out[i]);
    };
    addVectors(a.m_PositionValues, b.m_PositionValues, output.m_PositionValues, mask.m_PositionValues);
    addVectors(a.m_ScaleValues, b.m_ScaleValues, output.m_ScaleValues, mask.m_ScaleValues);
    for (uint32_t i = 0; i < output.m_QuaternionValues.size(); ++i)
        if (mask.m_QuaternionValues[i])
        {
            // The rotation from b to a, built in the same order as in SubtractValueArray and
            // therefore also applied on the right of the output. The product is normalized so that
            // repeated additions do not drift from unit length.
            const vec4 difference = QuatMul(Conj(Load(b.m_QuaternionValues[i])), Load(a.m_QuaternionValues[i]));
            Store(Normalize(QuatMul(Load(output.m_QuaternionValues[i]), WeightedQuaternion(difference, w))),
                  output.m_QuaternionValues[i]);
        }
    for (uint32_t i = 0; i < output.m_FloatValues.size(); ++i)
        if (mask.m_FloatValues[i])
            output.m_FloatValues[i] += w * (a.m_FloatValues[i] - b.m_FloatValues[i]);
}

} // namespace kinetra
