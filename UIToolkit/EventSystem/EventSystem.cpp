/*
 * Runs one UI event system: it tracks input modules, lets one of them process input each frame,
 * holds the selected object and ranks raycast hits. Modules and raycasters announce themselves
 * when enabled: a module makes its EventSystem rebuild the module list, and a raycaster enters the
 * shared list in RaycasterManager. Update ticks the listed modules, settles which one is current
 * and calls its Process. RaycastAll passes one result list to the active raycasters and sorts it
 * with RaycastComparer. Selection changes go through SetSelectedGameObject, which notifies the old
 * object and then the new one.
 */
#include "UIToolkit/EventSystem/EventSystem.h"

#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/TextFormatter.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "UIToolkit/EventSystem/EventExecution.h"
#include "UIToolkit/EventSystem/EventTrigger.h"
#include "UIToolkit/EventSystem/Raycasters.h"

#include <cmath>
#include <string>

namespace KavelEngine::EventSystems
{
namespace
{
srt::Object* EventSystemBoxText(const std::string& text)
{
    return srt::StringNew(text.c_str());
}

// -1 when a comes first: the greater value.
int32_t EventSystemGreaterFirst(float a, float b)
{
    // Equal values give 0, and so does a pair with a NaN in it, because both comparisons are then
    // false.
    return a > b ? -1 : (a < b ? 1 : 0);
}
int32_t EventSystemSmallerFirst(float a, float b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

// ---- Event data -------------------------------------------------------------------------------

BaseInputModule* BaseEventData::get_currentInputModule()
{
    return srt::Checked(m_EventSystem)->get_currentInputModule().object();
}

Ref<GameObject> BaseEventData::get_selectedObject()
{
    return srt::Checked(m_EventSystem)->get_currentSelectedGameObject();
}

// Passes this record along as the event data, so the deselect and select handlers receive the same
// record the caller holds. The call is refused if it comes from inside such a handler.
void BaseEventData::set_selectedObject(GameObject* value)
{
    srt::Checked(m_EventSystem)->SetSelectedGameObject(value, this);
}

bool RaycastResult::get_isValid() const
{
    return module != nullptr && Ref<BaseRaycaster>(module) != nullptr && m_GameObject != nullptr;
}

srt::String* RaycastResult::ToString() const
{
    // This test must come first, because the lines below dereference module.
    if (!get_isValid())
        return srt::StringNew("");
    Camera* camera = module->get_eventCamera();
    // The values fill the placeholders by position, {0} to {12}, so a new line of text needs its
    // value at the matching place in the list.
    return kvapi::FormatValues(
        "game object: {0}\nmodule: {1}\ncamera: {2}\ndistance: {3}\nindex: {4}\ndepth: {5}\nworld normal: {6}\n"
        "world position: {7}\nscreen position: {8}\nsort order priority: {9}\nrender order priority: {10}\n"
        "sorting layer: {11}\nsorting order: {12}",
        {m_GameObject.object(), module, camera, srt::Box(distance), srt::Box(index), srt::Box(depth),
         srt::Box(worldNormal), srt::Box(worldPosition), srt::Box(screenPosition),
         srt::Box(module->get_sortOrderPriority()), srt::Box(module->get_renderOrderPriority()), srt::Box(sortingLayer),
         srt::Box(sortingOrder)});
}

void PointerEventData::ctor(EventSystem* eventSystem)
{
    BaseEventData::ctor(eventSystem);
    hovered = kvapi::NewObject<srt::List<Ref<GameObject>>>();
    hovered->ctor();
    eligibleForClick = false;
    // The same id that the IsPointerOverGameObject overload without arguments passes on.
    pointerId = -1;
    position = Vector2::get_zero();
    delta = Vector2::get_zero();
    pressPosition = Vector2::get_zero();
    clickTime = 0.0f;
    clickCount = 0;
    scrollDelta = Vector2::get_zero();
    useDragThreshold = true;
    dragging = false;
    button = InputButton::Left;
}

Camera* PointerEventData::get_enterEventCamera()
{
    BaseRaycaster* raycaster = pointerCurrentRaycast.module;
    return Ref<BaseRaycaster>(raycaster) == nullptr ? nullptr : raycaster->get_eventCamera();
}

// Uses the raycast stored for the press, not the current one, so it can differ from
// get_enterEventCamera once the pointer is over something another raycaster hit. Null when that
// raycast has no raycaster.
Camera* PointerEventData::get_pressEventCamera()
{
    BaseRaycaster* raycaster = pointerPressRaycast.module;
    return Ref<BaseRaycaster>(raycaster) == nullptr ? nullptr : raycaster->get_eventCamera();
}

srt::String* PointerEventData::ToString_impl()
{
    return kvapi::FormatValues(
        "position: {0}\ndelta: {1}\neligible for click: {2}\npointer enter: {3}\npointer press: {4}\n"
        "last pointer press: {5}\npointer drag: {6}\nuse drag threshold: {7}\ncurrent raycast:\n{8}\n"
        "press raycast:\n{9}\n",
        {srt::Box(position), srt::Box(delta), srt::Box(eligibleForClick), pointerEnter.object(),
         m_PointerPress.object(), lastPress.object(), pointerDrag.object(), srt::Box(useDragThreshold),
         pointerCurrentRaycast.ToString(), pointerPressRaycast.ToString()});
}

// ---- Raycasters -------------------------------------------------------------------------------

void BaseRaycaster::OnEnable_impl()
{
    // The base class is enabled first and the raycaster listed second; OnDisable_impl undoes the
    // two steps in reverse order.
    UIBehaviour::OnEnable_impl();
    RaycasterManager::AddRaycaster(this);
}

void BaseRaycaster::OnDisable_impl()
{
    RaycasterManager::RemoveRaycasters(this);
    UIBehaviour::OnDisable_impl();
}

srt::String* BaseRaycaster::ToString_impl()
{
    return kvapi::FormatValues("name: {0}\ncamera: {1}\nsort order priority: {2}\nrender order priority: {3}",
                               {get_gameObject().object(), get_eventCamera(), srt::Box(get_sortOrderPriority()),
                                srt::Box(get_renderOrderPriority())});
}

// Fills s_Raycasters, which the other methods use without a null check. That is why each of them
// runs the class constructor before touching the list.
void RaycasterManager::StaticInitializer()
{
    auto* list = kvapi::NewObject<srt::List<BaseRaycaster*>>();
    list->ctor();
    s_Raycasters = list;
}

void RaycasterManager::AddRaycaster(BaseRaycaster* baseRaycaster)
{
    kvapi::RunClassConstructor<RaycasterManager>();
    // A raycaster listed twice would be asked twice by RaycastAll, and its hits would show up in
    // duplicate.
    if (s_Raycasters->Contains(baseRaycaster))
        return;
    s_Raycasters->Add(baseRaycaster);
}

// Hands out the shared list itself, not a copy, so a caller that changes it changes what
// RaycastAll walks.
srt::List<BaseRaycaster*>* RaycasterManager::GetRaycasters()
{
    kvapi::RunClassConstructor<RaycasterManager>();
    return s_Raycasters;
}

void RaycasterManager::RemoveRaycasters(BaseRaycaster* baseRaycaster)
{
    kvapi::RunClassConstructor<RaycasterManager>();
    s_Raycasters->Remove(baseRaycaster);
}

// ---- Input module base ------------------------------------------------------------------------

void BaseInputModule::ctor()
{
    UIBehaviour::ctor();
    m_RaycastResultCache = kvapi::NewObject<srt::List<RaycastResult>>();
    m_RaycastResultCache->ctor();
}

// Returns one record per module that is reset and refilled on each call. A caller that needs the
// values after the next call must copy them.
AxisEventData* BaseInputModule::GetAxisEventData_impl(float x, float y, float moveDeadZone)
{
    if (m_AxisEventData == nullptr)
    {
        m_AxisEventData = kvapi::NewObject<AxisEventData>();
        // The record is created once with the event system known at that moment, so the first call
        // belongs after OnEnable_impl, which sets m_EventSystem.
        m_AxisEventData->ctor(m_EventSystem.object());
    }
    m_AxisEventData->Reset();
    m_AxisEventData->moveVector = Vector2{x, y};
    m_AxisEventData->moveDir = DetermineMoveDirection(x, y, moveDeadZone);
    return m_AxisEventData;
}

BaseEventData* BaseInputModule::GetBaseEventData_impl()
{
    if (m_BaseEventData == nullptr)
    {
        m_BaseEventData = kvapi::NewObject<BaseEventData>();
        m_BaseEventData->ctor(m_EventSystem.object());
    }
    m_BaseEventData->Reset();
    return m_BaseEventData;
}

MoveDirection BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone)
{
    // Compares squared lengths, which avoids a square root. With a dead zone of 0.6 the limit is
    // 0.36: (0.3, 0.4) has 0.25 and gives None, while (0.8, -0.5) has 0.89 and goes on to give
    // Right.
    if (x * x + y * y < deadZone * deadZone)
        return MoveDirection::None;
    // The longer axis wins and a tie counts as vertical, so (0.7, 0.7) gives Up.
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? MoveDirection::Right : MoveDirection::Left;
    return y > 0.0f ? MoveDirection::Up : MoveDirection::Down;
}

// The module joins the event system on its own object.
void BaseInputModule::OnEnable_impl()
{
    UIBehaviour::OnEnable_impl();
    // Looks only on the module's own object, and the result is used at once, so an EventSystem has
    // to sit beside the module.
    m_EventSystem = GetComponent<EventSystem>();
    m_EventSystem->UpdateModules();
}

void BaseInputModule::OnDisable_impl()
{
    // Relies on the reference stored by OnEnable_impl. The list is rebuilt from the components, so
    // the module isn't removed by name; it drops out if IsActive is false by now.
    m_EventSystem->UpdateModules();
    UIBehaviour::OnDisable_impl();
}

// ---- Event system -----------------------------------------------------------------------------

void EventSystem::ctor()
{
    UIBehaviour::ctor();
    m_SystemInputModules = kvapi::NewObject<srt::List<Ref<BaseInputModule>>>();
    m_SystemInputModules->ctor();
    m_SendNavigationEvents = true;
    m_DragThreshold = 5;
}

BaseEventData* EventSystem::get_baseEventDataCache()
{
    // Created on first use for the SetSelectedGameObject overload that takes no event data, then
    // reused.
    if (m_DummyData == nullptr)
    {
        m_DummyData = kvapi::NewObject<BaseEventData>();
        m_DummyData->ctor(this);
    }
    return m_DummyData;
}

void EventSystem::UpdateModules()
{
    m_SystemInputModules->Clear();
    get_gameObject()->GetComponents<BaseInputModule>(m_SystemInputModules);
    // Walks backwards so that RemoveAt shifts only entries already checked. With A, an inactive B
    // and C, index 1 is removed after C was seen, and A at index 0 is still visited.
    for (int32_t i = m_SystemInputModules->get_Count() - 1; i >= 0; --i)
    {
        Ref<BaseInputModule> entry = m_SystemInputModules->get_Item(i);
        if (entry != nullptr && entry->IsActive())
            continue;
        m_SystemInputModules->RemoveAt(i);
    }
}

// A selection change made from inside another is refused.
void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData* pointer)
{
    if (m_SelectionGuard)
    {
        Debug::LogError(
            kvapi::FormatValues("Selecting {0} was refused: a selection change is already running.", {selected}));
        return;
    }
    m_SelectionGuard = true;
    if (Ref<GameObject>(selected) == m_CurrentSelected)
    {
        // The guard was taken just above, so this early exit has to release it too; otherwise
        // every later selection would be refused. Selecting the current object again sends no
        // events.
        m_SelectionGuard = false;
        return;
    }
    // The deselect handler runs while m_CurrentSelected still names the old object, and the select
    // handler runs once it names the new one. Swapping these steps would change what handlers read
    // from get_currentSelectedGameObject.
    ExecuteEvents::Execute<IDeselectHandler>(m_CurrentSelected.object(), pointer, ExecuteEvents::get_deselectHandler());
    m_CurrentSelected = selected;
    ExecuteEvents::Execute<ISelectHandler>(m_CurrentSelected.object(), pointer, ExecuteEvents::get_selectHandler());
    m_SelectionGuard = false;
}

// Goes from the broadest criterion to the narrowest and stops at the first that differs. Camera
// depth, sort order and render order are asked only when the hits come from two different
// raycasters. For the remaining keys the greater value comes first, except distance and index,
// where the smaller does: equal hits at distances 2 and 5 put the one at 2 first.
int32_t EventSystem::RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs)
{
    BaseRaycaster* left = lhs.module;
    BaseRaycaster* right = rhs.module;
    if (left != right && left != nullptr && right != nullptr)
    {
        Ref<Camera> leftCamera = left->get_eventCamera();
        Ref<Camera> rightCamera = right->get_eventCamera();
        // Without a camera on both sides there is no depth to compare, so the decision falls to
        // the priorities.
        if (leftCamera != nullptr && rightCamera != nullptr)
        {
            const float leftDepth = leftCamera->get_depth();
            const float rightDepth = rightCamera->get_depth();
            if (leftDepth != rightDepth)
                return EventSystemGreaterFirst(leftDepth, rightDepth);
        }
        const int32_t leftSortOrder = left->get_sortOrderPriority();
        const int32_t rightSortOrder = right->get_sortOrderPriority();
        if (leftSortOrder != rightSortOrder)
            return leftSortOrder > rightSortOrder ? -1 : 1;
        const int32_t leftRenderOrder = left->get_renderOrderPriority();
        const int32_t rightRenderOrder = right->get_renderOrderPriority();
        if (leftRenderOrder != rightRenderOrder)
            return leftRenderOrder > rightRenderOrder ? -1 : 1;
    }
    if (lhs.sortingLayer != rhs.sortingLayer)
    {
        // Layer IDs only identify a layer; the value looked up from the ID gives its rank.
        const int32_t leftLayer = SortingLayer::GetLayerValueFromID(lhs.sortingLayer);
        const int32_t rightLayer = SortingLayer::GetLayerValueFromID(rhs.sortingLayer);
        if (leftLayer != rightLayer)
            return leftLayer > rightLayer ? -1 : 1;
    }
    if (lhs.sortingOrder != rhs.sortingOrder)
        return lhs.sortingOrder > rhs.sortingOrder ? -1 : 1;
    if (lhs.depth != rhs.depth)
        return lhs.depth > rhs.depth ? -1 : 1;
    if (lhs.distance != rhs.distance)
        return EventSystemSmallerFirst(lhs.distance, rhs.distance);
    return EventSystemSmallerFirst(lhs.index, rhs.index);
}

void EventSystem::RaycastAll(PointerEventData* eventData, srt::List<RaycastResult>* raycastResults)
{
    srt::Checked(raycastResults)->Clear();
    srt::List<BaseRaycaster*>* raycasters = RaycasterManager::GetRaycasters();
    for (int32_t i = 0; i < raycasters->get_Count(); ++i)
    {
        BaseRaycaster* raycaster = raycasters->get_Item(i);
        if (Ref<BaseRaycaster>(raycaster) == nullptr || !raycaster->IsActive())
            continue;
        raycaster->Raycast(eventData, raycastResults);
    }
    // Sorting waits until every raycaster has been asked, since the comparer ranks hits across
    // raycasters. Afterwards index 0 is the foremost hit.
    raycastResults->Sort(&RaycastComparer);
}

bool EventSystem::IsPointerOverGameObject(int32_t pointerId)
{
    if (m_CurrentInputModule == nullptr)
        return false;
    return m_CurrentInputModule->IsPointerOverGameObject(pointerId);
}

void EventSystem::OnEnable_impl()
{
    UIBehaviour::OnEnable_impl();
    // The first system enabled stays current; one enabled later doesn't displace it, and its
    // Update returns at once.
    if (get_current() == nullptr)
        s_Current = this;
}

void EventSystem::OnDisable_impl()
{
    if (m_CurrentInputModule != nullptr)
    {
        m_CurrentInputModule->DeactivateModule();
        m_CurrentInputModule = nullptr;
    }
    if (s_Current == this)
        s_Current = nullptr;
    UIBehaviour::OnDisable_impl();
}

// Ticks every listed module, not just the current one, so an idle module can notice input before
// it is asked whether it should activate.
void EventSystem::TickModules()
{
    for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
    {
        Ref<BaseInputModule> entry = m_SystemInputModules->get_Item(i);
        if (entry != nullptr)
            entry->UpdateModule();
    }
}

// A frame in which the module changes processes no input.
void EventSystem::Update()
{
    if (s_Current != this)
        return;
    TickModules();

    bool changedModule = false;
    // The first supported module in list order that asks for activation wins. If A precedes the
    // current B and asks, B is deactivated, A is activated, and A first processes input on a later
    // frame.
    for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
    {
        Ref<BaseInputModule> entry = m_SystemInputModules->get_Item(i);
        if (entry == nullptr || !entry->IsModuleSupported() || !entry->ShouldActivateModule())
            continue;
        if (m_CurrentInputModule != entry)
        {
            ChangeEventModule(entry.object());
            changedModule = true;
        }
        break;
    }
    // Fallback when there is no current module and none asked for activation: take the first
    // supported one.
    if (m_CurrentInputModule == nullptr)
    {
        for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
        {
            Ref<BaseInputModule> entry = m_SystemInputModules->get_Item(i);
            if (entry == nullptr || !entry->IsModuleSupported())
                continue;
            ChangeEventModule(entry.object());
            changedModule = true;
            break;
        }
    }
    if (!changedModule && m_CurrentInputModule != nullptr)
        m_CurrentInputModule->Process();
}

void EventSystem::ChangeEventModule(BaseInputModule* next)
{
    if (m_CurrentInputModule.object() == next)
        return;
    // The field changes last, so during both calls get_currentInputModule still returns the
    // outgoing module.
    if (m_CurrentInputModule != nullptr)
        m_CurrentInputModule->DeactivateModule();
    if (Ref<BaseInputModule>(next) != nullptr)
        next->ActivateModule();
    m_CurrentInputModule = next;
}

srt::String* EventSystem::ToString_impl()
{
    srt::Object* moduleText = m_CurrentInputModule != nullptr
                                  ? static_cast<srt::Object*>(m_CurrentInputModule->ToString())
                                  : EventSystemBoxText("no input module");
    return kvapi::FormatValues("selected: {0}\n\n\n{1}", {m_CurrentSelected.object(), moduleText});
}

// ---- Event trigger ----------------------------------------------------------------------------

srt::List<EventTrigger::Entry*>* EventTrigger::get_triggers()
{
    if (m_Delegates == nullptr)
    {
        m_Delegates = kvapi::NewObject<srt::List<Entry*>>();
        m_Delegates->ctor();
    }
    return m_Delegates;
}

void EventTrigger::Execute(EventTriggerType id, BaseEventData* eventData)
{
    srt::List<Entry*>* triggers = get_triggers();
    for (int32_t i = 0; i < triggers->get_Count(); ++i)
    {
        Entry* entry = triggers->get_Item(i);
        // Entries are independent: several with the same id all run, in list order, while null
        // entries and those without a callback are passed over.
        if (entry == nullptr || entry->eventID != id || entry->callback == nullptr)
            continue;
        entry->callback->Invoke(eventData);
    }
}
} // namespace KavelEngine::EventSystems
