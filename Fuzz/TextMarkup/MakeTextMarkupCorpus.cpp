// Writes the seed corpus of the markup fuzz target:
//   MakeTextMarkupCorpus Fuzz/TextMarkup/corpus
#include "Fuzz/CorpusFiles.h"
#include "Fuzz/TextMarkup/TextMarkupInput.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeTextMarkupCorpus <folder>\n");
        return 2;
    }
    using text_markup_fuzz::MakeInput;
    struct Seed
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The numbers follow the header's order: flags, tab size, alignment, font size, wrap width,
    // height limit. Flags 2 is rich text on the static font, 3 the same on the dynamic one, and 4
    // pixel snap without rich text. 25 is 16 + 8 + 1: alignment by geometry, lines kept out of
    // bounds, dynamic font.
    const Seed seeds[] = {
        {"seed-tags",
         MakeInput(2, 4, 0, 0, 0, 0, u"<b>bold</b> <i>it</i> <color=#f00>red</color> <size=20>big</size>")},
        {"seed-quad", MakeInput(3, 4, 1, 16, 200, 0, u"a<quad material=1 size=20 x=0.5 y=0 width=0.5 height=1>b")},
        {"seed-material", MakeInput(2, 4, 2, 0, 0, 0, u"<material=9>x</material><material=7>y</material>")},
        {"seed-tabs", MakeInput(4, 0, 0, 0, 60, 30, u"A\tV\tTo\n\tx y z w")},
        {"seed-negative-size", MakeInput(3, 4, 0, -5, 0, 0, u"<size=-20>x</size><size=999999>y</size>")},
        {"seed-surrogates", MakeInput(25, 8, 1, 12, 40, 25, std::u16string(u"lone \xd800 and \xdc00 ") + u"AVAV AV")},
    };
    // Stops at the first file that cannot be written; the seeds before it stay in the folder.
    for (const Seed& seed : seeds)
        if (!WriteCorpusFile(argv[1], seed.name, seed.bytes))
            return 1;
    return 0;
}
