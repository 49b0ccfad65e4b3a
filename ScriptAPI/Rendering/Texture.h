#pragma once

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// The engine's names of the records that cross by address.
struct ColorRGBA;
struct RenderBufferRef;

namespace KavelEngine
{
enum class RenderTextureFormat : int32_t;

// The enumerations below cross to the engine as their numbers; the script
// side names only the values it uses itself.
enum class TextureFormat : int32_t
{
    RGBA32 = 4,
    ARGB32 = 5,
};
enum class RenderTextureReadWrite : int32_t
{
    Default = 0,
    Linear = 1,
    sRGB = 2,
};
enum class FilterMode : int32_t
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
};
enum class TextureWrapMode : int32_t
{
    Repeat = 0,
    Clamp = 1,
};

// One surface of a render texture: the texture's instance id (0 for none)
// and the engine's surface.
struct RenderBuffer
{
    KV_CLASS(RenderBuffer);
    int32_t m_RenderTextureInstanceID;
    srt::IntPtr m_BufferPtr;
};
static_assert(sizeof(RenderBuffer) == 16);

// The base of every texture kind; width and height are script-virtual so
// that code written for any texture asks the kind itself.
struct Texture : Object
{
    KV_CLASS(Texture);

    void ctor();

    // Bindings.
    static int32_t Internal_GetWidth(Texture* t);
    static int32_t Internal_GetHeight(Texture* t);
    void set_filterMode(FilterMode value);
    void set_anisoLevel(int32_t value);
    void set_wrapMode(TextureWrapMode value);
    void INTERNAL_get_texelSize(Vector2& value);

    KV_VIRTUAL(int32_t, get_width, (), ());
    KV_VIRTUAL(int32_t, get_height, (), ());
    int32_t get_width_impl() { return Internal_GetWidth(this); }
    int32_t get_height_impl() { return Internal_GetHeight(this); }
    Vector2 get_texelSize();
};
static_assert(sizeof(Texture) == sizeof(Object));

// A 2D texture whose pixels scripts may read and write while it is readable;
// written pixels reach the GPU on Apply.
struct Texture2D : Texture
{
    KV_CLASS(Texture2D);

    void ctor(int32_t width, int32_t height);
    void ctor(int32_t width, int32_t height, TextureFormat format, bool mipmap);

    // Bindings.
    static void Internal_Create(Texture2D* mono, int32_t width, int32_t height, TextureFormat format, bool mipmap,
                                bool linear, srt::IntPtr nativeTex);
    static Ref<Texture2D> get_whiteTexture();
    static void INTERNAL_CALL_GetPixelBilinear(Texture2D* self, float u, float v, Color& value);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, srt::Array<Color>* colors,
                   int32_t miplevel);
    srt::Array<Color>* GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    // Forwards and whole levels.
    Color GetPixelBilinear(float u, float v);
    void SetPixels(srt::Array<Color>* colors) { SetPixels(colors, 0); }
    void SetPixels(srt::Array<Color>* colors, int32_t miplevel);
    srt::Array<Color>* GetPixels() { return GetPixels(0); }
    srt::Array<Color>* GetPixels(int32_t miplevel);
    void Apply() { Apply(true, false); }
};
static_assert(sizeof(Texture2D) == sizeof(Object));

// A volume texture.
struct Texture3D : Texture
{
    KV_CLASS(Texture3D);

    void ctor(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap);

    // Bindings.
    static void Internal_Create(Texture3D* mono, int32_t width, int32_t height, int32_t depth, TextureFormat format,
                                bool mipmap);
    void SetPixels(srt::Array<Color>* colors, int32_t miplevel);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    // Forwards.
    void SetPixels(srt::Array<Color>* colors) { SetPixels(colors, 0); }
    void Apply() { Apply(true, false); }
};
static_assert(sizeof(Texture3D) == sizeof(Object));

// A texture the GPU draws into. Temporaries come from the engine's pool and
// go back to it through ReleaseTemporary.
struct RenderTexture : Texture
{
    KV_CLASS(RenderTexture);

    // Bindings.
    static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer,
                                           RenderTextureFormat format, RenderTextureReadWrite readWrite,
                                           int32_t antiAliasing);
    static void ReleaseTemporary(RenderTexture* temp);
    static int32_t Internal_GetWidth(RenderTexture* mono);
    static int32_t Internal_GetHeight(RenderTexture* mono);
    RenderTextureFormat get_format();
    static void INTERNAL_CALL_Release(RenderTexture* self);
    static void INTERNAL_CALL_DiscardContents(RenderTexture* self);
    static void INTERNAL_CALL_MarkRestoreExpected(RenderTexture* self);
    void GetColorBuffer(RenderBuffer& res);
    void GetDepthBuffer(RenderBuffer& res);
    static void set_active(RenderTexture* value);

    // Forwards with the defaults.
    static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer,
                                           RenderTextureFormat format);
    static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer);
    static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height);
    int32_t get_width_impl() { return Internal_GetWidth(this); }
    int32_t get_height_impl() { return Internal_GetHeight(this); }
    void Release() { INTERNAL_CALL_Release(this); }
    void DiscardContents() { INTERNAL_CALL_DiscardContents(this); }
    void MarkRestoreExpected() { INTERNAL_CALL_MarkRestoreExpected(this); }
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
};
static_assert(sizeof(RenderTexture) == sizeof(Object));
} // namespace KavelEngine

namespace kvapi
{
// Textures, volume textures, render textures and their enumerations.
void RegisterTextureTypes(srt::ImageBuilder& image);
} // namespace kvapi
