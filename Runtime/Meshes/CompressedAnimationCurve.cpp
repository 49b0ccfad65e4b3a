/*
 * Packs a quaternion curve into bit vectors and rebuilds it. Times become whole steps stored as
 * differences between neighbouring keys, and slopes are stored once when the in and out slopes
 * match. The decompressor tells the two slope layouts apart by the item count alone, so both
 * methods must agree on it.
 */
#include "Runtime/Meshes/CompressedAnimationCurve.h"

#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int kCompressedSlopeBits = 6;
constexpr float kCompressedTimeSteps = 100.0f;

// The x, y, z, w order is shared with QuatFromComponents, and the two must change together.
void CopyQuatComponents(const Quaternionf& q, float* out)
{
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    out[3] = q.w;
}

Quaternionf QuatFromComponents(const float* in)
{
    return Quaternionf(in[0], in[1], in[2], in[3]);
}
} // namespace

template <class TransferFunction> void CompressedAnimationCurve::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Path);
    TRANSFER(m_Times);
    TRANSFER(m_Values);
    TRANSFER(m_Slopes);
    TRANSFER(m_PreInfinity);
    TRANSFER(m_PostInfinity);
}

void CompressedAnimationCurve::CompressQuatCurve(const AnimationCurveQuat& curve, const std::string& path)
{
    const int count = curve.GetKeyCount();
    // Starting from 0 means that only negative times move the origin. Keys at -0.5 and 0.25 become
    // steps 0 and 75, while a curve starting at 2.0 keeps its offset.
    float firstTime = 0.0f;
    for (int k = 0; k < count; ++k)
        firstTime = std::min(firstTime, curve.GetKey(k).time);

    std::vector<uint32_t> timeDeltas(static_cast<size_t>(count));
    std::vector<float> values(static_cast<size_t>(count) * 4);
    std::vector<float> slopes(static_cast<size_t>(count) * 8);
    bool slopesEqual = true;
    uint32_t previous = 0;
    for (int k = 0; k < count; ++k)
    {
        const KeyframeTpl<Quaternionf>& key = curve.GetKey(k);
        // The cast drops the fraction, so a key can move earlier by up to one step.
        const uint32_t steps = static_cast<uint32_t>((key.time - firstTime) * kCompressedTimeSteps);
        timeDeltas[size_t(k)] = steps - previous;
        previous = steps;
        CopyQuatComponents(key.value, &values[size_t(k) * 4]);
        CopyQuatComponents(key.inSlope, &slopes[size_t(k) * 4]);
        // Out slopes fill the second half, after all the in slopes, so that the first half can be
        // packed alone when they are equal.
        CopyQuatComponents(key.outSlope, &slopes[size_t(count + k) * 4]);
        slopesEqual = slopesEqual && key.inSlope.x == key.outSlope.x && key.inSlope.y == key.outSlope.y &&
                      key.inSlope.z == key.outSlope.z && key.inSlope.w == key.outSlope.w;
    }
    m_Times.PackInts(timeDeltas.data(), count);
    m_Values.PackQuats(values.data(), count);
    // Three keys give 12 slope floats when every in slope equals its out slope, and 24 if even one
    // component differs.
    const int slopeCount = count * (slopesEqual ? 4 : 8);
    m_Slopes.PackFloats(slopes.data(), 1, sizeof(float), slopeCount, kCompressedSlopeBits, false);
    m_PreInfinity = curve.GetPreInfinity();
    m_PostInfinity = curve.GetPostInfinity();
    m_Path = path;
}

bool CompressedAnimationCurve::DecompressQuatCurve(AnimationCurveQuat& curve, std::string& path) const
{
    const uint32_t count = m_Times.m_NumItems;
    const bool separateOutSlopes = m_Slopes.m_NumItems == uint64_t(count) * 8;
    if (m_Values.m_NumItems != count || (!separateOutSlopes && m_Slopes.m_NumItems != uint64_t(count) * 4))
        return false;
    // Everything is unpacked into temporaries first, so a failure returns before the curve or path
    // is touched.
    std::vector<uint32_t> timeDeltas(count);
    std::vector<float> values(size_t(count) * 4);
    std::vector<float> slopes(m_Slopes.m_NumItems);
    if (!m_Times.UnpackInts(timeDeltas.data()) || !m_Values.UnpackQuats(values.data()) ||
        !m_Slopes.UnpackFloats(slopes.data(), 1, sizeof(float), 0, -1))
        return false;

    AnimationCurveQuat::KeyframeArray& keys = curve.GetKeys();
    keys.resize_uninitialized(count);
    uint32_t steps = 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        // The running sum undoes the differences: 0 and 75 become times 0.0 and 0.75. The shift
        // applied to negative times is not stored, so it is not reversed.
        steps += timeDeltas[k];
        KeyframeTpl<Quaternionf>& key = keys[k];
        key.time = static_cast<float>(steps) * (1.0f / kCompressedTimeSteps);
        key.value = QuatFromComponents(&values[size_t(k) * 4]);
        key.inSlope = QuatFromComponents(&slopes[size_t(k) * 4]);
        // With a single set of slopes, the in slope serves as the out slope too.
        key.outSlope = QuatFromComponents(&slopes[size_t(separateOutSlopes ? count + k : k) * 4]);
    }
    curve.SetPreInfinity(m_PreInfinity);
    curve.InvalidateCache();
    curve.SetPostInfinity(m_PostInfinity);
    curve.InvalidateCache();
    path = m_Path;
    return true;
}

KAVEL_INSTANTIATE_TRANSFER(CompressedAnimationCurve)
