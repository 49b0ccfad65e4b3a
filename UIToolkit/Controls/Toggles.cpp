/*
 * Implements buttons, toggles and the groups that tie toggles together, on top of the selectable
 * control. Clicks with the left button and submit events lead to the same action: a button raises
 * its event, a toggle flips its value. A toggle is registered with its group only while active,
 * and switching it on makes the group switch the others off. The group in turn can refuse to let
 * its last active toggle go off unless m_AllowSwitchOff is set.
 */
#include "UIToolkit/Controls/Toggles.h"

#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/TextFormatter.h"
#include "ScriptAPI/Platform/Time.h"

namespace KavelEngine::UI
{
using EventSystems::BaseEventData;
using EventSystems::InputButton;
using EventSystems::PointerEventData;

// ---- Button -----------------------------------------------------------------------------------

void Button::ctor()
{
    Selectable::ctor();
    m_OnClick = kvapi::NewObject<ButtonClickedEvent>();
    m_OnClick->ctor();
}

void Button::Press()
{
    // Tested here so that the click path and the submit path obey the same condition.
    if (!IsActive() || !IsInteractable())
        return;
    m_OnClick->Invoke();
}

void Button::OnPointerClick(PointerEventData* eventData)
{
    if (eventData->button != InputButton::Left)
        return;
    Press();
}

void Button::OnSubmit(BaseEventData*)
{
    Press();
    // Checked again after the event, because a handler may have disabled or deactivated the
    // control. In that case neither the pressed look nor the coroutine is started.
    if (!IsActive() || !IsInteractable())
        return;
    // A submit has no pointer release to end the pressed look, so the look is shown without
    // changing m_CurrentSelectionState and the coroutine restores it.
    DoStateTransition(SelectionState::Pressed, false);
    StartCoroutine(OnFinishSubmit());
}

srt::Enumerator Button::OnFinishSubmit()
{
    const float fadeTime = m_Colors.m_FadeDuration;
    float elapsedTime = 0.0f;
    while (elapsedTime < fadeTime)
    {
        // Unscaled time lets the wait finish even when the time scale is zero. With a fade of 0.1
        // and frames of 0.04 the sum goes 0.04, 0.08, 0.12, so it yields three times; a fade of
        // zero does not yield at all.
        elapsedTime += Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    // The state is read after the wait, so pointer or selection changes made in the meantime are
    // respected.
    DoStateTransition(m_CurrentSelectionState, false);
}

// ---- Toggle -----------------------------------------------------------------------------------

void Toggle::ctor()
{
    Selectable::ctor();
    toggleTransition = ToggleTransition::Fade;
    onValueChanged = kvapi::NewObject<ToggleEvent>();
    onValueChanged->ctor();
}

void Toggle::set_group(ToggleGroup* value)
{
    m_Group = value;
    SetToggleGroup(m_Group.object(), true);
    PlayEffect(true);
}

// Moves the registration from the present group to newGroup. With setMemberValue false, m_Group is
// kept, which lets a disabled toggle leave the list and rejoin the same group when enabled.
void Toggle::SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue)
{
    Ref<ToggleGroup> oldGroup = m_Group;
    if (m_Group != nullptr)
        m_Group->UnregisterToggle(this);
    if (setMemberValue)
        m_Group = newGroup;
    Ref<ToggleGroup> group = newGroup;
    // Registration must come before NotifyToggleOn, which raises an argument error for a toggle
    // that is not in the list.
    if (group != nullptr && IsActive())
        group->RegisterToggle(this);
    if (group != nullptr && group != oldGroup && m_IsOn && IsActive())
        group->NotifyToggleOn(this);
}

void Toggle::Set(bool value, bool sendCallback)
{
    if (m_IsOn == value)
        return;
    m_IsOn = value;
    if (m_Group != nullptr && IsActive())
    {
        // m_IsOn already holds the new value, so AnyTogglesOn counts this toggle as off. Switching
        // off the only active toggle finds none on, and without m_AllowSwitchOff the value goes
        // back to true. It must be true before the notification, so that the others find one
        // toggle on and can go off.
        if (m_IsOn || (!m_Group->AnyTogglesOn() && !m_Group->get_allowSwitchOff()))
        {
            m_IsOn = true;
            m_Group->NotifyToggleOn(this);
        }
    }
    PlayEffect(toggleTransition == ToggleTransition::None);
    // Passes the final value, not the requested one: a refused switch-off reports true.
    if (sendCallback)
        onValueChanged->Invoke(m_IsOn);
}

void Toggle::PlayEffect(bool instant)
{
    if (graphic == nullptr)
        return;
    // Fades the mark to fully visible or fully transparent over 0.1 seconds, or at once when
    // instant.
    graphic->CrossFadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::InternalToggle()
{
    if (!IsActive() || !IsInteractable())
        return;
    set_isOn(!get_isOn());
}

void Toggle::OnPointerClick(PointerEventData* eventData)
{
    if (eventData->button != InputButton::Left)
        return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData*)
{
    InternalToggle();
}

void Toggle::OnEnable_impl()
{
    Selectable::OnEnable_impl();
    // Passing false keeps m_Group as it is and only registers the toggle again.
    SetToggleGroup(m_Group.object(), false);
    PlayEffect(true);
}

void Toggle::OnDisable_impl()
{
    // Leaves the group's list while m_Group still names it, so OnEnable_impl can register there
    // again.
    SetToggleGroup(nullptr, false);
    Selectable::OnDisable_impl();
}

void Toggle::OnDidApplyAnimationProperties_impl()
{
    if (graphic != nullptr)
    {
        // An animation may have written m_IsOn directly, so the alpha of the mark serves as the
        // record of the earlier value.
        const bool visible = !Mathf::Approximately(graphic->get_canvasRenderer()->GetColor().a, 0.0f);
        if (m_IsOn != visible)
        {
            // Puts the earlier value back so that Set sees a change and runs the group rules and
            // the effect. If the animation wrote true while the alpha is 0, m_IsOn returns to
            // false and Set(true) follows.
            m_IsOn = visible;
            Set(!visible);
        }
    }
    Selectable::OnDidApplyAnimationProperties_impl();
}

// ---- Toggle group -----------------------------------------------------------------------------

void ToggleGroup::ctor()
{
    UIBehaviour::ctor();
    m_Toggles = kvapi::NewObject<srt::List<Toggle*>>();
    m_Toggles->ctor();
}

void ToggleGroup::ValidateToggleIsInGroup(Toggle* toggle)
{
    // A null toggle raises the same error as one that is not registered.
    if (toggle == nullptr || !m_Toggles->Contains(toggle))
    {
        srt::String* message = kvapi::FormatValues("Toggle {0} is not part of ToggleGroup {1}", {toggle, this});
        srt::RaiseArgument(srt::StringToUTF8(message).c_str());
    }
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle)
{
    ValidateToggleIsInGroup(toggle);
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
    {
        Toggle* other = m_Toggles->get_Item(i);
        // The toggle that reported itself is skipped; its own value was set by the caller.
        if (Ref<Toggle>(other) == Ref<Toggle>(toggle))
            continue;
        other->set_isOn(false);
    }
}

void ToggleGroup::UnregisterToggle(Toggle* toggle)
{
    // Both registration methods tolerate repeated calls, so a toggle appears at most once and
    // removing an absent one does nothing.
    if (m_Toggles->Contains(toggle))
        m_Toggles->Remove(toggle);
}

void ToggleGroup::RegisterToggle(Toggle* toggle)
{
    if (!m_Toggles->Contains(toggle))
        m_Toggles->Add(toggle);
}

// Sees only registered toggles, so a disabled toggle that is still on does not count.
bool ToggleGroup::AnyTogglesOn()
{
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
        if (m_Toggles->get_Item(i)->get_isOn())
            return true;
    return false;
}

// Runs lazily over the live list, not a copy. Toggles registered or switched while the caller is
// enumerating can affect what comes next.
srt::Enumerator ToggleGroup::ActiveToggles()
{
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
    {
        Toggle* toggle = m_Toggles->get_Item(i);
        if (toggle->get_isOn())
            co_yield static_cast<srt::Object*>(toggle);
    }
}

void ToggleGroup::SetAllTogglesOff()
{
    const bool oldAllowSwitchOff = m_AllowSwitchOff;
    // Without this, Set would turn the last active toggle straight back on. The previous setting
    // is restored once all have been switched off.
    m_AllowSwitchOff = true;
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
        m_Toggles->get_Item(i)->set_isOn(false);
    m_AllowSwitchOff = oldAllowSwitchOff;
}
} // namespace KavelEngine::UI
