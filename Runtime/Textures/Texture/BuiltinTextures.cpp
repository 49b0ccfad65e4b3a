/*
 * Creates the small textures the engine falls back on or looks values up in, and makes them
 * reachable by name, by getter and by id. Initialize runs once: it draws each texture through a
 * per-pixel rule, fills the default id table by dimension and writes ids and dimensions into the
 * device's builtin values. Every texture made here is recorded in one global state, which
 * DestroyAll walks and then resets. Until Initialize has run, and again after DestroyAll, the
 * getters return null or 0.
 */
#include "Runtime/Textures/Texture/BuiltinTextures.h"

#include "Runtime/Camera/LightHelpers.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/TexturePropertyValue.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Texture2DArray.h"
#include "Runtime/Textures/Texture/Texture3D.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kBuiltinHideFlags = 61;
constexpr int32_t kBuiltinAwakeFromCode = 4;
constexpr int32_t kColorSpaceLinear = 0;
constexpr int32_t kColorSpaceSRGB = 1;
// The 16-bit single-channel format of the lookup tables.
constexpr TextureFormat kTexFormatR16 = static_cast<TextureFormat>(9);
// Must match the list in Initialize: a shorter list would leave null entries, which publish as id
// 0 and dimension 0.
constexpr int32_t kPublishedTextureCount = 20;

using PixelRule = void (*)(uint8_t* pixel, int x, int y, int width, int height);

// The random-rotation generator: set when the program loads, shared by all
// calls, never reset.
struct XorShift128
{
    // The four words must not all be zero, because the generator would then return 0 forever. With
    // this start x is 0, so t is 0 and the first result is w ^ (w >> 19), which is 0x714AC516.
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};
// Since the state carries on, a second Initialize after DestroyAll draws different rotations from
// the first.
XorShift128 g_Random;

// The list of all textures decides what gets destroyed; the named pointers only alias entries of
// it. The id table is handed out by address, so this state must stay in one place.
struct BuiltinState
{
    bool initialized = false;
    Texture2D* white = nullptr;
    Texture2D* black = nullptr;
    Cubemap* blackCube = nullptr;
    Texture2D* attenuation = nullptr;
    Texture2D* halo = nullptr;
    std::vector<Texture*> all;
    TextureID defaultIDs[kTexDimSlots] = {};
    TexturePropertyValue defaultTexEnvs[kTexDimSlots] = {};
};
BuiltinState g_Builtins;

// Clamps before converting, so out-of-range input cannot wrap: 0.5 gives 128, and 1.0 gives 255.5,
// cut to 255.
uint8_t QuantizeUnit(float v)
{
    if (v <= 0.0f)
        return 0;
    if (v > 1.0f)
        return 255;
    return static_cast<uint8_t>(static_cast<unsigned>(v * 255.0f + 0.5f));
}

// The value must already lie in 0 to 1, as there is no clamp here: 1.0 gives 65535, and anything
// clearly larger would not fit. Copying the bytes keeps native byte order and needs no alignment
// of the pixel pointer.
void Store16(uint8_t* pixel, float v)
{
    const uint16_t value = static_cast<uint16_t>(std::floor(v * 65535.0f + 0.5f));
    std::memcpy(pixel, &value, sizeof value);
}

// Like Store16, expects a value from 0 to 1 and rounds to nearest.
void Store8(uint8_t* pixel, float v)
{
    *pixel = static_cast<uint8_t>(std::floor(v * 255.0f + 0.5f));
}

template <uint8_t R, uint8_t G, uint8_t B, uint8_t A> void Solid(uint8_t* pixel, int, int, int, int)
{
    pixel[0] = R;
    pixel[1] = G;
    pixel[2] = B;
    pixel[3] = A;
}

// The column number itself becomes the byte of all four channels, so the ramp runs from 0 to 255
// only at a width of 256.
void GrayscaleRamp(uint8_t* pixel, int x, int, int, int)
{
    std::memset(pixel, x, 4);
}

void RandomRotation(uint8_t* pixel, int, int, int, int)
{
    // This bit pattern is the float just above 2^-23. Multiplied by the largest 23-bit number it
    // rounds to 1, so the angles cover the full range from 0 to 2 pi.
    const float unit = std::bit_cast<float>(0x34000001u);
    const float angle = static_cast<float>(g_Random.Next() & 0x7FFFFFu) * unit * 6.2831855f;
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    // Stores the rotation matrix cos, -sin, sin, cos, with -1 to 1 mapped onto 0 to 1. Angle 0
    // gives 255, 128, 128, 255. A shader has to undo that mapping.
    pixel[0] = QuantizeUnit(c * 0.5f + 0.5f);
    pixel[1] = QuantizeUnit(0.5f - s * 0.5f);
    pixel[2] = QuantizeUnit(s * 0.5f + 0.5f);
    pixel[3] = pixel[0];
}

void Halo(uint8_t* pixel, int x, int y, int, int)
{
    // The constants assume a 64 x 64 image and sample pixel centres: column 0 lies at -0.984 and
    // column 31 at -0.016. The pixels next to the centre reach 255, and beyond radius 1 the 0.5 is
    // floored to 0.
    const float u = (static_cast<float>(x) - 32.0f + 0.5f) / 32.0f;
    const float v = (static_cast<float>(y) - 32.0f + 0.5f) / 32.0f;
    const float d = u * u + v * v;
    const float value = d > 1.0f ? 0.5f : (1.0f - d) * 255.0f + 0.5f;
    *pixel = static_cast<uint8_t>(std::floor(value));
}

// 1 / (1 + 25t), faded linearly to 0 between 0.64 and 1; 0 above 1.
void Attenuation16(uint8_t* pixel, int x, int, int, int)
{
    // The curve is indexed by x / 1024, so the last column stands for 0.999 and not 1. At x = 512
    // the input is 0.5 and the curve 1 / 13.5, stored as 4854 here and as 19 by the 8-bit rule.
    Store16(pixel, LightAttenuationCurve(static_cast<float>(x) / 1024.0f));
}

void Attenuation8(uint8_t* pixel, int x, int, int, int)
{
    Store8(pixel, LightAttenuationCurve(static_cast<float>(x) / 1024.0f));
}

// 16 layers of 4x4; layer k lights the pixels whose rank is below k (first
// half) or at least 15 - k (second half).
void FillDitherLayers(uint8_t out[256])
{
    // Ranks 0 to 7 occur once each and the other eight pixels hold 9, a rank no k reaches. Layer 3
    // therefore lights the three pixels ranked 0, 1 and 2. Its partner, layer 12, lights the other
    // 13, so the two layers are exact complements.
    static const int kRank[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 16; ++j)
        {
            out[16 * k + j] = kRank[j] < k ? 255 : 0;
            out[16 * (15 - k) + j] = kRank[j] >= k ? 255 : 0;
        }
}

// Must be filled before a dither texture is made from it. The 2D mask stacks the 16 layers into 64
// rows of 4, so y * width + x runs through all 256 bytes.
uint8_t g_DitherBytes[256];

void DitherMask(uint8_t* pixel, int x, int y, int width, int)
{
    *pixel = g_DitherBytes[y * width + x];
}

float SpecularValue(int x, int y)
{
    // Columns hold the fourth power of the cosine-like input, so it is undone here. That spends
    // more columns on values near 1, where a sharp highlight changes fastest.
    const float n = std::pow(static_cast<float>(x) / 255.0f, 0.25f);
    const float r = static_cast<float>(y) / 63.5f;
    // The argument of the logarithm runs from 0.998 in row 0 down to about 0.038 in row 63. It
    // never reaches 1 or 0, so the division stays finite. The exponent p falls from about 3
    // million to about 1.1 over those rows.
    const float l = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    const float p = l * l / 4.0f;
    float s = (p + 2.0f) / (2.0f * 3.14159265f) * std::pow(n, p) / 445.72195f;
    // Very sharp rows overshoot by far, with row 0 near 1070 at x = 255, so the clamp is what
    // keeps the result within the range Store8 and Store16 need.
    s = std::clamp(s, 0.0f, 1.0f);
    // Applies the sRGB encoding curve; 0 and 1 map to themselves and skip it.
    if (s > 0.0f && s < 1.0f)
        s = s <= 0.0031308f ? 12.92f * s : 1.055f * std::pow(s, 0.4166667f) - 0.055f;
    // Fades the last column out over the sharpest rows, 0 to 3: row 0 becomes 0 and row 3 keeps
    // about 0.94 of its value.
    if (x == 255 && r <= 0.05f)
        s *= r / 0.05f;
    return s;
}

void Specular16(uint8_t* pixel, int x, int y, int, int)
{
    Store16(pixel, SpecularValue(x, y));
}

void Specular8(uint8_t* pixel, int x, int y, int, int)
{
    Store8(pixel, SpecularValue(x, y));
}

template <class T> T* ProduceBuiltin(const char* name)
{
    auto* texture = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject));
    texture->ResetToDefaults();
    texture->SetHideFlags(kBuiltinHideFlags);
    texture->SetName(name);
    texture->AwakeAfterLoad(kBuiltinAwakeFromCode);
    // Recorded before any pixels exist, so a texture whose later set-up fails is still destroyed
    // by DestroyAll.
    g_Builtins.all.push_back(texture);
    return texture;
}

// Level 0 of one image, written in place: the lookup-table format has no
// image-operation support, so the pixels are addressed directly.
void FillImage(Texture2D& texture, int image, PixelRule rule)
{
    // With no writable data the texture is left unfilled and no error is raised.
    SharedTextureData* data = texture.GetWritableTextureData();
    if (data == nullptr || data->GetDataSize() == 0)
        return;
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    const int bytes = GetBytesFromTextureFormat(texture.GetTextureFormat());
    // The image index selects the face of a cubemap and is 0 for plain textures. Rows are tightly
    // packed: in a 16-wide RGBA32 image pixel (3, 2) starts at byte (2 * 16 + 3) * 4 = 140.
    uint8_t* pixels = data->GetImagePointer(image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rule(pixels + (static_cast<size_t>(y) * width + x) * bytes, x, y, width, height);
}

void ClampSampler(Texture& texture)
{
    texture.GetSettings().m_WrapMode = kTexWrapClamp;
    texture.ApplySettings();
}

Texture2D* Create2D(const char* name, int width, int height, TextureFormat format, PixelRule rule, int32_t colorSpace,
                    bool mips)
{
    Texture2D* texture = ProduceBuiltin<Texture2D>(name);
    texture->InitTexture(width, height, format, mips ? kTexture2DMipMaps : 0, 1, mips ? -1 : 1, 0);
    texture->SetStoredColorSpaceNoDirty(colorSpace);
    texture->GetSettings().m_Aniso = 0;
    // The pixels must be in place before the update calls below. The rule writes level 0 only, so
    // textures with mips take the call that also covers the smaller levels.
    FillImage(*texture, 0, rule);
    if (mips)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

Cubemap* CreateCube(const char* name, PixelRule rule, int32_t colorSpace)
{
    Cubemap* cube = ProduceBuiltin<Cubemap>(name);
    cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6, 1, 0);
    cube->SetStoredColorSpaceNoDirty(colorSpace);
    for (int face = 0; face < 6; ++face)
        FillImage(*cube, face, rule);
    cube->UpdateImageDataDontTouchMipmap();
    ClampSampler(*cube);
    return cube;
}

// Volumes take float colours: every voxel the same grey, or the dither bytes as alpha.
Texture3D* Create3D(const char* name, int width, int height, int depth, TextureFormat format, int32_t colorSpace,
                    const uint8_t* alphas)
{
    Texture3D* volume = ProduceBuiltin<Texture3D>(name);
    // On failure the volume is returned empty but not null, so callers can still change its
    // settings. Create2DArray does the same.
    if (!volume->InitTexture(width, height, depth, format, false))
        return volume;
    volume->SetStoredColorSpaceNoDirty(colorSpace);
    const int count = width * height * depth;
    // When alphas is given it must hold one byte per voxel; the 4 x 4 x 16 dither volume uses
    // exactly the 256 dither bytes.
    std::vector<ColorRGBA> colors(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const float grey = 128.0f / 255.0f;
        colors[i] =
            alphas != nullptr ? ColorRGBA(1.0f, 1.0f, 1.0f, alphas[i] / 255.0f) : ColorRGBA(grey, grey, grey, grey);
    }
    volume->SetPixels(count, colors.data(), 0);
    volume->UploadTexture(true);
    return volume;
}

// Every voxel of every slice through the rule; slices hold level 0 only.
Texture2DArray* Create2DArray(const char* name, int width, int height, int depth, TextureFormat format, PixelRule rule,
                              int32_t colorSpace)
{
    Texture2DArray* array = ProduceBuiltin<Texture2DArray>(name);
    if (!array->InitTexture(width, height, depth, format, false))
        return array;
    array->SetStoredColorSpaceNoDirty(colorSpace);
    const int bytes = GetBytesFromTextureFormat(format);
    uint8_t* pixels = array->GetWritablePixelData();
    for (int slice = 0; slice < depth; ++slice)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rule(pixels + ((static_cast<size_t>(slice) * height + y) * width + x) * bytes, x, y, width, height);
    array->UploadTexture(true);
    return array;
}

// Null counts as dimension 0, and in IdOf as id 0, so textures the hardware cannot have need no
// special case when tables are filled.
int32_t DimensionOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetDimension() : 0;
}

TextureID IdOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : 0;
}
} // namespace

namespace BuiltinTextures
{
void Initialize()
{
    if (g_Builtins.initialized)
        return;
    g_Builtins.initialized = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool has16 = caps.textureFormatSupported[kTexFormatR16];
    // The format and the pixel rule are chosen by the same test. R16 takes two bytes per pixel and
    // Alpha8 one, so pairing a 16-bit rule with Alpha8 would write past the end of the image.
    const TextureFormat tableFormat = has16 ? kTexFormatR16 : kTexFormatAlpha8;

    Texture2D* normal =
        Create2D("KavelNormalMap", 4, 4, kTexFormatRGBA32, &Solid<127, 127, 255, 127>, kColorSpaceLinear, false);
    g_Builtins.white =
        Create2D("KavelWhite", 4, 4, kTexFormatRGBA32, &Solid<255, 255, 255, 255>, kColorSpaceSRGB, false);
    g_Builtins.black = Create2D("KavelBlack", 4, 4, kTexFormatRGBA32, &Solid<0, 0, 0, 0>, kColorSpaceSRGB, false);
    Texture2D* rotation =
        Create2D("KavelRandomRotation", 16, 16, kTexFormatRGBA32, &RandomRotation, kColorSpaceLinear, false);
    Texture2D* red = Create2D("KavelRed", 4, 4, kTexFormatRGBA32, &Solid<255, 0, 0, 0>, kColorSpaceSRGB, true);
    Texture2D* grey = Create2D("KavelGrey", 4, 4, kTexFormatRGBA32, &Solid<127, 127, 127, 127>, kColorSpaceSRGB, false);
    Texture2D* ramp =
        Create2D("KavelGrayscaleRamp", 256, 2, kTexFormatRGBA32, &GrayscaleRamp, kColorSpaceLinear, false);
    ClampSampler(*ramp);
    g_Builtins.halo = Create2D("KavelHalo", 64, 64, kTexFormatAlpha8, &Halo, kColorSpaceLinear, false);
    ClampSampler(*g_Builtins.halo);
    g_Builtins.attenuation = Create2D("KavelAttenuation", 1024, 1, tableFormat, has16 ? &Attenuation16 : &Attenuation8,
                                      kColorSpaceLinear, false);
    ClampSampler(*g_Builtins.attenuation);
    g_Builtins.blackCube = CreateCube("KavelBlackCube", &Solid<0, 0, 0, 0>, kColorSpaceSRGB);
    Texture2D* default2D =
        Create2D("KavelDefault2D", 16, 16, kTexFormatRGBA32, &Solid<128, 128, 128, 128>, kColorSpaceSRGB, false);
    // Stays null without 3D support, which puts id 0 in the table.
    Texture3D* default3D =
        caps.has3DTextures ? Create3D("KavelDefault3D", 1, 1, 1, kTexFormatRGBA32, kColorSpaceSRGB, nullptr) : nullptr;
    Texture2DArray* default2DArray = caps.has2DArrayTextures
                                         ? Create2DArray("KavelDefault2DArray", 1, 1, 1, kTexFormatRGBA32,
                                                         &Solid<128, 128, 128, 128>, kColorSpaceSRGB)
                                         : nullptr;
    Cubemap* defaultCube = CreateCube("KavelDefaultCube", &Solid<128, 128, 128, 128>, kColorSpaceSRGB);

    g_Builtins.defaultIDs[kTexDim2D] = IdOf(default2D);
    g_Builtins.defaultIDs[kTexDim3D] = IdOf(default3D);
    g_Builtins.defaultIDs[kTexDimCUBE] = IdOf(defaultCube);
    g_Builtins.defaultIDs[kTexDim2DArray] = IdOf(default2DArray);
    FastPropertyName texEnvName;
    texEnvName.Init("default TexEnvs");
    // Reads the id table, so it must follow the assignments above; a dimension with no texture
    // gets an entry with id 0.
    for (int32_t dimension = 0; dimension < kTexDimSlots; ++dimension)
    {
        TexturePropertyValue& value = g_Builtins.defaultTexEnvs[dimension];
        value = {0, 0, 6, FastPropertyName(), -1, -1, -1};
        value.Set(g_Builtins.defaultIDs[dimension], dimension, texEnvName);
    }

    // Both dither textures read these bytes, so this comes first.
    FillDitherLayers(g_DitherBytes);
    Texture2D* dither2D = Create2D("KavelDitherMask2D", 4, 64, kTexFormatAlpha8, &DitherMask, 0, false);
    // Nearest filtering keeps each sample at 0 or 255; blending neighbours would break the
    // pattern.
    dither2D->GetSettings().m_FilterMode = kTexFilterNearest;
    dither2D->ApplySettings();
    Texture3D* dither3D = nullptr;
    if (caps.has3DTextures)
    {
        dither3D = Create3D("KavelDitherMask3D", 4, 4, 16, kTexFormatAlpha8, 0, g_DitherBytes);
        dither3D->GetSettings().m_FilterMode = kTexFilterNearest;
        dither3D->GetSettings().m_Aniso = 0;
        dither3D->ApplySettings();
    }
    Texture2D* specular =
        Create2D("KavelNHxRoughness", 256, 64, tableFormat, has16 ? &Specular16 : &Specular8, kColorSpaceLinear, false);
    ClampSampler(*specular);
    g_Builtins.defaultIDs[6] = IdOf(default2D);
    // Passes the address of the table rather than a copy, as the comparison in DestroyAll shows.
    SetDefaultTextureIDTable(g_Builtins.defaultIDs);

    GfxDevice* device = GetGfxDevice();
    // Without a device the textures and the default table remain usable and only the publishing is
    // skipped.
    if (device == nullptr)
        return;
    // The position in this list is the slot in the device's table, so the order is fixed and an
    // entry must not be inserted in the middle. Several slots share a texture; black alone fills
    // seven.
    const Texture* published[kPublishedTextureCount] = {
        g_Builtins.white,
        g_Builtins.black,
        red,
        grey,
        grey,
        ramp,
        ramp,
        normal,
        g_Builtins.blackCube,
        g_Builtins.black,
        g_Builtins.black,
        g_Builtins.black,
        g_Builtins.black,
        g_Builtins.black,
        g_Builtins.black,
        dither3D,
        dither2D,
        rotation,
        specular,
        g_Builtins.blackCube,
    };
    BuiltinTextureEntry* entries = device->GetBuiltinValues().textures;
    for (int i = 0; i < kPublishedTextureCount; ++i)
    {
        entries[i].textureID = IdOf(published[i]);
        entries[i].dimension = DimensionOf(published[i]);
    }
}

bool IsInitialized()
{
    return g_Builtins.initialized;
}

void DestroyAll()
{
    // Withdraws the table only if it is still this one, so a table set by someone else is kept.
    // Otherwise the global pointer would go on referring to ids of destroyed textures.
    if (GetDefaultTextureIDTable() == g_Builtins.defaultIDs)
        SetDefaultTextureIDTable(nullptr);
    for (Texture* texture : g_Builtins.all)
        DestroySingleObject(texture);
    // Clears the flag together with the pointers, so Initialize can build everything again.
    g_Builtins = BuiltinState();
}

// Makes a linear, single-level texture from a caller's rule. It joins the same list as the others,
// so Find sees it and DestroyAll destroys it; callers must not keep the pointer beyond that.
Texture2D* CreateBuiltinTexture(const char* name, int32_t width, int32_t height, int32_t format, PixelFill fill,
                                int32_t filterMode, int32_t wrapMode)
{
    Texture2D* texture =
        Create2D(name, width, height, static_cast<TextureFormat>(format), fill, kColorSpaceLinear, false);
    texture->GetSettings().m_FilterMode = filterMode;
    texture->GetSettings().m_WrapMode = wrapMode;
    texture->ApplySettings();
    return texture;
}

// Compares names one by one in order of creation, so the first of two equal names wins. The name
// must not be null.
Texture* Find(const char* name)
{
    for (Texture* texture : g_Builtins.all)
        if (std::strcmp(texture->GetName(), name) == 0)
            return texture;
    return nullptr;
}
} // namespace BuiltinTextures

Texture2D* GetWhiteTexture()
{
    return g_Builtins.white;
}

Texture2D* GetBlackTexture()
{
    return g_Builtins.black;
}

TextureID GetBlackTextureID()
{
    return IdOf(g_Builtins.black);
}

Cubemap* GetBlackCubeTexture()
{
    return g_Builtins.blackCube;
}

TextureID GetBlackCubeTextureID()
{
    return IdOf(g_Builtins.blackCube);
}

Texture2D* GetAttenuationTexture()
{
    return g_Builtins.attenuation;
}

Texture2D* GetHaloTexture()
{
    return g_Builtins.halo;
}

// An out-of-range dimension gives 0, the same answer as a dimension without a texture.
TextureID GetDefaultTextureID(int32_t dimension)
{
    return dimension >= 0 && dimension < kTexDimSlots ? g_Builtins.defaultIDs[dimension] : 0;
}

// Returns a reference, so it must always name a real slot: the index is clamped, and -1 reads slot
// 0. The reference points into the global state, whose contents DestroyAll resets.
const TexturePropertyValue& GetDefaultTexEnv(int32_t dimension)
{
    return g_Builtins.defaultTexEnvs[std::clamp(dimension, 0, kTexDimSlots - 1)];
}
