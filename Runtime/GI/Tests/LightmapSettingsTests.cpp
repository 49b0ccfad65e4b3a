/*
 * Checks the lightmap settings manager: its stored form and the conversion of older data, the
 * snapshot it shares with render loops, its decode values and probe lookups, and the ranges that
 * tie lightmaps to scenes. The fixture makes one manager and places it in the manager context,
 * since part of the tested code finds it there. Tests set its fields directly and then call the
 * rebuild or lookup that depends on them. Snapshots are counted references, so a test that
 * acquires one also releases it; a test that installs the render settings sources uninstalls them
 * at its end.
 */
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Tests/LightProbeLatticeSupport.h"
#include "Runtime/GI/RenderSettingsSources.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cstring>
#include <vector>

namespace
{
// Answers that sRGB is supported, so the colour space in a test depends on its player settings
// alone.
bool SRGBForLightmapTests()
{
    return true;
}

class LightmapSettingsTest : public ::testing::Test
{
protected:
    // As a member this is built before SetUp runs and destroyed after TearDown, so it spans the
    // life of the objects made in between.
    RuntimeForTest runtime;
    void SetUp() override
    {
        for (auto [id, function] : std::initializer_list<std::pair<int32_t, ClassCallbackFunction>>{
                 {LightmapSettings::kClassID, &LightmapSettings::RegisterClass},
                 {LightProbes::kClassID, &LightProbes::RegisterClass},
                 {Texture2D::kClassID, &Texture2D::RegisterClass},
                 {PlayerSettings::kClassID, &PlayerSettings::RegisterClass}})
            RegisterClassCallbacks(id, function, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        settings = Make<LightmapSettings>();
        // Free functions such as GetCurrentLightProbes take no manager as an argument; they follow
        // the one placed here.
        SetManagerInContext(ManagerContext::kLightmapSettings, settings);
    }
    void TearDown() override
    {
        // The context lets go of the objects before they are destroyed below. The player settings
        // slot is cleared whether or not the test filled it.
        SetManagerInContext(ManagerContext::kLightmapSettings, nullptr);
        SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
        SetSRGBSupportFunction(nullptr);
        for (Object* object : made)
            DestroySingleObject(object);
        // Built-in textures such as the black one are not in the list above, so they are taken
        // down separately, still ahead of the class cleanup.
        BuiltinTextures::DestroyAll();
        Object::CleanupAllClasses();
    }
    template <class T> T* Make()
    {
        auto* object = static_cast<T*>(Object::Produce(T::kClassID));
        made.push_back(object);
        return object;
    }
    // Each call makes new player settings and puts them in place of the last; the old ones stay in
    // made until TearDown.
    void SetColorSpace(int32_t space)
    {
        auto* player = Make<PlayerSettings>();
        player->m_ActiveColorSpace = space;
        SetSRGBSupportFunction(&SRGBForLightmapTests);
        SetManagerInContext(ManagerContext::kPlayerSettings, player);
    }
    // The tool's bytes through the converting reader against its tree.
    LightmapSettings* ReadConverting(const tools::LightmapSettingsSource& source)
    {
        const tools::BuiltObject stored = tools::LightmapSettingsObject(source);
        auto* read = Make<LightmapSettings>();
        EXPECT_FALSE(ReadAgainstStoredTree(stored, 0, [&](ConvertingBinaryReader& r)
                                           { read->TransferReadConverting(r); }));
        return read;
    }
    LightmapSettings* settings = nullptr;
    std::vector<Object*> made;
};
} // namespace

// An empty manager is 68 bytes, the tool's bytes are the engine's, and the
// writer stores baked environment lighting without baked lightmaps as 0.
TEST_F(LightmapSettingsTest, TheStoredFormAndItsWriteRule)
{
    EXPECT_EQ(Object::GetBaseClassID(157), LevelGameManager::kClassID);
    EXPECT_EQ(StoreObject(*settings).Size(), 68u);
    EXPECT_EQ(StoreObject(*settings).Bytes(), tools::LightmapSettingsObject({}).data);
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*settings);
    ExpectChildFields(tree->Root(), {{"m_EnlightenSceneMapping", "EnlightenSceneMapping"},
                                     {"m_LightProbes", "PPtr<LightProbes>"},
                                     {"m_Lightmaps", "vector"},
                                     {"m_LightmapsMode", "int"},
                                     {"m_GISettings", "GISettings"},
                                     {"m_RuntimeCPUUsage", "int"}});
    EXPECT_EQ(tree->Root()->m_Version, 7);
    EXPECT_EQ(FindChild(tree->Root(), "m_GISettings")->m_Version, 2);

    for (const bool baked : {false, true})
    {
        settings->m_GISettings.m_EnvironmentLightingMode = 1;
        settings->m_GISettings.m_EnableBakedLightmaps = baked;
        const Bytes bytes = StoreObject(*settings).Bytes();
        uint32_t stored = 0;
        // The environment lighting mode is at byte 56: 20 for the empty scene mapping, 12 for the
        // light probes reference, 4 for the lightmap count, 4 for the lightmaps mode and 16 for
        // the GI settings fields ahead of it.
        std::memcpy(&stored, bytes.data() + 20 + 12 + 4 + 4 + 16, 4);
        EXPECT_EQ(stored, baked ? 1u : 0u);
        // The rule touches the stored bytes only; the object still holds 1 after it was written.
        EXPECT_EQ(settings->m_GISettings.m_EnvironmentLightingMode, 1u);
    }
}

TEST_F(LightmapSettingsTest, OlderDataIsConvertedWhenRead)
{
    // The same stored 2 is read as 1 from version 3 and kept as 2 from version 7, so the
    // conversion goes by the version and not by the value alone.
    tools::LightmapSettingsSource v3;
    v3.version = 3;
    v3.lightmapsMode = 2;
    EXPECT_EQ(ReadConverting(v3)->GetLightmapsMode(), 1);
    tools::LightmapSettingsSource v7 = v3;
    v7.version = 7;
    EXPECT_EQ(ReadConverting(v7)->GetLightmapsMode(), 2);

    // The source turns baked lightmaps off, yet version 1 data is read with them on and realtime
    // lightmaps off.
    tools::LightmapSettingsSource v1;
    v1.version = 1;
    v1.enableBaked = false;
    const LightmapSettings* one = ReadConverting(v1);
    EXPECT_TRUE(one->m_GISettings.m_EnableBakedLightmaps);
    EXPECT_FALSE(one->m_GISettings.m_EnableRealtimeLightmaps);
    EXPECT_EQ(one->GetLightmapsMode(), 1);

    // With GI version 1 the mode comes from dynamicEnvironment: 0 gives mode 1, while 1 and -1
    // both give mode 0, although the source asks for mode 1 in each case.
    const struct
    {
        int dynamicEnvironment;
        uint32_t mode;
    } cases[] = {{1, 0}, {0, 1}, {-1, 0}};
    for (const auto& c : cases)
    {
        tools::LightmapSettingsSource gi1;
        gi1.giVersion = 1;
        gi1.environmentLightingMode = 1;
        gi1.dynamicEnvironment = c.dynamicEnvironment;
        EXPECT_EQ(ReadConverting(gi1)->m_GISettings.m_EnvironmentLightingMode, c.mode) << c.dynamicEnvironment;
    }
}

// Lightmaps that do not resolve get the black texture; a reader's snapshot
// keeps its pairs while the manager moves to a copy, which it makes only
// while someone else holds the record.
TEST_F(LightmapSettingsTest, TheSnapshotIsCopiedOnlyWhileARenderLoopHoldsIt)
{
    // Without lightmaps the record has a null array, so a reader must go by the count before it
    // touches the pointer.
    const SharedLightmapSettingsData& fresh = settings->GetSharedData();
    EXPECT_EQ(fresh.lightmapsMode, 1);
    EXPECT_EQ(fresh.lightmapCount, 0u);
    EXPECT_EQ(fresh.lightmaps, nullptr);

    auto* lightmap = Make<Texture2D>();
    settings->m_Lightmaps.push_back({PPtr<Texture2D>(lightmap), PPtr<Texture2D>()});
    // Pushing to the list does not reach the snapshot; this call resolves the textures and writes
    // their IDs into it.
    settings->RebuildLightmapTextureIDs();
    // Hands out the manager's own record with one more reference, which the test has to give back.
    const SharedLightmapSettingsData* held = settings->AcquireSharedData();
    EXPECT_EQ(held, &settings->GetSharedData());
    ASSERT_EQ(held->lightmapCount, 1u);
    EXPECT_EQ(held->lightmaps[0].color, lightmap->GetTextureID());
    EXPECT_EQ(held->lightmaps[0].directional, GetBlackTextureID());

    settings->m_Lightmaps.push_back({PPtr<Texture2D>(), PPtr<Texture2D>()});
    // The record has two holders at this point. Writing in place would change the array under the
    // reader, so the manager moves to a new record and the held one keeps its count of 1.
    settings->RebuildLightmapTextureIDs();
    EXPECT_NE(&settings->GetSharedData(), held);
    EXPECT_EQ(held->lightmapCount, 1u);
    EXPECT_EQ(settings->GetSharedData().lightmapCount, 2u);
    // The last holder frees the old record (the leak check sees it otherwise).
    held->ReleaseWithLabel(kMemDefault);

    // The manager is now the sole holder, so the rebuild reuses the record and its address stays
    // the same. Code that keeps this address without acquiring it would see the contents change.
    const SharedLightmapSettingsData* alone = &settings->GetSharedData();
    settings->RebuildLightmapTextureIDs();
    EXPECT_EQ(&settings->GetSharedData(), alone);

    settings->SetRealtimeLightmapTextures(nullptr, 0);
    EXPECT_EQ(settings->GetSharedData().dynamicLightmaps, nullptr);
    const DynamicLightmapTextures triples[2] = {{1, 2, 3}, {4, 5, 6}};
    settings->SetRealtimeLightmapTextures(triples, 2);
    EXPECT_EQ(settings->GetSharedData().dynamicLightmaps[1].normal, 6u);
}

TEST_F(LightmapSettingsTest, DecodeValuesFollowTheFirstLightmapAndTheColourSpace)
{
    // Must run before a lightmap is added: with an empty list the values are those of usage mode
    // 0.
    EXPECT_EQ(settings->GetLightmapDecodeValues(), GetTextureDecodeValues(0, false));
    SetColorSpace(0);
    // Colour space 0 gives the second value as 1 / 2.2, about 0.4545; colour space 1 gives 1 at
    // the end of the test.
    EXPECT_EQ(settings->GetDynamicLightmapDecodeValues(), Vector4f(5.0f, 0.45454547f, 0.0f, 0.0f));
    auto* lightmap = Make<Texture2D>();
    // The texture's own settings stay the same for both checks, so the change from false to true
    // below comes from the player's active colour space.
    lightmap->SetStoredColorSpaceNoDirty(1);
    lightmap->SetUsageMode(2);
    settings->m_Lightmaps.push_back({PPtr<Texture2D>(lightmap), PPtr<Texture2D>()});
    EXPECT_EQ(settings->GetLightmapDecodeValues(), GetTextureDecodeValues(2, false));
    SetColorSpace(1);
    EXPECT_EQ(settings->GetLightmapDecodeValues(), GetTextureDecodeValues(2, true));
    EXPECT_EQ(settings->GetDynamicLightmapDecodeValues(), Vector4f(5.0f, 1.0f, 0.0f, 0.0f));
}

// The probe flags and what the lighting seams hand the render loops.
TEST_F(LightmapSettingsTest, TheProbeFlagsFollowTheAsset)
{
    // Installed first, because the scene and forward sources fetched below are the ones this call
    // puts in place.
    InstallRenderSettingsSources();
    const LightingSceneSource& scene = GetLightingSceneSource();
    EXPECT_FALSE(settings->HasLightProbes());
    EXPECT_EQ(GetCurrentLightProbes(), nullptr);
    auto* probes = Make<LightProbes>();
    settings->m_LightProbes = PPtr<LightProbes>(probes);
    EXPECT_EQ(GetCurrentLightProbes(), probes);
    // The second row tells the rules apart: tetrahedra without positions make the manager's
    // tetrahedralized flag true, but the scene's second condition needs probes as well and stays
    // false.
    const struct
    {
        uint32_t probes;
        uint32_t tetrahedra;
        bool has, tetrahedralized;
    } cases[] = {{0, 0, false, false}, {0, 2, false, true}, {4, 0, true, false}, {4, 2, true, true}};
    for (const auto& c : cases)
    {
        // The arrays are changed in place with no rebuild call, so the flags have to follow the
        // current sizes.
        probes->m_Data.m_Positions.resize_initialized(c.probes, Vector3f(0, 0, 0));
        probes->m_Data.m_Tetrahedralization.m_Tetrahedra.resize_initialized(c.tetrahedra, Tetrahedron{});
        EXPECT_EQ(settings->HasLightProbes(), c.has);
        EXPECT_EQ(settings->HasTetrahedralizedLightProbes(), c.tetrahedralized);
        EXPECT_EQ(scene.HasLightProbes(), c.has);
        EXPECT_EQ(scene.SecondLightProbeConditionHolds(), c.has && c.tetrahedralized);
        LightProbeDataView view;
        EXPECT_EQ(scene.GetLightProbeData(view), c.probes > 0);
    }
    settings->m_GISettings.m_IndirectOutputScale = 0.5f;
    EXPECT_EQ(scene.GetSecondProbeFactor(), 0.5f);

    // The forward loop's snapshot is a counted reference on the manager's.
    const ForwardLightingSource& forward = GetForwardLightingSource();
    const LightmapSettingsData* data = forward.AcquireLightmapData();
    EXPECT_EQ(data, static_cast<const LightmapSettingsData*>(&settings->GetSharedData()));
    // One reference belongs to the manager and one to the loop; the release below must give back
    // just the loop's.
    EXPECT_EQ(settings->GetSharedData().GetRefCount(), 2);
    forward.ReleaseLightmapData(data);
    EXPECT_EQ(settings->GetSharedData().GetRefCount(), 1);
    UninstallRenderSettingsSources();
}

// Renderers and proxy volumes find their probe cell in the current probes.
TEST_F(LightmapSettingsTest, TheProbeLookupWalksTheCurrentProbes)
{
    InstallRenderSettingsSources();
    const RenderNodeProbeSource& source = GetRenderNodeProbeSource();
    // Filled with 5 so that a zero found later must have been written by the lookup.
    float w[4] = {5, 5, 5, 5};
    // There are no probes, so the start cell 3 does not exist; the lookup has to notice that
    // before using it as an index.
    EXPECT_EQ(source.FindProbeTetrahedron(Vector3f(0.5f, 0.5f, 0.5f), 3, w), -1);
    EXPECT_EQ(w[0], 0.0f);
    auto* probes = Make<LightProbes>();
    settings->m_LightProbes = PPtr<LightProbes>(probes);
    FillLightProbeDataFrom(tools::LightProbeLattice(3, 3, 3, 1.0f), probes->m_Data);
    // A start cell of -1 names no cell, so the lookup has to choose its own starting point.
    const int32_t cell = source.FindProbeTetrahedron(Vector3f(1.5f, 0.2f, 1.7f), -1, w);
    ASSERT_GE(cell, 0);
    // The weights are the shares of the cell's four corners. A sum of 1 with none below zero means
    // that the point lies inside the cell.
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-6f);
    for (float weight : w)
        EXPECT_GE(weight, 0.0f);
    // Again from that cell: it stays.
    EXPECT_EQ(source.FindProbeTetrahedron(Vector3f(1.5f, 0.2f, 1.7f), cell, w), cell);
    // A corner the positions lack: no cell, zero weights.
    for (Tetrahedron& t : probes->m_Data.m_Tetrahedralization.m_Tetrahedra)
        t.indices[2] = 1 << 20;
    // Each cell now names corner 1,048,576, so the start cell fails as well as its neighbors. The
    // index has to be checked against the number of positions before a position is read.
    EXPECT_EQ(source.FindProbeTetrahedron(Vector3f(1.5f, 0.2f, 1.7f), cell, w), -1);
    EXPECT_EQ(w[1], 0.0f);
    UninstallRenderSettingsSources();
}

TEST_F(LightmapSettingsTest, ResetRestoresTheBudgetAndTheGISettingsOnly)
{
    // These values differ from the defaults, so a field that the reset passes over is told apart
    // from one it restores.
    settings->m_RuntimeCPUUsage = 80;
    settings->m_GISettings.m_AlbedoBoost = 3;
    settings->m_Lightmaps.push_back({});
    settings->SetLightmapsMode(2);
    settings->ResetToDefaults();
    EXPECT_EQ(settings->m_RuntimeCPUUsage, 25);
    EXPECT_EQ(settings->m_GISettings.m_AlbedoBoost, 1.0f);
    EXPECT_EQ(settings->m_Lightmaps.size(), 1u);
    EXPECT_EQ(settings->GetLightmapsMode(), 2);
    GISettings gi;
    EXPECT_TRUE(gi.HasRealtimeEnvironmentLighting());
    // Mode 1 takes the environment from baked lighting, which holds only while baked lightmaps are
    // on. With them off it counts as realtime again, in line with the writer storing such a mode
    // as 0.
    gi.m_EnvironmentLightingMode = 1;
    EXPECT_FALSE(gi.HasRealtimeEnvironmentLighting());
    gi.m_EnableBakedLightmaps = false;
    EXPECT_TRUE(gi.HasRealtimeEnvironmentLighting());
}

// A scene's lightmaps go behind the others as one range; the limit refuses
// the whole scene; removing a range moves the later ones down.
TEST_F(LightmapSettingsTest, SceneLightmapRangesAreAppendedAndRemoved)
{
    dynamic_array<LightmapData> three(3, LightmapData{}, kMemDefault), two(2, LightmapData{}, kMemDefault);
    settings->m_Lightmaps = three;
    // The first three lightmaps were assigned directly, so their range is made here;
    // AppendLightmaps adds the range for its own.
    settings->InitSceneRanges(1);
    settings->AppendLightmaps(2, two);
    ASSERT_EQ(settings->m_LightmapSceneRanges.size(), 2u);
    EXPECT_EQ(settings->m_LightmapSceneRanges[1].firstLightmap, 3);
    EXPECT_EQ(settings->m_LightmapSceneRanges[1].lightmapCount, 2);
    EXPECT_EQ(settings->GetSharedData().lightmapCount, 5u);

    // Scene 2 has the last range, so no later index has to move and the delta is 0.
    const LightmapIndexShift last = settings->RemoveSceneLightmaps(2);
    EXPECT_EQ(last.delta, 0);
    settings->AppendLightmaps(2, two);
    // Scene 2's lightmaps were at 3 and 4 and move to 0 and 1. The returned shift lets renderers
    // follow: an index of 3 or more drops by 3.
    const LightmapIndexShift first = settings->RemoveSceneLightmaps(1);
    EXPECT_EQ(first.threshold, 3u);
    EXPECT_EQ(first.delta, -3);
    EXPECT_EQ(settings->m_LightmapSceneRanges[0].firstLightmap, 0);
    EXPECT_EQ(settings->m_Lightmaps.size(), 2u);
    // No range belongs to scene 9, so nothing is removed and a delta of 0 tells the caller to move
    // nothing.
    EXPECT_EQ(settings->RemoveSceneLightmaps(9).delta, 0);

    // 65530 + 3 meets the limit exactly, so the highest index is 65532. That stays below 65534 and
    // 65535, which scene merging leaves as they are.
    settings->m_Lightmaps.resize_initialized(65530, LightmapData{});
    // The old range no longer fits the resized list. After clearing it, the single range expected
    // at the end is that of scene 3.
    settings->m_LightmapSceneRanges.clear();
    settings->AppendLightmaps(3, dynamic_array<LightmapData>(3, LightmapData{}, kMemDefault));
    EXPECT_EQ(settings->m_Lightmaps.size(), 65533u);
    LogCapture log;
    settings->AppendLightmaps(4, dynamic_array<LightmapData>(1, LightmapData{}, kMemDefault));
    EXPECT_EQ(settings->m_Lightmaps.size(), 65533u);
    // The refusal leaves no trace of scene 4, neither a lightmap nor an empty range.
    EXPECT_EQ(settings->m_LightmapSceneRanges.size(), 1u);
    EXPECT_TRUE(log.Contains("Can't append 1 lightmaps, since that would exceed the 65533 lightmaps limit. "));
}
