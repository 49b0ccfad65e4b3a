/*
 * Checks how the localization asset cache is found or created, how it remembers loaded resources,
 * and how its own asset list comes before them. The fixture restarts the test engine before each
 * test, and the tests then set up g_World and read back what it recorded. A remembered lookup
 * leaves no new entry in g_World.loads, so counting those entries tells a cached answer from a
 * fresh load. Cached results last until CleanResourceCache runs, which the first load schedules.
 */
#include "Game/Localization/LanguageSource.h"
#include "Game/Localization/LocalizationAssetCache.h"
#include "Game/Localization/LocalizationNames.h"
#include "Game/Localization/Tests/LocalizationTestEngine.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Rendering/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using kvgame::LocalizationAssetCache;
using l10n_test::g_World;
using l10n_test::Text;

namespace
{
class AssetCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(l10n_test::StartLocalizationTestEngine()); }

    // The name has to be registered in g_World because bracketed paths and the own-asset lookup
    // find objects by name.
    static KavelEngine::Texture2D* NewTexture(const std::string& name)
    {
        auto* texture = l10n_test::NewAlive<KavelEngine::Texture2D>();
        g_World.names[texture] = name;
        return texture;
    }
    // Counts exact matches. A load of a whole resource file is recorded with an "all:" prefix, so
    // LoadsOf("Atlas") would not count "all:Atlas".
    static long LoadsOf(const std::string& path)
    {
        return std::count(g_World.loads.begin(), g_World.loads.end(), path);
    }
};
} // namespace

TEST_F(AssetCacheTest, TheInstanceAdoptsALoadedCacheBeforeMakingAHiddenOne)
{
    auto* existing = l10n_test::AddScript<LocalizationAssetCache>(l10n_test::NewGameObject("Existing"));
    EXPECT_EQ(LocalizationAssetCache::GetInstance(), existing);
    EXPECT_EQ(LocalizationAssetCache::GetInstance(), existing);

    // The restart forgets the first cache. Without it GetInstance would return that one again and
    // never reach the creating path.
    ASSERT_TRUE(l10n_test::StartLocalizationTestEngine());
    LocalizationAssetCache* made = LocalizationAssetCache::GetInstance();
    ASSERT_NE(made, nullptr);
    KavelEngine::GameObject* holder = g_World.gameObjectOf.at(made);
    EXPECT_EQ(g_World.names[holder], l10n_test::Utf8(kvgame::LocString(kvlocalization::kAssetCacheObjectName)));
    // The mask requires the six bits of 0x3D to be set and leaves the others, bit 1 among them,
    // unchecked.
    EXPECT_EQ(g_World.hideFlags[holder] & 0x3D, 0x3D);
    ASSERT_EQ(g_World.keptAcrossLoads.size(), 1u); // survives scene loads
    EXPECT_EQ(g_World.keptAcrossLoads[0], holder);
    EXPECT_EQ(LocalizationAssetCache::GetInstance(), made);
    EXPECT_EQ(g_World.keptAcrossLoads.size(), 1u);
}

TEST_F(AssetCacheTest, LoadsAreCachedMissesIncludedUntilTheScheduledClean)
{
    LocalizationAssetCache* cache = LocalizationAssetCache::GetInstance();
    KavelEngine::Texture2D* icon = NewTexture("Icon");
    g_World.resources["Icons/Icon"] = icon;
    EXPECT_EQ(cache->LoadFromResources<KavelEngine::Texture2D>(Text("Icons/Icon")), icon);
    EXPECT_EQ(cache->LoadFromResources<KavelEngine::Texture2D>(Text("Icons/Icon")), icon);
    EXPECT_EQ(LoadsOf("Icons/Icon"), 1);
    EXPECT_EQ(cache->LoadFromResources<KavelEngine::Texture2D>(Text("Icons/Missing")), nullptr);
    // A miss is remembered too, so the second request does not reach the resources and the count
    // stays at 1.
    EXPECT_EQ(cache->LoadFromResources<KavelEngine::Texture2D>(Text("Icons/Missing")), nullptr);
    EXPECT_EQ(LoadsOf("Icons/Missing"), 1);
    ASSERT_EQ(g_World.invokes.size(), 1u); // one clean scheduled
    EXPECT_EQ(g_World.invokes[0].first, "CleanResourceCache");
    EXPECT_FLOAT_EQ(g_World.invokes[0].second, 0.1f);
    // Cached as a texture, asked for as a game object: none, and no exception.
    EXPECT_EQ(cache->LoadFromResources<KavelEngine::GameObject>(Text("Icons/Icon")), nullptr);

    // Called directly instead of waiting out the delay. Cleaning resets cleanScheduled, so the
    // next lookup both loads again (count 2) and schedules a second clean.
    cache->CleanResourceCache();
    EXPECT_EQ(g_World.cancelAllCalls, 1);
    EXPECT_EQ(g_World.unloadCalls, 1);
    EXPECT_FALSE(cache->cleanScheduled);
    EXPECT_EQ(cache->LoadFromResources<KavelEngine::Texture2D>(Text("Icons/Icon")), icon);
    EXPECT_EQ(LoadsOf("Icons/Icon"), 2);
    EXPECT_EQ(g_World.invokes.size(), 2u);
    EXPECT_EQ(cache->LoadFromResources<KavelEngine::Texture2D>(Text("")), nullptr);
}

TEST_F(AssetCacheTest, ABracketedPathNamesAnObjectOfTheResourceFile)
{
    LocalizationAssetCache* cache = LocalizationAssetCache::GetInstance();
    KavelEngine::Texture2D* icon3 = NewTexture("Icon3");
    g_World.resourceSets["Atlas"] = {NewTexture("Icon1"), icon3};
    KavelEngine::Texture2D* plain = NewTexture("Icon]");
    // This name ends in "]" but has no "[", so it must be loaded as a plain path.
    g_World.resources["Icon]"] = plain;
    const struct
    {
        const char* path;
        KavelEngine::Object* result;
        const char* loaded;
    } cases[] = {
        {"Atlas[Icon3]", icon3, "all:Atlas"},
        {"Atlas[Icon9]", nullptr, "all:Atlas"},
        {"Icon]", plain, "Icon]"},
    };
    for (const auto& c : cases)
    {
        // Clearing the record ties the size check to this case. "Atlas[Icon9]" loads Atlas again
        // although "Atlas[Icon3]" just did, so results are remembered by the full path and not by
        // the file.
        g_World.loads.clear();
        EXPECT_EQ(cache->LoadFromResources<KavelEngine::Texture2D>(Text(c.path)), c.result) << c.path;
        ASSERT_EQ(g_World.loads.size(), 1u) << c.path;
        EXPECT_EQ(g_World.loads[0], c.loaded) << c.path;
    }
}

TEST_F(AssetCacheTest, OwnAssetsAnswerBeforeTheResources)
{
    LocalizationAssetCache* cache = LocalizationAssetCache::GetInstance();
    KavelEngine::Texture2D* own = NewTexture("Flag");
    cache->assets = kvapi::NewArray<KavelEngine::Ref<KavelEngine::Object>>(2);
    // The empty slot comes first so that the search has to step over it to reach the texture.
    cache->assets->data()[0] = nullptr;
    cache->assets->data()[1] = own;
    EXPECT_TRUE(cache->HasAsset(own));
    EXPECT_EQ(cache->GetAsset<KavelEngine::Texture2D>(Text("Flag")), own);
    EXPECT_TRUE(g_World.loads.empty());
    // Of another type it is looked for in the resources.
    EXPECT_EQ(cache->GetAsset<KavelEngine::GameObject>(Text("Flag")), nullptr);
    EXPECT_EQ(LoadsOf("Flag"), 1);
}
