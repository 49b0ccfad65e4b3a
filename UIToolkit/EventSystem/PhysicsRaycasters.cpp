/*
 * Turns a pointer position into hits on 3D or 2D colliders and appends them as RaycastResult
 * entries to a list that the caller supplies. Both casts start in ComputeRay, which needs a
 * camera, and use the combined camera and event mask. The 3D cast sorts its hits by distance
 * before appending, whereas the 2D cast keeps the order it receives and takes sorting values from
 * a renderer. Existing entries in the list are left alone, so several raycasters can add to it in
 * turn.
 */
#include "UIToolkit/EventSystem/PhysicsRaycasters.h"

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "UIToolkit/UIToolkitRegistration.h"

#include <algorithm>
#include <vector>

namespace KavelEngine::EventSystems
{
void PhysicsRaycaster::ctor()
{
    UIBehaviour::ctor();
    // A mask of -1 has every bit set, so at first the camera's culling mask alone decides which
    // layers are hit.
    m_EventMask = LayerMask{kNoEventMaskSet};
}

Camera* PhysicsRaycaster::get_eventCamera_impl()
{
    // A camera on the same object is cached once found. The main camera is returned without being
    // cached, so a component added later, or a change of main camera, is picked up on the next
    // call.
    if (m_EventCamera == nullptr)
        m_EventCamera = GetComponent<Camera>();
    if (m_EventCamera != nullptr)
        return m_EventCamera.object();
    return Camera::get_main().object();
}

int32_t PhysicsRaycaster::get_depth()
{
    Camera* camera = get_eventCamera();
    if (Ref<Camera>(camera) == nullptr)
        return kNoCameraDepth;
    // The cast drops the fraction: camera depths 1.2 and 1.9 both report 1, and -0.5 reports 0.
    return static_cast<int32_t>(camera->get_depth());
}

int32_t PhysicsRaycaster::get_finalEventMask()
{
    Camera* camera = get_eventCamera();
    if (Ref<Camera>(camera) == nullptr)
        return kNoEventMaskSet;
    // A layer must be in both masks. With a culling mask of binary 0111 and an event mask of 0101,
    // the result is 0101.
    return camera->get_cullingMask() & m_EventMask.m_Mask;
}

bool PhysicsRaycaster::ComputeRay(PointerEventData* eventData, Ray& ray, float& distance)
{
    Camera* camera = get_eventCamera();
    if (Ref<Camera>(camera) == nullptr)
        return false;
    ray = camera->ScreenPointToRay(Vector3{eventData->position.x, eventData->position.y, 0.0f});
    // The length covers only the span between the planes: near 0.5 and far 100 give 99.5. On a
    // false return neither output has been written.
    distance = camera->get_farClipPlane() - camera->get_nearClipPlane();
    return true;
}

void PhysicsRaycaster::Raycast_impl(PointerEventData* eventData, srt::List<RaycastResult>* resultAppendList)
{
    Ray ray{};
    float distance = 0.0f;
    if (!ComputeRay(eventData, ray, distance))
        return;
    srt::Array<RaycastHit>* hits = Physics::RaycastAll(ray, distance, get_finalEventMask());
    if (hits == nullptr)
        return;
    // Sorting works on a copy, so the array from the physics call keeps its order. The stable sort
    // also keeps hits at equal distance in their incoming order: distances 5, 2, 2 become 2, 2, 5
    // with the two 2s unswapped.
    std::vector<RaycastHit> sorted(hits->data(), hits->data() + hits->Length());
    if (sorted.size() > 1)
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const RaycastHit& a, const RaycastHit& b) { return a.m_Distance < b.m_Distance; });
    for (const RaycastHit& hit : sorted)
    {
        RaycastResult result{};
        Ref<Collider> collider = hit.get_collider();
        // A hit without a collider is still appended, with a null object.
        result.m_GameObject = collider != nullptr ? collider->get_gameObject() : nullptr;
        result.module = this;
        result.distance = hit.m_Distance;
        result.worldPosition = hit.m_Point;
        result.worldNormal = hit.m_Normal;
        result.screenPosition = eventData->position;
        // The count is read before Add, so it equals the entry's own position. With three results
        // already in the list, the next two get 3 and 4.
        result.index = static_cast<float>(resultAppendList->get_Count());
        result.sortingLayer = 0;
        result.sortingOrder = 0;
        resultAppendList->Add(result);
    }
}

void Physics2DRaycaster::Raycast_impl(PointerEventData* eventData, srt::List<RaycastResult>* resultAppendList)
{
    Ray ray{};
    float distance = 0.0f;
    if (!ComputeRay(eventData, ray, distance))
        return;
    srt::Array<RaycastHit2D>* hits = Physics2D::GetRayIntersectionAll(ray, distance, get_finalEventMask());
    if (hits == nullptr)
        return;
    // ComputeRay has already returned early if there was no camera, so the camera is used here
    // without another test.
    const Vector3 cameraPosition = get_eventCamera()->get_transform()->get_position();
    for (int32_t i = 0; i < hits->Length(); ++i)
    {
        const RaycastHit2D& hit = hits->data()[i];
        Ref<Collider2D> collider = hit.get_collider();
        Ref<GameObject> hitObject = collider != nullptr ? collider->get_gameObject() : nullptr;
        RaycastResult result{};
        result.m_GameObject = hitObject;
        result.module = this;
        // Measured from the camera to the object's transform, not to the hit point. With the
        // camera at z -10 and the object at z 5 on the same axis, it is 15 wherever the collider
        // was struck.
        result.distance =
            hitObject != nullptr ? Vector3::Distance(cameraPosition, hitObject->get_transform()->get_position()) : 0.0f;
        // 2D hits carry only x and y, so z is filled with 0.
        result.worldPosition = Vector3{hit.m_Point.x, hit.m_Point.y, 0.0f};
        result.worldNormal = Vector3{hit.m_Normal.x, hit.m_Normal.y, 0.0f};
        result.screenPosition = eventData->position;
        result.index = static_cast<float>(resultAppendList->get_Count());
        // Any renderer carries the sorting the event system compares first.
        Ref<Renderer> renderer = hitObject != nullptr ? hitObject->GetComponent<Renderer>() : nullptr;
        // Without an object or a renderer both sorting values are 0, the same as for 3D hits.
        result.sortingLayer = renderer != nullptr ? renderer->get_sortingLayerID() : 0;
        result.sortingOrder = renderer != nullptr ? renderer->get_sortingOrder() : 0;
        resultAppendList->Add(result);
    }
}

void PhysicsRaycaster::RegisterClass(srt::ClassBuilder<PhysicsRaycaster>& c)
{
    c.extends<BaseRaycaster>();
    c.attribute<ComponentMenuPathAttribute>(
        kvapi::AttributeFactory<ComponentMenuPathAttribute>("Event/Physics Raycaster"));
    // Not saved, because get_eventCamera finds the camera again on demand; the event mask below is
    // a setting and is saved.
    c.field<&PhysicsRaycaster::m_EventCamera>("m_EventCamera", srt::Family | srt::NotSerialized);
    c.field<&PhysicsRaycaster::m_EventMask>("m_EventMask", srt::Family).attribute<SerializeField>();
    c.constructor<&PhysicsRaycaster::ctor>(srt::Family);
    c.method<&PhysicsRaycaster::get_eventMask>("get_eventMask");
    c.method<&PhysicsRaycaster::set_eventMask>("set_eventMask");
    c.method<&PhysicsRaycaster::get_depth>("get_depth");
    c.method<&PhysicsRaycaster::get_finalEventMask>("get_finalEventMask");
    c.method<&PhysicsRaycaster::ComputeRay>("ComputeRay", srt::Family);
    c.virtual_method<&PhysicsRaycaster::get_eventCamera_impl>("get_eventCamera");
    c.virtual_method<&PhysicsRaycaster::Raycast_impl>("Raycast");
}

void Physics2DRaycaster::RegisterClass(srt::ClassBuilder<Physics2DRaycaster>& c)
{
    c.extends<PhysicsRaycaster>();
    c.attribute<ComponentMenuPathAttribute>(
        kvapi::AttributeFactory<ComponentMenuPathAttribute>("Event/Physics 2D Raycaster"));
    c.constructor<&Physics2DRaycaster::ctor>(srt::Family);
    // Only Raycast is replaced; camera lookup, depth, masks and ComputeRay come from
    // PhysicsRaycaster.
    c.virtual_method<&Physics2DRaycaster::Raycast_impl>("Raycast");
}
} // namespace KavelEngine::EventSystems

namespace kvui
{
void RegisterPhysicsRaycasterTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::EventSystems;
    image.add<PhysicsRaycaster>("KavelEngine.EventSystems", "PhysicsRaycaster");
    image.add<Physics2DRaycaster>("KavelEngine.EventSystems", "Physics2DRaycaster");
}
} // namespace kvui
