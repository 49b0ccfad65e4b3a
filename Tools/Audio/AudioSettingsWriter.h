#pragma once

#include "Tools/SerializedFile/FieldWriter.h"

#include <cstdint>
#include <string>

namespace tools
{
// The audio manager's settings as a project stores them (class 11): three
// floats, five ints, the spatializer name, align, two bytes, align. The
// shape options write the older or damaged forms a reader must cope with.
struct AudioSettingsFields
{
    float volume = 1.0f;
    float rolloffScale = 1.0f;
    float dopplerFactor = 1.0f;
    int32_t defaultSpeakerMode = 2;
    int32_t sampleRate = 0;
    int32_t dspBufferSize = 0;
    int32_t virtualVoiceCount = 512;
    int32_t realVoiceCount = 32;
    std::string spatializerPlugin;
    bool disableAudio = false;
    bool virtualizeEffects = true;

    // Shapes.
    bool withoutVoiceCounts = false;  // the two voice counts left out
    bool sampleRateFirst = false;     // the sample rate moved before the volume
    bool speakerModeAsFloat = false;  // the speaker mode stored as a float
};

BuiltObject WriteAudioManagerSettings(const AudioSettingsFields& fields, bool bigEndian = false);
} // namespace tools
