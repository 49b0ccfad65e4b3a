#pragma once

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/UI/CanvasRenderData.h"

#include <cstdint>
#include <vector>

class Material;
class Mesh;
class Texture;
class Transform;

namespace UI
{
class Canvas;

// The native half of a UI graphic: it holds the mesh, materials, texture,
// colour and clipping the toolkit hands it, records what changed, and once
// a frame its canvas syncs that into the render elements the batcher reads.
// It never draws itself. Main thread only.
class CanvasRenderer : public Component
{
    KAVEL_DECLARE_OBJECT_CLASS(CanvasRenderer, Component, 222)
    // Only the Component part.
    KAVEL_DECLARE_SERIALIZE(CanvasRenderer)

public:
    // Dirty bits: what the next sync copies into the elements.
    enum : uint16_t
    {
        kDirtyCanvasBounds = 0x001,
        kDirtyMatrix = 0x002,
        kDirtyLocalBounds = 0x004,
        kDirtyMaterials = 0x008,
        kDirtyClipping = 0x010,
        kDirtyMesh = 0x020,
        kDirtyColor = 0x040,
        kDirtyGroupAlpha = 0x080,
        kDirtyAttached = 0x100,
        kDirtyCull = 0x200,
        kDirtyWhileInactive = 0x400,
        kDirtyBatch = 0x800,
    };
    static constexpr int kMaxSubMeshes = CanvasRenderElement::kMaxSubMeshes;

    CanvasRenderer(MemLabelId label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void PrepareForDestroy() override;

    // The message handlers.
    static void InitializeClass();

    // --- What scripts set -----------------------------------------------------
    void SetColor(const ColorRGBA& color);
    const ColorRGBA& GetColor() const { return m_Color; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    bool GetRectClipping() const { return m_RectClipping; }
    const Rectf& GetClipRect() const { return m_ClipRect; }
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    void SetHasPopInstruction(bool pop);
    // A negative count counts as 0.
    int32_t GetMaterialCount() const { return static_cast<int32_t>(m_Materials.size()); }
    void SetMaterialCount(int32_t count);
    // Refused with a logged error outside [0, count).
    void SetMaterial(Material* material, int32_t index);
    Material* GetMaterial(int32_t index) const;
    int32_t GetPopMaterialCount() const { return static_cast<int32_t>(m_PopMaterials.size()); }
    void SetPopMaterialCount(int32_t count);
    void SetPopMaterial(Material* material, int32_t index);
    Material* GetPopMaterial(int32_t index) const;
    void SetTexture(Texture* texture);
    // The part of a texture the renderer keeps; a change is the id or the
    // alpha-only flag.
    void SetTextureData(TextureID id, const float texelSize[4], bool alphaOnly);
    void SetAlphaTexture(Texture* texture);
    void SetAlphaTextureID(TextureID id);
    void SetMesh(Mesh* mesh);
    void Clear();
    bool GetCull() const { return m_Cull; }
    void SetCull(bool cull);
    // -1 until the canvas has attached the main slot.
    int32_t GetAbsoluteDepth() const { return m_Main.IsAttached() ? m_Main.absoluteDepth : -1; }
    bool GetHasMoved() const { return (m_DirtyMask & 0x407) != 0; }

    // --- What the canvas calls -------------------------------------------------
    void SyncToCanvas();
    void AttachToCanvas(Canvas* canvas, bool popSlot);
    void DetachFromCanvas(bool popSlot);
    void RecountGeometry();

    uint16_t GetDirtyMask() const { return m_DirtyMask; }
    // Test access: the mask as given, nothing marked.
    void SetDirtyMaskInternal(uint16_t mask) { m_DirtyMask = mask; }
    Canvas* GetCanvas() const { return m_Canvas; }
    CanvasRendererSlot& GetSlot(bool popSlot) { return popSlot ? m_Pop : m_Main; }
    const MinMaxAABB& GetLocalBounds() const { return m_LocalBounds; }
    int32_t GetVertexCount() const { return m_VertexCount; }
    int32_t GetIndexCount() const { return m_IndexCount; }
    void SetNeedsPixelPerfectCheck() { m_NeedsPixelPerfectCheck = true; }
    TextureID GetTextureID() const { return m_TextureID; }
    bool GetAlphaOnlyTexture() const { return m_AlphaOnlyTexture; }

    // Sets the bits and puts the renderer into its canvas's dirty set.
    void MarkDirty(uint16_t bits);
    // Both slots detached and the canvas forgotten.
    void LeaveCanvas();
    // A canvas that goes: every renderer attached to it or dirty in it leaves it.
    static void ForgetCanvas(Canvas& canvas);
    // Every renderer of the subtree, not entering game objects below the
    // start that hold a canvas, checks pixel perfection on its next
    // transform change.
    static void SetPixelPerfectCheckInSubtree(Transform& transform, bool start = true);

private:
    Canvas* FindCanvas() const;
    void UnmarkFromCanvas();
    void ReleaseMesh();
    void SetMaterialIn(std::vector<PPtr<Material>>& materials, Material* material, int32_t index);
    void ApplyToElement(CanvasRenderElement& element, uint16_t mask, bool popSlot);
    static void OnTransformChanged(Object* receiver, int32_t messageID, MessageData& data);
    static void OnCanvasGroupChanged(Object* receiver, int32_t messageID, MessageData& data);
    static void OnCanvasHierarchyChanged(Object* receiver, int32_t messageID, MessageData& data);

    ColorRGBA m_Color;
    SharedMeshData* m_MeshData;
    MinMaxAABB m_LocalBounds;
    std::vector<SubMesh> m_SubMeshes;
    std::vector<PPtr<Material>> m_Materials;
    std::vector<PPtr<Material>> m_PopMaterials;
    TextureID m_TextureID;
    TextureID m_AlphaTextureID;
    float m_TexelSize[4];
    bool m_AlphaOnlyTexture;
    uint16_t m_DirtyMask;
    bool m_Cull;
    bool m_RectClipping;
    Rectf m_ClipRect;
    bool m_HasPopInstruction;
    Canvas* m_Canvas;
    int32_t m_VertexCount;
    int32_t m_IndexCount;
    bool m_NeedsPixelPerfectCheck;
    CanvasRendererSlot m_Main;
    CanvasRendererSlot m_Pop;
};

// Sets the order flag on the canvas and on its parents up to and including
// the first one that already holds render elements.
void RequestOrderRebuild(Canvas* canvas);
} // namespace UI
