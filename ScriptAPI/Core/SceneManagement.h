#pragma once

#include "ScriptAPI/Core/AsyncOperation.h"
#include "ScriptAPI/Events/EventAction.h"

#include <cstdint>

namespace KavelEngine::SceneManagement
{
// A scene by its engine handle; 0 is no scene.
struct Scene
{
    KV_CLASS(Scene);

    int32_t m_SceneHandle;

    srt::String* get_name() { return GetNameInternal(m_SceneHandle); }
    int32_t get_buildIndex() { return GetBuildIndexInternal(m_SceneHandle); }
    int32_t GetHashCode() const { return m_SceneHandle; }
    // Only a boxed scene can be equal.
    bool Equals(srt::Object* other) const;

    // Bindings.
    static srt::String* GetNameInternal(int32_t sceneHandle);
    static int32_t GetBuildIndexInternal(int32_t sceneHandle);
};
static_assert(sizeof(Scene) == 4);

enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};

struct SceneManager : srt::Object
{
    KV_CLASS(SceneManager);

    // Empty until scripts add handlers; the handlers run in the order added.
    static inline EventAction<Scene, LoadSceneMode>* sceneLoaded = nullptr;
    static inline EventAction<Scene>* sceneUnloadedHandlers = nullptr;
    static inline EventAction<Scene, Scene>* activeSceneChangedHandlers = nullptr;

    static Scene GetActiveScene();
    static void LoadScene(int32_t sceneBuildIndex) { LoadScene(sceneBuildIndex, LoadSceneMode::Single); }
    static void LoadScene(int32_t sceneBuildIndex, LoadSceneMode mode);
    static AsyncOperation* LoadSceneAsync(int32_t sceneBuildIndex)
    {
        return LoadSceneAsync(sceneBuildIndex, LoadSceneMode::Single);
    }
    static AsyncOperation* LoadSceneAsync(int32_t sceneBuildIndex, LoadSceneMode mode);

    // Bindings.
    static void INTERNAL_CALL_GetActiveScene(Scene& scene);
    static AsyncOperation* LoadSceneAsyncNameIndexInternal(srt::String* sceneName, int32_t sceneBuildIndex,
                                                           bool isAdditive, bool mustCompleteNextFrame);

    // Called by the engine.
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene);
};
} // namespace KavelEngine::SceneManagement
