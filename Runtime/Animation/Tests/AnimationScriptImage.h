#pragma once

// The engine classes of the scripting assembly that the animation tests'
// script classes derive from (one engine image serves the whole test
// executable; the files that add script images derive from these), and the
// engine side of running the scripts of a test's image.

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace animation_scripts
{

struct EngineObject : srt::Object
{
    KV_CLASS(EngineObject);
    srt::IntPtr m_CachedPtr;
};
struct ComponentClass : EngineObject
{
    KV_CLASS(ComponentClass);
};
struct BehaviourClass : ComponentClass
{
    KV_CLASS(BehaviourClass);
};
struct MonoBehaviourClass : BehaviourClass
{
    KV_CLASS(MonoBehaviourClass);
};

inline void EngineObject::RegisterClass(srt::ClassBuilder<EngineObject>& c)
{
    c.field<&EngineObject::m_CachedPtr>("m_CachedPtr", srt::Private);
}
inline void ComponentClass::RegisterClass(srt::ClassBuilder<ComponentClass>& c)
{
    c.extends<EngineObject>();
}
inline void BehaviourClass::RegisterClass(srt::ClassBuilder<BehaviourClass>& c)
{
    c.extends<ComponentClass>();
}
inline void MonoBehaviourClass::RegisterClass(srt::ClassBuilder<MonoBehaviourClass>& c)
{
    c.extends<BehaviourClass>();
}

// The script behaviour and script asset classes and the managers that load
// script assemblies; register before the test's object model starts.
inline void RegisterScriptAssetClasses()
{
    const struct
    {
        int32_t id;
        ClassCallbackFunction reg, init, cleanup;
    } classes[] = {
        {MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass,
         &MonoBehaviour::CleanupClass},
        {TextAsset::kClassID, &TextAsset::RegisterClass, nullptr, nullptr},
        {MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr},
        {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr},
        {GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr},
        {MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr},
    };
    for (const auto& c : classes)
        RegisterClassCallbacks(c.id, c.reg, c.init, nullptr, c.cleanup);
}

// A script manager that has loaded the engine image and the test's own, with
// the bridge's hooks in place.
inline MonoManager* StartTestScripts(const char* assembly)
{
    auto* scripts = static_cast<MonoManager*>(::Object::Produce(MonoManager::kClassID));
    scripts->SetAssemblyNames({"KavelEngine.dll", assembly});
    scripts->AwakeAfterLoad(0);
    InstallScriptingObjectHooks();
    return scripts;
}

inline void StopTestScripts()
{
    RemoveScriptBehaviourHooks();
    SetObjectScriptingHooks(nullptr);
}

// The script asset of a class of the test's image, made on first use.
inline MonoScript* TestScript(const char* assembly, const char* nameSpace, const char* className)
{
    if (MonoScript* script = FindScriptByClass(FindScriptingClass(assembly, nameSpace, className)))
        return script;
    auto* script = static_cast<MonoScript*>(::Object::Produce(MonoScript::kClassID));
    script->ResetToDefaults();
    script->Init("", className, nameSpace, assembly, false);
    script->AwakeAfterLoad(4);
    return script;
}

// An enabled behaviour running the script, on no game object.
inline MonoBehaviour* NewTestBehaviour(MonoScript* script)
{
    auto* behaviour = static_cast<MonoBehaviour*>(::Object::Produce(MonoBehaviour::kClassID));
    behaviour->ResetToDefaults();
    behaviour->SetEnabled(true);
    behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
    return behaviour;
}

} // namespace animation_scripts
