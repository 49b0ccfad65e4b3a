/*
 * Connects the script-side Camera to the engine and registers it with the script runtime. Binding
 * methods turn the object into a ScriptingObject with ToBinding, pass records by address through
 * ToBindingRecord and turn returned objects back with FromBinding. Value-style members such as
 * get_rect and WorldToScreenPoint sit on top of them: each hands a local to an INTERNAL_ binding
 * and returns that local. In the other direction, the Fire methods read a static delegate field
 * and run its handlers with the camera. RegisterCameraTypes adds the enums, Camera and its nested
 * delegate to an image, and the two RegisterClass functions supply the member names.
 */
#include "ScriptAPI/Rendering/Camera.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Rendering/Texture.h"

// The engine's names of the records that cross by address.
struct Matrix4x4f;
// These types stay incomplete here, so the code can form pointers and references to them but
// cannot convert field by field. A script record such as Rect must therefore already have the
// memory layout of its engine counterpart, Rectf; a field added to one side alone would make the
// engine read or write the wrong bytes.
struct Rectf;
struct Vector3f;
// Shares its name with the script-side struct. Inside KavelEngine a bare Ray finds that struct
// first, so the bindings below reach this one through the EngineRay alias, which is spelled with a
// leading ::.
struct Ray;

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;
using kvapi::ToBindingRecord;
using EngineRay = ::Ray;

// ---- Bindings ---------------------------------------------------------------

float Camera::get_fieldOfView()
{
    // Two descriptions of one call stand side by side: the native function type, and the name in
    // script notation. The compiler does not compare them, so a change to one has to be repeated
    // in the other. The parentheses in the name are empty because the object of an instance member
    // is not listed there, although the native function still takes it as first argument.
    return KV_BINDING(float(ScriptingObject*), "KavelEngine.Camera::get_fieldOfView()")(ToBinding(this));
}

float Camera::get_nearClipPlane()
{
    return KV_BINDING(float(ScriptingObject*), "KavelEngine.Camera::get_nearClipPlane()")(ToBinding(this));
}

float Camera::get_farClipPlane()
{
    return KV_BINDING(float(ScriptingObject*), "KavelEngine.Camera::get_farClipPlane()")(ToBinding(this));
}

bool Camera::get_hdr()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.Camera::get_hdr()")(ToBinding(this));
}

float Camera::get_orthographicSize()
{
    return KV_BINDING(float(ScriptingObject*), "KavelEngine.Camera::get_orthographicSize()")(ToBinding(this));
}

void Camera::set_orthographicSize(float value)
{
    // System.Single is the script name of float. It is the sole parameter in the name, while the
    // native type has two, the object and the value.
    KV_BINDING(void(ScriptingObject*, float), "KavelEngine.Camera::set_orthographicSize(System.Single)")
    (ToBinding(this), value);
}

float Camera::get_depth()
{
    return KV_BINDING(float(ScriptingObject*), "KavelEngine.Camera::get_depth()")(ToBinding(this));
}

float Camera::get_aspect()
{
    return KV_BINDING(float(ScriptingObject*), "KavelEngine.Camera::get_aspect()")(ToBinding(this));
}

int32_t Camera::get_cullingMask()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Camera::get_cullingMask()")(ToBinding(this));
}

int32_t Camera::get_eventMask()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Camera::get_eventMask()")(ToBinding(this));
}

void Camera::INTERNAL_get_rect(Rect& value)
{
    // The result comes back through the pointer rather than as a return value, so value must be
    // storage that outlives the call. ToBindingRecord yields a reference to that same storage,
    // whose address is then taken; a copy here would lose what the engine writes.
    KV_BINDING(void(ScriptingObject*, Rectf*), "KavelEngine.Camera::INTERNAL_get_rect(KavelEngine.Rect&)")
    (ToBinding(this), &ToBindingRecord<Rectf>(value));
}

void Camera::INTERNAL_set_rect(Rect& value)
{
    // The const on Rectf marks the record as input: the engine reads it and the caller's value
    // stays as it was, even though the parameter is a non-const reference.
    KV_BINDING(void(ScriptingObject*, const Rectf*), "KavelEngine.Camera::INTERNAL_set_rect(KavelEngine.Rect&)")
    (ToBinding(this), &ToBindingRecord<const Rectf>(value));
}

void Camera::INTERNAL_get_pixelRect(Rect& value)
{
    KV_BINDING(void(ScriptingObject*, Rectf*), "KavelEngine.Camera::INTERNAL_get_pixelRect(KavelEngine.Rect&)")
    (ToBinding(this), &ToBindingRecord<Rectf>(value));
}

Ref<RenderTexture> Camera::get_targetTexture()
{
    // Object results cross as an untyped ScriptingObject*, so the class has to be named by hand in
    // FromBinding. It must agree with the Ref in the return type.
    return FromBinding<RenderTexture>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.Camera::get_targetTexture()")(ToBinding(this)));
}

void Camera::INTERNAL_get_projectionMatrix(Matrix4x4& value)
{
    KV_BINDING(void(ScriptingObject*, Matrix4x4f*),
               "KavelEngine.Camera::INTERNAL_get_projectionMatrix(KavelEngine.Matrix4x4&)")
    (ToBinding(this), &ToBindingRecord<Matrix4x4f>(value));
}

int32_t Camera::get_clearFlags()
{
    // Handed on as a plain number, unlike get_depthTextureMode, which casts its result to an enum.
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Camera::get_clearFlags()")(ToBinding(this));
}

using PointConversion = void(ScriptingObject*, const Vector3f*, Vector3f*);

// The five point conversions share the PointConversion type: camera, input point, output point.
// They are static and take the camera as an explicit self, so KavelEngine.Camera does appear as
// first parameter in their names, unlike in the names of the instance getters above.
void Camera::INTERNAL_CALL_WorldToScreenPoint(Camera* self, Vector3& position, Vector3& value)
{
    // Adjacent literals join with nothing between them, giving
    // "(KavelEngine.Camera,KavelEngine.Vector3&,KavelEngine.Vector3&)". A space after a comma at
    // the break would become part of the name.
    KV_BINDING(PointConversion, "KavelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(KavelEngine.Camera,"
                                "KavelEngine.Vector3&,KavelEngine.Vector3&)")
    (ToBinding(self), &ToBindingRecord<const Vector3f>(position), &ToBindingRecord<Vector3f>(value));
}

void Camera::INTERNAL_CALL_WorldToViewportPoint(Camera* self, Vector3& position, Vector3& value)
{
    KV_BINDING(PointConversion, "KavelEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(KavelEngine.Camera,"
                                "KavelEngine.Vector3&,KavelEngine.Vector3&)")
    (ToBinding(self), &ToBindingRecord<const Vector3f>(position), &ToBindingRecord<Vector3f>(value));
}

void Camera::INTERNAL_CALL_ViewportToWorldPoint(Camera* self, Vector3& position, Vector3& value)
{
    KV_BINDING(PointConversion, "KavelEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint(KavelEngine.Camera,"
                                "KavelEngine.Vector3&,KavelEngine.Vector3&)")
    (ToBinding(self), &ToBindingRecord<const Vector3f>(position), &ToBindingRecord<Vector3f>(value));
}

void Camera::INTERNAL_CALL_ScreenToWorldPoint(Camera* self, Vector3& position, Vector3& value)
{
    KV_BINDING(PointConversion, "KavelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(KavelEngine.Camera,"
                                "KavelEngine.Vector3&,KavelEngine.Vector3&)")
    (ToBinding(self), &ToBindingRecord<const Vector3f>(position), &ToBindingRecord<Vector3f>(value));
}

void Camera::INTERNAL_CALL_ScreenToViewportPoint(Camera* self, Vector3& position, Vector3& value)
{
    KV_BINDING(PointConversion, "KavelEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(KavelEngine.Camera,"
                                "KavelEngine.Vector3&,KavelEngine.Vector3&)")
    (ToBinding(self), &ToBindingRecord<const Vector3f>(position), &ToBindingRecord<Vector3f>(value));
}

void Camera::INTERNAL_CALL_ScreenPointToRay(Camera* self, Vector3& position, Ray& value)
{
    // PointConversion does not fit here because the output is a ray, so the type is written out.
    // The name says KavelEngine.Ray& while the pointer is to the engine's own record.
    KV_BINDING(void(ScriptingObject*, const Vector3f*, EngineRay*),
               "KavelEngine.Camera::INTERNAL_CALL_ScreenPointToRay(KavelEngine.Camera,KavelEngine.Vector3&,"
               "KavelEngine.Ray&)")
    (ToBinding(self), &ToBindingRecord<const Vector3f>(position), &ToBindingRecord<EngineRay>(value));
}

Ref<Camera> Camera::get_main()
{
    // A static member without parameters: the native function takes no object either, hence the
    // empty second pair of parentheses.
    return FromBinding<Camera>(KV_BINDING(ScriptingObject * (), "KavelEngine.Camera::get_main()")());
}

srt::Array<Ref<Camera>>* Camera::get_allCameras()
{
    // The array itself is one script object, so the whole array type goes to FromBinding, not the
    // element type.
    return FromBinding<srt::Array<Ref<Camera>>>(
        KV_BINDING(ScriptingObject * (), "KavelEngine.Camera::get_allCameras()")());
}

int32_t Camera::get_allCamerasCount()
{
    return KV_BINDING(int32_t(), "KavelEngine.Camera::get_allCamerasCount()")();
}

int32_t Camera::GetAllCameras(srt::Array<Ref<Camera>>* cameras)
{
    // The caller provides the array and gets an int32_t back, in contrast to get_allCameras, which
    // returns an array object. The array crosses through ToBinding like any other object, and its
    // length is not looked at here.
    return KV_BINDING(int32_t(ScriptingObject*),
                      "KavelEngine.Camera::GetAllCameras(KavelEngine.Camera[])")(ToBinding(cameras));
}

DepthTextureMode Camera::get_depthTextureMode()
{
    // Enums cross as their underlying int32_t. The cast keeps combined flags intact: 5, which is
    // Depth with MotionVectors, has no enumerator of its own but is still a valid value of the
    // enum.
    return static_cast<DepthTextureMode>(
        KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Camera::get_depthTextureMode()")(ToBinding(this)));
}

void Camera::set_depthTextureMode(DepthTextureMode value)
{
    // The name carries the script enum type while the native parameter is int32_t, so the two
    // differ here by design of the call and the cast bridges them.
    KV_BINDING(void(ScriptingObject*, int32_t),
               "KavelEngine.Camera::set_depthTextureMode(KavelEngine.DepthTextureMode)")
    (ToBinding(this), static_cast<int32_t>(value));
}

Ref<GameObject> Camera::INTERNAL_CALL_RaycastTry(Camera* cam, Ray& ray, float distance, int32_t layerMask,
                                                 QueryTriggerInteraction queryTriggerInteraction)
{
    // Camera and ray go in as object and const record, the rest by value, with the enum cast to
    // int32_t. The five native parameters follow the order of the five in the name; distance and
    // layerMask convert into each other implicitly, so swapping them would still compile.
    return FromBinding<GameObject>(KV_BINDING(
        ScriptingObject * (ScriptingObject*, const EngineRay*, float, int32_t, int32_t),
        "KavelEngine.Camera::INTERNAL_CALL_RaycastTry(KavelEngine.Camera,KavelEngine.Ray&,System.Single,"
        "System.Int32,KavelEngine.QueryTriggerInteraction)")(ToBinding(cam), &ToBindingRecord<const EngineRay>(ray),
                                                             distance, layerMask,
                                                             static_cast<int32_t>(queryTriggerInteraction)));
}

Ref<GameObject> Camera::INTERNAL_CALL_RaycastTry2D(Camera* cam, Ray& ray, float distance, int32_t layerMask)
{
    // Has no trigger interaction parameter, so both the name and the native type are one entry
    // shorter than in the 3D cast.
    return FromBinding<GameObject>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, const EngineRay*, float, int32_t),
                   "KavelEngine.Camera::INTERNAL_CALL_RaycastTry2D(KavelEngine.Camera,KavelEngine.Ray&,System.Single,"
                   "System.Int32)")(ToBinding(cam), &ToBindingRecord<const EngineRay>(ray), distance, layerMask));
}

// ---- Script-side members ----------------------------------------------------

Rect Camera::get_rect()
{
    // The braces initialize the local before its address goes out, so the returned value is never
    // indeterminate, even if the binding writes nothing. The other value-returning wrappers below
    // do the same.
    Rect value{};
    INTERNAL_get_rect(value);
    return value;
}

void Camera::set_rect(Rect value)
{
    // Taking value as a by-value parameter gives the binding a named object to refer to; a
    // temporary could not bind to its Rect& parameter.
    INTERNAL_set_rect(value);
}

Rect Camera::get_pixelRect()
{
    Rect value{};
    INTERNAL_get_pixelRect(value);
    return value;
}

Matrix4x4 Camera::get_projectionMatrix()
{
    Matrix4x4 value{};
    INTERNAL_get_projectionMatrix(value);
    return value;
}

Vector3 Camera::WorldToScreenPoint(Vector3 position)
{
    Vector3 value{};
    // The binding is static, so this is passed on explicitly as self. position is already the
    // method's own copy, which leaves the caller's vector out of reach of the call.
    INTERNAL_CALL_WorldToScreenPoint(this, position, value);
    return value;
}

Vector3 Camera::WorldToViewportPoint(Vector3 position)
{
    Vector3 value{};
    INTERNAL_CALL_WorldToViewportPoint(this, position, value);
    return value;
}

Vector3 Camera::ViewportToWorldPoint(Vector3 position)
{
    Vector3 value{};
    INTERNAL_CALL_ViewportToWorldPoint(this, position, value);
    return value;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 position)
{
    Vector3 value{};
    INTERNAL_CALL_ScreenToWorldPoint(this, position, value);
    return value;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 position)
{
    Vector3 value{};
    INTERNAL_CALL_ScreenToViewportPoint(this, position, value);
    return value;
}

Ray Camera::ScreenPointToRay(Vector3 position)
{
    // Same pattern as the point conversions, with a script-side Ray as the local; the binding
    // views it as an EngineRay.
    Ray value{};
    INTERNAL_CALL_ScreenPointToRay(this, position, value);
    return value;
}

Ref<GameObject> Camera::RaycastTry(Camera* cam, Ray ray, float distance, int32_t layerMask)
{
    // Fixes the trigger interaction to UseGlobal, so callers of this form cannot choose another.
    // Those who need one have to go through the binding, which takes it as a parameter.
    return INTERNAL_CALL_RaycastTry(cam, ray, distance, layerMask, QueryTriggerInteraction::UseGlobal);
}

Ref<GameObject> Camera::RaycastTry2D(Camera* cam, Ray ray, float distance, int32_t layerMask)
{
    return INTERNAL_CALL_RaycastTry2D(cam, ray, distance, layerMask);
}

void Camera::RenderHandler::Invoke(Camera* camera)
{
    // Passes this delegate to the shared InvokeAll helper, with Camera* as the argument type. The
    // call needs a delegate that exists, which is why the Fire methods test the field for null
    // first.
    EventAction<Camera*>::InvokeAll(this, camera);
}

// The field is read once, so a handler that changes it affects the next call.
void Camera::FireOnPreCull(Camera* cam)
{
    // Null means that no handler is set, and the call then does nothing. The test and the call use
    // the same local, so the field cannot turn null between them.
    if (RenderHandler* handlers = preCullHandlers)
        handlers->Invoke(cam);
}

void Camera::FireOnPreRender(Camera* cam)
{
    // Same single read and null test as in FireOnPreCull, on a field of its own: handlers set for
    // one callback do not run for another.
    if (RenderHandler* handlers = preRenderHandlers)
        handlers->Invoke(cam);
}

void Camera::FireOnPostRender(Camera* cam)
{
    if (RenderHandler* handlers = postRenderHandlers)
        handlers->Invoke(cam);
}

// ---- Registration -----------------------------------------------------------

void Camera::RenderHandler::RegisterClass(srt::ClassBuilder<RenderHandler>& c)
{
    // Has to repeat the C++ base by hand, as the runtime learns the script hierarchy from this
    // call. The same holds for Behaviour in Camera's registration.
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&RenderHandler::Invoke>("Invoke");
}

void Camera::RegisterClass(srt::ClassBuilder<Camera>& c)
{
    c.extends<Behaviour>();
    // The three delegate fields are registered under their C++ names, which makes them visible to
    // the script runtime as static fields of Camera. Member pointers are checked by the compiler
    // but the strings are not, so a rename needs both edited.
    c.static_field<&Camera::preCullHandlers>("preCullHandlers");
    c.static_field<&Camera::preRenderHandlers>("preRenderHandlers");
    c.static_field<&Camera::postRenderHandlers>("postRenderHandlers");
    c.method<&Camera::get_fieldOfView>("get_fieldOfView");
    c.method<&Camera::get_nearClipPlane>("get_nearClipPlane");
    c.method<&Camera::get_farClipPlane>("get_farClipPlane");
    c.method<&Camera::get_hdr>("get_hdr");
    c.method<&Camera::get_orthographicSize>("get_orthographicSize");
    c.method<&Camera::set_orthographicSize>("set_orthographicSize");
    c.method<&Camera::get_depth>("get_depth");
    c.method<&Camera::get_aspect>("get_aspect");
    c.method<&Camera::get_cullingMask>("get_cullingMask");
    c.method<&Camera::get_eventMask>("get_eventMask");
    c.method<&Camera::get_rect>("get_rect");
    c.method<&Camera::set_rect>("set_rect");
    // The INTERNAL_ bindings that back a wrapper are registered as Private, and the wrapper itself
    // without that flag.
    c.method<&Camera::INTERNAL_get_rect>("INTERNAL_get_rect", srt::Private);
    c.method<&Camera::INTERNAL_set_rect>("INTERNAL_set_rect", srt::Private);
    c.method<&Camera::get_pixelRect>("get_pixelRect");
    c.method<&Camera::INTERNAL_get_pixelRect>("INTERNAL_get_pixelRect", srt::Private);
    c.method<&Camera::get_targetTexture>("get_targetTexture");
    c.method<&Camera::get_projectionMatrix>("get_projectionMatrix");
    c.method<&Camera::INTERNAL_get_projectionMatrix>("INTERNAL_get_projectionMatrix", srt::Private);
    c.method<&Camera::get_clearFlags>("get_clearFlags");
    c.method<&Camera::WorldToScreenPoint>("WorldToScreenPoint");
    c.method<&Camera::INTERNAL_CALL_WorldToScreenPoint>("INTERNAL_CALL_WorldToScreenPoint", srt::Private);
    c.method<&Camera::WorldToViewportPoint>("WorldToViewportPoint");
    c.method<&Camera::INTERNAL_CALL_WorldToViewportPoint>("INTERNAL_CALL_WorldToViewportPoint", srt::Private);
    c.method<&Camera::ViewportToWorldPoint>("ViewportToWorldPoint");
    c.method<&Camera::INTERNAL_CALL_ViewportToWorldPoint>("INTERNAL_CALL_ViewportToWorldPoint", srt::Private);
    c.method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint");
    c.method<&Camera::INTERNAL_CALL_ScreenToWorldPoint>("INTERNAL_CALL_ScreenToWorldPoint", srt::Private);
    c.method<&Camera::ScreenToViewportPoint>("ScreenToViewportPoint");
    c.method<&Camera::INTERNAL_CALL_ScreenToViewportPoint>("INTERNAL_CALL_ScreenToViewportPoint", srt::Private);
    c.method<&Camera::ScreenPointToRay>("ScreenPointToRay");
    c.method<&Camera::INTERNAL_CALL_ScreenPointToRay>("INTERNAL_CALL_ScreenPointToRay", srt::Private);
    c.method<&Camera::get_main>("get_main");
    c.method<&Camera::get_allCameras>("get_allCameras");
    c.method<&Camera::get_allCamerasCount>("get_allCamerasCount");
    c.method<&Camera::GetAllCameras>("GetAllCameras");
    c.method<&Camera::get_depthTextureMode>("get_depthTextureMode");
    c.method<&Camera::set_depthTextureMode>("set_depthTextureMode");
    // Here the wrappers are Private as well as their bindings, unlike the conversions above, so
    // neither cast is part of the class's public script surface.
    c.method<&Camera::RaycastTry>("RaycastTry", srt::Private);
    c.method<&Camera::INTERNAL_CALL_RaycastTry>("INTERNAL_CALL_RaycastTry", srt::Private);
    c.method<&Camera::RaycastTry2D>("RaycastTry2D", srt::Private);
    c.method<&Camera::INTERNAL_CALL_RaycastTry2D>("INTERNAL_CALL_RaycastTry2D", srt::Private);
    // No code in this file calls the Fire methods. Registration gives the runtime their names, so
    // an entry must stay even when a method looks unused from C++.
    c.method<&Camera::FireOnPreCull>("FireOnPreCull", srt::Private);
    c.method<&Camera::FireOnPreRender>("FireOnPreRender", srt::Private);
    c.method<&Camera::FireOnPostRender>("FireOnPostRender", srt::Private);
}
} // namespace KavelEngine

namespace kvapi
{
using namespace KavelEngine;

void RegisterCameraTypes(srt::ImageBuilder& image)
{
    // Each enumerator is listed by hand; one added to the C++ enum stays unknown to the image
    // until it gets a line here.
    image.add_enum<DepthTextureMode>("KavelEngine", "DepthTextureMode",
                                     [](srt::EnumBuilder<DepthTextureMode>& e)
                                     {
                                         e.value("None", DepthTextureMode::None);
                                         e.value("Depth", DepthTextureMode::Depth);
                                         e.value("DepthNormals", DepthTextureMode::DepthNormals);
                                         e.value("MotionVectors", DepthTextureMode::MotionVectors);
                                     });
    image.add_enum<QueryTriggerInteraction>("KavelEngine", "QueryTriggerInteraction",
                                            [](srt::EnumBuilder<QueryTriggerInteraction>& e)
                                            {
                                                e.value("UseGlobal", QueryTriggerInteraction::UseGlobal);
                                                e.value("Ignore", QueryTriggerInteraction::Ignore);
                                                e.value("Collide", QueryTriggerInteraction::Collide);
                                            });
    // Camera goes in first, then the delegate nested in it, with the outer class as first template
    // argument.
    image.add<Camera>("KavelEngine", "Camera");
    image.add_nested<Camera, Camera::RenderHandler>("RenderHandler");
}
} // namespace kvapi
