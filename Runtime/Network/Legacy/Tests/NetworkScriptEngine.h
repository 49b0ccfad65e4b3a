#pragma once

// The engine side of remote procedure calls into script classes of a test
// image: the behaviour, script, manager and view classes registered, and a
// script behaviour of a given class added to a game object. Test and fuzz
// code only.

#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/Legacy/NetworkView.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"

// Registers the class callbacks; the caller registers the object base
// classes and initialises them all afterwards.
inline void RegisterNetworkScriptEngineClasses()
{
    const struct
    {
        int32_t id;
        ClassCallbackFunction reg, init, cleanup;
    } classes[] = {
        {Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, &Behaviour::CleanupClass},
        {MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass,
         &MonoBehaviour::CleanupClass},
        {TextAsset::kClassID, &TextAsset::RegisterClass, nullptr, nullptr},
        {MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr},
        {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
        {DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr},
        {MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr},
        {NetworkView::kClassID, &NetworkView::RegisterClass, &NetworkView::InitializeClass, &NetworkView::CleanupClass},
    };
    for (const auto& c : classes)
        RegisterClassCallbacks(c.id, c.reg, c.init, nullptr, c.cleanup);
}

// The script record of a class of the image, made on first use.
inline MonoScript* NetworkScriptOf(ScriptingClassPtr klass, const char* imageName)
{
    if (MonoScript* found = FindScriptByClass(klass))
        return found;
    auto* script = static_cast<MonoScript*>(::Object::Produce(MonoScript::kClassID));
    script->ResetToDefaults();
    script->Init("", ScriptingClassGetName(klass), ScriptingClassGetNamespace(klass), imageName, false);
    script->AwakeAfterLoad(4);
    return script;
}

inline MonoBehaviour* AddNetworkScript(GameObject& gameObject, ScriptingClassPtr klass, const char* imageName)
{
    auto* behaviour = static_cast<MonoBehaviour*>(::Object::Produce(MonoBehaviour::kClassID));
    behaviour->ResetToDefaults();
    behaviour->SetScript(PPtr<MonoScript>(NetworkScriptOf(klass, imageName)), nullptr);
    gameObject.AddComponentInternal(behaviour);
    return behaviour;
}
