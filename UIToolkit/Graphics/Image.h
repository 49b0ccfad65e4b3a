#pragma once

#include "ScriptAPI/Rendering/Renderer.h"
#include "UIToolkit/Core/MaskableGraphic.h"

#include <cstdint>

namespace KavelEngine::UI
{
// A sprite drawn simple, nine-sliced, tiled or partly filled, with its
// native and preferred sizes and an alpha-threshold hit test.
enum class ImageType : int32_t
{
    Simple = 0,
    Sliced = 1,
    Tiled = 2,
    Filled = 3,
};

// How a filled image is cut; what the fill origin means depends on it.
enum class FillMethod : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Radial90 = 2,
    Radial180 = 3,
    Radial360 = 4,
};

struct Image : MaskableGraphic
{
    KV_CLASS(Image);
    using Type = ImageType;

    Ref<Sprite> m_Sprite;
    Ref<Sprite> m_OverrideSprite;
    Type m_Type;
    bool m_PreserveAspect;
    bool m_FillCenter;
    FillMethod m_FillMethod;
    float m_FillAmount;
    bool m_FillClockwise;
    int32_t m_FillOrigin;
    float m_AlphaHitTestMinimumThreshold;

    static inline Ref<Material> s_ETC1DefaultUI = nullptr;
    // One mesh holds fewer than 65,000 vertices: at most this many quads.
    static constexpr int32_t kMaxQuads = (VertexHelper::kMaxVertices - 1) / 4;

    void ctor();

    Sprite* get_sprite() { return m_Sprite.object(); }
    void set_sprite(Sprite* value);
    // The sprite drawn: the override while it is set and alive.
    Sprite* get_overrideSprite();
    void set_overrideSprite(Sprite* value);
    Type get_type() { return m_Type; }
    void set_type(Type value);
    bool get_preserveAspect() { return m_PreserveAspect; }
    void set_preserveAspect(bool value);
    bool get_fillCenter() { return m_FillCenter; }
    void set_fillCenter(bool value);
    FillMethod get_fillMethod() { return m_FillMethod; }
    void set_fillMethod(FillMethod value);
    float get_fillAmount() { return m_FillAmount; }
    void set_fillAmount(float value);
    bool get_fillClockwise() { return m_FillClockwise; }
    void set_fillClockwise(bool value);
    int32_t get_fillOrigin() { return m_FillOrigin; }
    void set_fillOrigin(int32_t value);
    float get_alphaHitTestMinimumThreshold() { return m_AlphaHitTestMinimumThreshold; }
    void set_alphaHitTestMinimumThreshold(float value) { m_AlphaHitTestMinimumThreshold = value; }
    // Deprecated: 1 - threshold.
    float get_eventAlphaThreshold() { return 1.0f - m_AlphaHitTestMinimumThreshold; }
    void set_eventAlphaThreshold(float value) { m_AlphaHitTestMinimumThreshold = 1.0f - value; }

    static Material* get_defaultETC1GraphicMaterial();
    float get_pixelsPerUnit();
    bool get_hasBorder();

    Texture* get_mainTexture_impl();
    Material* get_material_impl();
    void SetNativeSize_impl();
    void OnPopulateMesh_impl(VertexHelper* toFill);
    void UpdateMaterial_impl();

    void OnBeforeSerialize() {}
    void OnAfterDeserialize();

    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0.0f; }
    float get_preferredWidth() { return GetPreferredSize().x; }
    float get_flexibleWidth() { return -1.0f; }
    float get_minHeight() { return 0.0f; }
    float get_preferredHeight() { return GetPreferredSize().y; }
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return 0; }

    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera);

    // The radial cut of a quad's corners, positions and UVs alike; false
    // when nothing of it is kept.
    static bool RadialCut(Vector3* xy, Vector3* uv, float fill, bool invert, int32_t corner);
    static void RadialCut(Vector3* xy, float cos, float sin, bool invert, int32_t corner);

private:
    Vector2 GetPreferredSize();
    Vector4 GetDrawingDimensions(bool shouldPreserveAspect);
    void GenerateSimpleSprite(VertexHelper* vh, bool preserveAspect);
    void GenerateSlicedSprite(VertexHelper* toFill);
    void GenerateTiledSprite(VertexHelper* toFill);
    void GenerateFilledSprite(VertexHelper* toFill, bool preserveAspect);
    Vector2 MapCoordinate(Vector2 local, Rect rect);
};
} // namespace KavelEngine::UI
