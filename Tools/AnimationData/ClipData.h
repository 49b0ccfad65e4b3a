#pragma once

// Writes whole AnimationClip objects, in the current layout (version 6) and
// in the older versions 4 and 5, compressed and not, from the stored layout
// alone.

#include "Tools/AnimationData/AnimationData.h"

#include <optional>

namespace tools::animation
{

struct QuatKey
{
    float time = 0;
    Float4 value{0, 0, 0, 1};
    Float4 inSlope{0, 0, 0, 0};
    Float4 outSlope{0, 0, 0, 0};
};

struct Vec3Key
{
    float time = 0;
    Float3 value{0, 0, 0};
    Float3 inSlope{0, 0, 0};
    Float3 outSlope{0, 0, 0};
};

struct FloatKey
{
    float time = 0, value = 0, inSlope = 0, outSlope = 0;
};

struct QuatCurveData
{
    std::vector<QuatKey> keys;
    std::string path;
    int32_t preInfinity = 2, postInfinity = 2;
};

struct Vec3CurveData
{
    std::vector<Vec3Key> keys;
    std::string path;
};

struct FloatCurveData
{
    std::vector<FloatKey> keys;
    std::string attribute, path;
    int32_t classID = 0;
    std::pair<int32_t, int64_t> script{0, 0};
};

struct PPtrCurveData
{
    std::vector<std::pair<float, std::pair<int32_t, int64_t>>> keys;
    std::string attribute, path;
    int32_t classID = 0;
    std::pair<int32_t, int64_t> script{0, 0};
};

struct BindingData
{
    uint32_t path = 0, attribute = 0;
    std::pair<int32_t, int64_t> script{0, 0};
    uint16_t classID = 0;
    uint8_t customType = 0, isPPtrCurve = 0;
};

struct EventData
{
    float time = 0;
    std::string functionName, data;
    std::pair<int32_t, int64_t> object{0, 0};
    float floatParameter = 0;
    int32_t intParameter = 0, messageOptions = 0;
};

// The packed fields of one compressed rotation curve as stored.
struct PackedCurveData
{
    std::string path;
    uint32_t timeCount = 0;
    std::vector<uint8_t> timeData;
    uint8_t timeBits = 0;
    uint32_t valueCount = 0;
    std::vector<uint8_t> valueData;
    uint32_t slopeCount = 0;
    float slopeRange = 0, slopeStart = 0;
    std::vector<uint8_t> slopeData;
    uint8_t slopeBits = 0;
    int32_t preInfinity = 2, postInfinity = 2;
};

// Packs a quaternion curve as the compressed layout describes; with
// bothSlopeHalves the in-slopes and out-slopes are stored, else the in-slopes.
PackedCurveData PackQuatCurve(const QuatCurveData& curve, bool bothSlopeHalves);

struct ClipData
{
    int16_t version = 6;
    std::string name = "Clip";
    bool legacy = false, compressed = false, useHighQualityCurve = true;
    std::vector<QuatCurveData> rotationCurves;
    // Written as m_CompressedRotationCurves of a compressed clip.
    std::vector<PackedCurveData> compressedCurves;
    std::vector<Vec3CurveData> eulerCurves, positionCurves, scaleCurves;
    std::vector<FloatCurveData> floatCurves;
    std::vector<PPtrCurveData> pptrCurves;
    float sampleRate = 60;
    int32_t wrapMode = 0;
    Float3 boundsCenter{0, 0, 0}, boundsExtent{0, 0, 0};
    // Versions 5 and lower: written when set.
    std::optional<int32_t> animationType;
    uint32_t muscleClipSize = 0;
    ClipConstantData constant;
    std::vector<BindingData> bindings;
    std::vector<std::pair<int32_t, int64_t>> pptrCurveMapping;
    std::vector<EventData> events;
    // Top-level fields left out.
    std::set<std::string> omit;
};

BuiltObject WriteAnimationClip(const ClipData& clip, bool bigEndian = false);

constexpr int32_t kAnimationClipClassID = 74;

} // namespace tools::animation
