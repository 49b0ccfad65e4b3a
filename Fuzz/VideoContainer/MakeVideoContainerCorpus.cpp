// Writes the seed corpus of the video container fuzzer:
//   MakeVideoContainerCorpus Fuzz/VideoContainer/corpus
#include "Tools/Media/VideoContainerBuilder.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace videobuilder;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeVideoContainerCorpus <folder>\n");
        return 2;
    }
    // The edits to these videos must come before the seed list, which copies them.
    Video withAudio = SolidFrames(1, 1, 600, 2, 20);
    withAudio.hasAudio = true;
    Video gaps = SolidFrames(3, 1, 30, 3, 1);
    gaps.frames[1].time = 5;
    gaps.frames[2].time = 40; // after the duration: outside the read range
    // With no frames to take a length from, the duration is set by hand.
    Video none = SolidFrames(2, 2, 30, 0, 1);
    none.duration = 30;
    const std::vector<std::pair<std::string, Video>> seeds = {
        {"frames-2x2", SolidFrames(2, 2, 30, 3, 1)},
        {"audio-1x1", withAudio},
        {"gaps-3x1", gaps},
        {"no-frames", none},
    };
    for (const auto& [name, video] : seeds)
    {
        // The first failed write ends the run with status 1: seeds already written stay, and later
        // ones are not tried.
        if (!WriteVideoContainer(std::string(argv[1]) + "/" + name, video))
        {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
