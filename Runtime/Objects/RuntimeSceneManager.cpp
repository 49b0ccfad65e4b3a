/*
 * Keeps the scenes, the active scene and the loading stack, and links each scene's root transforms
 * into a circular intrusive list, so linking and unlinking allocate nothing. A scene is created,
 * pushed while its objects load and popped once loaded; the pop also activates it when no scene is
 * active. New roots enter at the head and walks go backwards from the tail, which yields them in
 * the order they were added. The manager owns its scenes, but a scene does not own its transforms:
 * destroying it only unlinks them.
 */
#include "Runtime/Objects/RuntimeSceneManager.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>

namespace
{
RuntimeStatic<RuntimeSceneManager> g_RuntimeSceneManager(kMemSceneManager, 16, "Assets", "RuntimeSceneManager");

// Valid only for a link that is in a list, or for the head itself; an unlinked one has a null
// prevNext.
TransformRootLink* LinkBefore(TransformRootLink& link)
{
    // next is the first field, so the address of a next field is its link.
    return reinterpret_cast<TransformRootLink*>(link.prevNext);
}

void RemoveFromArray(dynamic_array<RuntimeScene*>& array, const RuntimeScene* scene)
{
    // The index stays put after an erase because the next element has moved into that place. All
    // occurrences go: removing B from [A, B, B, C] erases twice at index 1. This matters for the
    // loading stack, where a push does not check for duplicates.
    for (size_t i = 0; i < array.size();)
    {
        if (array[i] == scene)
            array.erase(array.begin() + i);
        else
            ++i;
    }
}
} // namespace

// --- RuntimeScene ---------------------------------------------------------

RuntimeScene::RuntimeScene(int32_t handle, const char* path, const char* name, int32_t buildIndex)
    : m_Handle(handle), m_Path(path != nullptr ? path : ""), m_Name(name != nullptr ? name : ""),
      m_BuildIndex(buildIndex)
{
    // An empty list is the head pointing at itself. The null owner marks the head as no transform.
    m_Roots.next = &m_Roots;
    m_Roots.prevNext = &m_Roots.next;
    m_Roots.owner = nullptr;
}

RuntimeScene::~RuntimeScene()
{
    DetachRootTransforms();
}

// With A added before B the links run head, B, A, head. The old first link must be read from the
// head before the head is overwritten, which is why m_Roots.next is set last.
void RuntimeScene::AddRootTransform(Transform& transform)
{
    TransformRootLink& link = transform.m_SceneRootLink;
    if (link.IsInList())
        return;
    // At the head: after the list's own link.
    link.next = m_Roots.next;
    link.prevNext = &m_Roots.next;
    link.next->prevNext = &link.next;
    m_Roots.next = &link;
    link.owner = &transform;
    transform.m_Scene = this;
}

void RuntimeScene::RemoveRootTransform(Transform& transform)
{
    RemoveTransformFromSceneRoots(transform);
}

void RuntimeScene::DetachRootTransforms()
{
    // Each removal moves m_Roots.next on to the following link, so the loop ends when the head
    // points at itself again.
    while (HasRootTransforms())
        RemoveTransformFromSceneRoots(*m_Roots.next->owner);
}

Transform* RuntimeScene::GetFirstRootTransform() const
{
    // The link before the head is the tail, which is the root added first. In an empty list it is
    // the head itself.
    TransformRootLink* last = LinkBefore(const_cast<TransformRootLink&>(m_Roots));
    return last != &m_Roots ? last->owner : nullptr;
}

// The root must still be linked here, so a walk that removes roots has to fetch the next one
// before removing the current one.
Transform* RuntimeScene::GetNextRootTransform(const Transform& root) const
{
    if (root.m_Scene != this || !root.m_SceneRootLink.IsInList())
        return nullptr;
    TransformRootLink* before = LinkBefore(const_cast<TransformRootLink&>(root.m_SceneRootLink));
    return before != &m_Roots ? before->owner : nullptr;
}

void RuntimeScene::CollectRootTransforms(dynamic_array<Transform*>& result) const
{
    for (Transform* root = GetFirstRootTransform(); root != nullptr; root = GetNextRootTransform(*root))
        result.push_back(root);
}

void AddTransformToSceneRoots(RuntimeScene& scene, Transform& transform)
{
    scene.AddRootTransform(transform);
}

void RemoveTransformFromSceneRoots(Transform& transform)
{
    // Works without knowing the scene: the neighbours' pointers are enough. Both neighbours are
    // joined before the link's own pointers are cleared, as they are read from it.
    TransformRootLink& link = transform.m_SceneRootLink;
    if (link.IsInList())
    {
        *link.prevNext = link.next;
        link.next->prevNext = link.prevNext;
        link.next = nullptr;
        link.prevNext = nullptr;
    }
    // Cleared even for a transform that was in no list.
    transform.m_Scene = nullptr;
}

// --- RuntimeSceneManager --------------------------------------------------

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray), m_LoadingStack(kMemDynamicArray), m_DontDestroyOnLoad(kMemDynamicArray)
{
    RegisterCallbacks();
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    // The handlers go first, so none stays registered while the scenes are being freed.
    UnregisterCallbacks();
    for (RuntimeScene* scene : m_Scenes)
        KavelDelete(scene, kMemSceneManager);
}

RuntimeScene* RuntimeSceneManager::CreateScene(const char* path, const char* name, int32_t buildIndex)
{
    RuntimeScene* scene =
        KavelNew<RuntimeScene>(kMemSceneManager, Object::AllocateRuntimeInstanceID(), path, name, buildIndex);
    if (scene != nullptr)
        m_Scenes.push_back(scene);
    return scene;
}

bool RuntimeSceneManager::DestroyScene(RuntimeScene* scene)
{
    // Compares pointers only, so an unknown scene is never dereferenced.
    if (scene == nullptr || std::find(m_Scenes.begin(), m_Scenes.end(), scene) == m_Scenes.end())
        return false;
    // Every reference the manager holds is dropped before the scene is freed. No other scene is
    // activated in its place; until one is, GetActiveScene falls back to the loading stack.
    RemoveFromArray(m_Scenes, scene);
    RemoveFromArray(m_LoadingStack, scene);
    if (m_ActiveScene == scene)
        m_ActiveScene = nullptr;
    KavelDelete(scene, kMemSceneManager);
    return true;
}

RuntimeScene* RuntimeSceneManager::GetSceneByHandle(int32_t handle) const
{
    for (RuntimeScene* scene : m_Scenes)
        if (scene->GetHandle() == handle)
            return scene;
    return nullptr;
}

RuntimeScene* RuntimeSceneManager::GetActiveScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return GetLoadingScene();
}

bool RuntimeSceneManager::SetActiveScene(RuntimeScene* scene)
{
    // Null is refused too, so this method cannot clear the active scene.
    if (scene == nullptr || scene->GetLoadState() != kSceneLoaded || scene == m_ActiveScene)
        return false;
    RuntimeScene* previous = m_ActiveScene;
    // Stored before the event is raised, so a handler that asks for the active scene gets the new
    // one. The event carries handle 0 when there was no previous scene.
    m_ActiveScene = scene;
    scene->InstallLevelManagers();
    GlobalCallbacks::Get().activeSceneChanged.Invoke(previous != nullptr ? previous->GetHandle() : 0,
                                                     scene->GetHandle());
    return true;
}

void RuntimeSceneManager::PushLoadingScene(RuntimeScene* scene)
{
    if (scene != nullptr)
        m_LoadingStack.push_back(scene);
}

void RuntimeSceneManager::PopLoadingScene()
{
    if (m_LoadingStack.empty())
        return;
    RuntimeScene* scene = m_LoadingStack.back();
    m_LoadingStack.pop_back();
    // Must come before the activation, which refuses a scene that is not in the loaded state.
    scene->SetLoadState(kSceneLoaded);
    if (m_ActiveScene == nullptr)
        SetActiveScene(scene);
}

// The reverse preference of GetActiveScene: while B loads with A active, that one returns A, but
// new roots go to B.
RuntimeScene* RuntimeSceneManager::GetSceneForNewRoots() const
{
    if (RuntimeScene* loading = GetLoadingScene())
        return loading;
    return m_ActiveScene;
}

RuntimeSceneManager* GetRuntimeSceneManagerPtr()
{
    return g_RuntimeSceneManager.Get();
}

// Dereferences without a check, so the manager must already exist; the pointer form is for callers
// that may run earlier.
RuntimeSceneManager& GetRuntimeSceneManager()
{
    return *g_RuntimeSceneManager.Get();
}
