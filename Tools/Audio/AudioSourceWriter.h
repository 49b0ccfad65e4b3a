#pragma once

#include "Tools/SerializedFile/FieldWriter.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tools
{
// One curve key: time, value, in-slope, out-slope.
struct AudioCurveKey
{
    float time = 0.0f;
    float value = 0.0f;
    float inSlope = 0.0f;
    float outSlope = 0.0f;
};

// An audio source as a project stores it (class 82) in one of its versions:
// 4 and 3 the current fields, 2 the same with curves in world units, 1 the
// old volume and rolloff fields only. The shape options leave fields out or
// add ones no reader knows.
struct AudioSourceFields
{
    int16_t version = 4;
    bool enabled = true;
    std::pair<int32_t, int64_t> gameObject{0, 0};
    std::pair<int32_t, int64_t> outputGroup{0, 0};
    std::pair<int32_t, int64_t> clip{0, 0};
    bool playOnAwake = true;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool mute = false;
    bool spatialize = false;
    int32_t priority = 128;
    float dopplerLevel = 1.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    float pan2D = 0.0f;
    int32_t rolloffMode = 0;
    bool bypassEffects = false;
    bool bypassListenerEffects = false;
    bool bypassReverbZones = false;
    std::vector<AudioCurveKey> rolloffCurve{{0, 1, 0, 0}, {1, 0, 0, 0}};
    std::vector<AudioCurveKey> panLevelCurve{{0, 1, 0, 0}};
    std::vector<AudioCurveKey> spreadCurve{{0, 0, 0, 0}};
    std::vector<AudioCurveKey> reverbZoneMixCurve{{0, 1, 0, 0}};
    // Version 1 only.
    float minVolume = 0.0f;
    float maxVolume = 1.0f;
    float rolloffFactor = 1.0f;

    // Shapes.
    bool withoutDistances = false; // MinDistance and MaxDistance left out
    bool withExtraField = false;   // an unknown "m_Extra" int before the curves
};

BuiltObject WriteAudioSource(const AudioSourceFields& fields, bool bigEndian = false);

// An audio listener (class 81): a behaviour without fields of its own.
BuiltObject WriteAudioListener(std::pair<int32_t, int64_t> gameObject, bool enabled = true, bool bigEndian = false);
} // namespace tools
