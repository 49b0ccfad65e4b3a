/*
 * Clears out the old scene's objects, runs the follow-up work of a loaded level and supplies a
 * short pause. The unloading first lists the ids of the game objects to go, then destroys them in
 * two passes, and only afterwards unloads the scenes and raises didUnloadSceneObjects.
 */
#include "Runtime/Assets/PlayerSceneServices.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/TimeTicks.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Transform.h"

namespace
{
constexpr int32_t kPlayerSceneKeepHideFlag = 4;
// The delayed calls that wait for a level load to complete.
constexpr int32_t kPlayerSceneRunAfterLoad = 16;

// A game object without a Transform counts as a root too.
bool PlayerSceneIsRootGameObject(const GameObject& gameObject)
{
    const Transform* transform = gameObject.QueryTransform();
    return transform == nullptr || transform->GetParent() == nullptr;
}
} // namespace

void UnloadPreviousSceneObjects()
{
    const uint64_t start = TimeTicksToNanoseconds(GetTimeTicks());

    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::kClassID, gameObjects);
    // Ids are kept instead of pointers because destroying one object can take others in the list
    // with it; FindInIDMap then yields null for those and they are skipped.
    dynamic_array<InstanceID> doomed(kMemTempAlloc);
    for (Object* object : gameObjects)
        if ((object->GetHideFlags() & kPlayerSceneKeepHideFlag) == 0 && !object->IsPersistent())
            doomed.push_back(object->GetInstanceID());

    // Roots first: destroying a root takes its children with it.
    for (InstanceID id : doomed)
    {
        Object* object = Object::FindInIDMap(id);
        if (object != nullptr && PlayerSceneIsRootGameObject(*static_cast<GameObject*>(object)))
            DestroyObjectImmediate(object, true);
    }
    // Catches what the first pass left, such as a listed child whose parent carries the keep flag:
    // it is no root, and no parent was destroyed with it.
    for (InstanceID id : doomed)
        if (Object* object = Object::FindInIDMap(id))
            DestroyObjectImmediate(object, true);

    if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr())
        scenes->UnloadAllScenes();
    GlobalCallbacks::Get().didUnloadSceneObjects.Invoke();

    const double elapsed = static_cast<double>(TimeTicksToNanoseconds(GetTimeTicks()) - start) / 1e6;
    ConsolePrintf("UnloadTime: %f ms\n", elapsed);
}

// The quality settings are applied last, after the level's callbacks and delayed calls have run; a
// manager that is not there is skipped.
void AfterLevelLoaded()
{
    GlobalCallbacks::Get().didLoadLevel.Invoke();
    if (Object* delayed = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager))
        static_cast<DelayedCallManager*>(delayed)->Update(kPlayerSceneRunAfterLoad);
    if (QualitySettings* quality = GetQualitySettingsIfLoaded())
        quality->ApplySettings();
}

void PreloadSleep()
{
    Thread::Sleep(0.010);
}
