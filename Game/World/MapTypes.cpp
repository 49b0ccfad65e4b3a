// The map types' recipes. Each runs after the base pass and only on a fresh
// map: a map restored from a save keeps what it had.
#include "Game/World/MapTypes.h"

#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Core/MainGameController.h"
#include "Game/Quests/Quest.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tutorial/Tutorial.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldGeneration.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Random.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kvgame
{
using KavelEngine::Ref;

namespace
{
// Tests through the engine reference's own null comparison instead of the raw pointer, so the
// recipes judge a missing object by the same rule as code that holds a Ref.
template <class T> bool RecipeAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}

// A null quest is dropped silently, which lets callers hand over a factory result or a tile's
// quest without testing it first. Duplicates are not filtered out here, so a quest shared by
// several tiles has to be added once by its recipe.
void AddMapQuest(WorldMap* map, Quest* quest)
{
    if (RecipeAlive(quest))
        srt::Checked(map->quests)->Add(quest);
}

// Pairs are (kind, count) and are placed in the order written. The lists of placed tiles are
// discarded, so a recipe that still needs its tiles calls PlaceTilesOfKind itself and keeps the
// result.
void PlaceKinds(WorldMap* map, std::initializer_list<std::pair<int32_t, int32_t>> kinds)
{
    for (const auto& [kind, count] : kinds)
        (void)map->PlaceTilesOfKind(kind, count);
}

// The recipes' quests: Q1 started, the ones places share, and Q7, the kill
// quest on the map's rival.
constexpr int32_t kQuestQ1 = 10, kQuestQ2 = 7, kQuestQ3 = 12, kQuestQ5 = 2, kQuestQ6 = 3;

// The quest is marked as started before it enters the map's list, so it is not listed in an
// unstarted state. If the factory yields nothing, the map simply goes without it.
void AddStartedQuest(WorldMap* map, int32_t code)
{
    Quest* quest = GenerationServices::MakeQuest(code, map);
    if (!RecipeAlive(quest))
        return;
    quest->SetStarted(true);
    AddMapQuest(map, quest);
}

// Reads the rival from the map, so SpawnRival must have run before this. Without a live rival no
// kill quest is added.
void AddRivalKillQuest(WorldMap* map, int32_t extra)
{
    Character* rival = map->GetRival();
    if (RecipeAlive(rival))
        AddMapQuest(map, GenerationServices::MakeKillQuest(rival, map->GetLevel(), extra));
}
} // namespace

// Base pass first, then places, quests and the rival. The isLoaded test has to follow the base
// call, because a restored map still needs that pass but must not get a second set of places and
// quests.
void OuterMap::Generate_impl()
{
    WorldMap::Generate_impl();
    if (isLoaded)
        return;
    AddMapQuest(this, GenerationServices::MakeQuest(10, this));
    (void)PlaceNumberedQuestTiles(2);
    PlaceKinds(this, {{57, 2}, {29, 2}, {20, 2}, {56, 8}});
    (void)PlaceSharedQuestTiles(6);
    PlaceKinds(this, {{28, 1}, {45, 2}, {21, 1}});
    // Draws one entry from the locations, and marks it special if it is a town. The upper bound is
    // the list's count: with 3 locations the index is 0, 1 or 2. A draw that hits another type of
    // location is not repeated, so the map may end up with no town marked here. The count test
    // keeps an empty list from being indexed.
    if (locationTiles != nullptr && locationTiles->get_Count() > 0)
    {
        MapTile* drawn = locationTiles->get_Item(KavelEngine::Random::RandomRangeInt(0, locationTiles->get_Count()));
        if (RecipeAlive(drawn) && srt::ObjectIsInstanceOf(drawn, srt::ClassOf<TownTile>()))
            static_cast<TownTile*>(drawn)->SetSpecial(true);
    }
    // The quest is taken from the placed tile itself, not made here, so it can be listed only when
    // the one requested tile found a place.
    srt::List<MapTile*>* renown = PlaceTilesOfKind(23, 1);
    if (renown->get_Count() == 1)
        AddMapQuest(this, renown->get_Item(0)->GetQuest());
    AddMapQuest(this, GenerationServices::MakeQuest(2, this));
    // The rival must exist before the next line, which passes it to the kill quest as its target.
    SpawnRival();
    AddMapQuest(this, GenerationServices::MakeKillQuest(GetRival(), level, 500));
}

void RivalHuntMap::Generate_impl()
{
    WorldMap::Generate_impl();
    if (isLoaded)
        return;
    AddMapQuest(this, GenerationServices::MakeQuest(10, this));
    // Kept for the end of the recipe, where one of these tiles becomes the rival's position.
    srt::List<MapTile*>* field = PlaceTilesOfKind(56, 28);
    srt::List<MapTile*>* places = PlaceTilesOfKind(33, 2);
    // Every place gets a quest of its own from a separate factory call. The loop runs over what
    // was really placed, so one placed tile out of two gives one quest.
    for (int32_t i = 0; i < places->get_Count(); ++i)
    {
        MapTile* place = places->get_Item(i);
        place->SetQuest(GenerationServices::MakeQuest(12, this));
        AddMapQuest(this, place->GetQuest());
    }
    PlaceKinds(this, {{28, 2}, {53, 1}, {12, 1}});
    (void)PlaceNumberedQuestTiles(2);
    SpawnRival();
    Character* rival = GetRival();
    // With no field tile placed, the rival stays on the cell that SpawnRival gave it.
    if (field->get_Count() > 0 && RecipeAlive(rival))
    {
        // Standing on the new tile takes the rival off the cell SpawnRival chose.
        MapTile* spot = field->get_Item(KavelEngine::Random::RandomRangeInt(0, field->get_Count()));
        spot->AddOccupant(rival, true, true);
    }
    AddMapQuest(this, GenerationServices::MakeKillQuest(rival, level, 750));
    SpawnCharacters(1);
}

void WorldMapB::Generate_impl()
{
    WorldMap::Generate_impl();
    if (isLoaded)
        return;
    AddMapQuest(this, GenerationServices::MakeQuest(10, this));
    (void)PlaceSharedQuestTiles(6);
    (void)PlaceNumberedQuestTiles(2);
    PlaceKinds(this, {{43, 2}, {21, 2}, {45, 2}, {56, 6}, {16, 4}});
    srt::List<MapTile*>* lone = PlaceTilesOfKind(49, 1);
    // The quest is made only once its tile exists. The same object goes on the tile and into the
    // map's list, so progress made through one is seen through the other.
    if (lone->get_Count() == 1)
    {
        Quest* quest = GenerationServices::MakeQuest(16, this);
        lone->get_Item(0)->SetQuest(quest);
        AddMapQuest(this, quest);
    }
    (void)PlaceTilesOfKind(46, 1);
    AddMapQuest(this, GenerationServices::MakeQuest(4, this));
    (void)PlaceTilesOfKind(28, 1);
}

void WorldMapLayoutA::Generate_impl()
{
    WorldMap::Generate_impl();
    if (isLoaded)
        return;
    AddStartedQuest(this, kQuestQ1);
    (void)PlaceNumberedQuestTiles(1);
    PlaceKinds(this, {{53, 1}, {45, 1}, {21, 3}, {41, 8}});
    // These places share a single quest object, unlike the places of RivalHuntMap. It is set on
    // each tile but added to the map's list once, after the loop; with 8 tiles placed, that is 8
    // references and one entry.
    srt::List<MapTile*>* shared = PlaceTilesOfKind(43, 8);
    Quest* q2 = GenerationServices::MakeQuest(kQuestQ2, this);
    for (int32_t i = 0; i < shared->get_Count(); ++i)
        shared->get_Item(i)->SetQuest(q2);
    AddMapQuest(this, q2);
    PlaceKinds(this, {{28, 1}, {29, 1}});
    srt::List<MapTile*>* lone = PlaceTilesOfKind(33, 1);
    if (lone->get_Count() == 1)
    {
        lone->get_Item(0)->SetQuest(GenerationServices::MakeQuest(kQuestQ3, this));
        AddMapQuest(this, lone->get_Item(0)->GetQuest());
    }
    (void)PlaceTilesOfKind(24, 1);
    AddMapQuest(this, GenerationServices::MakeQuest(kQuestQ5, this));
    (void)PlaceTilesOfKind(56, 4);
    SpawnRival();
    // The rival starts on one of the shared places, never on a free cell.
    Character* rival = GetRival();
    if (shared->get_Count() > 0 && RecipeAlive(rival))
        shared->get_Item(KavelEngine::Random::RandomRangeInt(0, shared->get_Count()))->AddOccupant(rival, true, true);
    AddRivalKillQuest(this, 500);
}

// The one layout here that starts no opening quest. Its kill quest passes 0 as the extra amount,
// against 500 in layout A.
void WorldMapLayoutB::Generate_impl()
{
    WorldMap::Generate_impl();
    if (isLoaded)
        return;
    (void)PlaceSharedQuestTiles(8);
    (void)PlaceNumberedQuestTiles(3);
    PlaceKinds(this, {{43, 1}, {21, 2}, {56, 6}, {45, 2}});
    AddMapQuest(this, GenerationServices::MakeQuest(kQuestQ6, this));
    SpawnRival();
    AddRivalKillQuest(this, 0);
}

void WorldMapLayoutC::Generate_impl()
{
    // Set before the base pass so that the pass already runs with it, and before the isLoaded test
    // so that a restored map has it too.
    singleStart = true;
    WorldMap::Generate_impl();
    if (isLoaded)
        return;
    AddStartedQuest(this, kQuestQ1);
    PlaceKinds(this, {{41, 6}, {28, 3}, {36, 1}, {43, 1}, {21, 2}, {55, 2}, {56, 9}, {45, 1}});
    SpawnCharacters(3);
}

void TutorialMap::Awake()
{
    // The base version runs first, so the value set below is the one that stands.
    WorldMap::Awake();
    hasTilePair = false;
}

// The order matters: scene tiles claim their cells, then the base pass runs, then the characters
// and quests found in the scene join the map. The tile array is fetched once and used for all
// three tile loops, so tiles added by the base pass are not visited by the later ones.
void TutorialMap::Generate_impl()
{
    srt::Array<Ref<MapTile>>* placed = GetComponentsInChildren<MapTile>(true);
    const intptr_t tileCount = placed != nullptr ? placed->Length() : 0;
    for (intptr_t i = 0; i < tileCount; ++i)
    {
        MapTile* tile = (*placed)[i].object();
        if (!RecipeAlive(tile))
            continue;
        // The cell comes from where the tile lies in the scene, so moving the tile there moves it
        // on the grid.
        PlaceTile(tile, WorldToGrid(tile->get_transform()->get_position()), true);
        if (IsLocationEntry(tile))
            srt::Checked(locationTiles)->Add(tile);
    }
    if (RecipeAlive(border))
        (void)border->Decorate();
    WorldMap::Generate_impl();
    // A town keeps its residents below its own object: they are the town's,
    // not characters of the scene.
    std::vector<Character*> residents;
    for (intptr_t i = 0; i < tileCount; ++i)
        if (MapTile* tile = (*placed)[i].object(); RecipeAlive(tile) && srt::ObjectIsInstanceOf(tile, srt::ClassOf<TownTile>()))
            if (srt::List<Character*>* held = static_cast<TownTile*>(tile)->GetCandidates())
                for (int32_t k = 0; k < held->get_Count(); ++k)
                    residents.push_back(held->get_Item(k));
    srt::Array<Ref<Character>>* people = GetComponentsInChildren<Character>(true);
    const intptr_t peopleCount = people != nullptr ? people->Length() : 0;
    for (intptr_t i = 0; i < peopleCount; ++i)
    {
        Character* character = (*people)[i].object();
        // The child search also finds the towns' residents, since it descends through the tiles.
        // Adding them here would turn them into characters walking the map.
        if (!RecipeAlive(character) || std::find(residents.begin(), residents.end(), character) != residents.end())
            continue;
        AppearanceLibrary::RandomizeAppearance(character, 1);
        AddCharacter(character, true);
        CharacterMover* mover = character->GetMover();
        // A character with a DestinationMover is given its own current cell as destination, so it
        // has nowhere else to go: one standing on cell (4, 2) is sent to (4, 2).
        if (RecipeAlive(mover) && srt::ObjectIsInstanceOf(mover, srt::ClassOf<DestinationMover>()))
        {
            auto* stay = static_cast<DestinationMover*>(mover);
            stay->SetHasDestination(true);
            stay->SetDestination(WorldToGrid(character->get_transform()->get_position()));
        }
    }
    for (intptr_t i = 0; i < tileCount; ++i)
    {
        MapTile* tile = (*placed)[i].object();
        if (RecipeAlive(tile) && RecipeAlive(tile->GetQuest()))
            AddMapQuest(this, tile->GetQuest());
    }
}

// The tutorial's start map puts the player at the world's start marker
// before its chapter begins, and resets the player at its first turn: the
// player starts the tutorial with a fresh life, and the chapter's pointer,
// which listens to the reset, joins the HUD.
void TutorialMap::Begin_impl()
{
    WorldMap::Begin_impl();
    // The manager is looked up on the root of the hierarchy. A map without one, or one that is not
    // the manager's start map, skips both the marker and the reset but still enables its chapter.
    Ref<TutorialMapManager> world = get_transform()->get_root()->GetComponent<TutorialMapManager>();
    const bool start = world != nullptr && world->GetStartMap() == this;
    if (start)
        world->PlacePlayerAtMarker();
    if (Ref<Tutorial> chapter = GetComponent<Tutorial>(); chapter != nullptr)
        chapter->set_enabled(true);
    if (start)
        (void)StartCoroutine(ResetPlayerWhenItActs());
}

// Polls once a frame until the player may act. The controller is fetched again on each pass, so if
// it disappears during the wait the routine ends without a reset.
srt::Enumerator TutorialMap::ResetPlayerWhenItActs()
{
    for (;;)
    {
        MainGameController* game = MainGameController::GetInstance();
        if (Ref<MainGameController>(game) == nullptr)
            co_return;
        if (game->CanPlayerAct())
            break;
        co_yield nullptr;
    }
    // Looked up after the wait instead of being carried across it, as the manager may have gone in
    // the meantime.
    if (Ref<TutorialMapManager> world = get_transform()->get_root()->GetComponent<TutorialMapManager>())
        world->ResetPlayer();
}
} // namespace kvgame
