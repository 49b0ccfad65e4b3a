#pragma once

// The stored clip layouts the animation clip fuzz target reads against, with
// sample data for its seeds, all written by the data tools: the current
// version plain and compressed, and versions 5 and 4. An input's first byte
// picks a layout (low bits) and the byte order (bit 7); the rest is the
// object's data.

#include "Tools/AnimationData/ClipData.h"

#include <cstring>
#include <vector>

namespace clip_fuzz
{

constexpr uint8_t kClipBigEndianBit = 0x80;

inline tools::animation::ClipData SampleStoredClip(int16_t version, bool compressed)
{
    using namespace tools::animation;
    ClipData c;
    c.version = version;
    c.compressed = compressed;
    QuatCurveData rotation;
    rotation.path = "Hips";
    rotation.keys = {{0.0f, {0, 0, 0, 1}, {0, 0, 0, 0}, {0.5f, 0, 0, 0}}, {0.5f, {0.5f, 0.5f, 0.5f, 0.5f}}};
    if (compressed)
        c.compressedCurves = {PackQuatCurve(rotation, true)};
    else
        c.rotationCurves = {rotation};
    c.positionCurves = {{{{0.0f, {1, 2, 3}}, {1.0f, {2, 3, 4}}}, "Hips"}};
    c.floatCurves = {{{{0.0f, 1.0f, 0, 0}}, version <= 4 ? "MotionQ.w" : "m_Alpha", "Body", 95, {0, 0}}};
    c.pptrCurves = {{{{0.0f, {0, 1}}}, "m_Sprite", "Body", 212, {0, 0}}};
    if (version <= 5)
        c.animationType = 2;
    c.muscleClipSize = 4096;
    float time = 0.25f;
    uint32_t timeBits;
    std::memcpy(&timeBits, &time, sizeof(timeBits));
    c.constant.streamedData = {timeBits, 1, 0, 0, 0, 0, 1};
    c.constant.streamedCurveCount = 1;
    c.constant.constants = {1, 2, 3};
    c.constant.binding = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}};
    c.constant.loopTime = true;
    c.events = {{0.25f, "OnStep", "left", {0, 0}, 1.0f, 2, 0}};
    return c;
}

inline std::vector<tools::BuiltObject> StoredClipLayouts(bool bigEndian)
{
    std::vector<tools::BuiltObject> layouts;
    layouts.push_back(tools::animation::WriteAnimationClip(SampleStoredClip(6, false), bigEndian));
    layouts.push_back(tools::animation::WriteAnimationClip(SampleStoredClip(6, true), bigEndian));
    layouts.push_back(tools::animation::WriteAnimationClip(SampleStoredClip(5, false), bigEndian));
    layouts.push_back(tools::animation::WriteAnimationClip(SampleStoredClip(4, true), bigEndian));
    return layouts;
}

} // namespace clip_fuzz
