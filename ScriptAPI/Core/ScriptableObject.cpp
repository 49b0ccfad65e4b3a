#include "ScriptAPI/Core/ScriptableObject.h"

#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

void ScriptableObject::ctor()
{
    Object::ctor();
    Internal_CreateScriptableObject(this);
}

void ScriptableObject::Internal_CreateScriptableObject(ScriptableObject* self)
{
    KV_BINDING(void(ScriptingObject*),
               "KavelEngine.ScriptableObject::Internal_CreateScriptableObject(KavelEngine.ScriptableObject)")
    (ToBinding(self));
}

Ref<ScriptableObject> ScriptableObject::CreateInstance(srt::String* className)
{
    return FromBinding<ScriptableObject>(
        KV_BINDING(ScriptingObject * (ScriptingObject*),
                   "KavelEngine.ScriptableObject::CreateInstance(System.String)")(ToBinding(className)));
}

Ref<ScriptableObject> ScriptableObject::CreateInstanceFromType(srt::SystemType* type)
{
    return FromBinding<ScriptableObject>(
        KV_BINDING(ScriptingObject * (ScriptingObject*),
                   "KavelEngine.ScriptableObject::CreateInstanceFromType(System.Type)")(ToBinding(type)));
}

void ScriptableObject::RegisterClass(srt::ClassBuilder<ScriptableObject>& c)
{
    using ByName = Ref<ScriptableObject> (*)(srt::String*);
    using ByType = Ref<ScriptableObject> (*)(srt::SystemType*);

    c.extends<Object>();
    c.constructor<&ScriptableObject::ctor>();
    c.method<&ScriptableObject::Internal_CreateScriptableObject>("Internal_CreateScriptableObject", srt::Private);
    c.method<static_cast<ByName>(&ScriptableObject::CreateInstance)>("CreateInstance");
    c.method<static_cast<ByType>(&ScriptableObject::CreateInstance)>("CreateInstance");
    c.method<&ScriptableObject::CreateInstanceFromType>("CreateInstanceFromType", srt::Private);
}
} // namespace KavelEngine
