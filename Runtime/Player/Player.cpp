/*
 * Brings the engine up, loads the first scene and takes everything down again on quit. Start-up
 * runs in two stages, PlayerInitEngineNoGraphics and then PlayerInitEngineGraphics; both load part
 * of the global managers, and when one returns false the reason has gone to the console.
 * PlayerLoadFirstLevel needs both stages done. PlayerQuit goes back through NotifyPlayerQuit,
 * CleanupEngine and DestroyAllObjects, and two flags let the cleanup functions skip a stage that
 * was not reached. Platform and module code is called through the table from GetPlayerSubsystems.
 */
#include "Runtime/Player/Player.h"


#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Persistent/PathNamePersistentManager.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Files/RuntimeInitialize.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PlayerPause.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Serialization/PersistentManagerInterface.h"

namespace
{
// Main thread only.
bool g_EngineInitialized = false;
// Set at the end of InitializeEngineGraphics and cleared by CleanupEngineGraphics, so a repeated
// call of either does nothing.
bool g_EngineGraphicsInitialized = false;

constexpr char kPlayerManagersFile[] = "globalgamemanagers";
constexpr char kPlayerManagersAssetsFile[] = "globalgamemanagers.assets";
constexpr char kPlayerDataArchive[] = "data.kavel3d";
constexpr char kPlayerEngineVersion[] = "1.6.0f1 (7d3e1f0a2b64)";
constexpr int32_t kPlayerHideFlagDontSave = 4;
// Every global manager slot is stored in the managers file.
constexpr uint32_t kPlayerGlobalManagerMask = (1u << ManagerContext::kGlobalManagerCount) - 1u;

// A game object without a Transform has no parent to ask for and counts as a root.
bool IsRootGameObject(GameObject& gameObject)
{
    const Transform* transform = gameObject.QueryTransform();
    return transform == nullptr || transform->GetParent() == nullptr;
}

// Destroys the live non-persistent root game objects, in instance-id order;
// with skipDontSave those carrying hide flag 4 stay.
void DestroyRootGameObjects(bool skipDontSave)
{
    // The ids are gathered before anything is destroyed, and each is looked up again in the loop.
    // Destroying one object can take others from the list with it, which then come back as null
    // and are skipped; stored pointers would dangle.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(GameObject::kClassID, ids, true);
    for (InstanceID id : ids)
    {
        Object* object = Object::FindInIDMap(id);
        if (object == nullptr || object->IsPersistent())
            continue;
        if (skipDontSave && (object->GetHideFlags() & kPlayerHideFlagDontSave) != 0)
            continue;
        GameObject& gameObject = static_cast<GameObject&>(*object);
        if (IsRootGameObject(gameObject))
            DestroyObjectImmediate(&gameObject, true);
    }
}

// Deletes the live objects, in instance-id order. The global managers stay for
// their own ordered teardown unless includeManagers is set.
void DeleteRemainingObjects(bool skipDontSave, bool includeManagers)
{
    // Works from ids for the same reason as DestroyRootGameObjects: an earlier deletion may
    // already have removed a later entry.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(Object::kClassID, ids, true);
    for (InstanceID id : ids)
    {
        Object* object = Object::FindInIDMap(id);
        if (object == nullptr)
            continue;
        if (skipDontSave && (object->GetHideFlags() & kPlayerHideFlagDontSave) != 0)
            continue;
        if (!includeManagers && object->IsDerivedFrom(GameManager::kClassID))
            continue;
        DestroySingleObject(object);
    }
}

void SendPlayerMessage(const MessageIdentifier& message, const bool* argument)
{
    MessageData data;
    // Without an argument the message goes out with empty data, as the quit message does; the
    // focus message carries its bool here.
    if (argument != nullptr)
        data.SetBool(*argument);
    SendMessageToEveryone(message, data);
}
} // namespace

const char* GetPlayerEngineVersion()
{
    return kPlayerEngineVersion;
}

bool IsEngineGraphicsInitialized()
{
    return g_EngineGraphicsInitialized;
}

void InitializeRuntime(int, const char* const*)
{
    RuntimeInitialize();
}

void CleanupRuntime()
{
    RuntimeCleanup();
}

void RegisterBuiltinResourceFiles(const char* bundleFolder)
{
    RemapBuiltinResourcePaths(bundleFolder);
}

std::string LoadGlobalManagersNoGraphics(const char* managersFile)
{
    return LoadFirstGlobalManagers(managersFile);
}

std::string LoadGlobalManagersGraphics(const char* managersFile, const char* assetsFile)
{
    const std::string error = LoadRemainingGlobalManagers(managersFile, assetsFile, kPlayerGlobalManagerMask);
    // The player reaches its managers without checks: a damaged file that
    // lacks one ends the start-up with the load error instead of a crash.
    return error.empty() ? FindMissingGlobalManager(kPlayerGlobalManagerMask) : error;
}

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* bundleFolder)
{
    // Comes first because the managers file is later opened by its bare name, relative to the data
    // folder.
    SetCurrentDirectory(dataFolder);
    InitPathNamePersistentManager();
    RegisterBuiltinResourceFiles(bundleFolder);
    if (!InitializeEngine())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }

    GetFileSystem()->MountPlayerDataArchive(dataFolder, JoinPath(dataFolder, kPlayerDataArchive).c_str());
    // Checked apart from the load so that missing data gets its own hint on how to create it,
    // instead of a general load error.
    if (!FileExists(JoinPath(dataFolder, kPlayerManagersFile).c_str()))
    {
        ConsolePrintf("No GlobalGameManagers file was found, quitting player!\n");
        ConsolePrintf("Looked for the player's data in \"%s\": write it with kavel-make-data \"%s\", or name a "
                      "bundle folder that holds a Data folder with -kavel-bundle.\n",
                      dataFolder, dataFolder);
        return false;
    }
    // The load functions report by string: empty means success, anything else is the text for the
    // console.
    const std::string error = LoadGlobalManagersNoGraphics(kPlayerManagersFile);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    GlobalCallbacks::Get().engineReadyNoGraphics.Invoke();
    return true;
}

bool InitializeEngine()
{
    const PlayerSubsystems& subsystems = GetPlayerSubsystems();
    // Done before any other set-up, so code that asks for the main thread from here on gets this
    // one.
    SetMainThreadID(GetCurrentThreadID());
    InitializeBatchDelete();

    // The class list has to be registered before RegisterAllClasses can work on it; the manager
    // context then resolves its class ids, and InitializeAllClasses runs last, after the modules
    // have been set up.
    CallPlayerSubsystem(subsystems.registerClassList);
    Object::RegisterAllClasses();

    CreateAsyncReadManager();
    MessageHandler::Initialize();
    ManagerContext& context = GetManagerContext();
    // No manager is loaded yet. Empty slots are how later code, here and in the teardown, tells
    // that a manager is absent.
    for (Object*& manager : context.managers)
        manager = nullptr;
    context.InitializeClassIDs();

    CallPlayerSubsystem(subsystems.createTemporaryRenderTexturePool);
    CallPlayerSubsystem(subsystems.initializeModules);
    CallPlayerSubsystem(subsystems.initScreenManager);
    Object::InitializeAllClasses();

    ResetPlayerLoopState();
    // Opens the way for CleanupEngine, which does nothing while this is false.
    g_EngineInitialized = true;
    return true;
}

bool PlayerInitEngineGraphics()
{
    const PlayerSubsystems& subsystems = GetPlayerSubsystems();
    // The graphics side has to stand before the remaining managers are loaded below. If a later
    // step fails, that side stays initialized, and another call goes straight on to the GPU check.
    if (!InitializeEngineGraphics())
    {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // Called directly rather than through CallPlayerSubsystem because its answer is needed. An
    // empty reason means the GPU is supported, and so does an unfilled slot.
    if (subsystems.checkGPUSupport != nullptr)
    {
        const std::string reason = subsystems.checkGPUSupport();
        if (!reason.empty())
        {
            ConsolePrintf("PlayerInitEngineGraphics: GPU not supported; %s\n", reason.c_str());
            return false;
        }
    }
    const std::string error = LoadGlobalManagersGraphics(kPlayerManagersFile, kPlayerManagersAssetsFile);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // A negative time means "now".
    CallPlayerSubsystem(subsystems.setShaderTimeValues, -1.0f);
    GlobalCallbacks::Get().engineReadyGraphics.Invoke();
    return true;
}

bool InitializeEngineGraphics()
{
    if (g_EngineGraphicsInitialized)
        return true;
    const PlayerSubsystems& subsystems = GetPlayerSubsystems();
    ConsolePrintf("Initialize engine version: %s\n", kPlayerEngineVersion);

    // Started before the class, resource and shader set-up below; CleanupEngine stops both job
    // services after the graphics cleanup, in keeping with this order.
    CreateJobSystem();
    GetBackgroundJobQueue().Initialize();

    CallPlayerSubsystem(subsystems.createGlobalShaderProperties);
    Object::PostInitializeAllClasses();
    MessageHandler::ResolveCallbacks();

    InitializeBuiltinResources();
    CallPlayerSubsystem(subsystems.resolveVertexFormats);
    CallPlayerSubsystem(subsystems.loadErrorShader);
    // PlayerInitEngineGraphics loads the remaining managers after this function, so the slot may
    // still be empty at this point.
    if (ManagerContextHasManager(ManagerContext::kGraphicsSettings))
        CallPlayerSubsystem(subsystems.applyGraphicsSettings);

    // Set before the callback, so handlers that ask IsEngineGraphicsInitialized get true.
    g_EngineGraphicsInitialized = true;
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    return true;
}

void PlayerLoadFirstLevel()
{
    // Gives the scene manager a scene before the callbacks run and the first level is loaded.
    GetRuntimeSceneManager().CreateInitialScene();
    GlobalCallbacks::Get().firstLevelLoadStarting.Invoke();
    PlayerLoadFirstScene(false);
}

LoadSceneOperation* PlayerLoadFirstScene(bool asynchronous)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    scenes.ClearDontDestroyOnLoad();
    // The first scene starts with a frame delta of one default step.
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);

    const BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings or with an empty scene list the path is empty; the load still goes
    // ahead by the fixed file names for level 0.
    const std::string scenePath = build != nullptr && !build->scenes.empty() ? build->scenes[0] : std::string();
    if (!asynchronous)
    {
        scenes.LoadScene(scenePath, "level0", "sharedassets0.assets", 0, kSceneLoadFirstScene);
        // The blocking load has no operation to hand out, so null is the normal result here and
        // not an error.
        return nullptr;
    }
    return scenes.LoadSceneAsync(scenePath, "level0", "sharedassets0.assets", 0, kSceneLoadFirstScene, false,
                                 nullptr);
}

void PlayerSetFocus(bool focused)
{
    // A focus change can arrive before the managers are loaded; there is nobody to tell then, and
    // the change is not kept for later.
    if (GetBuildSettingsPtr() == nullptr)
        return;
    SendPlayerMessage(kOnApplicationFocus, &focused);
}

// The order is the point of this function. Scripts hear of the quit while their objects are alive,
// preferences are synced after the quit message and callbacks so that late changes are in, and the
// scripting runtime stops after CleanupEngine because objects are still being destroyed there. The
// persistent manager follows the objects, which DestroyAllObjects detaches from it.
bool PlayerQuit()
{
    const PlayerSubsystems& subsystems = GetPlayerSubsystems();
    SetPlayerPause(kPlayerPausedInBackground, false);
    NotifyPlayerQuit();
    GlobalCallbacks::Get().playerQuit.Invoke();
    DestroyPreloadManager();
    CallPlayerSubsystem(subsystems.syncPlayerPrefs);
    CleanupEngine();
    CallPlayerSubsystem(subsystems.stopScriptingRuntime);
    CallPlayerSubsystem(subsystems.shutdownTouches);
    CleanupPersistentManager();
    // The persistent manager was the last reader: its worker can stop now.
    DestroyAsyncReadManager();
    return true;
}

bool NotifyPlayerQuit()
{
    // Without player settings the managers were not loaded, so there is nothing to notify or stop.
    if (GetPlayerSettingsPtr() == nullptr)
        return true;
    const PlayerSubsystems& subsystems = GetPlayerSubsystems();
    CallPlayerSubsystem(subsystems.setInputQuitFlag);
    // Sent before audio, networking and preloading stop, so quit handlers still find them running.
    SendPlayerMessage(kOnApplicationQuit, nullptr);

    CallPlayerSubsystem(subsystems.stopAudio);
    const int32_t networkSlots[] = {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface};
    // Either network manager may be absent. The cast is unchecked and relies on these slots
    // holding objects derived from GameManager.
    for (int32_t slot : networkSlots)
        if (Object* manager = GetManagerPtrFromContext(slot))
            static_cast<GameManager*>(manager)->ShutdownNetworking();
    CallPlayerSubsystem(subsystems.showCursor, true);
    CallPlayerSubsystem(subsystems.setScreenFocus, false);
    CallPlayerSubsystem(subsystems.setCursorLockState, 0);
    CallPlayerSubsystem(subsystems.setAllowCursorLock, false);
    // Stops preloading here; PlayerQuit destroys the preload manager a little later, after the
    // quit callbacks.
    StopPreloadManager();
    return true;
}

void CleanupEngine()
{
    if (!g_EngineInitialized)
        return;
    // Cleared before the work starts, so a second call, even one made during the teardown, returns
    // at once.
    g_EngineInitialized = false;
    const PlayerSubsystems& subsystems = GetPlayerSubsystems();
    // Lets submitted work finish before the objects it may use are destroyed. The same wait at the
    // end covers what the destruction itself hands to the device.
    if (PlayerGfxDevice* device = GetPlayerGfxDevice())
        device->FinishSubmittedWork();

    // Objects go while their classes, message table and modules still exist, since destructors may
    // need them; those are cleaned up right after.
    DestroyAllObjects();
    CallPlayerSubsystem(subsystems.freeScriptHeldRecords);
    Object::CleanupAllClasses();
    MessageHandler::Cleanup();
    CallPlayerSubsystem(subsystems.cleanupModules);

    CallPlayerSubsystem(subsystems.releaseShadowMaps);
    CallPlayerSubsystem(subsystems.releaseSkyboxBuffers);
    CallPlayerSubsystem(subsystems.destroyTemporaryRenderTexturePool);
    // Runs after the objects and render textures are gone, and before the job system it was
    // started with is destroyed.
    CleanupEngineGraphics();

    CleanupBatchDelete();
    GetBackgroundJobQueue().Shutdown();
    DestroyJobSystem();
    // A screenshot store in progress finishes before the process goes on to exit.
    WaitForScreenshotThread();
    CallPlayerSubsystem(subsystems.releaseScreenManager);
    // The objects' GPU resources went to the device behind them (a render
    // thread, the GPU's completions): that work is done before the runtime's
    // memory and statics go.
    if (PlayerGfxDevice* device = GetPlayerGfxDevice())
        device->FinishSubmittedWork();
}

void CleanupEngineGraphics()
{
    if (!g_EngineGraphicsInitialized)
        return;
    const PlayerSubsystems& subsystems = GetPlayerSubsystems();
    CallPlayerSubsystem(subsystems.cleanupMaterialState);
    // The reverse of the set-up: InitializeEngineGraphics creates the shader properties first and
    // the built-in resources after them.
    DestroyBuiltinResources();
    CallPlayerSubsystem(subsystems.destroyGlobalShaderProperties);
    g_EngineGraphicsInitialized = false;
}

void DestroyAllObjects()
{
    const PlayerSubsystems& subsystems = GetPlayerSubsystems();
    GlobalCallbacks::Get().beforeObjectsDestroyed.Invoke();

    // Two passes, so that objects with hide flag 4 outlive the ordinary ones: flags of 5 contain
    // the 4 and wait for the second pass, flags of 1 go in the first.
    DestroyRootGameObjects(true);
    DestroyRootGameObjects(false);

    // The id map stays locked while the text meshes and the pending renderer work are released,
    // and is unlocked before deletion goes on.
    Object::LockIDMap();
    CallPlayerSubsystem(subsystems.releaseAllTextMeshes);
    CallPlayerSubsystem(subsystems.dropRendererScenePendingWork);
    Object::UnlockIDMap();

    // Takes what the root passes left, such as assets and persistent objects. Flagged objects
    // survive until the callbacks have run, and the second call then removes them along with
    // anything the callbacks created.
    DeleteRemainingObjects(true, false);
    GlobalCallbacks::Get().afterObjectsDestroyed.Invoke();
    DeleteRemainingObjects(false, false);

    // Objects already handed to the delete thread reach their managers from
    // their destructors: that thread finishes them before a manager goes.
    WaitForBatchDeleteIdle();
    IPersistentManager* persistent = GetPersistentManagerInterface();
    // Managers go from the highest slot down to slot 1, so one in a low slot is still there while
    // those above it are destroyed.
    for (int32_t slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        if (manager == nullptr)
            continue;
        // Has to come before the destruction, since it needs the id of the living object.
        if (persistent != nullptr)
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), 0);
        DestroySingleObject(manager);
        // Emptied at once, so a manager destroyed later that looks this one up finds null and not
        // a freed object.
        SetManagerInContext(slot, nullptr);
    }
    // The last sweep makes no exceptions: managers and flagged objects that are still alive go as
    // well.
    DeleteRemainingObjects(false, true);

    CallPlayerSubsystem(subsystems.cleanupAllMaterials);
    WaitForCachingManagerWorker();
}
