// The engine side of renderers, sprites, sprite renderers, the sprite
// measurements of the UI toolkit and sorting-layer values as scripts use
// them.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Meshes/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scripting/BindingAdapters.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <cstdint>
#include <string>

namespace
{
// Resolves the script object a binding was called on to the engine object of class T. A null
// reference, a wrapper whose engine object is gone and an object of another class all raise the
// same empty NullReferenceException, so the static_cast relies on a class that has already been
// checked and callers use the reference without a null test. Objects of classes deriving from T
// are accepted too.
template <class T> T& RendererReceiver(ScriptingObjectPtr self)
{
    return static_cast<T&>(*GetEngineObjectOfClassOrRaise(self, T::kClassID));
}


// ---- KavelEngine.Renderer ----

bool Renderer_get_enabled(ScriptingObjectPtr self)
{
    return RendererReceiver<Renderer>(self).GetEnabled();
}
void Renderer_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    RendererReceiver<Renderer>(self).SetEnabled(enabled);
}
ScriptingObjectPtr Renderer_get_material(ScriptingObjectPtr self)
{
    // Asks the renderer for a material instance, whereas the sharedMaterial getter below hands out
    // the shared material. The two properties must keep calling different functions, or scripts
    // could no longer tell them apart.
    return GetOrCreateScriptingWrapper(RendererReceiver<Renderer>(self).GetMaterialInstance(0, false));
}
ScriptingObjectPtr Renderer_get_sharedMaterial(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(RendererReceiver<Renderer>(self).GetSharedMaterial());
}
void Renderer_set_sharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    // The receiver is resolved before the argument, so a bad receiver raises without the material
    // being looked at. A null, destroyed or wrong-class material does not raise: OptionalArg turns
    // it into null and the renderer is given a PPtr built from that.
    Renderer& renderer = RendererReceiver<Renderer>(self);
    renderer.SetSharedMaterial(PPtr<Material>(OptionalArg<Material>(material)));
}
ScriptingStringPtr Renderer_get_sortingLayerName(ScriptingObjectPtr self)
{
    // Call and conversion stay in one expression: should the name be returned by value, the
    // pointer from c_str() is valid only until the expression ends.
    return ScriptingStringNew(RendererReceiver<Renderer>(self).GetSortingLayerName().c_str());
}
void Renderer_set_sortingLayerName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Renderer& renderer = RendererReceiver<Renderer>(self);
    renderer.SetSortingLayerName(BindingStringArg(name));
}
int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    return RendererReceiver<Renderer>(self).GetSortingLayerID();
}
void Renderer_set_sortingLayerID(ScriptingObjectPtr self, int32_t id)
{
    RendererReceiver<Renderer>(self).SetSortingLayerID(id);
}
int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    return RendererReceiver<Renderer>(self).GetSortingOrder();
}
// Only the low 16 bits are kept, as a signed number.
void Renderer_set_sortingOrder(ScriptingObjectPtr self, int32_t order)
{
    // With 16 signed bits kept, 40000 is stored as 40000 - 65536 = -25536 and 70000 as 4464, while
    // values from -32768 to 32767 pass unchanged.
    RendererReceiver<Renderer>(self).SetSortingOrderFromScript(order);
}

// ---- KavelEngine.Sprite ----

ScriptingObjectPtr Sprite_INTERNAL_CALL_Create(ScriptingObjectPtr texture, const Rectf* rect, const Vector2f* pivot,
                                               float pixelsPerUnit, uint32_t extrude, int32_t meshType,
                                               const Vector4f* border)
{
    std::string error;
    // The texture is optional at this level: null or an object of another class reaches Create as
    // null, and Create decides what to make of it. The rectangle, pivot and border are
    // dereferenced straight away, so the caller has to pass valid pointers for all three.
    Sprite* sprite = Sprite::Create(OptionalArg<Texture2D>(texture), *rect, *pivot, pixelsPerUnit, extrude,
                                    static_cast<SpriteMeshType>(meshType), *border, &error);
    // Raises only when creation failed and left a message; a null sprite without one goes on to
    // the wrapper call. The message is passed as an argument of "%s", so percent signs in it are
    // not taken for format directives.
    if (sprite == nullptr && !error.empty())
        RaiseArgumentException("%s", error.c_str());
    return GetOrCreateScriptingWrapper(sprite);
}
// The struct is written through the out pointer instead of being returned, as in the other getters
// here that yield a rectangle, vector or color.
void Sprite_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out)
{
    *out = RendererReceiver<Sprite>(self).GetRect();
}
float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    return RendererReceiver<Sprite>(self).GetPixelsToUnits();
}
ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    // The render data holds a reference to the texture, which is dereferenced on each call rather
    // than kept here as a pointer.
    return GetOrCreateScriptingWrapper(RendererReceiver<Sprite>(self).GetRenderData().texture.Dereference());
}
ScriptingObjectPtr Sprite_get_associatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(RendererReceiver<Sprite>(self).GetRenderData().alphaTexture.Dereference());
}
void Sprite_INTERNAL_get_textureRect(ScriptingObjectPtr self, Rectf* out)
{
    const Sprite& sprite = RendererReceiver<Sprite>(self);
    // A tightly packed sprite has no texture rectangle to report, so the check stands ahead of the
    // write to out. The plain rect getter above needs no such check, because it does not read the
    // render data.
    if (sprite.IsPackedTightly())
        RaiseEngineException("Sprite is not rectangle-packed. TextureRect is invalid.");
    *out = sprite.GetRenderData().textureRect;
}
void Sprite_INTERNAL_get_border(ScriptingObjectPtr self, Vector4f* out)
{
    *out = RendererReceiver<Sprite>(self).GetBorder();
}

// ---- KavelEngine.SpriteRenderer ----

ScriptingObjectPtr SpriteRenderer_GetSprite_INTERNAL(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(RendererReceiver<SpriteRenderer>(self).GetSprite());
}
void SpriteRenderer_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    SpriteRenderer& renderer = RendererReceiver<SpriteRenderer>(self);
    Sprite* value = OptionalArg<Sprite>(sprite);
    // The renderer takes the sprite by instance ID, with 0 standing for no sprite. Passing null, a
    // destroyed sprite or an object of another class therefore clears the sprite, while a bad
    // renderer has already raised two lines earlier.
    renderer.SetSprite(value != nullptr ? value->GetInstanceID() : 0);
}
void SpriteRenderer_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBA* out)
{
    *out = RendererReceiver<SpriteRenderer>(self).GetColor();
}
void SpriteRenderer_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBA* color)
{
    RendererReceiver<SpriteRenderer>(self).SetColor(*color);
}

// ---- KavelEngine.Sprites.DataUtility ----

void DataUtility_INTERNAL_CALL_GetInnerUV(ScriptingObjectPtr sprite, Vector4f* out)
{
    *out = RendererReceiver<Sprite>(sprite).GetInnerUV();
}
void DataUtility_INTERNAL_CALL_GetOuterUV(ScriptingObjectPtr sprite, Vector4f* out)
{
    *out = RendererReceiver<Sprite>(sprite).GetOuterUV();
}
void DataUtility_INTERNAL_CALL_GetPadding(ScriptingObjectPtr sprite, Vector4f* out)
{
    *out = RendererReceiver<Sprite>(sprite).GetPadding();
}
void DataUtility_Internal_GetMinSize(ScriptingObjectPtr sprite, Vector2f* out)
{
    *out = RendererReceiver<Sprite>(sprite).GetMinSize();
}

// ---- KavelEngine.SortingLayer ----

int32_t SortingLayer_GetLayerValueFromID(int32_t id)
{
    // Scripts hold layer IDs as signed numbers while the tag manager looks them up unsigned. The
    // cast keeps the bit pattern, so an ID seen as -1 in a script is looked up as 4294967295.
    return GetTagManager().GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(id));
}
} // namespace

// Each call records the name together with the function's type and then hands both name and
// function to the script runtime. Changing a parameter or return type above thus changes the
// recorded signature as well, and the script-side declaration has to agree with it. Like the other
// family functions below, it takes and returns nothing, which is the shape BindingFamilyFunction
// asks for.
void RegisterRendererBindings()
{
    RegisterInternalCall("KavelEngine.Renderer::get_enabled", &Renderer_get_enabled);
    RegisterInternalCall("KavelEngine.Renderer::set_enabled", &Renderer_set_enabled);
    RegisterInternalCall("KavelEngine.Renderer::get_material", &Renderer_get_material);
    RegisterInternalCall("KavelEngine.Renderer::get_sharedMaterial", &Renderer_get_sharedMaterial);
    RegisterInternalCall("KavelEngine.Renderer::set_sharedMaterial", &Renderer_set_sharedMaterial);
    RegisterInternalCall("KavelEngine.Renderer::get_sortingLayerName", &Renderer_get_sortingLayerName);
    RegisterInternalCall("KavelEngine.Renderer::set_sortingLayerName", &Renderer_set_sortingLayerName);
    RegisterInternalCall("KavelEngine.Renderer::get_sortingLayerID", &Renderer_get_sortingLayerID);
    RegisterInternalCall("KavelEngine.Renderer::set_sortingLayerID", &Renderer_set_sortingLayerID);
    RegisterInternalCall("KavelEngine.Renderer::get_sortingOrder", &Renderer_get_sortingOrder);
    RegisterInternalCall("KavelEngine.Renderer::set_sortingOrder", &Renderer_set_sortingOrder);
}

void RegisterSpriteBindings()
{
    // The string is the scripting name, prefix and capitals included; renaming the C++ function is
    // harmless, but altering the string unbinds the script method.
    RegisterInternalCall("KavelEngine.Sprite::INTERNAL_CALL_Create", &Sprite_INTERNAL_CALL_Create);
    RegisterInternalCall("KavelEngine.Sprite::INTERNAL_get_rect", &Sprite_INTERNAL_get_rect);
    RegisterInternalCall("KavelEngine.Sprite::get_pixelsPerUnit", &Sprite_get_pixelsPerUnit);
    RegisterInternalCall("KavelEngine.Sprite::get_texture", &Sprite_get_texture);
    RegisterInternalCall("KavelEngine.Sprite::get_associatedAlphaSplitTexture",
                         &Sprite_get_associatedAlphaSplitTexture);
    RegisterInternalCall("KavelEngine.Sprite::INTERNAL_get_textureRect", &Sprite_INTERNAL_get_textureRect);
    RegisterInternalCall("KavelEngine.Sprite::INTERNAL_get_border", &Sprite_INTERNAL_get_border);
}

void RegisterSpriteRendererBindings()
{
    RegisterInternalCall("KavelEngine.SpriteRenderer::GetSprite_INTERNAL", &SpriteRenderer_GetSprite_INTERNAL);
    RegisterInternalCall("KavelEngine.SpriteRenderer::SetSprite_INTERNAL", &SpriteRenderer_SetSprite_INTERNAL);
    RegisterInternalCall("KavelEngine.SpriteRenderer::INTERNAL_get_color", &SpriteRenderer_INTERNAL_get_color);
    RegisterInternalCall("KavelEngine.SpriteRenderer::INTERNAL_set_color", &SpriteRenderer_INTERNAL_set_color);
}

void RegisterSpriteDataUtilityBindings()
{
    RegisterInternalCall("KavelEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV",
                         &DataUtility_INTERNAL_CALL_GetInnerUV);
    RegisterInternalCall("KavelEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV",
                         &DataUtility_INTERNAL_CALL_GetOuterUV);
    RegisterInternalCall("KavelEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding",
                         &DataUtility_INTERNAL_CALL_GetPadding);
    // This name is spelled with Internal_ where its three siblings use INTERNAL_CALL_; the
    // difference belongs to the binding name and must stay.
    RegisterInternalCall("KavelEngine.Sprites.DataUtility::Internal_GetMinSize", &DataUtility_Internal_GetMinSize);
}

void RegisterSortingLayerBindings()
{
    // A static lookup with no receiver, so it can be called without any engine object at hand.
    RegisterInternalCall("KavelEngine.SortingLayer::GetLayerValueFromID", &SortingLayer_GetLayerValueFromID);
}
