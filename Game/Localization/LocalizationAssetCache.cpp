/*
 * Finds objects for translations by class and name, first in the component's own `assets` array
 * and then through the engine's resources, remembering the outcome of a resource load by its path.
 * GetInstance finds or builds the component held in s_Instance. GetAsset asks FindAssetByName and
 * falls through to LoadFromResources, which looks in resourceCache before it calls
 * LoadResourceByPath. A load that misses the table also schedules CleanResourceCache unless one is
 * already pending, and LocalizationCore::LocalizeAll calls that clean directly.
 */
#include "Game/Localization/LocalizationAssetCache.h"

#include "Game/Localization/LanguageSource.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationNames.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Platform/Application.h"

namespace kvgame
{
namespace
{
namespace names = kvlocalization;
constexpr float kAssetCacheCleanDelay = 0.1f;
constexpr int32_t kAssetCacheHideFlags = 0x3D;

// Null belongs to no class here, so LoadFromResources can put a remembered miss and a real object
// through the same test.
bool CacheIsA(KavelEngine::Object* object, const srt::Class* klass)
{
    return object != nullptr && srt::ClassIsSubclassOf(object->klass, klass);
}
} // namespace

// With one-character brackets, "icons[play]" gives open = 5 and nameStart = 6, so file is "icons"
// and name is the 11 - 1 - 6 = 4 units "play".
KavelEngine::Object* LoadResourceByPath(srt::String* path, const srt::Class* klass)
{
    srt::StringOps* s = srt::Str(path);
    srt::String* opening = LocString(names::kSubAssetOpening);
    srt::String* closing = LocString(names::kSubAssetClosing);
    // The last opening mark is taken, so the file part may hold brackets itself: "a[b][c]" splits
    // into "a[b]" and "c".
    const int32_t open = s->LastIndexOf(opening, srt::StringComparison::OrdinalIgnoreCase);
    if (s->EndsWith(closing, srt::StringComparison::OrdinalIgnoreCase) && open >= 0)
    {
        srt::String* file = s->Substring(0, open);
        const int32_t nameStart = open + opening->length;
        // An empty pair of brackets gives length 0 and so an empty name; the clamp keeps the
        // length from going below zero.
        srt::String* name = s->Substring(nameStart, std::max(0, s->length - closing->length - nameStart));
        srt::Array<KavelEngine::Ref<KavelEngine::Object>>* all =
            KavelEngine::Resources::LoadAll(file, kvapi::TypeObjectOf(klass));
        const int32_t n = all == nullptr ? 0 : all->Length();
        for (int32_t i = 0; i < n; ++i)
        {
            KavelEngine::Ref<KavelEngine::Object> candidate = all->data()[i];
            if (candidate != nullptr && srt::EqualStrings(candidate->get_name(), name, false))
                return candidate.object();
        }
        // A bracketed path that matches no object ends here and is not tried again as a plain
        // path.
        return nullptr;
    }
    return KavelEngine::Resources::Load(path, kvapi::TypeObjectOf(klass)).object();
}

void LocalizationAssetCache::ctor()
{
    MonoBehaviour::ctor();
    assets = nullptr;
    resourceCache = kvapi::NewObject<Table>();
    resourceCache->ctor();
    cleanScheduled = false;
}

// Tries three steps in turn: the remembered instance if it still lives, one found among the loaded
// objects, then a new hidden holder object.
LocalizationAssetCache* LocalizationAssetCache::GetInstance()
{
    // Wrapping the raw pointer in a Ref turns the null check into a test that the engine object is
    // still alive; the static pointer alone can outlast it.
    if (KavelEngine::Ref<LocalizationAssetCache>(s_Instance) != nullptr)
        return s_Instance;
    s_Instance = nullptr;
    srt::Array<KavelEngine::Ref<LocalizationAssetCache>>* found =
        KavelEngine::Object::FindObjectsOfType<LocalizationAssetCache>();
    if (found != nullptr && found->Length() > 0)
        s_Instance = found->data()[0].object();
    if (KavelEngine::Ref<LocalizationAssetCache>(s_Instance) == nullptr)
    {
        auto* holder = kvapi::NewObject<KavelEngine::GameObject>();
        holder->ctor(LocString(names::kAssetCacheObjectName));
        // The flags are ORed in, so those already set on the holder stay.
        holder->set_hideFlags(
            static_cast<KavelEngine::HideFlags>(static_cast<int32_t>(holder->get_hideFlags()) | kAssetCacheHideFlags));
        s_Instance = holder->AddComponent<LocalizationAssetCache>().object();
    }
    // A call that found the remembered instance alive has already returned, so this runs only for
    // one just found or built, and only while the application is playing.
    if (KavelEngine::Ref<LocalizationAssetCache>(s_Instance) != nullptr && KavelEngine::Application::get_isPlaying())
        KavelEngine::Object::DontDestroyOnLoad(s_Instance->get_gameObject().object());
    return s_Instance;
}

KavelEngine::Ref<KavelEngine::Object> LocalizationAssetCache::FindAssetByName(srt::String* name)
{
    return FindObjectNamed(assets, name);
}

bool LocalizationAssetCache::HasAsset(KavelEngine::Object* object)
{
    return HoldsObject(assets, object);
}

// An own asset with the right name but another class does not end the search; the name is then
// used as a resource path.
KavelEngine::Object* LocalizationAssetCache::GetAsset(const srt::Class* klass, srt::String* name)
{
    KavelEngine::Ref<KavelEngine::Object> own = FindAssetByName(name);
    if (own != nullptr && CacheIsA(own.object(), klass))
        return own.object();
    return LoadFromResources(klass, name);
}

// The table is keyed by path alone, so the class test on the way out is what makes the static_cast
// in the template overload valid.
KavelEngine::Object* LocalizationAssetCache::LoadFromResources(const srt::Class* klass, srt::String* path)
{
    if (path == nullptr || path->length == 0)
        return nullptr;
    if (resourceCache == nullptr)
    {
        resourceCache = kvapi::NewObject<Table>();
        resourceCache->ctor();
    }
    // A stored miss is an answer too; a stored object only while it lives.
    KavelEngine::Object* stored = nullptr;
    if (resourceCache->TryGetValue(path, stored) &&
        (stored == nullptr || KavelEngine::Ref<KavelEngine::Object>(stored) != nullptr))
        return CacheIsA(stored, klass) ? stored : nullptr;
    KavelEngine::Object* loaded = LoadResourceByPath(path, klass);
    // set_Item overwrites, so an entry whose object has died is replaced under the same path.
    resourceCache->set_Item(path, loaded);
    // The flag allows one pending clean at a time: a burst of loads shares the timer of the first
    // and does not push it back.
    if (!cleanScheduled)
    {
        Invoke(LocString(names::kAssetCacheCleanMethod), kAssetCacheCleanDelay);
        cleanScheduled = true;
    }
    return CacheIsA(loaded, klass) ? loaded : nullptr;
}

// The table is cleared before UnloadUnusedAssets so that its entries no longer refer to the
// objects being considered for unloading.
void LocalizationAssetCache::CleanResourceCache()
{
    if (resourceCache != nullptr)
        resourceCache->Clear();
    KavelEngine::Resources::UnloadUnusedAssets();
    // A direct call from LocalizeAll can come while a timed clean is pending. Cancelling it and
    // lowering the flag together lets the next load start a fresh timer.
    CancelInvoke();
    cleanScheduled = false;
}

bool LocalizationAssetCache::RefreshSources()
{
    return LocalizationCore::UpdateSources();
}

void LocalizationAssetCache::RegisterClass(srt::ClassBuilder<LocalizationAssetCache>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.static_field<&LocalizationAssetCache::s_Instance>("instance", srt::Private);
    c.field<&LocalizationAssetCache::assets>("assets");
    c.field<&LocalizationAssetCache::resourceCache>("resourceCache", srt::Private);
    c.field<&LocalizationAssetCache::cleanScheduled>("cleanScheduled", srt::Private);
    c.constructor<&LocalizationAssetCache::ctor>();
    c.method<&LocalizationAssetCache::GetInstance>("GetInstance");
    c.method<&LocalizationAssetCache::FindAssetByName>("FindAssetByName");
    c.method<&LocalizationAssetCache::HasAsset>("HasAsset");
    // LoadFromResources schedules this method through Invoke by name, so the name here and
    // kAssetCacheCleanMethod have to agree.
    c.method<&LocalizationAssetCache::CleanResourceCache>("CleanResourceCache");
    c.method<&LocalizationAssetCache::RefreshSources>("RefreshSources");
}

void RegisterAssetCacheTypes(srt::ImageBuilder& image)
{
    image.add<LocalizationAssetCache>("", "LocalizationAssetCache");
    // Also the table of the game's resource cache.
    image.add_generic<LocalizationAssetCache::Table>();
}
} // namespace kvgame
