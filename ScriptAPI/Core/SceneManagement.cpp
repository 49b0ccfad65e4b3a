#include "ScriptAPI/Core/SceneManagement.h"

#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine::SceneManagement
{
using kvapi::FromBinding;
using kvapi::ToBinding;

bool Scene::Equals(srt::Object* other) const
{
    if (other == nullptr || other->klass != srt::ClassOf<Scene>())
        return false;
    return srt::Unbox<Scene>(other).m_SceneHandle == m_SceneHandle;
}

srt::String* Scene::GetNameInternal(int32_t sceneHandle)
{
    return FromBinding<srt::String>(KV_BINDING(
        ScriptingObject * (int32_t), "KavelEngine.SceneManagement.Scene::GetNameInternal(System.Int32)")(sceneHandle));
}

int32_t Scene::GetBuildIndexInternal(int32_t sceneHandle)
{
    return KV_BINDING(int32_t(int32_t),
                      "KavelEngine.SceneManagement.Scene::GetBuildIndexInternal(System.Int32)")(sceneHandle);
}

Scene SceneManager::GetActiveScene()
{
    Scene scene{};
    INTERNAL_CALL_GetActiveScene(scene);
    return scene;
}

void SceneManager::LoadScene(int32_t sceneBuildIndex, LoadSceneMode mode)
{
    LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, mode == LoadSceneMode::Additive, true);
}

AsyncOperation* SceneManager::LoadSceneAsync(int32_t sceneBuildIndex, LoadSceneMode mode)
{
    return LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, mode == LoadSceneMode::Additive, false);
}

void SceneManager::INTERNAL_CALL_GetActiveScene(Scene& scene)
{
    KV_BINDING(void(int32_t*), "KavelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene("
                               "KavelEngine.SceneManagement.Scene&)")
    (&scene.m_SceneHandle);
}

AsyncOperation* SceneManager::LoadSceneAsyncNameIndexInternal(srt::String* sceneName, int32_t sceneBuildIndex,
                                                              bool isAdditive, bool mustCompleteNextFrame)
{
    return FromBinding<AsyncOperation>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, int32_t, bool, bool),
                   "KavelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,"
                   "System.Int32,System.Boolean,System.Boolean)")(ToBinding(sceneName), sceneBuildIndex, isAdditive,
                                                                  mustCompleteNextFrame));
}

// Each reads its field once, so a handler that changes the field does not
// change this raise.
void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    if (EventAction<Scene, LoadSceneMode>* handlers = sceneLoaded)
        handlers->Invoke(scene, mode);
}

void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    if (EventAction<Scene>* handlers = sceneUnloadedHandlers)
        handlers->Invoke(scene);
}

void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
{
    if (EventAction<Scene, Scene>* handlers = activeSceneChangedHandlers)
        handlers->Invoke(previousActiveScene, newActiveScene);
}

void Scene::RegisterClass(srt::ClassBuilder<Scene>& c)
{
    c.field<&Scene::m_SceneHandle>("m_SceneHandle", srt::Private);
    c.method<&Scene::get_name>("get_name");
    c.method<&Scene::get_buildIndex>("get_buildIndex");
    c.virtual_method<&Scene::GetHashCode>("GetHashCode");
    c.virtual_method<&Scene::Equals>("Equals");
}

void SceneManager::RegisterClass(srt::ClassBuilder<SceneManager>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&SceneManager::sceneLoaded>("sceneLoaded", srt::Private);
    c.static_field<&SceneManager::sceneUnloadedHandlers>("sceneUnloadedHandlers", srt::Private);
    c.static_field<&SceneManager::activeSceneChangedHandlers>("activeSceneChangedHandlers", srt::Private);
    c.method<&SceneManager::Internal_SceneLoaded>("Internal_SceneLoaded", srt::Private);
    c.method<&SceneManager::Internal_SceneUnloaded>("Internal_SceneUnloaded", srt::Private);
    c.method<&SceneManager::Internal_ActiveSceneChanged>("Internal_ActiveSceneChanged", srt::Private);
}
} // namespace KavelEngine::SceneManagement
