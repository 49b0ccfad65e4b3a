/*
 * Polls the mouse, the touches and the named axes and turns them into handler calls on game
 * objects. A Process pass fetches the pointer record of a button or finger from m_PointerData,
 * casts a ray to find the object under it, and then runs the press, move and drag steps on it.
 * Records outlive the pass, so deltas, hover lists, drag state and click counts are worked out
 * against what the last pass left behind. Axes and the submit and cancel buttons take a separate
 * path to the selected object. UpdateModule must run between passes, because the activation checks
 * compare the two mouse positions it stores.
 */
#include "UIToolkit/EventSystem/InputModules.h"

#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/TextFormatter.h"
#include "ScriptAPI/Platform/Time.h"
#include "UIToolkit/EventSystem/EventExecution.h"
#include "UIToolkit/EventSystem/EventSystemTexts.h"

#include <string>

namespace KavelEngine::EventSystems
{
namespace
{
// The axis names are passed here as well as the button names, so it also tells the frame in which
// an axis key goes down.
bool ButtonDown(srt::String* name)
{
    return Input::GetButtonDown(name);
}
} // namespace

// ---- Mouse state ------------------------------------------------------------------------------

void PointerInputModule::MouseState::ctor()
{
    m_TrackedButtons = kvapi::NewObject<srt::List<ButtonState*>>();
    m_TrackedButtons->ctor();
}

bool PointerInputModule::MouseState::AnyPressesThisFrame()
{
    for (int32_t i = 0; i < m_TrackedButtons->get_Count(); ++i)
        if (m_TrackedButtons->get_Item(i)->m_EventData->PressedThisFrame())
            return true;
    return false;
}

bool PointerInputModule::MouseState::AnyReleasesThisFrame()
{
    for (int32_t i = 0; i < m_TrackedButtons->get_Count(); ++i)
        if (m_TrackedButtons->get_Item(i)->m_EventData->ReleasedThisFrame())
            return true;
    return false;
}

// Finds the entry by a linear search and adds one on a miss, so the result is never null and a
// button has at most one entry. SetButtonState supplies the pointer record of a new entry.
PointerInputModule::ButtonState* PointerInputModule::MouseState::GetButtonState(InputButton button)
{
    for (int32_t i = 0; i < m_TrackedButtons->get_Count(); ++i)
        if (m_TrackedButtons->get_Item(i)->m_Button == button)
            return m_TrackedButtons->get_Item(i);
    auto* entry = kvapi::NewObject<ButtonState>();
    entry->ctor();
    entry->m_Button = button;
    entry->m_EventData = kvapi::NewObject<MouseButtonEventData>();
    entry->m_EventData->ctor();
    m_TrackedButtons->Add(entry);
    return entry;
}

void PointerInputModule::MouseState::SetButtonState(InputButton button, FramePressState stateForMouseButton,
                                                    PointerEventData* data)
{
    // The entry is updated in place, so one fetched in an earlier pass shows the new state too.
    ButtonState* entry = GetButtonState(button);
    entry->m_EventData->buttonState = stateForMouseButton;
    entry->m_EventData->buttonData = data;
}

// ---- Base helpers -----------------------------------------------------------------------------

RaycastResult BaseInputModule::FindFirstRaycast(srt::List<RaycastResult>* candidates)
{
    // The list order decides: the first candidate that still has an object wins, and those without
    // one are passed over.
    for (int32_t i = 0; i < candidates->get_Count(); ++i)
    {
        RaycastResult hit = candidates->get_Item(i);
        if (hit.m_GameObject != nullptr)
            return hit;
    }
    // With an empty list or no usable hit the caller gets a default result, so it must be ready
    // for a result without an object.
    return RaycastResult{};
}

Ref<GameObject> BaseInputModule::FindCommonRoot(GameObject* g1, GameObject* g2)
{
    if (Ref<GameObject>(g1) == nullptr || Ref<GameObject>(g2) == nullptr)
        return nullptr;
    // For each ancestor of g1, beginning with g1 itself, the whole parent chain of g2 is searched,
    // so the first match is the deepest shared object. Two equal arguments give that object back,
    // and objects in separate trees give null.
    for (Ref<Transform> t1 = g1->get_transform(); t1 != nullptr; t1 = t1->get_parent())
        for (Ref<Transform> t2 = g2->get_transform(); t2 != nullptr; t2 = t2->get_parent())
            if (t1 == t2)
                return t1->get_gameObject();
    return nullptr;
}

// Moves the hover from the old target to the new one and notifies just the objects whose state
// changes. With A the parent of B, and B the parent of C and D, going from C to D sends an exit to
// C and an enter to D, while A and B hear nothing.
void BaseInputModule::HandlePointerExitAndEnter(PointerEventData* currentPointerData, GameObject* newEnterTarget)
{
    const bool noTarget = Ref<GameObject>(newEnterTarget) == nullptr;
    if (noTarget || currentPointerData->pointerEnter == nullptr)
    {
        // Without a new target, or without a known old one, there is no pair of chains to compare,
        // so the hovered list supplies the objects that are still owed an exit.
        srt::List<Ref<GameObject>>* hovered = currentPointerData->hovered;
        for (int32_t i = 0; i < hovered->get_Count(); ++i)
            ExecuteEvents::Execute(hovered->get_Item(i).object(), currentPointerData,
                                   ExecuteEvents::get_pointerExitHandler());
        hovered->Clear();
        if (noTarget)
        {
            currentPointerData->pointerEnter = nullptr;
            return;
        }
    }
    if (currentPointerData->pointerEnter == Ref<GameObject>(newEnterTarget) && currentPointerData->pointerEnter != nullptr)
        return;

    // A null old target gives no common root, and the enter walk below then climbs to the top of
    // the hierarchy.
    Ref<GameObject> commonRoot = FindCommonRoot(currentPointerData->pointerEnter.object(), newEnterTarget);
    Ref<Transform> rootTransform = commonRoot == nullptr ? Ref<Transform>(nullptr) : commonRoot->get_transform();
    if (currentPointerData->pointerEnter != nullptr)
    {
        for (Ref<Transform> t = currentPointerData->pointerEnter->get_transform(); t != nullptr; t = t->get_parent())
        {
            // Stopping before the shared ancestor is notified keeps it and everything above it in
            // the hovered list.
            if (rootTransform != nullptr && t == rootTransform)
                break;
            Ref<GameObject> passed = t->get_gameObject();
            ExecuteEvents::Execute(passed.object(), currentPointerData, ExecuteEvents::get_pointerExitHandler());
            currentPointerData->hovered->Remove(passed);
        }
    }
    // Set before the enter handlers run, so a handler that reads the record already sees the new
    // target.
    currentPointerData->pointerEnter = newEnterTarget;
    for (Ref<Transform> t = newEnterTarget->get_transform(); t != nullptr; t = t->get_parent())
    {
        Ref<GameObject> passed = t->get_gameObject();
        if (commonRoot != nullptr && passed == commonRoot)
            break;
        // Enters go from the target upward, and each object notified joins the hovered list, which
        // a later exit without a target relies on.
        ExecuteEvents::Execute(passed.object(), currentPointerData, ExecuteEvents::get_pointerEnterHandler());
        currentPointerData->hovered->Add(passed);
    }
}

// ---- Pointer records --------------------------------------------------------------------------

void PointerInputModule::ctor()
{
    BaseInputModule::ctor();
    m_PointerData = kvapi::NewObject<srt::Dictionary<int32_t, PointerEventData*>>();
    m_PointerData->ctor();
    m_MouseState = kvapi::NewObject<MouseState>();
    m_MouseState->ctor();
}

// The result tells whether a record was created, not whether one was found. With create false it
// is false in both cases, so the caller has to look at data instead.
bool PointerInputModule::GetPointerData(int32_t id, PointerEventData*& data, bool create)
{
    if (!m_PointerData->TryGetValue(id, data) && create)
    {
        data = kvapi::NewObject<PointerEventData>();
        data->ctor(get_eventSystem().object());
        data->pointerId = id;
        m_PointerData->Add(id, data);
        return true;
    }
    return false;
}

// Called when a finger is lifted. If its id comes back later, GetTouchPointerEventData finds no
// record and treats the touch as a new press.
void PointerInputModule::RemovePointerData(PointerEventData* data)
{
    m_PointerData->Remove(data->pointerId);
}

PointerEventData* PointerInputModule::GetTouchPointerEventData(Touch input, bool& pressed, bool& released)
{
    PointerEventData* data = nullptr;
    const bool created = GetPointerData(input.get_fingerId(), data, true);
    data->Reset();
    // A finger without a record counts as pressed whatever its phase, so a touch first seen midway
    // still gets its press set up before any move or drag.
    pressed = created || input.get_phase() == 0;
    released = input.get_phase() == 4 || input.get_phase() == 3;
    if (created)
        data->position = input.get_position();
    // The delta has to be taken before the position is overwritten. With a stored position of
    // (100, 50) and a touch at (110, 50) it is (10, 0); on a press it is zero.
    data->delta = pressed ? Vector2::get_zero() : input.get_position() - data->position;
    data->position = input.get_position();
    data->button = InputButton::Left;
    get_eventSystem()->RaycastAll(data, m_RaycastResultCache);
    // The first hit is copied out by value, so the shared result list can be emptied at once for
    // the next ray.
    data->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
    m_RaycastResultCache->Clear();
    return data;
}

// Copies where the pointer is and what lies under it. Press, drag and click fields are left alone,
// because each mouse button keeps its own.
void PointerInputModule::CopyFromTo(PointerEventData* from, PointerEventData* to)
{
    to->position = from->position;
    to->delta = from->delta;
    to->scrollDelta = from->scrollDelta;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->pointerEnter = from->pointerEnter;
}

FramePressState PointerInputModule::StateForMouseButton(int32_t buttonId)
{
    const bool down = Input::GetMouseButtonDown(buttonId);
    const bool up = Input::GetMouseButtonUp(buttonId);
    // Both can be true when a button goes down and up within one frame. This test must come first,
    // or such a quick click would be reported as a press without its release.
    if (down && up)
        return FramePressState::PressedAndReleased;
    if (down)
        return FramePressState::Pressed;
    if (up)
        return FramePressState::Released;
    return FramePressState::NotChanged;
}

// The id is not used: the three mouse records are always built.
PointerInputModule::MouseState* PointerInputModule::GetMousePointerEventData_impl(int32_t)
{
    PointerEventData* left = nullptr;
    const bool created = GetPointerData(kMouseLeftId, left, true);
    left->Reset();
    const Vector2 mouse = Input::get_mousePosition();
    // A new record starts at the mouse, so the subtraction below gives zero instead of a jump from
    // the default position.
    if (created)
        left->position = mouse;
    if (Cursor::get_lockState() == 1)
    {
        // In this lock state the mouse position is not used: the record is parked at (-1, -1) and
        // reports no movement.
        left->position = Vector2{-1.0f, -1.0f};
        left->delta = Vector2::get_zero();
    }
    else
    {
        left->delta = mouse - left->position;
        left->position = mouse;
    }
    left->scrollDelta = Input::get_mouseScrollDelta();
    left->button = InputButton::Left;
    get_eventSystem()->RaycastAll(left, m_RaycastResultCache);
    left->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
    m_RaycastResultCache->Clear();

    PointerEventData* right = nullptr;
    GetPointerData(kMouseRightId, right, true);
    // Only the left record is raycast. The others copy its position and hit, so this must follow
    // the raycast, and a newly created record needs no start position of its own.
    CopyFromTo(left, right);
    right->button = InputButton::Right;
    PointerEventData* middle = nullptr;
    GetPointerData(kMouseMiddleId, middle, true);
    CopyFromTo(left, middle);
    middle->button = InputButton::Middle;

    m_MouseState->SetButtonState(InputButton::Left, StateForMouseButton(0), left);
    m_MouseState->SetButtonState(InputButton::Right, StateForMouseButton(1), right);
    m_MouseState->SetButtonState(InputButton::Middle, StateForMouseButton(2), middle);
    return m_MouseState;
}

// Looks up without creating, so asking about an unknown id leaves m_PointerData unchanged. Callers
// test the result for null.
PointerEventData* PointerInputModule::GetLastPointerEventData(int32_t id)
{
    PointerEventData* data = nullptr;
    GetPointerData(id, data, false);
    return data;
}

bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold)
{
    if (!useDragThreshold)
        return true;
    // Squares are compared to avoid a root, and reaching the threshold is enough: with a threshold
    // of 5, a move of (3, 4) gives 25 >= 25 and starts the drag.
    return (pressPos - currentPos).get_sqrMagnitude() >= threshold * threshold;
}

void PointerInputModule::ProcessMove_impl(PointerEventData* pointerEvent)
{
    HandlePointerExitAndEnter(pointerEvent, pointerEvent->pointerCurrentRaycast.m_GameObject.object());
}

// Needs the pointerDrag and pressPosition that ProcessPress stored. Begin-drag and the first drag
// call happen in the same pass, and a pointer that has not moved gets neither.
void PointerInputModule::ProcessDrag_impl(PointerEventData* pointerEvent)
{
    if (!pointerEvent->IsPointerMoving())
        return;
    // Distance is measured from the press position, not from the last pass, so a slow drag still
    // adds up to the threshold.
    if (pointerEvent->pointerDrag != nullptr && !pointerEvent->dragging &&
        ShouldStartDrag(pointerEvent->pressPosition, pointerEvent->position,
                        static_cast<float>(get_eventSystem()->get_pixelDragThreshold()), pointerEvent->useDragThreshold))
    {
        ExecuteEvents::Execute(pointerEvent->pointerDrag.object(), pointerEvent, ExecuteEvents::get_beginDragHandler());
        pointerEvent->dragging = true;
    }
    if (pointerEvent->dragging && pointerEvent->pointerDrag != nullptr)
    {
        // The drag may belong to another object than the press, such as a list around a pressed
        // button. The button then gets its pointer-up now, and with eligibleForClick cleared the
        // later release sends it no click.
        if (pointerEvent->get_pointerPress() != pointerEvent->pointerDrag)
        {
            ExecuteEvents::Execute(pointerEvent->get_pointerPress().object(), pointerEvent,
                                   ExecuteEvents::get_pointerUpHandler());
            pointerEvent->eligibleForClick = false;
            pointerEvent->set_pointerPress(nullptr);
            pointerEvent->rawPointerPress = nullptr;
        }
        ExecuteEvents::Execute(pointerEvent->pointerDrag.object(), pointerEvent, ExecuteEvents::get_dragHandler());
    }
}

// Only clears a selection and never makes one. Pressing where no select handler is found gives
// null, which differs from a selected object and so deselects it; pressing within the selected
// object leaves it as it is.
void PointerInputModule::DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData* pointerEvent)
{
    Ref<GameObject> selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
    if (selectHandler != get_eventSystem()->get_currentSelectedGameObject())
        get_eventSystem()->SetSelectedGameObject(nullptr, pointerEvent);
}

bool PointerInputModule::IsPointerOverGameObject_impl(int32_t pointerId)
{
    PointerEventData* data = GetLastPointerEventData(pointerId);
    return data != nullptr && data->pointerEnter != nullptr;
}

void PointerInputModule::ClearSelection()
{
    BaseEventData* baseEventData = GetBaseEventData();
    srt::Array<PointerEventData*>* records = m_PointerData->get_Values();
    // The exits must be sent before the dictionary is cleared, since the hovered lists they are
    // read from live in the records.
    for (int32_t i = 0; i < records->Length(); ++i)
        HandlePointerExitAndEnter(records->data()[i], nullptr);
    m_PointerData->Clear();
    get_eventSystem()->SetSelectedGameObject(nullptr, baseEventData);
}

srt::String* PointerInputModule::ToString_impl()
{
    std::string text = "<b>" + klass->name + "</b>\n";
    srt::Array<PointerEventData*>* records = m_PointerData->get_Values();
    for (int32_t i = 0; i < records->Length(); ++i)
    {
        PointerEventData* record = records->data()[i];
        // The boxed id fills the first slot of the pattern and the record itself the second.
        text += srt::StringToUTF8(kvapi::FormatValues(Texts::kPointerLine, {srt::Box(record->pointerId), record}));
        text += "\n";
    }
    return srt::StringNew(text.c_str());
}

// Shared by mouse and touch, which differ only in hover handling. Both flags may be set in one
// pass; the press part then runs first, so a quick tap still gets down, up and click in order.
void PointerInputModule::ProcessPress(PointerEventData* pointerEvent, bool pressed, bool released, bool touch)
{
    Ref<GameObject> over = pointerEvent->pointerCurrentRaycast.m_GameObject;
    if (pressed)
    {
        pointerEvent->eligibleForClick = true;
        pointerEvent->delta = Vector2::get_zero();
        pointerEvent->dragging = false;
        // Reset before the handlers below are called, so a handler that switches the threshold off
        // does so for this press only.
        pointerEvent->useDragThreshold = true;
        pointerEvent->pressPosition = pointerEvent->position;
        pointerEvent->pointerPressRaycast = pointerEvent->pointerCurrentRaycast;
        // Runs before the pointer-down handlers, so a selection they make is not cleared again.
        DeselectIfSelectionChanged(over.object(), pointerEvent);
        // A finger has no hover before it lands, so the enter calls are made here, ahead of
        // pointer-down.
        if (touch && pointerEvent->pointerEnter != over)
        {
            HandlePointerExitAndEnter(pointerEvent, over.object());
            pointerEvent->pointerEnter = over;
        }
        Ref<GameObject> newPressed =
            ExecuteEvents::ExecuteHierarchy(over.object(), pointerEvent, ExecuteEvents::get_pointerDownHandler());
        // An object that handles clicks but not pointer-down still becomes the pressed object,
        // otherwise the release could not match it.
        if (newPressed == nullptr)
            newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over.object());
        const float time = Time::get_unscaledTime();
        if (newPressed == pointerEvent->lastPress)
        {
            // The gap runs from press to press in unscaled seconds, so a changed time scale does
            // not affect it. Presses on the same object at 1.0 and 1.25 give a count of 2; another
            // at 1.6 is 0.35 later and starts again at 1.
            const float diffTime = time - pointerEvent->clickTime;
            pointerEvent->clickCount = diffTime < 0.3f ? pointerEvent->clickCount + 1 : 1;
            pointerEvent->clickTime = time;
        }
        else
        {
            pointerEvent->clickCount = 1;
        }
        pointerEvent->set_pointerPress(newPressed.object());
        pointerEvent->rawPointerPress = over;
        pointerEvent->clickTime = time;
        // Looked up separately from the pressed object, so the two may differ; ProcessDrag settles
        // that once a drag begins.
        pointerEvent->pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over.object());
        if (pointerEvent->pointerDrag != nullptr)
            ExecuteEvents::Execute(pointerEvent->pointerDrag.object(), pointerEvent,
                                   ExecuteEvents::get_initializePotentialDrag());
    }
    if (released)
    {
        // Pointer-up goes to the object that was pressed, even if the pointer has since moved
        // elsewhere.
        ExecuteEvents::Execute(pointerEvent->get_pointerPress().object(), pointerEvent,
                               ExecuteEvents::get_pointerUpHandler());
        Ref<GameObject> clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over.object());
        // A click needs the pointer to be over the same click handler that was pressed, so sliding
        // off before letting go cancels it. Drop is tried only when this test fails and a drag is
        // running.
        if (pointerEvent->get_pointerPress() == clickHandler && pointerEvent->eligibleForClick)
            ExecuteEvents::Execute(pointerEvent->get_pointerPress().object(), pointerEvent,
                                   ExecuteEvents::get_pointerClickHandler());
        else if (pointerEvent->pointerDrag != nullptr && pointerEvent->dragging)
            ExecuteEvents::ExecuteHierarchy(over.object(), pointerEvent, ExecuteEvents::get_dropHandler());
        pointerEvent->eligibleForClick = false;
        pointerEvent->set_pointerPress(nullptr);
        pointerEvent->rawPointerPress = nullptr;
        // End-drag comes after drop, and the drag fields are cleared only afterwards, so the
        // handler still sees dragging as true.
        if (pointerEvent->pointerDrag != nullptr && pointerEvent->dragging)
            ExecuteEvents::Execute(pointerEvent->pointerDrag.object(), pointerEvent,
                                   ExecuteEvents::get_endDragHandler());
        pointerEvent->dragging = false;
        pointerEvent->pointerDrag = nullptr;
        if (touch)
        {
            // A lifted finger hovers over nothing, so the hover target is dropped; a mouse stays
            // and is matched to the object under it instead.
            ExecuteEvents::ExecuteHierarchy(pointerEvent->pointerEnter.object(), pointerEvent,
                                            ExecuteEvents::get_pointerExitHandler());
            pointerEvent->pointerEnter = nullptr;
        }
        else if (over != pointerEvent->pointerEnter)
        {
            // The null target first sends exits to the whole hovered list and empties it. The
            // second call then has no old target and enters the full chain above the object now
            // under the mouse.
            HandlePointerExitAndEnter(pointerEvent, nullptr);
            HandlePointerExitAndEnter(pointerEvent, over.object());
        }
    }
}

bool PointerInputModule::ProcessTouchEvents()
{
    const int32_t count = Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Touch touch = Input::GetTouch(i);
        if (touch.get_type() == 1)
            continue; // an indirect touch is no pointer
        bool pressed = false;
        bool released = false;
        PointerEventData* pointer = GetTouchPointerEventData(touch, pressed, released);
        // The press step comes first because it sets the drag object and press position that
        // ProcessDrag reads. A released finger skips move and drag, as its record is removed.
        ProcessTouchPress(pointer, pressed, released);
        if (released)
        {
            RemovePointerData(pointer);
        }
        else
        {
            ProcessMove(pointer);
            ProcessDrag(pointer);
        }
    }
    // Indirect touches count here although the loop skips them, so their presence also keeps
    // StandaloneInputModule from processing the mouse in this pass.
    return count > 0;
}

// ---- Standalone module ------------------------------------------------------------------------

void StandaloneInputModule::ctor()
{
    PointerInputModule::ctor();
    m_HorizontalAxis = srt::StringNew(Texts::kHorizontalAxis);
    m_VerticalAxis = srt::StringNew(Texts::kVerticalAxis);
    m_SubmitButton = srt::StringNew(Texts::kSubmitButton);
    m_CancelButton = srt::StringNew(Texts::kCancelButton);
    // Ten actions per second means 0.1 seconds between repeated moves; the first repeat waits for
    // the 0.5 second delay below.
    m_InputActionsPerSecond = 10.0f;
    m_RepeatDelay = 0.5f;
}

void StandaloneInputModule::UpdateModule_impl()
{
    // The old position must be saved before the new one is read, since ShouldActivateModule takes
    // their difference as mouse motion.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = Input::get_mousePosition();
}

bool StandaloneInputModule::IsModuleSupported_impl()
{
    return m_ForceModuleActive || Input::get_mousePresent() || Input::get_touchSupported();
}

bool StandaloneInputModule::ShouldActivateModule_impl()
{
    // The base check can veto activation, and even m_ForceModuleActive does not override it.
    if (!BaseInputModule::ShouldActivateModule_impl())
        return false;
    return m_ForceModuleActive || ButtonDown(m_SubmitButton) || ButtonDown(m_CancelButton) ||
           !Mathf::Approximately(Input::GetAxisRaw(m_HorizontalAxis), 0.0f) ||
           !Mathf::Approximately(Input::GetAxisRaw(m_VerticalAxis), 0.0f) ||
           (m_MousePosition - m_LastMousePosition).get_sqrMagnitude() > 0.0f || Input::GetMouseButtonDown(0) ||
           Input::get_touchCount() > 0;
}

void StandaloneInputModule::ActivateModule_impl()
{
    BaseInputModule::ActivateModule_impl();
    m_MousePosition = Input::get_mousePosition();
    // Making both positions equal keeps motion from before the activation from counting as new
    // motion.
    m_LastMousePosition = m_MousePosition;
    // An existing selection is kept; the event system's first selected object is only the
    // fallback.
    Ref<GameObject> toSelect = get_eventSystem()->get_currentSelectedGameObject();
    if (toSelect == nullptr)
        toSelect = get_eventSystem()->get_firstSelectedGameObject();
    get_eventSystem()->SetSelectedGameObject(toSelect.object(), GetBaseEventData());
}

void StandaloneInputModule::Process_impl()
{
    // A handler that uses the update event blocks move and submit for this pass, and a used move
    // event blocks submit. Pointer input is processed regardless.
    bool usedEvent = SendUpdateEventToSelectedObject();
    if (get_eventSystem()->get_sendNavigationEvents())
    {
        if (!usedEvent)
            usedEvent |= SendMoveEventToSelectedObject();
        if (!usedEvent)
            SendSubmitEventToSelectedObject();
    }
    // The mouse is read only in a pass without touches, so a finger is not handled a second time
    // as a mouse.
    if (!ProcessTouchEvents() && Input::get_mousePresent())
        ProcessMouseEvent();
}

bool StandaloneInputModule::SendUpdateEventToSelectedObject()
{
    Ref<GameObject> selected = get_eventSystem()->get_currentSelectedGameObject();
    if (selected == nullptr)
        return false;
    BaseEventData* data = GetBaseEventData();
    ExecuteEvents::Execute(selected.object(), data, ExecuteEvents::get_updateSelectedHandler());
    return data->get_used();
}

Vector2 StandaloneInputModule::GetRawMoveVector()
{
    // In the frame an axis key goes down, a partial value is raised to full strength, so a
    // smoothed 0.2 becomes 1 and -0.2 becomes -1. Zero stays zero, and without a key press the raw
    // values pass through.
    Vector2 move{Input::GetAxisRaw(m_HorizontalAxis), Input::GetAxisRaw(m_VerticalAxis)};
    if (ButtonDown(m_HorizontalAxis))
    {
        if (move.x < 0.0f)
            move.x = -1.0f;
        if (move.x > 0.0f)
            move.x = 1.0f;
    }
    if (ButtonDown(m_VerticalAxis))
    {
        if (move.y < 0.0f)
            move.y = -1.0f;
        if (move.y > 0.0f)
            move.y = 1.0f;
    }
    return move;
}

bool StandaloneInputModule::SendMoveEventToSelectedObject()
{
    const float time = Time::get_unscaledTime();
    const Vector2 movement = GetRawMoveVector();
    // A NaN axis counts as no movement, like a zero one.
    if ((Mathf::Approximately(movement.x, 0.0f) && Mathf::Approximately(movement.y, 0.0f)) || movement.x != movement.x ||
        movement.y != movement.y)
    {
        // Letting go of the axis ends the run, so the next held move is the first again and waits
        // for the long delay.
        m_ConsecutiveMoveCount = 0;
        return false;
    }
    // A fresh key press moves at once; only a held axis is subject to the timing below.
    bool allow = ButtonDown(m_HorizontalAxis) || ButtonDown(m_VerticalAxis);
    // The dot product is positive for directions less than 90 degrees apart: after right (1, 0), a
    // diagonal (0.7, 0.7) gives 0.7 and continues the run, while up (0, 1) gives 0 and starts a
    // new one.
    const bool similarDir = Vector2::Dot(movement, m_LastMoveVector) > 0.0f;
    if (!allow)
    {
        // With the default values, an axis held from time 0 moves at 0, next just after 0.5, and
        // then about every 0.1 seconds. The long delay applies only after the first move of a run;
        // a change of direction waits just the short interval.
        if (similarDir && m_ConsecutiveMoveCount == 1)
            allow = time > m_PrevActionTime + m_RepeatDelay;
        else
            allow = time > m_PrevActionTime + 1.0f / m_InputActionsPerSecond;
    }
    if (!allow)
        return false;
    AxisEventData* axisEventData = GetAxisEventData(movement.x, movement.y, 0.6f);
    if (axisEventData->moveDir == MoveDirection::None)
    {
        // No event was sent, so the run is reset while the last action time and direction keep
        // their values.
        m_ConsecutiveMoveCount = 0;
    }
    else
    {
        ExecuteEvents::Execute(get_eventSystem()->get_currentSelectedGameObject().object(), axisEventData,
                               ExecuteEvents::get_moveHandler());
        m_ConsecutiveMoveCount = similarDir ? m_ConsecutiveMoveCount + 1 : 1;
        m_PrevActionTime = time;
        m_LastMoveVector = movement;
    }
    return axisEventData->get_used();
}

bool StandaloneInputModule::SendSubmitEventToSelectedObject()
{
    Ref<GameObject> selected = get_eventSystem()->get_currentSelectedGameObject();
    if (selected == nullptr)
        return false;
    // Submit and cancel share one record. If both buttons go down in the same frame both handlers
    // are called, and the result is true if either used the event.
    BaseEventData* data = GetBaseEventData();
    if (ButtonDown(m_SubmitButton))
        ExecuteEvents::Execute(selected.object(), data, ExecuteEvents::get_submitHandler());
    if (ButtonDown(m_CancelButton))
        ExecuteEvents::Execute(selected.object(), data, ExecuteEvents::get_cancelHandler());
    return data->get_used();
}

void StandaloneInputModule::ProcessMouseEvent(int32_t id)
{
    MouseState* mouseData = GetMousePointerEventData(id);
    MouseButtonEventData* left = mouseData->GetButtonState(InputButton::Left)->m_EventData;
    // Press goes before move and drag so that they see the new press state. Only the left record
    // drives the hover, since the three buttons share one position.
    ProcessMousePress(left);
    ProcessMove(left->buttonData);
    ProcessDrag(left->buttonData);
    MouseButtonEventData* right = mouseData->GetButtonState(InputButton::Right)->m_EventData;
    ProcessMousePress(right);
    ProcessDrag(right->buttonData);
    MouseButtonEventData* middle = mouseData->GetButtonState(InputButton::Middle)->m_EventData;
    ProcessMousePress(middle);
    ProcessDrag(middle->buttonData);
    // Scroll is read from the left record alone, and the squared length catches horizontal as well
    // as vertical scrolling. The event goes to the scroll handler found from the object under the
    // mouse.
    if (!Mathf::Approximately(left->buttonData->scrollDelta.get_sqrMagnitude(), 0.0f))
    {
        Ref<GameObject> scrollHandler =
            ExecuteEvents::GetEventHandler<IScrollHandler>(left->buttonData->pointerCurrentRaycast.m_GameObject.object());
        ExecuteEvents::ExecuteHierarchy(scrollHandler.object(), left->buttonData, ExecuteEvents::get_scrollHandler());
    }
}

void StandaloneInputModule::ProcessMousePress(MouseButtonEventData* data)
{
    ProcessPress(data->buttonData, data->PressedThisFrame(), data->ReleasedThisFrame(), false);
}

// ---- Touch module -----------------------------------------------------------------------------

void TouchInputModule::UpdateModule_impl()
{
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = Input::get_mousePosition();
}

bool TouchInputModule::IsModuleSupported_impl()
{
    return m_ForceModuleActive || Input::get_touchSupported();
}

// Without touch support the left mouse button plays the part of a finger; activation, processing
// and the text output all branch on this.
bool TouchInputModule::UseFakeInput()
{
    return !Input::get_touchSupported();
}

bool TouchInputModule::ShouldActivateModule_impl()
{
    if (!BaseInputModule::ShouldActivateModule_impl())
        return false;
    if (m_ForceModuleActive)
        return true;
    // These tests run only when the module is not forced. Mouse motion alone can activate the
    // faked mode, but real touch mode needs a finger down.
    if (UseFakeInput())
        return Input::GetMouseButtonDown(0) || (m_MousePosition - m_LastMousePosition).get_sqrMagnitude() > 0.0f;
    return Input::get_touchCount() > 0;
}

void TouchInputModule::Process_impl()
{
    if (UseFakeInput())
        FakeTouches();
    else
        ProcessTouchEvents();
}

void TouchInputModule::FakeTouches()
{
    MouseButtonEventData* left = GetMousePointerEventData(0)->GetButtonState(InputButton::Left)->m_EventData;
    // A press starts without movement, as it does for a real finger in GetTouchPointerEventData.
    if (left->PressedThisFrame())
        left->buttonData->delta = Vector2::get_zero();
    ProcessTouchPress(left->buttonData, left->PressedThisFrame(), left->ReleasedThisFrame());
    // Move and drag run only while the button is held, because a finger that is not down has no
    // position to hover with.
    if (Input::GetMouseButton(0))
    {
        ProcessMove(left->buttonData);
        ProcessDrag(left->buttonData);
    }
}

srt::String* TouchInputModule::ToString_impl()
{
    std::string text = UseFakeInput() ? Texts::kFakeTouches : Texts::kRealTouches;
    text += "\n";
    if (UseFakeInput())
    {
        // The record is looked up without creating it, so before the first mouse pass the text is
        // just the mode line.
        PointerEventData* record = GetLastPointerEventData(kMouseLeftId);
        if (record != nullptr)
            text += srt::StringToUTF8(srt::ObjectToString(record));
    }
    else
    {
        srt::Array<PointerEventData*>* records = m_PointerData->get_Values();
        for (int32_t i = 0; i < records->Length(); ++i)
            text += srt::StringToUTF8(srt::ObjectToString(records->data()[i])) + "\n";
    }
    return srt::StringNew(text.c_str());
}
} // namespace KavelEngine::EventSystems
