// The game a whole slot file is read into, for the slot-state fuzz target
// and its seed writer: a controller with the player, a world of two 4 x 4
// maps of plain tiles (kinds 0 and 3) made from one tile prefab, a gate (kind
// 7) on each map's edge, a lair (kind 5) and a key gate (kind 57) inside, the
// lair and the locations with their location sprites and the key gate with
// them and its key countdown, and the engine members a load calls, each kept to
// what the records need: one transform at the origin, a component standing
// in for its game object, copies of the prefab's tile, logs dropped. The top
// row holds a market (kind 53), a secret location (46), a treasure (47) and
// an item link (25), whose own records a save adds; the bottom row begins
// with a recurring location (62: its change year) and a countdown dwelling
// (61: the town's records, its counter and its years to the strike).
#pragma once

#include "Fuzz/GameSaveSlot/ItemRecordEngine.h"
#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Core/SceneNames.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/Lifespan.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Saves/SaveData.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/CountdownDwellingTile.h"
#include "Game/Tiles/SpecialLocations.h"
#include "Game/Tiles/YearTiles.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/World/KeyGateTile.h"
#include "Game/World/LairTile.h"
#include "Game/World/WorldLayout.h"
#include "ScriptAPI/Core/Transform.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

struct ColorRGBA;

namespace slot_state_fuzz
{
constexpr int32_t kMapSize = 4;

// One prefab per tile kind (a game object and its one tile), kept for the
// collector by the array the runtime roots through the last copy's holder.
struct Roots
{
    srt::Array<KavelEngine::GameObject*>* prefabs = nullptr;
    srt::Array<srt::Object*>* prefabTiles = nullptr;
    KavelEngine::Transform* transform = nullptr;
};
inline Roots& State()
{
    static Roots roots;
    return roots;
}
// The last copy of a prefab and its tile, as GetComponent answers them.
inline const void*& LastCopy()
{
    static const void* copy = nullptr;
    return copy;
}
inline srt::Object*& LastCopyTile()
{
    static srt::Object* tile = nullptr;
    return tile;
}
constexpr int32_t kKinds = 64;

inline ScriptingObject* Transform(ScriptingObject*)
{
    return kvapi::ToBinding(State().transform);
}
inline void GetVector(ScriptingObject*, Vector3f* value)
{
    std::memset(value, 0, sizeof(float) * 3);
}
inline void SetVector(ScriptingObject*, const Vector3f*) {}
inline void SetParent(ScriptingObject*, ScriptingObject*, bool) {}
inline ScriptingObject* Self(ScriptingObject* component)
{
    return component;
}
inline bool Active(ScriptingObject*)
{
    return true;
}
inline void SetActive(ScriptingObject*, bool) {}
inline void SetEnabled(ScriptingObject*, bool) {}
inline void SetName(ScriptingObject*, ScriptingObject*) {}
inline void Destroy(ScriptingObject*, float) {}
inline void LogException(ScriptingObject*, ScriptingObject*) {}
inline int32_t PrefInt(ScriptingObject*, int32_t defaultValue)
{
    return defaultValue;
}
// A tile's own parts, as its fields hold them (so the collector keeps them):
// the sprites of a lair, a location or a key gate and the key gate's
// countdown; no other component is there.
inline void TileComponent(ScriptingObject* self, ScriptingObject* type, void* oneFurther)
{
    const auto* klass = reinterpret_cast<const srt::Class*>(kvapi::FromBinding<srt::SystemType>(type)->_impl.value);
    auto* object = kvapi::FromBinding<srt::Object>(self);
    srt::Object* parts[2] = {};
    if (object != nullptr && srt::ObjectIsInstanceOf(object, srt::ClassOf<kvgame::LairTile>()))
        parts[0] = static_cast<kvgame::LairTile*>(object)->sprites;
    if (object != nullptr && srt::ObjectIsInstanceOf(object, srt::ClassOf<kvgame::LocationTile>()))
        parts[0] = static_cast<kvgame::LocationTile*>(object)->sprites;
    if (object != nullptr && srt::ObjectIsInstanceOf(object, srt::ClassOf<kvgame::KeyGateTile>()))
    {
        parts[0] = static_cast<kvgame::KeyGateTile*>(object)->sprites;
        parts[1] = static_cast<kvgame::KeyGateTile*>(object)->countdown;
    }
    srt::Object* found = nullptr;
    for (srt::Object* part : parts)
        if (found == nullptr && part != nullptr && srt::ClassIsSubclassOf(part->klass, klass))
            found = part;
    static_cast<srt::Object**>(oneFurther)[-1] = found;
}
inline int32_t PrefabKind(const void* object)
{
    for (int32_t kind = 0; kind < kKinds; ++kind)
        if (State().prefabs->data()[kind] != nullptr && kvapi::ToBinding(State().prefabs->data()[kind]) == object)
            return kind;
    return -1;
}
inline void PrefabComponent(ScriptingObject* self, ScriptingObject*, void* oneFurther)
{
    srt::Object* found = nullptr;
    if (const int32_t kind = PrefabKind(self); kind >= 0)
        found = State().prefabTiles->data()[kind];
    else if (self == LastCopy())
        found = LastCopyTile();
    static_cast<srt::Object**>(oneFurther)[-1] = found;
}
// The looks' part renderers: what each holds.
inline std::map<const void*, srt::Object*>& RendererSprites()
{
    static std::map<const void*, srt::Object*> sprites;
    return sprites;
}
inline std::map<const void*, KavelEngine::Color>& RendererColors()
{
    static std::map<const void*, KavelEngine::Color> colors;
    return colors;
}
inline void SetRendererSprite(ScriptingObject* renderer, ScriptingObject* sprite)
{
    RendererSprites()[renderer] = kvapi::FromBinding<srt::Object>(sprite);
}
inline ScriptingObject* GetRendererSprite(ScriptingObject* renderer)
{
    return kvapi::ToBinding(RendererSprites()[renderer]);
}
inline void SetRendererColor(ScriptingObject* renderer, const ColorRGBA* value)
{
    RendererColors()[renderer] = *reinterpret_cast<const KavelEngine::Color*>(value);
}
inline void GetRendererColor(ScriptingObject* renderer, ColorRGBA* value)
{
    *reinterpret_cast<KavelEngine::Color*>(value) = RendererColors()[renderer];
}
// The appearance library's content: three sprites for each part of the set
// and its five prefabs. The library keeps what it loads.
inline srt::Object* LooksResource(const std::string& path)
{
    namespace names = kvgame::names;
    if (path == names::kAppearanceSpriteSetPath)
    {
        auto* set = item_record_fuzz::NewLiveAsset<kvgame::AppearanceSpriteSet>("SpriteSet");
        for (int32_t part : kvgame::AppearanceSpriteSet::kParts)
        {
            auto* sprites = kvgame::AppearanceSpriteSet::Sprites::New(3);
            for (int32_t i = 0; i < 3; ++i)
                sprites->data()[i] = item_record_fuzz::NewLiveAsset<KavelEngine::Sprite>(
                    "human_" + std::to_string(part) + "_" + std::to_string(i));
            set->SetSprites(part, sprites);
        }
        return set;
    }
    for (const char* prefab : {names::kCharacterPrefabPath, names::kKindCharacterPrefabPath,
                               names::kPoweredCharacterPrefabPath, names::kFixedCharacterPrefabPath,
                               names::kKindSevenPrefabPath})
        if (path == prefab)
            return item_record_fuzz::NewLiveAsset<KavelEngine::GameObject>("Looks Prefab");
    return nullptr;
}
// The top row's kinds, left to right, and the bottom row's first two.
constexpr int32_t kTopRowKinds[kMapSize] = {53, 46, 47, 25};
constexpr int32_t kRecurringKind = 62;
constexpr int32_t kDwellingKind = 61;
inline kvgame::MapTile* NewPrefabTile(int32_t kind)
{
    switch (kind)
    {
    case 5:
        return item_record_fuzz::NewLiveAsset<kvgame::LairTile>("Lair");
    case 7:
        return item_record_fuzz::NewLiveAsset<kvgame::GateTile>("Gate");
    case 57:
        return item_record_fuzz::NewLiveAsset<kvgame::KeyGateTile>("Key Gate");
    case 53:
    {
        auto* market = item_record_fuzz::NewLiveAsset<kvgame::SpecialOfferTile>("Market");
        market->offerSprites = srt::Array<KavelEngine::Sprite*>::New(3);
        return market;
    }
    case 46:
        return item_record_fuzz::NewLiveAsset<kvgame::SecretLocation>("Secret");
    case kRecurringKind:
    {
        auto* recurring = item_record_fuzz::NewLiveAsset<kvgame::RecurringLocationTile>("Recurring");
        recurring->nextChangeYear = 5000;
        return recurring;
    }
    case kDwellingKind:
    {
        auto* dwelling = item_record_fuzz::NewLiveAsset<kvgame::CountdownDwellingTile>("Dwelling");
        dwelling->counter = 7;
        dwelling->turnsUntilStrike = 12;
        return dwelling;
    }
    case 47:
        return item_record_fuzz::NewLiveAsset<kvgame::TreasureLocation>("Treasure");
    case 25:
    {
        auto* link = item_record_fuzz::NewLiveAsset<kvgame::ItemLinkTile>("Link");
        link->itemId = 25;
        link->linkValue = 52;
        return link;
    }
    default:
        return item_record_fuzz::NewLiveAsset<kvgame::MapTile>("Tile");
    }
}
// The scene's objects of a type: the maps of the game being read, in their
// order, when maps are asked for; nothing else lies in this scene.
inline ScriptingObject* FindObjects(ScriptingObject* type)
{
    const auto* klass = reinterpret_cast<const srt::Class*>(kvapi::FromBinding<srt::SystemType>(type)->_impl.value);
    kvgame::MainGameController* game = kvgame::MainGameController::s_Instance;
    auto* world = game != nullptr ? static_cast<kvgame::WorldLayout*>(game->currentWorld) : nullptr;
    if (world == nullptr || world->maps == nullptr || !srt::ClassIsSubclassOf(srt::ClassOf<kvgame::WorldMap>(), klass))
        return nullptr;
    auto* found = srt::Array<kvapi::Ref<KavelEngine::Object>>::New(world->maps->Length());
    for (intptr_t i = 0; i < world->maps->Length(); ++i)
        found->data()[i] = world->maps->data()[i];
    return kvapi::ToBinding(found);
}
// Kinds 0 and 3 are plain tiles, kind 5 a lair (its spawn years, monster
// kind and level offset, its partner and boss links), kind 7 a gate, kind
// 57 a key gate (its partner link) and the
// top row's kinds their classes; no other kind has a prefab.
inline ScriptingObject* Load(ScriptingObject* path, ScriptingObject* type)
{
    const std::string text = srt::StringToUTF8(kvapi::FromBinding<srt::String>(path));
    if (srt::Object* looks = LooksResource(text))
        return kvapi::ToBinding(looks);
    if (text.rfind("Tiles/Kind", 0) != 0)
        return item_record_fuzz::FakeLoad(path, type);
    const int32_t kind = std::atoi(text.c_str() + 10);
    if (kind != 0 && kind != 3 && kind != 5 && kind != 7 && kind != 57 && kind != kRecurringKind && kind != kDwellingKind &&
        std::find(std::begin(kTopRowKinds), std::end(kTopRowKinds), kind) ==
                                                     std::end(kTopRowKinds))
        return nullptr;
    if (State().prefabs->data()[kind] == nullptr)
    {
        kvgame::MapTile* tile = NewPrefabTile(kind);
        tile->kind = kind;
        State().prefabTiles->data()[kind] = tile;
        State().prefabs->data()[kind] = item_record_fuzz::NewLiveAsset<KavelEngine::GameObject>("Prefab");
    }
    return kvapi::ToBinding(State().prefabs->data()[kind]);
}
inline ScriptingObject* Clone(ScriptingObject* original)
{
    const int32_t kind = PrefabKind(original);
    if (kind < 0)
        return item_record_fuzz::FakeClone(original);
    // The prefab's tile copied member by member, as the item prototypes are.
    srt::Object* copy =
        kvapi::FromBinding<srt::Object>(item_record_fuzz::FakeClone(kvapi::ToBinding(State().prefabTiles->data()[kind])));
    auto* clone = item_record_fuzz::NewLiveAsset<KavelEngine::GameObject>("Tile");
    LastCopy() = kvapi::ToBinding(clone);
    LastCopyTile() = copy;
    // Each copy has parts of its own.
    const auto ownSprites = [&](kvgame::MapTile* owner)
    {
        auto* sprites = item_record_fuzz::NewLiveAsset<kvgame::LocationSprites>("Sprites");
        sprites->owner = owner;
        return sprites;
    };
    if (kind == 5)
        static_cast<kvgame::LairTile*>(copy)->sprites = ownSprites(static_cast<kvgame::MapTile*>(copy));
    if (srt::ObjectIsInstanceOf(copy, srt::ClassOf<kvgame::LocationTile>()))
        static_cast<kvgame::LocationTile*>(copy)->sprites = ownSprites(static_cast<kvgame::MapTile*>(copy));
    if (kind == 57)
    {
        auto* gate = static_cast<kvgame::KeyGateTile*>(copy);
        gate->sprites = ownSprites(gate);
        auto* keys = item_record_fuzz::NewLiveAsset<kvgame::EquipmentCountdown>("Keys");
        keys->years = 5;
        keys->equipmentId = kvgame::KeyGateTile::kKeyId;
        keys->tile = gate;
        gate->countdown = keys;
    }
    return kvapi::ToBinding(clone);
}

inline bool Start()
{
    static const bool started = []
    {
        if (!item_record_fuzz::Start())
            return false;
        srt::RegisterInternalCall("KavelEngine.Component::get_transform", &Transform);
        srt::RegisterInternalCall("KavelEngine.GameObject::get_transform", &Transform);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position", &GetVector);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_position", &SetVector);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localPosition", &SetVector);
        srt::RegisterInternalCall("KavelEngine.Transform::SetParent", &SetParent);
        srt::RegisterInternalCall("KavelEngine.Component::get_gameObject", &Self);
        srt::RegisterInternalCall("KavelEngine.GameObject::get_activeSelf", &Active);
        srt::RegisterInternalCall("KavelEngine.GameObject::SetActive", &SetActive);
        srt::RegisterInternalCall("KavelEngine.Renderer::set_enabled", &SetEnabled);
        srt::RegisterInternalCall("KavelEngine.Object::set_name", &SetName);
        srt::RegisterInternalCall("KavelEngine.Object::Destroy", &Destroy);
        srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_LogException", &LogException);
        srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &TileComponent);
        srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentFastPath", &PrefabComponent);
        srt::RegisterInternalCall("KavelEngine.PlayerPrefs::GetInt", &PrefInt);
        srt::RegisterInternalCall("KavelEngine.Resources::Load", &Load);
        srt::RegisterInternalCall("KavelEngine.Object::FindObjectsOfType", &FindObjects);
        srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &Clone);
        srt::RegisterInternalCall("KavelEngine.SpriteRenderer::SetSprite_INTERNAL", &SetRendererSprite);
        srt::RegisterInternalCall("KavelEngine.SpriteRenderer::GetSprite_INTERNAL", &GetRendererSprite);
        srt::RegisterInternalCall("KavelEngine.SpriteRenderer::INTERNAL_set_color", &SetRendererColor);
        srt::RegisterInternalCall("KavelEngine.SpriteRenderer::INTERNAL_get_color", &GetRendererColor);
        State().prefabs = srt::Array<KavelEngine::GameObject*>::New(kKinds);
        State().prefabTiles = srt::Array<srt::Object*>::New(kKinds);
        State().transform = item_record_fuzz::NewLiveAsset<KavelEngine::Transform>("Transform");
        kvgame::TilePrefabCache::Clear();
        return true;
    }();
    return started;
}

template <class T> T* Alive(const char* name)
{
    return item_record_fuzz::NewLiveAsset<T>(name);
}

inline kvgame::WorldMap* NewMap(bool withTiles)
{
    auto* map = Alive<kvgame::WorldMap>("Map");
    map->width = kMapSize;
    map->height = kMapSize;
    map->tiles = srt::Array<kvgame::MapTile*>::New(kMapSize * kMapSize);
    if (!withTiles)
        return map;
    for (int32_t y = 0; y < kMapSize; ++y)
        for (int32_t x = 0; x < kMapSize; ++x)
            (void)map->CreateTileAt(y == kMapSize - 1   ? kTopRowKinds[x]
                                    : y == 0 && x == 0            ? kRecurringKind
                                    : y == 0 && x == 1            ? kDwellingKind
                                    : x == kMapSize - 1 && y == 1 ? 7
                                    : x == 2 && y == 2            ? 5
                                    : x == 1 && y == 2            ? 57
                                    : (x + y) % 3 == 0            ? 0
                                                                  : 3,
                                    x, y, false);
    // The market sells one piece for gold; the link holds its piece.
    auto* market = static_cast<kvgame::MarketTile*>(map->GetTile(0, kMapSize - 1));
    market->GetOffers()->Add(kvgame::ItemDatabase::CreateLoot(3, 2));
    market->GetPrices()->Add(kvgame::ItemDatabase::CreateLoot(5, 120));
    static_cast<kvgame::ItemLinkTile*>(map->GetTile(kMapSize - 1, kMapSize - 1))->RefreshItem();
    return map;
}

// A character as its prefab makes it: four empty slots, a lifespan of 30
// years from year 1 and a mover; with `looks`, the 28 part renderers too.
template <class T> T* NewCharacter(bool looks)
{
    auto* character = Alive<T>("Character");
    character->equipment = srt::Array<kvgame::Equipment*>::New(4);
    if (looks)
    {
        character->appearance = Alive<kvgame::CharacterAppearance>("Looks");
        character->appearance->renderers = kvgame::CharacterAppearance::RendererArray::New(28);
        for (int32_t part = 0; part < 28; ++part)
        {
            auto* renderer = Alive<KavelEngine::SpriteRenderer>("Part");
            // A new renderer holds nothing, whatever one at its address held before.
            RendererSprites().erase(kvapi::ToBinding(renderer));
            RendererColors().erase(kvapi::ToBinding(renderer));
            character->appearance->renderers->data()[part] = renderer;
        }
    }
    auto* lifespan = Alive<kvgame::Lifespan>("Lifespan");
    lifespan->birthYear = 1;
    lifespan->totalYears = 30;
    lifespan->maxTotalYears = 30;
    character->lifespan = lifespan;
    auto* mover = Alive<kvgame::CharacterMover>("Mover");
    mover->character = character;
    character->mover = mover;
    return character;
}
// The player: a character with its looks, kind 10 and the growing record's
// stage ages, as the player's wake-up makes them.
inline kvgame::PlayerCharacter* NewPlayer()
{
    auto* player = NewCharacter<kvgame::PlayerCharacter>(true);
    player->characterType = 10;
    player->stageAges = srt::Array<int32_t>::New(4);
    return player;
}

// A controller as the game scene makes it, with the player and a world of
// two maps; `withTiles` fills the maps as a game in progress.
inline kvgame::MainGameController* NewGame(bool withTiles)
{
    kvgame::HolidayCalendar::s_Holiday = 0;
    auto* controller = Alive<kvgame::MainGameController>("Controller");
    controller->turnQueues = kvapi::NewObject<srt::List<kvgame::TurnQueue*>>();
    controller->turnQueues->ctor();
    kvgame::MainGameController::s_Instance = controller;
    controller->year = 9;
    controller->generation = 2;
    auto* world = Alive<kvgame::WorldLayout>("World");
    world->worldWidth = 3;
    world->worldHeight = 3;
    world->world = srt::Array<kvgame::WorldMap*>::New(9);
    world->maps = srt::Array<kvgame::WorldMap*>::New(2);
    world->maps->data()[0] = NewMap(withTiles);
    world->maps->data()[1] = NewMap(withTiles);
    controller->currentWorld = world;
    controller->questManager = Alive<kvgame::QuestManager>("Quests");
    controller->hintManager = Alive<kvgame::HintManager>("Hints");
    // As after the manager's wake-up, in a fixed order instead of a shuffle.
    controller->hintManager->hintSequence = srt::Array<int32_t>::New(10);
    for (int32_t i = 0; i < 10; ++i)
        controller->hintManager->hintSequence->data()[i] = i + 1;
    controller->player = NewPlayer();
    return controller;
}
} // namespace slot_state_fuzz
