// Writes the seed corpus of AudioKitVorbisFuzzer into the folder given on
// the command line: short mono and stereo Ogg Vorbis files.

#include "Fuzz/CorpusFiles.h"
#include "Platform/AudioKit/SoundWriters.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::vector<float> Tone(int frames, int channels)
{
    std::vector<float> s;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(0.5f * static_cast<float>(std::sin(0.05 * i * (c + 1))));
    return s;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAudioKitVorbisCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = WriteCorpusFile(folder, "mono", audiokit::WriteOggVorbis(Tone(300, 1), 1, 22050, 0.0f));
    ok &= WriteCorpusFile(folder, "stereo", audiokit::WriteOggVorbis(Tone(200, 2), 2, 44100, 0.0f));
    return ok ? 0 : 1;
}
