/*
 * Draws a texture as a single quad, with a uv rectangle choosing the part shown. The setters skip
 * unchanged values and otherwise mark the graphic dirty, which leads to OnPopulateMesh. Drawing
 * and native sizing both ask get_mainTexture, so its fallbacks apply to both.
 */
#include "UIToolkit/Graphics/RawImage.h"

#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Math/Mathf.h"
#include "UIToolkit/UIToolkitRegistration.h"

namespace KavelEngine::UI
{
void RawImage::ctor()
{
    MaskableGraphic::ctor();
    m_UVRect = Rect{0.0f, 0.0f, 1.0f, 1.0f};
    set_useLegacyMeshGeneration(false);
}

void RawImage::set_texture(Texture* value)
{
    if (m_Texture == Ref<Texture>(value))
        return;
    m_Texture = value;
    SetVerticesDirty();
    SetMaterialDirty();
}

void RawImage::set_uvRect(Rect value)
{
    if (m_UVRect.x == value.x && m_UVRect.y == value.y && m_UVRect.width == value.width &&
        m_UVRect.height == value.height)
        return;
    m_UVRect = value;
    SetVerticesDirty();
}

// Falls back from the assigned texture to the material's main texture and then to the shared white
// one, so a RawImage with nothing assigned can still draw a plain rectangle in its colour.
Texture* RawImage::get_mainTexture_impl()
{
    if (m_Texture != nullptr)
        return m_Texture.object();
    Material* material = get_material();
    if (Ref<Material>(material) != nullptr)
    {
        Ref<Texture> main = material->get_mainTexture();
        if (main != nullptr)
            return main.object();
    }
    return s_WhiteTexture.object();
}

void RawImage::SetNativeSize_impl()
{
    Texture* tex = get_mainTexture();
    if (Ref<Texture>(tex) == nullptr)
        return;
    // The size is that of the part the uv rectangle covers: a texture 256 pixels wide with a uv
    // width of 0.5 gives 128.
    const int32_t w = Mathf::RoundToInt(static_cast<float>(tex->get_width()) * m_UVRect.width);
    const int32_t h = Mathf::RoundToInt(static_cast<float>(tex->get_height()) * m_UVRect.height);
    RectTransform* rect = get_rectTransform();
    // With both anchors at one point sizeDelta is the full size; with anchors apart it would be
    // relative to the distance between them.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2{static_cast<float>(w), static_cast<float>(h)});
}

void RawImage::OnPopulateMesh_impl(VertexHelper* vh)
{
    // Clearing before the texture test leaves an empty mesh when there is no texture.
    vh->Clear();
    Texture* tex = get_mainTexture();
    if (Ref<Texture>(tex) == nullptr)
        return;
    const Rect r = GetPixelAdjustedRect();
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    const Vector2 texel = tex->get_texelSize();
    // The scale is 1 when the texel size is the reciprocal of the texture size, and the uv
    // rectangle then passes through unchanged.
    const Vector2 scale{static_cast<float>(tex->get_width()) * texel.x,
                        static_cast<float>(tex->get_height()) * texel.y};
    const Color32 color = static_cast<Color32>(get_color());
    const float uMin = m_UVRect.get_xMin() * scale.x, uMax = m_UVRect.get_xMax() * scale.x;
    const float vMin = m_UVRect.get_yMin() * scale.y, vMax = m_UVRect.get_yMax() * scale.y;
    vh->AddVert(Vector3{x0, y0, 0.0f}, color, Vector2{uMin, vMin});
    vh->AddVert(Vector3{x0, y1, 0.0f}, color, Vector2{uMin, vMax});
    vh->AddVert(Vector3{x1, y1, 0.0f}, color, Vector2{uMax, vMax});
    vh->AddVert(Vector3{x1, y0, 0.0f}, color, Vector2{uMax, vMin});
    // The corners run bottom left, top left, top right, bottom right, so both triangles share the
    // 0-2 diagonal and wind the same way.
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

void RawImage::RegisterClass(srt::ClassBuilder<RawImage>& c)
{
    c.extends<MaskableGraphic>();
    c.attribute<ComponentMenuPathAttribute>(kvapi::AttributeFactory<ComponentMenuPathAttribute>("UI/Raw Image"));
    // The former name lets data saved under it still load into this field.
    c.field<&RawImage::m_Texture>("m_Texture", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("m_Tex"));
    c.field<&RawImage::m_UVRect>("m_UVRect", srt::Private).attribute<SerializeField>();
    c.constructor<&RawImage::ctor>(srt::Family);
    c.method<&RawImage::get_texture>("get_texture");
    c.method<&RawImage::set_texture>("set_texture");
    c.method<&RawImage::get_uvRect>("get_uvRect");
    c.method<&RawImage::set_uvRect>("set_uvRect");
    c.virtual_method<&RawImage::get_mainTexture_impl>("get_mainTexture");
    c.virtual_method<&RawImage::SetNativeSize_impl>("SetNativeSize");
    c.virtual_method<&RawImage::OnPopulateMesh_impl>("OnPopulateMesh", srt::Family);
}
} // namespace KavelEngine::UI
