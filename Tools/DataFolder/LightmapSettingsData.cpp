/*
 * Turns a LightmapSettingsSource into a serialized object of class 157, writing its fields through
 * one FieldWriter in the order the data layout needs. The scene's realtime lighting map comes
 * first: renderers, systems, probe sets, atlases and an empty list of terrain chunks. Light probe
 * and lightmap references follow, then the lighting settings. Atlases are the one part that is
 * derived here: their hashes come from their index and their first systems from a search of the
 * systems list. Every hash passes through one helper, and the source's version, giVersion and byte
 * order shape the result.
 */
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/SerializedFile/FieldWriter.h"

namespace tools
{
namespace
{
// Stores a hash as sixteen separate byte fields, bytes[0] to bytes[15], in array order, so the
// writer's byte order has no effect on it.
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
                 // The empty braces give an array of sixteen zero bytes, so no renderer carries an
                 // instance hash of its own.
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
                 // The GI data writer names a system's files by its kit GUID,
                 // so the data hash is the input hash.
                 LightmapHash(f, "radiositySystemHash", system.inputHash);
                 f.End();
             });
    w.Vector("m_Probesets", s.probeSets,
             [](FieldWriter& f, const std::array<uint8_t, 16>& hash) { LightmapHash(f, "data", hash); });
    // Each atlas its own hash (its output textures are kept by it) and its
    // first system.
    std::vector<std::pair<int32_t, int32_t>> atlases;
    // The lambda below is handed an element without its position, so each size is paired with its
    // index first.
    for (size_t i = 0; i < s.atlasSizes.size(); ++i)
        atlases.emplace_back(s.atlasSizes[i], static_cast<int32_t>(i));
    w.Vector("m_SystemAtlases", atlases,
             [&s](FieldWriter& f, const std::pair<int32_t, int32_t>& atlas)
             {
                 f.Begin("EnlightenSystemAtlasInformation", "data").Int("atlasSize", atlas.first);
                 std::array<uint8_t, 16> hash = {};
                 // Counting from one keeps the first atlas from getting an all-zero hash. The
                 // number fills the first four bytes, lowest byte first: atlas 0 gives 01 00 00 00
                 // and atlas 255 gives 00 01 00 00. The other twelve bytes stay zero, and no two
                 // atlases share a hash.
                 const uint32_t number = static_cast<uint32_t>(atlas.second) + 1;
                 for (size_t b = 0; b < 4; ++b)
                     hash[b] = static_cast<uint8_t>(number >> (8 * b));
                 LightmapHash(f, "atlasHash", hash);
                 // Stays 0 when no system names this atlas, which reads the same as system 0 being
                 // the first. The break keeps the lowest matching index.
                 int32_t first = 0;
                 for (size_t i = 0; i < s.systems.size(); ++i)
                     if (s.systems[i].atlasIndex == atlas.second)
                     {
                         first = static_cast<int32_t>(i);
                         break;
                     }
                 f.Int("firstSystemId", first).End();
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
    // A negative dynamicEnvironment means the field is left out altogether, which differs from
    // storing false. With giVersion 1, a value of 0 writes false and -1 writes nothing; with
    // giVersion 2 nothing is written for either.
    if (s.giVersion <= 1 && s.dynamicEnvironment >= 0)
        w.Bool("m_DynamicEnv", s.dynamicEnvironment != 0).Align();
    w.End();
    w.Int("m_RuntimeCPUUsage", s.runtimeCPUUsage);
    return w.Finish();
}
} // namespace tools
