// Writes the seed corpus of the animation constants fuzz target:
//   MakeAnimationConstantsCorpus Fuzz/AnimationConstantsRead/corpus
// One seed per stored layout and byte order: the layout byte, then the data.
#include "Fuzz/AnimationConstantsRead/AnimationLayouts.h"
#include "Fuzz/CorpusFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAnimationConstantsCorpus <folder>\n");
        return 2;
    }
    for (bool bigEndian : {false, true})
    {
        const std::vector<animation_fuzz::StoredLayout> layouts = animation_fuzz::StoredLayouts(bigEndian);
        for (size_t i = 0; i < layouts.size(); ++i)
        {
            std::vector<uint8_t> seed;
            seed.push_back(static_cast<uint8_t>(i | (bigEndian ? animation_fuzz::kBigEndianBit : 0)));
            seed.insert(seed.end(), layouts[i].object.data.begin(), layouts[i].object.data.end());
            const std::string name = std::string(layouts[i].controller ? "seed-controller-" : "seed-clip-") +
                                     std::to_string(i) + (bigEndian ? "-big-endian" : "");
            if (!WriteCorpusFile(argv[1], name.c_str(), seed))
                return 1;
        }
    }
    return 0;
}
