/*
 * Exercises scene loading, activation, merging and unloading from start to end against level files
 * that the tests write themselves. A load is queued with the preload manager, read on its loading
 * thread and integrated by main-thread steps, and the tests either pump those steps or use the
 * synchronous load. Outcomes are read from shared records: probe wake-ups with their mode, script
 * notifications as text lines, and the log. An asynchronous load hands its caller a reference that
 * has to be released, and a scene pointer must not be used once its scene is gone, so handles and
 * ids are saved beforehand.
 */
#include "Runtime/Assets/Tests/SceneLoadTestSupport.h"
#include "Runtime/Objects/ComponentRules.h"

#include <atomic>
#include <string>
#include <vector>

namespace
{
// The full text for one fixed request, name "Nowhere" and index -1, so that an exact count in the
// log also checks how the two values are formatted.
const char kSceneNotInBuildMessage[] =
    "Scene 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings or the AssetBundle "
    "has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...";

// Records whether a given operation was done when its own loading step ran.
class SceneOrderProbeOperation : public LoadOperation
{
public:
    // Only refers to the watched operation, which must therefore stay alive until this one's
    // loading step has run.
    explicit SceneOrderProbeOperation(AsyncOperation& watched) : m_Watched(watched) {}
    void RunOnLoadingThread() override
    {
        // Sampled before the base class does its work, at the earliest point of the loading step.
        // The result is atomic because it is written on the loading thread and read by the test.
        watchedWasDone = m_Watched.IsDone();
        LoadOperation::RunOnLoadingThread();
    }
    std::atomic<bool> watchedWasDone{false};

private:
    AsyncOperation& m_Watched;
};

TEST_F(SceneLoadTest, InitialSceneIsActiveWithDefaultLevelManagersAndANegativeEvenHandle)
{
    EXPECT_EQ(GetRuntimeSceneManager().GetActiveScene(), m_Initial);
    EXPECT_EQ(m_Initial->GetLoadState(), kSceneLoaded);
    EXPECT_EQ(m_Initial->GetBuildIndex(), -1);
    EXPECT_EQ(m_Initial->GetName(), "");
    // The handle is negative and even, and it must not be the id of any live object.
    EXPECT_LT(m_Initial->GetHandle(), 0);
    EXPECT_EQ(m_Initial->GetHandle() % 2, 0);
    EXPECT_EQ(Object::FindInIDMap(m_Initial->GetHandle()), nullptr);

    Object* renderSettings = m_Initial->GetLevelManager(1);
    ASSERT_NE(renderSettings, nullptr);
    EXPECT_EQ(renderSettings->GetClassID(), SceneRenderSettingsProbe::kClassID);
    EXPECT_STREQ(renderSettings->GetName(), "RenderSettings");
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kRenderSettings), renderSettings);
    // Only registered level-manager classes are made.
    EXPECT_EQ(m_Initial->GetLevelManager(0), nullptr);
    EXPECT_EQ(AwokenIDs(SceneRenderSettingsProbe::kClassID),
              (std::vector<InstanceID>{renderSettings->GetInstanceID()}));
}

TEST_F(SceneLoadTest, NamesAndIndicesResolveThroughTheBuildSettings)
{
    struct Case
    {
        const char* name;
        int32_t index;
        bool resolved;
        int32_t buildIndex;
        const char* scenePath;
        bool logged;
    };
    // A name matches the end of a scene's path without regard to case or extension, so "Level1"
    // and "forest/LEVEL1" both find index 1. An empty name leaves the choice to the index. Index 2
    // lies past the two scenes and fails without a log entry, still reporting 2, whereas an
    // unknown name is logged.
    const Case cases[] = {
        {"Level1", -1, true, 1, "Maps/Forest/level1.map", false},
        {"forest/LEVEL1", -1, true, 1, "Maps/Forest/level1.map", false},
        {"start", -1, true, 0, "Assets/Start.map", false},
        {"", 0, true, 0, "Assets/Start.map", false},
        {"", 2, false, 2, "", false},
        {"Nowhere", -1, false, -1, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        m_Log.clear();
        std::string scenePath, assetPath, sharedPath;
        // Starts with a value that no row expects, which proves that the function writes the index
        // even when it fails.
        int32_t buildIndex = 99;
        EXPECT_EQ(ResolveSceneLoadPaths(c.name, c.index, scenePath, assetPath, sharedPath, buildIndex), c.resolved);
        EXPECT_EQ(buildIndex, c.buildIndex);
        EXPECT_EQ(scenePath, c.scenePath);
        if (c.resolved)
        {
            // The remaining paths are compared only after a success. The shared file follows from
            // the index: 1 gives "sharedassets1.assets".
            EXPECT_EQ(assetPath, m_BuildSettings->levelNames[static_cast<size_t>(c.buildIndex)]);
            EXPECT_EQ(sharedPath, FormatString("sharedassets%d.assets", c.buildIndex));
        }
        EXPECT_EQ(m_Log.Count(kSceneNotInBuildMessage), c.logged ? 1 : 0);
        if (!c.logged)
        {
            EXPECT_TRUE(m_Log.lines().empty());
        }
    }
}

TEST_F(SceneLoadTest, HeldAdditiveLoadStaysAtNinetyPercentThenJoinsWithoutTakingOver)
{
    // The shared file and the level each contain a mesh, so the number of live meshes later tells
    // whether both files have been read.
    const std::string shared = WriteLevel("shared", {{2, SceneMeshProbe::kClassID}});
    const std::string level = WriteLevel("level1", {{1, SceneObjectProbe::kClassID},
                                                    {2, SceneObjectProbe::kClassID},
                                                    {3, SceneMeshProbe::kClassID},
                                                    {4, SceneInputManagerProbe::kClassID},
                                                    {5, SceneRenderSettingsProbe::kClassID}});
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    Object* initialRenderSettings = m_Initial->GetLevelManager(1);
    RuntimeScene* scene = nullptr;
    // The scene comes back through the last argument at once, already named after its path but
    // still in the loading state.
    LoadSceneOperation* operation =
        scenes.LoadSceneAsync("Maps/Forest/level1.map", level, shared, 1, kSceneLoadAdditive, false, &scene);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(scene->GetName(), "level1");
    EXPECT_EQ(scene->GetLoadState(), kSceneLoading);
    // Forbidden before the first step, so no step can find the load ready and activate it.
    operation->SetAllowSceneActivation(false);

    WaitUntilLoaded(*operation);
    // Repeated steps would finish an ordinary load; the held one has to stay loaded with its
    // progress at 0.9.
    for (int pass = 0; pass < 5; ++pass)
        GetPreloadManager().UpdatePreloading();
    EXPECT_EQ(operation->GetStatus(), kPreloadOperationLoaded);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);
    // Assets of both files are usable while the scene waits; its objects are not.
    EXPECT_EQ(LiveIDs(SceneMeshProbe::kClassID).size(), 2u);
    EXPECT_TRUE(LiveIDs(SceneObjectProbe::kClassID).empty());

    operation->SetAllowSceneActivation(true);
    PumpUntilDone(*operation);
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(scene->GetLoadState(), kSceneLoaded);
    const std::vector<InstanceID> sceneObjects = LiveIDs(SceneObjectProbe::kClassID);
    ASSERT_EQ(sceneObjects.size(), 2u);
    // Every object of the scene is woken with mode 3, the mode also seen below for its render
    // settings, and none of them is woken twice.
    EXPECT_EQ(AwokenIDs(SceneObjectProbe::kClassID, 3), sceneObjects);
    // The level contains a global manager, but such managers are not taken from scene files, so no
    // live one exists.
    EXPECT_TRUE(LiveIDs(SceneInputManagerProbe::kClassID).empty());
    // The scene's render settings come from its file (woken as loaded), not from defaults.
    Object* renderSettings = scene->GetLevelManager(1);
    ASSERT_NE(renderSettings, nullptr);
    EXPECT_EQ(AwokenIDs(SceneRenderSettingsProbe::kClassID, 3),
              (std::vector<InstanceID>{renderSettings->GetInstanceID()}));
    // Additive: the active scene and the context's managers stay.
    EXPECT_EQ(scenes.GetActiveScene(), m_Initial);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kRenderSettings), initialRenderSettings);
    // The 1 is the load mode passed on to scripts. No "active" line may appear, since an additive
    // load leaves the active scene alone.
    EXPECT_EQ(SceneScriptCalls(), (std::vector<std::string>{FormatString("loaded %d 1", scene->GetHandle())}));
    // Gives back the caller's own reference; the manager's is separate from it.
    operation->Release();
}

TEST_F(SceneLoadTest, ALoadedSceneFinishesOneStepAfterItWasFoundReady)
{
    // A first load starts the loading thread and is finished, so that the
    // load under test is read while no step runs: the step that starts the
    // thread could otherwise be the one that finds a small file read already.
    const std::string first = WriteLevel("level1", {{1, SceneObjectProbe::kClassID}});
    LoadSceneOperation* starter = GetRuntimeSceneManager().LoadSceneAsync("Maps/Forest/level1.map", first, "", 1,
                                                                          kSceneLoadAdditive, false, nullptr);
    PumpUntilDone(*starter);
    starter->Release();

    const std::string level = WriteLevel("level2", {{1, SceneObjectProbe::kClassID}});
    LoadSceneOperation* operation = GetRuntimeSceneManager().LoadSceneAsync("Maps/Forest/level2.map", level, "", 2,
                                                                            kSceneLoadAdditive, false, nullptr);
    // Only sleeps and makes no step, so the loading thread alone brings the operation to loaded
    // and the next call is truly the first step to see it.
    while (operation->GetStatus() != kPreloadOperationLoaded)
        Thread::Sleep(0.001);
    // The first step finds the load ready but does not finish it yet; the second finishes it and
    // reports so by returning true.
    EXPECT_FALSE(GetPreloadManager().UpdatePreloadingSingleStep(0, 1000));
    EXPECT_FALSE(operation->IsDone());
    EXPECT_TRUE(GetPreloadManager().UpdatePreloadingSingleStep(0, 1000));
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
}

TEST_F(SceneLoadTest, EveryFinishedSceneLoadCallsTheCompletionHook)
{
    // A static can be counted up from the hook, a lambda without captures; it is reset because it
    // outlives the test.
    static int completions;
    completions = 0;
    SetSceneLoadCompletionHook([] { ++completions; });
    const std::string level = WriteLevel("level1", {{1, SceneObjectProbe::kClassID}});
    // The same file is loaded twice, first beside the initial scene and then in place of all
    // scenes, and each load must count once.
    for (int32_t mode : {kSceneLoadAdditive, kSceneLoadSingle})
    {
        LoadSceneOperation* operation =
            GetRuntimeSceneManager().LoadSceneAsync("Maps/Forest/level1.map", level, "", 1, mode, false, nullptr);
        PumpUntilDone(*operation);
        operation->Release();
    }
    // The hook is not tied to the fixture, so it is removed before loads of other tests could
    // reach it.
    SetSceneLoadCompletionHook(nullptr);
    EXPECT_EQ(completions, 2);
}

TEST_F(SceneLoadTest, SingleAndFirstSceneLoadsReplaceTheScenesButKeepDontDestroyOnLoadObjects)
{
    // Both modes run in one fixture, so the second pass starts from the scene that the first one
    // loaded. The records are cleared per pass to keep the comparisons exact.
    for (int32_t mode : {kSceneLoadSingle, kSceneLoadFirstScene})
    {
        SCOPED_TRACE(mode);
        SceneScriptCalls().clear();
        LevelLoadedMessages().clear();
        m_Log.clear();
        RuntimeSceneManager& scenes = GetRuntimeSceneManager();
        RuntimeScene* previous = scenes.GetActiveScene();
        // Saved now because the load destroys this scene, after which only the handle may be used
        // to ask for it.
        const int32_t previousHandle = previous->GetHandle();
        GameObject* old = MakeRoot("Old");
        GameObject* child = MakeRoot("Child");
        child->QueryTransform()->SetParent(old->QueryTransform(), KeepLocalPose);
        GameObject* kept = MakeRoot("Kept", {PlainComponent::kClassID});
        const InstanceID oldID = old->GetInstanceID(), childID = child->GetInstanceID();
        const InstanceID keptID = kept->GetInstanceID();

        // The child is refused with a warning because only a root can be kept. The call further
        // down succeeds with a component instead of a transform, as its game object is a root.
        EXPECT_FALSE(scenes.DontDestroyOnLoad(*child->QueryTransform()));
        EXPECT_TRUE(m_Log.Contains("DontDestroyOnLoad only work for root GameObjects or components on root "
                                   "GameObjects.",
                                   kConsoleWarning));
        EXPECT_TRUE(scenes.DontDestroyOnLoad(kept->GetComponentAtIndex(1)));

        const std::string level = WriteLevel(FormatString("single%d", mode), {{1, SceneObjectProbe::kClassID}});
        // The synchronous form: when it returns, the old scenes are gone and the new one is
        // active.
        RuntimeScene* scene = scenes.LoadScene("Maps/Forest/level1.map", level, "", 1, mode);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scenes.GetActiveScene(), scene);
        EXPECT_EQ(scenes.GetSceneByHandle(previousHandle), nullptr);
        EXPECT_EQ(scenes.GetSceneCount(), 1);
        EXPECT_FALSE(Alive(oldID));
        EXPECT_FALSE(Alive(childID));
        ASSERT_TRUE(Alive(keptID));
        // Bit 4 of the hide flags is what lets a root survive the unloading of a scene; it must
        // not remain set once the load is over.
        EXPECT_EQ(kept->GetHideFlags() & 4, 0);
        EXPECT_TRUE(m_Log.Contains("UnloadTime: "));
        // The old scene is reported as unloaded before the new one is loaded and activated. The
        // activation names 0 as the previous scene, because the old one no longer exists by then.
        EXPECT_EQ(SceneScriptCalls(), (std::vector<std::string>{
                                          FormatString("unloaded %d", previousHandle),
                                          FormatString("loaded %d %d", scene->GetHandle(), mode),
                                          FormatString("active 0 %d", scene->GetHandle()),
                                      }));
        // A single load sends the message to the kept component with the build index 1 as its
        // value; loading a first scene sends none.
        EXPECT_EQ(LevelLoadedMessages(),
                  mode == kSceneLoadFirstScene ? std::vector<int32_t>{} : std::vector<int32_t>{1});
    }
}

TEST_F(SceneLoadTest, ALoadThatMustCompleteNextFrameIsDoneAfterOnePassAndAFirstSceneWakesThePhysicsManager)
{
    Object* physics = Object::Produce(ScenePhysicsManagerProbe::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    // The manager is placed in the context by hand, since the initial scene only makes level
    // managers.
    SetManagerInContext(ManagerContext::kPhysicsManager, physics);
    const std::string level = WriteLevel("level0", {{1, SceneObjectProbe::kClassID}});
    LoadSceneOperation* operation =
        GetRuntimeSceneManager().LoadSceneAsync("Assets/Start.map", level, "", 0, kSceneLoadFirstScene, true, nullptr);
    // One pass is enough, although no step has run before and the loading thread still has to
    // start: the argument true makes the pass wait for the load.
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(AwokenIDs(ScenePhysicsManagerProbe::kClassID, 0), (std::vector<InstanceID>{physics->GetInstanceID()}));
    operation->Release();
}

TEST_F(SceneLoadTest, SingleModeLoadingThreadWaitsForTheUnusedAssetUnloading)
{
    const std::string level = WriteLevel("level1", {{1, SceneObjectProbe::kClassID}});
    LoadSceneOperation* operation = GetRuntimeSceneManager().LoadSceneAsync("Maps/Forest/level1.map", level, "", 1,
                                                                            kSceneLoadSingle, false, nullptr);
    // Keeps the load unfinished while the probe is queued behind it, so the probe could start too
    // early if the loading thread did not wait.
    operation->SetAllowSceneActivation(false);
    SceneOrderProbeOperation* after = new SceneOrderProbeOperation(*operation);
    GetPreloadManager().AddToQueue(after);
    WaitUntilLoaded(*operation);
    operation->SetAllowSceneActivation(true);
    PumpUntilDone(*after);
    // True only if the loading thread took up the next operation after the single-mode load had
    // been finished on the main thread.
    EXPECT_TRUE(after->watchedWasDone);
    after->Release();
    // Released last, because the probe refers to this operation.
    operation->Release();
}

TEST_F(SceneLoadTest, GlobalManagersInALevelAreNotLoadedAndDuplicateLevelManagersKeepTheFirst)
{
    const std::string level = WriteLevel("level1", {{4, SceneInputManagerProbe::kClassID},
                                                    {5, SceneRenderSettingsProbe::kClassID},
                                                    {6, SceneRenderSettingsProbe::kClassID}});
    RuntimeScene* scene =
        GetRuntimeSceneManager().LoadScene("Maps/Forest/level1.map", level, "", 1, kSceneLoadAdditive);
    EXPECT_TRUE(LiveIDs(SceneInputManagerProbe::kClassID).empty());
    // The initial scene's default one and the two of the file.
    const std::vector<InstanceID> renderSettings = LiveIDs(SceneRenderSettingsProbe::kClassID);
    ASSERT_EQ(renderSettings.size(), 3u);
    // The wake-up mode separates the two from the file from the default one, which was made
    // without a file and is not woken with mode 3.
    const std::vector<InstanceID> fromFile = AwokenIDs(SceneRenderSettingsProbe::kClassID, 3);
    ASSERT_EQ(fromFile.size(), 2u);
    // The first of the two is kept as the scene's manager; the duplicate stays alive but only
    // causes one log message.
    EXPECT_EQ(scene->GetLevelManagerID(1), fromFile[0]);
    EXPECT_EQ(m_Log.Count("Multiple managers are loaded of type: RenderSettings"), 1);
}

TEST_F(SceneLoadTest, PreloadDataOfTheSharedFileAndAnUnreadableLevelStillLoadTheScene)
{
    // Local id 1: preload data naming the mesh at local id 2 of the same file.
    tools::ByteWriter preload(false);
    // The fields are written in the order the class reads them: an empty name, one reference and a
    // closing zero. File index 0 in the reference means the same file.
    preload.String("").I32(1).PPtr(0, 2).I32(0);
    const std::string shared =
        WriteSerializedObjectsFile(m_Folder / "shared", {{1, PreloadData::kClassID}, {2, SceneMeshProbe::kClassID}},
                                   {{1, preload.Take()}, {2, {}}}, false);
    const std::string level = m_Folder / "broken";
    const std::vector<uint8_t> garbage(10, 0xAB); // shorter than a header
    ASSERT_TRUE(WriteBytesToFile(garbage.data(), garbage.size(), level.c_str()));

    RuntimeScene* scene =
        GetRuntimeSceneManager().LoadScene("Maps/Forest/level1.map", level, shared, 1, kSceneLoadAdditive);
    // The unreadable level is reported as an error, yet the load runs to its end and leaves a
    // scene without objects from that file.
    EXPECT_EQ(scene->GetLoadState(), kSceneLoaded);
    EXPECT_TRUE(
        m_Log.Contains(FormatString("Unknown error occurred while loading '%s'.", level.c_str()), kConsoleError));
    EXPECT_TRUE(LiveIDs(SceneObjectProbe::kClassID).empty());
    // The shared file is read in spite of the broken level: its mesh is woken once as loaded.
    EXPECT_EQ(AwokenIDs(SceneMeshProbe::kClassID, 3).size(), 1u);
    const std::vector<InstanceID> preloadData = LiveIDs(PreloadData::kClassID);
    ASSERT_EQ(preloadData.size(), 1u);
    dynamic_array<InstanceID> assets(kMemTempAlloc);
    static_cast<PreloadData*>(Object::FindInIDMap(preloadData[0]))->GetAssetInstanceIDs(assets);
    // The stored reference to local id 2 must have been turned into the instance id of the live
    // mesh.
    EXPECT_EQ(ToVector(assets), LiveIDs(SceneMeshProbe::kClassID));
}

TEST_F(SceneLoadTest, UnloadingTheActiveSceneActivatesAnotherAndRefusesTheLast)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    GameObject* root = MakeRoot("InInitial");
    const InstanceID rootID = root->GetInstanceID();
    const int32_t initialHandle = m_Initial->GetHandle();
    const std::string level = WriteLevel("level1", {{1, SceneObjectProbe::kClassID}});
    RuntimeScene* second = scenes.LoadScene("Maps/Forest/level1.map", level, "", 1, kSceneLoadAdditive);
    // Drops the notifications of the second load, so the comparison below sees only those of the
    // unload.
    SceneScriptCalls().clear();

    EXPECT_TRUE(scenes.UnloadScene(m_Initial));
    EXPECT_FALSE(Alive(rootID));
    EXPECT_EQ(scenes.GetActiveScene(), second);
    // Here the other scene becomes active before the old one is reported as unloaded, so the
    // notification can still name the old handle; a single-mode load reports 0 instead.
    EXPECT_EQ(SceneScriptCalls(), (std::vector<std::string>{
                                      FormatString("active %d %d", initialHandle, second->GetHandle()),
                                      FormatString("unloaded %d", initialHandle),
                                  }));

    // The refusal returns false with a warning and leaves the last scene fully loaded.
    EXPECT_FALSE(scenes.UnloadScene(second));
    EXPECT_TRUE(m_Log.Contains("Unloading the last scene level1(build index: 1), is not supported. Please use "
                               "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                               kConsoleWarning));
    EXPECT_EQ(second->GetLoadState(), kSceneLoaded);
}

TEST_F(SceneLoadTest, UnloadingAllScenesLeavesNoDestroyedManagerInTheContext)
{
    // Taken before the unload, because the manager object is destroyed with its scene and can then
    // only be looked up by id.
    const InstanceID renderSettings = m_Initial->GetLevelManagerID(1);
    ASSERT_NE(GetManagerPtrFromContext(ManagerContext::kRenderSettings), nullptr);
    GetRuntimeSceneManager().UnloadAllScenes();
    EXPECT_FALSE(Alive(renderSettings));
    // The context must be emptied as well, or it would go on handing out a pointer to the
    // destroyed manager.
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kRenderSettings), nullptr);
    EXPECT_EQ(GetRuntimeSceneManager().GetSceneCount(), 0);
    EXPECT_EQ(GetRuntimeSceneManager().GetActiveScene(), nullptr);
}

TEST_F(SceneLoadTest, ReleasingAnUnfinishedLoadDropsItsScene)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    const std::string level = WriteLevel("level1", {{1, SceneObjectProbe::kClassID}});
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation =
        scenes.LoadSceneAsync("Maps/Forest/level1.map", level, "", 1, kSceneLoadAdditive, false, &scene);
    const int32_t handle = scene->GetHandle();
    // A scene that is still loading cannot be unloaded; it belongs to its unfinished operation.
    EXPECT_FALSE(scenes.UnloadScene(scene));
    // The preload manager's reference is dropped when it stops.
    operation->Release();
    // No step has run, so the operation is still queued and the stop releases it without finishing
    // it. With the caller's reference already gone this destroys the operation, and its scene goes
    // with it.
    StopPreloadManager();
    EXPECT_EQ(scenes.GetSceneByHandle(handle), nullptr);
}

TEST_F(SceneLoadTest, MergingMovesTheRootsAndUnloadsTheSource)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    GameObject* first = MakeRoot("First");
    const std::string level = WriteLevel("level1", {{1, SceneObjectProbe::kClassID}});
    RuntimeScene* second = scenes.LoadScene("Maps/Forest/level1.map", level, "", 1, kSceneLoadAdditive);
    // New game objects go into the active scene, so "First" is in the initial scene and "Last" in
    // the second one.
    scenes.SetActiveScene(second);
    GameObject* last = MakeRoot("Last");

    EXPECT_TRUE(scenes.MergeScenes(m_Initial, second));
    dynamic_array<Transform*> roots(kMemTempAlloc);
    second->CollectRootTransforms(roots);
    // The moved root is appended after the one already there. The level file adds no roots, as it
    // holds no game object.
    EXPECT_EQ(ToVector(roots), (std::vector<Transform*>{last->QueryTransform(), first->QueryTransform()}));
    EXPECT_EQ(first->QueryTransform()->GetScene(), second);
    EXPECT_EQ(scenes.GetSceneCount(), 1);
}
} // namespace

namespace
{
// Two root game objects, each with its transform, stored without type trees.
std::vector<uint8_t> TwoRootGameObjects()
{
    tools::SerializedFileBuilder b;
    // Without type trees nothing in the file describes the layout, so the bytes below must match
    // the order and width of the fields the classes read.
    b.typeTrees = false;
    const size_t gameObjectType = b.AddType(GameObject::kClassID);
    const size_t transformType = b.AddType(Transform::kClassID);
    // Each transform takes the id after its game object: 1 goes with 2, and 3 with 4. The
    // references in both directions rely on this.
    for (int64_t gameObjectID : {1, 3})
    {
        tools::ByteWriter go(false);
        // The component list: one entry, with its class and a reference to the transform.
        go.I32(1).I32(Transform::kClassID).PPtr(0, gameObjectID + 1);
        go.U32(0).String("GameObject").U16(0).U8(1);
        b.AddObject(gameObjectID, gameObjectType, go.Take());
        tools::ByteWriter t(false);
        // Back reference to the game object, then rotation (0, 0, 0, 1), position zero and scale
        // one.
        t.PPtr(0, gameObjectID).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(1).F32(1);
        // No children and a null parent, which makes the object a root.
        t.I32(0).PPtr(0, 0);
        b.AddObject(gameObjectID + 1, transformType, t.Take());
    }
    return b.Build();
}

TEST_F(SceneLoadTest, AFileLoadedAgainAfterItsGameObjectsWereDestroyedAndItWasUnloadedGivesNewWorkingObjects)
{
    const std::vector<uint8_t> bytes = TwoRootGameObjects();
    const std::string path = m_Folder / "level1";
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path.c_str()));
    // The second pass repeats every check on the same file, after the first has destroyed the
    // objects and unloaded the file.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        GetPersistentManager().LoadFileCompletely(path.c_str());
        const std::vector<InstanceID> ids = LiveIDs(GameObject::kClassID);
        ASSERT_EQ(ids.size(), 2u);
        for (InstanceID id : ids)
        {
            GameObject* gameObject = static_cast<GameObject*>(Object::FindInIDMap(id));
            ASSERT_NE(gameObject->QueryTransform(), nullptr);
            // The link must hold in both directions; a transform that pointed to an object of the
            // earlier pass would fail here.
            EXPECT_EQ(gameObject->QueryTransform()->GetGameObjectPtr(), gameObject);
        }
        for (InstanceID id : ids)
            DestroyObjectImmediate(Object::FindInIDMap(id), true);
        // Only the game objects were destroyed explicitly; their transforms have to go with them.
        EXPECT_TRUE(LiveIDs(Transform::kClassID).empty());
        // Without this the file would still be open in the second pass and would not be read
        // afresh.
        GetPersistentManager().UnloadStream(path.c_str(), true);
    }
}
} // namespace

// Scripts load by name or by index; a scene loaded by name keeps the name asked for.
TEST_F(SceneLoadTest, ScriptLoadsNameTheSceneAsAskedAndRefuseWhatTheBuildLacks)
{
    // The build settings of the fixture already list this path as level 1, so writing the file is
    // enough; the loads below never receive the path itself.
    const std::string level = WriteLevel("level1", {{1, SceneObjectProbe::kClassID}});
    const struct
    {
        const char* name;
        int32_t index;
        const char* sceneName; // null: no load
    } cases[] = {
        {"LEVEL1", -1, "LEVEL1"}, {"forest/Level1", -1, "forest/Level1"},
        {"", 1, "level1"},        {"", 7, nullptr},
        {"", -2, nullptr},        {"Nowhere", -1, nullptr},
    };
    // A name is kept as it was asked for, capitals and folder included; a load by index takes the
    // name from the scene's path, giving "level1". The indices 7 and -2 lie outside the build's
    // two scenes and are logged, unlike in the plain path lookup, which fails silently for an
    // index that is too large.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        m_Log.clear();
        RuntimeScene* scene = nullptr;
        LoadSceneOperation* operation = LoadSceneForScripts(c.name, c.index, true, false, &scene);
        const std::string logged =
            FormatString("Scene '%s' (%d) couldn't be loaded because it has not been added", c.name, c.index);
        // Only the start of the message is compared, filled with the name and index of the
        // request, and it must appear once for each refusal.
        EXPECT_EQ(m_Log.Count(logged), c.sceneName == nullptr ? 1 : 0);
        if (c.sceneName == nullptr)
        {
            // A refused load must leave no trace for the caller: neither an operation to release
            // nor a scene pointer.
            EXPECT_EQ(operation, nullptr);
            EXPECT_EQ(scene, nullptr);
            continue;
        }
        ASSERT_NE(operation, nullptr);
        EXPECT_EQ(scene->GetName(), c.sceneName);
        EXPECT_EQ(scene->GetBuildIndex(), 1);
        const int32_t handle = scene->GetHandle();
        WaitUntilLoaded(*operation);
        while (!operation->IsDone())
            GetPreloadManager().UpdatePreloadingSingleStep(0, 1000);
        // The scene is looked up again by its handle, which also shows that the manager still
        // knows it after the load has finished.
        EXPECT_EQ(GetRuntimeSceneManager().GetSceneByHandle(handle)->GetLoadState(), kSceneLoaded);
        operation->Release();
    }
}
