/*
 * Loads tile prefabs by kind number, keeps them in one shared static array and answers questions
 * about a kind from its prefab, without placing a tile. CreateTile and the getters all go through
 * GetPrefab, so even a simple query can trigger a load. Clear drops the array, and the next
 * GetPrefab call makes a new one.
 */
#include "Game/Tiles/TilePrefabCache.h"

#include "Game/Core/SceneNames.h"

#include "Game/Tiles/MapTile.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Diagnostics/Debug.h"

#include <string>

namespace kvgame
{
namespace
{
template <class T> T* PrefabPart(KavelEngine::GameObject* prefab)
{
    // The comparison through Ref also catches a prefab that has been unloaded although its pointer
    // is not null. The component gets the same test, so callers need only a plain null check.
    if (kvapi::Ref<KavelEngine::GameObject>(prefab) == nullptr)
        return nullptr;
    T* part = static_cast<T*>(prefab->GetComponent<T>().object());
    return kvapi::Ref<T>(part) != nullptr ? part : nullptr;
}
} // namespace

srt::String* TilePrefabCache::PathOf(int32_t kind)
{
    // Kind 12 gives the prefix followed by 12, with no padding.
    return srt::StringNew((names::kTileKindPrefabPrefix + std::to_string(kind)).c_str());
}

KavelEngine::GameObject* TilePrefabCache::GetPrefab(int32_t kind)
{
    // Kinds outside 0 to 63 are still loaded but never stored: 63 uses the last slot, while 64
    // goes to the resources on each call.
    const bool cacheable = kind >= 0 && kind < kKindCount;
    // A prefab unloaded with an earlier scene (the unused-asset collection
    // after a scene change) is loaded again.
    if (cacheable && s_Prefabs != nullptr)
        if (KavelEngine::GameObject* cached = s_Prefabs->data()[kind];
            kvapi::Ref<KavelEngine::GameObject>(cached) != nullptr)
            return cached;
    if (s_Prefabs == nullptr)
        s_Prefabs = kvapi::NewArray<KavelEngine::GameObject*>(kKindCount);
    srt::String* path = PathOf(kind);
    auto* prefab = static_cast<KavelEngine::GameObject*>(
        KavelEngine::Resources::Load<KavelEngine::GameObject>(path).object());
    if (kvapi::Ref<KavelEngine::GameObject>(prefab) == nullptr)
    {
        // A miss is not kept: the resource may be there on a later call.
        const std::string text = "No tile prefab at " + srt::StringToUTF8(path);
        KavelEngine::Debug::LogWarning(srt::StringNew(text.c_str()));
        return nullptr;
    }
    if (cacheable)
        s_Prefabs->data()[kind] = prefab;
    return prefab;
}

MapTile* TilePrefabCache::CreateTile(int32_t kind)
{
    // A missing prefab falls back to kind 0. If that is missing too the result is null, so callers
    // must be ready for no tile at all.
    KavelEngine::GameObject* prefab = GetPrefab(kind);
    if (prefab == nullptr)
    {
        KavelEngine::Debug::LogWarning(srt::StringNew("A tile of the plain kind stands in for a missing prefab"));
        prefab = GetPrefab(0);
    }
    if (prefab == nullptr)
        return nullptr;
    // A copy that instantiation could not make is none.
    auto* copy = static_cast<KavelEngine::GameObject*>(KavelEngine::Object::Instantiate(prefab).object());
    if (copy == nullptr)
        return nullptr;
    auto* tile = static_cast<MapTile*>(copy->GetComponent<MapTile>().object());
    return kvapi::Ref<MapTile>(tile) != nullptr ? tile : nullptr;
}

srt::String* TilePrefabCache::GetName(int32_t kind)
{
    MapTile* tile = PrefabPart<MapTile>(GetPrefab(kind));
    return tile != nullptr ? tile->GetName() : nullptr;
}

srt::String* TilePrefabCache::GetDescription(int32_t kind)
{
    MapTile* tile = PrefabPart<MapTile>(GetPrefab(kind));
    return tile != nullptr ? tile->GetDescription() : nullptr;
}

KavelEngine::Sprite* TilePrefabCache::GetSprite(int32_t kind)
{
    auto* renderer = PrefabPart<KavelEngine::SpriteRenderer>(GetPrefab(kind));
    return renderer != nullptr ? renderer->get_sprite().object() : nullptr;
}

int32_t TilePrefabCache::GetSettingValue(int32_t kind)
{
    // Without the settings component the result is 0, which a caller cannot tell from a stored 0.
    TileSettings* settings = PrefabPart<TileSettings>(GetPrefab(kind));
    return settings != nullptr ? settings->value : 0;
}

int32_t TilePrefabCache::GetSettingFlag(int32_t kind)
{
    // The fallback here is 1, not 0 as in GetSettingValue.
    TileSettings* settings = PrefabPart<TileSettings>(GetPrefab(kind));
    return settings != nullptr ? settings->flag : 1;
}

bool TilePrefabCache::IsLocation(int32_t kind)
{
    // The class alone is not enough: a LocationTile whose required power is 0 gives false.
    MapTile* tile = PrefabPart<MapTile>(GetPrefab(kind));
    if (tile == nullptr || !srt::ObjectIsInstanceOf(tile, srt::ClassOf<LocationTile>()))
        return false;
    return static_cast<LocationTile*>(tile)->GetRequiredPower() > 0;
}
} // namespace kvgame
