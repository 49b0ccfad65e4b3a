#pragma once

#include "Tools/SerializedFile/FieldWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools
{
// An audio clip as a project stores it (class 83), with where its sound data
// lies in its resource file.
struct AudioClipFields
{
    std::string name = "Clip";
    int32_t loadType = 0;
    int32_t channels = 1;
    int32_t frequency = 48000;
    int32_t bitsPerSample = 16;
    float length = 0.1f;
    bool isTrackerFormat = false;
    int32_t subsoundIndex = 0;
    bool preloadAudioData = true;
    bool loadInBackground = false;
    bool legacy3D = false;
    std::string source;
    uint64_t offset = 0;
    uint64_t size = 0;
    int32_t compressionFormat = 0;
};

BuiltObject WriteAudioClip(const AudioClipFields& fields, bool bigEndian = false);

// A resource file holding the sounds one after another, each 16-byte
// aligned; offsets gets where each starts.
std::vector<uint8_t> WriteAudioResourceFile(const std::vector<std::vector<uint8_t>>& sounds,
                                            std::vector<uint64_t>& offsets);
} // namespace tools
