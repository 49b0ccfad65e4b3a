#pragma once

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace kvgame
{
struct MapTile;

// Two int32 settings a tile prefab may carry.
struct TileSettings : KavelEngine::MonoBehaviour
{
    KV_CLASS(TileSettings);
    int32_t value;
    int32_t flag;
};

// The tile prefab of each kind, loaded once, and what a kind's prefab says
// without placing a tile.
struct TilePrefabCache : srt::Object
{
    KV_CLASS(TilePrefabCache);
    static constexpr int32_t kKindCount = 64;
    static inline srt::Array<KavelEngine::GameObject*>* s_Prefabs = nullptr;

    static KavelEngine::GameObject* GetPrefab(int32_t kind);
    static MapTile* CreateTile(int32_t kind);
    static srt::String* GetName(int32_t kind);
    static srt::String* GetDescription(int32_t kind);
    static KavelEngine::Sprite* GetSprite(int32_t kind);
    static int32_t GetSettingValue(int32_t kind);
    static int32_t GetSettingFlag(int32_t kind);
    static bool IsLocation(int32_t kind);
    static void Clear() { s_Prefabs = nullptr; }
    // The resource path of a kind's prefab.
    static srt::String* PathOf(int32_t kind);
};
} // namespace kvgame
