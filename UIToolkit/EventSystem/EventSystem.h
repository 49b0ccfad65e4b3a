#pragma once

#include "Platform/ScriptRuntime/List.h"
#include "UIToolkit/EventSystem/EventData.h"
#include "UIToolkit/EventSystem/UIBehaviour.h"

#include <cstdint>

namespace KavelEngine::EventSystems
{
// The base of the input modules that live beside an EventSystem: it ticks
// them, activates one and lets the active one process input.
struct BaseInputModule : UIBehaviour
{
    KV_CLASS(BaseInputModule);
    srt::List<RaycastResult>* m_RaycastResultCache;
    AxisEventData* m_AxisEventData;
    Ref<EventSystem> m_EventSystem;
    BaseEventData* m_BaseEventData;

    void ctor();
    Ref<EventSystem> get_eventSystem() { return m_EventSystem; }

    KV_VIRTUAL(void, Process, (), ());
    void Process_impl(); // abstract
    KV_VIRTUAL(AxisEventData*, GetAxisEventData, (float x, float y, float moveDeadZone), (x, y, moveDeadZone));
    AxisEventData* GetAxisEventData_impl(float x, float y, float moveDeadZone);
    KV_VIRTUAL(BaseEventData*, GetBaseEventData, (), ());
    BaseEventData* GetBaseEventData_impl();
    KV_VIRTUAL(bool, IsPointerOverGameObject, (int32_t pointerId), (pointerId));
    bool IsPointerOverGameObject_impl(int32_t) { return false; }
    KV_VIRTUAL(bool, ShouldActivateModule, (), ());
    bool ShouldActivateModule_impl() { return get_enabled() && get_gameObject()->get_activeInHierarchy(); }
    KV_VIRTUAL(void, DeactivateModule, (), ());
    void DeactivateModule_impl() {}
    KV_VIRTUAL(void, ActivateModule, (), ());
    void ActivateModule_impl() {}
    KV_VIRTUAL(void, UpdateModule, (), ());
    void UpdateModule_impl() {}
    KV_VIRTUAL(bool, IsModuleSupported, (), ());
    bool IsModuleSupported_impl() { return true; }

    void OnEnable_impl();
    void OnDisable_impl();

    static MoveDirection DetermineMoveDirection(float x, float y, float deadZone);
    static MoveDirection DetermineMoveDirection(float x, float y) { return DetermineMoveDirection(x, y, 0.6f); }
    // The first hit with a live object, else an empty one.
    static RaycastResult FindFirstRaycast(srt::List<RaycastResult>* candidates);
    static Ref<GameObject> FindCommonRoot(GameObject* g1, GameObject* g2);
    // Exits to what the pointer left and enters to what it reached, below
    // the root the two share.
    void HandlePointerExitAndEnter(PointerEventData* currentPointerData, GameObject* newEnterTarget);
};

// The scene's event system: picks and ticks its input module every frame,
// holds the selection and merges the hits of every raycaster.
struct EventSystem : UIBehaviour
{
    KV_CLASS(EventSystem);
    srt::List<Ref<BaseInputModule>>* m_SystemInputModules;
    Ref<BaseInputModule> m_CurrentInputModule;
    Ref<GameObject> m_FirstSelected;
    bool m_SendNavigationEvents;
    int32_t m_DragThreshold;
    Ref<GameObject> m_CurrentSelected;
    bool m_SelectionGuard;
    BaseEventData* m_DummyData;

    static inline EventSystem* s_Current = nullptr;

    void ctor();
    static Ref<EventSystem> get_current() { return s_Current; }
    static void set_current(EventSystem* value) { s_Current = value; }

    bool get_sendNavigationEvents() { return m_SendNavigationEvents; }
    void set_sendNavigationEvents(bool value) { m_SendNavigationEvents = value; }
    int32_t get_pixelDragThreshold() { return m_DragThreshold; }
    void set_pixelDragThreshold(int32_t value) { m_DragThreshold = value; }
    Ref<BaseInputModule> get_currentInputModule() { return m_CurrentInputModule; }
    Ref<GameObject> get_firstSelectedGameObject() { return m_FirstSelected; }
    void set_firstSelectedGameObject(GameObject* value) { m_FirstSelected = value; }
    Ref<GameObject> get_currentSelectedGameObject() { return m_CurrentSelected; }
    Ref<GameObject> get_lastSelectedGameObject() { return nullptr; } // no longer kept
    bool get_alreadySelecting() { return m_SelectionGuard; }
    BaseEventData* get_baseEventDataCache();

    void UpdateModules();
    void SetSelectedGameObject(GameObject* selected, BaseEventData* pointer);
    void SetSelectedGameObject(GameObject* selected) { SetSelectedGameObject(selected, get_baseEventDataCache()); }
    void RaycastAll(PointerEventData* eventData, srt::List<RaycastResult>* raycastResults);
    bool IsPointerOverGameObject() { return IsPointerOverGameObject(-1); }
    bool IsPointerOverGameObject(int32_t pointerId);

    void OnEnable_impl();
    void OnDisable_impl();
    void TickModules();
    void Update();
    void ChangeEventModule(BaseInputModule* module);
    srt::String* ToString_impl();

    // Negative when lhs comes first.
    static int32_t RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs);
};
} // namespace KavelEngine::EventSystems
