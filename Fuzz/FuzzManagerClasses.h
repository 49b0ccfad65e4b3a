#pragma once

#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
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
