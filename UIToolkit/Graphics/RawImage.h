#pragma once

#include "UIToolkit/Core/MaskableGraphic.h"

namespace KavelEngine::UI
{
// A whole texture drawn as one quad through a uv rectangle.
struct RawImage : MaskableGraphic
{
    KV_CLASS(RawImage);
    Ref<Texture> m_Texture;
    Rect m_UVRect;

    void ctor();
    Texture* get_texture() { return m_Texture.object(); }
    void set_texture(Texture* value);
    Rect get_uvRect() { return m_UVRect; }
    void set_uvRect(Rect value);

    Texture* get_mainTexture_impl();
    void SetNativeSize_impl();
    void OnPopulateMesh_impl(VertexHelper* vh);
};
} // namespace KavelEngine::UI
