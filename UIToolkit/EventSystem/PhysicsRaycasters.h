#pragma once

#include "ScriptAPI/Math/LayerMask.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "UIToolkit/EventSystem/Raycasters.h"

#include <cstdint>

namespace KavelEngine::EventSystems
{
// Casts from its camera through the pointer into the 3D physics scene.
struct PhysicsRaycaster : BaseRaycaster
{
    KV_CLASS(PhysicsRaycaster);
    // All layers; also the final mask without a camera.
    static constexpr int32_t kNoEventMaskSet = -1;
    // The depth reported without a camera.
    static constexpr int32_t kNoCameraDepth = 0xFFFFFF;
    Ref<Camera> m_EventCamera;
    LayerMask m_EventMask;

    void ctor();
    LayerMask get_eventMask() { return m_EventMask; }
    void set_eventMask(LayerMask value) { m_EventMask = value; }
    int32_t get_depth();
    int32_t get_finalEventMask();

    Camera* get_eventCamera_impl();
    void Raycast_impl(PointerEventData* eventData, srt::List<RaycastResult>* resultAppendList);

protected:
    // The camera's ray through the pointer and the length between its planes;
    // false without a camera.
    bool ComputeRay(PointerEventData* eventData, Ray& ray, float& distance);
};

// The same against 2D colliders; the hit object's renderer decides its sorting.
struct Physics2DRaycaster : PhysicsRaycaster
{
    KV_CLASS(Physics2DRaycaster);
    void ctor() { PhysicsRaycaster::ctor(); }
    void Raycast_impl(PointerEventData* eventData, srt::List<RaycastResult>* resultAppendList);
};
} // namespace KavelEngine::EventSystems
