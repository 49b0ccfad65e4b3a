// The engine side of textures, volume textures and render textures as scripts
// use them: sizes and sampler settings, pixels by block or level, uploads,
// temporaries of the pool and the active render target.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/Textures/Texture/Texture3D.h"

#include <cstdint>

namespace
{
// ReadableTexture is the one place that formats this text, so 2D and 3D pixel calls raise the same
// message. The single %s takes the texture's name, and a change to the placeholders must be
// matched by the arguments there.
const char kNotReadableMessage[] = "Texture '%s' is not readable, the texture memory can not be accessed from scripts. "
                                   "You can make the texture readable in the Texture Import Settings.";
// Shared by the 2D and 3D create calls. It is raised without arguments, so it must not gain a
// placeholder.
const char kCreateFailedMessage[] = "Failed to create texture because of invalid parameters.";

// T supplies both the class ID checked at run time and the target of the cast, so the two cannot
// drift apart. The result of the lookup is dereferenced at once, which is why the raising form is
// used and not the one that returns null.
template <class T> T& TexReceiver(ScriptingObjectPtr self)
{
    return static_cast<T&>(*GetEngineObjectOfClassOrRaise(self, T::kClassID));
}

// Pixel access needs the CPU copy that only readable textures keep.
template <class T> T& ReadableTexture(ScriptingObjectPtr self)
{
    // The class is checked before readability is asked, so a missing or wrong receiver raises its
    // own error first.
    T& texture = TexReceiver<T>(self);
    // The return below has no else branch: callers get a reference only to a readable texture
    // because the raise leaves this function.
    if (!texture.IsReadable())
        RaiseEngineException(kNotReadableMessage, texture.GetName());
    return texture;
}

// The colours of a script Color[]: its real length travels with it, so the
// engine refuses a short array instead of reading past it.
struct ColorArrayArg
{
    // Points into the script array's own storage: nothing is copied or owned here, so use it only
    // while that array is alive. It stays null for a null or empty array.
    const ColorRGBA* colors = nullptr;
    // Counts colours, not bytes.
    int32_t count = 0;
};
// A null array does not raise here. It becomes a null pointer with a count of 0, the same result
// as an empty array, and the texture's SetPixels decides what to do with it.
ColorArrayArg ColorArray(ScriptingArrayPtr array)
{
    ColorArrayArg arg;
    if (array == nullptr)
        return arg;
    // The length is pointer-sized and unsigned, so it is clamped before it is narrowed.
    // 3,000,000,000 elements would turn into a negative count by a plain cast; here they become
    // 2147483647, which understates the array but never overstates it.
    const uintptr_t length = ScriptingArrayLength(array);
    arg.count = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
    // An empty array has no element 0 whose address could be taken.
    if (length != 0)
        arg.colors = static_cast<const ColorRGBA*>(ScriptingArrayGetElementAddress(array, 0, sizeof(ColorRGBA)));
    return arg;
}

// ---- KavelEngine.Texture ----

int32_t Texture_Internal_GetWidth(ScriptingObjectPtr self)
{
    // Reads the data size, the same value that bounds a GetPixels block. Render textures have
    // their own size calls further down, which ask GetWidth and GetHeight instead.
    return TexReceiver<Texture>(self).GetDataWidth();
}
int32_t Texture_Internal_GetHeight(ScriptingObjectPtr self)
{
    return TexReceiver<Texture>(self).GetDataHeight();
}
void Texture_set_filterMode(ScriptingObjectPtr self, int32_t mode)
{
    // The script's number goes to the setter as it came. This layer does no range check, and the
    // same holds for the aniso level and wrap mode below.
    TexReceiver<Texture>(self).SetFilterMode(mode);
}
void Texture_set_anisoLevel(ScriptingObjectPtr self, int32_t level)
{
    TexReceiver<Texture>(self).SetAnisoLevel(level);
}
void Texture_set_wrapMode(ScriptingObjectPtr self, int32_t mode)
{
    TexReceiver<Texture>(self).SetWrapMode(mode);
}
// The record goes back through the caller's address instead of as a return value, as with the
// colours and render buffers below. The address must be valid, since it is written without a
// check.
void Texture_INTERNAL_get_texelSize(ScriptingObjectPtr self, Vector2f* out)
{
    *out = TexReceiver<Texture>(self).GetScriptTexelSize();
}

// ---- KavelEngine.Texture2D ----

void Texture2D_Internal_Create(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t format, bool mipmap,
                               bool linear, intptr_t nativeTexture)
{
    // A refused texture is destroyed before the raise, so none is left unbound.
    Texture2D* texture =
        Texture2D::CreateForScript(width, height, static_cast<TextureFormat>(format), mipmap, linear, nativeTexture);
    // Null is the only failure signal, and it has to be handled before the bind, or the script
    // object would be tied to no texture.
    if (texture == nullptr)
        RaiseEngineException(kCreateFailedMessage);
    // The script object already exists as the receiver, so it is bound to the new texture. Calls
    // without a receiver, such as get_whiteTexture, look up or create a wrapper instead.
    BindScriptingWrapper(self, texture);
}
ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    return GetOrCreateScriptingWrapper(GetWhiteTexture());
}
// An unreadable texture raises before anything is written, so the caller's colour is left
// untouched in that case.
void Texture2D_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBA* out)
{
    *out = ReadableTexture<Texture2D>(self).GetPixelBilinear(0, u, v);
}
// Nothing is allocated from the block size here, so position, size and level go to the texture
// unchecked. The array's real count goes along for comparison: an 8x4 block calls for 32 colours.
void Texture2D_SetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                         ScriptingArrayPtr colors, int32_t mipLevel)
{
    Texture2D& texture = ReadableTexture<Texture2D>(self);
    const ColorArrayArg arg = ColorArray(colors);
    texture.SetPixels(x, y, blockWidth, blockHeight, arg.count, arg.colors, mipLevel, 0);
}
// Each successful call builds a new script array of blockWidth * blockHeight colours and lets the
// texture write straight into it. Only the block's size is checked here; x, y and mipLevel are
// passed on as they came.
ScriptingArrayPtr Texture2D_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t blockWidth,
                                      int32_t blockHeight, int32_t mipLevel)
{
    Texture2D& texture = ReadableTexture<Texture2D>(self);
    // No block larger than the texture can be read; refusing it here keeps a
    // wild size from allocating gigabytes before the engine says no.
    if (blockWidth < 0 || blockHeight < 0 || blockWidth > texture.GetDataWidth() ||
        blockHeight > texture.GetDataHeight())
        RaiseArgumentException("GetPixels block of %dx%d does not fit the %dx%d texture", blockWidth, blockHeight,
                               texture.GetDataWidth(), texture.GetDataHeight());
    // One factor is widened before the multiplication, because the product can exceed 32 bits even
    // when both sides fit. 50000 * 50000 is 2,500,000,000, above the int32 limit of 2,147,483,647,
    // and widening the finished product would come too late.
    const intptr_t count = static_cast<intptr_t>(blockWidth) * blockHeight;
    // The class and the element size must describe the same layout, since the engine fills the
    // elements as ColorRGBA records.
    ScriptingArrayPtr array = ScriptingArrayNew(GetScriptingClassTable().klass_Color, sizeof(ColorRGBA), count);
    // A block with a zero side gives an empty array, not null, and has no element to address. A
    // null array is returned as it is.
    if (array != nullptr && count != 0)
        texture.GetPixels(x, y, blockWidth, blockHeight, mipLevel,
                          static_cast<ColorRGBA*>(ScriptingArrayGetElementAddress(array, 0, sizeof(ColorRGBA))), 0);
    return array;
}
void Texture2D_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    // Applying needs readability too. Once a call has left the texture unreadable, a later Apply,
    // SetPixels or GetPixels raises in ReadableTexture.
    ReadableTexture<Texture2D>(self).Apply(updateMipmaps, makeNoLongerReadable);
}

// ---- KavelEngine.Texture3D ----

void Texture3D_Internal_Create(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t depth, int32_t format,
                               bool mipmap)
{
    // As the 2D path: a refused volume is destroyed before the raise.
    Texture3D* texture = Texture3D::CreateForScript(width, height, depth, static_cast<TextureFormat>(format), mipmap);
    // The same order as for 2D: raise on null first, bind only a real volume.
    if (texture == nullptr)
        RaiseEngineException(kCreateFailedMessage);
    BindScriptingWrapper(self, texture);
}
// Unlike the 2D call there is no position or block size, only a level. A level of 16x16x16 holds
// 4096 colours, and the count lets the volume compare that with what the script passed.
void Texture3D_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t mipLevel)
{
    Texture3D& texture = ReadableTexture<Texture3D>(self);
    const ColorArrayArg arg = ColorArray(colors);
    texture.SetPixels(arg.count, arg.colors, mipLevel);
}
void Texture3D_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ReadableTexture<Texture3D>(self).Apply(updateMipmaps, makeNoLongerReadable);
}

// ---- KavelEngine.RenderTexture ----

ScriptingObjectPtr RenderTexture_GetTemporary(int32_t width, int32_t height, int32_t depthBits, int32_t format,
                                              int32_t readWrite, int32_t antiAliasing)
{
    // There is no receiver to bind, so the pool's texture is wrapped on the way out. Scripts hand
    // it back through ReleaseTemporary.
    return GetOrCreateScriptingWrapper(
        GetTemporaryForScript(width, height, depthBits, format, readWrite, antiAliasing));
}
void RenderTexture_ReleaseTemporary(ScriptingObjectPtr texture)
{
    // A wrapper without an engine object reaches the pool as null instead of raising. This lookup
    // takes no class ID, so the cast depends on script code passing only render textures.
    ReleaseTemporaryForScript(static_cast<RenderTexture*>(GetEngineObjectOrNull(texture)));
}
int32_t RenderTexture_Internal_GetWidth(ScriptingObjectPtr self)
{
    return TexReceiver<RenderTexture>(self).GetWidth();
}
int32_t RenderTexture_Internal_GetHeight(ScriptingObjectPtr self)
{
    return TexReceiver<RenderTexture>(self).GetHeight();
}
int32_t RenderTexture_get_format(ScriptingObjectPtr self)
{
    return TexReceiver<RenderTexture>(self).GetColorFormat();
}
void RenderTexture_INTERNAL_CALL_Release(ScriptingObjectPtr self)
{
    // Acts on the texture itself and raises without a receiver. Returning a temporary to the pool
    // is a separate call, ReleaseTemporary.
    TexReceiver<RenderTexture>(self).Release();
}
void RenderTexture_INTERNAL_CALL_DiscardContents(ScriptingObjectPtr self)
{
    TexReceiver<RenderTexture>(self).DiscardContents();
}
void RenderTexture_INTERNAL_CALL_MarkRestoreExpected(ScriptingObjectPtr self)
{
    TexReceiver<RenderTexture>(self).MarkRestoreExpected();
}
// A missing texture fills the empty record instead of raising.
RenderTexture* OptionalRenderTexture(ScriptingObjectPtr self)
{
    // The lookup still takes the class ID, so the cast is backed by a check even though absence is
    // allowed.
    return static_cast<RenderTexture*>(GetEngineObjectOfClassOrNull(self, RenderTexture::kClassID));
}
void RenderTexture_GetColorBuffer(ScriptingObjectPtr self, RenderBufferRef* out)
{
    *out = GetRenderTextureColorBuffer(OptionalRenderTexture(self));
}
void RenderTexture_GetDepthBuffer(ScriptingObjectPtr self, RenderBufferRef* out)
{
    *out = GetRenderTextureDepthBuffer(OptionalRenderTexture(self));
}
// Null is a valid argument here and is passed on to SetActive, so a script can set no texture as
// active without an exception.
void RenderTexture_set_active(ScriptingObjectPtr texture)
{
    RenderTexture::SetActive(OptionalRenderTexture(texture), 0, -1);
}
} // namespace

// The functions above have internal linkage, so these registrations are how they are reached from
// outside. Each string has to match the script side's class and method name exactly; the compiler
// cannot check it, nor that the signatures agree.
void RegisterTextureBindings()
{
    RegisterInternalCall("KavelEngine.Texture::Internal_GetWidth", &Texture_Internal_GetWidth);
    RegisterInternalCall("KavelEngine.Texture::Internal_GetHeight", &Texture_Internal_GetHeight);
    RegisterInternalCall("KavelEngine.Texture::set_filterMode", &Texture_set_filterMode);
    RegisterInternalCall("KavelEngine.Texture::set_anisoLevel", &Texture_set_anisoLevel);
    RegisterInternalCall("KavelEngine.Texture::set_wrapMode", &Texture_set_wrapMode);
    RegisterInternalCall("KavelEngine.Texture::INTERNAL_get_texelSize", &Texture_INTERNAL_get_texelSize);
}

void RegisterTexture2DBindings()
{
    RegisterInternalCall("KavelEngine.Texture2D::Internal_Create", &Texture2D_Internal_Create);
    RegisterInternalCall("KavelEngine.Texture2D::get_whiteTexture", &Texture2D_get_whiteTexture);
    RegisterInternalCall("KavelEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear",
                         &Texture2D_INTERNAL_CALL_GetPixelBilinear);
    RegisterInternalCall("KavelEngine.Texture2D::SetPixels", &Texture2D_SetPixels);
    RegisterInternalCall("KavelEngine.Texture2D::GetPixels", &Texture2D_GetPixels);
    RegisterInternalCall("KavelEngine.Texture2D::Apply", &Texture2D_Apply);
}

void RegisterTexture3DBindings()
{
    RegisterInternalCall("KavelEngine.Texture3D::SetPixels", &Texture3D_SetPixels);
    RegisterInternalCall("KavelEngine.Texture3D::Apply", &Texture3D_Apply);
    RegisterInternalCall("KavelEngine.Texture3D::Internal_Create", &Texture3D_Internal_Create);
}

// Width and height are registered under RenderTexture's own name, apart from the Texture pair,
// because they lead to different engine getters.
void RegisterRenderTextureBindings()
{
    RegisterInternalCall("KavelEngine.RenderTexture::GetTemporary", &RenderTexture_GetTemporary);
    RegisterInternalCall("KavelEngine.RenderTexture::ReleaseTemporary", &RenderTexture_ReleaseTemporary);
    RegisterInternalCall("KavelEngine.RenderTexture::Internal_GetWidth", &RenderTexture_Internal_GetWidth);
    RegisterInternalCall("KavelEngine.RenderTexture::Internal_GetHeight", &RenderTexture_Internal_GetHeight);
    RegisterInternalCall("KavelEngine.RenderTexture::get_format", &RenderTexture_get_format);
    RegisterInternalCall("KavelEngine.RenderTexture::INTERNAL_CALL_Release", &RenderTexture_INTERNAL_CALL_Release);
    RegisterInternalCall("KavelEngine.RenderTexture::INTERNAL_CALL_DiscardContents",
                         &RenderTexture_INTERNAL_CALL_DiscardContents);
    RegisterInternalCall("KavelEngine.RenderTexture::INTERNAL_CALL_MarkRestoreExpected",
                         &RenderTexture_INTERNAL_CALL_MarkRestoreExpected);
    RegisterInternalCall("KavelEngine.RenderTexture::GetColorBuffer", &RenderTexture_GetColorBuffer);
    RegisterInternalCall("KavelEngine.RenderTexture::GetDepthBuffer", &RenderTexture_GetDepthBuffer);
    RegisterInternalCall("KavelEngine.RenderTexture::set_active", &RenderTexture_set_active);
}
