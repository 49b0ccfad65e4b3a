/*
 * Covers the lookup of assets by resource path, the preloading of their dependencies and the table
 * of built-in resources. The resource manager tests fill its container and dependency list by
 * hand, or by storing and reading a copy, and then check results by instance id or object name. A
 * forwarding persistent manager is slipped in where the order of loads matters. The built-in
 * resource tests first check the table itself and then resolve entries through a small resource
 * file written into the test folder.
 */
#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Runtime/Files/Persistent/PathNamePersistentManager.h"
#include "Runtime/Objects/ManagerContext.h"

#include <gtest/gtest.h>

namespace
{
// Forwards to the real persistent manager and records the objects it loads.
class RecordingPersistentManager : public IPersistentManager
{
public:
    // Installs itself as the global persistent manager, so loads made through that interface pass
    // here first. The wrapped manager is only referenced and must outlive this object.
    explicit RecordingPersistentManager(IPersistentManager& inner) : m_Inner(inner)
    {
        SetPersistentManagerInterface(this);
    }
    // Puts the wrapped manager back, so the replacement lasts exactly as long as this object's
    // scope.
    ~RecordingPersistentManager() override { SetPersistentManagerInterface(&m_Inner); }

    // The id is noted before the load is forwarded, so the list follows the order of the requests
    // and also holds requests that yield no object.
    Object* LoadObject(InstanceID id) override
    {
        loaded.push_back(id);
        return m_Inner.LoadObject(id);
    }
    Object* FindLoadedOnLoadingThread(InstanceID id) override { return m_Inner.FindLoadedOnLoadingThread(id); }
    Object* FindOrCreateOnLoadingThread(InstanceID id) override { return m_Inner.FindOrCreateOnLoadingThread(id); }
    bool IsObjectAvailable(InstanceID id) override { return m_Inner.IsObjectAvailable(id); }
    void MakeObjectUnpersistent(InstanceID id, int32_t mode) override { m_Inner.MakeObjectUnpersistent(id, mode); }
    InstanceID SerializedReferenceToInstanceID(const SerializedReference& r) override
    {
        return m_Inner.SerializedReferenceToInstanceID(r);
    }
    SerializedReference InstanceIDToSerializedReference(InstanceID id) override
    {
        return m_Inner.InstanceIDToSerializedReference(id);
    }
    InstanceID InstanceIDForPathAndLocalID(const char* path, int64_t localID) override
    {
        return m_Inner.InstanceIDForPathAndLocalID(path, localID);
    }
    // Batch loads are passed on without being recorded; only single loads show up in the list.
    void LoadObjects(const InstanceID* ids, int32_t count) override { m_Inner.LoadObjects(ids, count); }
    int32_t LoadFileCompletely(const char* path) override { return m_Inner.LoadFileCompletely(path); }

    std::vector<InstanceID> loaded;

private:
    IPersistentManager& m_Inner;
};

// Builds one dependency entry from bare ids. No object needs to exist for them, which lets tests
// use made-up numbers.
ResourceManager_Dependency DependencyOf(InstanceID object, std::vector<InstanceID> dependencies)
{
    ResourceManager_Dependency d;
    d.m_Object = PPtr<Object>(object);
    for (const InstanceID id : dependencies)
        d.m_Dependencies.push_back(PPtr<Object>(id));
    return d;
}
} // namespace

using ResourceManagerTest = AssetPersistentTest;

TEST_F(ResourceManagerTest, ReadsSortDependenciesAndRemapVisitsEveryReference)
{
    ResourceManager* manager = Make<ResourceManager>();
    EXPECT_EQ(manager->GetClassID(), 147);
    EXPECT_TRUE(manager->SkipInDependencyScan());
    // Both lists are deliberately out of order, and the key "a" occurs twice, to show what a read
    // does with them.
    manager->m_Container = {{"b/x", PPtr<Object>(30)}, {"a", PPtr<Object>(32)}, {"a", PPtr<Object>(34)}};
    manager->m_DependentAssets = {DependencyOf(40, {42}), DependencyOf(36, {38, 30})};

    const auto tree = BuildObjectTree(*manager);
    TypeTreeIterator root(tree.get(), 0);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = root.Children(); child; child = child.Next())
        fields.push_back(std::string(child.Type()) + " " + child.Name());
    EXPECT_EQ(fields, (std::vector<std::string>{"map m_Container", "vector m_DependentAssets"}));

    ResourceManager* copy = Make<ResourceManager>();
    const StoredBytes stored = StoreObject(*manager);
    // The read must consume exactly the bytes that were written; a smaller or larger count would
    // mean that the two directions disagree on the layout.
    EXPECT_EQ(ReadObject(*copy, stored), stored.Size());
    std::vector<std::pair<std::string, InstanceID>> entries;
    for (const auto& [key, reference] : copy->m_Container)
        entries.emplace_back(key, reference.GetInstanceID());
    // Sorted by key after the read, with the duplicate "a" kept: 32 still comes before 34, as it
    // was stored.
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, InstanceID>>{{"a", 32}, {"a", 34}, {"b/x", 30}}));
    ASSERT_EQ(copy->m_DependentAssets.size(), 2u);
    // The dependency entries are sorted by their object's id, so 36 moves ahead of 40.
    EXPECT_EQ(copy->m_DependentAssets[0].m_Object.GetInstanceID(), 36);

    AssetRemapRecorder recorder;
    PointerRemapTransfer remap(0, false);
    remap.SetGenerateIDFunctor(&recorder);
    copy->TransferRemapPointers(remap);
    // The container's references come first in sorted order, then each entry's object followed by
    // its dependencies: 36 with 38 and 30, then 40 with 42. The id 30 appears twice because a
    // reference is visited wherever it stands, not once per object.
    EXPECT_EQ(recorder.visited, (std::vector<InstanceID>{32, 34, 30, 36, 38, 30, 40, 42}));
}

TEST_F(ResourceManagerTest, LoadsByLowerCasedPathAndAllUnderAFolder)
{
    ResourceManager* manager = Make<ResourceManager>();
    // The free load functions take no manager argument, so the one under test has to be placed in
    // the context; it is taken out again at the end of the test.
    SetManagerInContext(ManagerContext::kResourceManager, manager);
    auto asset = [&](const char* name)
    {
        TextAsset* text = Make<TextAsset>();
        text->SetName(name);
        return text;
    };
    TextAsset* tree = asset("tree");
    TextAsset* button = asset("button");
    TextAsset* upper = asset("UI");
    TextAsset* other = asset("uix");
    Object* font = Make<TestFontClass>();
    // One key holds a font and a text asset, so only the requested class can tell them apart. The
    // key "missing" refers to an id that has no object.
    manager->m_Container = {{"prefabs/tree", PPtr<Object>(font)}, {"prefabs/tree", PPtr<Object>(tree)},
                            {"ui/button", PPtr<Object>(button)},  {"UI", PPtr<Object>(upper)},
                            {"uix/button", PPtr<Object>(other)},  {"missing", PPtr<Object>(9998)}};

    // The backslash and the capitals of the request are normalised before the comparison with the
    // stored path.
    EXPECT_EQ(LoadResource("Prefabs\\Tree", TextAsset::kClassID), tree);
    EXPECT_EQ(LoadResource("prefabs/tree", TestFontClass::kClassID), font);
    EXPECT_EQ(LoadResource("missing", TextAsset::kClassID), nullptr);

    auto names = [](const std::vector<Object*>& objects)
    {
        std::vector<std::string> list;
        for (Object* object : objects)
            list.push_back(object->GetName());
        return list;
    };
    // A folder request matches the path itself and whatever lies below it, but "uix/button" is
    // left out because the match has to end at a separator.
    EXPECT_EQ(names(LoadAllResources("ui", TextAsset::kClassID)), (std::vector<std::string>{"UI", "button"}));
    // With a trailing slash only entries below the folder match, so the asset stored at "UI"
    // itself drops out.
    EXPECT_EQ(names(LoadAllResources("UI/", TextAsset::kClassID)), (std::vector<std::string>{"button"}));
    // The empty path matches everything of the class: four text assets. The font is filtered out
    // by its class and the missing entry has no object to return.
    EXPECT_EQ(LoadAllResources("", TextAsset::kClassID).size(), 4u);
    SetManagerInContext(ManagerContext::kResourceManager, nullptr);
}

TEST_F(ResourceManagerTest, PreloadsScriptsOfTheGraphFirstAndSurvivesCycles)
{
    // Local ids 2 and 4 get class 115 and play the scripts; 1, 3 and 5 get class 49 and play the
    // other assets.
    const std::string path = WriteObjectsFile("res.assets", {{1, 49}, {2, 115}, {3, 49}, {4, 115}, {5, 49}});
    const InstanceID asset = IDOf(path, 1), script = IDOf(path, 2), text = IDOf(path, 3), deepScript = IDOf(path, 4),
                     deepText = IDOf(path, 5);
    ResourceManager* manager = Make<ResourceManager>();
    // asset -> text, script; text -> deepText, asset (a cycle); deepText -> deepScript.
    manager->m_DependentAssets = {DependencyOf(asset, {text, script}), DependencyOf(text, {deepText, asset}),
                                  DependencyOf(deepText, {deepScript})};
    // Reading a manager leaves this list ordered by object id; as it is filled by hand here, it is
    // brought into the same order.
    std::sort(manager->m_DependentAssets.begin(), manager->m_DependentAssets.end(),
              [](const auto& a, const auto& b) { return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID(); });

    // As a resource load does, the asset itself is loaded first.
    m_Made.push_back(PPtr<Object>(asset).Dereference());
    // Created only after the asset has been loaded, so the list holds the preloading's requests
    // alone.
    RecordingPersistentManager recorder(GetPersistentManager());
    manager->PreloadDependencies(asset);
    // Both scripts come before both texts, even the one that is reached only through two other
    // assets. The asset itself is absent although the cycle leads back to it, and each other
    // object is requested once.
    EXPECT_EQ(recorder.loaded, (std::vector<InstanceID>{deepScript, script, text, deepText}));
    for (const InstanceID id : {script, text, deepScript, deepText})
        m_Made.push_back(Object::FindInIDMap(id));
}

using BuiltinResourceTest = AssetPersistentTest;

TEST_F(BuiltinResourceTest, TableIsSortedByNameThenClass)
{
    InitializeBuiltinResources();
    const auto& table = GetBuiltinResourceManager().GetResources();
    ASSERT_EQ(table.size(), 54u);
    for (size_t i = 1; i < table.size(); ++i)
    {
        // Strictly ascending by name and then class, so a pair of name and class cannot occur
        // twice. One name may still stand for several classes, as "Arial.ttf" does below.
        const int order = std::strcmp(table[i - 1].name, table[i].name);
        EXPECT_TRUE(order < 0 || (order == 0 && table[i - 1].classID < table[i].classID)) << table[i].name;
    }
    const std::tuple<const char*, int32_t, int64_t> rows[] = {
        {"Internal-ErrorShader.shader", 48, 17},
        {"Arial.ttf", 21, 10100},
        {"Arial.ttf", 128, 10102},
        {"Arial.ttf", 28, 10103},
        {"Sphere.fbx", 43, 10200},
        {"GameSkin/GameSkin.guiskin", 114, 11000},
        {"GameSkin/slidert humb hover.png", 28, 11012},
        {"GameSkin/textfield hover.png", 28, 11026},
        {"GUISkin", 115, 12001},
    };
    const std::string file = "Library/kavel default resources";
    // An entry's instance id must equal the one the persistent manager gives for the resource file
    // and the local id in the row.
    for (const auto& [name, classID, fileID] : rows)
        EXPECT_EQ(GetBuiltinResourceManager().GetResourceInstanceID(classID, name), IDOf(file, fileID)) << name;
    // The name exists but not with this class; such a lookup gives the id 0.
    EXPECT_EQ(GetBuiltinResourceManager().GetResourceInstanceID(27, "Arial.ttf"), 0);
    EXPECT_TRUE(AreBuiltinResourcesInitialized());
    DestroyBuiltinResources();
    EXPECT_TRUE(GetBuiltinResourceManager().GetResources().empty());
}

TEST_F(BuiltinResourceTest, GivesTheObjectOfTheExactClassFromTheResourceFile)
{
    ASSERT_TRUE(CreateDirectory((m_Folder / "Data").c_str()));
    RemapBuiltinResourcePaths(m_Folder.path().c_str());
    // Holds just a few objects, among them the ones behind two classes of "Arial.ttf", so the
    // lookups below have something real to load.
    WriteObjectsFile("Data/kavel default resources", {{10102, 128}, {10103, 28}, {10001, 28}});
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();

    // Before the table is built only "Soft.psd" is looked up at all.
    EXPECT_EQ(builtins.GetResource(28, "Arial.ttf"), nullptr);
    EXPECT_EQ(builtins.GetResource(28, "Soft.psd"), nullptr);
    // A single message for two failed lookups: the first one returned null without logging
    // anything.
    EXPECT_EQ(m_Log.Count("could not be loaded from the resource file!"), 1);
    m_Log.clear();

    InitializeBuiltinResources();
    Object* font = builtins.GetResource(128, "Arial.ttf");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetClassID(), 128);
    Object* texture = builtins.GetResource(28, "Arial.ttf");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetClassID(), 28);
    EXPECT_FALSE(m_Log.Contains("could not be loaded"));
    // The name is in the table with other classes, yet none of them is handed out in place of the
    // requested one; the result is null with an error.
    EXPECT_EQ(builtins.GetResource(27, "Arial.ttf"), nullptr);
    EXPECT_TRUE(m_Log.Contains("The resource Arial.ttf could not be loaded from the resource file!", kConsoleError));

    // The id is taken while the object is alive, because the destruction that follows leaves the
    // pointer dangling.
    const InstanceID fontID = font->GetInstanceID();
    DestroyBuiltinResources();
    EXPECT_EQ(Object::FindInIDMap(fontID), nullptr);
}
