// Writes the seed corpus of the GUI texture read target: GUI textures
// written by the engine's own writer.
//   MakeGUITextureReadCorpus Fuzz/GUITextureRead/corpus
#include "Fuzz/CorpusFiles.h"
#include "Fuzz/GUITextureRead/GUITextureFuzz.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeGUITextureReadCorpus <folder>\n");
        return 2;
    }
    Texture2D& texture = StartGUITextureFuzzRuntime();
    struct GUITextureSeed
    {
        const char* name;
        ColorRGBA color;
        Rectf inset;
        int32_t left, right, top, bottom;
    };
    // The nine-slice borders leave a middle of 56 x 26 in the 64 x 32 inset (64 - 4 - 4, 32 - 3 -
    // 3). In the crossed seed the borders add up to 70 across and 110 down, far more than its 8 x
    // 6 inset, and two colour channels lie outside 0 to 1.
    const GUITextureSeed seeds[] = {
        {"seed-plain", ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f), Rectf(0, 0, 0, 0), 0, 0, 0, 0},
        {"seed-nine-slice", ColorRGBA(1, 0.25f, 0, 1), Rectf(10, 20, 64, 32), 4, 4, 3, 3},
        {"seed-crossed", ColorRGBA(2, -1, 0.5f, 0), Rectf(-5, 7, 8, 6), 30, 40, 50, 60},
    };
    for (const GUITextureSeed& seed : seeds)
    {
        auto* element = static_cast<GUITexture*>(Object::Produce(GUITexture::kClassID));
        element->ResetToDefaults();
        // The fuzz target sets its own live texture after a read, so drawing there does not depend
        // on the reference stored here.
        element->SetTexture(&texture);
        element->m_Color = seed.color;
        element->m_PixelInset = seed.inset;
        element->m_LeftBorder = seed.left;
        element->m_RightBorder = seed.right;
        element->m_TopBorder = seed.top;
        element->m_BottomBorder = seed.bottom;
        const Bytes bytes = WriteObject(*element, 0);
        // The bytes are already held apart from the object, so it can go before the file is
        // written, and the early return below leaves no object behind.
        DestroySingleObject(element);
        if (!WriteCorpusFile(argv[1], seed.name, std::vector<uint8_t>(bytes.begin(), bytes.end())))
            return 1;
    }
    return 0;
}
