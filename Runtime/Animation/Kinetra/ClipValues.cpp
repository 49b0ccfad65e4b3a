/*
 * Turns one sampling call's curve values into typed slots, and fetches the clip's start, stop and
 * reference values for the same slots. WriteClipValues runs first and fills the mask;
 * WriteClipDeltaValues then reads a mask of that kind to decide which slots to touch. Both find
 * their curves through the same ClipValueBinding, so a slot's sampled value and its deltas come
 * from the same curves. Euler curves become quaternions on both paths through EulerToQuaternion,
 * which keeps the two comparable. Int slots get sampled values but no deltas.
 */
#include "Runtime/Animation/Kinetra/ClipValues.h"

#include "Runtime/Animation/Kinetra/KinetraMath.h"

#include <cstring>

namespace kinetra
{

namespace
{
// Each quaternion component is a sum of two products of half-angle sines and cosines. The rotation
// order changes only the signs of those products, so one formula with a sign pair per component
// serves all six orders.
struct RotationOrderSigns
{
    // Signs of the first product, in x, y, z, w order; s1 holds those of the second.
    float s0[4];
    float s1[4];
};

// Indexed by rotation order, so the row order is part of the data format. Row 0 gives x = sx·cz·cy
// - cx·sz·sy and w = cx·cz·cy + sx·sz·sy.
const RotationOrderSigns kRotationOrders[6] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};
} // namespace

// The order indexes the sign table directly, so callers must pass 0 to 5.
float4 EulerToQuaternion(float x, float y, float z, int32_t order)
{
    // Degrees to radians, pi / 180.
    const float k = 0.017453292f;
    // CosTurns and SinTurns take whole turns, so the half angle in radians is also divided by
    // 2·pi. An angle of 90 degrees becomes 0.125 turns, whose sine and cosine are both about
    // 0.7071. The fourth lane is only padding.
    const math::vec4 half = math::Set(x * k * 0.5f * 0.15915494f, y * k * 0.5f * 0.15915494f,
                                      z * k * 0.5f * 0.15915494f, 0.0f);
    // _mm_store_ps needs a 16-byte aligned destination.
    alignas(16) float c[4];
    alignas(16) float s[4];
    _mm_store_ps(c, math::CosTurns(half));
    _mm_store_ps(s, math::SinTurns(half));
    const float cx = c[0], cy = c[1], cz = c[2];
    const float sx = s[0], sy = s[1], sz = s[2];
    const RotationOrderSigns& r = kRotationOrders[order];
    float4 q;
    // With x = 90 and y = z = 0 in order 0, sx and cx are about 0.7071, the other cosines 1 and
    // the other sines 0, giving (0.7071, 0, 0, 0.7071).
    q.x = r.s0[0] * sx * cz * cy + r.s1[0] * cx * sz * sy;
    q.y = r.s0[1] * sx * sz * cy + r.s1[1] * cx * cz * sy;
    q.z = r.s0[2] * cx * sz * cy + r.s1[2] * sx * cz * sy;
    q.w = r.s0[3] * cx * cz * cy + r.s1[3] * sx * sz * sy;
    return q;
}

namespace
{
// The table entry an int curve's value selects: NaN and values below 1 pick
// the first, values at or past the count the last.
uint32_t IntTableEntryIndex(float value, uint32_t count)
{
    // Written as a negated comparison because every comparison with NaN is false, which sends NaN
    // to entry 0 too.
    if (!(value >= 1.0f))
        return 0;
    // Tested before the cast, since converting a float too large for uint32_t is undefined. With 4
    // entries, 2.7 picks entry 2 and 4.0 picks entry 3. The count must not be 0, or count - 1
    // would wrap; WriteClipValues checks that first.
    if (value >= static_cast<float>(count))
        return count - 1;
    const uint32_t k = static_cast<uint32_t>(value);
    return k < count ? k : count - 1;
}

// Shared by positions and scales. The index array, defaults and mask must cover at least as many
// slots as values has.
template <class V> void WriteClipVectors(const BlobArray<V>& defaults, const float* curves, const int16_t* index,
                                         BlobArray<V>& values, BlobArray<bool>& mask, bool defaultFlag)
{
    for (uint32_t i = 0; i < values.size(); ++i)
    {
        const int32_t c = index[i];
        // The curve array is read only past this test, so a clip without curves, whose array is
        // null, works as long as its slots are all unbound.
        if (c == -1)
        {
            values[i] = defaults[i];
            mask[i] = defaultFlag;
        }
        else
        {
            // A bound slot takes three consecutive curves starting at c.
            values[i] = V{curves[c], curves[c + 1], curves[c + 2], 0.0f};
            mask[i] = true;
        }
    }
}
} // namespace

void WriteClipValues(const ValueArray& defaults, const ClipOutput& sampled, const ClipValueBinding& binding,
                     uint32_t intTableStride, uint32_t intTableCount, ValueArray& values, ValueArrayMask& mask,
                     bool defaultFlag)
{
    const float* curves = sampled.m_Values;
    WriteClipVectors(defaults.m_PositionValues, curves, binding.m_PositionIndex, values.m_PositionValues,
                     mask.m_PositionValues, defaultFlag);
    for (uint32_t i = 0; i < values.m_QuaternionValues.size(); ++i)
    {
        const int32_t qi = binding.m_QuaternionIndex[i];
        const int32_t ei = binding.m_EulerIndex[i];
        // Quaternion curves win over Euler curves when a slot has both. The four components are
        // copied as sampled, without normalizing.
        if (qi != -1)
        {
            values.m_QuaternionValues[i] = float4{curves[qi], curves[qi + 1], curves[qi + 2], curves[qi + 3]};
            mask.m_QuaternionValues[i] = true;
        }
        else if (ei != -1)
        {
            values.m_QuaternionValues[i] =
                EulerToQuaternion(curves[ei], curves[ei + 1], curves[ei + 2], binding.m_RotationOrder[i]);
            mask.m_QuaternionValues[i] = true;
        }
        else
        {
            values.m_QuaternionValues[i] = defaults.m_QuaternionValues[i];
            mask.m_QuaternionValues[i] = defaultFlag;
        }
    }
    WriteClipVectors(defaults.m_ScaleValues, curves, binding.m_ScaleIndex, values.m_ScaleValues, mask.m_ScaleValues,
                     defaultFlag);
    for (uint32_t i = 0; i < values.m_FloatValues.size(); ++i)
    {
        const int32_t c = binding.m_FloatIndex[i];
        values.m_FloatValues[i] = c == -1 ? defaults.m_FloatValues[i] : curves[c];
        mask.m_FloatValues[i] = c == -1 ? defaultFlag : true;
    }
    const uint8_t* table = static_cast<const uint8_t*>(binding.m_IntTable);
    for (uint32_t i = 0; i < values.m_IntValues.size(); ++i)
    {
        const int32_t c = binding.m_IntIndex[i];
        // The table tests come before the entry lookup, which relies on a count of at least 1.
        if (c == -1 || table == nullptr || intTableCount == 0)
        {
            values.m_IntValues[i] = defaults.m_IntValues[i];
            mask.m_IntValues[i] = defaultFlag;
            continue;
        }
        // Held as size_t so that the byte offset below is not computed in 32 bits on a 64-bit
        // platform.
        const size_t entry = IntTableEntryIndex(curves[c], intTableCount);
        int32_t value;
        // memcpy lets an entry start at any byte offset. Only the entry's first four bytes are
        // read.
        std::memcpy(&value, table + entry * intTableStride, sizeof(value));
        values.m_IntValues[i] = value;
        mask.m_IntValues[i] = true;
    }
}

namespace
{
// The start, stop and reference values of n curves from first; false when
// the clip's delta list does not cover them (a damaged clip), so the slot is
// left alone.
bool ReadCurveDeltas(const ClipMuscleConstant& constant, int32_t first, int32_t n, float* start, float* stop,
                     float* reference)
{
    // The sum is taken in 64 bits so that it cannot overflow. With 10 deltas, first = 7 and n = 3
    // passes, while first = 8 fails.
    if (first < 0 || static_cast<uint64_t>(first) + n > constant.m_ValueArrayDelta.size())
        return false;
    // The reference pose has its own length and is used for all n curves or for none, so a slot
    // never mixes reference and start values.
    const bool hasReference = static_cast<uint64_t>(first) + n <= constant.m_ValueArrayReferencePose.size();
    for (int32_t k = 0; k < n; ++k)
    {
        const ValueDelta& delta = constant.m_ValueArrayDelta[first + k];
        start[k] = delta.m_Start;
        stop[k] = delta.m_Stop;
        reference[k] = hasReference ? constant.m_ValueArrayReferencePose[first + k] : delta.m_Start;
    }
    return true;
}

template <class V>
void WriteDeltaVectors(const ClipMuscleConstant& constant, const int16_t* index, const BlobArray<bool>& mask,
                       BlobArray<V>& start, BlobArray<V>& stop, BlobArray<V>& reference)
{
    for (uint32_t i = 0; i < start.size(); ++i)
    {
        float s[3], e[3], r[3];
        // The mask alone is not enough: WriteClipValues called with a true defaultFlag also flags
        // slots that no curve drives.
        if (!mask[i] || index[i] == -1 || !ReadCurveDeltas(constant, index[i], 3, s, e, r))
            continue;
        // Only x, y and z are written; the fourth component keeps what it held.
        for (int k = 0; k < 3; ++k)
        {
            (&start[i].x)[k] = s[k];
            (&stop[i].x)[k] = e[k];
            (&reference[i].x)[k] = r[k];
        }
    }
}
} // namespace

// The mask and the three arrays must cover the same slots, as each loop takes its count from
// start.
void WriteClipDeltaValues(const ClipMuscleConstant& constant, const ClipValueBinding& binding,
                          const ValueArrayMask& mask, ValueArray& start, ValueArray& stop, ValueArray& reference)
{
    WriteDeltaVectors(constant, binding.m_PositionIndex, mask.m_PositionValues, start.m_PositionValues,
                      stop.m_PositionValues, reference.m_PositionValues);
    for (uint32_t i = 0; i < start.m_QuaternionValues.size(); ++i)
    {
        if (!mask.m_QuaternionValues[i])
            continue;
        const int32_t qi = binding.m_QuaternionIndex[i];
        const int32_t ei = binding.m_EulerIndex[i];
        float s[4], e[4], r[4];
        if (qi != -1)
        {
            // When the quaternion curves are not covered, the slot is skipped and its Euler curves
            // are not tried.
            if (!ReadCurveDeltas(constant, qi, 4, s, e, r))
                continue;
            start.m_QuaternionValues[i] = float4{s[0], s[1], s[2], s[3]};
            stop.m_QuaternionValues[i] = float4{e[0], e[1], e[2], e[3]};
            reference.m_QuaternionValues[i] = float4{r[0], r[1], r[2], r[3]};
        }
        else if (ei != -1)
        {
            if (!ReadCurveDeltas(constant, ei, 3, s, e, r))
                continue;
            const int32_t order = binding.m_RotationOrder[i];
            // Start, stop and reference angles are converted one by one with the slot's own order,
            // so all three are rotations in the same form as the sampled value.
            start.m_QuaternionValues[i] = EulerToQuaternion(s[0], s[1], s[2], order);
            stop.m_QuaternionValues[i] = EulerToQuaternion(e[0], e[1], e[2], order);
            reference.m_QuaternionValues[i] = EulerToQuaternion(r[0], r[1], r[2], order);
        }
    }
    WriteDeltaVectors(constant, binding.m_ScaleIndex, mask.m_ScaleValues, start.m_ScaleValues, stop.m_ScaleValues,
                      reference.m_ScaleValues);
    for (uint32_t i = 0; i < start.m_FloatValues.size(); ++i)
    {
        float s, e, r;
        // The tests run left to right, so s, e and r are used only after ReadCurveDeltas has
        // filled them.
        if (!mask.m_FloatValues[i] || binding.m_FloatIndex[i] == -1 ||
            !ReadCurveDeltas(constant, binding.m_FloatIndex[i], 1, &s, &e, &r))
            continue;
        start.m_FloatValues[i] = s;
        stop.m_FloatValues[i] = e;
        reference.m_FloatValues[i] = r;
    }
}

} // namespace kinetra
