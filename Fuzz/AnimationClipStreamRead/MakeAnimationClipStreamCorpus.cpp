// Writes the seed corpus of the clip stream-read fuzz target:
//   MakeAnimationClipStreamCorpus Fuzz/AnimationClipStreamRead/corpus
// Each seed: the byte-order byte, then a whole clip of the data tools.
#include "Fuzz/CorpusFiles.h"
#include "Runtime/Animation/Tests/ControllerTestData.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAnimationClipStreamCorpus <folder>\n");
        return 2;
    }
    for (bool bigEndian : {false, true})
        for (bool compressed : {false, true})
        {
            std::vector<uint8_t> seed{static_cast<uint8_t>(bigEndian ? 1 : 0)};
            const tools::BuiltObject clip = tools::animation::WriteAnimationClip(animation_test::SmallClipData(compressed), bigEndian);
            seed.insert(seed.end(), clip.data.begin(), clip.data.end());
            const std::string name = std::string("seed-clip-stream-") + (compressed ? "compressed" : "plain") +
                                     (bigEndian ? "-big-endian" : "");
            if (!WriteCorpusFile(argv[1], name.c_str(), seed))
                return 1;
        }
    return 0;
}
