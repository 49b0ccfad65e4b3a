#include "Runtime/Scripting/RegisterBindings.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"

const char* const kPlainHandleMissing = "GetRef";
const char* const kBitStreamHandleMissing = "CHECK_PTR";
const char* const kWWWHandleMissing = "WWW class has already been disposed.";

// The list holds the bindings whose implementations exist; the subsystems that
// implement the rest add theirs here as they land, keeping the classes in
// case-insensitive alphabetical order.
void RegisterBindingList() {}

// The build's classes in list order; the registry runs them by ascending id.
// Classes whose code has not landed yet are not listed.
void RegisterClassList()
{
    RegisterClassCallbacks(GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(LevelGameManager::kClassID, &LevelGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass,
                           nullptr, &MonoBehaviour::CleanupClass);
    RegisterClassCallbacks(MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
}

Object* GetEngineObjectOrRaise(ScriptingObjectPtr wrapper)
{
    Object* object = ScriptingObjectGetCachedPtr(wrapper);
    if (object == nullptr)
        RaiseNullExceptionForObject(wrapper);
    return object;
}

Object* GetEngineObjectOrNull(ScriptingObjectPtr wrapper)
{
    return ScriptingObjectGetCachedPtr(wrapper);
}

void* GetPlainHandleOrRaise(ScriptingObjectPtr object, const char* message)
{
    void* handle = object != nullptr
                       ? *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize)
                       : nullptr;
    if (handle == nullptr)
        RaiseNullException("%s", message);
    return handle;
}

void SetPlainHandle(ScriptingObjectPtr object, void* handle)
{
    *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize) = handle;
}
