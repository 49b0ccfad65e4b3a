// The engine side of KavelEngine.Canvas, KavelEngine.CanvasGroup and
// KavelEngine.CanvasRenderer. Every instance member resolves its receiver
// first (a null or dead one raises); object arguments may be null.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIInstall.h"

namespace
{
// Looks the script object up by T's class ID, and that type check is what makes the static_cast
// valid. The result is dereferenced at once with no null test, so the code depends on a failed
// lookup raising instead of returning null.
template <class T> T& Receiver(ScriptingObjectPtr self)
{
    return static_cast<T&>(*GetEngineObjectOfClassOrRaise(self, T::kClassID));
}

// --- Canvas ---------------------------------------------------------------------
int32_t Canvas_get_renderMode(ScriptingObjectPtr self)
{
    // The native enum converts implicitly to int32_t, so script receives the enumerator's number
    // and must number its own enum the same way.
    return Receiver<UI::Canvas>(self).GetRenderMode();
}
bool Canvas_get_isRootCanvas(ScriptingObjectPtr self)
{
    return Receiver<UI::Canvas>(self).IsRootCanvas();
}
// Engine objects reach script as wrappers, not as raw pointers. The root canvas and the two
// default materials below take the same route through GetOrCreateScriptingWrapper.
ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(Receiver<UI::Canvas>(self).GetWorldCamera());
}
float Canvas_get_scaleFactor(ScriptingObjectPtr self)
{
    return Receiver<UI::Canvas>(self).GetScaleFactor();
}
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value)
{
    // The number is forwarded as given. This layer applies no range check, so any limit on the
    // scale has to come from SetScaleFactor.
    Receiver<UI::Canvas>(self).SetScaleFactor(value);
}
float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self)
{
    return Receiver<UI::Canvas>(self).GetReferencePixelsPerUnit();
}
void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    Receiver<UI::Canvas>(self).SetReferencePixelsPerUnit(value);
}
bool Canvas_get_pixelPerfect(ScriptingObjectPtr self)
{
    return Receiver<UI::Canvas>(self).GetPixelPerfect();
}
// Reads a different accessor from sortingOrder below, and is registered for reading only, while
// sortingOrder can also be set.
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    return Receiver<UI::Canvas>(self).GetRenderOrder();
}
bool Canvas_get_overrideSorting(ScriptingObjectPtr self)
{
    return Receiver<UI::Canvas>(self).GetOverrideSorting();
}
void Canvas_set_overrideSorting(ScriptingObjectPtr self, bool value)
{
    Receiver<UI::Canvas>(self).SetOverrideSorting(value);
}
int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self)
{
    return Receiver<UI::Canvas>(self).GetSortingOrder();
}
// Script passes 32 bits, but CanvasSortingKey narrows the canvas's order to int16_t when it builds
// the key for camera rendering. Orders from -32768 to 32767 pass through that step unchanged.
void Canvas_set_sortingOrder(ScriptingObjectPtr self, int32_t value)
{
    Receiver<UI::Canvas>(self).SetSortingOrder(value);
}
// The ID is not what the drawing code sorts by: CanvasSortingKey reads GetSortingLayerValue, a
// separate accessor. Comparing two IDs is therefore no way to tell which layer comes first.
int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self)
{
    return Receiver<UI::Canvas>(self).GetSortingLayerID();
}
void Canvas_set_sortingLayerID(ScriptingObjectPtr self, int32_t value)
{
    Receiver<UI::Canvas>(self).SetSortingLayerID(value);
}
// DrawOverlayCanvases uses the same GetRootCanvas to find the target display and dereferences the
// result directly, so a listed canvas is expected to have a root.
ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(Receiver<UI::Canvas>(self).GetRootCanvas());
}
// A static member, so there is no self to resolve and no receiver that could raise. The signature
// has to stay without a parameter, as does the ETC1 variant below.
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial()
{
    return GetOrCreateScriptingWrapper(UI::Canvas::GetDefaultCanvasMaterial());
}
ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial()
{
    return GetOrCreateScriptingWrapper(UI::Canvas::GetETC1SupportedCanvasMaterial());
}

// --- CanvasGroup ----------------------------------------------------------------
float CanvasGroup_get_alpha(ScriptingObjectPtr self)
{
    return Receiver<UI::CanvasGroup>(self).GetAlpha();
}
// A value such as 1.5 reaches SetAlpha unchanged, since nothing is clamped at this layer.
void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value)
{
    Receiver<UI::CanvasGroup>(self).SetAlpha(value);
}
bool CanvasGroup_get_interactable(ScriptingObjectPtr self)
{
    return Receiver<UI::CanvasGroup>(self).GetInteractable();
}
bool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self)
{
    return Receiver<UI::CanvasGroup>(self).GetBlocksRaycasts();
}
bool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self)
{
    return Receiver<UI::CanvasGroup>(self).GetIgnoreParentGroups();
}

// --- CanvasRenderer -------------------------------------------------------------
using UI::CanvasRenderer;

// Structs cross the script boundary as pointers. The colour is read through the pointer without a
// null test, so the caller must pass the address of a live ColorRGBA with the native layout.
void CanvasRenderer_SetColor(ScriptingObjectPtr self, const ColorRGBA* color)
{
    Receiver<CanvasRenderer>(self).SetColor(*color);
}
// The result goes back through out instead of a return value. The receiver is resolved before the
// store, so when it raises, out keeps what it held.
void CanvasRenderer_GetColor(ScriptingObjectPtr self, ColorRGBA* out)
{
    *out = Receiver<CanvasRenderer>(self).GetColor();
}
// The rectangle follows the same pointer convention as SetColor: it must be non-null and is
// dereferenced during the call.
void CanvasRenderer_EnableRectClipping(ScriptingObjectPtr self, const Rectf* rect)
{
    Receiver<CanvasRenderer>(self).EnableRectClipping(*rect);
}
void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self)
{
    Receiver<CanvasRenderer>(self).DisableRectClipping();
}
void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, bool value)
{
    Receiver<CanvasRenderer>(self).SetHasPopInstruction(value);
}
int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self)
{
    return Receiver<CanvasRenderer>(self).GetMaterialCount();
}
// Sets how many material slots there are, while SetMaterial fills one slot by index. Neither
// function compares the index with the count here; both numbers go to the renderer as they came.
void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, int32_t count)
{
    Receiver<CanvasRenderer>(self).SetMaterialCount(count);
}
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    // Resolving the receiver in a statement of its own fixes the order: a bad receiver raises
    // before the material argument is looked at. The other setters that take an object follow the
    // same pattern.
    CanvasRenderer& renderer = Receiver<CanvasRenderer>(self);
    // OptionalArg lets a null material through as a null pointer where Receiver would raise, so
    // script can pass null to this slot.
    renderer.SetMaterial(OptionalArg<Material>(material), index);
}
void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, int32_t count)
{
    Receiver<CanvasRenderer>(self).SetPopMaterialCount(count);
}
// Pop materials have their own count and their own indices, so index 0 here and index 0 in
// SetMaterial address different entries.
void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    CanvasRenderer& renderer = Receiver<CanvasRenderer>(self);
    renderer.SetPopMaterial(OptionalArg<Material>(material), index);
}
void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    CanvasRenderer& renderer = Receiver<CanvasRenderer>(self);
    renderer.SetTexture(OptionalArg<Texture>(texture));
}
// Takes the base Texture class, as SetTexture does, and goes to a setter of its own, so changing
// one texture through script does not pass through the other's binding.
void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    CanvasRenderer& renderer = Receiver<CanvasRenderer>(self);
    renderer.SetAlphaTexture(OptionalArg<Texture>(texture));
}
void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    CanvasRenderer& renderer = Receiver<CanvasRenderer>(self);
    renderer.SetMesh(OptionalArg<Mesh>(mesh));
}
void CanvasRenderer_Clear(ScriptingObjectPtr self)
{
    Receiver<CanvasRenderer>(self).Clear();
}
bool CanvasRenderer_get_cull(ScriptingObjectPtr self)
{
    return Receiver<CanvasRenderer>(self).GetCull();
}
void CanvasRenderer_set_cull(ScriptingObjectPtr self, bool value)
{
    Receiver<CanvasRenderer>(self).SetCull(value);
}
int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self)
{
    return Receiver<CanvasRenderer>(self).GetAbsoluteDepth();
}
bool CanvasRenderer_get_hasMoved(ScriptingObjectPtr self)
{
    return Receiver<CanvasRenderer>(self).GetHasMoved();
}
} // namespace

// Each entry ties a managed name to a native function. The compiler cannot check the string
// against the function, so the name, the parameter order and the types must be kept in step with
// the managed declaration by hand.
void RegisterCanvasBindings()
{
    RegisterInternalCall("KavelEngine.Canvas::get_renderMode", &Canvas_get_renderMode);
    RegisterInternalCall("KavelEngine.Canvas::get_isRootCanvas", &Canvas_get_isRootCanvas);
    RegisterInternalCall("KavelEngine.Canvas::get_worldCamera", &Canvas_get_worldCamera);
    RegisterInternalCall("KavelEngine.Canvas::get_scaleFactor", &Canvas_get_scaleFactor);
    RegisterInternalCall("KavelEngine.Canvas::set_scaleFactor", &Canvas_set_scaleFactor);
    RegisterInternalCall("KavelEngine.Canvas::get_referencePixelsPerUnit", &Canvas_get_referencePixelsPerUnit);
    RegisterInternalCall("KavelEngine.Canvas::set_referencePixelsPerUnit", &Canvas_set_referencePixelsPerUnit);
    RegisterInternalCall("KavelEngine.Canvas::get_pixelPerfect", &Canvas_get_pixelPerfect);
    RegisterInternalCall("KavelEngine.Canvas::get_renderOrder", &Canvas_get_renderOrder);
    RegisterInternalCall("KavelEngine.Canvas::get_overrideSorting", &Canvas_get_overrideSorting);
    RegisterInternalCall("KavelEngine.Canvas::set_overrideSorting", &Canvas_set_overrideSorting);
    RegisterInternalCall("KavelEngine.Canvas::get_sortingOrder", &Canvas_get_sortingOrder);
    RegisterInternalCall("KavelEngine.Canvas::set_sortingOrder", &Canvas_set_sortingOrder);
    RegisterInternalCall("KavelEngine.Canvas::get_sortingLayerID", &Canvas_get_sortingLayerID);
    RegisterInternalCall("KavelEngine.Canvas::set_sortingLayerID", &Canvas_set_sortingLayerID);
    RegisterInternalCall("KavelEngine.Canvas::get_rootCanvas", &Canvas_get_rootCanvas);
    RegisterInternalCall("KavelEngine.Canvas::GetDefaultCanvasMaterial", &Canvas_GetDefaultCanvasMaterial);
    RegisterInternalCall("KavelEngine.Canvas::GetETC1SupportedCanvasMaterial", &Canvas_GetETC1SupportedCanvasMaterial);
}

// Alpha is the one group property with both a getter and a setter entry here; the other three are
// registered for reading.
void RegisterCanvasGroupBindings()
{
    RegisterInternalCall("KavelEngine.CanvasGroup::get_alpha", &CanvasGroup_get_alpha);
    RegisterInternalCall("KavelEngine.CanvasGroup::set_alpha", &CanvasGroup_set_alpha);
    RegisterInternalCall("KavelEngine.CanvasGroup::get_interactable", &CanvasGroup_get_interactable);
    RegisterInternalCall("KavelEngine.CanvasGroup::get_blocksRaycasts", &CanvasGroup_get_blocksRaycasts);
    RegisterInternalCall("KavelEngine.CanvasGroup::get_ignoreParentGroups", &CanvasGroup_get_ignoreParentGroups);
}

// The three entries whose names carry the INTERNAL_CALL_ prefix are the ones that pass a struct by
// pointer. The prefix is part of the registered name, so dropping it would register a different
// member.
void RegisterCanvasRendererBindings()
{
    RegisterInternalCall("KavelEngine.CanvasRenderer::INTERNAL_CALL_SetColor", &CanvasRenderer_SetColor);
    RegisterInternalCall("KavelEngine.CanvasRenderer::INTERNAL_CALL_GetColor", &CanvasRenderer_GetColor);
    RegisterInternalCall("KavelEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping",
                         &CanvasRenderer_EnableRectClipping);
    RegisterInternalCall("KavelEngine.CanvasRenderer::DisableRectClipping", &CanvasRenderer_DisableRectClipping);
    RegisterInternalCall("KavelEngine.CanvasRenderer::set_hasPopInstruction", &CanvasRenderer_set_hasPopInstruction);
    RegisterInternalCall("KavelEngine.CanvasRenderer::get_materialCount", &CanvasRenderer_get_materialCount);
    RegisterInternalCall("KavelEngine.CanvasRenderer::set_materialCount", &CanvasRenderer_set_materialCount);
    RegisterInternalCall("KavelEngine.CanvasRenderer::SetMaterial", &CanvasRenderer_SetMaterial);
    RegisterInternalCall("KavelEngine.CanvasRenderer::set_popMaterialCount", &CanvasRenderer_set_popMaterialCount);
    RegisterInternalCall("KavelEngine.CanvasRenderer::SetPopMaterial", &CanvasRenderer_SetPopMaterial);
    RegisterInternalCall("KavelEngine.CanvasRenderer::SetTexture", &CanvasRenderer_SetTexture);
    RegisterInternalCall("KavelEngine.CanvasRenderer::SetAlphaTexture", &CanvasRenderer_SetAlphaTexture);
    RegisterInternalCall("KavelEngine.CanvasRenderer::SetMesh", &CanvasRenderer_SetMesh);
    RegisterInternalCall("KavelEngine.CanvasRenderer::Clear", &CanvasRenderer_Clear);
    RegisterInternalCall("KavelEngine.CanvasRenderer::get_cull", &CanvasRenderer_get_cull);
    RegisterInternalCall("KavelEngine.CanvasRenderer::set_cull", &CanvasRenderer_set_cull);
    RegisterInternalCall("KavelEngine.CanvasRenderer::get_absoluteDepth", &CanvasRenderer_get_absoluteDepth);
    RegisterInternalCall("KavelEngine.CanvasRenderer::get_hasMoved", &CanvasRenderer_get_hasMoved);
    // Registering the renderer bindings also registers the vertex stream ones, so whoever calls
    // this function gets both sets from one call.
    RegisterUIVertexStreamBindings();
}
