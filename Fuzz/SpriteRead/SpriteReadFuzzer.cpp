// Reads a sprite from arbitrary bytes through the plain, byte-swapped and
// converting readers (the converting one against the class's own type tree),
// then does what loading and drawing do with it: wakes it on a real texture,
// asks for its bounds and texture-space rectangles, and rebuilds its geometry
// from the stored rectangle, pivot and settings, full rect and traced.
// Damaged indices, rectangles and sizes must give errors or empty geometry,
// never a read or write outside the arrays or the texture.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/SpriteRead/SpriteReadSupport.h"

namespace
{
void UseSprite(Sprite& sprite, Texture2D& texture)
{
    SpriteRenderData& rd = sprite.GetRenderData();
    const SharedSpriteRenderData& data = rd.GetSharedData();
    for (uint16_t index : data.indices)
    {
        volatile float x = data.vertices[index].pos.x;
        (void)x;
    }
    rd.texture = PPtr<Texture2D>(&texture);
    sprite.AwakeAfterLoad(0);
    for (bool flip : {false, true})
        sprite.GetBounds(Vector2f(0, 0), flip, !flip);
    sprite.GetOuterUV();
    sprite.GetInnerUV();
    sprite.GetMinSize();
    const Rectf rect = sprite.GetRect();
    const Vector2f pivot(rect.width != 0 ? 0.5f + sprite.GetOffset().x / rect.width : 0.5f,
                         rect.height != 0 ? 0.5f + sprite.GetOffset().y / rect.height : 0.5f);
    const SpriteMeshType type =
        (rd.settingsRaw & kSpriteMeshTypeBit) != 0 ? kSpriteMeshTypeTight : kSpriteMeshTypeFullRect;
    sprite.Initialize(&texture, rect, pivot, sprite.GetExtrude(), type, sprite.GetBorder(), sprite.IsPolygon(),
                      sprite.GetPixelsToUnits());
    rd.RefreshUVs(true, pivot, rect);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Texture2D* const texture = StartSpriteFuzzRuntime();
    FuzzBlocks blocks(data, size);
    auto* sprite = static_cast<Sprite*>(Object::Produce(Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (sprite != nullptr)
    {
        ReadObjectEveryWay(*sprite, blocks, size, 0, [&](Sprite& read) { UseSprite(read, *texture); });
        DestroySingleObject(sprite);
    }
    return 0;
}
