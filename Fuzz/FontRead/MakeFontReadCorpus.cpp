// Writes the seed corpus of the font fuzz target:
//   MakeFontReadCorpus Fuzz/FontRead/corpus
// One seed per stored layout, read by the converting reader against it; the
// current layouts also once for the plain reader.
#include "Fuzz/CorpusFiles.h"
#include "Fuzz/FontRead/FontLayouts.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeFontReadCorpus <folder>\n");
        return 2;
    }
    const std::vector<tools::BuiltObject> layouts = font_fuzz::StoredLayouts();
    for (size_t i = 0; i < layouts.size(); ++i)
    {
        std::vector<uint8_t> seed;
        seed.push_back(static_cast<uint8_t>(i + 2));
        seed.insert(seed.end(), layouts[i].data.begin(), layouts[i].data.end());
        if (!WriteCorpusFile(argv[1], ("seed-layout-" + std::to_string(i)).c_str(), seed))
            return 1;
        if (i < 2)
        {
            seed[0] = 0;
            if (!WriteCorpusFile(argv[1], ("seed-plain-" + std::to_string(i)).c_str(), seed))
                return 1;
        }
    }
    return 0;
}
