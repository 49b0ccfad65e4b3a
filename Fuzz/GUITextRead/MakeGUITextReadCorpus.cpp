// Writes the seed corpus of the GUI text read target: GUI texts written by
// the engine's own writer.
//   MakeGUITextReadCorpus Fuzz/GUITextRead/corpus
#include "Fuzz/CorpusFiles.h"
#include "Fuzz/GUITextRead/GUITextFuzz.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeGUITextReadCorpus <folder>\n");
        return 2;
    }
    using TextRenderingPrivate::GUIText;
    // Must come before the first Produce, which needs the GUI text class registered. The returned
    // font is not needed for writing.
    StartGUITextFuzzRuntime();
    struct GUITextSeed
    {
        const char* name;
        const char* text;
        int16_t anchor, alignment;
        bool pixelCorrect;
    };
    // The numbers are anchor, then alignment: 0/0, 4/1 and 8/2. The texts bring in a line break,
    // nested tags with a tab, and an inline quad, and the last seed turns pixel correction off.
    const GUITextSeed seeds[] = {
        {"seed-plain", "Score\n1200", 0, 0, true},
        {"seed-centred", "<b>GUI</b>\t<size=30>text</size>", 4, 1, true},
        {"seed-viewport", "a<quad material=1 size=20 width=2 height=1>b", 8, 2, false},
    };
    for (const GUITextSeed& seed : seeds)
    {
        auto* text = static_cast<GUIText*>(Object::Produce(GUIText::kClassID));
        // Fields the table does not set keep their defaults.
        text->ResetToDefaults();
        text->m_Text = seed.text;
        text->m_Anchor = seed.anchor;
        text->m_Alignment = seed.alignment;
        text->m_PixelCorrect = seed.pixelCorrect;
        text->m_PixelOffset = Vector2f(3, -2);
        // Flags 0 match those the fuzz target reads with, so its plain reader meets the layout
        // written here.
        const Bytes bytes = WriteObject(*text, 0);
        if (!WriteCorpusFile(argv[1], seed.name, std::vector<uint8_t>(bytes.begin(), bytes.end())))
            return 1;
    }
    return 0;
}
