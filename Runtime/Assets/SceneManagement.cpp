/*
 * Resolves scene names to files, queues scene loads, and sets up and tears down scenes with their
 * level managers. A script's request goes through ResolveSceneLoadPaths to LoadSceneAsync, which
 * creates the scene, marks it as loading and hands an operation to the preload manager. The load
 * state then governs the rest: a scene that is loading is neither unloaded nor deleted here. Scene
 * events reach the scripting layer through global callbacks, which forward to the installed hooks
 * and need RegisterCallbacks to have run.
 */
#include "Runtime/Assets/SceneManagement.h"

#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/Persistent/AwakeOrderQueue.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/IDCollectorFunctor.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/UnusedAssetCollector.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"

#include <algorithm>

namespace
{
// Shared by the three forwarding callbacks below. Each hook may be null and is tested before its
// call.
SceneManagerScriptHooks g_SceneScriptHooks;

// A scene refers to its level managers by instance ID alone, so they are reported here as roots
// for the collection of unused assets. Scenes in any load state are covered, and empty slots,
// which hold 0, are skipped.
void SceneMgmtMarkLevelManagers(UnusedAssetVisitor& visitor)
{
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    if (manager == nullptr)
        return;
    for (int32_t i = 0; i < manager->GetSceneCount(); ++i)
        for (int slot = 0; slot < RuntimeScene::kLevelManagerCount; ++slot)
            if (const InstanceID id = manager->GetSceneAt(i)->GetLevelManagerID(slot); id != 0)
                visitor.MarkDependency(id);
}

void SceneMgmtSceneLoaded(int32_t handle, AwakeOrderQueue&, int32_t loadMode)
{
    if (g_SceneScriptHooks.sceneLoaded != nullptr)
        g_SceneScriptHooks.sceneLoaded(handle, loadMode);
}

void SceneMgmtSceneUnloaded(int32_t handle)
{
    if (g_SceneScriptHooks.sceneUnloaded != nullptr)
        g_SceneScriptHooks.sceneUnloaded(handle);
}

void SceneMgmtActiveSceneChanged(int32_t previous, int32_t current)
{
    if (g_SceneScriptHooks.activeSceneChanged != nullptr)
        g_SceneScriptHooks.activeSceneChanged(previous, current);
}

void SceneMgmtLogNotInBuild(const std::string& name, int32_t buildIndex)
{
    LogMessage(FormatString("Scene '%s' (%d) couldn't be loaded because it has not been added to the build "
                            "settings or the AssetBundle has not been loaded.\nTo add a scene to the build "
                            "settings use the menu File->Build Settings...",
                            name.c_str(), buildIndex)
                   .c_str(),
               0, "", __LINE__, kLogModeError);
}

// Level manager slots lie consecutively in the manager context from kSceneSettings on, so slot 0
// is kSceneSettings itself. The same offset is used when managers are installed and removed.
int32_t SceneMgmtLevelManagerClassID(int slot)
{
    return GetManagerContext().classIDs[ManagerContext::kSceneSettings + slot];
}
} // namespace

void SetSceneManagerScriptHooks(const SceneManagerScriptHooks* hooks)
{
    // The hooks are copied, so the caller's struct need not outlive the call. Passing null clears
    // them all.
    g_SceneScriptHooks = hooks != nullptr ? *hooks : SceneManagerScriptHooks();
}

// --- Scene name resolution ----------------------------------------------------

bool ResolveSceneLoadPaths(const std::string& name, int32_t buildIndex, std::string& scenePath, std::string& assetPath,
                           std::string& sharedAssetsPath, int32_t& resolvedBuildIndex)
{
    // Cleared first, so no path from an earlier call survives a failure. The index is different:
    // for a request outside the build list it holds the requested value even though the result is
    // false.
    scenePath.clear();
    assetPath.clear();
    sharedAssetsPath.clear();
    resolvedBuildIndex = -1;
    const BuildSettings* settings = GetBuildSettingsPtr();
    const int32_t sceneCount = settings != nullptr ? static_cast<int32_t>(settings->scenes.size()) : 0;

    // An index of -1 means the scene is looked up by name, first among the asset bundles and then
    // in the build settings.
    if (buildIndex == -1)
    {
        const std::string bundlePath = GetAssetBundleManager().GetScenePath(name);
        PersistentManager* persistent = GetPersistentManagerPtr();
        // A bundle scene counts only while its stream is loaded; otherwise the name falls through
        // to the build settings. For a bundle scene the resolved index stays -1.
        if (!bundlePath.empty() && persistent != nullptr && persistent->IsExternalStreamLoaded(bundlePath.c_str()))
        {
            scenePath = bundlePath;
            assetPath = bundlePath;
            sharedAssetsPath = bundlePath + ".sharedAssets";
            return true;
        }
        resolvedBuildIndex = settings != nullptr ? settings->GetSceneBuildIndex(name) : -1;
    }
    else
    {
        resolvedBuildIndex = buildIndex;
        // Returns without logging; LoadSceneForScripts reports this case.
        if (buildIndex < 0 || buildIndex >= sceneCount)
            return false;
    }
    // A positive scene count implies that the settings exist, so they can be used here without
    // another null check.
    if (resolvedBuildIndex >= 0 && resolvedBuildIndex < sceneCount)
    {
        scenePath = settings->scenes[static_cast<size_t>(resolvedBuildIndex)];
        assetPath = settings->GetLevelPathName(resolvedBuildIndex);
    }
    // Reached with both paths empty when a name was found in neither place.
    if (scenePath.empty() && assetPath.empty())
    {
        SceneMgmtLogNotInBuild(name, buildIndex);
        return false;
    }
    // Build scenes name their shared assets by index: index 3 gives "sharedassets3.assets".
    sharedAssetsPath = FormatString("sharedassets%d.assets", resolvedBuildIndex);
    return true;
}

LoadSceneOperation* LoadSceneForScripts(const std::string& name, int32_t buildIndex, bool additive,
                                        bool mustCompleteNextFrame, RuntimeScene** outScene)
{
    // Set before anything can fail, so the caller reads null rather than an old pointer after a
    // failed request.
    if (outScene != nullptr)
        *outScene = nullptr;
    std::string scenePath, assetPath, sharedAssetsPath;
    int32_t resolvedIndex = -1;
    if (!ResolveSceneLoadPaths(name, buildIndex, scenePath, assetPath, sharedAssetsPath, resolvedIndex))
    {
        // The resolution reports a missing name itself, not an index beyond the build.
        if (buildIndex != -1)
            SceneMgmtLogNotInBuild(name, buildIndex);
        return nullptr;
    }
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation = GetRuntimeSceneManager().LoadSceneAsync(
        scenePath, assetPath, sharedAssetsPath, resolvedIndex, additive ? kSceneLoadAdditive : kSceneLoadSingle,
        mustCompleteNextFrame, &scene);
    // A scene requested by name carries the name as the script gave it, in place of the one
    // LoadSceneAsync took from the path.
    if (operation != nullptr && buildIndex == -1 && scene != nullptr)
        scene->SetName(name);
    if (outScene != nullptr)
        *outScene = scene;
    return operation;
}

// --- RuntimeScene: level managers and roots -----------------------------------

void RuntimeScene::SetupLevelManagers(const AwakeOrderQueue& queue)
{
    // The slots must start empty, because a slot with a live manager is taken below to mean that
    // one was already found. Managers held before are forgotten here, not destroyed.
    std::fill(std::begin(m_LevelManagers), std::end(m_LevelManagers), 0);
    for (int slot = 0; slot < kLevelManagerCount; ++slot)
    {
        const int32_t classID = SceneMgmtLevelManagerClassID(slot);
        if (classID == -1)
            continue;
        // Looks for a manager that came with the scene's data. The class must match exactly; a
        // derived class is not accepted for the slot.
        for (const AwakeOrderQueue::Item& item : queue.GetBucketItems(0))
        {
            if (item.classID != classID)
                continue;
            // The first manager of a class wins. Further ones are reported and left out of the
            // slot.
            if (GetLevelManager(slot) != nullptr)
            {
                LogMessage(
                    FormatString("Multiple managers are loaded of type: %s", Object::ClassIDToString(classID)).c_str(),
                    0, "", __LINE__, kLogModeError);
                continue;
            }
            // An object that is no level manager leaves the slot at 0, so a default one is made
            // below.
            m_LevelManagers[slot] =
                Object::IsDerivedFromClassID(item.classID, LevelGameManager::kClassID) ? item.instanceID : 0;
        }
        if (GetLevelManager(slot) != nullptr)
            continue;
        // No usable manager was loaded for this slot, so one is made with default values. When
        // Produce fails, the slot stays 0 and GetLevelManager returns null for it.
        Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        manager->ResetToDefaults();
        manager->AwakeAfterLoad(0);
        manager->SetName(Object::ClassIDToString(classID));
        m_LevelManagers[slot] = manager->GetInstanceID();
    }
}

// Slots without a live manager are passed over, which leaves whatever the context holds for them
// in place.
void RuntimeScene::InstallLevelManagers() const
{
    for (int slot = 0; slot < kLevelManagerCount; ++slot)
        if (Object* manager = GetLevelManager(slot))
            SetManagerInContext(ManagerContext::kSceneSettings + slot, manager);
}

void RuntimeScene::DestroyLevelManagers()
{
    for (int slot = 0; slot < kLevelManagerCount; ++slot)
    {
        if (Object* manager = GetLevelManager(slot))
        {
            // The context must not keep a pointer to a destroyed manager.
            if (GetManagerPtrFromContext(ManagerContext::kSceneSettings + slot) == manager)
                SetManagerInContext(ManagerContext::kSceneSettings + slot, nullptr);
            DestroyObjectImmediate(manager, true);
        }
        // Cleared even when the manager was already gone, so a repeated call finds nothing to do.
        m_LevelManagers[slot] = 0;
    }
}

// The ID is looked up at each call rather than a pointer being kept, so a manager destroyed
// elsewhere gives null instead of a dangling pointer.
Object* RuntimeScene::GetLevelManager(int index) const
{
    if (index < 0 || index >= kLevelManagerCount || m_LevelManagers[index] == 0)
        return nullptr;
    return Object::FindInIDMap(m_LevelManagers[index]);
}

void RuntimeScene::DestroyRootObjects()
{
    // The first root is fetched anew each time, since destroying one object can change the list,
    // including roots other than the one being destroyed.
    while (Transform* root = GetFirstRootTransform())
    {
        DestroyObjectImmediate(root->GetGameObjectPtr(), true);
        // A root whose destruction was refused must not stop the walk.
        if (GetFirstRootTransform() == root)
            RemoveRootTransform(*root);
    }
}

// --- RuntimeSceneManager: loading and unloading --------------------------------

void RuntimeSceneManager::RegisterCallbacks()
{
    // UnregisterCallbacks removes the same four functions; a callback added here has to be added
    // there as well.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.collectUnusedAssetRoots.Register(&SceneMgmtMarkLevelManagers);
    callbacks.sceneLoaded.Register(&SceneMgmtSceneLoaded);
    callbacks.sceneUnloaded.Register(&SceneMgmtSceneUnloaded);
    callbacks.activeSceneChanged.Register(&SceneMgmtActiveSceneChanged);
}

void RuntimeSceneManager::UnregisterCallbacks()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.collectUnusedAssetRoots.Unregister(&SceneMgmtMarkLevelManagers);
    callbacks.sceneLoaded.Unregister(&SceneMgmtSceneLoaded);
    callbacks.sceneUnloaded.Unregister(&SceneMgmtSceneUnloaded);
    callbacks.activeSceneChanged.Unregister(&SceneMgmtActiveSceneChanged);
}

// Makes a scene that has no file, hence the empty paths and build index -1. It becomes loaded and
// active directly, without passing through the preload manager.
RuntimeScene* RuntimeSceneManager::CreateInitialScene()
{
    RuntimeScene* scene = CreateScene("", "", -1);
    if (scene == nullptr)
        return nullptr;
    // With an empty queue SetupLevelManagers finds nothing loaded and makes a default manager for
    // each slot that has a class.
    AwakeOrderQueue empty(kMemTempAlloc);
    scene->SetupLevelManagers(empty);
    scene->SetLoadState(kSceneLoaded);
    SetActiveScene(scene);
    return scene;
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const std::string& scenePath, const std::string& assetPath,
                                                        const std::string& sharedAssetsPath, int32_t buildIndex,
                                                        int32_t loadMode, bool mustCompleteNextFrame,
                                                        RuntimeScene** outScene)
{
    const std::string name = StripPathExtension(GetLastPathComponent(scenePath));
    RuntimeScene* scene = CreateScene(scenePath.c_str(), name.c_str(), buildIndex);
    if (outScene != nullptr)
        *outScene = scene;
    if (scene == nullptr)
        return nullptr;
    scene->SetSharedAssetsPath(sharedAssetsPath);
    // The operation comes with a reference for the caller, which LoadScene releases when it is
    // done; the queue takes another of its own.
    LoadSceneOperation* operation =
        new LoadSceneOperation(scene, assetPath, sharedAssetsPath, loadMode, mustCompleteNextFrame);
    // Set before the operation is queued, because the loading thread may take it from then on. The
    // state also makes UnloadScene and UnloadAllScenes leave the scene alone while the operation
    // uses it.
    scene->SetLoadState(kSceneLoading);
    PreloadManager& preload = GetPreloadManager();
    preload.AddToQueue(operation);
    // A single load also asks for unused assets to be unloaded. Nothing here waits for that, so
    // its reference is dropped at once.
    if (loadMode == kSceneLoadSingle)
        UnloadUnusedAssets(true)->Release();
    return operation;
}

RuntimeScene* RuntimeSceneManager::LoadScene(const std::string& scenePath, const std::string& assetPath,
                                             const std::string& sharedAssetsPath, int32_t buildIndex, int32_t loadMode)
{
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation =
        LoadSceneAsync(scenePath, assetPath, sharedAssetsPath, buildIndex, loadMode, true, &scene);
    // Blocks until all queued operations are complete, not just this one, so loads requested
    // earlier finish here too. The wait happens even when no scene could be created.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    if (operation != nullptr)
        operation->Release();
    return scene;
}

bool RuntimeSceneManager::UnloadScene(RuntimeScene* scene)
{
    // The pointer is compared with the listed scenes before it is read, so one that is not listed
    // is refused without being dereferenced.
    if (scene == nullptr || std::find(m_Scenes.begin(), m_Scenes.end(), scene) == m_Scenes.end())
        return false;
    if (scene->GetLoadState() == kSceneLoading)
        return false;
    if (scene->GetLoadState() == kSceneLoaded)
    {
        // Counts scenes that are fully loaded. With one loaded and another still loading the count
        // is 1, and the unload is refused; with two loaded it goes ahead.
        int32_t loaded = 0;
        for (RuntimeScene* s : m_Scenes)
            loaded += s->GetLoadState() == kSceneLoaded ? 1 : 0;
        if (loaded == 1)
        {
            LogMessage(FormatString("Unloading the last scene %s(build index: %d), is not supported. Please use "
                                    "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another "
                                    "scene.",
                                    scene->GetName().c_str(), scene->GetBuildIndex())
                           .c_str(),
                       0, "", __LINE__, kLogModeWarningWithLocation);
            return false;
        }
        // The active role moves before anything is destroyed, so m_ActiveScene does not point at a
        // scene being taken apart. The count above guarantees that another loaded scene exists,
        // and the first in the list is chosen.
        if (scene == m_ActiveScene)
            for (RuntimeScene* other : m_Scenes)
                if (other != scene && other->GetLoadState() == kSceneLoaded)
                {
                    SetActiveScene(other);
                    break;
                }
        scene->DestroyRootObjects();
        // Invoked after the root objects are gone but while the scene still exists, so listeners
        // can still resolve the handle. The level managers follow afterwards.
        GlobalCallbacks::Get().sceneUnloaded.Invoke(scene->GetHandle());
        scene->DestroyLevelManagers();
        scene->SetLoadState(kSceneNotLoaded);
    }
    // A scene that was never loaded comes straight here, with no objects to destroy and no event.
    return DestroyScene(scene);
}

void RuntimeSceneManager::UnloadAllScenes()
{
    // The events go out in a pass of their own, so each listener is called before any scene has
    // been deleted. Unlike UnloadScene, this function also takes the last loaded scene.
    for (RuntimeScene* scene : m_Scenes)
        if (scene->GetLoadState() == kSceneLoaded)
            GlobalCallbacks::Get().sceneUnloaded.Invoke(scene->GetHandle());
    dynamic_array<RuntimeScene*> kept(kMemDynamicArray);
    for (RuntimeScene* scene : m_Scenes)
    {
        // The load operation was given a pointer to this scene, so deleting it now would leave the
        // operation with a dangling one.
        if (scene->GetLoadState() == kSceneLoading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->GetLoadState() == kSceneLoaded)
            scene->DestroyLevelManagers();
        // The destructor unlinks the roots.
        KavelDelete(scene, kMemSceneManager);
    }
    // Replaced after the loop, since the loop walks the old list, which by now holds pointers to
    // deleted scenes. The active scene is reset even if some scenes were kept, so a new one has to
    // be set before it is used.
    m_Scenes = std::move(kept);
    m_ActiveScene = nullptr;
    // Only scenes still loading can be on the stack.
    for (size_t i = 0; i < m_LoadingStack.size();)
    {
        // The index advances only when nothing was erased. With A and B on the stack and A gone, B
        // moves to index 0 and is tested there next.
        if (std::find(m_Scenes.begin(), m_Scenes.end(), m_LoadingStack[i]) == m_Scenes.end())
            m_LoadingStack.erase(m_LoadingStack.begin() + i);
        else
            ++i;
    }
}

bool RuntimeSceneManager::MergeScenes(RuntimeScene* source, RuntimeScene* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return false;
    // The roots are copied first because moving them changes the source's list.
    dynamic_array<Transform*> roots(kMemTempAlloc);
    source->CollectRootTransforms(roots);
    // Earliest first, each at the head: in walk order the source's roots
    // follow the destination's and keep their own order.
    for (size_t i = 0; i < roots.size(); ++i)
    {
        source->RemoveRootTransform(*roots[i]);
        destination->AddRootTransform(*roots[i]);
    }
    // By now the roots belong to the destination, so DestroyRootObjects finds none in the source
    // and the moved objects live on. The rules of UnloadScene apply: a source still loading is
    // refused, and a loaded one sends its unload event.
    return UnloadScene(source);
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object& object)
{
    // Accepts a component, which stands for its game object, or a game object. For any other class
    // this stays null and ends in the warning below.
    GameObject* gameObject = nullptr;
    if (Object::IsDerivedFromClassID(object.GetClassID(), Component::kClassID))
        gameObject = static_cast<Component&>(object).GetGameObjectPtr();
    else if (Object::IsDerivedFromClassID(object.GetClassID(), GameObject::kClassID))
        gameObject = static_cast<GameObject*>(&object);
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    // A game object without a transform has no parent and is accepted; one with a parent is
    // refused, since its lifetime follows the hierarchy above it.
    if (gameObject == nullptr || (transform != nullptr && transform->GetParent() != nullptr))
    {
        LogMessage("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", 0, "",
                   __LINE__, kLogModeWarningWithLocation);
        return false;
    }
    // Stored by ID, so the object may be destroyed later without leaving a dangling pointer;
    // CollectDontDestroyOnLoadObjects drops such IDs.
    m_DontDestroyOnLoad.push_back(gameObject->GetInstanceID());
    // Once off the scene's root list, the object is no longer reached by DestroyRootObjects when
    // the scene is unloaded.
    if (transform != nullptr)
        RemoveTransformFromSceneRoots(*transform);
    return true;
}

// Fills the set with what the kept objects reference and prunes the list on the way. An object
// recorded twice does no harm, as a set holds each ID once.
void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(std::set<InstanceID>& objects)
{
    objects.clear();
    for (size_t i = 0; i < m_DontDestroyOnLoad.size();)
    {
        Object* object = Object::FindInIDMap(m_DontDestroyOnLoad[i]);
        if (object == nullptr)
        {
            // Fills the gap with the last ID, since order has no meaning here. With {7, 8, 9} and
            // 7 destroyed, the list becomes {9, 8}; the index stays at 0 so that 9 is tested too.
            m_DontDestroyOnLoad[i] = m_DontDestroyOnLoad.back();
            m_DontDestroyOnLoad.pop_back();
            continue;
        }
        CollectReferencedObjects(*object, objects);
        ++i;
    }
}
