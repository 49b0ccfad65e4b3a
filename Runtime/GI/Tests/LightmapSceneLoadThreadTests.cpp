// Lightmaps across real scene loads: an additive load of a level file that
// holds lightmap settings and renderers, then the unload of the active scene.
#include "Runtime/Assets/Tests/SceneLoadTestSupport.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Core/Modules/EnlightenInterface.h"
#include "Runtime/Core/Modules/ITerrainManager.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <map>

namespace
{
using LightmapRendererProbe = SceneProbe<263, MeshRenderer, "LightmapRendererProbe">;

// Both recorders write to this one list, so the test can check the order of calls across the two
// modules and not just within each.
std::vector<std::string> g_LightmapModuleCalls;

// Notes the load and update calls. The other methods do nothing, or answer false, and leave no
// line in the list.
class LightmapRecordingEnlighten : public IEnlighten
{
public:
    bool UpdateRendererEmission(Renderer&, const ColorRGBA&) override { return false; }
    bool UpdateRendererMaterials(int32_t) override { return false; }
    void SceneLoaded(int32_t scene) override { g_LightmapModuleCalls.push_back("loaded " + std::to_string(scene)); }
    void UpdateSceneData(const std::string& path) override { g_LightmapModuleCalls.push_back("update '" + path + "'"); }
    void UpdateAllMaterials() override {}
};

class LightmapRecordingTerrain : public ITerrainManager
{
public:
    void CollectLODGroupManagers(const Camera*, dynamic_array<LODGroupManager*>&) override {}
    void OffsetLightmapIndices(const AwakeOrderQueue&, int32_t staticOffset, int32_t realtimeOffset) override
    {
        g_LightmapModuleCalls.push_back("offset " + std::to_string(staticOffset) + " " + std::to_string(realtimeOffset));
    }
    void ShiftLightmapIndices(const LightmapIndexShift& s, const LightmapIndexShift& r) override
    {
        // Threshold and delta of the static indices come first, then those of the realtime ones.
        // "shift 3 -3 1 -1" lowers static indices from 3 up by 3 and realtime indices from 1 up by
        // 1.
        g_LightmapModuleCalls.push_back("shift " + std::to_string(s.threshold) + " " + std::to_string(s.delta) + " " +
                                        std::to_string(r.threshold) + " " + std::to_string(r.delta));
    }
};

// Adds the lightmap classes and the two recorders to the scene load fixture. The recorders are
// members, and the module slots point at them from SetUp to TearDown.
class LightmapSceneLoadTest : public SceneLoadTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(LightmapSettings::kClassID, &LightmapSettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(LightProbes::kClassID, &LightProbes::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(LightmapRendererProbe::kClassID, &LightmapRendererProbe::RegisterClass, nullptr,
                               nullptr, nullptr);
        RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
        SceneLoadTest::SetUp();
        // The list is global and would otherwise carry lines over from an earlier test.
        g_LightmapModuleCalls.clear();
        SetIEnlighten(&enlighten);
        SetITerrainManager(&terrain);
        // Renderers read their layer's settings when they wake.
        SetManagerInContext(ManagerContext::kTagManager, Object::Produce(TagManager::kClassID));
    }

    void TearDown() override
    {
        // The slots are emptied before the base tear-down, so whatever that takes apart no longer
        // reaches the recorders, which end with the fixture.
        SetIEnlighten(nullptr);
        SetITerrainManager(nullptr);
        SceneLoadTest::TearDown();
    }
    LightmapRecordingEnlighten enlighten;
    LightmapRecordingTerrain terrain;

    // A renderer's stored bytes with the given lightmap indices.
    static std::vector<uint8_t> RendererBytes(uint16_t staticIndex, uint16_t dynamicIndex)
    {
        // Storing needs a live object. It is destroyed again before the return, or
        // LoadedRendererIndices would count it among the renderers of the loaded scene.
        auto* renderer = static_cast<LightmapRendererProbe*>(Object::Produce(LightmapRendererProbe::kClassID));
        renderer->GetRendererData().lightmapIndex = staticIndex;
        renderer->GetRendererData().dynamicLightmapIndex = dynamicIndex;
        const Bytes bytes = StoreObject(*renderer).Bytes();
        DestroySingleObject(renderer);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    // Finds renderers by class among the live objects, whatever scene they belong to. The order is
    // that of LiveIDs, so the test sorts the pairs before it compares them.
    static std::vector<std::pair<int, int>> LoadedRendererIndices()
    {
        std::vector<std::pair<int, int>> indices;
        for (InstanceID id : LiveIDs(LightmapRendererProbe::kClassID))
        {
            const auto* renderer = static_cast<const LightmapRendererProbe*>(Object::FindInIDMap(id));
            indices.emplace_back(renderer->GetRendererData().lightmapIndex,
                                 renderer->GetRendererData().dynamicLightmapIndex);
        }
        return indices;
    }
};
} // namespace

// The active scene holds 3 lightmaps and 1 atlas; an additive scene brings
// 2 and 1: its renderers move past them (65534 and 65535 stay), its ranges
// follow; unloading the first scene moves the second's indices back down
// after the merged state moved into its manager.
TEST_F(LightmapSceneLoadTest, AnAdditiveSceneIsMergedAndTheFirstSceneCutOut)
{
    // The first scene's state is written into the manager by hand, so InitSceneRanges has to
    // follow: it credits what is there to that scene's handle, and the unload later cuts out what
    // that range covers.
    LightmapSettings& active = GetLightmapSettings();
    active.m_Lightmaps.resize_initialized(3, LightmapData{});
    active.m_EnlightenSceneMapping.m_SystemAtlases.push_back({256, {}, 0});
    active.m_EnlightenSceneMapping.m_Systems.push_back({0, 0, 0, 0, 0, {}, {}});
    // Mode 1 here against mode 0 in the loaded file brings out the message checked below.
    active.SetLightmapsMode(1);
    active.InitSceneRanges(m_Initial->GetHandle());

    tools::LightmapSettingsSource loaded;
    loaded.lightmaps = {{0, 0}, {0, 0}};
    loaded.lightmapsMode = 0;
    // This system uses atlas 0 of its own scene, which lands behind the active scene's single
    // atlas and so becomes atlas 1.
    loaded.systems = {{0, 0, 0, {9}}};
    loaded.atlasSizes = {128};
    // The keys are object IDs and must match the list given to WriteSerializedObjectsFile. The
    // three renderers cover two real indices, one real index and none.
    const std::map<int64_t, std::vector<uint8_t>> data = {
        {1, tools::LightmapSettingsObject(loaded).data},
        {2, RendererBytes(0, 0)},
        {3, RendererBytes(1, 65535)},
        {4, RendererBytes(65534, 65534)},
    };
    const std::string level = WriteSerializedObjectsFile(m_Folder / "level1",
                                                         {{1, LightmapSettings::kClassID},
                                                          {2, LightmapRendererProbe::kClassID},
                                                          {3, LightmapRendererProbe::kClassID},
                                                          {4, LightmapRendererProbe::kClassID}},
                                                         data, false);
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    RuntimeScene* second = scenes.LoadScene("Maps/Forest/level1.map", level, "", 1, kSceneLoadAdditive);
    ASSERT_NE(second, nullptr);
    std::vector<std::pair<int, int>> indices = LoadedRendererIndices();
    std::sort(indices.begin(), indices.end());
    // With a static offset of 3 and a realtime offset of 1, (0, 0) becomes (3, 1) and (1, 65535)
    // becomes (4, 65535).
    EXPECT_EQ(indices, (std::vector<std::pair<int, int>>{{3, 1}, {4, 65535}, {65534, 65534}}));
    ASSERT_EQ(active.m_LightmapSceneRanges.size(), 2u);
    EXPECT_EQ(active.m_LightmapSceneRanges[1].sceneHandle, second->GetHandle());
    EXPECT_EQ(active.m_LightmapSceneRanges[1].firstLightmap, 3);
    EXPECT_EQ(active.m_LightmapSceneRanges[1].lightmapCount, 2);
    // 3 + 2: the merge has to refresh the shared snapshot as well as the list in the manager.
    EXPECT_EQ(active.GetSharedData().lightmapCount, 5u);
    EXPECT_EQ(active.m_EnlightenSceneMapping.m_Systems[1].atlasIndex, 1);
    EXPECT_TRUE(m_Log.Contains("The loaded level has a different lightmaps mode than the current one. Current: 1. "
                               "Loaded: 0. Will use: 1."));

    EXPECT_TRUE(scenes.UnloadScene(m_Initial));
    EXPECT_EQ(scenes.GetActiveScene(), second);
    // Fetched again because the second scene has a manager of its own. From here on only the
    // address of the old one is used.
    LightmapSettings& now = GetLightmapSettings();
    EXPECT_NE(&now, &active);
    EXPECT_EQ(now.m_Lightmaps.size(), 2u);
    EXPECT_EQ(now.GetLightmapsMode(), 0); // the new scene's own mode
    indices = LoadedRendererIndices();
    std::sort(indices.begin(), indices.end());
    // The offsets added by the load are taken off again, so (3, 1) is back at (0, 0) and (4,
    // 65535) at (1, 65535), the values in the file.
    EXPECT_EQ(indices, (std::vector<std::pair<int, int>>{{0, 0}, {1, 65535}, {65534, 65534}}));
    ASSERT_EQ(now.m_LightmapSceneRanges.size(), 1u);
    // This range began at 3 while the first scene's lightmaps were in front of it.
    EXPECT_EQ(now.m_LightmapSceneRanges[0].firstLightmap, 0);
    // The realtime runtime hears of the load and of the removed systems; the
    // terrain module gets the offsets and the shifts.
    EXPECT_EQ(g_LightmapModuleCalls,
              (std::vector<std::string>{"offset 3 1", "loaded " + std::to_string(second->GetHandle()), "update ''",
                                        "shift 3 -3 1 -1"}));
}
