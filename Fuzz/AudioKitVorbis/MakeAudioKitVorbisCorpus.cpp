// Writes the seed corpus of AudioKitVorbisFuzzer into the folder given on
// the command line: short mono and stereo Ogg Vorbis files.

#include "Fuzz/AudioKitCorpus.h"
#include "Fuzz/CorpusFiles.h"
#include "Platform/AudioKit/SoundWriters.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAudioKitVorbisCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = WriteCorpusFile(folder, "mono", audiokit::WriteOggVorbis(AudioKitCorpusTone(300, 1), 1, 22050, 0.0f));
    ok &= WriteCorpusFile(folder, "stereo", audiokit::WriteOggVorbis(AudioKitCorpusTone(200, 2), 2, 44100, 0.0f));
    return ok ? 0 : 1;
}
