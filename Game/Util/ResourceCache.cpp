/*
 * Answers path lookups from a short-lived table: Lookup serves what is stored, LoadUncached
 * fetches the rest, and Store records the outcome and schedules ClearCache. Store and ClearCache
 * share clearScheduled, so a burst of stores gets a single clearing. Instantiating a prototype
 * bypasses the table.
 */
#include "Game/Util/ResourceCache.h"

#include "Game/Localization/LocalizationAssetCache.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"

namespace kvgame
{
namespace
{
constexpr float kClearDelay = 0.1f;
} // namespace

void ResourceCache::ClearCache()
{
    // The table is emptied but kept for reuse, and resetting the flag lets the next store schedule
    // a new clearing.
    if (cache != nullptr)
        cache->Clear();
    clearScheduled = false;
}

// A stored miss counts as an answer; a stored object only while it lives.
bool ResourceCache::Lookup(srt::String* path, KavelEngine::Object*& found)
{
    found = nullptr;
    if (cache == nullptr || path == nullptr || path->length == 0)
        return false;
    KavelEngine::Object* stored = nullptr;
    if (!cache->TryGetValue(path, stored))
        return false;
    // A destroyed native object makes the entry count as absent, so Load fetches again and
    // set_Item replaces it. A stored null passes this test and returns true.
    if (stored != nullptr && stored->m_NativePtr.value == 0)
        return false;
    found = stored;
    return true;
}

// The localization's asset cache loads by path the same way.
KavelEngine::Object* ResourceCache::LoadUncached(srt::String* path, const srt::Class* klass)
{
    return LoadResourceByPath(path, klass);
}

KavelEngine::Object* ResourceCache::InstantiatePrototype(srt::String* name, const srt::Class* klass)
{
    if (name == nullptr || name->length == 0)
        return nullptr;
    kvapi::Ref<KavelEngine::Object> prototype = KavelEngine::Resources::Load(name, kvapi::TypeObjectOf(klass));
    // The class is checked before copying, so a mismatch leaves no stray instance and the cast in
    // Instantiate holds.
    if (prototype == nullptr || !srt::ClassIsSubclassOf(prototype->klass, klass))
        return nullptr;
    kvapi::Ref<KavelEngine::Object> copy = KavelEngine::Object::Instantiate(prototype.object());
    return copy.object();
}

void ResourceCache::Store(srt::String* path, KavelEngine::Object* found)
{
    if (cache == nullptr)
    {
        cache = kvapi::NewObject<Table>();
        cache->ctor();
    }
    cache->set_Item(path, found);
    if (!clearScheduled)
    {
        clearScheduled = true;
        // Later stores do not extend the delay: with 0.1, an entry added 0.08 after the first is
        // due to go 0.02 later. The string must match the registered method name.
        Invoke(srt::StringNew("ClearCache"), kClearDelay);
    }
}

void ResourceCache::RegisterClass(srt::ClassBuilder<ResourceCache>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&ResourceCache::cache>("cache", srt::Private);
    c.field<&ResourceCache::clearScheduled>("clearScheduled", srt::Private);
    c.method<&ResourceCache::ClearCache>("ClearCache");
}
void ResourceCache::KeepFromUnloading(KavelEngine::Object* copy)
{
    if (copy == nullptr)
        return;
    // The flag is OR-ed in so that flags already set on the copy survive.
    copy->set_hideFlags(static_cast<KavelEngine::HideFlags>(
        static_cast<int32_t>(copy->get_hideFlags()) | static_cast<int32_t>(KavelEngine::HideFlags::DontUnloadUnusedAsset)));
}
} // namespace kvgame
