/*
 * Turns the scene's ambient settings into light for realtime GI: six square faces of linear float
 * texels, and a hash of the settings they are made from. Both the hash and the renderer first ask
 * whether a skybox material is in use, then whether the mode has three colours, and otherwise take
 * the sky colour alone, so the two choices must be kept in step. A skybox is drawn on the graphics
 * device face by face, read back and converted; plain colours are filled in on the CPU. Intensity
 * is applied to gamma values before they are made linear.
 */
#include "Runtime/GI/Enlighten/GIEnvironment.h"

#include "Runtime/Camera/CameraRenderStateBackup.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GI/DynamicPropertySheet.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Chained last into every hash of a lit environment, so changing it changes all of them.
const uint32_t kEnvironmentHashConstant = 0x0C02C18Au;

// The intensity is applied before the conversion, and the order matters: 0.5 at intensity 2 gives
// 1.0 and stays 1.0 in linear, while converting first would give about 0.214 * 2 = 0.43. Alpha is
// scaled but not converted.
ColorRGBA Scaled(const ColorRGBA& c, float intensity, bool linear)
{
    ColorRGBA out(c.r * intensity, c.g * intensity, c.b * intensity, c.a * intensity);
    if (linear)
    {
        out.r = GIGammaToLinear(out.r);
        out.g = GIGammaToLinear(out.g);
        out.b = GIGammaToLinear(out.b);
    }
    return out;
}

int32_t LinearFlag()
{
    return GetActiveColorSpace() == 1 ? 1 : 0;
}

// Mode 0 without a material is not a skybox; it falls through to the flat sky colour in both the
// hash and the render.
bool IsSkyboxMode(const RenderSettings& settings)
{
    return settings.m_AmbientMode == 0 && settings.GetSkyboxMaterial() != nullptr;
}

// The second argument is a number of texels, not an edge length, so one call can fill several
// faces that lie one after another.
void FillFace(float* face, int32_t texels, const ColorRGBA& c)
{
    for (int32_t i = 0; i < texels; ++i)
    {
        face[i * 4 + 0] = c.r;
        face[i * 4 + 1] = c.g;
        face[i * 4 + 2] = c.b;
        face[i * 4 + 3] = c.a;
    }
}

// An 8-bit face of one colour converted with the intensity: (r, g, b, 1).
void FillFace8(float* face, int32_t texels, const ColorRGBA32& c, float intensity)
{
    // With an intensity of 1 a byte of 128 becomes 0.502 and then about 0.216 in linear.
    const ColorRGBA linear(GIGammaToLinear(intensity * float(c.r) / 255.0f),
                           GIGammaToLinear(intensity * float(c.g) / 255.0f),
                           GIGammaToLinear(intensity * float(c.b) / 255.0f), 1.0f);
    FillFace(face, texels, linear);
}
} // namespace

// The sRGB curve up to 1 and a plain power of 2.2 above it, so bright values go on growing: 2
// becomes about 4.59. Negative input takes the first branch and stays negative.
float GIGammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

// Undoes GIGammaToLinear branch by branch, except that negative input becomes 0 and so does not
// survive a round trip.
float GILinearToGamma(float c)
{
    if (c <= 0.0f)
        return 0.0f;
    if (c <= 0.0031308f)
        return 12.92f * c;
    if (c < 1.0f)
        return 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 1.0f / 2.2f);
}

// With linear false the scaled gamma colour comes back, for callers that convert it themselves
// later.
ColorRGBA GetGIAmbientSkyColor(const RenderSettings& s, bool linear)
{
    return Scaled(s.m_AmbientSkyColor, s.m_AmbientIntensity, linear);
}
ColorRGBA GetGIAmbientEquatorColor(const RenderSettings& s, bool linear)
{
    return Scaled(s.m_AmbientEquatorColor, s.m_AmbientIntensity, linear);
}
ColorRGBA GetGIAmbientGroundColor(const RenderSettings& s, bool linear)
{
    return Scaled(s.m_AmbientGroundColor, s.m_AmbientIntensity, linear);
}

// Hashes each property by itself, sorts the hashes and then hashes the list, so the order in which
// the sheet stores its properties has no effect. A null material gives the zero hash.
Hash128 ComputeGIMaterialHash(const Material* material)
{
    Hash128 result{};
    if (material == nullptr)
        return result;
    const KavelPropertySheet& sheet = material->GetSavedProperties();
    std::vector<Hash128> hashes;
    auto hashProperty = [&hashes](const char* name, const void* value, size_t size)
    {
        // The name goes in before the value, so two properties that swap values give a different
        // result.
        Hash128 h{};
        SpookyHash128(name, std::strlen(name), &h.u64[0], &h.u64[1]);
        SpookyHash128(value, size, &h.u64[0], &h.u64[1]);
        hashes.push_back(h);
    };
    for (const auto& entry : sheet.m_TexEnvs)
    {
        // A texture property counts by its name, scale and offset.
        const float placement[4] = {entry.second.m_Scale.x, entry.second.m_Scale.y, entry.second.m_Offset.x,
                                    entry.second.m_Offset.y};
        hashProperty(entry.first.GetName(), placement, sizeof(placement));
    }
    for (const auto& entry : sheet.m_Floats)
        hashProperty(entry.first.GetName(), &entry.second, sizeof(float));
    for (const auto& entry : sheet.m_Colors)
        hashProperty(entry.first.GetName(), &entry.second, sizeof(ColorRGBA));
    // Compares the second half only when the first halves are equal, which gives one fixed order
    // for any set of hashes.
    std::sort(hashes.begin(), hashes.end(),
              [](const Hash128& a, const Hash128& b)
              { return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1]; });
    if (!hashes.empty())
        SpookyHash128(hashes.data(), hashes.size() * sizeof(Hash128), &result.u64[0], &result.u64[1]);
    ChainGIHash(result, material->GetLightmapFlags());
    const std::string& keywords = material->GetShaderKeywords();
    SpookyHash128(keywords.data(), keywords.size(), &result.u64[0], &result.u64[1]);
    return result;
}

namespace
{
// The sun's direction as the skybox render gives it: its transform applied
// to (0, 0, -1); (0, 0, -1) without a sun.
void SunDirection(const RenderSettings& settings, float out[3])
{
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = -1.0f;
    if (const LightData* sun = settings.GetSun())
    {
        // Elements 8 to 10 are the matrix's z axis; negating them gives the same result as
        // transforming (0, 0, -1), and the translation plays no part.
        out[0] = -sun->worldMatrix.m_Data[8];
        out[1] = -sun->worldMatrix.m_Data[9];
        out[2] = -sun->worldMatrix.m_Data[10];
    }
}
} // namespace

// The zero hash stands for no environment light: no settings, or an intensity of zero or less.
// Otherwise the inputs are chained in a fixed order, and changing that order changes every hash.
Hash128 ComputeGIEnvironmentHash(const RenderSettings* settings)
{
    Hash128 hash{};
    if (settings == nullptr || settings->m_AmbientIntensity <= 0.0f)
        return hash;
    const int32_t linearFlag = LinearFlag();
    if (IsSkyboxMode(*settings))
    {
        float direction[3];
        SunDirection(*settings, direction);
        int32_t quantized[3];
        for (int i = 0; i < 3; ++i)
            quantized[i] = static_cast<int32_t>(direction[i] * 1000.0f + 0.5f);
        hash = ComputeGIMaterialHash(settings->GetSkyboxMaterial());
        SpookyHash128(quantized, sizeof(quantized), &hash.u64[0], &hash.u64[1]);
        ChainGIHash(hash, linearFlag);
        ChainGIHash(hash, settings->m_AmbientIntensity);
        ChainGIHash(hash, kEnvironmentHashConstant);
        return hash;
    }
    if (settings->m_AmbientMode == 1)
    {
        ChainGIHash(hash, GetGIAmbientSkyColor(*settings, true));
        ChainGIHash(hash, GetGIAmbientEquatorColor(*settings, true));
        ChainGIHash(hash, GetGIAmbientGroundColor(*settings, true));
        ChainGIHash(hash, linearFlag);
    }
    else
    {
        const ColorRGBA sky = GetGIAmbientSkyColor(*settings, true);
        // Also reached in mode 0 without a material. A black sky adds neither its colour nor the
        // colour space flag, so black hashes the same in both colour spaces.
        if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
        {
            ChainGIHash(hash, sky);
            ChainGIHash(hash, linearFlag);
        }
    }
    ChainGIHash(hash, settings->m_AmbientIntensity);
    ChainGIHash(hash, kEnvironmentHashConstant);
    return hash;
}

namespace
{
// Per face: the three rows of the view matrix and the pass of a six-sided
// skybox that faces that way.
struct EnvironmentFace
{
    float rows[3][3];
    int32_t skyboxPass;
};
// Faces run +X, -X, +Y, -Y, +Z, -Z. The view looks along its negative z axis, so the third row is
// the opposite of the face's direction: (0, -1, 0) at index 2 looks up. This matches
// RenderGIEnvironment, which puts the sky at 2 and the ground at 3.
const EnvironmentFace kEnvironmentFaces[6] = {
    {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, 2}, {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}, 3},
    {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, 4},   {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, 5},
    {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, 0},  {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, 1},
};

// A read-back face (format 5 bytes or format 6 floats, both A, R, G, B)
// into linear (r, g, b, 1), rows in the order given.
void ConvertFace(const Image& face, bool flip, float intensity, bool linearSpace, float* out)
{
    const int32_t width = face.GetWidth(), height = face.GetHeight();
    const bool floats = face.GetFormat() == kTexFormatARGBFloat;
    // Any other format leaves the output as it was, so the image made by the caller has to use one
    // of these two.
    if (!floats && face.GetFormat() != kTexFormatARGB32)
        return;
    for (int32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = face.GetRowPtr(flip ? height - 1 - y : y);
        for (int32_t x = 0; x < width; ++x)
        {
            float* texel = out + (size_t(y) * size_t(width) + size_t(x)) * 4;
            for (int c = 0; c < 3; ++c)
            {
                float value;
                if (floats)
                {
                    // Alpha comes first, so channel c is at c + 1: green of texel 2 starts at byte
                    // 2 * 16 + 2 * 4 = 40.
                    std::memcpy(&value, row + size_t(x) * 16 + size_t(c + 1) * 4, 4);
                    // In linear space the float values are linear, so they go back to gamma before
                    // the intensity is applied, as in Scaled. A value of 0.214 at intensity 2
                    // becomes 0.5, then 1.0, and ends as 1.0.
                    value = linearSpace ? GILinearToGamma(value) : value;
                }
                else
                {
                    value = float(row[size_t(x) * 4 + size_t(c + 1)]) / 255.0f;
                }
                texel[c] = GIGammaToLinear(intensity * value);
            }
            texel[3] = 1.0f;
        }
    }
}

bool RenderSkyboxEnvironment(const RenderSettings& settings, int32_t resolution, float* buffer)
{
    GfxDevice* device = GetGfxDevice();
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    ShaderPassContext* passContext = GetSharedPassContext();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (device == nullptr || pool == nullptr || passContext == nullptr || !caps.hasRenderTextures)
        return false;
    // A frame is begun only if none is running, and each later exit ends only a frame begun here,
    // so a caller's own frame stays open.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();
    if (!device->IsValidState())
    {
        if (beganFrame)
            device->EndFrame();
        return false;
    }
    // The target format also decides the read-back format: floats can carry values above 1, while
    // the 8-bit fallback stops at 1.
    const bool half = caps.renderTextureFormatSupported[2];
    RenderTexture* target = pool->Get(resolution, resolution, kRTDepth16, half ? 2 : 0, 0, kRTReadWriteDefault, 0, 1);
    if (target == nullptr)
    {
        if (beganFrame)
            device->EndFrame();
        return false;
    }
    CameraRenderStateBackup backup;
    // Has to come before the target, winding and matrices are changed, so that the Restore at the
    // end brings back the caller's state.
    backup.Save(*device, passContext);
    RenderTexture::SetActive(target);
    device->SetInvertWinding(true);
    Matrix4x4f projection;
    // A 90 degree view with aspect 1 covers exactly one cube face, so the six views meet without
    // gaps or overlap.
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device->SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetWorldMatrix(identity);
    {
        float sun[3];
        SunDirection(settings, sun);
        DynamicPropertySheetContext context(*device);
        // The w of 0 marks a directional light. The light colour is set to black, so a skybox
        // shader can follow the sun's direction but gets no light from its colour.
        int32_t index = -1;
        if (GetBuiltinVectorIndex("_WorldSpaceLightPos0", index))
            context.SetBuiltinVector(index, Vector4f(sun[0], sun[1], sun[2], 0.0f));
        if (GetBuiltinVectorIndex("_LightColor0", index))
            context.SetBuiltinVector(index, Vector4f(0, 0, 0, 0));
        ApplyDynamicProperties(context);
    }

    Material* skybox = settings.GetSkyboxMaterial();
    const Shader* shader = skybox->GetShader();
    // A skybox with six passes has one per side, and the table picks the one for this face; any
    // other material is drawn with -1 in place of a pass number.
    const bool sixPasses = shader != nullptr && skybox->GetPassCount() == 6;
    // Outside Metal the rows of the read-back are taken in reverse order.
    const bool flip = device->GetRenderer() != kGfxRendererMetal;
    const bool linearSpace = GetActiveColorSpace() == 1;
    Image face(resolution, resolution, half ? kTexFormatARGBFloat : kTexFormatARGB32);
    const size_t faceFloats = size_t(resolution) * size_t(resolution) * 4;
    for (int32_t f = 0; f < 6; ++f)
    {
        Matrix4x4f view;
        view.SetIdentity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                view.Get(r, c) = kEnvironmentFaces[f].rows[r][c];
        device->SetViewMatrix(view);
        const float clear[4] = {0, 0, 0, 0};
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        DrawSkyboxFace(skybox, sixPasses ? kEnvironmentFaces[f].skyboxPass : -1);
        // Each face has its own block of the buffer; at resolution 64 that is 64 * 64 * 4 = 16384
        // floats, so face 2 starts at 32768. A face that cannot be read back keeps what the buffer
        // held.
        if (device->ReadbackImage(face, 0, 0, resolution, resolution, 0, 0))
            ConvertFace(face, flip, settings.m_AmbientIntensity, linearSpace, buffer + size_t(f) * faceFloats);
    }

    device->SetInvertWinding(false);
    backup.Restore(*device, passContext);
    pool->Release(target);
    if (beganFrame)
        device->EndFrame();
    return true;
}
} // namespace

// The buffer must hold six faces of resolution * resolution texels with 4 floats each, 98304
// floats at resolution 64. Null arguments and a resolution below 1 return false with nothing
// written.
bool RenderGIEnvironment(const RenderSettings* settings, int32_t resolution, float* buffer)
{
    if (buffer == nullptr || settings == nullptr || resolution <= 0)
        return false;
    if (IsSkyboxMode(*settings))
        return RenderSkyboxEnvironment(*settings, resolution, buffer);
    const int32_t texels = resolution * resolution;
    if (settings->m_AmbientMode == 1)
    {
        // Asks for gamma colours because FillFace8 does the conversion; passing true here would
        // convert twice. The intensity is already in them, hence the 1.0 given to FillFace8.
        const ColorRGBA32 equator = ColorRGBA32::FromColorRGBA(GetGIAmbientEquatorColor(*settings, false));
        const ColorRGBA32 sky = ColorRGBA32::FromColorRGBA(GetGIAmbientSkyColor(*settings, false));
        const ColorRGBA32 ground = ColorRGBA32::FromColorRGBA(GetGIAmbientGroundColor(*settings, false));
        for (int32_t face = 0; face < 6; ++face)
        {
            const ColorRGBA32& c = face == 2 ? sky : face == 3 ? ground : equator;
            FillFace8(buffer + size_t(face) * size_t(texels) * 4, texels, c, 1.0f);
        }
        return true;
    }
    // One call covers all six faces, as they lie one after another. This colour is already linear
    // and is not rounded to 8 bits.
    FillFace(buffer, texels * 6, GetGIAmbientSkyColor(*settings, true));
    return true;
}
