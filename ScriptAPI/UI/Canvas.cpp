/*
 * Connects the script-visible canvas classes to the engine and describes them to the script
 * runtime. A typical member names an engine binding by its full script signature, passes its
 * objects through ToBinding and gets object results back through FromBinding. The component
 * classes hold no instance fields of their own, so their properties are read from the engine on
 * every call. The state kept on this side is static: the will-render handler list, which
 * SendWillRenderCanvases runs, and the default vertex values. The RegisterClass methods list the
 * members by name, and RegisterCanvasTypes adds the classes to the script image.
 */
#include "ScriptAPI/UI/Canvas.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Mesh.h"
#include "ScriptAPI/Rendering/Texture.h"

#include <algorithm>

// The engine's records exchanged by address.
struct ColorRGBA;
// Both records can stay incomplete here because only their addresses cross into the engine; the
// color and rect calls below convert the script structs with ToBindingRecord and never touch a
// member.
struct Rectf;

namespace
{
using CanvasObj = ScriptingObject*;
using CanvasStreamSplit = void(CanvasObj, CanvasObj, CanvasObj, CanvasObj, CanvasObj, CanvasObj, CanvasObj);
using CanvasStreamCreate = void(CanvasObj, CanvasObj, CanvasObj, CanvasObj, CanvasObj, CanvasObj, CanvasObj,
                                CanvasObj);
} // namespace

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;
using kvapi::ToBindingRecord;

// ---- Canvas ---------------------------------------------------------------------------------

int32_t Canvas::get_renderMode()
{
    // The first macro argument is the C++ call signature with the receiver in front, the second
    // the script name with the parameters in script types and no receiver. The two must agree:
    // nothing in this call ties the string to the C++ types, so a change to one has to be made in
    // the other as well.
    return KV_BINDING(int32_t(CanvasObj), "KavelEngine.Canvas::get_renderMode()")(ToBinding(this));
}
bool Canvas::get_isRootCanvas()
{
    return KV_BINDING(bool(CanvasObj), "KavelEngine.Canvas::get_isRootCanvas()")(ToBinding(this));
}
Ref<Camera> Canvas::get_worldCamera()
{
    // The binding hands back an engine-side object pointer, and FromBinding turns it into the Ref
    // the script API returns. Bindings that return numbers or flags need no such step.
    return FromBinding<Camera>(
        KV_BINDING(CanvasObj(CanvasObj), "KavelEngine.Canvas::get_worldCamera()")(ToBinding(this)));
}
float Canvas::get_scaleFactor()
{
    return KV_BINDING(float(CanvasObj), "KavelEngine.Canvas::get_scaleFactor()")(ToBinding(this));
}
void Canvas::set_scaleFactor(float value)
{
    // A float parameter appears as System.Single in the name, a bool as System.Boolean and an
    // int32_t as System.Int32.
    KV_BINDING(void(CanvasObj, float), "KavelEngine.Canvas::set_scaleFactor(System.Single)")(ToBinding(this), value);
}
float Canvas::get_referencePixelsPerUnit()
{
    return KV_BINDING(float(CanvasObj), "KavelEngine.Canvas::get_referencePixelsPerUnit()")(ToBinding(this));
}
void Canvas::set_referencePixelsPerUnit(float value)
{
    KV_BINDING(void(CanvasObj, float), "KavelEngine.Canvas::set_referencePixelsPerUnit(System.Single)")
    (ToBinding(this), value);
}
bool Canvas::get_pixelPerfect()
{
    return KV_BINDING(bool(CanvasObj), "KavelEngine.Canvas::get_pixelPerfect()")(ToBinding(this));
}
int32_t Canvas::get_renderOrder()
{
    return KV_BINDING(int32_t(CanvasObj), "KavelEngine.Canvas::get_renderOrder()")(ToBinding(this));
}
bool Canvas::get_overrideSorting()
{
    return KV_BINDING(bool(CanvasObj), "KavelEngine.Canvas::get_overrideSorting()")(ToBinding(this));
}
void Canvas::set_overrideSorting(bool value)
{
    KV_BINDING(void(CanvasObj, bool), "KavelEngine.Canvas::set_overrideSorting(System.Boolean)")
    (ToBinding(this), value);
}
int32_t Canvas::get_sortingOrder()
{
    return KV_BINDING(int32_t(CanvasObj), "KavelEngine.Canvas::get_sortingOrder()")(ToBinding(this));
}
void Canvas::set_sortingOrder(int32_t value)
{
    // The int is passed on at full width with no range check. With the 16-bit storage the header
    // describes, a value outside -32768..32767 cannot come back unchanged from get_sortingOrder.
    KV_BINDING(void(CanvasObj, int32_t), "KavelEngine.Canvas::set_sortingOrder(System.Int32)")(ToBinding(this), value);
}
int32_t Canvas::get_sortingLayerID()
{
    return KV_BINDING(int32_t(CanvasObj), "KavelEngine.Canvas::get_sortingLayerID()")(ToBinding(this));
}
void Canvas::set_sortingLayerID(int32_t value)
{
    KV_BINDING(void(CanvasObj, int32_t), "KavelEngine.Canvas::set_sortingLayerID(System.Int32)")
    (ToBinding(this), value);
}
Ref<Canvas> Canvas::get_rootCanvas()
{
    return FromBinding<Canvas>(
        KV_BINDING(CanvasObj(CanvasObj), "KavelEngine.Canvas::get_rootCanvas()")(ToBinding(this)));
}
Ref<Material> Canvas::GetDefaultCanvasMaterial()
{
    // A static binding has no receiver, so its signature is empty and ToBinding is not used.
    return FromBinding<Material>(KV_BINDING(CanvasObj(), "KavelEngine.Canvas::GetDefaultCanvasMaterial()")());
}
Ref<Material> Canvas::GetETC1SupportedCanvasMaterial()
{
    return FromBinding<Material>(KV_BINDING(CanvasObj(), "KavelEngine.Canvas::GetETC1SupportedCanvasMaterial()")());
}

// Reuses the argument-free EventAction dispatch on this delegate instead of walking the handlers
// itself. An exception from a handler is not caught here, so it reaches the caller of Invoke.
void Canvas::WillRenderHandler::Invoke()
{
    EventAction<>::InvokeAll(this);
}

namespace
{
// Combine and Remove return the general delegate type, so both event accessors pass their result
// through here before storing it in the typed static field.
Canvas::WillRenderHandler* AsWillRenderHandler(srt::Delegate* combined)
{
    // Null is let through because it stands for an empty handler list, which is also the field's
    // initial value. A delegate of another class raises before the cast below, which does no
    // run-time check of its own.
    if (combined != nullptr && !srt::ObjectIsInstanceOf(combined, srt::ClassOf<Canvas::WillRenderHandler>()))
        srt::RaiseInvalidCast("Specified cast is not valid.");
    return static_cast<Canvas::WillRenderHandler*>(combined);
}
} // namespace

// Subscribing stores a new combined delegate in the static field. The check runs before the
// assignment, so when it raises, the handlers registered earlier stay in place. The field is
// shared by all canvases: a handler is not tied to one canvas and receives none as an argument.
void Canvas::add_willRenderHandlers(WillRenderHandler* handler)
{
    willRenderHandlers = AsWillRenderHandler(srt::Delegate::Combine(willRenderHandlers, handler));
}

// Mirrors the add accessor. Taking out the last handler must leave null in the field, since null
// is what SendWillRenderCanvases tests for.
void Canvas::remove_willRenderHandlers(WillRenderHandler* handler)
{
    willRenderHandlers = AsWillRenderHandler(srt::Delegate::Remove(willRenderHandlers, handler));
}

// Besides the engine's per-frame call, ForceWillRender and ForceUpdateCanvases end here too, so
// handlers can run several times in one frame and have to tolerate that. There is no re-entry
// guard: a handler that forces an update without a condition of its own would call itself again
// without end.
void Canvas::SendWillRenderCanvases()
{
    // The field is read once into a local, so the null test and the call use the same delegate
    // even if a handler subscribes or unsubscribes meanwhile. Such a change is stored in the field
    // and is picked up by the next send.
    if (WillRenderHandler* handlers = willRenderHandlers)
        handlers->Invoke();
}

// ---- CanvasGroup ----------------------------------------------------------------------------

float CanvasGroup::get_alpha()
{
    return KV_BINDING(float(CanvasObj), "KavelEngine.CanvasGroup::get_alpha()")(ToBinding(this));
}
void CanvasGroup::set_alpha(float value)
{
    // The alpha is passed on as given; it is not clamped to 0..1 on this side.
    KV_BINDING(void(CanvasObj, float), "KavelEngine.CanvasGroup::set_alpha(System.Single)")(ToBinding(this), value);
}
bool CanvasGroup::get_interactable()
{
    return KV_BINDING(bool(CanvasObj), "KavelEngine.CanvasGroup::get_interactable()")(ToBinding(this));
}
bool CanvasGroup::get_blocksRaycasts()
{
    return KV_BINDING(bool(CanvasObj), "KavelEngine.CanvasGroup::get_blocksRaycasts()")(ToBinding(this));
}
bool CanvasGroup::get_ignoreParentGroups()
{
    return KV_BINDING(bool(CanvasObj), "KavelEngine.CanvasGroup::get_ignoreParentGroups()")(ToBinding(this));
}
// The parameters are unnamed because the answer does not depend on them. IsRaycastLocationValid
// forwards here, so each raycast question costs one engine read of the flag; alpha, interactable
// and ignoreParentGroups are not consulted.
bool CanvasGroup::AcceptsRaycast(Vector2, Camera*)
{
    return get_blocksRaycasts();
}

// ---- CanvasRenderer -------------------------------------------------------------------------

void CanvasRenderer::INTERNAL_CALL_SetColor(CanvasRenderer* self, Color& color)
{
    // This binding is static with the renderer as an explicit first parameter, so unlike the
    // instance bindings its name lists KavelEngine.CanvasRenderer. The color goes by address, and
    // SetColor passes the address of its own by-value parameter, so the pointer is valid only for
    // the duration of the call.
    KV_BINDING(void(CanvasObj, const ColorRGBA*),
               "KavelEngine.CanvasRenderer::INTERNAL_CALL_SetColor(KavelEngine.CanvasRenderer,KavelEngine.Color&)")
    (ToBinding(self), &ToBindingRecord<const ColorRGBA>(color));
}
void CanvasRenderer::INTERNAL_CALL_GetColor(CanvasRenderer* self, Color& value)
{
    // The record is not const here: the engine writes its answer straight into the caller's Color.
    KV_BINDING(void(CanvasObj, ColorRGBA*),
               "KavelEngine.CanvasRenderer::INTERNAL_CALL_GetColor(KavelEngine.CanvasRenderer,KavelEngine.Color&)")
    (ToBinding(self), &ToBindingRecord<ColorRGBA>(value));
}
void CanvasRenderer::INTERNAL_CALL_EnableRectClipping(CanvasRenderer* self, Rect& rect)
{
    // Same form as SetColor: the rect is read through its address, which in EnableRectClipping
    // belongs to a parameter that ends with the call.
    KV_BINDING(void(CanvasObj, const Rectf*),
               "KavelEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping(KavelEngine.CanvasRenderer,"
               "KavelEngine.Rect&)")
    (ToBinding(self), &ToBindingRecord<const Rectf>(rect));
}
void CanvasRenderer::DisableRectClipping()
{
    // With no struct to pass by address, turning clipping off can be a plain instance binding,
    // without an INTERNAL_CALL form.
    KV_BINDING(void(CanvasObj), "KavelEngine.CanvasRenderer::DisableRectClipping()")(ToBinding(this));
}
void CanvasRenderer::set_hasPopInstruction(bool value)
{
    KV_BINDING(void(CanvasObj, bool), "KavelEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)")
    (ToBinding(this), value);
}
int32_t CanvasRenderer::get_materialCount()
{
    return KV_BINDING(int32_t(CanvasObj), "KavelEngine.CanvasRenderer::get_materialCount()")(ToBinding(this));
}
void CanvasRenderer::set_materialCount(int32_t value)
{
    KV_BINDING(void(CanvasObj, int32_t), "KavelEngine.CanvasRenderer::set_materialCount(System.Int32)")
    (ToBinding(this), value);
}
void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    // The index is not checked on this side. A caller should first have made the slot with
    // set_materialCount, as the overload taking a texture does for slot 0.
    KV_BINDING(void(CanvasObj, CanvasObj, int32_t),
               "KavelEngine.CanvasRenderer::SetMaterial(KavelEngine.Material,System.Int32)")
    (ToBinding(this), ToBinding(material), index);
}
void CanvasRenderer::set_popMaterialCount(int32_t value)
{
    KV_BINDING(void(CanvasObj, int32_t), "KavelEngine.CanvasRenderer::set_popMaterialCount(System.Int32)")
    (ToBinding(this), value);
}
void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    // Pop materials have a count of their own, set by set_popMaterialCount; changing materialCount
    // through this class's methods does not go through that binding.
    KV_BINDING(void(CanvasObj, CanvasObj, int32_t),
               "KavelEngine.CanvasRenderer::SetPopMaterial(KavelEngine.Material,System.Int32)")
    (ToBinding(this), ToBinding(material), index);
}
void CanvasRenderer::SetTexture(Texture* texture)
{
    KV_BINDING(void(CanvasObj, CanvasObj), "KavelEngine.CanvasRenderer::SetTexture(KavelEngine.Texture)")
    (ToBinding(this), ToBinding(texture));
}
void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    KV_BINDING(void(CanvasObj, CanvasObj), "KavelEngine.CanvasRenderer::SetAlphaTexture(KavelEngine.Texture)")
    (ToBinding(this), ToBinding(texture));
}
void CanvasRenderer::SetMesh(Mesh* mesh)
{
    KV_BINDING(void(CanvasObj, CanvasObj), "KavelEngine.CanvasRenderer::SetMesh(KavelEngine.Mesh)")
    (ToBinding(this), ToBinding(mesh));
}
void CanvasRenderer::Clear()
{
    KV_BINDING(void(CanvasObj), "KavelEngine.CanvasRenderer::Clear()")(ToBinding(this));
}
bool CanvasRenderer::get_cull()
{
    return KV_BINDING(bool(CanvasObj), "KavelEngine.CanvasRenderer::get_cull()")(ToBinding(this));
}
void CanvasRenderer::set_cull(bool value)
{
    KV_BINDING(void(CanvasObj, bool), "KavelEngine.CanvasRenderer::set_cull(System.Boolean)")(ToBinding(this), value);
}
int32_t CanvasRenderer::get_absoluteDepth()
{
    return KV_BINDING(int32_t(CanvasObj), "KavelEngine.CanvasRenderer::get_absoluteDepth()")(ToBinding(this));
}
bool CanvasRenderer::get_hasMoved()
{
    return KV_BINDING(bool(CanvasObj), "KavelEngine.CanvasRenderer::get_hasMoved()")(ToBinding(this));
}
// The lists travel as plain objects, so neither their element types nor their order is checked by
// the compiler: swapping uv0S and uv1S, or positions and normals, would still build. The typed
// SplitUIVertexStreams overloads are what pin each list to its element type.
void CanvasRenderer::SplitUIVertexStreamsInternal(srt::Object* verts, srt::Object* positions, srt::Object* colors,
                                                  srt::Object* uv0S, srt::Object* uv1S, srt::Object* normals,
                                                  srt::Object* tangents)
{
    KV_BINDING(CanvasStreamSplit,
               "KavelEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,System.Object,"
               "System.Object,System.Object,System.Object,System.Object)")
    (ToBinding(verts), ToBinding(positions), ToBinding(colors), ToBinding(uv0S), ToBinding(uv1S), ToBinding(normals),
     ToBinding(tangents));
}
// Indices have a separate binding, which lets the seven-list overload split the vertex channels
// without supplying an index list.
void CanvasRenderer::SplitIndiciesStreamsInternal(srt::Object* verts, srt::Object* indicies)
{
    KV_BINDING(void(CanvasObj, CanvasObj),
               "KavelEngine.CanvasRenderer::SplitIndiciesStreamsInternal(System.Object,System.Object)")
    (ToBinding(verts), ToBinding(indicies));
}
// Building the vertex list takes the indices in the same call, unlike splitting, which needs a
// second one.
void CanvasRenderer::CreateUIVertexStreamInternal(srt::Object* verts, srt::Object* positions, srt::Object* colors,
                                                  srt::Object* uv0S, srt::Object* uv1S, srt::Object* normals,
                                                  srt::Object* tangents, srt::Object* indicies)
{
    KV_BINDING(CanvasStreamCreate,
               "KavelEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,System.Object,"
               "System.Object,System.Object,System.Object,System.Object,System.Object)")
    (ToBinding(verts), ToBinding(positions), ToBinding(colors), ToBinding(uv0S), ToBinding(uv1S), ToBinding(normals),
     ToBinding(tangents), ToBinding(indicies));
}

Color CanvasRenderer::GetColor()
{
    // The engine fills this local through the reference, and the caller then gets a copy. The
    // braces give every channel a defined value before the call.
    Color value{};
    INTERNAL_CALL_GetColor(this, value);
    return value;
}

// Shortcut for a graphic with one material. The order matters: the slot has to exist before a
// material is put in it. The alpha texture and the pop materials are left as they were.
void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    // The count only ever grows here: 0 becomes 1, while 3 is written back as 3, so materials in
    // slots 1 and 2 are not dropped.
    set_materialCount(std::max(1, get_materialCount()));
    // The literal 0 is an int and therefore picks the index overload. Writing nullptr instead
    // would select the texture overload, which is this method, and recurse without end.
    SetMaterial(material, 0);
    SetTexture(texture);
}

// Makes two engine passes over the same vertex list: first the seven channels, then the indices.
// The vertices must not change in between if the two results are to belong together.
void CanvasRenderer::SplitUIVertexStreams(srt::List<UIVertex>* verts, srt::List<Vector3>* positions,
                                          srt::List<Color32>* colors, srt::List<Vector2>* uv0S,
                                          srt::List<Vector2>* uv1S, srt::List<Vector3>* normals,
                                          srt::List<Vector4>* tangents, srt::List<int32_t>* indicies)
{
    SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, normals, tangents);
    SplitIndiciesStreamsInternal(verts, indicies);
}

// Same as the overload above without the index pass; use it when the caller has no need of
// indices.
void CanvasRenderer::SplitUIVertexStreams(srt::List<UIVertex>* verts, srt::List<Vector3>* positions,
                                          srt::List<Color32>* colors, srt::List<Vector2>* uv0S,
                                          srt::List<Vector2>* uv1S, srt::List<Vector3>* normals,
                                          srt::List<Vector4>* tangents)
{
    SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, normals, tangents);
}

// The inverse direction: the channel lists and indices are the sources and verts is the list to be
// built. The typed parameters guard the untyped binding behind it.
void CanvasRenderer::CreateUIVertexStream(srt::List<UIVertex>* verts, srt::List<Vector3>* positions,
                                          srt::List<Color32>* colors, srt::List<Vector2>* uv0S,
                                          srt::List<Vector2>* uv1S, srt::List<Vector3>* normals,
                                          srt::List<Vector4>* tangents, srt::List<int32_t>* indicies)
{
    CreateUIVertexStreamInternal(verts, positions, colors, uv0S, uv1S, normals, tangents, indicies);
}

// ---- Registration ---------------------------------------------------------------------------

Color32 UIVertex::s_DefaultColor{255, 255, 255, 255};
Vector4 UIVertex::s_DefaultTangent{1.0f, 0.0f, 0.0f, -1.0f};
// The values follow the field order: position, normal, color, uv0, uv1, tangent. Color and tangent
// are repeated as literals rather than read from the two defaults above, so a change to a default
// has to be made here too. The object is not const, and a write to it affects every later use as a
// template.
UIVertex UIVertex::simpleVert{Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, -1.0f}, Color32{255, 255, 255, 255},
                              Vector2{0.0f, 0.0f},       Vector2{0.0f, 0.0f},        Vector4{1.0f, 0.0f, 0.0f, -1.0f}};

void UIVertex::RegisterClass(srt::ClassBuilder<UIVertex>& c)
{
    // Marks the struct as serializable for the script runtime. Each name below is paired with a
    // member pointer, so the string and the member should be renamed together.
    c.flags(srt::TypeSerializable);
    c.field<&UIVertex::position>("position");
    c.field<&UIVertex::normal>("normal");
    c.field<&UIVertex::color>("color");
    c.field<&UIVertex::uv0>("uv0");
    c.field<&UIVertex::uv1>("uv1");
    c.field<&UIVertex::tangent>("tangent");
    // The two defaults are registered as private, while simpleVert below carries no such flag.
    c.static_field<&UIVertex::s_DefaultColor>("s_DefaultColor", srt::Private);
    c.static_field<&UIVertex::s_DefaultTangent>("s_DefaultTangent", srt::Private);
    c.static_field<&UIVertex::simpleVert>("simpleVert");
}

void Canvas::WillRenderHandler::RegisterClass(srt::ClassBuilder<WillRenderHandler>& c)
{
    // The base class matters beyond Invoke: this is the class that AsWillRenderHandler tests a
    // combined delegate against.
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&WillRenderHandler::Invoke>("Invoke");
}

void Canvas::RegisterClass(srt::ClassBuilder<Canvas>& c)
{
    // Static methods pass their flags explicitly, so Public is spelled out along with
    // MethodStatic; the instance methods below give no flags.
    constexpr uint32_t kStatic = srt::Public | srt::MethodStatic;
    c.extends<Behaviour>();
    // Registered as private, so that scripts subscribe through the add and remove methods, where
    // the delegate type is checked.
    c.static_field<&Canvas::willRenderHandlers>("willRenderHandlers", srt::Private);
    c.method<&Canvas::get_renderMode>("get_renderMode");
    c.method<&Canvas::get_isRootCanvas>("get_isRootCanvas");
    c.method<&Canvas::get_worldCamera>("get_worldCamera");
    c.method<&Canvas::get_scaleFactor>("get_scaleFactor");
    c.method<&Canvas::set_scaleFactor>("set_scaleFactor");
    c.method<&Canvas::get_referencePixelsPerUnit>("get_referencePixelsPerUnit");
    c.method<&Canvas::set_referencePixelsPerUnit>("set_referencePixelsPerUnit");
    c.method<&Canvas::get_pixelPerfect>("get_pixelPerfect");
    c.method<&Canvas::get_renderOrder>("get_renderOrder");
    c.method<&Canvas::get_overrideSorting>("get_overrideSorting");
    c.method<&Canvas::set_overrideSorting>("set_overrideSorting");
    c.method<&Canvas::get_sortingOrder>("get_sortingOrder");
    c.method<&Canvas::set_sortingOrder>("set_sortingOrder");
    c.method<&Canvas::get_sortingLayerID>("get_sortingLayerID");
    c.method<&Canvas::set_sortingLayerID>("set_sortingLayerID");
    c.method<&Canvas::get_rootCanvas>("get_rootCanvas");
    c.method<&Canvas::GetDefaultCanvasMaterial>("GetDefaultCanvasMaterial", kStatic);
    c.method<&Canvas::GetETC1SupportedCanvasMaterial>("GetETC1SupportedCanvasMaterial", kStatic);
    c.method<&Canvas::add_willRenderHandlers>("add_willRenderHandlers", kStatic);
    c.method<&Canvas::remove_willRenderHandlers>("remove_willRenderHandlers", kStatic);
    // The second name of the same event: both pairs of accessors work on the one handler list, so
    // a handler added under one name can be removed under the other.
    c.method<&Canvas::add_willRenderCanvases>("add_willRenderCanvases", kStatic);
    c.method<&Canvas::remove_willRenderCanvases>("remove_willRenderCanvases", kStatic);
    // The engine finds this method by its name, so the string must not change even if the C++
    // method is renamed.
    c.method<&Canvas::SendWillRenderCanvases>("SendWillRenderCanvases", kStatic);
    c.method<&Canvas::ForceWillRender>("ForceWillRender", kStatic);
    c.method<&Canvas::ForceUpdateCanvases>("ForceUpdateCanvases", kStatic);
}

void ICanvasRaycastFilter::RegisterClass(srt::ClassBuilder<ICanvasRaycastFilter>& c)
{
    // An interface method has no body to take a signature from, so the signature is written out
    // here. It has to match the one in KV_INTERFACE_METHOD and in CanvasGroup's method of the same
    // name.
    c.abstract_method<bool(Vector2, Camera*)>("IsRaycastLocationValid");
}

void CanvasGroup::RegisterClass(srt::ClassBuilder<CanvasGroup>& c)
{
    c.extends<Behaviour>();
    c.implements<ICanvasRaycastFilter>();
    c.method<&CanvasGroup::get_alpha>("get_alpha");
    c.method<&CanvasGroup::set_alpha>("set_alpha");
    c.method<&CanvasGroup::get_interactable>("get_interactable");
    c.method<&CanvasGroup::get_blocksRaycasts>("get_blocksRaycasts");
    c.method<&CanvasGroup::get_ignoreParentGroups>("get_ignoreParentGroups");
    c.method<&CanvasGroup::AcceptsRaycast>("AcceptsRaycast");
    // This is the method that fulfils the ICanvasRaycastFilter contract declared above, so its
    // name and parameters must stay those of the interface. AcceptsRaycast is registered beside it
    // as an ordinary method.
    c.method<&CanvasGroup::IsRaycastLocationValid>("IsRaycastLocationValid");
}

void CanvasRenderer::RegisterClass(srt::ClassBuilder<CanvasRenderer>& c)
{
    // The Lists8 and Lists7 aliases below name the two SplitUIVertexStreams signatures. The method
    // name alone denotes an overload set, so a cast is needed to choose which function is
    // registered.
    constexpr uint32_t kStatic = srt::Public | srt::MethodStatic;
    using Lists8 = void (*)(srt::List<UIVertex>*, srt::List<Vector3>*, srt::List<Color32>*, srt::List<Vector2>*,
                            srt::List<Vector2>*, srt::List<Vector3>*, srt::List<Vector4>*, srt::List<int32_t>*);
    using Lists7 = void (*)(srt::List<UIVertex>*, srt::List<Vector3>*, srt::List<Color32>*, srt::List<Vector2>*,
                            srt::List<Vector2>*, srt::List<Vector3>*, srt::List<Vector4>*);
    c.extends<Component>();
    // The raw bindings are registered as private; scripts are given SetColor, GetColor and
    // EnableRectClipping, which take or return the structs by value.
    c.method<&CanvasRenderer::INTERNAL_CALL_SetColor>("INTERNAL_CALL_SetColor", srt::Private | srt::MethodStatic);
    c.method<&CanvasRenderer::INTERNAL_CALL_GetColor>("INTERNAL_CALL_GetColor", srt::Private | srt::MethodStatic);
    c.method<&CanvasRenderer::INTERNAL_CALL_EnableRectClipping>("INTERNAL_CALL_EnableRectClipping",
                                                                srt::Private | srt::MethodStatic);
    c.method<&CanvasRenderer::SetColor>("SetColor");
    c.method<&CanvasRenderer::GetColor>("GetColor");
    c.method<&CanvasRenderer::EnableRectClipping>("EnableRectClipping");
    c.method<&CanvasRenderer::DisableRectClipping>("DisableRectClipping");
    c.method<&CanvasRenderer::set_hasPopInstruction>("set_hasPopInstruction");
    c.method<&CanvasRenderer::get_materialCount>("get_materialCount");
    c.method<&CanvasRenderer::set_materialCount>("set_materialCount");
    // Both SetMaterial overloads are registered under one name and differ only in their second
    // parameter, an index here and a texture in the next call.
    c.method<static_cast<void (CanvasRenderer::*)(Material*, int32_t)>(&CanvasRenderer::SetMaterial)>(
        "SetMaterial");
    c.method<static_cast<void (CanvasRenderer::*)(Material*, Texture*)>(&CanvasRenderer::SetMaterial)>(
        "SetMaterial");
    c.method<&CanvasRenderer::set_popMaterialCount>("set_popMaterialCount");
    c.method<&CanvasRenderer::SetPopMaterial>("SetPopMaterial");
    c.method<&CanvasRenderer::SetTexture>("SetTexture");
    c.method<&CanvasRenderer::SetAlphaTexture>("SetAlphaTexture");
    c.method<&CanvasRenderer::SetMesh>("SetMesh");
    c.method<&CanvasRenderer::Clear>("Clear");
    c.method<&CanvasRenderer::get_cull>("get_cull");
    c.method<&CanvasRenderer::set_cull>("set_cull");
    c.method<&CanvasRenderer::get_absoluteDepth>("get_absoluteDepth");
    c.method<&CanvasRenderer::get_hasMoved>("get_hasMoved");
    // Private like the color calls, because these take untyped lists; the public stream methods
    // further down accept only lists of the right element types.
    c.method<&CanvasRenderer::SplitUIVertexStreamsInternal>("SplitUIVertexStreamsInternal",
                                                            srt::Private | srt::MethodStatic);
    c.method<&CanvasRenderer::SplitIndiciesStreamsInternal>("SplitIndiciesStreamsInternal",
                                                            srt::Private | srt::MethodStatic);
    c.method<&CanvasRenderer::CreateUIVertexStreamInternal>("CreateUIVertexStreamInternal",
                                                            srt::Private | srt::MethodStatic);
    c.method<static_cast<Lists8>(&CanvasRenderer::SplitUIVertexStreams)>("SplitUIVertexStreams", kStatic);
    c.method<static_cast<Lists7>(&CanvasRenderer::SplitUIVertexStreams)>("SplitUIVertexStreams", kStatic);
    c.method<&CanvasRenderer::CreateUIVertexStream>("CreateUIVertexStream", kStatic);
}
} // namespace KavelEngine

namespace kvapi
{
// A class needs a line here as well as its RegisterClass method to become part of the image. The
// nested handler is added with Canvas as its owner, right after Canvas itself. UIVertex also needs
// its list type added, since the stream methods take one.
void RegisterCanvasTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add<UIVertex>("KavelEngine", "UIVertex");
    image.add<Canvas>("KavelEngine", "Canvas");
    image.add_nested<Canvas, Canvas::WillRenderHandler>("WillRenderHandler");
    image.add<ICanvasRaycastFilter>("KavelEngine", "ICanvasRaycastFilter");
    image.add<CanvasGroup>("KavelEngine", "CanvasGroup");
    image.add<CanvasRenderer>("KavelEngine", "CanvasRenderer");
    // The channel lists (of Vector2, Vector3, Vector4, Color32 and int) are
    // the mesh API's.
    image.add_generic<srt::List<UIVertex>>();
}
} // namespace kvapi
