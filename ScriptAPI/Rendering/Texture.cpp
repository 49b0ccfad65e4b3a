/*
 * Carries script calls on textures to the engine and describes the texture types to the script
 * runtime. A call usually turns its script objects into binding handles, casts enumerations to
 * int32_t, invokes an engine function found by its full script signature, and converts back what
 * comes out. Small records such as a colour or a surface travel by address, so their public
 * getters make a zeroed local, let the binding fill it and return it by value. Whole-level pixel
 * calls first work out the level's size through the virtual width and height getters, then use the
 * block bindings. No texture state is kept here; RegisterTextureTypes has to run for scripts to
 * see these types.
 */
#include "ScriptAPI/Rendering/Texture.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;
using kvapi::ToBindingRecord;

namespace
{
// The size of a mip level: the level 0 size shifted down, at least 1.
int32_t MipSize(int32_t size, int32_t miplevel)
{
    // The mask keeps the shift count within 0 to 31, because C++ leaves a shift of a 32-bit value
    // by a negative count or by 32 and more undefined. Level 32 therefore acts as level 0, and
    // level -1 as level 31.
    const int32_t reduced = size >> (miplevel & 31);
    // A long, thin texture runs out of one dimension before the other: with 256 by 64 at level 7,
    // 256 >> 7 is 2 but 64 >> 7 is 0, and the level is still 2 by 1. A zero or negative size also
    // comes out as 1.
    return reduced < 1 ? 1 : reduced;
}
} // namespace

// ---- Texture ----------------------------------------------------------------

void Texture::ctor()
{
    // The class constructor of Object runs before its instance constructor, so static state is set
    // up by the time the instance code can use it. Keep this order.
    kvapi::RunClassConstructor<Object>();
    Object::ctor();
}

// Static with the texture as an explicit argument, matching the script signature in the binding
// text. Texture::get_width_impl calls it, so it answers for the kinds that don't override the
// width.
int32_t Texture::Internal_GetWidth(Texture* t)
{
    return KV_BINDING(int32_t(ScriptingObject*),
                      "KavelEngine.Texture::Internal_GetWidth(KavelEngine.Texture)")(ToBinding(t));
}

int32_t Texture::Internal_GetHeight(Texture* t)
{
    return KV_BINDING(int32_t(ScriptingObject*),
                      "KavelEngine.Texture::Internal_GetHeight(KavelEngine.Texture)")(ToBinding(t));
}

void Texture::set_filterMode(FilterMode value)
{
    // The enumeration crosses as a plain int32_t, so a number without a named enumerator is passed
    // on unchanged. The C++ signature and the signature in the text describe the same function and
    // must be changed together.
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.Texture::set_filterMode(KavelEngine.FilterMode)")
    (ToBinding(this), static_cast<int32_t>(value));
}

void Texture::set_anisoLevel(int32_t value)
{
    // The level is handed over as given; no range is checked on this side.
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.Texture::set_anisoLevel(System.Int32)")
    (ToBinding(this), value);
}

void Texture::set_wrapMode(TextureWrapMode value)
{
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.Texture::set_wrapMode(KavelEngine.TextureWrapMode)")
    (ToBinding(this), static_cast<int32_t>(value));
}

// Out-parameter form: the engine receives the address of the caller's own record, seen as its
// Vector2f, and writes there. The two types must therefore keep the same layout.
void Texture::INTERNAL_get_texelSize(Vector2& value)
{
    KV_BINDING(void(ScriptingObject*, Vector2f*), "KavelEngine.Texture::INTERNAL_get_texelSize(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<Vector2f>(value));
}

Vector2 Texture::get_texelSize()
{
    // Zeroed first, so the result is (0, 0) rather than stray memory if the binding returns
    // without writing.
    Vector2 value{};
    INTERNAL_get_texelSize(value);
    return value;
}

// ---- Texture2D --------------------------------------------------------------

void Texture2D::ctor(int32_t width, int32_t height)
{
    Texture::ctor();
    Internal_Create(this, width, height, TextureFormat::ARGB32, true, false, srt::IntPtr{0});
}

void Texture2D::ctor(int32_t width, int32_t height, TextureFormat format, bool mipmap)
{
    // Same sequence as the two-argument constructor, with format and mipmaps chosen by the caller;
    // linear stays false and the native pointer zero.
    Texture::ctor();
    Internal_Create(this, width, height, format, mipmap, false, srt::IntPtr{0});
}

// Returns nothing: the engine's texture is tied to the script object passed as mono, which is why
// the constructors call this on themselves instead of storing a result.
void Texture2D::Internal_Create(Texture2D* mono, int32_t width, int32_t height, TextureFormat format, bool mipmap,
                                bool linear, srt::IntPtr nativeTex)
{
    KV_BINDING(void(ScriptingObject*, int32_t, int32_t, int32_t, bool, bool, intptr_t),
               "KavelEngine.Texture2D::Internal_Create(KavelEngine.Texture2D,System.Int32,System.Int32,"
               "KavelEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)")
    (ToBinding(mono), width, height, static_cast<int32_t>(format), mipmap, linear, nativeTex.value);
}

Ref<Texture2D> Texture2D::get_whiteTexture()
{
    // The engine hands back an untyped ScriptingObject, and FromBinding gives it the script type.
    // The template argument has to agree with what the named function returns.
    return FromBinding<Texture2D>(KV_BINDING(ScriptingObject * (), "KavelEngine.Texture2D::get_whiteTexture()")());
}

// The texture is an explicit first argument here; GetPixelBilinear is the instance form that
// supplies it along with the colour to fill.
void Texture2D::INTERNAL_CALL_GetPixelBilinear(Texture2D* self, float u, float v, Color& value)
{
    KV_BINDING(void(ScriptingObject*, float, float, ColorRGBA*),
               "KavelEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(KavelEngine.Texture2D,System.Single,"
               "System.Single,KavelEngine.Color&)")
    (ToBinding(self), u, v, &ToBindingRecord<ColorRGBA>(value));
}

// The block form that the whole-level overload ends in. Position, block size and array are passed
// on without checks, so the array's length is not compared with blockWidth times blockHeight here.
void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, srt::Array<Color>* colors,
                          int32_t miplevel)
{
    KV_BINDING(void(ScriptingObject*, int32_t, int32_t, int32_t, int32_t, ScriptingObject*, int32_t),
               "KavelEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,"
               "KavelEngine.Color[],System.Int32)")
    (ToBinding(this), x, y, blockWidth, blockHeight, ToBinding(colors), miplevel);
}

// Reads a block of one level into a colour array supplied by the engine. The five arguments follow
// the order of the script signature, with miplevel last and no array, unlike SetPixels.
srt::Array<Color>* Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel)
{
    return FromBinding<srt::Array<Color>>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, int32_t, int32_t, int32_t, int32_t, int32_t),
                   "KavelEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,"
                   "System.Int32)")(ToBinding(this), x, y, blockWidth, blockHeight, miplevel));
}

// The parameterless Apply in the header calls this with true and false: mipmaps are updated and
// the texture stays readable. Passing true for the second flag gives up the readability that
// SetPixels and GetPixels depend on.
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    KV_BINDING(void(ScriptingObject*, bool, bool), "KavelEngine.Texture2D::Apply(System.Boolean,System.Boolean)")
    (ToBinding(this), updateMipmaps, makeNoLongerReadable);
}

Color Texture2D::GetPixelBilinear(float u, float v)
{
    // The local is the record the engine fills; starting from zero makes the result transparent
    // black if nothing is written.
    Color value{};
    INTERNAL_CALL_GetPixelBilinear(this, u, v, value);
    return value;
}

// The level's size comes from the script-virtual getters, so a subclass that
// reports another size gets its own level size.
void Texture2D::SetPixels(srt::Array<Color>* colors, int32_t miplevel)
{
    const int32_t width = MipSize(get_width(), miplevel);
    const int32_t height = MipSize(get_height(), miplevel);
    // Six arguments select the block binding, so this does not call itself. For a 256 by 64
    // texture at level 2 the block is 64 by 16 from the origin, which takes 1024 colours.
    SetPixels(0, 0, width, height, colors, miplevel);
}

srt::Array<Color>* Texture2D::GetPixels(int32_t miplevel)
{
    // Uses the same size rule as the matching SetPixels, so an array read from a level fits when
    // written back to that level, as long as the size getters answer the same both times.
    const int32_t width = MipSize(get_width(), miplevel);
    const int32_t height = MipSize(get_height(), miplevel);
    return GetPixels(0, 0, width, height, miplevel);
}

// ---- Texture3D --------------------------------------------------------------

void Texture3D::ctor(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap)
{
    // The base part is constructed before the engine is given the object, as for Texture2D. All
    // three dimensions come from the caller, and there is no shorter form with defaults.
    Texture::ctor();
    Internal_Create(this, width, height, depth, format, mipmap);
}

// Takes a depth but, unlike the 2D version, neither a linear flag nor a native pointer.
void Texture3D::Internal_Create(Texture3D* mono, int32_t width, int32_t height, int32_t depth, TextureFormat format,
                                bool mipmap)
{
    KV_BINDING(void(ScriptingObject*, int32_t, int32_t, int32_t, int32_t, bool),
               "KavelEngine.Texture3D::Internal_Create(KavelEngine.Texture3D,System.Int32,System.Int32,"
               "System.Int32,KavelEngine.TextureFormat,System.Boolean)")
    (ToBinding(mono), width, height, depth, static_cast<int32_t>(format), mipmap);
}

// Addresses a level as a whole: only the array and the level number cross, so no level size is
// computed here and the engine has to derive it itself.
void Texture3D::SetPixels(srt::Array<Color>* colors, int32_t miplevel)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, int32_t),
               "KavelEngine.Texture3D::SetPixels(KavelEngine.Color[],System.Int32)")
    (ToBinding(this), ToBinding(colors), miplevel);
}

void Texture3D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    KV_BINDING(void(ScriptingObject*, bool, bool), "KavelEngine.Texture3D::Apply(System.Boolean,System.Boolean)")
    (ToBinding(this), updateMipmaps, makeNoLongerReadable);
}

// ---- RenderTexture ----------------------------------------------------------

Ref<RenderTexture> RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer,
                                               RenderTextureFormat format, RenderTextureReadWrite readWrite,
                                               int32_t antiAliasing)
{
    // The overload the shorter ones end in. Both enumerations are cast to int32_t, and the six
    // numbers must keep this order: since they share one type, the compiler would not notice two
    // of them swapped.
    return FromBinding<RenderTexture>(
        KV_BINDING(ScriptingObject * (int32_t, int32_t, int32_t, int32_t, int32_t, int32_t),
                   "KavelEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,"
                   "KavelEngine.RenderTextureFormat,KavelEngine.RenderTextureReadWrite,System.Int32)")(
            width, height, depthBuffer, static_cast<int32_t>(format), static_cast<int32_t>(readWrite), antiAliasing));
}

Ref<RenderTexture> RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer,
                                               RenderTextureFormat format)
{
    // Fills in the default read-write mode and an antiAliasing of 1.
    return GetTemporary(width, height, depthBuffer, format, RenderTextureReadWrite::Default, 1);
}

// Format 7 asks the device for its default colour format.
Ref<RenderTexture> RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer)
{
    return GetTemporary(width, height, depthBuffer, static_cast<RenderTextureFormat>(7),
                        RenderTextureReadWrite::Default, 1);
}

Ref<RenderTexture> RenderTexture::GetTemporary(int32_t width, int32_t height)
{
    // As the three-argument form, with a depthBuffer of 0. Format is given as a number because
    // Texture.h declares RenderTextureFormat without enumerators.
    return GetTemporary(width, height, 0, static_cast<RenderTextureFormat>(7), RenderTextureReadWrite::Default, 1);
}

// Counterpart of GetTemporary. The script object still exists after this call, but the texture is
// back in the pool, so callers should drop their reference. Release is a separate binding and does
// not stand in for this one.
void RenderTexture::ReleaseTemporary(RenderTexture* temp)
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.RenderTexture::ReleaseTemporary(KavelEngine.RenderTexture)")
    (ToBinding(temp));
}

// A separate engine function from the one in Texture. Its name hides the base's inside
// RenderTexture, so the get_width_impl there reaches this one.
int32_t RenderTexture::Internal_GetWidth(RenderTexture* mono)
{
    return KV_BINDING(int32_t(ScriptingObject*),
                      "KavelEngine.RenderTexture::Internal_GetWidth(KavelEngine.RenderTexture)")(ToBinding(mono));
}

int32_t RenderTexture::Internal_GetHeight(RenderTexture* mono)
{
    return KV_BINDING(int32_t(ScriptingObject*),
                      "KavelEngine.RenderTexture::Internal_GetHeight(KavelEngine.RenderTexture)")(ToBinding(mono));
}

RenderTextureFormat RenderTexture::get_format()
{
    // The engine returns the number and the cast restores the type; a value without an enumerator
    // survives the cast unchanged.
    return static_cast<RenderTextureFormat>(
        KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.RenderTexture::get_format()")(ToBinding(this)));
}

void RenderTexture::INTERNAL_CALL_Release(RenderTexture* self)
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.RenderTexture::INTERNAL_CALL_Release(KavelEngine.RenderTexture)")
    (ToBinding(self));
}

void RenderTexture::INTERNAL_CALL_DiscardContents(RenderTexture* self)
{
    KV_BINDING(void(ScriptingObject*),
               "KavelEngine.RenderTexture::INTERNAL_CALL_DiscardContents(KavelEngine.RenderTexture)")
    (ToBinding(self));
}

void RenderTexture::INTERNAL_CALL_MarkRestoreExpected(RenderTexture* self)
{
    KV_BINDING(void(ScriptingObject*),
               "KavelEngine.RenderTexture::INTERNAL_CALL_MarkRestoreExpected(KavelEngine.RenderTexture)")
    (ToBinding(self));
}

// Fills the caller's record in place. RenderBuffer and the engine's RenderBufferRef must share a
// layout: a 32-bit id, then a pointer-sized field at offset 8, 16 bytes in all.
void RenderTexture::GetColorBuffer(RenderBuffer& res)
{
    KV_BINDING(void(ScriptingObject*, RenderBufferRef*),
               "KavelEngine.RenderTexture::GetColorBuffer(KavelEngine.RenderBuffer&)")
    (ToBinding(this), &ToBindingRecord<RenderBufferRef>(res));
}

void RenderTexture::GetDepthBuffer(RenderBuffer& res)
{
    KV_BINDING(void(ScriptingObject*, RenderBufferRef*),
               "KavelEngine.RenderTexture::GetDepthBuffer(KavelEngine.RenderBuffer&)")
    (ToBinding(this), &ToBindingRecord<RenderBufferRef>(res));
}

// Static, because the active render texture is one setting for the engine and not a property of a
// texture; value is the texture to make active.
void RenderTexture::set_active(RenderTexture* value)
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.RenderTexture::set_active(KavelEngine.RenderTexture)")
    (ToBinding(value));
}

RenderBuffer RenderTexture::get_colorBuffer()
{
    // Zeroed so that an unfilled result reads as instance id 0, which stands for no texture, with
    // a zero surface pointer.
    RenderBuffer buffer{};
    GetColorBuffer(buffer);
    return buffer;
}

RenderBuffer RenderTexture::get_depthBuffer()
{
    RenderBuffer buffer{};
    GetDepthBuffer(buffer);
    return buffer;
}

// ---- Registration -----------------------------------------------------------

void RenderBuffer::RegisterClass(srt::ClassBuilder<RenderBuffer>& c)
{
    // The private fields are registered by member pointer, so the script side sees the same places
    // the engine writes through GetColorBuffer and GetDepthBuffer.
    c.field<&RenderBuffer::m_RenderTextureInstanceID>("m_RenderTextureInstanceID", srt::Private);
    c.field<&RenderBuffer::m_BufferPtr>("m_BufferPtr", srt::Private);
}

void Texture::RegisterClass(srt::ClassBuilder<Texture>& c)
{
    c.extends<Object>();
    c.constructor<&Texture::ctor>();
    // The _impl bodies are registered under the plain script names. C++ callers use get_width and
    // get_height, which dispatch, so an override in a subclass is honoured; calling an _impl
    // directly would skip it.
    c.virtual_method<&Texture::get_width_impl>("get_width");
    c.virtual_method<&Texture::get_height_impl>("get_height");
    c.method<&Texture::Internal_GetWidth>("Internal_GetWidth", srt::Private);
    c.method<&Texture::Internal_GetHeight>("Internal_GetHeight", srt::Private);
    c.method<&Texture::set_filterMode>("set_filterMode");
    c.method<&Texture::set_anisoLevel>("set_anisoLevel");
    c.method<&Texture::set_wrapMode>("set_wrapMode");
    c.method<&Texture::get_texelSize>("get_texelSize");
    c.method<&Texture::INTERNAL_get_texelSize>("INTERNAL_get_texelSize", srt::Private);
}

void Texture2D::RegisterClass(srt::ClassBuilder<Texture2D>& c)
{
    using Ctor2 = void (Texture2D::*)(int32_t, int32_t);
    using Ctor4 = void (Texture2D::*)(int32_t, int32_t, TextureFormat, bool);
    using SetBlock = void (Texture2D::*)(int32_t, int32_t, int32_t, int32_t, srt::Array<Color>*, int32_t);
    using SetLevel = void (Texture2D::*)(srt::Array<Color>*, int32_t);
    using SetAll = void (Texture2D::*)(srt::Array<Color>*);
    using GetBlock = srt::Array<Color>* (Texture2D::*)(int32_t, int32_t, int32_t, int32_t, int32_t);
    using GetLevel = srt::Array<Color>* (Texture2D::*)(int32_t);
    using GetAll = srt::Array<Color>* (Texture2D::*)();
    using ApplyFlags = void (Texture2D::*)(bool, bool);
    using ApplyDefault = void (Texture2D::*)();

    // Registers no width or height of its own, so Texture2D uses the getters inherited from
    // Texture unless a script subclass overrides them.
    c.extends<Texture>();
    // Overloaded members have no single address, so each cast picks one by its exact signature.
    // Changing a parameter in the header means changing the matching alias above, or the cast
    // stops compiling.
    c.constructor<static_cast<Ctor2>(&Texture2D::ctor)>();
    c.constructor<static_cast<Ctor4>(&Texture2D::ctor)>();
    c.method<&Texture2D::Internal_Create>("Internal_Create", srt::Private);
    c.method<&Texture2D::get_whiteTexture>("get_whiteTexture");
    c.method<&Texture2D::GetPixelBilinear>("GetPixelBilinear");
    c.method<&Texture2D::INTERNAL_CALL_GetPixelBilinear>("INTERNAL_CALL_GetPixelBilinear", srt::Private);
    // The three overloads share one script name and are told apart by their parameters. The inline
    // forwards are registered as well, since scripts call them directly.
    c.method<static_cast<SetAll>(&Texture2D::SetPixels)>("SetPixels");
    c.method<static_cast<SetLevel>(&Texture2D::SetPixels)>("SetPixels");
    c.method<static_cast<SetBlock>(&Texture2D::SetPixels)>("SetPixels");
    c.method<static_cast<GetAll>(&Texture2D::GetPixels)>("GetPixels");
    c.method<static_cast<GetLevel>(&Texture2D::GetPixels)>("GetPixels");
    c.method<static_cast<GetBlock>(&Texture2D::GetPixels)>("GetPixels");
    c.method<static_cast<ApplyDefault>(&Texture2D::Apply)>("Apply");
    c.method<static_cast<ApplyFlags>(&Texture2D::Apply)>("Apply");
}

void Texture3D::RegisterClass(srt::ClassBuilder<Texture3D>& c)
{
    using SetLevel = void (Texture3D::*)(srt::Array<Color>*, int32_t);
    using SetAll = void (Texture3D::*)(srt::Array<Color>*);
    using ApplyFlags = void (Texture3D::*)(bool, bool);
    using ApplyDefault = void (Texture3D::*)();

    c.extends<Texture>();
    // No cast is needed: Texture3D declares a single ctor, so its address is unambiguous.
    c.constructor<&Texture3D::ctor>();
    c.method<static_cast<SetAll>(&Texture3D::SetPixels)>("SetPixels");
    c.method<static_cast<SetLevel>(&Texture3D::SetPixels)>("SetPixels");
    c.method<static_cast<ApplyDefault>(&Texture3D::Apply)>("Apply");
    c.method<static_cast<ApplyFlags>(&Texture3D::Apply)>("Apply");
    c.method<&Texture3D::Internal_Create>("Internal_Create", srt::Private);
}

void RenderTexture::RegisterClass(srt::ClassBuilder<RenderTexture>& c)
{
    using Full =
        Ref<RenderTexture> (*)(int32_t, int32_t, int32_t, RenderTextureFormat, RenderTextureReadWrite, int32_t);
    using WithFormat = Ref<RenderTexture> (*)(int32_t, int32_t, int32_t, RenderTextureFormat);
    using WithDepth = Ref<RenderTexture> (*)(int32_t, int32_t, int32_t);
    using SizeOnly = Ref<RenderTexture> (*)(int32_t, int32_t);

    c.extends<Texture>();
    // These aliases are plain function pointers, not member pointers, because GetTemporary is
    // static.
    c.method<static_cast<Full>(&RenderTexture::GetTemporary)>("GetTemporary");
    c.method<static_cast<WithFormat>(&RenderTexture::GetTemporary)>("GetTemporary");
    c.method<static_cast<WithDepth>(&RenderTexture::GetTemporary)>("GetTemporary");
    c.method<static_cast<SizeOnly>(&RenderTexture::GetTemporary)>("GetTemporary");
    c.method<&RenderTexture::ReleaseTemporary>("ReleaseTemporary");
    // Registered under the names Texture uses, these replace the inherited getters: a width asked
    // through a Texture pointer to a render texture reaches RenderTexture::Internal_GetWidth.
    c.virtual_method<&RenderTexture::get_width_impl>("get_width");
    c.virtual_method<&RenderTexture::get_height_impl>("get_height");
    c.method<&RenderTexture::Internal_GetWidth>("Internal_GetWidth", srt::Private);
    c.method<&RenderTexture::Internal_GetHeight>("Internal_GetHeight", srt::Private);
    c.method<&RenderTexture::get_format>("get_format");
    c.method<&RenderTexture::Release>("Release");
    c.method<&RenderTexture::INTERNAL_CALL_Release>("INTERNAL_CALL_Release", srt::Private);
    c.method<&RenderTexture::DiscardContents>("DiscardContents");
    c.method<&RenderTexture::INTERNAL_CALL_DiscardContents>("INTERNAL_CALL_DiscardContents", srt::Private);
    c.method<&RenderTexture::MarkRestoreExpected>("MarkRestoreExpected");
    c.method<&RenderTexture::INTERNAL_CALL_MarkRestoreExpected>("INTERNAL_CALL_MarkRestoreExpected", srt::Private);
    c.method<&RenderTexture::get_colorBuffer>("get_colorBuffer");
    c.method<&RenderTexture::get_depthBuffer>("get_depthBuffer");
    // The filling forms stay private to scripts, which get the surfaces by value from the two
    // getters above.
    c.method<&RenderTexture::GetColorBuffer>("GetColorBuffer", srt::Private);
    c.method<&RenderTexture::GetDepthBuffer>("GetDepthBuffer", srt::Private);
    c.method<&RenderTexture::set_active>("set_active");
}
} // namespace KavelEngine

namespace kvapi
{
using namespace KavelEngine;

// Adds the enumerations, then the record, then the classes, with Texture ahead of the three types
// that extend it. A new texture kind needs an entry here besides its own RegisterClass.
void RegisterTextureTypes(srt::ImageBuilder& image)
{
    image.add_enum<TextureFormat>("KavelEngine", "TextureFormat",
                                  [](srt::EnumBuilder<TextureFormat>& e)
                                  {
                                      // Only named values are listed. Names and numbers come from
                                      // the header's enumerators, so the C++ and script sides
                                      // cannot drift apart in value.
                                      e.value("RGBA32", TextureFormat::RGBA32);
                                      e.value("ARGB32", TextureFormat::ARGB32);
                                  });
    image.add_enum<RenderTextureReadWrite>("KavelEngine", "RenderTextureReadWrite",
                                           [](srt::EnumBuilder<RenderTextureReadWrite>& e)
                                           {
                                               e.value("Default", RenderTextureReadWrite::Default);
                                               e.value("Linear", RenderTextureReadWrite::Linear);
                                               e.value("sRGB", RenderTextureReadWrite::sRGB);
                                           });
    image.add_enum<FilterMode>("KavelEngine", "FilterMode",
                               [](srt::EnumBuilder<FilterMode>& e)
                               {
                                   e.value("Point", FilterMode::Point);
                                   e.value("Bilinear", FilterMode::Bilinear);
                                   e.value("Trilinear", FilterMode::Trilinear);
                               });
    image.add_enum<TextureWrapMode>("KavelEngine", "TextureWrapMode",
                                    [](srt::EnumBuilder<TextureWrapMode>& e)
                                    {
                                        e.value("Repeat", TextureWrapMode::Repeat);
                                        e.value("Clamp", TextureWrapMode::Clamp);
                                    });
    image.add<RenderBuffer>("KavelEngine", "RenderBuffer");
    image.add<Texture>("KavelEngine", "Texture");
    image.add<Texture2D>("KavelEngine", "Texture2D");
    image.add<Texture3D>("KavelEngine", "Texture3D");
    image.add<RenderTexture>("KavelEngine", "RenderTexture");
}
} // namespace kvapi
