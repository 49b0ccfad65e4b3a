// The engine side of cameras as scripts use them: their values, the point
// and ray conversions, the main camera and the camera lists, and the ray
// casts that find what lies under the pointer.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <cmath>
#include <cstdint>

namespace
{
// Layer 2 never takes part in ray casts.
constexpr uint32_t kIgnoreRaycastLayerBit = 1u << 2;
// A cast shorter than this is not made, which also rules out zero and negative distances.
constexpr float kMinimumRayDistance = 1.1920929e-7f;
// Directions of this length or less are refused, because dividing by a length at or near zero
// gives no usable unit vector.
constexpr float kMinimumRayDirectionLength = 1e-5f;

// Resolves the script object to its camera, or raises a script exception. The class check inside
// the call is what makes the downcast valid, and the bindings below use the reference without a
// null test of their own.
Camera& CameraReceiver(ScriptingObjectPtr self)
{
    return static_cast<Camera&>(*GetEngineObjectOfClassOrRaise(self, Camera::kClassID));
}

float Camera_get_fieldOfView(ScriptingObjectPtr self)
{
    return CameraReceiver(self).GetFov();
}
float Camera_get_nearClipPlane(ScriptingObjectPtr self)
{
    return CameraReceiver(self).GetNear();
}
float Camera_get_farClipPlane(ScriptingObjectPtr self)
{
    return CameraReceiver(self).GetFar();
}
bool Camera_get_hdr(ScriptingObjectPtr self)
{
    return CameraReceiver(self).GetHDRSetting();
}
float Camera_get_orthographicSize(ScriptingObjectPtr self)
{
    return CameraReceiver(self).GetOrthographicSize();
}
void Camera_set_orthographicSize(ScriptingObjectPtr self, float value)
{
    CameraReceiver(self).SetOrthographicSize(value);
}
float Camera_get_depth(ScriptingObjectPtr self)
{
    return CameraReceiver(self).GetDepth();
}
float Camera_get_aspect(ScriptingObjectPtr self)
{
    return CameraReceiver(self).GetAspect();
}
int32_t Camera_get_cullingMask(ScriptingObjectPtr self)
{
    // The cast keeps the bit pattern, since scripts hold layer masks as signed integers: a mask
    // with all 32 bits set reads as -1 there.
    return static_cast<int32_t>(CameraReceiver(self).GetCullingMask());
}
int32_t Camera_get_eventMask(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(CameraReceiver(self).GetEventMask());
}
// Rectangles, matrices, vectors and rays travel through pointers instead of return values. The
// caller supplies the storage, which must be valid because it is written without a test.
void Camera_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* value)
{
    *value = CameraReceiver(self).GetNormalizedViewportRect();
}
void Camera_INTERNAL_set_rect(ScriptingObjectPtr self, const Rectf* value)
{
    CameraReceiver(self).SetNormalizedViewportRect(*value);
}
void Camera_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* value)
{
    *value = CameraReceiver(self).GetPixelRect();
}
ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(CameraReceiver(self).GetTargetTexture());
}
void Camera_INTERNAL_get_projectionMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    *value = CameraReceiver(self).GetProjectionMatrix();
}
int32_t Camera_get_clearFlags(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(CameraReceiver(self).GetClearFlags());
}

// In this and the following point conversions the camera does the arithmetic; the binding reads
// the point and stores the answer. Both pointers must be valid.
void Camera_WorldToScreenPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result)
{
    *result = CameraReceiver(self).WorldToScreenPoint(*point);
}
void Camera_WorldToViewportPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result)
{
    *result = CameraReceiver(self).WorldToViewportPoint(*point);
}
void Camera_ViewportToWorldPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result)
{
    *result = CameraReceiver(self).ViewportToWorldPoint(*point);
}
void Camera_ScreenToWorldPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result)
{
    *result = CameraReceiver(self).ScreenToWorldPoint(*point);
}
void Camera_ScreenToViewportPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result)
{
    *result = CameraReceiver(self).ScreenToViewportPoint(*point);
}
void Camera_ScreenPointToRay(ScriptingObjectPtr self, const Vector3f* point, Ray* result)
{
    // Only x and y choose the ray; z is ignored, so the points (100, 50, 0) and (100, 50, 7) give
    // the same one. The camera's own ray type is then repacked into the Ray that scripts receive.
    const CameraRay ray = CameraReceiver(self).ScreenPointToRay(point->x, point->y);
    *result = Ray{ray.origin, ray.direction};
}

// A static property on the script side, so there is no receiver to resolve; the camera is looked
// up again on each call.
ScriptingObjectPtr Camera_get_main()
{
    return GetOrCreateScriptingWrapper(FindMainCamera());
}

// The render manager keeps on-screen and off-screen cameras apart; scripts
// see them as one list, on-screen first. A camera destroyed since it was
// listed shows as null; before graphics start there are none.
int32_t AllCamerasCount()
{
    const RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return 0;
    // Counts listed ids, not live cameras, so that the total matches the number of slots
    // FillCameraArray writes.
    return static_cast<int32_t>(manager->GetOnscreenCameras().size() + manager->GetOffscreenCameras().size());
}
// Writes one element per listed camera, then clears the rest. The array must hold at least
// AllCamerasCount() elements, as the first loop does not compare index with length. With two
// on-screen cameras, one off-screen and a length of 5, slots 0 and 1 take the on-screen ones, slot
// 2 the off-screen one, and slots 3 and 4 become null.
void FillCameraArray(ScriptingArrayPtr array, uintptr_t length)
{
    uintptr_t index = 0;
    // The order of the two lists here is what puts on-screen cameras first.
    if (const RenderManager* manager = GetRenderManagerPtr())
        for (const RenderManager::CameraList* list : {&manager->GetOnscreenCameras(), &manager->GetOffscreenCameras()})
            for (InstanceID id : *list)
                ScriptingArraySetElement(array, index++, GetOrCreateScriptingWrapper(Object::IDToPointer(id)));
    // Clears what a reused array may still hold from an earlier call; otherwise scripts would see
    // old cameras past the count.
    for (; index < length; ++index)
        ScriptingArraySetElement(array, index, nullptr);
}
int32_t Camera_get_allCamerasCount()
{
    return AllCamerasCount();
}
ScriptingArrayPtr Camera_get_allCameras()
{
    // The count is taken once and serves as both the array's size and the fill length, so every
    // slot gets a value.
    const int32_t count = AllCamerasCount();
    ScriptingArrayPtr array =
        ScriptingArrayNew(GetScriptingClassTable().klass_Camera, static_cast<int32_t>(sizeof(void*)), count);
    // If no array could be made, null goes back to the script without a fill.
    if (array != nullptr)
        FillCameraArray(array, static_cast<uintptr_t>(count));
    return array;
}
// Fills an array the script supplies, which lets it reuse one array instead of getting a new one
// from each call.
int32_t Camera_GetAllCameras(ScriptingArrayPtr cameras)
{
    // The raise must leave the function, because the array is used below without another test.
    if (cameras == nullptr)
        RaiseNullException("(null)");
    const int32_t count = AllCamerasCount();
    const uintptr_t length = ScriptingArrayLength(cameras);
    // Checked before anything is written, so an array that is too short stays as it was: three
    // cameras and a length of 2 raise, while a length of 3 or more is accepted.
    if (length < static_cast<uintptr_t>(count))
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size.");
    FillCameraArray(cameras, length);
    // The result is the number of listed cameras, not the array's length. It includes cameras that
    // show as null, so callers still have to test each element.
    return count;
}

int32_t Camera_get_depthTextureMode(ScriptingObjectPtr self)
{
    return CameraReceiver(self).GetDepthTextureMode();
}
void Camera_set_depthTextureMode(ScriptingObjectPtr self, int32_t mode)
{
    CameraReceiver(self).SetDepthTextureMode(mode);
}

// The ray with a unit direction, or false when the cast is not worth making.
bool PrepareCameraRay(const Ray& ray, float distance, Ray& unitRay)
{
    // On either refusal unitRay is left unwritten, so callers may use it only after a true result.
    if (distance < kMinimumRayDistance)
        return false;
    const float length = Magnitude(ray.direction);
    if (length <= kMinimumRayDirectionLength)
        return false;
    // With a unit direction, the distance given to the cast is a length in world units, whatever
    // the script's vector measured. A direction of (0, 3, 4) has length 5 and becomes (0, 0.6,
    // 0.8).
    unitRay = Ray{ray.origin, ray.direction / length};
    return true;
}
// The layers the camera casts against; the caller's mask is not consulted.
uint32_t CameraRaycastMask(const Camera& camera)
{
    // A layer must be both drawn by the camera and enabled for its events. For example, culling
    // mask 0111 and event mask 1110 share 0110, and removing bit 2 leaves 0010, so only layer 1 is
    // tested.
    return camera.GetCullingMask() & camera.GetEventMask() & ~kIgnoreRaycastLayerBit;
}
// Returns the game object the 3D cast hits, or null when the module is absent, the ray is refused
// or nothing is hit. The script cannot tell these cases apart.
ScriptingObjectPtr Camera_RaycastTry(ScriptingObjectPtr self, const Ray* ray, float distance, int32_t /*layerMask*/,
                                     int32_t triggerInteraction)
{
    // The receiver is resolved first, so an invalid camera raises even where there is no physics
    // module.
    const Camera& camera = CameraReceiver(self);
    IRaycast* raycast = GetIRaycast();
    Ray unitRay;
    // The module is tested before the ray is prepared; past this line both the module pointer and
    // unitRay are usable.
    if (raycast == nullptr || !PrepareCameraRay(*ray, distance, unitRay))
        return nullptr;
    RaycastHit hit;
    if (!raycast->Raycast(unitRay, CameraRaycastMask(camera), triggerInteraction, hit, distance))
        return nullptr;
    // The hit is turned into its object by the module that filled it in, and only after a
    // successful cast.
    return GetOrCreateScriptingWrapper(raycast->GetHitGameObject(hit));
}
// The 2D counterpart of Camera_RaycastTry, with the same ray preparation and camera mask. It has
// no trigger setting and asks the 2D physics module for the intersection of a 3D ray.
ScriptingObjectPtr Camera_RaycastTry2D(ScriptingObjectPtr self, const Ray* ray, float distance, int32_t /*layerMask*/)
{
    const Camera& camera = CameraReceiver(self);
    IPhysics2D* physics = GetIPhysics2D();
    Ray unitRay;
    if (physics == nullptr || !PrepareCameraRay(*ray, distance, unitRay))
        return nullptr;
    // Starts out zeroed, and is read only if the intersection call reports a hit.
    RaycastHit2D hit{};
    if (!physics->GetRayIntersection(unitRay, CameraRaycastMask(camera), hit, distance))
        return nullptr;
    return GetOrCreateScriptingWrapper(physics->GetHitGameObject(hit));
}
} // namespace

// Ties each native function to the name of the managed method that calls it. The runtime finds the
// function by this text, so the name must match the managed declaration exactly, and the
// function's parameters must match that method's, with the receiver first for instance methods.
// Registration has to come before a script's first call to the method.
void RegisterCameraBindings()
{
    RegisterInternalCall("KavelEngine.Camera::get_fieldOfView", &Camera_get_fieldOfView);
    RegisterInternalCall("KavelEngine.Camera::get_nearClipPlane", &Camera_get_nearClipPlane);
    RegisterInternalCall("KavelEngine.Camera::get_farClipPlane", &Camera_get_farClipPlane);
    RegisterInternalCall("KavelEngine.Camera::get_hdr", &Camera_get_hdr);
    RegisterInternalCall("KavelEngine.Camera::get_orthographicSize", &Camera_get_orthographicSize);
    RegisterInternalCall("KavelEngine.Camera::set_orthographicSize", &Camera_set_orthographicSize);
    RegisterInternalCall("KavelEngine.Camera::get_depth", &Camera_get_depth);
    RegisterInternalCall("KavelEngine.Camera::get_aspect", &Camera_get_aspect);
    RegisterInternalCall("KavelEngine.Camera::get_cullingMask", &Camera_get_cullingMask);
    RegisterInternalCall("KavelEngine.Camera::get_eventMask", &Camera_get_eventMask);
    RegisterInternalCall("KavelEngine.Camera::INTERNAL_get_rect", &Camera_INTERNAL_get_rect);
    RegisterInternalCall("KavelEngine.Camera::INTERNAL_set_rect", &Camera_INTERNAL_set_rect);
    RegisterInternalCall("KavelEngine.Camera::INTERNAL_get_pixelRect", &Camera_INTERNAL_get_pixelRect);
    RegisterInternalCall("KavelEngine.Camera::get_targetTexture", &Camera_get_targetTexture);
    RegisterInternalCall("KavelEngine.Camera::INTERNAL_get_projectionMatrix", &Camera_INTERNAL_get_projectionMatrix);
    RegisterInternalCall("KavelEngine.Camera::get_clearFlags", &Camera_get_clearFlags);
    RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &Camera_WorldToScreenPoint);
    RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_WorldToViewportPoint", &Camera_WorldToViewportPoint);
    RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint", &Camera_ViewportToWorldPoint);
    RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", &Camera_ScreenToWorldPoint);
    RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint", &Camera_ScreenToViewportPoint);
    RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &Camera_ScreenPointToRay);
    RegisterInternalCall("KavelEngine.Camera::get_main", &Camera_get_main);
    RegisterInternalCall("KavelEngine.Camera::get_allCameras", &Camera_get_allCameras);
    RegisterInternalCall("KavelEngine.Camera::get_allCamerasCount", &Camera_get_allCamerasCount);
    RegisterInternalCall("KavelEngine.Camera::GetAllCameras", &Camera_GetAllCameras);
    RegisterInternalCall("KavelEngine.Camera::get_depthTextureMode", &Camera_get_depthTextureMode);
    RegisterInternalCall("KavelEngine.Camera::set_depthTextureMode", &Camera_set_depthTextureMode);
    RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_RaycastTry", &Camera_RaycastTry);
    RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_RaycastTry2D", &Camera_RaycastTry2D);
}
