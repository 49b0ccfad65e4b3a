#pragma once

#include "ScriptAPI/Core/AsyncOperation.h"
#include "ScriptAPI/Core/Object.h"

namespace KavelEngine
{
// Assets that the build packs as resources, by path; loaded objects by type.
struct Resources : srt::Object
{
    KV_CLASS(Resources);

    // Bindings. A null type raises NullReferenceException "(null)"; LoadAll
    // with a null path raises ArgumentException "Input path is null.".
    static Ref<KavelEngine::Object> Load(srt::String* path, srt::SystemType* systemTypeInstance);
    static srt::Array<Ref<KavelEngine::Object>>* LoadAll(srt::String* path, srt::SystemType* systemTypeInstance);
    static srt::Array<Ref<KavelEngine::Object>>* FindObjectsOfTypeAll(srt::SystemType* type);
    static Ref<KavelEngine::Object> GetBuiltinResource(srt::SystemType* type, srt::String* path);
    static AsyncOperation* UnloadUnusedAssets();

    static Ref<KavelEngine::Object> Load(srt::String* path)
    {
        return Load(path, kvapi::TypeObjectOf(srt::ClassOf<KavelEngine::Object>()));
    }
    template <class T> static Ref<T> Load(srt::String* path)
    {
        return kvapi::GenericCast<T>(Load(path, kvapi::TypeObjectOf(srt::ClassOf<T>())));
    }
    template <class T> static srt::Array<Ref<T>>* LoadAll(srt::String* path)
    {
        return ConvertObjects<T>(LoadAll(path, kvapi::TypeObjectOf(srt::ClassOf<T>())));
    }
    template <class T> static Ref<T> GetBuiltinResource(srt::String* path)
    {
        return kvapi::GenericCast<T>(GetBuiltinResource(kvapi::TypeObjectOf(srt::ClassOf<T>()), path));
    }
    // Null for null; else a new array of T, each element cast as the generic members cast.
    template <class T> static srt::Array<Ref<T>>* ConvertObjects(srt::Array<Ref<KavelEngine::Object>>* rawObjects)
    {
        return static_cast<srt::Array<Ref<T>>*>(kvapi::CastArrayToClass(rawObjects, srt::ClassOf<T>()));
    }
};
} // namespace KavelEngine
