// Reads a scene's LightmapSettings from arbitrary bytes through the plain,
// byte-swapped and converting readers and runs the scene mapping's lookups
// and scene removal over what was read. Input: the object. Stored indices
// outside their arrays must answer misses, never crash.

#include "Fuzz/FuzzManagerClasses.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Runtime/GI/LightmapSettings.h"

namespace
{
bool InitializeLightmapSettingsRuntime()
{
    return StartManagerClassesFuzzRuntime({{LightmapSettings::kClassID, &LightmapSettings::RegisterClass}});
}

void UseLightmapSettings(LightmapSettings& settings)
{
    settings.RebuildLightmapTextureIDs();
    EnlightenSceneMapping mapping = settings.GetEnlightenSceneMapping();
    mapping.RebuildRendererIndex();
    for (const EnlightenRendererInformation& renderer : mapping.m_Renderers)
    {
        mapping.GetRendererInputSystemHash(renderer.renderer.GetInstanceID());
        mapping.GetSystemRenderers(renderer.systemId);
    }
    for (const EnlightenSystemInformation& system : mapping.m_Systems)
    {
        mapping.FindSystemAtlas(system.inputSystemHash);
        int32_t x = 0, y = 0;
        mapping.GetTerrainChunkCounts(system.inputSystemHash, x, y);
        Vector4f st;
        mapping.GetTerrainChunkUVST(0, system.inputSystemHash, st);
    }
    int32_t first = 0;
    mapping.FindTerrainChunks(0, first, nullptr, nullptr);
    mapping.ResetSceneRanges(1);
    mapping.RemoveScene(0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeLightmapSettingsRuntime();
    (void)initialized;
    FuzzBlocks blocks(data, size);
    auto* settings = static_cast<LightmapSettings*>(Object::Produce(LightmapSettings::kClassID));
    ReadObjectEveryWay(*settings, blocks, size, 0, &UseLightmapSettings);
    DestroySingleObject(settings);
    return 0;
}
