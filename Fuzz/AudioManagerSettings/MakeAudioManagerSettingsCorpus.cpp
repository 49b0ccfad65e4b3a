// Writes the seed corpus of AudioManagerSettingsFuzzer into the folder given
// on the command line: audio manager settings written with the tools'
// settings writer, in range and out of it, in both byte orders.

#include "Fuzz/CorpusFiles.h"
#include "Tools/Audio/AudioSettingsWriter.h"

#include <cstdio>
#include <string>

using namespace tools;

namespace
{
bool WriteSeed(const std::string& folder, const char* name, const BuiltObject& object)
{
    return WriteCorpusFile(folder, name, object.data);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAudioManagerSettingsCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    AudioSettingsFields defaults;
    AudioSettingsFields outOfRange;
    outOfRange.volume = 4.0f;
    outOfRange.rolloffScale = -2.0f;
    outOfRange.defaultSpeakerMode = 9;
    outOfRange.sampleRate = 200000;
    outOfRange.dspBufferSize = -5;
    outOfRange.virtualVoiceCount = 5000;
    outOfRange.realVoiceCount = 300;
    outOfRange.spatializerPlugin = "Room";
    AudioSettingsFields lowest;
    lowest.defaultSpeakerMode = 0;
    lowest.virtualVoiceCount = 0;
    lowest.realVoiceCount = 0;
    lowest.disableAudio = true;

    bool ok = true;
    ok &= WriteSeed(folder, "settings-default", WriteAudioManagerSettings(defaults));
    ok &= WriteSeed(folder, "settings-out-of-range", WriteAudioManagerSettings(outOfRange));
    ok &= WriteSeed(folder, "settings-out-of-range-big-endian", WriteAudioManagerSettings(outOfRange, true));
    ok &= WriteSeed(folder, "settings-lowest", WriteAudioManagerSettings(lowest));
    return ok ? 0 : 1;
}
