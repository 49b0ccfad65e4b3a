// Writes the seed corpus of AudioKitBankFuzzer into the folder given on the
// command line: sound banks with one and three sub-sounds, with and without
// loop points.

#include "Fuzz/CorpusFiles.h"
#include "Platform/AudioKit/SoundWriters.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
audiokit::SubSound Sub(int frames, int channels, int rate, FMOD_SOUND_FORMAT format)
{
    audiokit::SubSound s;
    for (int i = 0; i < frames * channels; ++i)
        s.samples.push_back(0.5f * static_cast<float>(std::sin(0.07 * i)));
    s.channels = channels;
    s.rate = rate;
    s.format = format;
    return s;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAudioKitBankCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = WriteCorpusFile(folder, "one", audiokit::WriteSoundBank({Sub(32, 1, 48000, FMOD_SOUND_FORMAT_PCM16)}));
    audiokit::SubSound looped = Sub(24, 2, 44100, FMOD_SOUND_FORMAT_PCMFLOAT);
    looped.hasLoop = true;
    looped.loopStart = 4;
    looped.loopEnd = 19;
    ok &= WriteCorpusFile(folder, "three",
                          audiokit::WriteSoundBank({Sub(16, 1, 8000, FMOD_SOUND_FORMAT_PCM8), looped,
                                                    Sub(10, 1, 22050, FMOD_SOUND_FORMAT_PCM24)}));
    return ok ? 0 : 1;
}
