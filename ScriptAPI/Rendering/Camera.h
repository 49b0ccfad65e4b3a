/*
 * Declares the script-side Camera, its render callback delegate and the flags for depth textures.
 * Camera keeps no instance data of its own: bindings ask the engine, and the script-side members
 * wrap those bindings to take and return plain values. The one state held here is a set of three
 * static delegates, shared by all cameras, which the Fire methods invoke with the camera
 * concerned.
 */
#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/QueryTriggerInteraction.h"

#include <cstdint>

namespace KavelEngine
{
// Forward declarations are enough, as the two types appear here just inside Ref in return types.
// Camera.cpp includes the GameObject and Texture headers for the calls that convert the results.
struct GameObject;
struct RenderTexture;

// Flags of the depth textures a camera renders.
enum class DepthTextureMode : int32_t
{
    // Each flag is a separate bit, so values combine by addition: Depth with MotionVectors is 1 +
    // 4 = 5. A new flag needs the next free power of two, 8.
    None = 0,
    Depth = 1,
    DepthNormals = 2,
    MotionVectors = 4,
};

// The scripts' view of a camera. The engine raises the three render
// callbacks for every camera it culls and renders.
struct Camera : Behaviour
{
    KV_CLASS(Camera);

    // A delegate type of its own, so that each field below can hold a whole list of handlers. The
    // camera is passed as argument because the fields are static and belong to no single camera.
    struct RenderHandler : srt::MulticastDelegate
    {
        KV_CLASS(RenderHandler);
        void Invoke(Camera* camera);
    };

    // Null until a handler is set. Being static, these add nothing to the size of an instance,
    // which the assertion after the struct depends on.
    static inline RenderHandler* preCullHandlers = nullptr;
    static inline RenderHandler* preRenderHandlers = nullptr;
    static inline RenderHandler* postRenderHandlers = nullptr;

    // Bindings.
    float get_fieldOfView();
    float get_nearClipPlane();
    float get_farClipPlane();
    bool get_hdr();
    float get_orthographicSize();
    void set_orthographicSize(float value);
    float get_depth();
    float get_aspect();
    int32_t get_cullingMask();
    int32_t get_eventMask();
    void INTERNAL_get_rect(Rect& value);
    void INTERNAL_set_rect(Rect& value);
    void INTERNAL_get_pixelRect(Rect& value);
    Ref<RenderTexture> get_targetTexture();
    void INTERNAL_get_projectionMatrix(Matrix4x4& value);
    int32_t get_clearFlags();
    // Static with an explicit self, where the INTERNAL_get_ and INTERNAL_set_ bindings above are
    // instance members; value is the output.
    static void INTERNAL_CALL_WorldToScreenPoint(Camera* self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_WorldToViewportPoint(Camera* self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_ViewportToWorldPoint(Camera* self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_ScreenToWorldPoint(Camera* self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_ScreenToViewportPoint(Camera* self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_ScreenPointToRay(Camera* self, Vector3& position, Ray& value);
    static Ref<Camera> get_main();
    static srt::Array<Ref<Camera>>* get_allCameras();
    static int32_t get_allCamerasCount();
    static int32_t GetAllCameras(srt::Array<Ref<Camera>>* cameras);
    DepthTextureMode get_depthTextureMode();
    void set_depthTextureMode(DepthTextureMode value);
    static Ref<GameObject> INTERNAL_CALL_RaycastTry(Camera* cam, Ray& ray, float distance, int32_t layerMask,
                                                    QueryTriggerInteraction queryTriggerInteraction);
    static Ref<GameObject> INTERNAL_CALL_RaycastTry2D(Camera* cam, Ray& ray, float distance, int32_t layerMask);

    // Script-side members.
    Rect get_rect();
    // get_rect returns a copy, so editing that copy does not move the camera's rectangle; it has
    // to be passed back through here.
    void set_rect(Rect value);
    Rect get_pixelRect();
    Matrix4x4 get_projectionMatrix();
    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 WorldToViewportPoint(Vector3 position);
    Vector3 ViewportToWorldPoint(Vector3 position);
    Vector3 ScreenToWorldPoint(Vector3 position);
    Vector3 ScreenToViewportPoint(Vector3 position);
    Ray ScreenPointToRay(Vector3 position);
    // The mouse-event dispatch's casts; the trigger interaction is always 0.
    static Ref<GameObject> RaycastTry(Camera* cam, Ray ray, float distance, int32_t layerMask);
    static Ref<GameObject> RaycastTry2D(Camera* cam, Ray ray, float distance, int32_t layerMask);
    // Called by the engine around each camera's culling and rendering.
    static void FireOnPreCull(Camera* cam);
    static void FireOnPreRender(Camera* cam);
    static void FireOnPostRender(Camera* cam);
};
// Fails the build when an instance field or a virtual function is added to Camera. Per-camera data
// must therefore live elsewhere, in the engine or in statics.
static_assert(sizeof(Camera) == sizeof(Object));
} // namespace KavelEngine

namespace kvapi
{
// Cameras and their callback delegate.
void RegisterCameraTypes(srt::ImageBuilder& image);
} // namespace kvapi
