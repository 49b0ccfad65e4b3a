/*
 * Turns a RenderSettingsSource into a serialized object of class 104: fog, ambient light, skybox,
 * halo and flare, reflections and the ambient probe. All fields go through one FieldWriter in a
 * fixed order, while the version decides which ambient colours exist and a separate flag decides
 * one field's name. References without a source value are written as null, with file and path ids
 * of 0.
 */
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/SerializedFile/FieldWriter.h"

#include <cstdio>

namespace tools
{
namespace
{
// Fields of the scene's fog and skybox are shown to scripts.
constexpr uint32_t kRenderSettingsScriptField = 0x800;

// Writes four floats in the order red, green, blue, alpha. The flags go on the colour node alone,
// not on its channels.
void RenderSettingsColor(FieldWriter& w, std::string_view name, const std::array<float, 4>& c, uint32_t flags = 0)
{
    w.Begin("ColorRGBA", name, flags).Float("r", c[0]).Float("g", c[1]).Float("b", c[2]).Float("a", c[3]).End();
}
} // namespace

BuiltObject RenderSettingsObject(const RenderSettingsSource& s)
{
    FieldWriter w(104, "RenderSettings", s.version, s.bigEndian);
    w.Bool("m_Fog", s.fog, kRenderSettingsScriptField).Align();
    RenderSettingsColor(w, "m_FogColor", s.fogColor, kRenderSettingsScriptField);
    w.Int("m_FogMode", s.fogMode, kRenderSettingsScriptField);
    w.Float("m_FogDensity", s.fogDensity, kRenderSettingsScriptField);
    w.Float("m_LinearFogStart", s.linearFogStart, kRenderSettingsScriptField);
    w.Float("m_LinearFogEnd", s.linearFogEnd, kRenderSettingsScriptField);
    // Up to version 1 there is a single ambient colour; later versions store sky, equator and
    // ground instead. The two forms differ in size, so the choice must agree with the version
    // given to the writer above.
    if (s.version <= 1)
        RenderSettingsColor(w, "m_AmbientLight", s.ambientLight);
    else
    {
        RenderSettingsColor(w, "m_AmbientSkyColor", s.ambientSky);
        RenderSettingsColor(w, "m_AmbientEquatorColor", s.ambientEquator);
        RenderSettingsColor(w, "m_AmbientGroundColor", s.ambientGround);
    }
    w.Float(s.oldIntensityName ? "m_AmbientSkyboxAmount" : "m_AmbientIntensity", s.ambientIntensity);
    w.Int("m_AmbientMode", s.ambientMode).Align();
    w.PPtr("m_SkyboxMaterial", "Material", 0, s.skyboxMaterialPathID, kRenderSettingsScriptField);
    w.Float("m_HaloStrength", s.haloStrength).Float("m_FlareStrength", s.flareStrength);
    w.Float("m_FlareFadeSpeed", s.flareFadeSpeed);
    w.PPtr("m_HaloTexture", "Texture2D", 0, 0).PPtr("m_SpotCookie", "Texture2D", 0, 0);
    w.Int("m_DefaultReflectionMode", s.defaultReflectionMode);
    w.Int("m_DefaultReflectionResolution", s.defaultReflectionResolution);
    w.Int("m_ReflectionBounces", s.reflectionBounces);
    w.Float("m_ReflectionIntensity", s.reflectionIntensity);
    w.PPtr("m_CustomReflection", "Cubemap", 0, 0, kRenderSettingsScriptField);
    w.Begin("SphericalHarmonicsL2", "m_AmbientProbe");
    for (size_t i = 0; i < s.ambientProbe.size(); ++i)
    {
        // The index is padded to two characters, so the names run "sh[ 0]", "sh[ 1]" and on to
        // "sh[10]". Such a name takes six characters and a terminator, which fits the eight bytes.
        char name[8];
        std::snprintf(name, sizeof name, "sh[%2zu]", i);
        w.Float(name, s.ambientProbe[i]);
    }
    w.End();
    w.PPtr("m_GeneratedSkyboxReflection", "Cubemap", 0, 0, kRenderSettingsScriptField);
    w.PPtr("m_Sun", "Light", 0, 0);
    RenderSettingsColor(w, "m_IndirectSpecularColor", s.indirectSpecularColor);
    return w.Finish();
}
} // namespace tools
