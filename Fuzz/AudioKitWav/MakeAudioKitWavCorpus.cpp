// Writes the seed corpus of AudioKitWavFuzzer into the folder given on the
// command line: short WAV files in every format the kit reads.

#include "Fuzz/AudioKitCorpus.h"
#include "Fuzz/CorpusFiles.h"
#include "Platform/AudioKit/SoundWriters.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAudioKitWavCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok =
        WriteCorpusFile(folder, "pcm8", audiokit::WriteWav(AudioKitCorpusTone(40, 1), 1, 8000, FMOD_SOUND_FORMAT_PCM8));
    ok &= WriteCorpusFile(folder, "pcm16",
                          audiokit::WriteWav(AudioKitCorpusTone(40, 1), 1, 48000, FMOD_SOUND_FORMAT_PCM16));
    ok &= WriteCorpusFile(folder, "pcm24",
                          audiokit::WriteWav(AudioKitCorpusTone(30, 2), 2, 44100, FMOD_SOUND_FORMAT_PCM24));
    ok &= WriteCorpusFile(folder, "float",
                          audiokit::WriteWav(AudioKitCorpusTone(30, 2), 2, 22050, FMOD_SOUND_FORMAT_PCMFLOAT));
    ok &=
        WriteCorpusFile(folder, "odd", audiokit::WriteWav(AudioKitCorpusTone(7, 1), 1, 11025, FMOD_SOUND_FORMAT_PCM8));
    return ok ? 0 : 1;
}
