/*
 * Connects the script-side renderer, sprite and sorting layer types to the engine through
 * bindings, and registers them with the script runtime. Objects cross as ScriptingObject pointers,
 * numbers by value, and records such as Rect or Color by address. Each record getter therefore
 * comes as a pair: a member that hands an address to the engine, and a plain one that owns the
 * storage and returns it by value. Nothing is cached here, so each property read is a fresh engine
 * call.
 */
#include "ScriptAPI/Rendering/Renderer.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Texture.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;
using kvapi::ToBindingRecord;

// ---- Renderer ---------------------------------------------------------------

bool Renderer::get_enabled()
{
    // The leading ScriptingObject pointer is the instance, which the signature name leaves out
    // because it lists just the declared parameters.
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.Renderer::get_enabled()")(ToBinding(this));
}

void Renderer::set_enabled(bool value)
{
    KV_BINDING(void(ScriptingObject*, bool), "KavelEngine.Renderer::set_enabled(System.Boolean)")
    (ToBinding(this), value);
}

// Uses a different binding from get_sharedMaterial, so the two are not interchangeable. The result
// is not kept, and a caller that needs it repeatedly should hold on to it.
Ref<Material> Renderer::get_material()
{
    return FromBinding<Material>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.Renderer::get_material()")(ToBinding(this)));
}

Ref<Material> Renderer::get_sharedMaterial()
{
    return FromBinding<Material>(KV_BINDING(ScriptingObject * (ScriptingObject*),
                                            "KavelEngine.Renderer::get_sharedMaterial()")(ToBinding(this)));
}

// There is no null test here: value goes through ToBinding whatever it is.
void Renderer::set_sharedMaterial(Material* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.Renderer::set_sharedMaterial(KavelEngine.Material)")
    (ToBinding(this), ToBinding(value));
}

// Strings come back as a plain srt::String pointer, while engine objects such as materials are
// wrapped in Ref.
srt::String* Renderer::get_sortingLayerName()
{
    return FromBinding<srt::String>(KV_BINDING(ScriptingObject * (ScriptingObject*),
                                               "KavelEngine.Renderer::get_sortingLayerName()")(ToBinding(this)));
}

void Renderer::set_sortingLayerName(srt::String* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.Renderer::set_sortingLayerName(System.String)")
    (ToBinding(this), ToBinding(value));
}

// The layer can be reached by id or by name through separate bindings; no conversion between the
// two is done on this side.
int32_t Renderer::get_sortingLayerID()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Renderer::get_sortingLayerID()")(ToBinding(this));
}

void Renderer::set_sortingLayerID(int32_t value)
{
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.Renderer::set_sortingLayerID(System.Int32)")
    (ToBinding(this), value);
}

int32_t Renderer::get_sortingOrder()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Renderer::get_sortingOrder()")(ToBinding(this));
}

// No range is enforced here, so negative values are forwarded as they are.
void Renderer::set_sortingOrder(int32_t value)
{
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.Renderer::set_sortingOrder(System.Int32)")
    (ToBinding(this), value);
}

// ---- Sprite -----------------------------------------------------------------

Ref<Sprite> Sprite::INTERNAL_CALL_Create(Texture2D* texture, Rect& rect, Vector2& pivot, float pixelsPerUnit,
                                         uint32_t extrude, SpriteMeshType meshType, Vector4& border)
{
    // The three records are inputs, hence the const record types, and their addresses have to stay
    // valid for the length of the call. The mesh type crosses as int32_t, although the signature
    // name gives the enumeration.
    return FromBinding<Sprite>(KV_BINDING(
        ScriptingObject * (ScriptingObject*, const Rectf*, const Vector2f*, float, uint32_t, int32_t, const Vector4f*),
        "KavelEngine.Sprite::INTERNAL_CALL_Create(KavelEngine.Texture2D,KavelEngine.Rect&,"
        "KavelEngine.Vector2&,System.Single,System.UInt32,KavelEngine.SpriteMeshType,KavelEngine.Vector4&)")(
        ToBinding(texture), &ToBindingRecord<const Rectf>(rect), &ToBindingRecord<const Vector2f>(pivot), pixelsPerUnit,
        extrude, static_cast<int32_t>(meshType), &ToBindingRecord<const Vector4f>(border)));
}

// Supplies what the caller does not choose: 100 pixels per unit, an extrude of 0, a tight mesh and
// a zero border. The rect and pivot are this call's own copies, so their addresses outlast the
// binding call.
Ref<Sprite> Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot)
{
    // Has to be a named variable, because the binding member takes a non-const reference and a
    // temporary cannot bind to one.
    Vector4 border{0.0f, 0.0f, 0.0f, 0.0f};
    return INTERNAL_CALL_Create(texture, rect, pivot, 100.0f, 0, SpriteMeshType::Tight, border);
}

// The binding returns nothing; the result arrives through value. Rect and Rectf are two names for
// the same bytes here, so their layouts must match, and the same holds for the other record pairs
// in this file.
void Sprite::INTERNAL_get_rect(Rect& value)
{
    KV_BINDING(void(ScriptingObject*, Rectf*), "KavelEngine.Sprite::INTERNAL_get_rect(KavelEngine.Rect&)")
    (ToBinding(this), &ToBindingRecord<Rectf>(value));
}

float Sprite::get_pixelsPerUnit()
{
    return KV_BINDING(float(ScriptingObject*), "KavelEngine.Sprite::get_pixelsPerUnit()")(ToBinding(this));
}

Ref<Texture2D> Sprite::get_texture()
{
    return FromBinding<Texture2D>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.Sprite::get_texture()")(ToBinding(this)));
}

// A separate query from get_texture, with its own binding; neither one stands in for the other
// when it gives null.
Ref<Texture2D> Sprite::get_associatedAlphaSplitTexture()
{
    return FromBinding<Texture2D>(KV_BINDING(ScriptingObject * (ScriptingObject*),
                                             "KavelEngine.Sprite::get_associatedAlphaSplitTexture()")(ToBinding(this)));
}

void Sprite::INTERNAL_get_textureRect(Rect& value)
{
    KV_BINDING(void(ScriptingObject*, Rectf*), "KavelEngine.Sprite::INTERNAL_get_textureRect(KavelEngine.Rect&)")
    (ToBinding(this), &ToBindingRecord<Rectf>(value));
}

// The record is a non-const Vector4f because the engine fills it in; Create passes its border as
// const since it is only read there.
void Sprite::INTERNAL_get_border(Vector4& value)
{
    KV_BINDING(void(ScriptingObject*, Vector4f*), "KavelEngine.Sprite::INTERNAL_get_border(KavelEngine.Vector4&)")
    (ToBinding(this), &ToBindingRecord<Vector4f>(value));
}

Rect Sprite::get_rect()
{
    // Value-initialised, so the contents are defined before the address is handed to the engine.
    Rect value{};
    INTERNAL_get_rect(value);
    return value;
}

// Same steps as get_rect but with the texture rect binding, so the two results can differ.
Rect Sprite::get_textureRect()
{
    Rect value{};
    INTERNAL_get_textureRect(value);
    return value;
}

// The border is read back from the engine each time, not remembered from Create.
Vector4 Sprite::get_border()
{
    Vector4 value{};
    INTERNAL_get_border(value);
    return value;
}

// ---- SpriteRenderer ---------------------------------------------------------

Ref<Sprite> SpriteRenderer::GetSprite_INTERNAL()
{
    return FromBinding<Sprite>(KV_BINDING(ScriptingObject * (ScriptingObject*),
                                          "KavelEngine.SpriteRenderer::GetSprite_INTERNAL()")(ToBinding(this)));
}

void SpriteRenderer::SetSprite_INTERNAL(Sprite* sprite)
{
    // The sprite is not tested here, so a null one goes through ToBinding as well.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.SpriteRenderer::SetSprite_INTERNAL(KavelEngine.Sprite)")
    (ToBinding(this), ToBinding(sprite));
}

void SpriteRenderer::INTERNAL_get_color(Color& value)
{
    KV_BINDING(void(ScriptingObject*, ColorRGBA*), "KavelEngine.SpriteRenderer::INTERNAL_get_color(KavelEngine.Color&)")
    (ToBinding(this), &ToBindingRecord<ColorRGBA>(value));
}

// The signature matches the getter's, with a Color reference in both, but here the record is
// const: the engine reads the colour and value is left unchanged.
void SpriteRenderer::INTERNAL_set_color(Color& value)
{
    KV_BINDING(void(ScriptingObject*, const ColorRGBA*),
               "KavelEngine.SpriteRenderer::INTERNAL_set_color(KavelEngine.Color&)")
    (ToBinding(this), &ToBindingRecord<const ColorRGBA>(value));
}

Color SpriteRenderer::get_color()
{
    Color value{};
    INTERNAL_get_color(value);
    return value;
}

void SpriteRenderer::set_color(Color value)
{
    // The parameter is a copy with a name, so it can bind to the non-const reference without
    // exposing the caller's colour.
    INTERNAL_set_color(value);
}

// ---- SortingLayer -----------------------------------------------------------

int32_t SortingLayer::GetLayerValueFromID(int32_t id)
{
    // Static, with an id as its whole input: no instance is passed and there is nothing for
    // ToBinding to convert.
    return KV_BINDING(int32_t(int32_t), "KavelEngine.SortingLayer::GetLayerValueFromID(System.Int32)")(id);
}

// ---- Sprites.DataUtility ----------------------------------------------------

namespace Sprites
{
// The sprite is an ordinary argument and not the instance, so it appears in the signature name.
// The reference output is the only result.
void DataUtility::INTERNAL_CALL_GetInnerUV(Sprite* sprite, Vector4& output)
{
    KV_BINDING(void(ScriptingObject*, Vector4f*),
               "KavelEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(KavelEngine.Sprite,KavelEngine.Vector4&)")
    (ToBinding(sprite), &ToBindingRecord<Vector4f>(output));
}

void DataUtility::INTERNAL_CALL_GetOuterUV(Sprite* sprite, Vector4& output)
{
    KV_BINDING(void(ScriptingObject*, Vector4f*),
               "KavelEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(KavelEngine.Sprite,KavelEngine.Vector4&)")
    (ToBinding(sprite), &ToBindingRecord<Vector4f>(output));
}

void DataUtility::INTERNAL_CALL_GetPadding(Sprite* sprite, Vector4& output)
{
    KV_BINDING(void(ScriptingObject*, Vector4f*),
               "KavelEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(KavelEngine.Sprite,KavelEngine.Vector4&)")
    (ToBinding(sprite), &ToBindingRecord<Vector4f>(output));
}

// Fills two floats, not four, so the record is Vector2f. Its name also follows a different pattern
// from the three above, and the string has to keep that exact spelling.
void DataUtility::Internal_GetMinSize(Sprite* sprite, Vector2& output)
{
    KV_BINDING(void(ScriptingObject*, Vector2f*),
               "KavelEngine.Sprites.DataUtility::Internal_GetMinSize(KavelEngine.Sprite,KavelEngine.Vector2&)")
    (ToBinding(sprite), &ToBindingRecord<Vector2f>(output));
}

// The sprite is passed on untested, so what happens for null is decided by ToBinding and the
// engine.
Vector4 DataUtility::GetInnerUV(Sprite* sprite)
{
    Vector4 value{};
    INTERNAL_CALL_GetInnerUV(sprite, value);
    return value;
}

Vector4 DataUtility::GetOuterUV(Sprite* sprite)
{
    Vector4 value{};
    INTERNAL_CALL_GetOuterUV(sprite, value);
    return value;
}

// Returns four values in one Vector4, in whatever order the engine wrote them; nothing is
// rearranged here.
Vector4 DataUtility::GetPadding(Sprite* sprite)
{
    Vector4 value{};
    INTERNAL_CALL_GetPadding(sprite, value);
    return value;
}

Vector2 DataUtility::GetMinSize(Sprite* sprite)
{
    // The storage must be a Vector2 to match the record that the binding writes.
    Vector2 value{};
    Internal_GetMinSize(sprite, value);
    return value;
}

void DataUtility::RegisterClass(srt::ClassBuilder<DataUtility>& c)
{
    // Abstract together with sealed is how the runtime's metadata marks a static class: it can be
    // neither instantiated nor derived from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&DataUtility::GetInnerUV>("GetInnerUV");
    c.method<&DataUtility::GetOuterUV>("GetOuterUV");
    c.method<&DataUtility::GetPadding>("GetPadding");
    c.method<&DataUtility::GetMinSize>("GetMinSize");
    // The by-address members are registered as well, but as private, so scripts are meant to use
    // the by-value ones above.
    c.method<&DataUtility::INTERNAL_CALL_GetInnerUV>("INTERNAL_CALL_GetInnerUV", srt::Private);
    c.method<&DataUtility::INTERNAL_CALL_GetOuterUV>("INTERNAL_CALL_GetOuterUV", srt::Private);
    c.method<&DataUtility::INTERNAL_CALL_GetPadding>("INTERNAL_CALL_GetPadding", srt::Private);
    c.method<&DataUtility::Internal_GetMinSize>("Internal_GetMinSize", srt::Private);
}
} // namespace Sprites

// ---- Registration -----------------------------------------------------------

void Renderer::RegisterClass(srt::ClassBuilder<Renderer>& c)
{
    c.extends<Component>();
    c.method<&Renderer::get_enabled>("get_enabled");
    c.method<&Renderer::set_enabled>("set_enabled");
    // The material property is registered with a getter alone, while sharedMaterial has both a
    // getter and a setter.
    c.method<&Renderer::get_material>("get_material");
    c.method<&Renderer::get_sharedMaterial>("get_sharedMaterial");
    c.method<&Renderer::set_sharedMaterial>("set_sharedMaterial");
    c.method<&Renderer::get_sortingLayerName>("get_sortingLayerName");
    c.method<&Renderer::set_sortingLayerName>("set_sortingLayerName");
    c.method<&Renderer::get_sortingLayerID>("get_sortingLayerID");
    c.method<&Renderer::set_sortingLayerID>("set_sortingLayerID");
    c.method<&Renderer::get_sortingOrder>("get_sortingOrder");
    c.method<&Renderer::set_sortingOrder>("set_sortingOrder");
}

void Sprite::RegisterClass(srt::ClassBuilder<Sprite>& c)
{
    // No constructor is registered for sprites; Create is the public way to make one.
    c.extends<Object>();
    c.method<&Sprite::Create>("Create");
    c.method<&Sprite::INTERNAL_CALL_Create>("INTERNAL_CALL_Create", srt::Private);
    c.method<&Sprite::get_rect>("get_rect");
    c.method<&Sprite::INTERNAL_get_rect>("INTERNAL_get_rect", srt::Private);
    c.method<&Sprite::get_pixelsPerUnit>("get_pixelsPerUnit");
    c.method<&Sprite::get_texture>("get_texture");
    c.method<&Sprite::get_associatedAlphaSplitTexture>("get_associatedAlphaSplitTexture");
    c.method<&Sprite::get_textureRect>("get_textureRect");
    c.method<&Sprite::INTERNAL_get_textureRect>("INTERNAL_get_textureRect", srt::Private);
    c.method<&Sprite::get_border>("get_border");
    c.method<&Sprite::INTERNAL_get_border>("INTERNAL_get_border", srt::Private);
}

void SpriteRenderer::RegisterClass(srt::ClassBuilder<SpriteRenderer>& c)
{
    // With Renderer as the base, the enabled, material and sorting members are inherited and are
    // not registered again here.
    c.extends<Renderer>();
    c.method<&SpriteRenderer::get_sprite>("get_sprite");
    c.method<&SpriteRenderer::set_sprite>("set_sprite");
    c.method<&SpriteRenderer::GetSprite_INTERNAL>("GetSprite_INTERNAL", srt::Private);
    c.method<&SpriteRenderer::SetSprite_INTERNAL>("SetSprite_INTERNAL", srt::Private);
    c.method<&SpriteRenderer::get_color>("get_color");
    c.method<&SpriteRenderer::set_color>("set_color");
    c.method<&SpriteRenderer::INTERNAL_get_color>("INTERNAL_get_color", srt::Private);
    c.method<&SpriteRenderer::INTERNAL_set_color>("INTERNAL_set_color", srt::Private);
}

void SortingLayer::RegisterClass(srt::ClassBuilder<SortingLayer>& c)
{
    // The one field registered in this file; the other classes expose methods alone. Being
    // private, it is known to the runtime but not open to scripts.
    c.field<&SortingLayer::m_Id>("m_Id", srt::Private);
    c.method<&SortingLayer::GetLayerValueFromID>("GetLayerValueFromID");
}
} // namespace KavelEngine

namespace kvapi
{
using namespace KavelEngine;

void RegisterRendererTypes(srt::ImageBuilder& image)
{
    // The public Create has no mesh type parameter, but the private INTERNAL_CALL_Create does, so
    // the enumeration is registered along with the classes.
    image.add_enum<SpriteMeshType>("KavelEngine", "SpriteMeshType",
                                   [](srt::EnumBuilder<SpriteMeshType>& e)
                                   {
                                       e.value("FullRect", SpriteMeshType::FullRect);
                                       e.value("Tight", SpriteMeshType::Tight);
                                   });
    // Renderer is added ahead of SpriteRenderer, which extends it.
    image.add<Renderer>("KavelEngine", "Renderer");
    image.add<SpriteRenderer>("KavelEngine", "SpriteRenderer");
    image.add<Sprite>("KavelEngine", "Sprite");
    image.add<SortingLayer>("KavelEngine", "SortingLayer");
    // Goes under KavelEngine.Sprites, in line with the nested C++ namespace and the prefix in its
    // binding names.
    image.add<Sprites::DataUtility>("KavelEngine.Sprites", "DataUtility");
}
} // namespace kvapi
