#pragma once

#include "UIToolkit/Core/Graphic.h"

namespace KavelEngine::UI
{
// A graphic that masks may limit. Its stencil depth is worked out lazily:
// every mark only sets the flag, and the next material rebuild reads it.
struct MaskableGraphic : Graphic
{
    KV_CLASS(MaskableGraphic);
    bool m_ShouldRecalculateStencil;
    Ref<Material> m_MaskMaterial;
    bool m_Maskable;
    int32_t m_StencilValue;

    void ctor();
    bool get_maskable() { return m_Maskable; }
    void set_maskable(bool value);
    void RecalculateMasking();

    void OnEnable_impl();
    void OnDisable_impl();
    void OnTransformParentChanged_impl();
    void OnCanvasHierarchyChanged_impl();
};
} // namespace KavelEngine::UI
