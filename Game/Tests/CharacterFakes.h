#pragma once

// Recording fakes of the engine members characters call (the animator by its
// scripting names, the director's time and stop, local scales, a game
// object's own active flag, key and button presses, behaviours' enabled
// flag), on top of the feedback fakes.
#include "Game/Tests/FeedbackFakes.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kvgame
{
struct Item;
}

namespace kvgame
{
struct AppearanceSpriteSet;
}

namespace game_test
{
struct CharacterEngine
{
    bool animatorInitialized = true;
    std::map<std::string, bool> animatorBools;
    std::vector<std::string> animatorCalls; // "bool walking=1", "trigger act"
    float stateLength = 2.0f;
    std::vector<double> directorTimes;
    int directorStops = 0;
    std::map<const void*, KavelEngine::Vector3> localScales; // others are (1, 1, 1)
    std::set<int32_t> keysDown;
    std::set<std::string> buttonsDown;
    std::map<const void*, bool> enabled;
    std::map<const void*, std::string> names; // set_name
};
extern CharacterEngine g_Characters;

// StartFeedbackTestEngine, then the character fakes (registered once), reset,
// with the item prototypes installed.
bool StartCharacterTestEngine();
// The items folder's prototypes: loot of kinds 1-6, every equipment id (named
// by its enumerator; categories 0, 1, 3, levels 0-3) and packs of types 1-4;
// `adjust` may change the list before it is installed. The database reloads.
void InstallItemPrototypes(const std::function<void(std::vector<kvgame::Item*>&)>& adjust = {});
} // namespace game_test

#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/Lifespan.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/WorldMap.h"

#include <cstdint>
#include <deque>

namespace game_test
{
// What the characters raised, in order: "started", "finished", "died",
// "turn", "loot", property names with their values ("Power=21").
extern std::vector<std::string> g_CharacterEvents;

// A tile of the tests: the items dropped on it are those of its pickups.
struct RecordingTile : kvgame::MapTile
{
    KV_CLASS(RecordingTile);
    srt::List<kvgame::Item*>* Dropped();
};
// A gate of the tests.
struct TestGate : kvgame::GateTile
{
    KV_CLASS(TestGate);
};
// A map that counts its reveals.
struct RecordingMap : kvgame::WorldMap
{
    KV_CLASS(RecordingMap);
    int32_t locationReveals;
    int32_t tileReveals;
    void RevealLocations_impl(bool) { ++locationReveals; }
    void RevealTile_impl(kvgame::GridCoord) { ++tileReveals; }
};

// A width x height map at the origin whose cells hold tiles of `kind`, each
// at its cell's world position; the fixture keeps the transforms.
struct TestWorld
{
    RecordingMap* map = nullptr;
    std::deque<FakeTransform> places;

    // `into` is a map of a subclass the test made; a recording map otherwise.
    void Build(int32_t width, int32_t height, int32_t kind = 0, RecordingMap* into = nullptr);
    RecordingTile* Tile(int32_t x, int32_t y);
    // Replaces the tile of a cell with a new one of class T.
    template <class T> T* Put(int32_t x, int32_t y, int32_t kind);
    KavelEngine::Transform* Place(const void* object, KavelEngine::Vector3 position);
};

// A character of class T as the prefab's parts make it: a lifespan of
// `years` from the current year, an appearance, four empty slots, a mover
// of class M, its own transform; standing on `tile` when given.
template <class T, class M = kvgame::CharacterMover>
T* NewCharacter(TestWorld& world, kvgame::MapTile* tile, int32_t years = 10);
void SetUpCharacter(kvgame::Character* character, kvgame::CharacterMover* mover, TestWorld& world,
                    kvgame::MapTile* tile, int32_t years);
// The fakes started and the events cleared, with a controller at `year` as
// the game's one controller; null when the engine did not start.
kvgame::MainGameController* StartCharacterGame(int32_t year);
// An appearance whose renderers are `parts` fake sprite renderers (their
// parts live as long as the test process).
kvgame::CharacterAppearance* NewTestAppearance(int32_t parts = 28);
// A sprite of its own (it equals no other) named `name`.
KavelEngine::Sprite* NewNamedSprite(const std::string& name);
// The appearance library's content: an empty sprite set and the five
// prefabs, each a character with its own looks, lifespan and slots; the
// library starts anew. Returns the set.
kvgame::AppearanceSpriteSet* InstallTestLooks();
// Listens to every event of the character.
void Listen(kvgame::Character* character);
kvgame::Equipment* NewEquipment(int32_t id);
// The localization reset to one English source holding these terms (key,
// text), chosen as the language; no terms leaves it empty.
void UseTerms(const std::vector<std::pair<std::string, std::string>>& terms);
kvgame::Loot* NewLoot(int32_t kind, int32_t amount);
// The bytes a save writes, and a reader over given bytes (kept in files
// under the test's temporary folder).
std::vector<uint8_t> Written(const std::function<void(srt::BinaryWriter*)>& save);
void ReadFrom(const std::vector<uint8_t>& bytes, const std::function<void(srt::BinaryReader*)>& load);

template <class T> T* TestWorld::Put(int32_t x, int32_t y, int32_t kind)
{
    T* tile = NewAlive<T>();
    tile->kind = kind;
    tile->worldMap = map;
    Place(tile, map->GridToWorld(x, y));
    (*map->tiles)[static_cast<intptr_t>(x) * map->height + y] = tile;
    return tile;
}

template <class T, class M> T* NewCharacter(TestWorld& world, kvgame::MapTile* tile, int32_t years)
{
    T* character = NewGameObject<T>();
    SetUpCharacter(character, NewGameObject<M>(), world, tile, years);
    return character;
}
} // namespace game_test
