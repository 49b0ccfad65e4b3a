#pragma once

#include "Platform/ScriptRuntime/List.h"
#include "UIToolkit/EventSystem/EventData.h"
#include "UIToolkit/EventSystem/UIBehaviour.h"

#include <cstdint>
#include <limits>

namespace KavelEngine::EventSystems
{
// Casts a pointer into the scene and appends what it hits. An enabled
// raycaster is listed with RaycasterManager.
struct BaseRaycaster : UIBehaviour
{
    KV_CLASS(BaseRaycaster);

    KV_VIRTUAL(void, Raycast, (PointerEventData * eventData, srt::List<RaycastResult>* resultAppendList),
               (eventData, resultAppendList));
    void Raycast_impl(PointerEventData* eventData, srt::List<RaycastResult>* resultAppendList); // abstract
    KV_VIRTUAL(Camera*, get_eventCamera, (), ());
    Camera* get_eventCamera_impl(); // abstract
    KV_VIRTUAL(int32_t, get_priority, (), ());
    int32_t get_priority_impl() { return 0; }
    KV_VIRTUAL(int32_t, get_sortOrderPriority, (), ());
    int32_t get_sortOrderPriority_impl() { return std::numeric_limits<int32_t>::min(); }
    KV_VIRTUAL(int32_t, get_renderOrderPriority, (), ());
    int32_t get_renderOrderPriority_impl() { return std::numeric_limits<int32_t>::min(); }

    void OnEnable_impl();
    void OnDisable_impl();
    srt::String* ToString_impl();
};

// The enabled raycasters, in the order they were enabled.
struct RaycasterManager : srt::Object
{
    KV_CLASS(RaycasterManager);
    static inline srt::List<BaseRaycaster*>* s_Raycasters = nullptr;

    static void StaticInitializer();
    static void AddRaycaster(BaseRaycaster* baseRaycaster);
    // Callers walk the list; they never change it.
    static srt::List<BaseRaycaster*>* GetRaycasters();
    static void RemoveRaycasters(BaseRaycaster* baseRaycaster);
};
} // namespace KavelEngine::EventSystems
