#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Resources.h"

namespace kvgame
{
// Loads a resource of class `klass` by path; "file[name]" (a path that ends
// with the closing bracket and holds an opening one) names the object
// `name` among all of `file`'s. Null when nothing matches. One loader for
// every resource cache of the game.
KavelEngine::Object* LoadResourceByPath(srt::String* path, const srt::Class* klass);

// Resolves the object names that translations give: its own assets first,
// then the game's resources, kept until a clean shortly after use and on
// every language change. A hidden object that survives scene loads.
struct LocalizationAssetCache : KavelEngine::MonoBehaviour
{
    KV_CLASS(LocalizationAssetCache);
    using Table = srt::Dictionary<srt::String*, KavelEngine::Object*>;
    static inline LocalizationAssetCache* s_Instance = nullptr;
    srt::Array<KavelEngine::Ref<KavelEngine::Object>>* assets;
    Table* resourceCache;
    bool cleanScheduled;

    void ctor();
    static LocalizationAssetCache* GetInstance();
    KavelEngine::Ref<KavelEngine::Object> FindAssetByName(srt::String* name);
    bool HasAsset(KavelEngine::Object* object);
    KavelEngine::Object* GetAsset(const srt::Class* klass, srt::String* name);
    KavelEngine::Object* LoadFromResources(const srt::Class* klass, srt::String* path);
    template <class T> T* GetAsset(srt::String* name) { return static_cast<T*>(GetAsset(srt::ClassOf<T>(), name)); }
    template <class T> T* LoadFromResources(srt::String* path)
    {
        return static_cast<T*>(LoadFromResources(srt::ClassOf<T>(), path));
    }
    void CleanResourceCache();
    static bool RefreshSources();
};

void RegisterAssetCacheTypes(srt::ImageBuilder& image);
} // namespace kvgame
