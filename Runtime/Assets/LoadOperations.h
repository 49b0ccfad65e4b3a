#pragma once

#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Assets/LoadedObjectQueue.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/Persistent/AwakeOrderQueue.h"

#include <cstdint>
#include <string>

class Object;
class RuntimeScene;

enum SceneLoadMode : int32_t
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2,
};

// What the load operations need of the graphics layer for textures whose
// upload to the device starts while they are read. Without them every texture
// goes through the id queue.
struct LoadOperationHooks
{
    // True with the handle when the texture's asynchronous upload was started.
    bool (*getTextureUploadHandle)(Object& texture, uint64_t handle[2]) = nullptr;
    bool (*isUploadComplete)(const uint64_t handle[2]) = nullptr;
};
// Copies the hooks; null uninstalls them.
void SetLoadOperationHooks(const LoadOperationHooks* hooks);
// Called at the end of every scene load on the main thread; null uninstalls.
// The render-texture module collects its free temporaries here.
void SetSceneLoadCompletionHook(void (*hook)());

// Loads objects on the loading thread and integrates them on the main thread
// a few at a time: textures, meshes and animation clips become usable while
// the rest still loads.
class LoadOperation : public PreloadManagerOperation
{
public:
    // Loads the ids (label Thread); they are freed after the loading step.
    explicit LoadOperation(const InstanceID* ids = nullptr, size_t count = 0);

    void RunOnLoadingThread() override;
    bool ReadyToFinish(int32_t budgetMilliseconds) override;
    void FinishOnMainThread() override;

    // The loading-thread callback run after each object read.
    static void QueueLoadedObject(Object* object, void* queue);
    // Integrates queued objects within the budget; true when both queues are
    // empty. Never blocks on the persistent manager's integration mutex.
    static bool IntegrateLoadedObjects(LoadedObjectQueue& queue, int32_t budgetMilliseconds);

    LoadedObjectQueue& GetLoadedObjectQueue() { return m_LoadedObjects; }

protected:
    // Appends every object still waiting for integration to the id queue.
    void QueueRemainingLoadedObjects();

    dynamic_array<InstanceID> m_InstanceIDs;
    LoadedObjectQueue m_LoadedObjects;
};

// Loads one scene: the preload list of its shared-assets file, that file and
// the level file; on the main thread wakes its objects in class order and
// replaces or joins the scenes that were there. Made by the scene manager.
class LoadSceneOperation : public LoadOperation
{
public:
    LoadSceneOperation(RuntimeScene* scene, const std::string& assetPath, const std::string& sharedAssetsPath,
                       int32_t loadMode, bool mustCompleteNextFrame);
    // A scene still marked loading leaves the scene manager with its operation.
    ~LoadSceneOperation() override;

    bool GetAllowSceneActivation() override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    void RunOnLoadingThread() override;
    bool ReadyToFinish(int32_t budgetMilliseconds) override;
    void FinishOnMainThread() override;
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    int32_t GetLoadMode() const { return m_LoadMode; }

private:
    void AwakeScene();
    void ReplaceScenes();

    RuntimeScene* m_Scene;
    std::string m_AssetPath;
    // Copied from the scene so that the loading thread never reads the record.
    std::string m_SharedAssetsPath;
    AwakeOrderQueue m_AwakeQueue;
    int32_t m_LoadMode;
    bool m_AllowSceneActivation = true;
    bool m_ActivationPrepared = false;
    bool m_MustCompleteNextFrame;
};

// A load of assets out of an asset bundle, as scripts read its results once
// it is done. Main thread only.
class AssetBundleLoadAssetOperation : public PreloadManagerOperation
{
public:
    // The first asset it loaded, or null.
    virtual Object* GetLoadedAsset() = 0;
    // Every asset it loaded, in load order, appended to assets.
    virtual void GetLoadedAssets(dynamic_array<Object*>& assets) = 0;
};

// Closes the serialized files nothing keeps open on the loading thread (which
// then waits), and collects the unused assets on the main thread.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    explicit UnloadUnusedAssetsOperation(bool includeScriptReferences)
        : m_IncludeScriptReferences(includeScriptReferences)
    {
    }

    void RunOnLoadingThread() override;
    void FinishOnMainThread() override;
    bool AllowLoadingThreadToContinue() override { return false; }

private:
    bool m_IncludeScriptReferences;
};

// Creates and queues the unloading; the caller owns the creation reference.
UnloadUnusedAssetsOperation* UnloadUnusedAssets(bool includeScriptReferences);
