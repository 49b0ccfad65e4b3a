/*
 * Describes the core engine types to the script runtime. RegisterCoreTypes adds each type to the
 * image under its namespace and name, and the RegisterClass functions supply the base class,
 * fields and methods. The strings are the names the runtime sees, while the template arguments tie
 * them to the C++ members, so renaming a member must not change its string.
 */
#include "ScriptAPI/Core/CoreRegistration.h"

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/KavelException.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace KavelEngine
{
// The members ending in _impl are registered without that suffix, as overrides of the virtual
// methods Equals and ToString. The native pointer and the static offset are marked private; the
// constructor and the methods get no such flag.
void Object::RegisterClass(srt::ClassBuilder<Object>& c)
{
    c.field<&Object::m_NativePtr>("m_NativePtr", srt::Private);
    c.static_field<&Object::OffsetOfInstanceIDInNativeObject>("OffsetOfInstanceIDInNativeObject", srt::Private);
    c.constructor<&Object::ctor>();
    c.virtual_method<&Object::Equals_impl>("Equals");
    c.virtual_method<&Object::ToString_impl>("ToString");
    c.method<&Object::GetInstanceID>("GetInstanceID");
}

// Registers Equals and GetHashCode together, so that handles that compare equal can also hash
// alike; change the two as a pair.
void HandleReference::RegisterClass(srt::ClassBuilder<HandleReference>& c)
{
    c.field<&HandleReference::m_NativeHandle>("m_NativeHandle", srt::Private);
    c.virtual_method<&HandleReference::Equals_impl>("Equals");
    c.virtual_method<&HandleReference::GetHashCode_impl>("GetHashCode");
}

// The engine-object classes add no fields of their own.
void GameObject::RegisterClass(srt::ClassBuilder<GameObject>& c)
{
    c.extends<Object>();
}

void Component::RegisterClass(srt::ClassBuilder<Component>& c)
{
    c.extends<Object>();
}

void Behaviour::RegisterClass(srt::ClassBuilder<Behaviour>& c)
{
    // Names the direct base alone. Component names Object in turn, which gives the chain
    // Behaviour, Component, Object.
    c.extends<Component>();
}

void Transform::RegisterClass(srt::ClassBuilder<Transform>& c)
{
    c.extends<Component>();
}
} // namespace KavelEngine

namespace kvapi
{
// Keeps bases ahead of the classes that extend them: Object comes before GameObject and Component,
// and Component before Behaviour and Transform. Keep that order when adding a type.
void RegisterCoreTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add<Object>("KavelEngine", "Object");
    image.add<HandleReference>("KavelEngine", "HandleReference");
    image.add<GameObject>("KavelEngine", "GameObject");
    image.add<Component>("KavelEngine", "Component");
    image.add<Behaviour>("KavelEngine", "Behaviour");
    image.add<Transform>("KavelEngine", "Transform");
    // Receives the same image, after Transform itself has been added.
    RegisterTransformTypes(image);
    image.add<MonoBehaviour>("KavelEngine", "MonoBehaviour");
    image.add<ScriptableObject>("KavelEngine", "ScriptableObject");
    image.add<KavelException>("KavelEngine", "KavelException");
    image.add_enum<SendMessageOptions>("KavelEngine", "SendMessageOptions", &DescribeSendMessageOptions);
    // The names are listed by hand, so a new HideFlags enumerator needs a line here before it is
    // registered under its name.
    image.add_enum<HideFlags>("KavelEngine", "HideFlags",
                              [](srt::EnumBuilder<HideFlags>& e)
                              {
                                  e.value("None", HideFlags::None);
                                  e.value("HideInHierarchy", HideFlags::HideInHierarchy);
                                  e.value("HideInInspector", HideFlags::HideInInspector);
                                  e.value("DontSaveInEditor", HideFlags::DontSaveInEditor);
                                  e.value("NotEditable", HideFlags::NotEditable);
                                  e.value("DontSaveInBuild", HideFlags::DontSaveInBuild);
                                  e.value("DontUnloadUnusedAsset", HideFlags::DontUnloadUnusedAsset);
                                  e.value("DontSave", HideFlags::DontSave);
                                  e.value("HideAndDontSave", HideFlags::HideAndDontSave);
                              });
}
} // namespace kvapi
