#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/ObjectTypes.h"
#include "Runtime/Objects/SceneRootList.h"

#include <cstdint>
#include <set>
#include <string>

class AsyncOperation;
class AwakeOrderQueue;
class LoadSceneOperation;
class Object;
class Transform;

enum SceneLoadState : int32_t
{
    kSceneNotLoaded = 0,
    kSceneLoading = 1,
    kSceneLoaded = 2,
};

// One scene: its handle, names and the list of its root transforms. New roots
// are linked at the front; walks start from the back, so the earliest-added
// root comes first.
class RuntimeScene
{
public:
    RuntimeScene(int32_t handle, const char* path, const char* name, int32_t buildIndex);
    // Unlinks the remaining roots (their scene is cleared).
    ~RuntimeScene();
    RuntimeScene(const RuntimeScene&) = delete;
    RuntimeScene& operator=(const RuntimeScene&) = delete;

    int32_t GetHandle() const { return m_Handle; }
    const std::string& GetPath() const { return m_Path; }
    const std::string& GetName() const { return m_Name; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    SceneLoadState GetLoadState() const { return m_LoadState; }
    void SetLoadState(SceneLoadState state) { m_LoadState = state; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    void SetSharedAssetsPath(const std::string& path) { m_SharedAssetsPath = path; }

    // The four per-scene managers, in the order of manager-context slots 23-26.
    static constexpr int kLevelManagerCount = 4;
    // From the managers bucket of the loaded scene's awake queue; the missing
    // ones are created with their defaults.
    void SetupLevelManagers(const AwakeOrderQueue& queue);
    // Puts the live ones into the manager context.
    void InstallLevelManagers() const;
    void DestroyLevelManagers();
    // The live object of slot index (0-3), or null.
    Object* GetLevelManager(int index) const;
    InstanceID GetLevelManagerID(int index) const { return m_LevelManagers[index]; }
    // Destroys the game object of every root, earliest-added first.
    void DestroyRootObjects();

    // Nothing when the transform is already in a root list.
    void AddRootTransform(Transform& transform);
    void RemoveRootTransform(Transform& transform);
    // Unlinks every root and clears its scene.
    void DetachRootTransforms();

    bool HasRootTransforms() const { return m_Roots.next != &m_Roots; }
    // The earliest-added root, and the one added after a given root; null at the end.
    Transform* GetFirstRootTransform() const;
    Transform* GetNextRootTransform(const Transform& root) const;
    // The roots, earliest-added first, appended to result.
    void CollectRootTransforms(dynamic_array<Transform*>& result) const;

private:
    int32_t m_Handle;
    std::string m_Path;
    std::string m_Name;
    int32_t m_BuildIndex;
    SceneLoadState m_LoadState = kSceneNotLoaded;
    std::string m_SharedAssetsPath;
    InstanceID m_LevelManagers[kLevelManagerCount] = {};
    TransformRootLink m_Roots;
};

// The scenes the player has loaded or is loading, the active scene and the
// stack of scenes whose objects are being woken. Main thread only.
class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // Appends a new scene in state not-loaded; its handle comes from the
    // runtime instance-id counter, so it never equals an object's id.
    RuntimeScene* CreateScene(const char* path, const char* name, int32_t buildIndex);
    // Unlinks the scene's roots, removes it from the list (and from the active
    // slot and the loading stack) and frees it; false for an unknown scene.
    bool DestroyScene(RuntimeScene* scene);

    int32_t GetSceneCount() const { return static_cast<int32_t>(m_Scenes.size()); }
    RuntimeScene* GetSceneAt(int32_t index) const { return m_Scenes[static_cast<size_t>(index)]; }
    RuntimeScene* GetSceneByHandle(int32_t handle) const;

    // The active scene, else the top of the loading stack, else null.
    RuntimeScene* GetActiveScene() const;
    // Refused unless the scene is loaded and not already active; installs the
    // scene's level managers and raises the active-scene-changed event.
    bool SetActiveScene(RuntimeScene* scene);

    // Loading and unloading (scene loading builds on the preload manager).
    // The scene with empty path that exists before the first load: loaded,
    // active, with default level managers.
    RuntimeScene* CreateInitialScene();
    // Load mode: 0 single, 1 additive, 2 the first scene at start-up. The
    // caller owns the returned operation's creation reference.
    LoadSceneOperation* LoadSceneAsync(const std::string& scenePath, const std::string& assetPath,
                                       const std::string& sharedAssetsPath, int32_t buildIndex, int32_t loadMode,
                                       bool mustCompleteNextFrame, RuntimeScene** outScene);
    // Waits until the preload manager is idle.
    RuntimeScene* LoadScene(const std::string& scenePath, const std::string& assetPath,
                            const std::string& sharedAssetsPath, int32_t buildIndex, int32_t loadMode);
    // Refused for an unknown or loading scene and for the last loaded one.
    bool UnloadScene(RuntimeScene* scene);
    // Drops every loaded and not-loaded scene; loading scenes stay.
    void UnloadAllScenes();
    bool MergeScenes(RuntimeScene* source, RuntimeScene* destination);

    // Keeps a root game object (or a component's root game object) across
    // single-mode loads.
    bool DontDestroyOnLoad(Object& object);
    // The kept game objects and everything they reference; dead entries leave the list.
    void CollectDontDestroyOnLoadObjects(std::set<InstanceID>& objects);
    void ClearDontDestroyOnLoad() { m_DontDestroyOnLoad.clear(); }
    const dynamic_array<InstanceID>& GetDontDestroyOnLoadList() const { return m_DontDestroyOnLoad; }

    void PushLoadingScene(RuntimeScene* scene);
    // The top scene becomes loaded and leaves the stack; it becomes the active
    // scene when there is none.
    void PopLoadingScene();
    RuntimeScene* GetLoadingScene() const { return m_LoadingStack.empty() ? nullptr : m_LoadingStack.back(); }

    // Where a new parentless transform goes when it wakes: the scene being
    // loaded, else the active scene.
    RuntimeScene* GetSceneForNewRoots() const;

private:
    // The event handlers through which scripts and the unused-asset
    // collection learn about scenes; registered for the manager's lifetime.
    static void RegisterCallbacks();
    static void UnregisterCallbacks();

    dynamic_array<RuntimeScene*> m_Scenes;
    RuntimeScene* m_ActiveScene = nullptr;
    dynamic_array<RuntimeScene*> m_LoadingStack;
    dynamic_array<InstanceID> m_DontDestroyOnLoad;
};

// The global scene manager; null before the runtime statics are initialized.
RuntimeSceneManager* GetRuntimeSceneManagerPtr();
RuntimeSceneManager& GetRuntimeSceneManager();

// Links the transform at the head of the scene's root list and records the
// scene in it; nothing when it is already in a root list.
void AddTransformToSceneRoots(RuntimeScene& scene, Transform& transform);
// Unlinks the transform from the root list that holds it, if any, and clears
// its scene.
void RemoveTransformFromSceneRoots(Transform& transform);
