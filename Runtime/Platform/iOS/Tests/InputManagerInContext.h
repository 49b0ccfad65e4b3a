/*
 * Produces a live input manager and publishes it in the context on construction; destruction takes
 * these steps back in reverse. Callbacks are registered before the classes are registered and
 * initialized, and only then can the object be produced.
 */
#pragma once

#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

// A live input manager in its context slot for the life of the object, on a
// runtime of its own.
class InputManagerInContext
{
public:
    InputManagerInContext()
    {
        RegisterClassCallbacks(InputManager::kClassID, &InputManager::RegisterClass, &InputManager::InitializeClass,
                               nullptr, &InputManager::CleanupClass);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        input = static_cast<InputManager*>(Object::Produce(InputManager::kClassID));
        SetManagerInContext(ManagerContext::kInputManager, input);
    }
    ~InputManagerInContext()
    {
        // The slot is emptied before the object is destroyed, so the context never points at a
        // dead manager.
        SetManagerInContext(ManagerContext::kInputManager, nullptr);
        DestroySingleObject(input);
        Object::CleanupAllClasses();
    }
    InputManagerInContext(const InputManagerInContext&) = delete;
    InputManagerInContext& operator=(const InputManagerInContext&) = delete;

    RuntimeForTest runtime;
    InputManager* input = nullptr;
};
