#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/ObjectTypes.h"
#include "Runtime/Objects/SceneRootList.h"

#include <cstdint>
#include <string>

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
    // Refused unless the scene is loaded and not already active.
    bool SetActiveScene(RuntimeScene* scene);

    void PushLoadingScene(RuntimeScene* scene);
    // The top scene becomes loaded and leaves the stack; it becomes the active
    // scene when there is none.
    void PopLoadingScene();
    RuntimeScene* GetLoadingScene() const { return m_LoadingStack.empty() ? nullptr : m_LoadingStack.back(); }

    // Where a new parentless transform goes when it wakes: the scene being
    // loaded, else the active scene.
    RuntimeScene* GetSceneForNewRoots() const;

private:
    dynamic_array<RuntimeScene*> m_Scenes;
    RuntimeScene* m_ActiveScene = nullptr;
    dynamic_array<RuntimeScene*> m_LoadingStack;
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
