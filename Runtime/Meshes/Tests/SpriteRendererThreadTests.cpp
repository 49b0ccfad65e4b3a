#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Meshes/Tests/SpriteRendererTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The Metal stand-in behind the client; its dynamic vertex buffer keeps the
// last chunk the render thread wrote into it.
GfxDevice* CreateMetalStandIn()
{
    return KavelNew<RecordingGfxDevice>(kMemGfxDevice, kGfxRendererMetal);
}

// Frames of many batched sprites: the geometry jobs read the blocks the
// nodes hold while the main thread regenerates some sprites into fresh
// blocks, and the client hands the chunks to its render thread.
TEST_F(SpriteRendererTest, BatchedFramesBehindTheThreadedClientReadTheBlocksTheirNodesHold)
{
    constexpr uint32_t kSprites = 10000;
    constexpr uint32_t kSpritesPerDraw = 8191; // four vertices each, under 32768
    constexpr int kFrames = 3;
    CreateJobSystem();
    const GfxDeviceCreationSlots saved = GetGfxDeviceCreationSlots();
    GetGfxDeviceCreationSlots().createMetalDevice = &CreateMetalStandIn;
    auto* client = static_cast<GfxDeviceClient*>(CreateThreadedGfxDeviceClient(kGfxRendererMetal, kGfxCreateThreaded));
    ASSERT_NE(client, nullptr);
    auto& real = *static_cast<RecordingGfxDevice*>(client->GetRealDevice());
    SetGfxDevice(client);

    std::vector<Sprite*> sprites;
    for (int i = 0; i < 8; ++i)
        sprites.push_back(&MakeSprite(Rectf(0, 0, float(8 + i), 8)));
    ShaderChannelBindings channels;
    channels.Bind(kVertexChannelPosition, 0);
    std::vector<BatchInstance> instances;
    for (uint32_t i = 0; i < kSprites; ++i)
        instances.push_back({i, 0});
    BatchDrawRequest request{};
    request.instances = instances.data();
    request.count = kSprites;

    for (int frame = 0; frame < kFrames; ++frame)
    {
        SCOPED_TRACE(frame);
        m_Queue.Cleanup();
        std::vector<SpriteNodeData> data(kSprites);
        m_Queue.GetNodeArray().resize_uninitialized(kSprites);
        for (uint32_t i = 0; i < kSprites; ++i)
        {
            data[i] = SpriteNodeData{sprites[i % 8]->GetRenderData().AcquireSharedData(), 0, 0, ColorRGBA(1, 1, 1, 1)};
            RenderNode& node = m_Queue.GetNodeArray()[i];
            std::memset(static_cast<void*>(&node), 0, sizeof node);
            node.worldMatrix.SetIdentity();
            node.worldMatrix.Get(1, 3) = float(i);
            node.customData = &data[i];
            node.cleanupCallback = &ReleaseSpriteNodeData;
        }
        m_Queue.SetNodeCounts(kSprites, 0);
        // The expected last draw, from the blocks the nodes hold.
        std::vector<float> expectedY;
        for (uint32_t i = kSpritesPerDraw; i < kSprites; ++i)
            for (const SpriteVertex& vertex : data[i].sharedData->vertices)
                expectedY.push_back(vertex.pos.y + float(i));
        // Regenerated while the nodes hold the old blocks: these writes go to copies.
        for (int s = frame % 2; s < 8; s += 2)
        {
            Sprite& sprite = *sprites[size_t(s)];
            sprite.Initialize(sprite.GetRenderData().texture, Rectf(0, 0, 8, float(4 + frame)), Vector2f(0, 0), 0,
                              kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), false, 100.0f);
        }

        DrawSpriteNodeBatch(m_Queue, request, &channels);
        client->FinishRendering();
        m_Queue.Cleanup();

        ASSERT_NE(real.dynamicVBO, nullptr);
        const std::vector<uint16_t>& indices = real.dynamicVBO->indices;
        ASSERT_EQ(indices.size(), (kSprites - kSpritesPerDraw) * 6);
        for (size_t i = 0; i < indices.size(); ++i)
            ASSERT_EQ(indices[i], sprites[0]->GetRenderData().GetSharedData().indices[i % 6] + (i / 6) * 4)
                << "index " << i;
        const std::vector<uint8_t>& vertices = real.dynamicVBO->vertices;
        ASSERT_EQ(vertices.size(), expectedY.size() * 24);
        for (size_t v = 0; v < expectedY.size(); ++v)
        {
            float y;
            std::memcpy(&y, vertices.data() + v * 24 + 4, sizeof y);
            ASSERT_EQ(y, expectedY[v]) << "vertex " << v;
        }
    }
    EXPECT_EQ(real.dynamicVBO->draws, 2 * kFrames);

    SetGfxDevice(&m_Device);
    KavelDelete(client, kMemGfxDevice);
    GetGfxDeviceCreationSlots() = saved;
    SetGfxThreadingMode(kGfxThreadingModeNone);
    DestroyJobSystem();
}
} // namespace
