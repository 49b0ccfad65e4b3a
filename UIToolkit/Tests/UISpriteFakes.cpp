/*
 * Stands in for the engine's sprite, texture and alpha-split calls by registering functions under
 * the internal call names the scripting API uses. The sprite and texture fakes turn the wrapper
 * they receive into a key and look up its record in the single state behind UiSprites(), so a test
 * steers a result by editing that record. StartUiSpriteFakes has to run first to bind the calls,
 * and UiMakeSprite then adds the records they look up.
 */
#include "UIToolkit/Tests/UISpriteFakes.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/KavelException.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "UIToolkit/Tests/UIFakeEngine.h"

struct Rectf;
struct Vector4f;
struct Vector2f;
struct Vector3f;
struct ColorRGBA;

namespace uitest
{
namespace
{
using kvapi::FromBinding;
using kvapi::ToBinding;
using namespace KavelEngine;

// A sprite without a record raises NullReferenceException; operator[] would quietly give it a
// default record instead. The returned reference points into a std::map, so adding other sprites
// does not invalidate it.
UiSpriteState& SpriteOf(ScriptingObject* sprite)
{
    auto found = UiSprites().sprites.find(FromBinding(sprite));
    if (found == UiSprites().sprites.end())
        srt::Raise("System", "NullReferenceException", "sprite");
    return found->second;
}
// The bindings declare their out parameters with native structs that are only forward declared
// here, while the records hold script structs. The cast writes a T straight into the caller's
// storage, so T must have the layout the caller expects there.
template <class T, class R> void Put(R* out, T value)
{
    *reinterpret_cast<T*>(out) = value;
}
void FakeRect(ScriptingObject* s, Rectf* out)
{
    Put(out, SpriteOf(s).rect);
}
void FakeTextureRect(ScriptingObject* s, Rectf* out)
{
    Put(out, SpriteOf(s).textureRect);
}
float FakePixelsPerUnit(ScriptingObject* s)
{
    return SpriteOf(s).pixelsPerUnit;
}
ScriptingObject* FakeTexture(ScriptingObject* s)
{
    return ToBinding(SpriteOf(s).texture);
}
ScriptingObject* FakeAlphaTexture(ScriptingObject* s)
{
    return ToBinding(SpriteOf(s).alphaTexture);
}
void FakeBorder(ScriptingObject* s, Vector4f* out)
{
    Put(out, SpriteOf(s).border);
}
void FakeInner(ScriptingObject* s, Vector4f* out)
{
    Put(out, SpriteOf(s).innerUV);
}
void FakeOuter(ScriptingObject* s, Vector4f* out)
{
    Put(out, SpriteOf(s).outerUV);
}
void FakePadding(ScriptingObject* s, Vector4f* out)
{
    Put(out, SpriteOf(s).padding);
}
void FakeMinSize(ScriptingObject* s, Vector2f* out)
{
    // Opposite borders add up: left + right is the width and bottom + top the height. A border of
    // {10, 5, 20, 15} gives 30 x 20.
    const Vector4 b = SpriteOf(s).border;
    Put(out, Vector2{b.x + b.z, b.y + b.w});
}
float FakeReferencePixelsPerUnit(ScriptingObject*)
{
    return UiSprites().referencePixelsPerUnit;
}
void FakeSetAlphaTexture(ScriptingObject* renderer, ScriptingObject* texture)
{
    // One entry per renderer: setting a second texture replaces the first.
    UiSprites().alphaTextureOf[FromBinding(renderer)] = FromBinding(texture);
}
int32_t FakeWidth(ScriptingObject* t)
{
    // Unlike SpriteOf, operator[] gives an unknown texture a default record, so it reports 100 x
    // 100 and does not raise.
    return UiSprites().textures[FromBinding(t)].width;
}
int32_t FakeHeight(ScriptingObject* t)
{
    return UiSprites().textures[FromBinding(t)].height;
}
void FakeBilinear(ScriptingObject* t, float u, float v, ColorRGBA* out)
{
    const UiTextureState& texture = UiSprites().textures[FromBinding(t)];
    // The readable check comes before lastSample is written, so a refused read leaves the previous
    // sample in place.
    if (!texture.readable)
    {
        auto* error = static_cast<KavelException*>(srt::ObjectNew(srt::ClassOf<KavelException>()));
        error->ctor_message(srt::StringNew("Texture 'atlas' is not readable."));
        srt::RaiseException(error);
    }
    UiSprites().lastSample = Vector2{u, v};
    // The colour is white with the texture's one alpha wherever the sample falls; u and v matter
    // only through lastSample.
    Put(out, Color{1, 1, 1, texture.alpha});
}
ScriptingObject* FakeETC1Material()
{
    return ToBinding(UiSprites().etc1Material);
}
} // namespace

UiSpriteFakeState& UiSprites()
{
    // Built on the first call, so the state exists for whichever caller comes first, whatever the
    // order of static initialisation.
    static UiSpriteFakeState state;
    return state;
}

// Sprite and texture records outlive a restart; the scale, the alpha textures and the last sample
// go back to their defaults.
void StartUiSpriteFakes()
{
    // The lambda runs when this static is first initialised, so later calls skip the registration
    // and only reset state.
    static const bool registered = []
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall("KavelEngine.Sprite::INTERNAL_get_rect(KavelEngine.Rect&)", &FakeRect);
        RegisterInternalCall("KavelEngine.Sprite::INTERNAL_get_textureRect(KavelEngine.Rect&)", &FakeTextureRect);
        RegisterInternalCall("KavelEngine.Sprite::get_pixelsPerUnit()", &FakePixelsPerUnit);
        RegisterInternalCall("KavelEngine.Sprite::get_texture()", &FakeTexture);
        RegisterInternalCall("KavelEngine.Sprite::get_associatedAlphaSplitTexture()", &FakeAlphaTexture);
        RegisterInternalCall("KavelEngine.Sprite::INTERNAL_get_border(KavelEngine.Vector4&)", &FakeBorder);
        RegisterInternalCall(
            "KavelEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(KavelEngine.Sprite,KavelEngine.Vector4&)",
            &FakeInner);
        RegisterInternalCall(
            "KavelEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(KavelEngine.Sprite,KavelEngine.Vector4&)",
            &FakeOuter);
        RegisterInternalCall(
            "KavelEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(KavelEngine.Sprite,KavelEngine.Vector4&)",
            &FakePadding);
        RegisterInternalCall(
            "KavelEngine.Sprites.DataUtility::Internal_GetMinSize(KavelEngine.Sprite,KavelEngine.Vector2&)",
            &FakeMinSize);
        RegisterInternalCall("KavelEngine.Canvas::get_referencePixelsPerUnit()", &FakeReferencePixelsPerUnit);
        RegisterInternalCall("KavelEngine.Canvas::GetETC1SupportedCanvasMaterial()", &FakeETC1Material);
        RegisterInternalCall("KavelEngine.CanvasRenderer::SetAlphaTexture(KavelEngine.Texture)", &FakeSetAlphaTexture);
        RegisterInternalCall("KavelEngine.Texture::Internal_GetWidth(KavelEngine.Texture)", &FakeWidth);
        RegisterInternalCall("KavelEngine.Texture::Internal_GetHeight(KavelEngine.Texture)", &FakeHeight);
        RegisterInternalCall("KavelEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(KavelEngine.Texture2D,"
                             "System.Single,System.Single,KavelEngine.Color&)",
                             &FakeBilinear);
        return true;
    }();
    (void)registered;
    // Made only while none is set, so restarts hand out the same material object.
    if (UiSprites().etc1Material == nullptr)
        UiSprites().etc1Material = UiKeep(scriptapi_test::NewWrapper<Material>(UiNative()));
    UiSprites().referencePixelsPerUnit = 100;
    UiSprites().alphaTextureOf.clear();
    // Negative coordinates lie outside the 0 to 1 texture range and mark that nothing has been
    // sampled yet.
    UiSprites().lastSample = Vector2{-1, -1};
}

Sprite* UiMakeSprite(const UiSpriteState& state)
{
    auto* sprite = UiKeep(scriptapi_test::NewWrapper<Sprite>(UiNative()));
    auto* texture = UiKeep(scriptapi_test::NewWrapper<Texture2D>(UiNative()));
    // Works on a copy, so the caller's state keeps its null texture and can be reused for another
    // sprite.
    UiSpriteState s = state;
    if (s.texture == nullptr)
        s.texture = texture;
    UiSprites().sprites[sprite] = s;
    // This overwrites any record the texture already had. When two sprites share a texture, set
    // its size, alpha or readable flag after making both.
    UiSprites().textures[s.texture] = UiTextureState{};
    return sprite;
}
} // namespace uitest
