/*
 * Fakes what masking and clipping need from the engine: materials with properties, float values
 * and keywords, object destruction, and the clip and pop settings of canvas renderers. Bindings
 * record into the state behind UiMasks, keyed by the wrapped object, and tests read it back from
 * there. Names, nodes and cull flags live in the engine fake's Ui() instead, so the two states are
 * used side by side. A usual run calls StartUiMaskFakes, makes materials with UiMakeUIMaterial,
 * lets the toolkit work on them and checks values with UiMaterialValue.
 */
#include "UIToolkit/Tests/UIMaskFakes.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/UI/Canvas.h"
#include "UIToolkit/Tests/UIFakeEngine.h"

struct Rectf;
struct Vector3f;

namespace uitest
{
namespace
{
using kvapi::FromBinding;
using namespace KavelEngine;

// Grows but is not cleared between tests, because an id handed out earlier must go on naming the
// same property.
std::vector<std::string> g_PropertyNames; // an id is an index

// Looks the name up before adding it, so equal names share an id: asking for two new names on an
// empty table gives 0 and 1, and asking for the first again gives 0.
int32_t FakePropertyToID(ScriptingObject* name)
{
    const std::string text = srt::StringToUTF8(FromBinding<srt::String>(name));
    for (size_t i = 0; i < g_PropertyNames.size(); ++i)
        if (g_PropertyNames[i] == text)
            return static_cast<int32_t>(i);
    g_PropertyNames.push_back(text);
    return static_cast<int32_t>(g_PropertyNames.size() - 1);
}
void FakeCreateWithMaterial(ScriptingObject* self, ScriptingObject* source)
{
    auto* material = FromBinding<Material>(self);
    material->m_NativePtr.value = reinterpret_cast<intptr_t>(UiNative());
    // The tables below hold the material by raw pointer, so a GC handle keeps it alive.
    UiKeep(material);
    // A copy by value: properties, values and keywords start out equal to the source's, and later
    // changes to either material do not reach the other.
    UiMaterialState copy = UiMasks().materials[FromBinding(source)];
    // Replaces the source that was copied along, so for a copy of a copy this names the material
    // it was made from directly, not the first one.
    copy.source = FromBinding(source);
    UiMasks().materials[material] = copy;
    Ui().names[material] = "copy";
}
bool FakeHasProperty(ScriptingObject* self, int32_t id)
{
    // An id that FakePropertyToID did not give out makes at() throw; a negative one does too,
    // since the cast turns it into a huge index.
    return UiMasks().materials[FromBinding(self)].properties.count(g_PropertyNames.at(static_cast<size_t>(id))) != 0;
}
void FakeSetFloat(ScriptingObject* self, int32_t id, float value)
{
    // Stored by name, which is how UiMaterialValue looks it up. The write goes in whether or not
    // the material lists the property.
    UiMasks().materials[FromBinding(self)].values[g_PropertyNames.at(static_cast<size_t>(id))] = value;
}
void FakeEnableKeyword(ScriptingObject* self, ScriptingObject* keyword)
{
    UiMasks().materials[FromBinding(self)].keywords.insert(srt::StringToUTF8(FromBinding<srt::String>(keyword)));
}
void FakeDisableKeyword(ScriptingObject* self, ScriptingObject* keyword)
{
    UiMasks().materials[FromBinding(self)].keywords.erase(srt::StringToUTF8(FromBinding<srt::String>(keyword)));
}
// The delay is ignored and destruction takes effect within the call, so a test need not advance
// time. Clearing the native pointer leaves the wrapper without an engine object.
void FakeDestroy(ScriptingObject* object, float)
{
    UiMasks().destroyed.push_back(FromBinding(object));
    UiDestroyObject(FromBinding(object));
    FromBinding<KavelEngine::Object>(object)->m_NativePtr.value = 0;
}
void FakeDestroyImmediate(ScriptingObject* object, bool)
{
    FakeDestroy(object, 0.0f);
}
bool FakeIsEditor()
{
    return UiMasks().isEditor;
}
UiClipState& ClipOf(ScriptingObject* renderer)
{
    return UiMasks().renderers[FromBinding(renderer)];
}
void FakeSetPopInstruction(ScriptingObject* r, bool value)
{
    ClipOf(r).hasPopInstruction = value;
}
void FakeSetPopCount(ScriptingObject* r, int32_t value)
{
    ClipOf(r).popMaterialCount = value;
}
// The slot index is dropped, so the material set last is the one a test sees.
void FakeSetPopMaterial(ScriptingObject* r, ScriptingObject* material, int32_t)
{
    ClipOf(r).popMaterial = FromBinding(material);
}
void FakeSetCull(ScriptingObject* r, bool value)
{
    // Cull belongs to the engine fake's renderer table, not to ClipOf, so StartUiMaskFakes does
    // not reset it.
    Ui().renderers[FromBinding(r)].cull = value;
}
bool FakeHasMoved(ScriptingObject* r)
{
    return ClipOf(r).hasMoved;
}
void FakeEnableClipping(ScriptingObject* r, const Rectf* rect)
{
    UiClipState& s = ClipOf(r);
    s.clipping = true;
    s.clipRect = *reinterpret_cast<const Rect*>(rect);
    // Counts enabling and disabling together: enable, enable, disable leaves clipCalls at 3 with
    // clipping false and clipRect still holding the second rectangle.
    ++s.clipCalls;
}
void FakeDisableClipping(ScriptingObject* r)
{
    UiClipState& s = ClipOf(r);
    s.clipping = false;
    ++s.clipCalls;
}
// The outermost canvas at or above the canvas.
ScriptingObject* FakeRootCanvas(ScriptingObject* canvas)
{
    srt::Object* root = FromBinding(canvas);
    // Climbs to the top without stopping at the first match, so each canvas found higher up
    // replaces the last. With canvases on a node and its grandparent the grandparent's is
    // returned; with none above, the canvas itself. A canvas missing from nodeOf makes at() throw.
    for (UiNode* at = Ui().nodeOf.at(root); at != nullptr; at = at->parent)
        for (Component* c : at->components)
            if (srt::ObjectIsInstanceOf(c, srt::ClassOf<Canvas>()))
                root = c;
    return kvapi::ToBinding(root);
}
} // namespace

UiMaskFakeState& UiMasks()
{
    static UiMaskFakeState state;
    return state;
}

void StartUiMaskFakes()
{
    static const bool registered = []
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall("KavelEngine.Shader::PropertyToID(System.String)", &FakePropertyToID);
        RegisterInternalCall("KavelEngine.Material::Internal_CreateWithMaterial(KavelEngine.Material,"
                             "KavelEngine.Material)",
                             &FakeCreateWithMaterial);
        RegisterInternalCall("KavelEngine.Material::HasProperty(System.Int32)", &FakeHasProperty);
        RegisterInternalCall("KavelEngine.Material::SetFloat(System.Int32,System.Single)", &FakeSetFloat);
        RegisterInternalCall("KavelEngine.Material::EnableKeyword(System.String)", &FakeEnableKeyword);
        RegisterInternalCall("KavelEngine.Material::DisableKeyword(System.String)", &FakeDisableKeyword);
        RegisterInternalCall("KavelEngine.Object::Destroy(KavelEngine.Object,System.Single)", &FakeDestroy);
        RegisterInternalCall("KavelEngine.Object::DestroyImmediate(KavelEngine.Object,System.Boolean)",
                             &FakeDestroyImmediate);
        RegisterInternalCall("KavelEngine.Application::get_isEditor()", &FakeIsEditor);
        RegisterInternalCall("KavelEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)",
                             &FakeSetPopInstruction);
        RegisterInternalCall("KavelEngine.CanvasRenderer::set_popMaterialCount(System.Int32)", &FakeSetPopCount);
        RegisterInternalCall("KavelEngine.CanvasRenderer::SetPopMaterial(KavelEngine.Material,System.Int32)",
                             &FakeSetPopMaterial);
        RegisterInternalCall("KavelEngine.CanvasRenderer::set_cull(System.Boolean)", &FakeSetCull);
        RegisterInternalCall("KavelEngine.CanvasRenderer::get_hasMoved()", &FakeHasMoved);
        RegisterInternalCall("KavelEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping(KavelEngine."
                             "CanvasRenderer,KavelEngine.Rect&)",
                             &FakeEnableClipping);
        RegisterInternalCall("KavelEngine.CanvasRenderer::DisableRectClipping()", &FakeDisableClipping);
        RegisterInternalCall("KavelEngine.Canvas::get_rootCanvas()", &FakeRootCanvas);
        return true;
    }();
    (void)registered;
    // Repeated on every call so that tests start without old renderer state or destroyed entries.
    // Materials and property ids stay, so materials made earlier remain usable.
    UiMasks().renderers.clear();
    UiMasks().destroyed.clear();
    UiMasks().isEditor = false;
}

srt::Object* UiMakeUIMaterial(const char* name, bool stencilProperties)
{
    auto* material = UiKeep(scriptapi_test::NewWrapper<Material>(UiNative()));
    Ui().names[material] = name;
    UiMaterialState state;
    // Without these the set stays empty and HasProperty answers false for every known id, which
    // gives a test a material that has no stencil support.
    if (stencilProperties)
        state.properties = {"_UIStencilRef",   "_UIStencilOp",  "_UIStencilFunc", "_UIStencilRead",
                            "_UIStencilWrite", "_UIColorWrite", "_UIAlphaClipOn"};
    UiMasks().materials[material] = state;
    return material;
}

// Returns -1 for a property that was not written, so a test cannot tell that case from a written
// -1. Listing a property in UiMakeUIMaterial does not give it a value.
float UiMaterialValue(srt::Object* material, const char* property)
{
    auto& values = UiMasks().materials[material].values;
    auto found = values.find(property);
    return found != values.end() ? found->second : -1.0f;
}
} // namespace uitest
