#include "Platform/ScriptRuntime/GameImageName.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Player/Tests/EngineReadSupport.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cmath>
#include <filesystem>
#include <thread>

using namespace tools;

namespace
{
DataFolderOptions DataTestOptions()
{
    DataFolderOptions options;
    options.scenes = {"Assets/Scenes/Start.scene", "Assets/Scenes/Next.scene"};
    options.objectsPerScene = 5;
    options.companyName = "Tool Test Company";
    options.productName = "Tool Test Product";
    return options;
}

std::string DataWrite(const std::string& folder, const DataFolderOptions& options)
{
    std::string error;
    EXPECT_TRUE(WriteDataFolder(folder, options, error)) << error;
    return folder;
}
} // namespace

// The engine's behaviour base stands in for the script behaviour class,
// which lives with the script runtime: its part of a behaviour reads back.
class DataBehaviourBase : public Behaviour
{
public:
    using Behaviour::Behaviour;

protected:
    void RegisterWithManager() override {}
    void UnregisterFromManager() override {}
};
using DataScriptBehaviour = TestClass<114, DataBehaviourBase, "MonoBehaviour">;

class DataFolderRead : public EngineReadTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(DataScriptBehaviour::kClassID, &DataScriptBehaviour::RegisterClass, nullptr, nullptr,
                               nullptr);
        EngineReadTest::SetUp();
    }
    std::string Managers() const { return m_Folder.path() + "/globalgamemanagers"; }
    // Reads a level's objects on a loading thread, as the scene loader does
    // (a game object's components resolve there), then integrates them here.
    void LoadLevel(const std::string& level, int objects, int behaviours = 0)
    {
        std::vector<InstanceID> ids;
        for (int64_t localID = 1; localID <= 2 * objects + behaviours; ++localID)
            ids.push_back(IDOf(level, localID));
        LoadProgress progress;
        progress.totalItems = static_cast<float>(ids.size());
        std::thread loader(
            [&]
            {
                GetMemoryManager().ThreadInitialize(0x10000);
                GetPersistentManager().LoadObjectsThreaded(ids.data(), static_cast<int32_t>(ids.size()), progress);
                GetMemoryManager().ThreadCleanup();
            });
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
    EXPECT_FALSE(std::filesystem::exists(m_Folder.path() + "/data.kavel3d"));

    std::string error;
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
        ASSERT_NE(manager, nullptr) << c.slot;
        EXPECT_EQ(manager->GetClassID(), c.classID) << c.slot;
    }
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
    EXPECT_EQ(build->GetLevelPathName(1), "level1");
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

TEST_F(DataFolderRead, QualityTagAndTimeManagersReadTheirDefaults)
{
    DataWrite(m_Folder.path(), DataTestOptions());
    QualitySettings* quality = Load<QualitySettings>(Managers(), kDataSlotQualitySettings + 1);
    ASSERT_NE(quality, nullptr);
    ASSERT_EQ(quality->GetQualitySettings().size(), 6u);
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
    EXPECT_EQ(quality->GetCurrentIndex(), 5);

    TagManager* tags = Load<TagManager>(Managers(), kDataSlotTagManager + 1);
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->LayerToString(4), "Water");
    EXPECT_EQ(tags->StringToLayer("UI"), 5);
    // The game's stage, where its panels show the characters they borrow.
    EXPECT_EQ(tags->StringToLayer("Stage"), 8);
    ASSERT_EQ(tags->GetSortingLayers().size(), 2u);
    EXPECT_EQ(tags->GetSortingLayerNameFromUniqueID(0), "Default");
    EXPECT_EQ(tags->GetSortingLayerNameFromUniqueID(1), "Stage");

    TimeManager* time = Load<TimeManager>(Managers(), kDataSlotTimeManager + 1);
    ASSERT_NE(time, nullptr);
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(time->GetMaximumDeltaTime(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(time->GetTimeScale(), 1.0f);
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

TEST_F(DataFolderRead, SceneObjectsFormTheirHierarchy)
{
    DataWrite(m_Folder.path(), DataTestOptions());
    const std::string level = m_Folder.path() + "/level1";
    LoadLevel(level, 5);
    // Object i: game object 2i + 1, transform 2i + 2, father (i - 1) / 2.
    const struct
    {
        int index;
        int father;
        int children;
    } cases[] = {{0, -1, 2}, {1, 0, 2}, {2, 0, 0}, {4, 1, 0}};
    for (const auto& c : cases)
    {
        GameObject* go = Load<GameObject>(level, 2 * c.index + 1);
        ASSERT_NE(go, nullptr) << c.index;
        EXPECT_STREQ(go->GetName(), SceneObjectName(c.index).c_str());
        EXPECT_TRUE(go->IsSelfActive());
        ASSERT_EQ(go->GetComponentCount(), 1);
        EXPECT_EQ(go->GetComponentClassIDAtIndex(0), Transform::kClassID);
        Transform* t = Load<Transform>(level, 2 * c.index + 2);
        EXPECT_EQ(go->GetComponentPtrAtIndex(0), t);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetGameObjectPtr(), go);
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
    EXPECT_FALSE(std::filesystem::exists(Managers()));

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

TEST_F(DataFolderRead, TheFirstSceneHoldsTheBehavioursOnTheirGameObjects)
{
    DataFolderOptions options = DataTestOptions();
    options.behaviours = {{0, "HoverBob", "", srt::kGameImageName},
                          {2, "FloatMotion", "Game.Util", "Other.dll"},
                          {0, "HoverBob", "", srt::kGameImageName}};
    DataWrite(m_Folder.path(), options);
    const std::string level0 = m_Folder.path() + "/level0";
    LoadLevel(level0, 5, 3);
    LoadLevel(m_Folder.path() + "/level1", 5);
    // Components after the transform, in the order of the options; the
    // later scenes hold none.
    const struct
    {
        std::string level;
        int index;
        std::vector<int64_t> behaviours;
    } cases[] = {
        {level0, 0, {SceneBehaviourID(5, 0), SceneBehaviourID(5, 2)}},
        {level0, 2, {SceneBehaviourID(5, 1)}},
        {level0, 1, {}},
        {m_Folder.path() + "/level1", 0, {}},
    };
    for (const auto& c : cases)
    {
        GameObject* go = Load<GameObject>(c.level, 2 * c.index + 1);
        ASSERT_NE(go, nullptr) << c.index;
        ASSERT_EQ(go->GetComponentCount(), 1 + static_cast<int>(c.behaviours.size())) << c.index;
        EXPECT_EQ(go->GetComponentClassIDAtIndex(0), Transform::kClassID);
        for (size_t k = 0; k < c.behaviours.size(); ++k)
        {
            auto* behaviour = Load<Behaviour>(c.level, c.behaviours[k]);
            ASSERT_NE(behaviour, nullptr) << c.index;
            EXPECT_EQ(go->GetComponentClassIDAtIndex(static_cast<int>(k) + 1), DataScriptBehaviour::kClassID);
            EXPECT_EQ(go->GetComponentPtrAtIndex(static_cast<int>(k) + 1), behaviour);
            EXPECT_EQ(behaviour->GetGameObjectPtr(), go);
            EXPECT_TRUE(behaviour->GetEnabled());
        }
    }
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

TEST(DataFolderBehaviours, OneScriptPerClassListedWithTheManagerAndItsAssemblyAddedOnce)
{
    DataFolderOptions options;
    options.assemblies = {"KavelEngine.dll", "Other.dll"};
    options.behaviours = {{1, "HoverBob", "", srt::kGameImageName},
                          {0, "FloatMotion", "", "Other.dll"},
                          {3, "HoverBob", "", srt::kGameImageName},
                          {2, "HoverBob", "Other", srt::kGameImageName}};
    const std::vector<ScriptBehaviourOption> scripts = DistinctScripts(options.behaviours);
    ASSERT_EQ(scripts.size(), 3u);
    const size_t expectedIndex[] = {0, 1, 0, 2};
    for (size_t k = 0; k < options.behaviours.size(); ++k)
        EXPECT_EQ(ScriptIndexOf(scripts, options.behaviours[k]), expectedIndex[k]) << k;
    EXPECT_EQ(AssemblyNames(options), (std::vector<std::string>{"KavelEngine.dll", "Other.dll", srt::kGameImageName}));

    // The cursor reads the object's bytes in place: keep the object alive.
    const BuiltObject manager = MonoManagerObject(options);
    StoredDataCursor mono(manager.data);
    ASSERT_EQ(mono.Int(), 3);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(mono.Int(), kScriptsFileID);
        EXPECT_EQ(mono.Int64(), ScriptLocalID(i));
    }
    EXPECT_EQ(mono.Int(), 3);
}

TEST(DataFolderBehaviours, OptionsThatCannotBePlacedAreRefused)
{
    const struct
    {
        ScriptBehaviourOption behaviour;
        const char* message;
    } cases[] = {
        {{4, "HoverBob", "", srt::kGameImageName}, "behaviour 0 (HoverBob) names game object 4 of a scene with 4"},
        {{-1, "HoverBob", "", srt::kGameImageName}, "behaviour 0 (HoverBob) names game object -1 of a scene with 4"},
        {{0, "", "", srt::kGameImageName}, "behaviour 0 () has no class name"},
        {{0, "HoverBob", "", ""}, "behaviour 0 (HoverBob) has no assembly"},
    };
    TempFolder folder;
    for (const auto& c : cases)
    {
        DataFolderOptions options;
        options.behaviours = {c.behaviour};
        EXPECT_EQ(CheckDataFolderOptions(options), c.message);
        std::string error;
        EXPECT_FALSE(WriteDataFolder(folder.path(), options, error));
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/globalgamemanagers"));
    }
    EXPECT_EQ(CheckDataFolderOptions(DataFolderOptions()), "");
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
        for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerInContext(slot, nullptr);
        DataFolderRead::TearDown();
    }
};

TEST_F(DataFolderStartUp, TheStartUpLoadsFillTheManagerSlots)
{
    DataWrite(m_Folder.path(), DataTestOptions());
    EXPECT_EQ(LoadFirstGlobalManagers(Managers().c_str()), "");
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
        Object* manager = GetManagerPtrFromContext(c.slot);
        ASSERT_NE(manager, nullptr) << c.slot;
        EXPECT_EQ(manager->GetClassID(), c.classID) << c.slot;
    }
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

// The script asset and the behaviour, field by field.
TEST(DataFolderLayouts, ScriptsAndBehavioursFollowTheirStoredForms)
{
    const BuiltObject script = MonoScriptObject({0, "FloatMotion", "Game.Util", srt::kGameImageName});
    EXPECT_EQ(script.classID, 115);
    EXPECT_EQ(script.tree.type, "MonoScript");
    EXPECT_EQ(script.tree.version, 4);
    EXPECT_EQ(ChildFields(script.tree),
              (std::vector<std::string>{"m_Name:string", "m_ExecutionOrder:int", "m_PropertiesHash:Hash128",
                                        "m_ClassName:string", "m_Namespace:string", "m_AssemblyName:string",
                                        "m_IsEditorScript:bool"}));
    EXPECT_EQ(script.tree.children[1].metaFlags, 0x10u);
    EXPECT_EQ(script.tree.children[2].children.size(), 16u);
    StoredDataCursor s(script.data);
    EXPECT_EQ(s.String(), "FloatMotion");
    EXPECT_EQ(s.Int(), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(s.Byte(), 0);
    EXPECT_EQ(s.String(), "FloatMotion");
    EXPECT_EQ(s.String(), "Game.Util");
    EXPECT_EQ(s.String(), srt::kGameImageName);
    EXPECT_EQ(s.Byte(), 0);
    EXPECT_TRUE(s.AtEnd());

    const BuiltObject behaviour = MonoBehaviourObject(7, ScriptLocalID(2));
    EXPECT_EQ(behaviour.classID, 114);
    EXPECT_EQ(behaviour.tree.type, "MonoBehaviour");
    EXPECT_EQ(ChildFields(behaviour.tree), (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8",
                                                                     "m_Script:PPtr<MonoScript>", "m_Name:string"}));
    EXPECT_NE(behaviour.tree.children[1].metaFlags & kNodeAlignAfter, 0u);
    StoredDataCursor b(behaviour.data);
    EXPECT_EQ(b.Int(), 0);
    EXPECT_EQ(b.Int64(), 7);
    EXPECT_EQ(b.Byte(), 1);
    b.Align();
    EXPECT_EQ(b.Int(), kScriptsFileID);
    EXPECT_EQ(b.Int64(), 4);
    EXPECT_EQ(b.String(), "");
    EXPECT_TRUE(b.AtEnd());
}

// Managers the engine has no class for yet: their layouts, field by field.
TEST(DataFolderLayouts, ManagersWithoutEngineClassesFollowTheirStoredForms)
{
    const struct
    {
        BuiltObject object;
        int32_t classID;
        int16_t version;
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
    const TypeNode& axis = input.tree.children[0].children[0].children[1];
    EXPECT_EQ(axis.type, "InputAxis");
    EXPECT_EQ(axis.version, 3);
    EXPECT_EQ(ChildFields(axis),
              (std::vector<std::string>{"m_Name:string", "descriptiveName:string", "descriptiveNegativeName:string",
                                        "negativeButton:string", "positiveButton:string", "altNegativeButton:string",
                                        "altPositiveButton:string", "gravity:float", "dead:float", "sensitivity:float",
                                        "snap:bool", "invert:bool", "type:int", "axis:int", "joyNum:int"}));
    EXPECT_NE(axis.children[11].metaFlags & kNodeAlignAfter, 0u); // after invert
    StoredDataCursor in(input.data);
    ASSERT_EQ(in.Int(), 18);
    std::vector<std::string> names;
    for (int i = 0; i < 18; ++i)
    {
        names.push_back(in.String());
        for (int s = 0; s < 6; ++s)
            names.push_back(in.String());
        in.Float(), in.Float(), in.Float(), in.Byte(), in.Byte(), in.Align();
        in.Int(), in.Int(), in.Int();
    }
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 7),
              (std::vector<std::string>{"Horizontal", "", "", "left", "right", "a", "d"}));
    EXPECT_EQ(names[17 * 7], "Cancel");

    // Graphics settings: eight {mode, shader}, two empty lists, a material, three aligned tiers.
    const BuiltObject graphics = GraphicsSettingsObject();
    EXPECT_EQ(graphics.data.size(), 8u * 16 + 4 + 4 + 12 + 3 * 4);
    EXPECT_EQ(StoredDataCursor(graphics.data).Int(), 1);

    // Eight empty lists.
    EXPECT_EQ(RuntimeInitializeOnLoadManagerObject().data, std::vector<uint8_t>(32, 0));

    // A preload list: empty name, one reference, one bundle name.
    const BuiltObject preload = PreloadDataObject({{0, 3}}, {"dep"});
    StoredDataCursor p(preload.data);
    EXPECT_EQ(p.String(), "");
    EXPECT_EQ(p.Int(), 1);
    EXPECT_EQ(p.Int(), 0);
    EXPECT_EQ(p.Int64(), 3);
    EXPECT_EQ(p.Int(), 1);
    EXPECT_EQ(p.String(), "dep");
    EXPECT_TRUE(p.AtEnd());

    // The default behaviour's script, in the scripts' file, and its assembly after the engine's.
    const BuiltObject monoManager = MonoManagerObject(DataFolderOptions());
    StoredDataCursor mono(monoManager.data);
    EXPECT_EQ(mono.Int(), 1);
    EXPECT_EQ(mono.Int(), kScriptsFileID);
    EXPECT_EQ(mono.Int64(), ScriptLocalID(0));
    EXPECT_EQ(mono.Int(), 2);
    EXPECT_EQ(mono.String(), "KavelEngine.dll");
    EXPECT_EQ(mono.String(), srt::kGameImageName);
    EXPECT_TRUE(mono.AtEnd());
}
