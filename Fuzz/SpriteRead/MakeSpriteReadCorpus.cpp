// Writes the seed corpus of SpriteReadFuzzer into the folder given on the
// command line: sprites written by the engine's own writer, full rect and
// traced, packed and rotated, in both byte orders.

#include "Fuzz/CorpusFiles.h"
#include "Fuzz/SpriteRead/SpriteReadSupport.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 1;
    }
    Texture2D* texture = StartSpriteFuzzRuntime();
    struct Seed
    {
        const char* name;
        Rectf rect;
        SpriteMeshType type;
        uint32_t packing;
        uint32_t flags;
    };
    const Seed seeds[] = {
        {"full-rect.bin", Rectf(4, 8, 40, 20), kSpriteMeshTypeFullRect, 0, 0},
        {"tight.bin", Rectf(0, 0, 64, 64), kSpriteMeshTypeTight, 0, 0},
        {"tight-swapped.bin", Rectf(8, 4, 48, 56), kSpriteMeshTypeTight, 3, kTransferSwapEndianness},
        {"rotated-packed.bin", Rectf(2, 2, 30, 30), kSpriteMeshTypeFullRect, 1 | (4u << kSpriteRotationShift), 0},
    };
    for (const Seed& seed : seeds)
    {
        auto* sprite = static_cast<Sprite*>(Object::Produce(Sprite::kClassID));
        sprite->SetName("Seed");
        sprite->GetRenderData().settingsRaw = seed.packing;
        sprite->Initialize(texture, seed.rect, Vector2f(0.25f, 0.5f), 1, seed.type, Vector4f(1, 2, 3, 4), false, 50);
        const Bytes bytes = WriteObject(*sprite, seed.flags);
        DestroySingleObject(sprite);
        if (!WriteCorpusFile(argv[1], seed.name, bytes))
            return 1;
    }
    return 0;
}
