#pragma once

#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Events/ListenerEvent.h"
#include "UIToolkit/Controls/Selectable.h"
#include "UIToolkit/Core/CanvasUpdateRegistry.h"

#include <cstdint>

namespace KavelEngine::UI
{
// A button's click, stored with the button.
struct ButtonClickedEvent : ListenerEvent<>
{
    KV_CLASS(ButtonClickedEvent);
    void ctor() { ListenerEvent<>::ctor(); }
};

// Raises its click event on a left click or a submit; a submit also shows
// the pressed look for the fade duration.
struct Button : Selectable
{
    KV_CLASS(Button);
    ButtonClickedEvent* m_OnClick;

    void ctor();
    ButtonClickedEvent* get_onClick() { return m_OnClick; }
    void set_onClick(ButtonClickedEvent* value) { m_OnClick = value; }

    void Press();
    void OnPointerClick(EventSystems::PointerEventData* eventData);
    void OnSubmit(EventSystems::BaseEventData* eventData);
    srt::Enumerator OnFinishSubmit();
};

enum class ToggleTransition : int32_t
{
    None = 0,
    Fade = 1,
};

struct ToggleGroup;

// A toggle's value change, with the value it kept.
struct ToggleEvent : ListenerEvent<bool>
{
    KV_CLASS(ToggleEvent);
    void ctor() { ListenerEvent<bool>::ctor(); }
};

// An on/off value shown by fading its mark; in a group, at most one is on.
struct Toggle : Selectable
{
    KV_CLASS(Toggle);
    ToggleTransition toggleTransition;
    Ref<Graphic> graphic;
    Ref<ToggleGroup> m_Group;
    ToggleEvent* onValueChanged;
    bool m_IsOn;

    void ctor();
    ToggleGroup* get_group() { return m_Group.object(); }
    void set_group(ToggleGroup* value);
    bool get_isOn() { return m_IsOn; }
    void set_isOn(bool value) { Set(value); }

    void Set(bool value) { Set(value, true); }
    void Set(bool value, bool sendCallback);
    void SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue);
    void PlayEffect(bool instant);
    void InternalToggle();
    void OnPointerClick(EventSystems::PointerEventData* eventData);
    void OnSubmit(EventSystems::BaseEventData* eventData);

    // The canvas element steps do nothing.
    void Rebuild(CanvasUpdateStage) {}
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    Transform* GetTransform() { return get_transform().object(); }
    bool IsDestroyedElement() { return IsDestroyed(); }

    void OnEnable_impl();
    void OnDisable_impl();
    void Start_impl() { PlayEffect(true); }
    // An animation wrote the mark's alpha. The steps as specified: take the
    // shown state, then set its opposite with the callback, so the net effect
    // keeps the value from before, re-applies the mark and calls back once
    // with that kept value; then the look is evaluated again.
    void OnDidApplyAnimationProperties_impl();
};

// Keeps at most one of its toggles on and, unless switching off is allowed,
// exactly one.
struct ToggleGroup : EventSystems::UIBehaviour
{
    KV_CLASS(ToggleGroup);
    bool m_AllowSwitchOff;
    srt::List<Toggle*>* m_Toggles;

    void ctor();
    bool get_allowSwitchOff() { return m_AllowSwitchOff; }
    void set_allowSwitchOff(bool value) { m_AllowSwitchOff = value; }

    void ValidateToggleIsInGroup(Toggle* toggle);
    void NotifyToggleOn(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    void RegisterToggle(Toggle* toggle);
    bool AnyTogglesOn();
    srt::Enumerator ActiveToggles();
    void SetAllTogglesOff();
};
} // namespace KavelEngine::UI
