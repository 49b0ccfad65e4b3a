#pragma once

// A fixture for sprite renderer tests: game objects with sprite renderers
// showing sprites cut from small textures, a recording device whose dynamic
// vertex buffer keeps what is written into it, materials and a node queue.
// Test code only.

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Meshes/Tests/RendererTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <memory>
#include <vector>

// Hands out chunks over its own bytes and keeps every chunk and draw.
class KeptChunks final : public DynamicVBO
{
public:
    struct Chunk
    {
        uint32_t stride;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };
    struct Draw
    {
        int32_t chunk;
        uint32_t availableChannels;
        VertexDeclaration* declaration;
        std::vector<DynamicVBODrawRange> ranges;
    };
    // Chunks never move: jobs write into them while more are handed out.
    std::vector<std::unique_ptr<Chunk>> chunks;
    std::vector<Draw> draws;
    std::vector<std::pair<uint32_t, uint32_t>> released; // vertices, indices
    bool refuse = false;

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int32_t,
                  DynamicVBOChunkHandle* handle) override
    {
        if (refuse)
            return false;
        auto chunk = std::make_unique<Chunk>();
        chunk->stride = stride;
        chunk->vertices.assign(size_t(stride) * maxVertices, 0xCD);
        chunk->indices.assign(maxIndices, 0xCDCD);
        handle->vbPtr = chunk->vertices.data();
        handle->ibPtr = chunk->indices.data();
        handle->id = static_cast<int32_t>(chunks.size());
        // Tagged with this frame, as the device's buffers do.
        handle->frame = static_cast<int32_t>(DynamicVBO::GetFrameNumber() & 0x7FFFFFFFu);
        chunks.push_back(std::move(chunk));
        return true;
    }
    void ReleaseChunk(DynamicVBOChunkHandle&, uint32_t vertices, uint32_t indices) override
    {
        released.emplace_back(vertices, indices);
    }
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings&, uint32_t available,
                   VertexDeclaration* declaration, const DynamicVBODrawRange* ranges, int32_t count) override
    {
        draws.push_back({handle.id, available, declaration, std::vector<DynamicVBODrawRange>(ranges, ranges + count)});
    }
};

class SpriteDevice final : public RecordingGfxDevice
{
public:
    KeptChunks* chunks = nullptr;
    std::vector<uint32_t> scheduledHandles;
    int propertySets = 0;

    DynamicVBO* CreateDynamicVBO() override { return chunks = new KeptChunks(); }
    void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, const GeometryJobInstruction* jobs, int32_t count,
                                        GfxPrimitiveType topology, DynamicVBOChunkHandle* chunkOut) override
    {
        for (int32_t i = 0; i < count; ++i)
            jobCounts.emplace_back(jobs[i].vertexCount, jobs[i].indexCount);
        scheduledHandles.push_back(jobs[0].jobId);
        RecordingGfxDevice::ScheduleDynamicVBOGeometryJobs(function, jobs, count, topology, chunkOut);
    }
    void SetShaderPropertiesShared(const ShaderPropertySheet& sheet) override
    {
        ++propertySets;
        RecordingGfxDevice::SetShaderPropertiesShared(sheet);
    }
    void SetWorldMatrix(const Matrix4x4f& matrix) override
    {
        GfxDevice::SetWorldMatrix(matrix);
        RecordingGfxDevice::SetWorldMatrix(matrix);
    }
    // Vertex and index counts of every job scheduled.
    std::vector<std::pair<uint32_t, uint32_t>> jobCounts;
};

class SpriteRendererTest : public RendererNodeTest<SpriteRenderer>
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Sprite::kClassID, &Sprite::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(SpriteRenderer::kClassID, &SpriteRenderer::RegisterClass,
                               &SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass);
        SetGfxDevice(&m_Device);
        GraphicsCaps& caps = GetGraphicsCaps();
        m_SavedMaxTextureSize = caps.maxTextureSize;
        caps.maxTextureSize = 4096;
        RendererNodeTest::SetUp();
    }
    void TearDown() override
    {
        RendererNodeTest::TearDown();
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
        SetGfxDevice(nullptr);
    }

    // An uploaded RGBA32 texture of one colour.
    Texture2D& MakeTexture(int32_t width, int32_t height)
    {
        auto* texture = Produce<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0));
        texture->AwakeAfterLoad(4);
        return *texture;
    }
    // A full-rect sprite (four vertices) at 100 pixels per unit on a
    // 128 x 64 texture unless one is given, its texture coordinates computed.
    Sprite& MakeSprite(const Rectf& rect, const Vector2f& pivot = Vector2f(0.5f, 0.5f), Texture2D* texture = nullptr)
    {
        if (texture == nullptr)
            texture = &MakeTexture(128, 64);
        Sprite* sprite =
            Sprite::Create(texture, rect, pivot, 100.0f, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), nullptr);
        EXPECT_NE(sprite, nullptr);
        return *sprite;
    }
    // A sprite with the given number of vertices (a fan of triangles).
    Sprite& MakeSpriteWithVertices(uint32_t vertexCount)
    {
        Sprite& sprite = MakeSprite(Rectf(0, 0, 8, 8));
        SharedSpriteRenderData& data = sprite.GetRenderData().GetWritableSharedData();
        data.vertices.resize_initialized(vertexCount, SpriteVertex());
        data.indices.clear();
        for (uint32_t i = 0; i < vertexCount; ++i)
            data.vertices[i].pos = Vector3f(float(i), 0, 0);
        for (uint32_t i = 1; i + 1 < vertexCount; ++i)
            for (uint32_t v : {0u, i, i + 1})
                data.indices.push_back(static_cast<uint16_t>(v));
        return sprite;
    }

    // A game object with a sprite renderer showing the sprite, one material.
    SpriteRenderer& MakeSpriteRenderer(Sprite* sprite, int32_t materials = 1)
    {
        GameObject* gameObject = MakeGameObject("Sprite", {SpriteRenderer::kClassID});
        auto* renderer = static_cast<SpriteRenderer*>(gameObject->QueryComponentExactClassID(SpriteRenderer::kClassID));
        renderer->SetMaterialCount(materials);
        for (int32_t i = 0; i < materials; ++i)
            renderer->SetMaterial(PPtr<Material>(7), i);
        if (sprite != nullptr)
            renderer->SetSprite(sprite->GetInstanceID());
        Track(*renderer);
        return *renderer;
    }

    const SpriteNodeData& NodeData(uint32_t node) const
    {
        return *static_cast<const SpriteNodeData*>(m_Queue.GetNode(node).customData);
    }
    KeptChunks& Chunks()
    {
        m_Device.GetDynamicVBO();
        return *m_Device.chunks;
    }

    SpriteDevice m_Device;
    int32_t m_SavedMaxTextureSize = 0;
};
