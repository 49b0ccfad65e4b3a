#pragma once

// Fake engine components for the physics and particle script tests: every
// wrapper a test binds to a FakeComponent answers the component bindings
// (its transform, its game object, the game object's particle system, a
// collider's attached body) from that record, and raises as the engine does
// for a null or destroyed wrapper. This program has its own executable, so
// these fakes are the first and only functions its bindings resolve to.
// Test code only.

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/TransformFakes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace component_fake
{
using kvapi::FromBinding;
using kvapi::ToBinding;

// What one fake engine object answers; the wrapper's native pointer addresses it.
struct FakeComponent
{
    scriptapi_test::FakeNativeObject native{0, 0};
    std::string name;
    srt::Object* transform = nullptr;
    srt::Object* gameObject = nullptr;
    srt::Object* component = nullptr; // the game object's component of the asked class
    srt::Object* attachedBody = nullptr;
};

// Every bound record and every transform node, kept for the process: wrappers
// outlive single tests in the collector's heap.
struct FakeWorld
{
    std::vector<std::unique_ptr<FakeComponent>> components;
    std::vector<std::unique_ptr<transform_fake::TransformFakeNode>> nodes;
    std::vector<std::string> calls;
};
inline FakeWorld g_FakeWorld;

inline FakeComponent& FakeOf(ScriptingObject* self)
{
    auto* wrapper = FromBinding<KavelEngine::Object>(self);
    if (wrapper == nullptr || wrapper->m_NativePtr.value == 0)
        srt::Raise("System", "NullReferenceException", "");
    return *reinterpret_cast<FakeComponent*>(wrapper->m_NativePtr.value);
}

// A new wrapper of T bound to a new fake record named `name`.
template <class T> T* NewFakeComponent(const std::string& name)
{
    g_FakeWorld.components.push_back(std::make_unique<FakeComponent>());
    FakeComponent& record = *g_FakeWorld.components.back();
    record.name = name;
    return scriptapi_test::NewWrapper<T>(&record);
}

// The game object of each fake transform wrapper.
inline std::map<srt::Object*, srt::Object*>& TransformGameObjects()
{
    static std::map<srt::Object*, srt::Object*> owners;
    return owners;
}

// A new transform wrapper on the shared transform fakes, with its game object.
inline KavelEngine::Transform* NewFakeTransform(const std::string& name, KavelEngine::GameObject* gameObject)
{
    g_FakeWorld.nodes.push_back(std::make_unique<transform_fake::TransformFakeNode>());
    transform_fake::TransformFakeNode& node = *g_FakeWorld.nodes.back();
    node.name = name;
    auto* transform = scriptapi_test::NewWrapper<KavelEngine::Transform>(&node);
    // The transform fakes read the node; the component bindings read a record
    // keyed by the wrapper.
    TransformGameObjects()[transform] = gameObject;
    return transform;
}

inline void FakeDestroy(KavelEngine::Object* wrapper)
{
    wrapper->m_NativePtr.value = 0;
}

// Component bindings: a transform wrapper answers from the owner table, any
// other wrapper from its record.
inline ScriptingObject* FakeComponentTransform(ScriptingObject* self)
{
    g_FakeWorld.calls.push_back("get_transform(" + FakeOf(self).name + ")");
    return ToBinding(FakeOf(self).transform);
}
inline ScriptingObject* FakeComponentGameObject(ScriptingObject* self)
{
    auto it = TransformGameObjects().find(FromBinding(self));
    if (it != TransformGameObjects().end())
    {
        transform_fake::TransformFakeNodeOf(self);
        return ToBinding(it->second);
    }
    g_FakeWorld.calls.push_back("get_gameObject(" + FakeOf(self).name + ")");
    return ToBinding(FakeOf(self).gameObject);
}
// The fast path writes the found component into the word before the address.
inline void FakeGameObjectFastPath(ScriptingObject* self, ScriptingObject* type, void* address)
{
    FakeComponent& gameObject = FakeOf(self);
    srt::Object* found = gameObject.component;
    const srt::Class* wanted = srt::ClassFromSystemType(FromBinding(type));
    if (found != nullptr && !srt::ObjectIsInstanceOf(found, wanted))
        found = nullptr;
    static_cast<srt::Object**>(address)[-1] = found;
}
inline ScriptingObject* FakeAttachedBody(ScriptingObject* self)
{
    g_FakeWorld.calls.push_back("get_attachedRigidbody(" + FakeOf(self).name + ")");
    return ToBinding(FakeOf(self).attachedBody);
}

// Registers the component fakes once per process, before anything resolves them.
inline void RegisterComponentFakes()
{
    static const bool registered = []
    {
        transform_fake::RegisterTransformFakes();
        srt::RegisterInternalCall("KavelEngine.Component::get_transform", &FakeComponentTransform);
        srt::RegisterInternalCall("KavelEngine.Component::get_gameObject", &FakeComponentGameObject);
        srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentFastPath", &FakeGameObjectFastPath);
        srt::RegisterInternalCall("KavelEngine.Collider::get_attachedRigidbody", &FakeAttachedBody);
        srt::RegisterInternalCall("KavelEngine.Collider2D::get_attachedRigidbody", &FakeAttachedBody);
        return true;
    }();
    (void)registered;
}
} // namespace component_fake
