#include "ScriptAPI/Core/Resources.h"

#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

Ref<KavelEngine::Object> Resources::Load(srt::String* path, srt::SystemType* systemTypeInstance)
{
    return FromBinding<KavelEngine::Object>(KV_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*),
                                                       "KavelEngine.Resources::Load(System.String,System.Type)")(
        ToBinding(path), ToBinding(systemTypeInstance)));
}

srt::Array<Ref<KavelEngine::Object>>* Resources::LoadAll(srt::String* path, srt::SystemType* systemTypeInstance)
{
    return FromBinding<srt::Array<Ref<KavelEngine::Object>>>(KV_BINDING(
        ScriptingObject * (ScriptingObject*, ScriptingObject*),
        "KavelEngine.Resources::LoadAll(System.String,System.Type)")(ToBinding(path), ToBinding(systemTypeInstance)));
}

srt::Array<Ref<KavelEngine::Object>>* Resources::FindObjectsOfTypeAll(srt::SystemType* type)
{
    return FromBinding<srt::Array<Ref<KavelEngine::Object>>>(
        KV_BINDING(ScriptingObject * (ScriptingObject*),
                   "KavelEngine.Resources::FindObjectsOfTypeAll(System.Type)")(ToBinding(type)));
}

Ref<KavelEngine::Object> Resources::GetBuiltinResource(srt::SystemType* type, srt::String* path)
{
    return FromBinding<KavelEngine::Object>(KV_BINDING(
        ScriptingObject * (ScriptingObject*, ScriptingObject*),
        "KavelEngine.Resources::GetBuiltinResource(System.Type,System.String)")(ToBinding(type), ToBinding(path)));
}

AsyncOperation* Resources::UnloadUnusedAssets()
{
    return FromBinding<AsyncOperation>(
        KV_BINDING(ScriptingObject * (), "KavelEngine.Resources::UnloadUnusedAssets()")());
}
} // namespace KavelEngine
