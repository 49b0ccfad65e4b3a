// Writes the seed corpus of the text mesh read target: text meshes written
// by the engine's own writer.
//   MakeTextMeshReadCorpus Fuzz/TextMeshRead/corpus
#include "Fuzz/CorpusFiles.h"
#include "Fuzz/TextMeshRead/TextMeshFuzz.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeTextMeshReadCorpus <folder>\n");
        return 2;
    }
    using TextRenderingPrivate::TextMesh;
    // Comes before any Produce call because it registers the text mesh class. The returned font is
    // not needed: the read target sets its own font after reading.
    StartTextMeshFuzzRuntime();
    struct Seed
    {
        const char* name;
        const char* text;
        int16_t anchor, alignment;
        float tabSize;
    };
    // Anchor and alignment vary from seed to seed, and the last one has a tab size of 0.
    const Seed seeds[] = {
        {"seed-plain", "Hello\nworld", 0, 0, 4},
        {"seed-centred", "<b>bold</b>\t<size=30>big</size>", 4, 1, 4},
        {"seed-quad", "a<quad material=3 size=20 width=2 height=1>b", 8, 2, 0},
    };
    for (const Seed& seed : seeds)
    {
        auto* text = static_cast<TextMesh*>(Object::Produce(TextMesh::kClassID));
        // Resetting comes first so that it cannot undo the four fields set below; the others are
        // written as the reset leaves them.
        text->ResetToDefaults();
        text->m_Text = seed.text;
        text->m_Anchor = seed.anchor;
        text->m_Alignment = seed.alignment;
        text->m_TabSize = seed.tabSize;
        // The read target also passes 0 as its flags, so it reads the layout written here.
        const Bytes bytes = WriteObject(*text, 0);
        if (!WriteCorpusFile(argv[1], seed.name, std::vector<uint8_t>(bytes.begin(), bytes.end())))
            return 1;
    }
    return 0;
}
