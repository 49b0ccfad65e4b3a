#pragma once

#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NamedObject.h"

#include <initializer_list>
#include <utility>

// A quiet runtime with the object and manager base classes registered, plus
// the classes a target reads.
inline bool StartManagerClassesFuzzRuntime(std::initializer_list<std::pair<int32_t, ClassCallbackFunction>> classes)
{
    InitializeQuietFuzzRuntime();
    const std::pair<int32_t, ClassCallbackFunction> bases[] = {
        {EditorExtension::kClassID, &EditorExtension::RegisterClass},
        {NamedObject::kClassID, &NamedObject::RegisterClass},
        {GameManager::kClassID, &GameManager::RegisterClass},
        {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass},
    };
    for (const auto& c : bases)
        RegisterClassCallbacks(c.first, c.second, nullptr, nullptr, nullptr);
    for (const auto& c : classes)
        RegisterClassCallbacks(c.first, c.second, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    return true;
}

// A quiet runtime with the object base classes and game objects registered;
// a target registers its own classes after this, then initialises them all.
inline void RegisterGameObjectFuzzClasses()
{
    InitializeQuietFuzzRuntime();
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                           &GameObject::CleanupClass);
    RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
}

// Registers and initialises every class registered so far, with the message
// callbacks resolved.
inline void InitializeRegisteredFuzzClasses()
{
    Object::RegisterAllClasses();
    MessageHandler::Initialize();
    Object::InitializeAllClasses();
    MessageHandler::ResolveCallbacks();
}
