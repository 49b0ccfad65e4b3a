#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Tests/EngineReadSupport.h"

#include <cmath>
#include <filesystem>
#include <thread>

using namespace tools;

namespace
{
// Two scenes give the two levels and two shared asset files that the tests look for. Five objects
// give each level a small tree: object 0 has children 1 and 2, object 1 has children 3 and 4. The
// archive option keeps its default, which writes loose files.
DataFolderOptions DataTestOptions()
{
    DataFolderOptions options;
    options.scenes = {"Assets/Scenes/Start.scene", "Assets/Scenes/Next.scene"};
    options.objectsPerScene = 5;
    options.companyName = "Tool Test Company";
    options.productName = "Tool Test Product";
    return options;
}

// A failed write is recorded with its message but does not stop the calling test, so the loads
// that follow can fail as well. The first failure is the one to read.
std::string DataWrite(const std::string& folder, const DataFolderOptions& options)
{
    std::string error;
    EXPECT_TRUE(WriteDataFolder(folder, options, error)) << error;
    return folder;
}
} // namespace

class DataFolderRead : public EngineReadTest
{
protected:
    // The same path serves both forms of the folder: a file on disk after a loose write, an entry
    // of the mounted archive in the archive test.
    std::string Managers() const { return m_Folder.path() + "/globalgamemanagers"; }
    // Reads a level's objects on a loading thread, as the scene loader does
    // (a game object's components resolve there), then integrates them here.
    void LoadLevel(const std::string& level, int objects)
    {
        // Each scene object takes two local ids, one for the game object and one for its
        // transform, so five objects cover the ids 1 to 10.
        std::vector<InstanceID> ids;
        for (int64_t localID = 1; localID <= 2 * objects; ++localID)
            ids.push_back(IDOf(level, localID));
        LoadProgress progress;
        progress.totalItems = static_cast<float>(ids.size());
        std::thread loader(
            [&]
            {
                // Thread initialization and cleanup have to stay on this thread, one before the
                // load and one after it. Moving either out of the lambda would run it for the
                // test's thread instead.
                GetMemoryManager().ThreadInitialize(0x10000);
                GetPersistentManager().LoadObjectsThreaded(ids.data(), static_cast<int32_t>(ids.size()), progress);
                GetMemoryManager().ThreadCleanup();
            });
        // The lambda borrows the ids and the progress by reference, so both must outlive the
        // thread. The join also makes sure that the load has ended before integration starts.
        loader.join();
        GetPersistentManager().IntegrateAllThreadedObjects();
    }
};

TEST_F(DataFolderRead, WritesTheFilesOfAPlayerDataFolder)
{
    DataWrite(m_Folder.path(), DataTestOptions());
    for (const char* name :
         {"globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets", "level1",
          "sharedassets1.assets", "kavel default resources", "Resources/kavel_builtin_extra"})
        EXPECT_TRUE(std::filesystem::is_regular_file(m_Folder.path() + "/" + name)) << name;
    // Loose files and the archive are two forms of the same folder, so a loose write must not
    // leave an archive beside them.
    EXPECT_FALSE(std::filesystem::exists(m_Folder.path() + "/data.kavel3d"));

    std::string error;
    // By now globalgamemanagers is a regular file, so no folder can be made below it. The write
    // has to return false, with a message that contains the name of that file.
    EXPECT_FALSE(WriteDataFolder(m_Folder.path() + "/globalgamemanagers/below", DataTestOptions(), error));
    EXPECT_NE(error.find("globalgamemanagers"), std::string::npos) << error;
}

TEST_F(DataFolderRead, GlobalManagersLoadAtSlotPlusOneAsTheirClasses)
{
    DataWrite(m_Folder.path(), DataTestOptions());
    const struct
    {
        int32_t slot;
        int32_t classID;
    } cases[] = {
        {kDataSlotPlayerSettings, PlayerSettings::kClassID},
        {kDataSlotTagManager, TagManager::kClassID},
        {kDataSlotTimeManager, TimeManager::kClassID},
        {kDataSlotDelayedCallManager, DelayedCallManager::kClassID},
        {kDataSlotBuildSettings, BuildSettings::kClassID},
        {kDataSlotQualitySettings, QualitySettings::kClassID},
        {kDataSlotResourceManager, ResourceManager::kClassID},
    };
    for (const auto& c : cases)
    {
        Object* manager = Load(Managers(), c.slot + 1);
        // Stops at a missing manager, because the next check calls through the pointer.
        ASSERT_NE(manager, nullptr) << c.slot;
        EXPECT_EQ(manager->GetClassID(), c.classID) << c.slot;
    }
    // An object can come back and still have reported an error on the way, so the error list is
    // checked as well as the pointers.
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

TEST_F(DataFolderRead, PlayerAndBuildSettingsReadTheirFields)
{
    const DataFolderOptions options = DataTestOptions();
    DataWrite(m_Folder.path(), options);
    PlayerSettings* player = Load<PlayerSettings>(Managers(), kDataSlotPlayerSettings + 1);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->companyName, options.companyName);
    EXPECT_EQ(player->productName, options.productName);
    EXPECT_EQ(player->defaultScreenWidth, 1024);
    EXPECT_EQ(player->m_StackTraceTypes, std::vector<int32_t>(6, 1));
    // The last fields: every field before them took its place.
    EXPECT_EQ(player->bundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(player->projectName, options.productName);
    EXPECT_EQ(player->organizationId, "");
    EXPECT_FALSE(player->cloudEnabled);

    BuildSettings* build = Load<BuildSettings>(Managers(), kDataSlotBuildSettings + 1);
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->scenes, options.scenes);
    EXPECT_EQ(build->m_Version, "5.4.1f1");
    EXPECT_EQ(build->m_GraphicsAPIs, (std::vector<int32_t>{11, 8}));
    // The index of the second scene has to give the name of the level file that the writer made
    // for it.
    EXPECT_EQ(build->GetLevelPathName(1), "level1");
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

TEST_F(DataFolderRead, QualityTagAndTimeManagersReadTheirDefaults)
{
    DataWrite(m_Folder.path(), DataTestOptions());
    QualitySettings* quality = Load<QualitySettings>(Managers(), kDataSlotQualitySettings + 1);
    ASSERT_NE(quality, nullptr);
    ASSERT_EQ(quality->GetQualitySettings().size(), 6u);
    // The expected values come from the engine's default table and are not repeated here as
    // numbers, so the comparison fails only where the stored levels and that table disagree.
    for (int32_t i = 0; i < 6; ++i)
    {
        const QualitySetting expected = QualitySettings::GetDefaultLevel(i);
        const QualitySetting& read = quality->GetQualitySettings()[static_cast<size_t>(i)];
        EXPECT_EQ(read.name, expected.name);
        EXPECT_EQ(read.shadowCascades, expected.shadowCascades) << i;
        EXPECT_EQ(read.billboardsFaceCameraPosition, expected.billboardsFaceCameraPosition) << i;
        EXPECT_EQ(read.lodBias, expected.lodBias) << i;
        EXPECT_EQ(read.asyncUploadBufferSize, expected.asyncUploadBufferSize) << i;
    }
    // With six levels, index 5 is the last one.
    EXPECT_EQ(quality->GetCurrentIndex(), 5);

    TagManager* tags = Load<TagManager>(Managers(), kDataSlotTagManager + 1);
    ASSERT_NE(tags, nullptr);
    // The two lookups run in opposite directions, from number to name and from name to number.
    EXPECT_EQ(tags->LayerToString(4), "Water");
    EXPECT_EQ(tags->StringToLayer("UI"), 5);
    ASSERT_EQ(tags->GetSortingLayers().size(), 1u);
    EXPECT_EQ(tags->GetSortingLayerNameFromUniqueID(0), "Default");

    TimeManager* time = Load<TimeManager>(Managers(), kDataSlotTimeManager + 1);
    ASSERT_NE(time, nullptr);
    // 0.02 and 1/3 have no exact binary form, so the times are compared within a few units in the
    // last place.
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(time->GetMaximumDeltaTime(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(time->GetTimeScale(), 1.0f);
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

TEST_F(DataFolderRead, SceneObjectsFormTheirHierarchy)
{
    DataWrite(m_Folder.path(), DataTestOptions());
    const std::string level = m_Folder.path() + "/level1";
    // The level goes first because components are resolved by the threaded load; the single loads
    // below then fetch its objects by id.
    LoadLevel(level, 5);
    // Object i: game object 2i + 1, transform 2i + 2, father (i - 1) / 2.
    const struct
    {
        int index;
        int father;
        int children;
    } cases[] = {{0, -1, 2}, {1, 0, 2}, {2, 0, 0}, {4, 1, 0}};
    // The children of object i are 2i + 1 and 2i + 2, as far as those stay below five. Object 1
    // therefore has 3 and 4, while object 2 would need 5 and 6 and has none.
    for (const auto& c : cases)
    {
        // For index 4 the game object is id 9 and the transform id 10. Its father is object 1,
        // whose transform is id 4.
        GameObject* go = Load<GameObject>(level, 2 * c.index + 1);
        ASSERT_NE(go, nullptr) << c.index;
        EXPECT_STREQ(go->GetName(), SceneObjectName(c.index).c_str());
        EXPECT_TRUE(go->IsSelfActive());
        ASSERT_EQ(go->GetComponentCount(), 1);
        EXPECT_EQ(go->GetComponentClassIDAtIndex(0), Transform::kClassID);
        Transform* t = Load<Transform>(level, 2 * c.index + 2);
        // The link is checked from both ends: the game object's first component is the transform,
        // and the transform names the game object as its owner.
        EXPECT_EQ(go->GetComponentPtrAtIndex(0), t);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetGameObjectPtr(), go);
        // Each object's x equals its index, so a transform stored under another object's id would
        // show up here.
        EXPECT_EQ(t->GetSerializedLocalPosition().x, static_cast<float>(c.index));
        EXPECT_EQ(t->GetChildrenCount(), c.children) << c.index;
        EXPECT_EQ(t->GetParent(), c.father < 0 ? nullptr : Load<Transform>(level, 2 * c.father + 2)) << c.index;
    }
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

TEST_F(DataFolderRead, ThePlayerDataArchiveServesTheFolder)
{
    DataFolderOptions options = DataTestOptions();
    options.archive = true;
    const std::vector<DataFile> files = BuildDataFolder(options);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "data.kavel3d");
    DataWrite(m_Folder.path(), options);
    // No loose file exists, so what the checks below load can come only from the archive.
    EXPECT_FALSE(std::filesystem::exists(Managers()));

    // Mounted at the folder's own path, the archive answers to the same paths that loose files
    // would have. This has to happen before the first load.
    GetFileSystem()->MountPlayerDataArchive(m_Folder.path().c_str(), (m_Folder.path() + "/data.kavel3d").c_str());
    PlayerSettings* player = Load<PlayerSettings>(Managers(), kDataSlotPlayerSettings + 1);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->productName, options.productName);
    LoadLevel(m_Folder.path() + "/level0", 5);
    GameObject* root = Load<GameObject>(m_Folder.path() + "/level0", 1);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "Main");
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

// Stand-ins for the managers and the preload data the engine has no class
// for yet, so the start-up loads can run over the written files.
using DataInputManager = TestClass<13, GlobalGameManager, "InputManager">;
using DataGraphicsSettings = TestClass<30, GlobalGameManager, "GraphicsSettings">;
using DataRuntimeInitializeOnLoadManager = TestClass<300, GlobalGameManager, "RuntimeInitializeOnLoadManager">;
using DataPreloadData = TestClass<150, NamedObject, "PreloadData">;

class DataFolderStartUp : public DataFolderRead
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(DataInputManager::kClassID, &DataInputManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(DataGraphicsSettings::kClassID, &DataGraphicsSettings::RegisterClass, nullptr, nullptr,
                               nullptr);
        RegisterClassCallbacks(DataRuntimeInitializeOnLoadManager::kClassID,
                               &DataRuntimeInitializeOnLoadManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(DataPreloadData::kClassID, &DataPreloadData::RegisterClass, nullptr, nullptr, nullptr);
        DataFolderRead::SetUp();
        GetManagerContext().InitializeClassIDs();
    }
    void TearDown() override
    {
        // Every slot is cleared, including those a test never filled, so the context carries no
        // manager of this test into the next one.
        for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerInContext(slot, nullptr);
        DataFolderRead::TearDown();
    }
};

TEST_F(DataFolderStartUp, TheStartUpLoadsFillTheManagerSlots)
{
    DataWrite(m_Folder.path(), DataTestOptions());
    // Both loads return a message, and an empty one means success.
    EXPECT_EQ(LoadFirstGlobalManagers(Managers().c_str()), "");
    // The mask sets one bit for each global manager. With a count of 3 it would be (1 << 3) - 1 =
    // 7, binary 111.
    EXPECT_EQ(LoadRemainingGlobalManagers(Managers().c_str(), (m_Folder.path() + "/globalgamemanagers.assets").c_str(),
                                          (1u << ManagerContext::kGlobalManagerCount) - 1),
              "");
    const struct
    {
        int32_t slot;
        int32_t classID;
    } cases[] = {
        {ManagerContext::kPlayerSettings, PlayerSettings::kClassID},
        {ManagerContext::kInputManager, DataInputManager::kClassID},
        {ManagerContext::kTagManager, TagManager::kClassID},
        {ManagerContext::kGraphicsSettings, DataGraphicsSettings::kClassID},
        {ManagerContext::kTimeManager, TimeManager::kClassID},
        {ManagerContext::kDelayedCallManager, DelayedCallManager::kClassID},
        {ManagerContext::kBuildSettings, BuildSettings::kClassID},
        {ManagerContext::kQualitySettings, QualitySettings::kClassID},
        {ManagerContext::kResourceManager, ResourceManager::kClassID},
        {ManagerContext::kRuntimeInitializeOnLoadManager, DataRuntimeInitializeOnLoadManager::kClassID},
    };
    for (const auto& c : cases)
    {
        // Asks the context and not the file, so it shows that the loads put the manager into its
        // slot, beyond its being readable.
        Object* manager = GetManagerPtrFromContext(c.slot);
        ASSERT_NE(manager, nullptr) << c.slot;
        EXPECT_EQ(manager->GetClassID(), c.classID) << c.slot;
    }
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

// Managers the engine has no class for yet: their layouts, field by field.
TEST(DataFolderLayouts, ManagersWithoutEngineClassesFollowTheirStoredForms)
{
    const struct
    {
        BuiltObject object;
        int32_t classID;
        int16_t version;
        // Direct children only, as name:type in stored order. The order counts because the data
        // holds the values without their names.
        std::vector<std::string> fields;
    } cases[] = {
        {InputManagerObject(), 13, 2, {"m_Axes:vector"}},
        {GraphicsSettingsObject(),
         30,
         7,
         {"m_Deferred:BuiltinShaderSettings", "m_DeferredReflections:BuiltinShaderSettings",
          "m_ScreenSpaceShadows:BuiltinShaderSettings", "m_LegacyDeferred:BuiltinShaderSettings",
          "m_DepthNormals:BuiltinShaderSettings", "m_MotionVectors:BuiltinShaderSettings",
          "m_LightHalo:BuiltinShaderSettings", "m_LensFlare:BuiltinShaderSettings", "m_AlwaysIncludedShaders:vector",
          "m_PreloadedShaders:vector", "m_SpritesDefaultMaterial:PPtr<Material>",
          "m_ShaderSettings_Tier1:PlatformShaderSettings", "m_ShaderSettings_Tier2:PlatformShaderSettings",
          "m_ShaderSettings_Tier3:PlatformShaderSettings"}},
        {RuntimeInitializeOnLoadManagerObject(),
         300,
         1,
         {"m_AssemblyNames:vector", "m_NamespaceNames:vector", "m_ClassInfos:vector", "m_ClassMethodInfos:vector",
          "m_BeforeKavelMethodExecutionOrders:vector", "m_AfterKavelMethodExecutionOrders:vector",
          "m_BeforeMethodExecutionOrders:vector", "m_AfterMethodExecutionOrders:vector"}},
        {MonoManagerObject(DataFolderOptions()), 116, 2, {"m_Scripts:set", "m_AssemblyNames:vector"}},
        {PreloadDataObject({{0, 3}}, {"dep"}), 150, 1, {"m_Name:string", "m_Assets:vector", "m_Dependencies:vector"}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.object.classID, c.classID);
        EXPECT_EQ(c.object.tree.name, "Base");
        EXPECT_EQ(c.object.tree.version, c.version) << c.object.tree.type;
        EXPECT_EQ(ChildFields(c.object.tree), c.fields) << c.object.tree.type;
    }

    // The input axes: the default table, each axis with its buttons by name.
    const BuiltObject input = InputManagerObject();
    // Steps from m_Axes to its Array, whose child 0 is the size and child 1 the element that
    // describes every axis.
    const TypeNode& axis = input.tree.children[0].children[0].children[1];
    EXPECT_EQ(axis.type, "InputAxis");
    EXPECT_EQ(axis.version, 3);
    EXPECT_EQ(ChildFields(axis),
              (std::vector<std::string>{"m_Name:string", "descriptiveName:string", "descriptiveNegativeName:string",
                                        "negativeButton:string", "positiveButton:string", "altNegativeButton:string",
                                        "altPositiveButton:string", "gravity:float", "dead:float", "sensitivity:float",
                                        "snap:bool", "invert:bool", "type:int", "axis:int", "joyNum:int"}));
    // snap and invert take one byte each. The flag on the second pads the pair to four bytes, so
    // that type starts aligned.
    EXPECT_NE(axis.children[11].metaFlags & kNodeAlignAfter, 0u); // after invert
    StoredDataCursor in(input.data);
    ASSERT_EQ(in.Int(), 18);
    std::vector<std::string> names;
    // One axis is seven strings, three floats, two bytes with their padding and three ints. The
    // cursor only moves forward, so the reads must keep this order.
    for (int i = 0; i < 18; ++i)
    {
        names.push_back(in.String());
        for (int s = 0; s < 6; ++s)
            names.push_back(in.String());
        in.Float(), in.Float(), in.Float(), in.Byte(), in.Byte(), in.Align();
        in.Int(), in.Int(), in.Int();
    }
    // Ending exactly here shows that the 18 axes have neither missing nor extra bytes.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 7),
              (std::vector<std::string>{"Horizontal", "", "", "left", "right", "a", "d"}));
    // Each axis adds seven strings, so index 17 * 7 = 119 is the name of the last axis.
    EXPECT_EQ(names[17 * 7], "Cancel");

    // Graphics settings: eight {mode, shader}, two empty lists, a material, three aligned tiers.
    const BuiltObject graphics = GraphicsSettingsObject();
    // A {mode, shader} pair is a 4-byte int and a 12-byte reference, so eight take 128 bytes. The
    // two counts, the material and the tiers add 4 + 4 + 12 + 12 = 32, which makes 160.
    EXPECT_EQ(graphics.data.size(), 8u * 16 + 4 + 4 + 12 + 3 * 4);
    EXPECT_EQ(StoredDataCursor(graphics.data).Int(), 1);

    // Eight empty lists.
    EXPECT_EQ(RuntimeInitializeOnLoadManagerObject().data, std::vector<uint8_t>(32, 0));

    // A preload list: empty name, one reference, one bundle name.
    const BuiltObject preload = PreloadDataObject({{0, 3}}, {"dep"});
    StoredDataCursor p(preload.data);
    EXPECT_EQ(p.String(), "");
    EXPECT_EQ(p.Int(), 1);
    // The reference {0, 3} is stored as a 4-byte file index and then an 8-byte id.
    EXPECT_EQ(p.Int(), 0);
    EXPECT_EQ(p.Int64(), 3);
    EXPECT_EQ(p.Int(), 1);
    EXPECT_EQ(p.String(), "dep");
    EXPECT_TRUE(p.AtEnd());

    const BuiltObject monoManager = MonoManagerObject(DataFolderOptions());
    StoredDataCursor mono(monoManager.data);
    // The script set is empty and stores only its count. The default options then give one
    // assembly name.
    EXPECT_EQ(mono.Int(), 0);
    EXPECT_EQ(mono.Int(), 1);
    EXPECT_EQ(mono.String(), "KavelEngine.dll");
    EXPECT_TRUE(mono.AtEnd());
}
