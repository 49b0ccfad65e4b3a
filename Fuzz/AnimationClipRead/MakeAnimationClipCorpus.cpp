// Writes the seed corpus of the animation clip fuzz target:
//   MakeAnimationClipCorpus Fuzz/AnimationClipRead/corpus
// One seed per stored layout and byte order: the layout byte, then the data.
#include "Fuzz/AnimationClipRead/ClipLayouts.h"
#include "Fuzz/CorpusFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAnimationClipCorpus <folder>\n");
        return 2;
    }
    for (bool bigEndian : {false, true})
    {
        const std::vector<tools::BuiltObject> layouts = clip_fuzz::StoredClipLayouts(bigEndian);
        for (size_t i = 0; i < layouts.size(); ++i)
        {
            std::vector<uint8_t> seed;
            seed.push_back(static_cast<uint8_t>(i | (bigEndian ? clip_fuzz::kClipBigEndianBit : 0)));
            seed.insert(seed.end(), layouts[i].data.begin(), layouts[i].data.end());
            const std::string name = "seed-animation-clip-" + std::to_string(i) + (bigEndian ? "-big-endian" : "");
            if (!WriteCorpusFile(argv[1], name.c_str(), seed))
                return 1;
        }
    }
    return 0;
}
