/*
 * Declares the data and operations of a control whose look follows its input. Three parts work
 * together: settings that choose how a state is drawn, input flags that decide the state, and two
 * interaction switches that can override it with Disabled. Event handlers change the flags and
 * then evaluate the state, while property setters only redraw what is stored. Derived controls
 * such as buttons and toggles build on this and must call the Selectable versions of the lifecycle
 * methods they replace, because these keep the shared list up to date.
 */
#pragma once

#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/UI/Canvas.h"
#include "UIToolkit/Core/Graphic.h"
#include "UIToolkit/Core/PropertySetter.h"
#include "UIToolkit/EventSystem/EventInterfaces.h"
#include "UIToolkit/EventSystem/UIBehaviour.h"

#include <cstdint>

namespace KavelEngine
{
struct Sprite;
}

namespace KavelEngine::UI
{
struct Image;

// Selects which single effect DoStateTransition_impl applies; the settings of the other kinds are
// kept but have no effect. InstantClearState_impl switches on the same values, so a new kind needs
// a case in both.
enum class Transition : int32_t
{
    None = 0,
    ColorTint = 1,
    SpriteSwap = 2,
    Animation = 3,
};

// Normal, Highlighted and Pressed are worked out from the input flags. Disabled is put in their
// place at drawing time when the control is active but not interactive.
enum class SelectionState : int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};

// The animator trigger names of the four looks.
struct AnimationTriggers : srt::Object
{
    KV_CLASS(AnimationTriggers);
    srt::String* m_NormalTrigger;
    srt::String* m_HighlightedTrigger;
    srt::String* m_PressedTrigger;
    srt::String* m_DisabledTrigger;

    void ctor();
    srt::String* get_normalTrigger() { return m_NormalTrigger; }
    // Only stores the name. No redraw follows, so the animator sees the new trigger at the next
    // transition.
    void set_normalTrigger(srt::String* value) { m_NormalTrigger = value; }
    srt::String* get_highlightedTrigger() { return m_HighlightedTrigger; }
    void set_highlightedTrigger(srt::String* value) { m_HighlightedTrigger = value; }
    srt::String* get_pressedTrigger() { return m_PressedTrigger; }
    void set_pressedTrigger(srt::String* value) { m_PressedTrigger = value; }
    srt::String* get_disabledTrigger() { return m_DisabledTrigger; }
    void set_disabledTrigger(srt::String* value) { m_DisabledTrigger = value; }
};

// The base of every interactive control: its look follows pointer and
// selection events, it respects the canvas groups above it and finds its
// navigation neighbours.
struct Selectable : EventSystems::UIBehaviour
{
    KV_CLASS(Selectable);
    Navigation m_Navigation;
    // Changing this field directly skips the redraw that set_transition performs.
    Transition m_Transition;
    ColorBlock m_Colors;
    SpriteState m_SpriteState;
    AnimationTriggers* m_AnimationTriggers;
    // The control's own switch, independent of the canvas groups. Use IsInteractable for the
    // combined answer.
    bool m_Interactable;
    // The graphic that is tinted or given another sprite. Awake_impl fills it from the same object
    // if it is empty, and it may still be null afterwards.
    Ref<Graphic> m_TargetGraphic;
    // The cached result of the last walk over the canvas groups, changed in
    // OnCanvasGroupChanged_impl.
    bool m_GroupsAllowInteraction;
    // The state derived from input, which can differ from what is drawn: a non-interactive control
    // may hold Normal here while it shows Disabled.
    SelectionState m_CurrentSelectionState;
    srt::List<Ref<CanvasGroup>>* m_CanvasGroupCache;
    // The pointer handlers set these flags before they evaluate the state, and
    // InstantClearState_impl resets all three. isPointerDown follows the left button only.
    bool isPointerInside;
    bool isPointerDown;
    bool hasSelection;

    // Shared by all controls and filled only while they are enabled. It is null until the class
    // constructor has run, so read it through get_allSelectables.
    static inline srt::List<Selectable*>* s_List = nullptr;

    void ctor();
    static void StaticInitializer();
    static srt::List<Selectable*>* get_allSelectables();

    Navigation get_navigation() { return m_Navigation; }
    void set_navigation(Navigation value);
    Transition get_transition() { return m_Transition; }
    void set_transition(Transition value);
    ColorBlock get_colors() { return m_Colors; }
    void set_colors(ColorBlock value);
    SpriteState get_spriteState() { return m_SpriteState; }
    void set_spriteState(SpriteState value);
    AnimationTriggers* get_animationTriggers() { return m_AnimationTriggers; }
    void set_animationTriggers(AnimationTriggers* value);
    Graphic* get_targetGraphic() { return m_TargetGraphic.object(); }
    void set_targetGraphic(Graphic* value);
    // Returns only the control's own switch, so it can be true while a canvas group blocks
    // interaction.
    bool get_interactable() { return m_Interactable; }
    void set_interactable(bool value);
    Image* get_image();
    void set_image(Image* value);
    SelectionState get_currentSelectionState() { return m_CurrentSelectionState; }
    // The animator beside the control, found by its engine type name.
    static constexpr const char* kAnimatorTypeName = "Animator";
    Component* get_animator();

    // The operations this class adds, in slot order.
    KV_VIRTUAL(bool, IsInteractable, (), ());
    // Both switches must be on. With m_Interactable true and a blocking group above, the result is
    // false, and turning m_Interactable off and on again does not change that.
    bool IsInteractable_impl() { return m_GroupsAllowInteraction && m_Interactable; }
    // The plain name is the overridable call and the _impl function holds this class's body. A
    // derived class that extends the behaviour calls the _impl of its base.
    KV_VIRTUAL(void, InstantClearState, (), ());
    void InstantClearState_impl();
    // Draws the given state without storing it. A caller can therefore show a state for a while
    // and later return to m_CurrentSelectionState, as Button does after a submit.
    KV_VIRTUAL(void, DoStateTransition, (SelectionState state, bool instant), (state, instant));
    void DoStateTransition_impl(SelectionState state, bool instant);
    KV_VIRTUAL(Selectable*, FindSelectableOnLeft, (), ());
    Selectable* FindSelectableOnLeft_impl();
    KV_VIRTUAL(Selectable*, FindSelectableOnRight, (), ());
    Selectable* FindSelectableOnRight_impl();
    KV_VIRTUAL(Selectable*, FindSelectableOnUp, (), ());
    Selectable* FindSelectableOnUp_impl();
    KV_VIRTUAL(Selectable*, FindSelectableOnDown, (), ());
    Selectable* FindSelectableOnDown_impl();
    KV_VIRTUAL(void, OnMove, (EventSystems::AxisEventData * eventData), (eventData));
    void OnMove_impl(EventSystems::AxisEventData* eventData);
    KV_VIRTUAL(void, OnPointerDown, (EventSystems::PointerEventData * eventData), (eventData));
    void OnPointerDown_impl(EventSystems::PointerEventData* eventData);
    KV_VIRTUAL(void, OnPointerUp, (EventSystems::PointerEventData * eventData), (eventData));
    void OnPointerUp_impl(EventSystems::PointerEventData* eventData);
    KV_VIRTUAL(void, OnPointerEnter, (EventSystems::PointerEventData * eventData), (eventData));
    void OnPointerEnter_impl(EventSystems::PointerEventData* eventData);
    KV_VIRTUAL(void, OnPointerExit, (EventSystems::PointerEventData * eventData), (eventData));
    void OnPointerExit_impl(EventSystems::PointerEventData* eventData);
    KV_VIRTUAL(void, OnSelect, (EventSystems::BaseEventData * eventData), (eventData));
    void OnSelect_impl(EventSystems::BaseEventData* eventData);
    KV_VIRTUAL(void, OnDeselect, (EventSystems::BaseEventData * eventData), (eventData));
    void OnDeselect_impl(EventSystems::BaseEventData* eventData);
    KV_VIRTUAL(void, Select, (), ());
    void Select_impl();

    bool IsPressed();
    // The older form; the record is not needed.
    bool IsPressed(EventSystems::BaseEventData*) { return IsPressed(); }
    // Accepts a null event, which is treated like any event without pointer data.
    bool IsHighlighted(EventSystems::BaseEventData* eventData);
    // The direction is in world space and need not have unit length.
    Selectable* FindSelectable(Vector3 dir);
    // The result is in the local space of the rectangle; callers convert it with TransformPoint.
    static Vector3 GetPointOnRectEdge(RectTransform* rect, Vector2 dir);
    void Navigate(EventSystems::AxisEventData* eventData, Selectable* sel);
    void StartColorTween(Color targetColor, bool instant);
    void DoSpriteSwap(Sprite* newSprite);
    void TriggerAnimation(srt::String* triggername);
    // Redraws from the stored state with the normal fade. It does not look at the input flags
    // again.
    void OnSetProperty() { InternalEvaluateAndTransitionToSelectionState(false); }
    void InternalEvaluateAndTransitionToSelectionState(bool instant);
    void UpdateSelectionState(EventSystems::BaseEventData* eventData);
    void EvaluateAndTransitionToSelectionState(EventSystems::BaseEventData* eventData);

    void Awake_impl();
    void OnEnable_impl();
    void OnDisable_impl();
    void OnCanvasGroupChanged_impl();
    // An animation writes the fields directly and bypasses the setters, so the redraw they would
    // have made is done here.
    void OnDidApplyAnimationProperties_impl() { OnSetProperty(); }
};
} // namespace KavelEngine::UI
