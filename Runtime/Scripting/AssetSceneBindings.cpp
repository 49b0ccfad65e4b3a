/*
 * Binds script calls for async operations, asset bundle requests, resources, scenes and hashes to
 * the engine, and carries scene events the other way. Engine operations reach scripts as objects
 * that hold a plain handle and own one reference until InternalDestroy. Loaded engine objects are
 * returned as wrappers, alone or in an array, while scenes cross as integer handles with 0 for
 * none. The register functions publish the calls by name, and the installed hooks look up their
 * script method when an event arrives.
 */
#include "Runtime/Scripting/AssetSceneBindings.h"

#include "Runtime/Assets/AssetBundleLoadFromArchive.h"
#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Assets/SceneManagement.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Scripting/ComponentQueries.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// ---- KavelEngine.AsyncOperation and its requests ---------------------------

AsyncOperation& OperationOf(ScriptingObjectPtr self)
{
    // The handle must have been stored as an AsyncOperation pointer, since a cast from void*
    // adjusts nothing. InternalDestroy leaves a null handle behind, and GetPlainHandleOrRaise has
    // to stop such a call before the dereference.
    return *static_cast<AsyncOperation*>(GetPlainHandleOrRaise(self));
}

// A new script operation that takes over the caller's reference; null (and
// the reference dropped) when the scripting assembly has no such class.
ScriptingObjectPtr NewScriptOperation(AsyncOperation* operation)
{
    // A missing class and a failed allocation end the same way, in a null object.
    ScriptingClassPtr klass = GetScriptingClassTable().klass_AsyncOperation;
    ScriptingObjectPtr object = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (object == nullptr)
    {
        // The caller has already given its reference away, so without this release the operation
        // would be leaked. It also means that the operation passed in must not be null.
        operation->Release();
        return nullptr;
    }
    // From here on the script object owns the reference, and InternalDestroy is what gives it up.
    SetPlainHandle(object, operation);
    return object;
}

// The handle is cleared first, so a second call releases nothing.
void AsyncOperation_InternalDestroy(ScriptingObjectPtr self)
{
    // The pointer is kept in a local because the next line wipes the only other copy this function
    // has.
    auto* operation = static_cast<AsyncOperation*>(GetPlainHandleOrRaise(self));
    SetPlainHandle(self, nullptr);
    operation->Release();
}
bool AsyncOperation_get_isDone(ScriptingObjectPtr self)
{
    return OperationOf(self).IsDone();
}
float AsyncOperation_get_progress(ScriptingObjectPtr self)
{
    return OperationOf(self).GetProgress();
}
int32_t AsyncOperation_get_priority(ScriptingObjectPtr self)
{
    return OperationOf(self).GetPriority();
}
void AsyncOperation_set_priority(ScriptingObjectPtr self, int32_t priority)
{
    SetAsyncOperationPriorityFromScript(OperationOf(self), priority);
}
bool AsyncOperation_get_allowSceneActivation(ScriptingObjectPtr self)
{
    return OperationOf(self).GetAllowSceneActivation();
}
void AsyncOperation_set_allowSceneActivation(ScriptingObjectPtr self, bool allow)
{
    OperationOf(self).SetAllowSceneActivation(allow);
}

// Script code hands only its own request classes here, each made around the
// matching engine operation.
AssetBundleLoadFromAsyncOperation& BundleOperationOf(ScriptingObjectPtr self)
{
    // Nothing is checked at run time. Passing an object that was made around another kind of
    // operation would be undefined behaviour, so each request binding must use the helper for its
    // own class.
    return static_cast<AssetBundleLoadFromAsyncOperation&>(OperationOf(self));
}
AssetBundleLoadAssetOperation& AssetOperationOf(ScriptingObjectPtr self)
{
    return static_cast<AssetBundleLoadAssetOperation&>(OperationOf(self));
}

ScriptingObjectPtr AssetBundleCreateRequest_get_assetBundle(ScriptingObjectPtr self)
{
    // Goes through the instance ID instead of a pointer, so no engine object is dereferenced here.
    return ScriptingWrapperForInstanceID(BundleOperationOf(self).GetAssetBundleInstanceID());
}
int32_t AssetBundleCreateRequest_get_compatibilityChecks(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(BundleOperationOf(self).GetCompatibilityChecks());
}
void AssetBundleCreateRequest_set_compatibilityChecks(ScriptingObjectPtr self, int32_t checks)
{
    // Scripts have only the signed type, so the bits are carried over as they are: -1 becomes
    // 4294967295 here and is read back as -1.
    BundleOperationOf(self).SetCompatibilityChecks(static_cast<uint32_t>(checks));
}

ScriptingObjectPtr AssetBundleRequest_get_asset(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(AssetOperationOf(self).GetLoadedAsset());
}

// An array of KavelEngine.Object holding the objects' wrappers in order.
ScriptingArrayPtr ObjectArrayOf(const Object* const* objects, size_t count)
{
    // The elements are object references, hence the size of a pointer. A count of 0 gives an empty
    // array, not null.
    ScriptingArrayPtr array = ScriptingArrayNew(GetScriptingClassTable().klass_Object,
                                                static_cast<int32_t>(sizeof(void*)), static_cast<intptr_t>(count));
    if (array == nullptr)
        return nullptr;
    // The order of the input is kept, so a script can match positions. The const is cast away only
    // because making a wrapper takes a non-const object.
    for (size_t i = 0; i < count; ++i)
        ScriptingArraySetElement(array, i, GetOrCreateScriptingWrapper(const_cast<Object*>(objects[i])));
    return array;
}

ScriptingObjectPtr AssetBundleRequest_get_allAssets(ScriptingObjectPtr self)
{
    // Holds the pointers only until the wrappers are in the script array, so temporary memory is
    // enough.
    dynamic_array<Object*> assets(kMemTempAlloc);
    AssetOperationOf(self).GetLoadedAssets(assets);
    return ObjectArrayOf(assets.data(), assets.size());
}

// ---- KavelEngine.Resources ---------------------------------------------------

// What a resource entry gives a script asking for the class: the asset when
// its wrapper is of the class, else a game object's first component of it.
ResourceSelector ResourceOfScriptClass(ScriptingObjectPtr systemType)
{
    // Looked up once, outside the selector, since the selector may run for many entries.
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    // Captures the script type as a bare reference, so the selector is meant for use within the
    // binding call that received the type. Both load functions hand it straight to the loader.
    return [systemType, klass](Object& asset) -> Object*
    {
        // The class test needs a script object, so an asset gets its wrapper here even when it is
        // then turned down.
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&asset);
        if (wrapper != nullptr && klass != nullptr &&
            ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            return &asset;
        // Example: a script asks for a component class and the entry is a game object. The game
        // object's own class does not match, so its components are searched; an entry of another
        // kind ends here with null.
        if (!asset.IsDerivedFrom(GameObject::kClassID))
            return nullptr;
        ComponentQuery query;
        query.gameObject = static_cast<GameObject*>(&asset);
        query.type = systemType;
        // Asks for one component instead of an array, so the result can be turned back into a
        // single engine object below.
        query.single = true;
        // Lets a component be found even if its game object is inactive.
        query.includeInactive = true;
        return ScriptingObjectGetCachedPtr(QueryComponents(query));
    };
}

ScriptingObjectPtr Resources_Load(ScriptingObjectPtr path, ScriptingObjectPtr systemType)
{
    // Checked before the selector is built, because the selector derives its class from this type.
    RaiseIfNull(systemType);
    Object* found = LoadResource(ScriptingStringToUTF8(path), ResourceOfScriptClass(systemType));
    // Procedural materials the load woke are generated before the script sees them.
    WaitForSubstanceSystemIdle();
    return GetOrCreateScriptingWrapper(found);
}

ScriptingObjectPtr Resources_LoadAll(ScriptingObjectPtr path, ScriptingObjectPtr systemType)
{
    // Tested before the type, so when both arguments are null the script hears about the path.
    if (path == nullptr)
        RaiseArgumentException("Input path is null.");
    RaiseIfNull(systemType);
    const std::vector<Object*> found = LoadAllResources(ScriptingStringToUTF8(path), ResourceOfScriptClass(systemType));
    // The same wait as in Load, done once for the whole batch and before the first wrapper is
    // handed out.
    WaitForSubstanceSystemIdle();
    return ObjectArrayOf(found.data(), found.size());
}

ScriptingObjectPtr Resources_FindObjectsOfTypeAll(ScriptingObjectPtr systemType)
{
    return FindAllObjectsOfType(systemType, 2);
}

ScriptingObjectPtr Resources_GetBuiltinResource(ScriptingObjectPtr systemType, ScriptingObjectPtr path)
{
    RaiseIfNull(systemType);
    // Built-in resources are looked up by engine class ID and name, so the script class has to be
    // translated first.
    const int32_t classID = GetClassIDFromScriptingClass(ScriptingClassFromSystemType(systemType));
    // Kept in a local so that the characters passed on the next line stay valid for the whole
    // lookup.
    const std::string name = ScriptingStringToUTF8(path);
    return GetOrCreateScriptingWrapper(GetBuiltinResourceManager().GetResource(classID, name.c_str()));
}

ScriptingObjectPtr Resources_UnloadUnusedAssets()
{
    // The reference returned by the call passes to the new script object, so there is nothing to
    // release here.
    return NewScriptOperation(UnloadUnusedAssets(true));
}

// ---- KavelEngine.SceneManagement -----------------------------------------

RuntimeScene* SceneOf(int32_t handle)
{
    // The manager may be absent, and handle 0 stands for no scene, the same value GetActiveScene
    // writes when there is none. In both cases the callers get null and answer with their own
    // default.
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    return manager != nullptr && handle != 0 ? manager->GetSceneByHandle(handle) : nullptr;
}

ScriptingObjectPtr Scene_GetNameInternal(int32_t handle)
{
    const RuntimeScene* scene = SceneOf(handle);
    // An unknown scene gives a null string, which a script can tell from a scene with an empty
    // name.
    return scene != nullptr ? ScriptingStringNew(scene->GetName().c_str()) : nullptr;
}

int32_t Scene_GetBuildIndexInternal(int32_t handle)
{
    const RuntimeScene* scene = SceneOf(handle);
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

void SceneManager_INTERNAL_CALL_GetActiveScene(int32_t* scene)
{
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    // The result is written through the pointer as a bare handle, which is the whole content of
    // the script's scene value.
    const RuntimeScene* active = manager != nullptr ? manager->GetActiveScene() : nullptr;
    *scene = active != nullptr ? active->GetHandle() : 0;
}

ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal(ScriptingObjectPtr sceneName, int32_t buildIndex,
                                                                bool additive, bool mustCompleteNextFrame)
{
    // Name and index are both passed on as received; the choice between them is made by the
    // loader.
    LoadSceneOperation* operation =
        LoadSceneForScripts(ScriptingStringToUTF8(sceneName), buildIndex, additive, mustCompleteNextFrame);
    // A refused load has no operation, and NewScriptOperation must not be given null, so the
    // script gets null directly.
    return operation != nullptr ? NewScriptOperation(operation) : nullptr;
}

// ---- KavelEngine.Hash128 ------------------------------------------------------

// The sixteen bytes as they lie in memory, word 0 first, lowest byte first.
ScriptingObjectPtr Hash128_Internal_Hash128ToString(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3)
{
    const uint32_t words[4] = {word0, word1, word2, word3};
    // 32 digits and the terminator. Each step prints two digits and a terminator, which the next
    // step overwrites, and the last one ends the string.
    char text[33];
    // The shifts take the lowest byte first, so a word0 of 0x04030201 starts the text with
    // 01020304. Byte 5 comes from word 1, shifted right by 8.
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02hhx", static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4))));
    return ScriptingStringNew(text);
}

// ---- The scene manager's script events -------------------------------------

// A scene crosses as its handle, the one field of the script's scene value.
void InvokeSceneEvent(ScriptingMethodPtr method, int32_t first, const int32_t* second, bool secondIsScene)
{
    // Without the script method the event is dropped silently.
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    // Passes the address of the parameter, which stays alive until the function returns and so
    // past the Invoke.
    invocation.AddStruct(&first);
    // Declared outside the branch so that its address is still valid at Invoke. The 0 is never
    // passed on, because without a second value no second argument is added.
    int32_t secondValue = second != nullptr ? *second : 0;
    if (second != nullptr)
    {
        // The number is the same either way, but the script method expects a scene value in one
        // case and an enum in the other.
        if (secondIsScene)
            invocation.AddStruct(&secondValue);
        else
            invocation.AddEnum(secondValue);
    }
    invocation.Invoke();
}

void HookSceneLoaded(int32_t sceneHandle, int32_t loadMode)
{
    // The load mode goes as the second argument, marked as an enum and not as a scene.
    InvokeSceneEvent(GetScriptingClassTable().method_SceneManagement_SceneManager_Internal_SceneLoaded, sceneHandle,
                     &loadMode, false);
}
void HookSceneUnloaded(int32_t sceneHandle)
{
    // The null pointer means that the script method is called with the scene alone.
    InvokeSceneEvent(GetScriptingClassTable().method_SceneManagement_SceneManager_Internal_SceneUnloaded, sceneHandle,
                     nullptr, false);
}
void HookActiveSceneChanged(int32_t previousHandle, int32_t newHandle)
{
    // Both arguments are scenes, the previous one first; swapping them would still run but would
    // reverse the event for scripts.
    InvokeSceneEvent(GetScriptingClassTable().method_SceneManagement_SceneManager_Internal_ActiveSceneChanged,
                     previousHandle, &newHandle, true);
}
} // namespace

void RegisterAssetBundleRequestBindings()
{
    RegisterInternalCall("KavelEngine.AssetBundleCreateRequest::get_assetBundle",
                         &AssetBundleCreateRequest_get_assetBundle);
    RegisterInternalCall("KavelEngine.AssetBundleCreateRequest::get_compatibilityChecks",
                         &AssetBundleCreateRequest_get_compatibilityChecks);
    RegisterInternalCall("KavelEngine.AssetBundleCreateRequest::set_compatibilityChecks",
                         &AssetBundleCreateRequest_set_compatibilityChecks);
    RegisterInternalCall("KavelEngine.AssetBundleRequest::get_asset", &AssetBundleRequest_get_asset);
    RegisterInternalCall("KavelEngine.AssetBundleRequest::get_allAssets", &AssetBundleRequest_get_allAssets);
}

void RegisterAsyncOperationBindings()
{
    RegisterInternalCall("KavelEngine.AsyncOperation::InternalDestroy", &AsyncOperation_InternalDestroy);
    RegisterInternalCall("KavelEngine.AsyncOperation::get_isDone", &AsyncOperation_get_isDone);
    RegisterInternalCall("KavelEngine.AsyncOperation::get_progress", &AsyncOperation_get_progress);
    RegisterInternalCall("KavelEngine.AsyncOperation::get_priority", &AsyncOperation_get_priority);
    RegisterInternalCall("KavelEngine.AsyncOperation::set_priority", &AsyncOperation_set_priority);
    RegisterInternalCall("KavelEngine.AsyncOperation::get_allowSceneActivation",
                         &AsyncOperation_get_allowSceneActivation);
    RegisterInternalCall("KavelEngine.AsyncOperation::set_allowSceneActivation",
                         &AsyncOperation_set_allowSceneActivation);
}

void RegisterHash128Bindings()
{
    RegisterInternalCall("KavelEngine.Hash128::Internal_Hash128ToString", &Hash128_Internal_Hash128ToString);
}

void RegisterResourcesBindings()
{
    RegisterInternalCall("KavelEngine.Resources::FindObjectsOfTypeAll", &Resources_FindObjectsOfTypeAll);
    RegisterInternalCall("KavelEngine.Resources::Load", &Resources_Load);
    RegisterInternalCall("KavelEngine.Resources::LoadAll", &Resources_LoadAll);
    RegisterInternalCall("KavelEngine.Resources::GetBuiltinResource", &Resources_GetBuiltinResource);
    RegisterInternalCall("KavelEngine.Resources::UnloadUnusedAssets", &Resources_UnloadUnusedAssets);
}

void RegisterSceneBindings()
{
    RegisterInternalCall("KavelEngine.SceneManagement.Scene::GetNameInternal", &Scene_GetNameInternal);
    RegisterInternalCall("KavelEngine.SceneManagement.Scene::GetBuildIndexInternal", &Scene_GetBuildIndexInternal);
    RegisterInternalCall("KavelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene",
                         &SceneManager_INTERNAL_CALL_GetActiveScene);
    RegisterInternalCall("KavelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                         &SceneManager_LoadSceneAsyncNameIndexInternal);
}

void InstallSceneManagerScriptHooks()
{
    // The hooks fetch their methods from the class table at each event, so nothing is looked up
    // during installation.
    SceneManagerScriptHooks hooks;
    hooks.sceneLoaded = &HookSceneLoaded;
    hooks.sceneUnloaded = &HookSceneUnloaded;
    hooks.activeSceneChanged = &HookActiveSceneChanged;
    SetSceneManagerScriptHooks(&hooks);
}

void RemoveSceneManagerScriptHooks()
{
    // Null takes the place of the hook set, so all three events are withdrawn together.
    SetSceneManagerScriptHooks(nullptr);
}
