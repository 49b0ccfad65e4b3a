// Reads a sprite renderer from arbitrary bytes through the plain,
// byte-swapped and converting readers, then does what loading and drawing do
// with it: wakes it, gives it a sprite, computes its bounds, fills its node
// and draws the node. Damaged references, colours and materials must give
// nothing drawn or a plain draw, never a read outside the sprite's arrays.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/SpriteRendererRead/SpriteRendererReadSupport.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"

namespace
{
void DrawOnce(SpriteRenderer& renderer)
{
    RenderNodeQueue queue(kMemTempAlloc);
    {
        PerThreadPageAllocator scratch(queue.GetPageAllocator());
        queue.GetNodeArray().resize_uninitialized(1);
        if (renderer.FillRenderNode(queue, {&renderer, 0.0f, 0, &scratch}) == 0)
        {
            queue.SetNodeCounts(1, 0);
            ShaderChannelBindings channels;
            channels.Bind(0, 0);
            DrawSpriteNode(queue, 0, &channels, 0);
        }
    }
    queue.Cleanup();
}

void UseSpriteRenderer(SpriteRenderer& renderer, Sprite& sprite)
{
    renderer.CheckConsistency();
    renderer.AwakeAfterLoad(2);
    renderer.GetWorldAABB();
    DrawOnce(renderer);
    renderer.SetSprite(sprite.GetInstanceID());
    renderer.UpdateLocalBounds();
    renderer.GetWorldAABB();
    DrawOnce(renderer);
    (void)WriteObject(renderer, kSpriteRendererFuzzFlags);
    renderer.SetSprite(0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Sprite& sprite = StartSpriteRendererFuzzRuntime();
    FuzzBlocks blocks(data, size);
    auto* renderer = static_cast<SpriteRenderer*>(
        Object::Produce(SpriteRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (renderer == nullptr)
        return 0;
    ReadObjectEveryWay(*renderer, blocks, size, kSpriteRendererFuzzFlags,
                       [&](SpriteRenderer& read) { UseSpriteRenderer(read, sprite); });
    DestroySingleObject(renderer);
    return 0;
}
