/*
 * Keeps the selection state of an interactive control and draws it as a colour tint, a sprite swap
 * or an animator trigger. Pointer and selection handlers set the flags isPointerInside,
 * isPointerDown and hasSelection; EvaluateAndTransitionToSelectionState turns these into a state
 * and DoStateTransition draws it. Property setters redraw the stored state without working it out
 * again. Enabled controls are held in the shared s_List, which OnEnable_impl and OnDisable_impl
 * maintain and FindSelectable searches for a neighbour when a move event arrives. Canvas groups on
 * the object and above it can make the control non-interactive, which is drawn as Disabled.
 */
#include "UIToolkit/Controls/Selectable.h"

#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "UIToolkit/Controls/ControlsTexts.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/Graphics/Image.h"

#include <limits>

namespace KavelEngine::UI
{
using EventSystems::AxisEventData;
using EventSystems::BaseEventData;
using EventSystems::EventSystem;
using EventSystems::InputButton;
using EventSystems::MoveDirection;
using EventSystems::PointerEventData;

namespace
{
// Checked downcast by runtime class. It gives null both for a null object and for an object of
// another class, so callers can test the type and the presence in one step.
template <class T> T* SelectableAs(srt::Object* object)
{
    if (object == nullptr || !srt::ClassIsSubclassOf(object->klass, srt::ClassOf<T>()))
        return nullptr;
    return static_cast<T*>(object);
}
bool SelectableNameEmpty(srt::String* name)
{
    return name == nullptr || srt::StringToUTF8(name).empty();
}

// The animator is a component found by its type name: its members are
// resolved by their scripting names when called, and a call that finds
// nothing raises MissingMethodException as a declared wrapper would.
template <class F> F* SelectableAnimatorCall(const char* scriptingName)
{
    // The lookup runs on every call and its result is not cached. Callers use the returned pointer
    // at once without a null test, relying on the raise below for a name that is not found.
    F* function = srt::ResolveInternalCall<F>(scriptingName);
    if (function == nullptr)
        kvapi::RaiseMissingBinding(scriptingName);
    return function;
}
bool SelectableHasController(Component* animator)
{
    return SelectableAnimatorCall<ScriptingObject*(ScriptingObject*)>(
               "KavelEngine.Animator::get_runtimeAnimatorController()")(kvapi::ToBinding(animator)) != nullptr;
}
void SelectableSetTrigger(Component* animator, srt::String* name)
{
    SelectableAnimatorCall<void(ScriptingObject*, ScriptingObject*)>(
        "KavelEngine.Animator::SetTriggerString(System.String)")(kvapi::ToBinding(animator), kvapi::ToBinding(name));
}
void SelectableResetTrigger(Component* animator, srt::String* name)
{
    SelectableAnimatorCall<void(ScriptingObject*, ScriptingObject*)>(
        "KavelEngine.Animator::ResetTriggerString(System.String)")(kvapi::ToBinding(animator), kvapi::ToBinding(name));
}
} // namespace

void AnimationTriggers::ctor()
{
    // These are only default names. They must match the parameters of the animator in use, and can
    // be replaced through the setters.
    m_NormalTrigger = srt::StringNew(Texts::kNormalTrigger);
    m_HighlightedTrigger = srt::StringNew(Texts::kHighlightedTrigger);
    m_PressedTrigger = srt::StringNew(Texts::kPressedTrigger);
    m_DisabledTrigger = srt::StringNew(Texts::kDisabledTrigger);
}

void Selectable::StaticInitializer()
{
    s_List = kvapi::NewObject<srt::List<Selectable*>>();
    s_List->ctor();
}

srt::List<Selectable*>* Selectable::get_allSelectables()
{
    // The class constructor has to run before s_List is read, because the field starts as null and
    // StaticInitializer creates the list. Reach the list through this getter rather than through
    // the field.
    kvapi::RunClassConstructor<Selectable>();
    return s_List;
}

void Selectable::ctor()
{
    UIBehaviour::ctor();
    m_Navigation = Navigation::get_defaultNavigation();
    m_Transition = Transition::ColorTint;
    m_Colors = ColorBlock::get_defaultColorBlock();
    m_AnimationTriggers = kvapi::NewObject<AnimationTriggers>();
    m_AnimationTriggers->ctor();
    m_Interactable = true;
    // Starts as true because OnCanvasGroupChanged_impl redraws only when its result differs from
    // this field. A control with no blocking group above it therefore stays interactive without a
    // redraw.
    m_GroupsAllowInteraction = true;
    m_CurrentSelectionState = SelectionState::Normal;
    // One list is kept per control and refilled for each transform in OnCanvasGroupChanged_impl,
    // which saves creating a list on every walk up the hierarchy.
    m_CanvasGroupCache = kvapi::NewObject<srt::List<Ref<CanvasGroup>>>();
    m_CanvasGroupCache->ctor();
}

// ---- Properties -------------------------------------------------------------------------------

void Selectable::set_navigation(Navigation value)
{
    if (SetPropertyUtility::SetEquatableStruct(m_Navigation, value))
        OnSetProperty();
}

void Selectable::set_transition(Transition value)
{
    // Setting the same value again does nothing, so no fade or trigger is restarted.
    if (m_Transition == value)
        return;
    m_Transition = value;
    OnSetProperty();
}

void Selectable::set_colors(ColorBlock value)
{
    if (SetPropertyUtility::SetEquatableStruct(m_Colors, value))
        OnSetProperty();
}

void Selectable::set_spriteState(SpriteState value)
{
    if (SetPropertyUtility::SetEquatableStruct(m_SpriteState, value))
        OnSetProperty();
}

void Selectable::set_animationTriggers(AnimationTriggers* value)
{
    if (SetPropertyUtility::SetClass(m_AnimationTriggers, value))
        OnSetProperty();
}

void Selectable::set_targetGraphic(Graphic* value)
{
    // The raw pointer is wrapped first so that it has the same type as the field it is compared
    // with and stored in.
    Ref<Graphic> ref = value;
    if (SetPropertyUtility::SetClass(m_TargetGraphic, ref))
        OnSetProperty();
}

void Selectable::set_interactable(bool value)
{
    if (m_Interactable == value)
        return;
    m_Interactable = value;
    if (!m_Interactable)
    {
        // A control that can no longer be used must not keep the selection. m_Interactable is
        // already false here, so a redraw caused by the deselection already sees the control as
        // non-interactive.
        Ref<EventSystem> system = EventSystem::get_current();
        if (system != nullptr && system->get_currentSelectedGameObject() == get_gameObject())
            system->SetSelectedGameObject(nullptr);
    }
    OnSetProperty();
}

Image* Selectable::get_image()
{
    return SelectableAs<Image>(m_TargetGraphic.object());
}

void Selectable::set_image(Image* value)
{
    // Writes the field directly and does not call OnSetProperty, unlike set_targetGraphic. The new
    // image takes on the current look at the next transition.
    m_TargetGraphic = value;
}

// ---- Visual state -----------------------------------------------------------------------------

bool Selectable::IsPressed()
{
    // Both flags are needed: dragging off the control while holding the button ends the pressed
    // look, and dragging back on restores it, because isPointerDown stays set until the release.
    return IsActive() && isPointerInside && isPointerDown;
}

// Pressed wins over highlighted, so this returns false while IsPressed holds. Otherwise a selected
// control is highlighted whatever the pointer does, and an unselected one depends on the pointer
// flags and on which object the pointer pressed.
bool Selectable::IsHighlighted(BaseEventData* eventData)
{
    if (!IsActive() || IsPressed())
        return false;
    bool selected = hasSelection;
    if (auto* pointer = SelectableAs<PointerEventData>(eventData))
    {
        Ref<GameObject> press = pointer->get_pointerPress();
        const bool pressIsThis = press == get_gameObject();
        // Three pointer cases highlight the control: it was pressed and the pointer has been
        // dragged off it; the pointer is over it with the button up and the press belongs to it;
        // or the pointer hovers with no press at all. Hovering while another object holds the
        // press matches none of them, so dragging from one control across others does not light
        // them up.
        selected |= (isPointerDown && !isPointerInside && pressIsThis) ||
                    (!isPointerDown && isPointerInside && pressIsThis) ||
                    (!isPointerDown && isPointerInside && press == nullptr);
    }
    else
    {
        // Reached for a null event or one that carries no pointer data, such as a plain selection
        // event. There is no press to compare, so hovering alone decides.
        selected |= isPointerInside;
    }
    return selected;
}

void Selectable::UpdateSelectionState(BaseEventData* eventData)
{
    // The order of the tests sets the priority: Pressed, then Highlighted, then Normal. Disabled
    // is not chosen here, because InternalEvaluateAndTransitionToSelectionState adds it when
    // drawing.
    if (IsPressed())
        m_CurrentSelectionState = SelectionState::Pressed;
    else if (IsHighlighted(eventData))
        m_CurrentSelectionState = SelectionState::Highlighted;
    else
        m_CurrentSelectionState = SelectionState::Normal;
}

void Selectable::EvaluateAndTransitionToSelectionState(BaseEventData* eventData)
{
    // An inactive control keeps its stored state. The handlers have already changed their flags by
    // now, and OnEnable_impl later reads hasSelection to choose the first look.
    if (!IsActive())
        return;
    UpdateSelectionState(eventData);
    InternalEvaluateAndTransitionToSelectionState(false);
}

void Selectable::InternalEvaluateAndTransitionToSelectionState(bool instant)
{
    // Works on a copy so that Disabled is drawn but not stored. When the control becomes
    // interactive again, the next redraw finds the real state still in m_CurrentSelectionState.
    SelectionState state = m_CurrentSelectionState;
    if (IsActive() && !IsInteractable())
        state = SelectionState::Disabled;
    DoStateTransition(state, instant);
}

void Selectable::DoStateTransition_impl(SelectionState state, bool instant)
{
    // The tint, sprite and trigger are all collected before the transition kind is looked at, so
    // m_AnimationTriggers must not be null even when the control uses a tint or a sprite swap.
    Color tint = Color::get_black();
    // Normal has no sprite of its own: the null stays and is passed on as the override sprite,
    // just as InstantClearState_impl does.
    Sprite* sprite = nullptr;
    srt::String* trigger = srt::StringNew("");
    switch (state)
    {
    case SelectionState::Normal:
        tint = m_Colors.m_NormalColor;
        trigger = m_AnimationTriggers->m_NormalTrigger;
        break;
    case SelectionState::Highlighted:
        tint = m_Colors.m_HighlightedColor;
        sprite = static_cast<Sprite*>(m_SpriteState.m_HighlightedSprite.object());
        trigger = m_AnimationTriggers->m_HighlightedTrigger;
        break;
    case SelectionState::Pressed:
        tint = m_Colors.m_PressedColor;
        sprite = static_cast<Sprite*>(m_SpriteState.m_PressedSprite.object());
        trigger = m_AnimationTriggers->m_PressedTrigger;
        break;
    case SelectionState::Disabled:
        tint = m_Colors.m_DisabledColor;
        sprite = static_cast<Sprite*>(m_SpriteState.m_DisabledSprite.object());
        trigger = m_AnimationTriggers->m_DisabledTrigger;
        break;
    }
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (m_Transition)
    {
    case Transition::ColorTint:
        // The multiplier scales the state's colour before the fade starts. With a multiplier of 2,
        // a component of 0.4 gives a target of 0.8.
        StartColorTween(tint * m_Colors.m_ColorMultiplier, instant);
        break;
    case Transition::SpriteSwap:
        DoSpriteSwap(sprite);
        break;
    case Transition::Animation:
        TriggerAnimation(trigger);
        break;
    case Transition::None:
        break;
    }
}

void Selectable::StartColorTween(Color targetColor, bool instant)
{
    if (m_TargetGraphic == nullptr)
        return;
    // A duration of zero makes the change immediate; otherwise the fade takes the time stored in
    // the colour block.
    m_TargetGraphic->CrossFadeColor4(targetColor, instant ? 0.0f : m_Colors.m_FadeDuration, true, true);
}

void Selectable::DoSpriteSwap(Sprite* newSprite)
{
    // get_image gives null when the target graphic is missing or is another kind of graphic, so a
    // sprite swap then does nothing.
    Image* image = get_image();
    if (Ref<Image>(image) == nullptr)
        return;
    image->set_overrideSprite(newSprite);
}

Component* Selectable::get_animator()
{
    // Searched by name on each call, so an animator added or removed later is noticed. The result
    // may be null, and TriggerAnimation checks for that.
    return GetComponent(srt::StringNew(kAnimatorTypeName)).object();
}

void Selectable::TriggerAnimation(srt::String* triggername)
{
    Component* animator = get_animator();
    // The tests run from left to right and each relies on the ones before it: the component must
    // exist before its enabled flag is read, and the controller is queried only on an active,
    // enabled animator.
    if (Ref<Component>(animator) == nullptr || !static_cast<Behaviour*>(animator)->get_isActiveAndEnabled() ||
        !SelectableHasController(animator) || SelectableNameEmpty(triggername))
        return;
    // A trigger stays set until a transition consumes it. All four are cleared first, so that one
    // left from an earlier state cannot fire after the new one and pull the animator back.
    SelectableResetTrigger(animator, m_AnimationTriggers->m_NormalTrigger);
    SelectableResetTrigger(animator, m_AnimationTriggers->m_PressedTrigger);
    SelectableResetTrigger(animator, m_AnimationTriggers->m_HighlightedTrigger);
    SelectableResetTrigger(animator, m_AnimationTriggers->m_DisabledTrigger);
    SelectableSetTrigger(animator, triggername);
}

void Selectable::InstantClearState_impl()
{
    // Drops the input flags and draws the resting look at once. m_CurrentSelectionState is left
    // alone; OnEnable_impl assigns it again from hasSelection.
    isPointerInside = false;
    isPointerDown = false;
    hasSelection = false;
    switch (m_Transition)
    {
    case Transition::ColorTint:
        StartColorTween(Color::get_white(), true);
        break;
    case Transition::SpriteSwap:
        DoSpriteSwap(nullptr);
        break;
    case Transition::Animation:
        TriggerAnimation(m_AnimationTriggers->m_NormalTrigger);
        break;
    case Transition::None:
        break;
    }
}

// ---- Handlers ---------------------------------------------------------------------------------

void Selectable::OnPointerDown_impl(PointerEventData* eventData)
{
    if (eventData->button != InputButton::Left)
        return;
    Ref<EventSystem> system = EventSystem::get_current();
    // Selecting comes before isPointerDown is set, so a selection handler that runs during this
    // call does not yet see the control as pressed; the evaluation at the end then draws Pressed.
    // With navigation mode None a press does not take the selection, though the pressed look still
    // follows.
    if (IsInteractable() && m_Navigation.get_mode() != NavigationMode::None && system != nullptr)
        system->SetSelectedGameObject(get_gameObject().object(), eventData);
    isPointerDown = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerUp_impl(PointerEventData* eventData)
{
    if (eventData->button != InputButton::Left)
        return;
    isPointerDown = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerEnter_impl(PointerEventData* eventData)
{
    isPointerInside = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerExit_impl(PointerEventData* eventData)
{
    isPointerInside = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnSelect_impl(BaseEventData* eventData)
{
    // Set even when the control is inactive. If it is selected before being enabled, OnEnable_impl
    // starts it as Highlighted.
    hasSelection = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnDeselect_impl(BaseEventData* eventData)
{
    hasSelection = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::Select_impl()
{
    Ref<EventSystem> system = EventSystem::get_current();
    // Does nothing while the event system is in the middle of changing the selection, so a handler
    // of that change cannot start a nested one through this method.
    if (system == nullptr || system->get_alreadySelecting())
        return;
    system->SetSelectedGameObject(get_gameObject().object());
}

// ---- Navigation -------------------------------------------------------------------------------

Selectable* Selectable::FindSelectableOnLeft_impl()
{
    // Explicit mode returns the assigned neighbour as it is, possibly null, and does not fall back
    // to a search.
    if (m_Navigation.get_mode() == NavigationMode::Explicit)
        return static_cast<Selectable*>(m_Navigation.m_SelectOnLeft.object());
    // Bit 1 of the mode enables the search to the left and right, and bit 2 the search up and
    // down, so a mode of 3 searches on both axes. The control's rotation turns its own left into a
    // world direction, so a rotated control navigates along its own axes.
    if ((m_Navigation.m_Mode & 1) != 0)
        return FindSelectable(get_transform()->get_rotation() * Vector3{-1, 0, 0});
    return nullptr;
}

Selectable* Selectable::FindSelectableOnRight_impl()
{
    if (m_Navigation.get_mode() == NavigationMode::Explicit)
        return static_cast<Selectable*>(m_Navigation.m_SelectOnRight.object());
    if ((m_Navigation.m_Mode & 1) != 0)
        return FindSelectable(get_transform()->get_rotation() * Vector3{1, 0, 0});
    return nullptr;
}

Selectable* Selectable::FindSelectableOnUp_impl()
{
    if (m_Navigation.get_mode() == NavigationMode::Explicit)
        return static_cast<Selectable*>(m_Navigation.m_SelectOnUp.object());
    if ((m_Navigation.m_Mode & 2) != 0)
        return FindSelectable(get_transform()->get_rotation() * Vector3{0, 1, 0});
    return nullptr;
}

Selectable* Selectable::FindSelectableOnDown_impl()
{
    if (m_Navigation.get_mode() == NavigationMode::Explicit)
        return static_cast<Selectable*>(m_Navigation.m_SelectOnDown.object());
    if ((m_Navigation.m_Mode & 2) != 0)
        return FindSelectable(get_transform()->get_rotation() * Vector3{0, -1, 0});
    return nullptr;
}

void Selectable::OnMove_impl(AxisEventData* eventData)
{
    Selectable* target = nullptr;
    switch (eventData->moveDir)
    {
    case MoveDirection::Left:
        // Calls the plain name rather than the _impl body, so a derived control can supply its own
        // neighbour.
        target = FindSelectableOnLeft();
        break;
    case MoveDirection::Up:
        target = FindSelectableOnUp();
        break;
    case MoveDirection::Right:
        target = FindSelectableOnRight();
        break;
    case MoveDirection::Down:
        target = FindSelectableOnDown();
        break;
    case MoveDirection::None:
        return;
    }
    Navigate(eventData, target);
}

void Selectable::Navigate(AxisEventData* eventData, Selectable* sel)
{
    // A null target or an inactive one leaves the event untouched, and the selection stays where
    // it is.
    if (Ref<Selectable>(sel) != nullptr && sel->IsActive())
        eventData->set_selectedObject(sel->get_gameObject().object());
}

// Projects a direction from the centre of the rectangle to its border, in the rectangle's local
// space. A null rectangle gives the zero point.
Vector3 Selectable::GetPointOnRectEdge(RectTransform* rect, Vector2 dir)
{
    if (Ref<RectTransform>(rect) == nullptr)
        return Vector3::get_zero();
    if (dir != Vector2::get_zero())
        dir = dir / std::max(std::fabs(dir.x), std::fabs(dir.y));
    const Rect r = rect->get_rect();
    const Vector2 centre = r.get_center();
    const Vector2 size = r.get_size();
    return Vector3{centre.x + size.x * dir.x * 0.5f, centre.y + size.y * dir.y * 0.5f, 0.0f};
}

// Takes a world direction of any length and returns the best-scoring enabled control ahead, or
// null if there is none.
Selectable* Selectable::FindSelectable(Vector3 dir)
{
    dir = dir.get_normalized();
    Ref<Transform> transform = get_transform();
    // The edge point is worked out in local space, so the world direction is first turned back by
    // the inverse rotation. TransformPoint then brings the result to world space, where the
    // candidates are compared.
    const Vector3 localDir = Quaternion::Inverse(transform->get_rotation()) * dir;
    RectTransform* ownRect = SelectableAs<RectTransform>(transform.object());
    const Vector3 pos = transform->TransformPoint(GetPointOnRectEdge(ownRect, Vector2{localDir.x, localDir.y}));
    float maxScore = -std::numeric_limits<float>::infinity();
    Selectable* best = nullptr;
    srt::List<Selectable*>* all = get_allSelectables();
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        Selectable* sel = all->get_Item(i);
        if (sel == this || Ref<Selectable>(sel) == nullptr)
            continue;
        if (!sel->IsInteractable() || sel->m_Navigation.get_mode() == NavigationMode::None)
            continue;
        Ref<Transform> other = sel->get_transform();
        RectTransform* otherRect = SelectableAs<RectTransform>(other.object());
        Vector3 centre = Vector3::get_zero();
        if (otherRect != nullptr)
        {
            const Vector2 c = otherRect->get_rect().get_center();
            centre = Vector3{c.x, c.y, 0.0f};
        }
        // The distance runs from this control's edge to the other's centre, not between the two
        // centres. A candidate without a RectTransform is measured at its origin.
        const Vector3 v = other->TransformPoint(centre) - pos;
        const float dot = Vector3::Dot(dir, v);
        // Skips what lies behind or exactly sideways. It also skips a candidate whose centre
        // coincides with the starting point, which would otherwise divide zero by zero below.
        if (dot <= 0.0f)
            continue;
        // As dir has unit length, this equals the cosine of the angle divided by the distance, so
        // it favours controls that are both near and straight ahead. At 100 units straight ahead
        // the score is 100 / 10000 = 0.01; at 100 ahead and 100 aside it is 100 / 20000 = 0.005.
        const float score = dot / v.get_sqrMagnitude();
        // The strict comparison means that on equal scores the control that comes first in the
        // list wins.
        if (score > maxScore)
        {
            maxScore = score;
            best = sel;
        }
    }
    return best;
}

// ---- Lifecycle --------------------------------------------------------------------------------

void Selectable::Awake_impl()
{
    // A graphic that was assigned beforehand is kept; only an empty reference is filled from the
    // same object.
    if (m_TargetGraphic == nullptr)
        m_TargetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable_impl()
{
    UIBehaviour::OnEnable_impl();
    get_allSelectables()->Add(this);
    // Drawn instantly, so the control appears in its proper look instead of fading into it.
    m_CurrentSelectionState = hasSelection ? SelectionState::Highlighted : SelectionState::Normal;
    InternalEvaluateAndTransitionToSelectionState(true);
}

void Selectable::OnDisable_impl()
{
    // Leaves the list first, so a search can no longer pick this control as a neighbour while it
    // is being cleared.
    get_allSelectables()->Remove(this);
    InstantClearState();
    UIBehaviour::OnDisable_impl();
}

void Selectable::OnCanvasGroupChanged_impl()
{
    bool groupAllowInteraction = true;
    // Starts at the control's own transform and goes up towards the root until a group settles the
    // question. If none does, interaction is allowed.
    for (Ref<Transform> t = get_transform(); t != nullptr; t = t->get_parent())
    {
        t->get_gameObject()->GetComponents<CanvasGroup>(m_CanvasGroupCache);
        bool shouldBreak = false;
        // All groups on one object are examined before the walk stops. If the parent's group is
        // interactive and ignores parent groups, the walk ends there with true, even when a group
        // on the grandparent is not interactive.
        for (int32_t i = 0; i < m_CanvasGroupCache->get_Count(); ++i)
        {
            Ref<CanvasGroup> group = m_CanvasGroupCache->get_Item(i);
            if (!group->get_interactable())
            {
                groupAllowInteraction = false;
                shouldBreak = true;
            }
            if (group->get_ignoreParentGroups())
                shouldBreak = true;
        }
        if (shouldBreak)
            break;
    }
    // Redraws only on a real change, so a notification that leaves the outcome the same does not
    // restart a fade.
    if (groupAllowInteraction != m_GroupsAllowInteraction)
    {
        m_GroupsAllowInteraction = groupAllowInteraction;
        OnSetProperty();
    }
}
} // namespace KavelEngine::UI
