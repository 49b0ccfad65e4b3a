#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Resources.h"

namespace kvgame
{
// Resources by path, misses included, kept until the clearing that the
// first store schedules a moment later. "asset[name]" names the sub-asset
// `name` of the asset `asset`.
struct ResourceCache : KavelEngine::MonoBehaviour
{
    KV_CLASS(ResourceCache);
    using Table = srt::Dictionary<srt::String*, KavelEngine::Object*>;
    Table* cache;
    bool clearScheduled;

    void ClearCache();
    template <class T> T* Load(srt::String* path)
    {
        KavelEngine::Object* found = nullptr;
        if (!Lookup(path, found))
        {
            if (path == nullptr || path->length == 0)
                return nullptr;
            found = LoadUncached(path, srt::ClassOf<T>());
            Store(path, found);
        }
        return found != nullptr && srt::ClassIsSubclassOf(found->klass, srt::ClassOf<T>()) ? static_cast<T*>(found)
                                                                                           : nullptr;
    }

    // A new instance of the named prototype of class T, or null when there
    // is none of that class.
    template <class T> static T* Instantiate(srt::String* name)
    {
        KavelEngine::Object* copy = InstantiatePrototype(name, srt::ClassOf<T>());
        return static_cast<T*>(copy);
    }
    static KavelEngine::Object* InstantiatePrototype(srt::String* name, const srt::Class* klass);
    // Flags a copy that only script fields hold, which the unused-asset pass
    // of a scene load does not trace, to be kept from that pass.
    static void KeepFromUnloading(KavelEngine::Object* copy);

    // True with the cached object when the path has a live entry or a miss.
    bool Lookup(srt::String* path, KavelEngine::Object*& found);
    static KavelEngine::Object* LoadUncached(srt::String* path, const srt::Class* klass);
    void Store(srt::String* path, KavelEngine::Object* found);
};
} // namespace kvgame
