#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Meshes/Sprite.h"

#include <cstdint>

class SharedSpriteRenderData;
class SpriteRenderData;
struct BatchDrawRequest;
struct RenderNodeJobContext;
class RenderNodeReferences;

// Draws one sprite at its game object, tinted and optionally mirrored. It
// never owns geometry: its nodes hold a reference on the sprite's shared
// block. Main thread, except the node job filler, which only reads.
class SpriteRenderer : public Renderer
{
    KAVEL_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer, 212)
    KAVEL_DECLARE_SERIALIZE(SpriteRenderer)

public:
    SpriteRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetFromContext() override;
    void UpdateWorldBounds() override;
    void UpdateLocalBounds() override;
    int32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillItem& item) override;

    // Nothing happens for the id already set.
    void SetSprite(InstanceID sprite);
    // Resolved, loading when needed.
    Sprite* GetSprite() const;
    InstanceID GetSpriteID() const { return m_Sprite.GetInstanceID(); }
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    // The flips mirror the local bounds: a change marks them dirty.
    bool GetFlipX() const { return m_FlipX; }
    void SetFlipX(bool flip);
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipY(bool flip);

    // The sprite's textures into the renderer's own sheet, and the external
    // alpha keyword on every material it draws with.
    void UpdateSpriteProperties();
    void RefreshCachedSprite();
    // The sprite is going away; nothing is drawn until the next refresh.
    void ClearCachedSprite();
    Sprite* GetCachedSprite() const { return m_CachedSprite; }

    // The sprite's geometry with one reference taken (released with
    // kMemSprites), or null when there is nothing to draw.
    SharedSpriteRenderData* AcquireSharedRenderData() const;

    // Writes the sprite part of a node whose transform and material steps
    // are done; the node's geometry reference comes from references when
    // given. False, writing nothing, without scratch memory.
    bool FillRenderNodeSpriteData(PerThreadPageAllocator& scratch, RenderNode& node,
                                  RenderNodeReferences* references = nullptr) const;

private:
    // The sprite's geometry, without a reference, or null when there is
    // nothing to draw.
    SharedSpriteRenderData* GetDrawableRenderData() const;

    PPtr<Sprite> m_Sprite;
    ColorRGBA m_Color = ColorRGBA(1, 1, 1, 1);
    bool m_FlipX = false;
    bool m_FlipY = false;
    Sprite* m_CachedSprite = nullptr;
    SpriteUserNode m_SpriteUser;
};

// The custom data of a sprite render node.
struct SpriteNodeData
{
    SharedSpriteRenderData* sharedData; // one reference held, or null
    uint8_t flipX;
    uint8_t flipY;
    ColorRGBA color;
};

// The vertex colour of a node colour: in linear colour space r, g and b go
// to linear first.
ColorRGBA32 SpriteVertexColor(const ColorRGBA& color, bool linear);

// The four sprite vertex layouts, indexed by 2 x tangent + normal.
uint32_t GetSpriteVertexChannels(uint32_t passChannelMask);
uint32_t GetSpriteVertexStride(uint32_t passChannelMask);

// The node fillers of sprite renderers (see RenderNodeFillerFunc).
void AddSpriteRenderNodes(RenderNodeJobContext& context);
void AddSpriteRenderNodesThreaded(RenderNodeJobContext& context);
// Node callbacks: passChannels is the applied pass's ShaderChannelBindings.
void DrawSpriteNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passChannels, int32_t subMesh);
void DrawSpriteNodeBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, const void* passChannels);
void ReleaseSpriteNodeData(RenderNodeQueue& queue, uint32_t nodeIndex);
