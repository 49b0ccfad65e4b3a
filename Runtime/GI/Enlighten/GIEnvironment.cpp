#include "Runtime/GI/Enlighten/GIEnvironment.h"

#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const uint32_t kEnvironmentHashConstant = 0x0C02C18Au;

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

bool IsSkyboxMode(const RenderSettings& settings)
{
    return settings.m_AmbientMode == 0 && settings.GetSkyboxMaterial() != nullptr;
}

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
    const ColorRGBA linear(GIGammaToLinear(intensity * float(c.r) / 255.0f),
                           GIGammaToLinear(intensity * float(c.g) / 255.0f),
                           GIGammaToLinear(intensity * float(c.b) / 255.0f), 1.0f);
    FillFace(face, texels, linear);
}
} // namespace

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

Hash128 ComputeGIMaterialHash(const Material* material)
{
    Hash128 result{};
    if (material == nullptr)
        return result;
    const KavelPropertySheet& sheet = material->GetSavedProperties();
    std::vector<Hash128> hashes;
    auto hashProperty = [&hashes](const char* name, const void* value, size_t size)
    {
        Hash128 h{};
        SpookyHash128(name, std::strlen(name), &h.u64[0], &h.u64[1]);
        SpookyHash128(value, size, &h.u64[0], &h.u64[1]);
        hashes.push_back(h);
    };
    for (const auto& entry : sheet.m_TexEnvs)
    {
        const float placement[4] = {entry.second.m_Scale.x, entry.second.m_Scale.y, entry.second.m_Offset.x,
                                    entry.second.m_Offset.y};
        hashProperty(entry.first.GetName(), placement, sizeof(placement));
    }
    for (const auto& entry : sheet.m_Floats)
        hashProperty(entry.first.GetName(), &entry.second, sizeof(float));
    for (const auto& entry : sheet.m_Colors)
        hashProperty(entry.first.GetName(), &entry.second, sizeof(ColorRGBA));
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
        out[0] = -sun->worldMatrix.m_Data[8];
        out[1] = -sun->worldMatrix.m_Data[9];
        out[2] = -sun->worldMatrix.m_Data[10];
    }
}
} // namespace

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

bool RenderGIEnvironment(const RenderSettings* settings, int32_t resolution, float* buffer)
{
    if (buffer == nullptr || settings == nullptr || resolution <= 0)
        return false;
    if (IsSkyboxMode(*settings))
        return false;
    const int32_t texels = resolution * resolution;
    if (settings->m_AmbientMode == 1)
    {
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
    FillFace(buffer, texels * 6, GetGIAmbientSkyColor(*settings, true));
    return true;
}
