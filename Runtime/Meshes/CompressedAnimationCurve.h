#pragma once

// The compressed form of a quaternion curve, kept by compressed animation
// clips: key times in 1/100 s steps, values as packed quaternions and slopes
// with 6 bits each.

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Meshes/PackedBitVector.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>

class CompressedAnimationCurve
{
    KAVEL_DECLARE_TRANSFER_STRUCT(CompressedAnimationCurve)

    // Keys before time 0 are shifted so that the curve starts at 0.
    void CompressQuatCurve(const AnimationCurveQuat& curve, const std::string& path);
    // Replaces the curve's keys and wrap modes (its caches invalidated) and
    // the path. Leaves both as they were and returns false when the stored
    // vectors are malformed or disagree on the key count.
    bool DecompressQuatCurve(AnimationCurveQuat& curve, std::string& path) const;

    std::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;
};
