// Writes the seed corpus of SoundObjectsReadFuzzer into the folder given on
// the command line: each seed is the fuzzer's selector byte and then an
// audio source of one version and shape, an audio clip whose resource lies
// past its file, or an audio listener, written with the tools' writers.

#include "Fuzz/CorpusFiles.h"
#include "Tools/Audio/AudioClipWriter.h"
#include "Tools/Audio/AudioSourceWriter.h"

#include <cstdio>
#include <string>

using namespace tools;

namespace
{
bool WriteAudioObjectSeed(const std::string& folder, const std::string& name, uint8_t selector,
                          const BuiltObject& object)
{
    std::vector<uint8_t> bytes{selector};
    bytes.insert(bytes.end(), object.data.begin(), object.data.end());
    return WriteCorpusFile(folder, name.c_str(), bytes);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeSoundObjectsReadCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    for (int version = 1; version <= 4; ++version)
        for (int shape = 0; shape < 4; ++shape)
        {
            AudioSourceFields fields;
            fields.version = static_cast<int16_t>(version);
            fields.withoutDistances = (shape & 1) != 0;
            fields.withExtraField = (shape & 2) != 0;
            fields.maxDistance = 100.0f;
            fields.priority = 300;
            fields.volume = 2.0f;
            fields.rolloffCurve = {{50.0f, 0.5f, 0.01f, 0.0f}};
            const uint8_t selector = static_cast<uint8_t>((version - 1) | (shape << 3));
            ok &= WriteAudioObjectSeed(folder,
                                       "source-v" + std::to_string(version) + "-shape" + std::to_string(shape),
                                       selector, WriteAudioSource(fields));
        }
    AudioClipFields clip;
    clip.source = "Data/missing.resource";
    clip.offset = (1ull << 32) + 16;
    clip.size = 4096;
    ok &= WriteAudioObjectSeed(folder, "clip-past-its-file", 7, WriteAudioClip(clip));
    ok &= WriteAudioObjectSeed(folder, "listener", 6, WriteAudioListener({0, 0}));
    return ok ? 0 : 1;
}
