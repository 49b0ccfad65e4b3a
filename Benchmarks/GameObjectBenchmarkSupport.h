#pragma once

// The engine start-up and shutdown that game objects need, and the making and
// destroying of game objects, shared by the benchmark programs that use them.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>
#include <initializer_list>
#include <memory>
#include <vector>

// An awake, active game object holding a Transform.
inline GameObject* MakeActiveGameObject()
{
    GameObject* gameObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
    gameObject->AwakeAfterLoad(4);
    gameObject->Activate();
    Transform* transform = static_cast<Transform*>(Object::Produce(Transform::kClassID));
    transform->ResetToDefaults();
    gameObject->AddComponentInternal(transform);
    return gameObject;
}

// Destroys the components, last first, then the game object.
inline void DestroyGameObject(GameObject* gameObject)
{
    while (gameObject->GetComponentCount() > 0)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(gameObject->GetComponentCount() - 1);
        gameObject->GetComponentContainer().pop_back();
        DestroySingleObject(component);
    }
    DestroySingleObject(gameObject);
}

inline void DestroyGameObjects(const std::vector<GameObject*>& gameObjects)
{
    for (GameObject* gameObject : gameObjects)
        DestroyGameObject(gameObject);
}

// A benchmark's objects, made on first use (only the selected benchmarks pay
// for theirs) and torn down by Reset before the engine shuts down.
template <class T> class LazyFixture
{
public:
    T& Get()
    {
        if (!m_Value)
            m_Value = std::make_unique<T>();
        return *m_Value;
    }
    void Reset() { m_Value.reset(); }

private:
    std::unique_ptr<T> m_Value;
};

// The class callbacks of a program's own classes.
struct BenchmarkClass
{
    int32_t classID;
    ClassCallbackFunction registerClass;
    ClassCallbackFunction initialize;
    ClassCallbackFunction cleanup;
};

// Registers and initializes the game-object classes and the program's own;
// registerHandlers, when given, adds message handlers before they resolve.
inline void StartObjectModel(const std::vector<BenchmarkClass>& classes, void (*registerHandlers)() = nullptr)
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    RuntimeStaticRegistry::InitializeAll();
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                           &GameObject::CleanupClass);
    RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
    for (const BenchmarkClass& c : classes)
        RegisterClassCallbacks(c.classID, c.registerClass, c.initialize, nullptr, c.cleanup);
    Object::RegisterAllClasses();
    MessageHandler::Initialize();
    Object::InitializeAllClasses();
    if (registerHandlers != nullptr)
        registerHandlers();
    MessageHandler::ResolveCallbacks();
}

// Everything made after StartObjectModel must be destroyed before this.
inline void StopObjectModel()
{
    Object::CleanupAllClasses();
    RuntimeStaticRegistry::CleanupAll();
    GetMemoryManager().ThreadCleanup();
}

// Runs the benchmarks the command line selects; false on an unknown argument.
inline bool RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}
