#pragma once

#include "ScriptAPI/Core/MonoBehaviour.h"

namespace KavelEngine::EventSystems
{
// The base behaviour of every UI component. The engine sends the lifecycle
// messages and the layout and hierarchy notifications by name; subclasses
// override the slots they need.
struct UIBehaviour : MonoBehaviour
{
    KV_CLASS(UIBehaviour);

    void ctor() { MonoBehaviour::ctor(); }

    KV_VIRTUAL(void, Awake, (), ());
    KV_VIRTUAL(void, OnEnable, (), ());
    KV_VIRTUAL(void, Start, (), ());
    KV_VIRTUAL(void, OnDisable, (), ());
    KV_VIRTUAL(void, OnDestroy, (), ());
    KV_VIRTUAL(bool, IsActive, (), ());
    KV_VIRTUAL(void, OnRectTransformDimensionsChange, (), ());
    KV_VIRTUAL(void, OnBeforeTransformParentChanged, (), ());
    KV_VIRTUAL(void, OnTransformParentChanged, (), ());
    KV_VIRTUAL(void, OnDidApplyAnimationProperties, (), ());
    KV_VIRTUAL(void, OnCanvasGroupChanged, (), ());
    KV_VIRTUAL(void, OnCanvasHierarchyChanged, (), ());

    void Awake_impl() {}
    void OnEnable_impl() {}
    void Start_impl() {}
    void OnDisable_impl() {}
    void OnDestroy_impl() {}
    bool IsActive_impl() { return get_isActiveAndEnabled(); }
    void OnRectTransformDimensionsChange_impl() {}
    void OnBeforeTransformParentChanged_impl() {}
    void OnTransformParentChanged_impl() {}
    void OnDidApplyAnimationProperties_impl() {}
    void OnCanvasGroupChanged_impl() {}
    void OnCanvasHierarchyChanged_impl() {}

    // The engine object behind this component is gone.
    bool IsDestroyed() { return m_NativePtr.value == 0; }
};
static_assert(sizeof(UIBehaviour) == sizeof(Object));
} // namespace KavelEngine::EventSystems
