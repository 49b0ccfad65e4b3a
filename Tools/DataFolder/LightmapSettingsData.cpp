#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/SerializedFile/FieldWriter.h"

namespace tools
{
namespace
{
void LightmapHash(FieldWriter& w, std::string_view name, const std::array<uint8_t, 16>& hash)
{
    w.Begin("Hash128", name);
    for (size_t i = 0; i < hash.size(); ++i)
        w.UInt8("bytes[" + std::to_string(i) + "]", hash[i]);
    w.End();
}
} // namespace

BuiltObject LightmapSettingsObject(const LightmapSettingsSource& s)
{
    FieldWriter w(157, "LightmapSettings", s.version, s.bigEndian);
    w.Begin("EnlightenSceneMapping", "m_EnlightenSceneMapping");
    w.Vector("m_Renderers", s.renderers,
             [](FieldWriter& f, const LightmapSettingsSource::Renderer& r)
             {
                 f.Begin("EnlightenRendererInformation", "data");
                 f.PPtr("renderer", "Object", 0, r.pathID);
                 f.Begin("Vector4f", "dynamicLightmapSTInSystem", 0x200000)
                     .Float("x", r.st[0])
                     .Float("y", r.st[1])
                     .Float("z", r.st[2])
                     .Float("w", r.st[3])
                     .End();
                 f.Int("systemId", r.systemId);
                 LightmapHash(f, "instanceHash", {});
                 f.End();
             });
    w.Vector("m_Systems", s.systems,
             [](FieldWriter& f, const LightmapSettingsSource::System& system)
             {
                 f.Begin("EnlightenSystemInformation", "data");
                 f.UInt("rendererIndex", system.rendererIndex).UInt("rendererSize", system.rendererSize);
                 f.Int("atlasIndex", system.atlasIndex).Int("atlasOffsetX", 0).Int("atlasOffsetY", 0);
                 LightmapHash(f, "inputSystemHash", system.inputHash);
                 LightmapHash(f, "radiositySystemHash", {});
                 f.End();
             });
    w.Vector("m_Probesets", s.probeSets,
             [](FieldWriter& f, const std::array<uint8_t, 16>& hash) { LightmapHash(f, "data", hash); });
    w.Vector("m_SystemAtlases", s.atlasSizes,
             [](FieldWriter& f, int32_t size)
             {
                 f.Begin("EnlightenSystemAtlasInformation", "data").Int("atlasSize", size);
                 LightmapHash(f, "atlasHash", {});
                 f.Int("firstSystemId", 0).End();
             });
    w.Vector("m_TerrainChunks", std::vector<int32_t>{},
             [](FieldWriter& f, int32_t)
             {
                 f.Begin("EnlightenTerrainChunksInformation", "data")
                     .Int("firstSystemId", 0)
                     .Int("numChunksInX", 0)
                     .Int("numChunksInY", 0)
                     .End();
             });
    w.End();
    w.PPtr("m_LightProbes", "LightProbes", 0, s.lightProbesPathID);
    w.Vector("m_Lightmaps", s.lightmaps,
             [](FieldWriter& f, const std::pair<int64_t, int64_t>& lightmap)
             {
                 f.Begin("LightmapData", "data");
                 f.PPtr("m_Lightmap", "Texture2D", 0, lightmap.first);
                 f.PPtr("m_IndirectLightmap", "Texture2D", 0, lightmap.second);
                 f.End();
             });
    w.Int("m_LightmapsMode", s.lightmapsMode).Align();
    w.Begin("GISettings", "m_GISettings", 0, s.giVersion);
    w.Float("m_BounceScale", s.bounceScale).Float("m_IndirectOutputScale", s.indirectOutputScale);
    w.Float("m_AlbedoBoost", s.albedoBoost).Float("m_TemporalCoherenceThreshold", s.temporalCoherenceThreshold);
    w.UInt("m_EnvironmentLightingMode", s.environmentLightingMode);
    w.Bool("m_EnableBakedLightmaps", s.enableBaked).Bool("m_EnableRealtimeLightmaps", s.enableRealtime).Align();
    if (s.giVersion <= 1 && s.dynamicEnvironment >= 0)
        w.Bool("m_DynamicEnv", s.dynamicEnvironment != 0).Align();
    w.End();
    w.Int("m_RuntimeCPUUsage", s.runtimeCPUUsage);
    return w.Finish();
}
} // namespace tools
