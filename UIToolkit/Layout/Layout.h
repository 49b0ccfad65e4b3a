#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Core/CanvasUpdateRegistry.h"
#include "UIToolkit/Core/Pools.h"
#include "UIToolkit/EventSystem/UIBehaviour.h"

#include <cstdint>

namespace KavelEngine::UI
{
// A component that reports sizes to the layout: negative means "no opinion".
struct ILayoutElement : srt::Interface
{
    KV_CLASS(ILayoutElement);
    KV_INTERFACE_METHOD(CalculateLayoutInputHorizontal, void());
    KV_INTERFACE_METHOD(CalculateLayoutInputVertical, void());
    KV_INTERFACE_METHOD(get_minWidth, float());
    KV_INTERFACE_METHOD(get_preferredWidth, float());
    KV_INTERFACE_METHOD(get_flexibleWidth, float());
    KV_INTERFACE_METHOD(get_minHeight, float());
    KV_INTERFACE_METHOD(get_preferredHeight, float());
    KV_INTERFACE_METHOD(get_flexibleHeight, float());
    KV_INTERFACE_METHOD(get_layoutPriority, int32_t());
};

struct ILayoutController : srt::Interface
{
    KV_CLASS(ILayoutController);
    KV_INTERFACE_METHOD(SetLayoutHorizontal, void());
    KV_INTERFACE_METHOD(SetLayoutVertical, void());
};

// A controller that lays out its children.
struct ILayoutGroup : srt::Interface
{
    KV_CLASS(ILayoutGroup);
};

// A controller that sizes its own rect transform.
struct ILayoutSelfController : srt::Interface
{
    KV_CLASS(ILayoutSelfController);
};

struct ILayoutIgnorer : srt::Interface
{
    KV_CLASS(ILayoutIgnorer);
    KV_INTERFACE_METHOD(get_ignoreLayout, bool());
};

using LayoutComponentList = srt::List<Ref<Component>>;

// Lets a designer state an object's layout sizes; its priority 1 beats the
// built-in graphics' 0.
struct LayoutElement : EventSystems::UIBehaviour
{
    KV_CLASS(LayoutElement);
    bool m_IgnoreLayout;
    float m_MinWidth;
    float m_MinHeight;
    float m_PreferredWidth;
    float m_PreferredHeight;
    float m_FlexibleWidth;
    float m_FlexibleHeight;

    void ctor();

    bool get_ignoreLayout() { return m_IgnoreLayout; }
    void set_ignoreLayout(bool value) { SetField(m_IgnoreLayout, value); }
    float get_minWidth() { return m_MinWidth; }
    void set_minWidth(float value) { SetField(m_MinWidth, value); }
    float get_minHeight() { return m_MinHeight; }
    void set_minHeight(float value) { SetField(m_MinHeight, value); }
    float get_preferredWidth() { return m_PreferredWidth; }
    void set_preferredWidth(float value) { SetField(m_PreferredWidth, value); }
    float get_preferredHeight() { return m_PreferredHeight; }
    void set_preferredHeight(float value) { SetField(m_PreferredHeight, value); }
    float get_flexibleWidth() { return m_FlexibleWidth; }
    void set_flexibleWidth(float value) { SetField(m_FlexibleWidth, value); }
    float get_flexibleHeight() { return m_FlexibleHeight; }
    void set_flexibleHeight(float value) { SetField(m_FlexibleHeight, value); }
    int32_t get_layoutPriority() { return 1; }
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}

    void OnEnable_impl() { SetDirty(); }
    void OnDisable_impl() { SetDirty(); }
    void OnBeforeTransformParentChanged_impl() { SetDirty(); }
    void OnTransformParentChanged_impl() { SetDirty(); }
    void OnDidApplyAnimationProperties_impl() { SetDirty(); }
    void SetDirty();

private:
    // Exact comparison: a NaN is never equal, so it always marks.
    template <class T> void SetField(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        SetDirty();
    }
};

// Resolves one layout property over all layout elements of an object.
struct LayoutUtility : srt::Object
{
    KV_CLASS(LayoutUtility);
    using Selector = float (*)(srt::Object* element);

    static float GetMinSize(RectTransform* rect, int32_t axis);
    static float GetPreferredSize(RectTransform* rect, int32_t axis);
    static float GetFlexibleSize(RectTransform* rect, int32_t axis);
    static float GetMinWidth(RectTransform* rect);
    static float GetPreferredWidth(RectTransform* rect);
    static float GetFlexibleWidth(RectTransform* rect);
    static float GetMinHeight(RectTransform* rect);
    static float GetPreferredHeight(RectTransform* rect);
    static float GetFlexibleHeight(RectTransform* rect);
    // The highest priority wins; equal priorities give the largest value;
    // negative values never count. No rect: 0, whatever the default.
    static float GetLayoutProperty(RectTransform* rect, Selector property, float defaultValue);
    static float GetLayoutProperty(RectTransform* rect, Selector property, float defaultValue, srt::Object*& source);
};

// The component's own rect transform, fetched again whenever the cache is
// missing or destroyed.
inline RectTransform* CachedRectTransform(Component* owner, Ref<RectTransform>& cache)
{
    if (cache == nullptr)
        cache = owner->GetComponent<RectTransform>();
    return cache.object();
}

// Fills the list with the object's components of the interface, leaving out
// behaviours that are not active and enabled.
void GetActiveLayoutComponents(Component* owner, const srt::Class* interfaceClass, LayoutComponentList* list);

// The pooled canvas element that rebuilds the layout under one root, once per
// root per frame: it equals any other rebuilder of the same root.
struct LayoutRebuilder : srt::Object
{
    KV_CLASS(LayoutRebuilder);
    Ref<RectTransform> m_ToRebuild;
    int32_t m_CachedHashFromTransform;

    static inline ObjectPool<LayoutRebuilder*>* s_Rebuilders = nullptr;

    void ctor() {}
    static void StaticInitializer();
    static void ClearRebuilder(srt::Object* rebuilder);
    static void ReapplyDrivenProperties(RectTransform* driven);

    void Initialize(RectTransform* controller);
    Transform* GetTransform() { return m_ToRebuild.object(); }
    bool IsDestroyed() { return m_ToRebuild == nullptr; }
    void Rebuild(CanvasUpdateStage executing);
    void LayoutComplete();
    void GraphicUpdateComplete() {}
    bool Equals_impl(srt::Object* obj);
    int32_t GetHashCode_impl() { return m_CachedHashFromTransform; }
    srt::String* ToString_impl();

    static void MarkLayoutForRebuild(RectTransform* rect);
    static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
    // Transform-typed entry for callers that hold a plain transform: only a
    // rect transform counts.
    static void MarkLayoutForRebuild(Transform* rect);
    static void MarkLayoutRootForRebuild(RectTransform* controller);

    static int32_t ObjectPoolCountInactive();

private:
    using ComponentAction = void (*)(srt::Object* component);
    static void PerformLayoutCalculation(RectTransform* rect, ComponentAction action);
    static void PerformLayoutControl(RectTransform* rect, ComponentAction action);
    static bool ValidController(RectTransform* layoutRoot, LayoutComponentList* comps);
    static bool ValidLayoutGroup(RectTransform* parent, LayoutComponentList* comps);
};
} // namespace KavelEngine::UI
