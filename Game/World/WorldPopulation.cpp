// A map's characters, its world turns and its reveals.
#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Core/MainGameController.h"
#include "Game/Quests/Quest.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Core/Transform.h"

namespace kvgame
{
namespace
{
template <class T> bool PopulationAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}

// Binds a one-parameter method of the map by its name, so renaming OnCharacterDied or
// OnCharacterStepFinished means changing the strings below as well.
CharacterHandler* MapHandler(WorldMap* map, const char* method)
{
    return static_cast<CharacterHandler*>(srt::DelegateNew(
        srt::ClassOf<CharacterHandler>(), map,
        srt::ClassGetMethodByName(srt::ClassOf<WorldMap>(), method, 1, srt::kLookupInstanceOnly)));
}

// The list is made at its first use, so the methods below can work on it without a null test.
srt::List<Character*>* MapCharacters(WorldMap* map)
{
    if (map->characters == nullptr)
    {
        map->characters = kvapi::NewObject<srt::List<Character*>>();
        map->characters->ctor();
    }
    return map->characters;
}

// Made once and kept, so that adding and removing hand over the same delegate.
CharacterHandler* DiedHandler(WorldMap* map)
{
    if (map->diedHandler == nullptr)
        map->diedHandler = MapHandler(map, "OnCharacterDied");
    return map->diedHandler;
}

CharacterHandler* StepHandler(WorldMap* map)
{
    if (map->stepFinishedHandler == nullptr)
        map->stepFinishedHandler = MapHandler(map, "OnCharacterStepFinished");
    return map->stepFinishedHandler;
}
} // namespace

// A character without a tile takes a detour: AddCharacterAt puts it on the tile under its position
// and calls back here, where the second entry registers it. This relies on AddOccupant giving the
// character its tile; otherwise the two methods would keep calling each other.
void WorldMap::AddCharacter(Character* character, bool initialize)
{
    if (!PopulationAlive(srt::Checked(character)->GetTile()))
    {
        const GridCoord cell = WorldToGrid(character->get_transform()->get_position());
        AddCharacterAt(character, cell.x, cell.y, initialize, true);
        return;
    }
    srt::List<Character*>* roster = MapCharacters(this);
    // A character already on the roster is left alone. A second pass would add the died handler
    // twice and count a monster twice.
    if (roster->Contains(character))
        return;
    roster->Add(character);
    character->get_transform()->SetParent(get_transform().object(), true);
    character->AddDiedHandler(DiedHandler(this));
    if (character->IsMonster())
        ++monsterCount;
    if (initialize)
        character->EnsureInitialized();
}

void WorldMap::AddCharacterAt(Character* character, int32_t x, int32_t y, bool moveToTile, bool initialize)
{
    MapTile* tile = GetTile(x, y);
    // Without a tile at the cell, or with the cell off the map, the character is neither placed
    // nor registered.
    if (!PopulationAlive(tile))
        return;
    // The tile comes first, so that AddCharacter finds the character placed and goes straight to
    // the roster.
    tile->AddOccupant(character, moveToTile, true);
    AddCharacter(character, initialize);
}

void WorldMap::RemoveCharacter(Character* character)
{
    srt::List<Character*>* roster = MapCharacters(this);
    const int32_t index = roster->IndexOf(character);
    // A character that is not on the roster changes nothing, so a repeated removal does no harm to
    // the counts.
    if (index < 0)
        return;
    srt::Checked(character)->RemoveDiedHandler(DiedHandler(this));
    if (character->IsMonster() && PopulationAlive(character->GetMover()) &&
        srt::ObjectIsInstanceOf(character->GetMover(), srt::ClassOf<DestinationMover>()))
        --monsterCount;
    roster->RemoveAt(index);
}

// Takes the dead character off its tile and then off the roster. Its tile is asked for first,
// while the character still stands on it, and one without a tile goes straight to the roster step.
void WorldMap::OnCharacterDied(Character* character)
{
    if (MapTile* tile = srt::Checked(character)->GetTile(); PopulationAlive(tile))
        tile->RemoveOccupant(character);
    RemoveCharacter(character);
}

// A static pointer shared by the maps, so replacing it changes where SpawnCharacters gets its
// characters on all of them. A null pointer makes it spawn none.
WorldMap::FixedCharacterMaker WorldMap::s_FixedCharacterMaker = &AppearanceLibrary::CreateFixedCharacter;

// Fixed characters may share a cell: the cell stays free for the next.
void WorldMap::SpawnCharacters(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        Character* character = s_FixedCharacterMaker != nullptr ? s_FixedCharacterMaker() : nullptr;
        if (!PopulationAlive(character) || freeCells == nullptr || freeCells->get_Count() == 0)
            return;
        // The count was tested just above, so there is at least one cell to draw from.
        const GridCoord cell = freeCells->get_Item(KavelEngine::Random::Range(0, freeCells->get_Count()));
        AddCharacterAt(character, cell.x, cell.y, true, true);
    }
}

// A loaded tile's occupant by its saved kind: the character factory's kinds
// with a random look, and kind 11, the map's own character from its skin.
Character* MakeSavedOccupant(int32_t kind, MapTile* tile)
{
    // The same number that CreatePlayer gives its character as a type. A tile that belongs to no
    // map yields no occupant.
    if (kind == 11)
    {
        WorldMap* map = PopulationAlive(tile) ? tile->GetWorldMap() : nullptr;
        return PopulationAlive(map) ? map->CreatePlayer() : nullptr;
    }
    return Character::CreateCharacter(kind, 0);
}

// Instantiates the skin's player prefab and makes its character this map's player. A missing skin
// or prefab gives null and leaves the current player in place.
Character* WorldMap::CreatePlayer()
{
    if (!PopulationAlive(townSkin) || !PopulationAlive(townSkin->playerPrefab))
        return nullptr;
    kvapi::Ref<KavelEngine::GameObject> made =
        kvapi::GenericCast<KavelEngine::GameObject>(KavelEngine::Object::Instantiate(townSkin->playerPrefab));
    if (made == nullptr)
        return nullptr;
    // Stored before the test, so a prefab without a character component leaves the map with no
    // player.
    player = made->GetComponent<Character>().object();
    if (PopulationAlive(player))
        player->SetCharacterType(11);
    return player;
}

void WorldMap::StartTurns()
{
    srt::List<Character*>* roster = MapCharacters(this);
    const int32_t count = roster->get_Count();
    // The whole roster is counted before the first step, because a step that finishes inside the
    // loop already lowers the counter.
    pendingTurns = count;
    if (count <= 0)
    {
        // Nobody would report on an empty map, and the manager's count of pending maps would never
        // reach zero.
        if (onTurnsFinished != nullptr)
            onTurnsFinished->Invoke();
        return;
    }
    // A turn may end the character's life and shorten the roster.
    for (int32_t i = 0; i < count && i < roster->get_Count(); ++i)
    {
        Character* character = roster->get_Item(i);
        // Attached before the step, or a step that finishes inside the call would go unnoticed.
        character->AddStepFinishedHandler(StepHandler(this));
        character->TakeStep();
    }
}

void WorldMap::OnCharacterStepFinished(Character* character)
{
    // The handler serves one step. Left attached, it would be joined by another next round and one
    // step would be counted twice.
    srt::Checked(character)->RemoveStepFinishedHandler(StepHandler(this));
    // The exact comparison with zero lets the event fire at the report that brings the counter
    // down to it. With two characters the counter goes 1, 0.
    if (--pendingTurns == 0 && onTurnsFinished != nullptr)
        onTurnsFinished->Invoke();
}

// Asks the mover of each character on the roster to plan. One without a mover is named in the log
// and the loop goes on.
void WorldMap::PlanMoves()
{
    srt::List<Character*>* roster = MapCharacters(this);
    for (int32_t i = 0; i < roster->get_Count(); ++i)
    {
        Character* character = roster->get_Item(i);
        if (PopulationAlive(character->GetMover()))
            character->GetMover()->PlanMove(0, true);
        else
            KavelEngine::Debug::Log(srt::StringOps::Concat(
                srt::StringOps::Concat(srt::StringNew("The character "), character->GetName()),
                srt::StringNew(" has no mover and stays.")));
    }
}

// Column after column, each from below.
void WorldMap::RunTileTurns()
{
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            if (MapTile* tile = GetTile(x, y); PopulationAlive(tile))
                tile->OnMapBuilt();
    // Comes after the loop, so locations are revealed when the tiles of the whole map have had
    // their turn.
    RevealLocations(false);
}

void WorldMap::RandomizeTileSprites()
{
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            if (MapTile* tile = GetTile(x, y); PopulationAlive(tile))
                tile->RandomizeSprite();
}

void WorldMap::RevealTile_impl(GridCoord cell)
{
    // Cells off the map are dropped quietly, which lets RevealAround ignore the edges. Around
    // corner (0, 0) of a map of at least 2 by 2, four of the nine cells pass.
    if (!IsInBounds(cell))
        return;
    if (MapTile* tile = GetTileAt(cell); PopulationAlive(tile))
    {
        // The tile is made visible before it is told, so OnRevealed runs on a tile already shown.
        tile->SetVisible(true);
        tile->OnRevealed();
    }
    // The fog lifts for a cell without a tile too.
    if (PopulationAlive(fog))
        fog->SetRevealed(cell, true);
}

// Row after row from below, each row from the left.
void WorldMap::RevealAround(GridCoord cell)
{
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            RevealTile(GridCoord{cell.x + dx, cell.y + dy});
}

// Unforced, the locations show if the player character is on this map and carries equipment 76.
// With force they show on any map, whether or not there is a player.
void WorldMap::RevealLocations_impl(bool force)
{
    MainGameController* game = MainGameController::GetInstance();
    Character* player = PopulationAlive(game) ? game->GetPlayerCharacter() : nullptr;
    if (PopulationAlive(player) && player->GetWorldMap() == this)
    {
        if (!force && !player->HasEquipment(76))
            return;
    }
    else if (!force)
        return;
    if (locationTiles == nullptr)
        return;
    // Goes through RevealTile, so the fog lifts and OnRevealed runs for these tiles as for others.
    for (int32_t i = 0; i < locationTiles->get_Count(); ++i)
        if (MapTile* tile = locationTiles->get_Item(i); PopulationAlive(tile))
            RevealTile(tile->GetGridPosition());
}

// Also uses RevealTile, so this triggers OnRevealed on each tile and does more than uncover the
// picture.
void WorldMap::RevealAll()
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            RevealTile(GridCoord{x, y});
}

// Sets visibility and fog back directly, and no tile is notified, unlike in a reveal.
void WorldMap::HideAll()
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            if (MapTile* tile = GetTile(x, y); PopulationAlive(tile))
                tile->SetVisible(false);
            if (PopulationAlive(fog))
                fog->SetRevealed(GridCoord{x, y}, false);
        }
}

void WorldMap::Begin_impl()
{
    KavelEngine::Debug::Log(srt::StringNew("Play begins on a map."));
    SetStarted(true);
    // Of the map's quests, those of type 13 are started here; the others keep their state.
    if (quests != nullptr)
        for (int32_t i = 0; i < quests->get_Count(); ++i)
        {
            Quest* quest = quests->get_Item(i);
            if (PopulationAlive(quest) && quest->questType == 13)
                quest->SetStarted(true);
        }
    // Unforced, so it shows nothing unless the player is already on this map with the needed
    // equipment.
    RevealLocations(false);
}
} // namespace kvgame
