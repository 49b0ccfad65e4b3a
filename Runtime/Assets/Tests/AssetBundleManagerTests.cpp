/*
 * Exercises the asset bundle manager with bundles built in memory: registration by name and scene,
 * scene paths taken from an archive's mount, the two compatibility checks, and the ordering of
 * collected preload lists. Bundles are filled through their fields, registered, and then queried.
 * The manager comes from a global getter, so its registrations last beyond a single call, and the
 * tests unregister their named or scene-holding bundles before they end. The last test runs
 * lookups on a second thread during registration.
 */
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Tools/Archive/ArchiveBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
AssetInfo BundleEntry(int32_t index, int32_t size, InstanceID asset)
{
    AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset = PPtr<Object>(asset);
    return info;
}

// Other bundles refer to this one by the name set here. The given list replaces the bundle's
// dependencies, and leaving it out empties them.
void NameBundle(AssetBundle& bundle, const char* name, std::vector<const char*> dependencies = {})
{
    bundle.m_AssetBundleName.Create(name, kMemString);
    bundle.m_Dependencies.resize(dependencies.size());
    for (size_t i = 0; i < dependencies.size(); ++i)
        bundle.m_Dependencies[i].Create(dependencies[i], kMemString);
}

void AddScenes(AssetBundle& bundle, std::vector<const char*> paths)
{
    bundle.m_IsStreamedSceneAssetBundle = true;
    for (const char* path : paths)
        bundle.m_Container.emplace(path, AssetInfo());
    // The lookups are derived from m_Container, so this has to follow the last insertion. A caller
    // that adds entries afterwards must build them again, as the threaded test does.
    bundle.BuildLookups();
}
} // namespace

using AssetBundleManagerTest = AssetClassTest;

TEST(AssetBundleNamingTest, MountPathFollowsTheFirstNode)
{
    // The mount drops the node's extension, so BuildPlayer-Level1.sharedAssets mounts as
    // BuildPlayer-Level1. A name without one of the prefixes seen here, or an empty one, falls
    // back to the bare archive root.
    const std::pair<const char*, const char*> cases[] = {
        {"CAB-abc", "archive:/CAB-abc/"},
        {"CustomAssetBundle-7", "archive:/CustomAssetBundle-7/"},
        {"BuildPlayer-Level1.sharedAssets", "archive:/BuildPlayer-Level1/"},
        {"BuildPlayer-Menu", "archive:/BuildPlayer-Menu/"},
        {"data.bin", "archive:/"},
        {"", "archive:/"},
    };
    for (const auto& [node, mount] : cases)
        EXPECT_EQ(GetArchiveMountPath(node), mount) << node;
}

TEST_F(AssetBundleManagerTest, RegistersNamesAndScenesAndKeepsTheFirstOwnerOfAScene)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    AssetBundle* first = Make<AssetBundle>();
    NameBundle(*first, "levels");
    // Scenes are registered under their short name, without folder and extension. The second
    // bundle's Menu.scene and Forest therefore collide with these two although the paths differ.
    AddScenes(*first, {"Assets/Scenes/Menu.scene", "Assets/Scenes/Forest.scene"});
    AssetBundle* second = Make<AssetBundle>();
    NameBundle(*second, "levels");
    AddScenes(*second, {"Menu.scene", "Desert.scene", "Forest"});
    AssetBundle* unnamed = Make<AssetBundle>();
    AssetBundle* assets = Make<AssetBundle>();
    NameBundle(*assets, "art");
    assets->m_Container.emplace("Assets/NotAScene.prefab", AssetInfo());

    manager.RegisterAssetBundle(*first);
    manager.RegisterAssetBundle(*second);
    manager.RegisterAssetBundle(*unnamed);
    manager.RegisterAssetBundle(*assets);
    EXPECT_EQ(m_Log.Count("Level 'Menu' is already registered with another AssetBundle"), 1);
    EXPECT_EQ(m_Log.Count("Level 'Forest' is already registered with another AssetBundle"), 1);
    // The total equals the two scene conflicts above, so neither the free scene Desert nor the
    // repeated name levels adds a message.
    EXPECT_EQ(m_Log.Count("already registered"), 2);
    // A duplicate name replaces silently.
    EXPECT_EQ(manager.FindAssetBundleByName("levels"), second);
    EXPECT_EQ(manager.FindAssetBundleByName(""), nullptr);
    std::vector<std::string> names;
    GetAssetBundleSceneNames(*assets, names);
    EXPECT_TRUE(names.empty());

    // The second bundle unregisters only the scene it owns, and the shared name.
    manager.UnregisterAssetBundle(*second);
    // The name had moved to the second bundle, and removing that bundle does not hand it back to
    // the first, which is still registered.
    EXPECT_EQ(manager.FindAssetBundleByName("levels"), nullptr);
    EXPECT_EQ(manager.FindAssetBundleByName("art"), assets);
    // Without an archive a held scene still has no path.
    EXPECT_EQ(manager.GetScenePath("Menu"), "");
    manager.UnregisterAssetBundle(*first);
    manager.RegisterAssetBundle(*second);
    // With the first bundle gone, the second can claim all its scenes. The unchanged count shows
    // that unregistering released Menu and Forest.
    EXPECT_EQ(m_Log.Count("already registered"), 2);
    manager.UnregisterAssetBundle(*second);
    manager.UnregisterAssetBundle(*assets);
}

TEST_F(AssetBundleManagerTest, ScenePathUsesTheArchiveMountOfItsBundle)
{
    CreateFileSystem();
    TempFolder folder;
    const std::string archivePath = folder / "scenes.bundle";
    ASSERT_TRUE(archivebuilder::WriteFile(
        archivePath, archivebuilder::BuildKavelFS({{"CAB-x", {1, 2, 3}}, {"CAB-x.blob", {4}}},
                                                  {archivebuilder::Block()}, archivebuilder::KavelFSOptions())));
    ArchiveStorageReader* archive = KavelNew<ArchiveStorageReader>(kMemFile);
    ASSERT_EQ(archive->Initialize(archivePath.c_str()), 0);

    AssetBundle* bundle = Make<AssetBundle>();
    AddScenes(*bundle, {"Assets/Menu.scene"});
    bundle->m_ArchiveStorage = archive;
    AssetBundleManager& manager = GetAssetBundleManager();
    manager.RegisterAssetBundle(*bundle);
    // The path is the mount of the archive's first node, then BuildPlayer-, then the short scene
    // name. The next check shows that case matters.
    EXPECT_EQ(manager.GetScenePath("Menu"), "archive:/CAB-x/BuildPlayer-Menu");
    EXPECT_EQ(manager.GetScenePath("menu"), "");
    manager.UnregisterAssetBundle(*bundle);
    EXPECT_EQ(manager.GetScenePath("Menu"), "");
    // The bundle is unregistered first, because the manager needs its m_ArchiveStorage to build a
    // scene path.
    archive->ReleaseWithLabel(kMemFile);
    DestroyFileSystem();
}

TEST_F(AssetBundleManagerTest, CompatibilityChecksExplainTheRefusal)
{
    AssetBundle* bundle = Make<AssetBundle>();
    std::string error;
    EXPECT_TRUE(CheckAssetBundleRuntimeCompatibility(*bundle, "b.bundle", error));
    // A new bundle carries 1 and passes. A read that converts an older layout leaves 0, which is
    // refused.
    bundle->m_RuntimeCompatibility = 0;
    EXPECT_FALSE(CheckAssetBundleRuntimeCompatibility(*bundle, "b.bundle", error));
    EXPECT_EQ(error, "The AssetBundle 'b.bundle' could not be loaded because it is not compatible with this newer "
                     "version of the Kavel runtime. Rebuild the AssetBundle to fix this error.");

    std::bitset<kClassIDsInFileCount> used;
    // The bitset is indexed by class ID. Class 49 passes without a recorded version, while class
    // 48 has a registered minimum of 1 and is refused until the bundle's map records that version.
    used.set(49);
    error.clear();
    EXPECT_TRUE(CheckAssetBundleClassVersions(*bundle, used, "b.bundle", error));
    used.set(48);
    EXPECT_FALSE(CheckAssetBundleClassVersions(*bundle, used, "b.bundle", error));
    EXPECT_EQ(error, "The AssetBundle 'b.bundle' could not be loaded because it contains run-time classes of "
                     "incompatible version. Rebuild the AssetBundle to fix this error. Incompatible class: Shader");
    bundle->m_ClassVersionMap = {{48, 1}};
    EXPECT_TRUE(CheckAssetBundleClassVersions(*bundle, used, "b.bundle", error));
}

using AssetBundlePreloadTest = AssetPersistentTest;

TEST_F(AssetBundlePreloadTest, OrdersScriptsFirstThenByFileAndLocalID)
{
    // Each pair is a local id and a class ID. Class 115 marks a script, which puts a9 ahead of a3
    // and a5 although its local id is the largest in the file.
    const std::string a = WriteObjectsFile("a.assets", {{5, 49}, {3, 49}, {9, 115}});
    const std::string b = WriteObjectsFile("b.assets", {{1, 49}, {2, 115}});
    const InstanceID a5 = IDOf(a, 5), a3 = IDOf(a, 3), a9 = IDOf(a, 9), b1 = IDOf(b, 1), b2 = IDOf(b, 2);
    AssetBundleManager& manager = GetAssetBundleManager();

    // Without dependency names: duplicates stay, the list is only ordered.
    dynamic_array<int32_t> ids;
    for (const InstanceID id : {a5, b1, a9, a3, a5})
        ids.push_back(id);
    manager.CollectPreloadDependencies(nullptr, {}, ids);
    EXPECT_EQ(ToVector(ids), (std::vector<int32_t>{a9, a3, a5, a5, b1}));

    // With them: a5 preloads b1, found in the dependency "b", which preloads
    // b2; duplicates go.
    AssetBundle* bundleA = Make<AssetBundle>();
    // No bundle named missing is registered, so that name has to be skipped without ending the
    // search before b.
    NameBundle(*bundleA, "a", {"missing", "b"});
    bundleA->m_PreloadTable.push_back(PPtr<Object>(a5));
    bundleA->m_PreloadTable.push_back(PPtr<Object>(b1));
    bundleA->m_Container.emplace("a5", BundleEntry(0, 2, a5));
    bundleA->BuildLookups();
    AssetBundle* bundleB = Make<AssetBundle>();
    // The two bundles name each other, so the walk has to end despite the cycle.
    NameBundle(*bundleB, "b", {"a"});
    bundleB->m_PreloadTable.push_back(PPtr<Object>(b1));
    bundleB->m_PreloadTable.push_back(PPtr<Object>(b2));
    bundleB->m_Container.emplace("b1", BundleEntry(0, 2, b1));
    bundleB->BuildLookups();
    manager.RegisterAssetBundle(*bundleA);
    manager.RegisterAssetBundle(*bundleB);

    ids.clear();
    ids.push_back(a5);
    ids.push_back(a5);
    manager.CollectPreloadDependencies(bundleA, bundleA->m_Dependencies, ids);
    // The slice of a5 adds a5 and b1, and the slice of b1 adds b1 and b2. Three distinct ids
    // remain: b2 leads as a script, then a5 from the first file and b1 from the second.
    EXPECT_EQ(ToVector(ids), (std::vector<int32_t>{b2, a5, b1}));

    ids.clear();
    manager.CollectPreloadDependencies(bundleA, bundleA->m_Dependencies, ids);
    EXPECT_TRUE(ids.empty());
    manager.UnregisterAssetBundle(*bundleA);
    manager.UnregisterAssetBundle(*bundleB);
}

TEST_F(AssetBundlePreloadTest, OrderOfAMixedListIsScriptFlagThenSignedFileAndLocalID)
{
    const std::string a = WriteObjectsFile("a.assets", {{-4, 49}, {2, 115}, {7, 49}});
    const std::string b = WriteObjectsFile("b.assets", {{1, 115}, {3, 49}});
    const InstanceID aMinus4 = IDOf(a, -4), a2 = IDOf(a, 2), a7 = IDOf(a, 7), b1 = IDOf(b, 1), b3 = IDOf(b, 3);
    // Known but unreadable: sorts by its identifier, never as a script.
    const InstanceID gone5 = IDOf(m_Folder / "gone.assets", 5);
    // Unknown to the persistent manager: sorts as file 0, local id 0.
    const InstanceID unknown = 999999;
    PersistentManager& persistent = GetPersistentManager();
    // The expected lists rest on these indices. The unknown id sorts as file 0, local id 0, so
    // with a as file 0 it lands between local ids -4 and 7 of that file.
    ASSERT_EQ(persistent.InsertPathName(a.c_str(), false), 0);
    ASSERT_EQ(persistent.InsertPathName(b.c_str(), false), 1);

    const struct
    {
        const char* what;
        // Whether this list is empty decides if duplicates are dropped. One name that matches no
        // bundle is enough, as the second case shows.
        std::vector<ConstantString> dependencies;
        std::vector<int32_t> expected;
    } cases[] = {
        {"duplicates kept", {}, {a2, b1, aMinus4, unknown, unknown, a7, a7, b3, gone5}},
        {"duplicates dropped", {ConstantString("no such bundle", kMemString)}, {a2, b1, aMinus4, unknown, a7, b3, gone5}},
    };
    for (const auto& c : cases)
    {
        dynamic_array<int32_t> ids;
        for (const InstanceID id : {b3, unknown, a7, gone5, b1, aMinus4, a2, a7, unknown})
            ids.push_back(id);
        GetAssetBundleManager().CollectPreloadDependencies(nullptr, c.dependencies, ids);
        EXPECT_EQ(ToVector(ids), c.expected) << c.what;
    }
}

TEST_F(AssetBundleManagerTest, LookupsRunWhileTheMainThreadRegisters)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    AssetBundle* scenes = Make<AssetBundle>();
    NameBundle(*scenes, "scenes", {"art"});
    AddScenes(*scenes, {"Menu.scene"});
    scenes->m_Container.emplace("asset", BundleEntry(0, 0, 20));
    scenes->BuildLookups();
    AssetBundle* art = Make<AssetBundle>();
    NameBundle(*art, "art");
    art->m_PreloadTable.push_back(PPtr<Object>(22));
    art->m_Container.emplace("art", BundleEntry(0, 1, 22));
    art->BuildLookups();

    std::atomic<bool> stop{false};
    std::atomic<int> lookups{0};
    std::thread reader(
        [&]
        {
            while (!stop.load())
            {
                // The results are not checked, since a call may fall before or after any
                // registration. The id list is local to one pass and is not shared.
                manager.GetScenePath("Menu");
                manager.FindAssetBundleByName("art");
                dynamic_array<int32_t> ids;
                ids.push_back(22);
                manager.CollectPreloadDependencies(scenes, scenes->m_Dependencies, ids);
                ++lookups;
            }
        });
    // At least 200 rounds run, and more if the reader has not finished ten passes, so a thread
    // that starts late still overlaps with the registrations.
    for (int i = 0; i < 200 || lookups.load() < 10; ++i)
    {
        manager.RegisterAssetBundle(*scenes);
        manager.RegisterAssetBundle(*art);
        manager.UnregisterAssetBundle(*art);
        manager.UnregisterAssetBundle(*scenes);
    }
    stop = true;
    // The reader captures locals by reference and has to finish before they go out of scope.
    // Destroying a thread that is still joinable would end the program.
    reader.join();
    EXPECT_EQ(manager.FindAssetBundleByName("art"), nullptr);
}
