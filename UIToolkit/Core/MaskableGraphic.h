#pragma once

#include "ScriptAPI/Events/ListenerEvent.h"
#include "UIToolkit/Core/Graphic.h"

namespace KavelEngine::UI
{
struct RectMask2D;

// What a stencil mask asks of the graphics below it.
struct IMaskable : srt::Interface
{
    KV_CLASS(IMaskable);
    KV_INTERFACE_METHOD(RecalculateMasking, void());
};

// A graphic that a rect mask can clip and cull.
struct IClippable : srt::Interface
{
    KV_CLASS(IClippable);
    KV_INTERFACE_METHOD(get_gameObject, Ref<GameObject>());
    KV_INTERFACE_METHOD(RecalculateClipping, void());
    KV_INTERFACE_METHOD(get_rectTransform, RectTransform*());
    KV_INTERFACE_METHOD(Cull, void(Rect, bool));
    KV_INTERFACE_METHOD(SetClipRect, void(Rect, bool));
};

// Raised with the new cull state when it changes.
struct CullStateChangedEvent : ListenerEvent<bool>
{
    KV_CLASS(CullStateChangedEvent);
    void ctor() { ListenerEvent<bool>::ctor(); }
};

// A graphic that masks may limit. Its stencil depth is worked out lazily:
// every mark only sets the flag, and the next material rebuild reads it.
struct MaskableGraphic : Graphic
{
    KV_CLASS(MaskableGraphic);
    bool m_ShouldRecalculateStencil;
    Ref<Material> m_MaskMaterial;
    Ref<RectMask2D> m_ParentMask;
    bool m_Maskable;
    CullStateChangedEvent* m_OnCullStateChanged;
    int32_t m_StencilValue;
    srt::Array<Vector3>* m_Corners;

    void ctor();
    bool get_maskable() { return m_Maskable; }
    void set_maskable(bool value);
    CullStateChangedEvent* get_onCullStateChanged() { return m_OnCullStateChanged; }
    void set_onCullStateChanged(CullStateChangedEvent* value) { m_OnCullStateChanged = value; }
    Material* GetModifiedMaterial(Material* baseMaterial);
    void RecalculateMasking();

    // As a clippable.
    Ref<GameObject> GetGameObject() { return get_gameObject(); }
    void RecalculateClipping() { UpdateClipParent(); }
    void Cull(Rect clipRect, bool validRect);
    void SetClipRect(Rect clipRect, bool validRect);
    Rect get_canvasRect();
    void UpdateClipParent();
    void UpdateCull(bool cull);

    void OnEnable_impl();
    void OnDisable_impl();
    void OnTransformParentChanged_impl();
    void OnCanvasHierarchyChanged_impl();
};
} // namespace KavelEngine::UI
