#include "Game/Util/ResourceCache.h"

#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"

namespace kvgame
{
namespace
{
constexpr char16_t kSubAssetOpen = u'[';
constexpr char16_t kSubAssetClose = u']';
constexpr float kClearDelay = 0.1f;
} // namespace

void ResourceCache::ClearCache()
{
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
    if (stored != nullptr && stored->m_NativePtr.value == 0)
        return false;
    found = stored;
    return true;
}

KavelEngine::Object* ResourceCache::LoadUncached(srt::String* path, const srt::Class* klass)
{
    const int32_t length = path->length;
    const char16_t* chars = path->chars();
    if (chars[length - 1] == kSubAssetClose)
    {
        int32_t open = length - 1;
        while (open >= 0 && chars[open] != kSubAssetOpen)
            --open;
        if (open >= 0)
        {
            srt::String* asset = srt::StringFromUTF16(chars, static_cast<size_t>(open));
            srt::String* name = srt::StringFromUTF16(chars + open + 1, static_cast<size_t>(length - open - 2));
            srt::Array<kvapi::Ref<KavelEngine::Object>>* all =
                KavelEngine::Resources::LoadAll(asset, kvapi::TypeObjectOf(klass));
            if (all == nullptr)
                return nullptr;
            for (int32_t i = 0; i < all->Length(); ++i)
            {
                kvapi::Ref<KavelEngine::Object> candidate = all->data()[i];
                if (candidate != nullptr && srt::ObjectEquals(candidate->get_name(), name))
                    return candidate.object();
            }
            return nullptr;
        }
    }
    return KavelEngine::Resources::Load(path, kvapi::TypeObjectOf(klass)).object();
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
} // namespace kvgame
