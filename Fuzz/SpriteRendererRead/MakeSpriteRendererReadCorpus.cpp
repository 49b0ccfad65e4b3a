// Writes the seed corpus of SpriteRendererReadFuzzer into the folder given on
// the command line: sprite renderers written by the engine's own writer,
// plain and flipped, tinted, with one and two materials, in both byte orders.

#include "Fuzz/CorpusFiles.h"
#include "Fuzz/SpriteRendererRead/SpriteRendererReadSupport.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 1;
    }
    Sprite& sprite = StartSpriteRendererFuzzRuntime();
    struct Seed
    {
        const char* name;
        bool flipX, flipY;
        int32_t materials;
        uint32_t flags;
    };
    const Seed seeds[] = {
        {"plain.bin", false, false, 1, 0},
        {"flipped-swapped.bin", true, true, 1, kTransferSwapEndianness},
        {"two-materials.bin", true, false, 2, 0},
    };
    for (const Seed& seed : seeds)
    {
        auto* renderer = static_cast<SpriteRenderer*>(Object::Produce(SpriteRenderer::kClassID));
        renderer->SetMaterialCount(seed.materials);
        renderer->SetSprite(sprite.GetInstanceID());
        renderer->SetColor(ColorRGBA(0.5f, 0.25f, 1, 0.75f));
        renderer->SetFlipX(seed.flipX);
        renderer->SetFlipY(seed.flipY);
        const Bytes bytes = WriteObject(*renderer, seed.flags | kSpriteRendererFuzzFlags);
        DestroySingleObject(renderer);
        if (!WriteCorpusFile(argv[1], seed.name, bytes))
            return 1;
    }
    return 0;
}
