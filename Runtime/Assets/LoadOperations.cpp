/*
 * Runs loads in two halves: the loading thread reads objects and queues them, and the main thread
 * then integrates them within a time budget and finishes the operation. Plain loads stop there,
 * while a scene load also holds its scene objects in a separate awake queue, so that they wake
 * together once the old scenes are gone. Unloading unused assets follows the same split, with
 * streams closed on the loading thread and objects collected on the main one. The loaded-object
 * queues link the two halves, and the optional hooks supply texture upload state.
 */
#include "Runtime/Assets/LoadOperations.h"

#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/PlayerSceneServices.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/TimeTicks.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/UnusedAssetCollector.h"

#include <set>
#include <vector>

namespace
{
LoadOperationHooks g_LoadOperationHooks;
void (*g_SceneLoadCompletionHook)() = nullptr;

// Classes the main thread can use before the load finishes.
constexpr int32_t kLoadOpsTexture2DClassID = 28;
// Objects of these classes are queued as soon as each is read; the rest wait for
// QueueRemainingLoadedObjects.
constexpr int32_t kLoadOpsEarlyClassIDs[] = {74 /* AnimationClip */, 27 /* Texture */, 43 /* Mesh */};
// Level-file objects that are assets rather than scene objects.
constexpr int32_t kLoadOpsAssetClassIDs[] = {21 /* Material */, 213 /* Sprite */, 74, 27, 43};
constexpr int32_t kLoadOpsGlobalGameManagerClassID = 6;
constexpr int32_t kLoadOpsDontDestroyHideFlag = 4;

bool LoadOpsDerivesFromAny(int32_t classID, const int32_t* bases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (Object::IsDerivedFromClassID(classID, bases[i]))
            return true;
    return false;
}

uint64_t LoadOpsElapsedMilliseconds(uint64_t startNanoseconds)
{
    return (TimeTicksToNanoseconds(GetTimeTicks()) - startNanoseconds) / 1000000;
}

// Each load operation reports its objects through one progress record whose
// callback feeds its queue.
LoadProgress LoadOpsMakeProgress(float* progress, LoadedObjectQueue& queue, size_t total)
{
    LoadProgress result;
    result.progress = progress;
    // The record's share ends at 0.9, leaving the last tenth to the steps after reading.
    result.maximum = 0.9f;
    result.totalItems = static_cast<float>(total);
    result.callbacks.push_back({&LoadOperation::QueueLoadedObject, &queue});
    return result;
}
} // namespace

void SetSceneLoadCompletionHook(void (*hook)())
{
    g_SceneLoadCompletionHook = hook;
}

void SetLoadOperationHooks(const LoadOperationHooks* hooks)
{
    // The struct is copied, so the caller's need not outlive the call; null puts back empty hooks,
    // and each use tests its hook for null first.
    g_LoadOperationHooks = hooks != nullptr ? *hooks : LoadOperationHooks();
}

// --- LoadOperation ----------------------------------------------------------

LoadOperation::LoadOperation(const InstanceID* ids, size_t count) : m_InstanceIDs(kMemThread)
{
    if (count != 0)
        m_InstanceIDs.assign(ids, ids + count);
}

// Runs as the progress record's callback, with the queue passed as user data. A texture with a
// pending upload goes to the upload queue, and other early classes go to the id queue. An object
// that fits neither is left for the later sweep.
void LoadOperation::QueueLoadedObject(Object* object, void* queue)
{
    if (object == nullptr)
        return;
    LoadedObjectQueue& loaded = *static_cast<LoadedObjectQueue*>(queue);
    const int32_t classID = object->GetClassID();
    if (Object::IsDerivedFromClassID(classID, kLoadOpsTexture2DClassID) &&
        g_LoadOperationHooks.getTextureUploadHandle != nullptr)
    {
        LoadedUploadEntry entry = {{0, 0}, object->GetInstanceID()};
        // A handle of two zeros counts as no upload, even when the hook returns true; such a
        // texture falls through to the class test below.
        if (g_LoadOperationHooks.getTextureUploadHandle(*object, entry.uploadHandle) &&
            (entry.uploadHandle[0] != 0 || entry.uploadHandle[1] != 0))
        {
            loaded.PushUpload(entry);
            return;
        }
    }
    if (LoadOpsDerivesFromAny(classID, kLoadOpsEarlyClassIDs, std::size(kLoadOpsEarlyClassIDs)))
        loaded.PushID(object->GetInstanceID());
}

// Takes over whatever the persistent manager still has queued, with no class filter, so that the
// main thread's budgeted integration covers those objects too.
void LoadOperation::QueueRemainingLoadedObjects()
{
    dynamic_array<InstanceID> queued(kMemTempAlloc);
    GetPersistentManager().CollectQueuedInstanceIDs(queued);
    for (InstanceID id : queued)
        m_LoadedObjects.PushID(id);
}

void LoadOperation::RunOnLoadingThread()
{
    float progress = 0.0f;
    LoadProgress record = LoadOpsMakeProgress(&progress, m_LoadedObjects, m_InstanceIDs.size());
    GetPersistentManager().LoadObjectsThreaded(m_InstanceIDs.data(), static_cast<int32_t>(m_InstanceIDs.size()),
                                               record);
    QueueRemainingLoadedObjects();
    // Assigning a fresh array gives the id storage back now, rather than when the operation is
    // deleted.
    m_InstanceIDs = dynamic_array<InstanceID>(kMemThread);
    SetProgress(1.0f);
}

// Returns true only when both queues are drained. False means call again: an entry is popped after
// it is integrated, so one that could not be handled stays at the front for the next call.
bool LoadOperation::IntegrateLoadedObjects(LoadedObjectQueue& queue, int32_t budgetMilliseconds)
{
    if (queue.IsEmpty())
        return true;
    PersistentManager& manager = GetPersistentManager();
    const uint64_t start = TimeTicksToNanoseconds(GetTimeTicks());
    // Negative budgets become 0, since the cast would make them enormous. With 0 neither loop
    // runs, and a queue that isn't empty reports false.
    const uint64_t budget = budgetMilliseconds > 0 ? static_cast<uint64_t>(budgetMilliseconds) : 0;

    BlockQueue& ids = queue.GetIDQueue();
    // Time is checked between entries, in whole milliseconds: with a budget of 2 a new entry may
    // start at 1.9 ms elapsed but not at 2, and a slow one can overrun.
    while (LoadOpsElapsedMilliseconds(start) < budget)
    {
        const void* element = ids.Peek();
        if (element == nullptr)
            break;
        // The main thread does not wait for the mutex; if it is taken, the rest is left for a
        // later call.
        if (!manager.GetIntegrationMutex().TryLock())
            return false;
        manager.IntegrateIfLoaded(*static_cast<const InstanceID*>(element));
        ids.Pop();
    }
    BlockQueue& uploads = queue.GetUploadQueue();
    while (LoadOpsElapsedMilliseconds(start) < budget)
    {
        const void* element = uploads.Peek();
        if (element == nullptr)
            break;
        const LoadedUploadEntry& entry = *static_cast<const LoadedUploadEntry*>(element);
        // Uploads are integrated in queue order, so an unfinished one at the front also holds back
        // finished ones behind it. Without this hook entries are integrated at once.
        if (g_LoadOperationHooks.isUploadComplete != nullptr && !g_LoadOperationHooks.isUploadComplete(entry.uploadHandle))
            return false;
        if (!manager.GetIntegrationMutex().TryLock())
            return false;
        manager.IntegrateIfLoaded(entry.instanceID);
        uploads.Pop();
    }
    return queue.IsEmpty();
}

bool LoadOperation::ReadyToFinish(int32_t budgetMilliseconds)
{
    return IntegrateLoadedObjects(m_LoadedObjects, budgetMilliseconds);
}

void LoadOperation::FinishOnMainThread()
{
    m_LoadedObjects.Clear();
}

// --- LoadSceneOperation -----------------------------------------------------

LoadSceneOperation::LoadSceneOperation(RuntimeScene* scene, const std::string& assetPath,
                                       const std::string& sharedAssetsPath, int32_t loadMode,
                                       bool mustCompleteNextFrame)
    : m_Scene(scene), m_AssetPath(assetPath), m_SharedAssetsPath(sharedAssetsPath), m_AwakeQueue(kMemSerialization),
      m_LoadMode(loadMode), m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

LoadSceneOperation::~LoadSceneOperation()
{
    // FinishOnMainThread nulls the scene pointer, so this applies to an operation dropped before
    // it finished. Its half-loaded scene is destroyed, unless the scene has left the loading state
    // or the manager itself is gone.
    if (m_Scene != nullptr && m_Scene->GetLoadState() == kSceneLoading)
        if (RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr())
            manager->DestroyScene(m_Scene);
    m_AwakeQueue.Clear();
}

void LoadSceneOperation::RunOnLoadingThread()
{
    PersistentManager& manager = GetPersistentManager();
    const char* levelPath = m_AssetPath.c_str();
    const char* sharedPath = m_SharedAssetsPath.c_str();

    dynamic_array<InstanceID> preload(kMemTempAlloc);
    if (!m_SharedAssetsPath.empty())
    {
        // The preload list is looked for at local id 1 of the shared assets file; the class test
        // below guards the cast in case another object is there.
        const InstanceID preloadID = manager.InstanceIDForPathAndLocalID(sharedPath, 1);
        Object* object = Object::IDToPointerThreadSafe(preloadID, 1);
        if (object == nullptr)
        {
            // Read here but woken later on the main thread with the rest.
            LoadProgress none;
            manager.LoadObjectsThreaded(&preloadID, 1, none);
            object = manager.GetCompletedFromActivationQueue(preloadID);
        }
        if (object != nullptr && object->GetClassID() == PreloadData::kClassID)
        {
            PreloadData& data = static_cast<PreloadData&>(*object);
            data.GetAssetInstanceIDs(preload);
            // No bundle is passed here, so assets are looked up only through the dependency names,
            // and the list comes back ordered for reading.
            GetAssetBundleManager().CollectPreloadDependencies(nullptr, data.m_Dependencies, preload);
        }
    }

    dynamic_array<int64_t> levelIDs(kMemTempAlloc);
    // Positions index levelIDs, not the file listing. For a manager, a scene object, a mesh and
    // another scene object, the manager is skipped, levelIDs holds three ids and the positions are
    // 0 and 2.
    std::vector<size_t> sceneObjectPositions;
    {
        dynamic_array<int64_t> localIDs(kMemTempAlloc);
        dynamic_array<int32_t> classIDs(kMemTempAlloc);
        manager.Lock();
        manager.GetLoadableLocalIDsAndClassIDs(levelPath, localIDs, classIDs);
        manager.Unlock();
        // Asked after the listing has tried to open the file: before it, an
        // unreadable file has no error yet.
        const std::string loadError = manager.GetLoadError(levelPath);
        if (!loadError.empty())
            LogMessage(loadError.c_str(), 0, "", __LINE__, kLogModeError);
        for (size_t i = 0; i < localIDs.size(); ++i)
        {
            if (Object::IsDerivedFromClassID(classIDs[i], kLoadOpsGlobalGameManagerClassID))
                continue;
            if (!LoadOpsDerivesFromAny(classIDs[i], kLoadOpsAssetClassIDs, std::size(kLoadOpsAssetClassIDs)))
                sceneObjectPositions.push_back(levelIDs.size());
            levelIDs.push_back(localIDs[i]);
        }
    }

    float progress = 0.0f;
    LoadProgress record = LoadOpsMakeProgress(&progress, m_LoadedObjects, preload.size() + levelIDs.size());
    manager.LoadObjectsThreaded(preload.data(), static_cast<int32_t>(preload.size()), record);
    // The record writes to a local float; callers polling the operation see it only when it is
    // copied here.
    SetProgress(progress);
    if (!m_SharedAssetsPath.empty())
        manager.LoadFileThreaded(sharedPath, nullptr, nullptr, -1, false, record);
    // Queued before the level is read, so these assets can be integrated while the level file is
    // still loading.
    QueueRemainingLoadedObjects();
    SetProgress(progress);

    // Held over reading the level, taking out its entries and closing the streams, so another user
    // of this lock sees none of the steps half done.
    manager.Lock();
    if (!levelIDs.empty())
    {
        dynamic_array<InstanceID> levelInstanceIDs(kMemTempAlloc);
        levelInstanceIDs.resize_initialized(levelIDs.size(), 0);
        manager.LoadFileThreaded(levelPath, levelIDs.data(), levelInstanceIDs.data(),
                                 static_cast<int32_t>(levelIDs.size()), true, record);
        dynamic_array<InstanceID> sceneObjects(kMemTempAlloc);
        // The load fills levelInstanceIDs in the order of levelIDs, so the positions noted above
        // pick out the scene objects' ids.
        for (size_t position : sceneObjectPositions)
            sceneObjects.push_back(levelInstanceIDs[position]);
        // Scene objects are taken out before the sweep that follows. In the other order their ids
        // would be swept up with the assets and could be integrated before the scene is activated.
        manager.ExtractActivationEntries(sceneObjects.data(), static_cast<int32_t>(sceneObjects.size()), m_AwakeQueue);
        QueueRemainingLoadedObjects();
    }
    if (!manager.IsExternalStreamLoaded(levelPath))
        manager.UnloadStream(levelPath, false);
    if (!m_SharedAssetsPath.empty() && !manager.IsExternalStreamLoaded(sharedPath))
        manager.UnloadStream(sharedPath, false);
    manager.Unlock();
    SetProgress(0.9f);
}

bool LoadSceneOperation::ReadyToFinish(int32_t budgetMilliseconds)
{
    if (!LoadOperation::ReadyToFinish(budgetMilliseconds))
        return false;
    // When the queues are empty and the status is loaded, the first call sets the flag and returns
    // false, and the next returns true here. In any other status the extra step is left out.
    if (m_ActivationPrepared)
        return true;
    if (GetStatus() == kPreloadOperationLoaded)
    {
        // Finished one step after it was first found ready.
        m_ActivationPrepared = true;
        return false;
    }
    return true;
}

void LoadSceneOperation::AwakeScene()
{
    m_Scene->SetupLevelManagers(m_AwakeQueue);
    // An additive scene leaves the current level managers in place.
    if (m_LoadMode != kSceneLoadAdditive)
        m_Scene->InstallLevelManagers();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedBeforeAwake.Invoke(m_Scene->GetHandle(), m_AwakeQueue, m_LoadMode);
    // The two callbacks bracket this call: listeners of the first see the objects before they
    // wake, listeners of the second after.
    m_AwakeQueue.AwakeSortedByInstanceID();
    callbacks.sceneLoaded.Invoke(m_Scene->GetHandle(), m_AwakeQueue, m_LoadMode);
}

void LoadSceneOperation::ReplaceScenes()
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    std::set<InstanceID> kept;
    scenes.CollectDontDestroyOnLoadObjects(kept);
    std::vector<Object*> marked;
    for (InstanceID id : kept)
    {
        Object* object = Object::FindInIDMap(id);
        // Only objects without the flag are marked, so the later clearing does not strip it from
        // one that already had it. Flags of 1 become 5 and go back to 1; flags of 4 are left
        // alone.
        if (object != nullptr && (object->GetHideFlags() & kLoadOpsDontDestroyHideFlag) == 0)
        {
            marked.push_back(object);
            object->SetHideFlags(object->GetHideFlags() | kLoadOpsDontDestroyHideFlag);
        }
    }
    // The flag has to be on during this call, since it is what marks the kept objects as
    // survivors; the raw pointers in the list are used again right after.
    UnloadPreviousSceneObjects();
    for (Object* object : marked)
        object->SetHideFlags(object->GetHideFlags() & ~kLoadOpsDontDestroyHideFlag);

    // New objects are registered only after the old ones are unloaded, which keeps them out of
    // that pass.
    m_AwakeQueue.RegisterAll();
    AwakeScene();
    AfterLevelLoaded();
    // The first scene replaces no earlier level, so the level message is not sent for it.
    if (m_LoadMode != kSceneLoadFirstScene)
    {
        MessageData data;
        data.SetInt(m_Scene->GetBuildIndex());
        SendMessageToEveryone(kOnLevelWasLoaded, data);
    }
    GlobalCallbacks::Get().waitForLoadingOperation.Invoke();
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidLoadLevel();
}

void LoadSceneOperation::FinishOnMainThread()
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    // Paired with PopLoadingScene below: the scene counts as the loading one throughout
    // registration, awakening and callbacks.
    scenes.PushLoadingScene(m_Scene);
    m_LoadedObjects.Clear();
    if (m_LoadMode == kSceneLoadAdditive)
    {
        m_AwakeQueue.RegisterAll();
        AwakeScene();
    }
    else
    {
        ReplaceScenes();
        if (m_LoadMode == kSceneLoadFirstScene)
            if (Object* physics = GetManagerPtrFromContext(ManagerContext::kPhysicsManager))
                physics->AwakeAfterLoad(0);
    }
    scenes.PopLoadingScene();
    // From here on the destructor has no scene to destroy; the scene manager keeps it.
    m_Scene = nullptr;
    m_AwakeQueue.Clear();
    m_LoadedObjects.Clear();
    // Runs once the scene is off the loading stack and the queues are empty, but before progress
    // reads 1.
    if (g_SceneLoadCompletionHook != nullptr)
        g_SceneLoadCompletionHook();
    SetProgress(1.0f);
}

// --- UnloadUnusedAssetsOperation --------------------------------------------

void UnloadUnusedAssetsOperation::RunOnLoadingThread()
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->UnloadUnusedStreams();
}

void UnloadUnusedAssetsOperation::FinishOnMainThread()
{
    CollectUnusedAssets(m_IncludeScriptReferences);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* UnloadUnusedAssets(bool includeScriptReferences)
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation(includeScriptReferences);
    // Once queued, the operation may already be running on the loading thread when the caller
    // receives the pointer.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
