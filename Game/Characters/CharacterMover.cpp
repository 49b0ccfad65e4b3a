/*
 * Chooses the tile a character stands on after its next step and keeps it in nextTile. The base
 * plan collects the enterable directions in allowedDirections, and the move checks and the random
 * step answer from that list, so a plan has to come first. On top of it one mover heads for a
 * destination, another refreshes the player's arrows and waits for input, and the wanderer skips
 * the base plan and jumps between tiles of one kind on a countdown. Saving and loading call the
 * base class first, so a class's own fields follow those of its base in the stream.
 */
#include "Game/Characters/CharacterMover.h"

#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Util/DirectionArrows.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Platform/Input.h"

#include <limits>

namespace kvgame
{
void TileChosenHandler::Invoke(MapTile* tile)
{
    KavelEngine::EventAction<MapTile*>::InvokeAll(this, tile);
}

void CharacterMover::Awake_impl()
{
    character = static_cast<Character*>(GetComponent<Character>().object());
}

MapTile* CharacterMover::TileAt(GridCoord cell)
{
    WorldMap* map = srt::Checked(srt::Checked(character)->GetWorldMap());
    // The bounds test comes before the lookup, so a step over the map's edge gives null, which the
    // planning loops skip.
    return map->IsInBounds(cell) ? map->GetTileAt(cell) : nullptr;
}

// Directions from `firstDirection` to 4 whose tile admits the character;
// gates only when allowed.
void CharacterMover::PlanMove_impl(int32_t firstDirection, bool allowGates)
{
    // Each plan starts a new list, so directions that were open from the previous position do not
    // linger.
    allowedDirections = kvapi::NewObject<srt::List<int32_t>>();
    const GridCoord here = srt::Checked(character)->GetGridPosition();
    // Starting at 0 lets the character's own cell count as a choice, while starting at 1 leaves
    // only the four neighbours.
    for (int32_t d = firstDirection; d <= 4; ++d)
    {
        MapTile* tile = TileAt(GridCoord::Step(here, d));
        if (tile == nullptr)
            continue;
        // Gates are ruled out before the tile is asked, so a gate that would admit the character
        // is still left out.
        if (!allowGates && srt::ObjectIsInstanceOf(tile, srt::ClassOf<GateTile>()))
            continue;
        if (tile->CanBeEnteredBy(character))
            allowedDirections->Add(d);
    }
}

bool CharacterMover::CanMove(int32_t direction)
{
    return srt::Checked(allowedDirections)->Contains(direction);
}

bool CharacterMover::CanMoveTo_impl(GridCoord cell)
{
    // The offset from the current cell is turned into a direction, and a cell that matches none is
    // refused. The answer then comes from the last plan, not from a new look at the tiles.
    int32_t direction = 0;
    if (!GridCoord::TryGetDirection(GridCoord::op_Subtraction(cell, character->GetGridPosition()), direction))
        return false;
    return CanMove(direction);
}

GridCoord CharacterMover::GetRandomStep()
{
    const int32_t count = srt::Checked(allowedDirections)->get_Count();
    // With nothing allowed the direction is 0, so the step stays on the current cell and no draw
    // is made from an empty list.
    const int32_t direction =
        count == 0 ? 0 : allowedDirections->get_Item(KavelEngine::Random::Range(0, count));
    return GridCoord::Step(character->GetGridPosition(), direction);
}

void CharacterMover::PickLeastCrowdedNeighbour()
{
    // Planning from 1 leaves the own tile out of the comparison, and gates are refused. This
    // replaces the directions of any earlier plan.
    PlanMove(1, false);
    if (allowedDirections->get_Count() == 0)
    {
        // Boxed in on all sides, the character stays where it is.
        nextTile = character->GetTile();
        return;
    }
    const GridCoord here = character->GetGridPosition();
    auto* candidates = kvapi::NewObject<srt::List<MapTile*>>();
    int32_t best = std::numeric_limits<int32_t>::max();
    for (int32_t i = 0; i < allowedDirections->get_Count(); ++i)
    {
        MapTile* tile = TileAt(GridCoord::Step(here, allowedDirections->get_Item(i)));
        const int32_t crowd = tile->GetOccupants()->get_Count();
        // A smaller crowd discards the tiles gathered so far, and the test below then adds the new
        // one. Crowds of 2, 1, 1 and 3 leave the second and third tile, and one of them is drawn.
        // The starting value of best lets the first tile in, so the draw has a candidate.
        if (crowd < best)
        {
            candidates->Clear();
            best = crowd;
        }
        if (crowd == best)
            candidates->Add(tile);
    }
    nextTile = candidates->get_Item(KavelEngine::Random::Range(0, candidates->get_Count()));
}

void CharacterMover::SaveState_impl(srt::BinaryWriter* writer)
{
    // The flag tells LoadState whether two floats follow. The tile is stored as its world position
    // and looked up again from that.
    writer->Write(nextTile != nullptr);
    if (nextTile == nullptr)
        return;
    const KavelEngine::Vector3 at = nextTile->get_transform()->get_position();
    writer->Write(at.x);
    writer->Write(at.y);
}

// A position on no tile of the world gives no next tile.
void CharacterMover::LoadState_impl(srt::BinaryReader* reader, int32_t)
{
    nextTile = nullptr;
    if (!reader->ReadBoolean())
        return;
    // Both floats are consumed before the world is looked up, so the stream stays aligned even
    // when there is no game or map manager.
    const float x = reader->ReadSingle();
    const float y = reader->ReadSingle();
    MainGameController* game = MainGameController::GetInstance();
    WorldMapManager* world = game != nullptr ? game->GetWorldMapManager() : nullptr;
    nextTile = world != nullptr ? world->GetTileAtPosition(x, y) : nullptr;
}

// --- DestinationMover -------------------------------------------------------

void DestinationMover::PlanMove_impl(int32_t firstDirection, bool allowGates)
{
    // The base plan must run first, since GetRandomStep below draws from the list it fills.
    CharacterMover::PlanMove_impl(firstDirection, allowGates);
    const GridCoord here = srt::Checked(character)->GetGridPosition();
    if (!hasDestination)
    {
        nextTile = TileAt(GetRandomStep());
        return;
    }
    auto* candidates = kvapi::NewObject<srt::List<GridCoord>>();
    float best = std::numeric_limits<float>::max();
    for (int32_t d = firstDirection; d <= 4; ++d)
    {
        const GridCoord cell = GridCoord::Step(here, d);
        MapTile* tile = TileAt(cell);
        if (tile == nullptr || !tile->CanBeEnteredBy(character))
            continue;
        const int32_t dx = cell.x - destination.x;
        const int32_t dy = cell.y - destination.y;
        // The squared distance orders cells just as the real one does, without a root. For
        // destination (5,6), cells (5,5) and (4,6) both give 1 and tie, while (4,5) gives 2. Small
        // whole numbers are exact in a float, so the equality test for ties is dependable.
        const float distance = static_cast<float>(dx * dx + dy * dy);
        if (distance < best)
        {
            candidates->Clear();
            best = distance;
        }
        if (distance == best)
            candidates->Add(cell);
    }
    if (candidates->get_Count() > 0)
        nextTile = TileAt(candidates->get_Item(KavelEngine::Random::Range(0, candidates->get_Count())));
}

void DestinationMover::SaveState_impl(srt::BinaryWriter* writer)
{
    CharacterMover::SaveState_impl(writer);
    writer->Write(hasDestination);
    // Each coordinate takes one byte, so only 0 to 255 survives a save. They are written even
    // without a destination, which keeps this part at a fixed length.
    writer->Write(static_cast<uint8_t>(destination.x));
    writer->Write(static_cast<uint8_t>(destination.y));
}

// A destination on an empty cell, or off the map, is dropped.
void DestinationMover::LoadState_impl(srt::BinaryReader* reader, int32_t version)
{
    CharacterMover::LoadState_impl(reader, version);
    hasDestination = reader->ReadBoolean();
    // The coordinates are read whatever the flag says, because SaveState always writes them.
    const int32_t x = reader->ReadByte();
    const int32_t y = reader->ReadByte();
    destination = GridCoord{x, y};
    if (!hasDestination)
        return;
    WorldMap* map = srt::Checked(srt::Checked(character)->GetWorldMap());
    MapTile* target = map->IsInBounds(destination) ? map->GetTileAt(destination) : nullptr;
    // Only the flag is cleared. The next plan then wanders at random, and the stored coordinates
    // are not used.
    if (target == nullptr || target->kind == 0)
        hasDestination = false;
}

// --- PlayerMover ------------------------------------------------------------

void PlayerMover::Awake_impl()
{
    CharacterMover::Awake_impl();
    arrows = static_cast<DirectionArrows*>(GetComponentInChildren<DirectionArrows>().object());
}

void PlayerMover::PlanMove_impl(int32_t firstDirection, bool allowGates)
{
    CharacterMover::PlanMove_impl(firstDirection, allowGates);
    // Refreshed after the base plan, when the new directions are already in place.
    srt::Checked(arrows)->Refresh();
}

void PlayerMover::AddDestinationChosenHandler(TileChosenHandler* handler)
{
    CombineHandler(DestinationChosen, handler);
}
void PlayerMover::RemoveDestinationChosenHandler(TileChosenHandler* handler)
{
    RemoveHandler(DestinationChosen, handler);
}

void PlayerMover::ChooseTile(GridCoord cell)
{
    // The cell is taken as given, without asking CanMove. Outside the map nextTile becomes null,
    // and the handlers receive that null.
    nextTile = TileAt(cell);
    if (DestinationChosen != nullptr)
        DestinationChosen->Invoke(nextTile);
}

// Left before up before right before down, the confirm button alone for
// the own tile; a blocked choice does nothing.
void PlayerMover::Update()
{
    using KavelEngine::Input;
    const bool confirm = Input::GetButtonDown(srt::StringNew(names::kConfirmButton));
    const bool left = Input::GetKeyDownInt(276);
    const bool up = Input::GetKeyDownInt(273);
    const bool right = Input::GetKeyDownInt(275);
    const bool down = Input::GetKeyDownInt(274);
    if (!confirm && !left && !up && !right && !down)
        return;
    // Left with down gives 1, and confirm with up gives 2, so confirm only counts when no arrow is
    // pressed.
    const int32_t direction = left ? 1 : up ? 2 : right ? 3 : down ? 4 : 0;
    // Direction 0 passes only if the last plan started at 0 and the own tile admitted the
    // character.
    if (!CanMove(direction))
        return;
    nextTile = TileAt(GridCoord::Step(character->GetGridPosition(), direction));
    if (DestinationChosen != nullptr)
        DestinationChosen->Invoke(nextTile);
}

// ---- Tile-kind wanderers ----------------------------------------------------

void TileKindWanderer::OnCharacterInitialized_impl()
{
    DestinationMover::OnCharacterInitialized_impl();
    if (MainGameController* game = MainGameController::GetInstance())
        player = game->GetPlayerCharacter();
}

void TileKindWanderer::Start_impl()
{
    DestinationMover::Start_impl();
    RefreshTargets();
    turnsLeft = moveInterval;
}

srt::List<MapTile*>* TileKindWanderer::FindTargets(int32_t kind)
{
    // Without a character or a map the result is null, which PlanMove_impl treats like an empty
    // list.
    WorldMap* map = kvapi::Ref<Character>(character) != nullptr ? character->GetWorldMap() : nullptr;
    return kvapi::Ref<WorldMap>(map) != nullptr ? map->GetTilesOfKind(kind) : nullptr;
}

// Stays until the countdown runs out, then jumps to a random target. With
// no target to jump to it keeps its destination and counts down again.
void TileKindWanderer::PlanMove_impl(int32_t, bool)
{
    // Staying is the default that a jump overrides below. The base plan is not run, so
    // allowedDirections is not renewed here.
    SetNextTile(kvapi::Ref<Character>(character) != nullptr ? character->GetTile() : nullptr);
    // With a moveInterval of 3, the plans see 3, 2 and 1: the first two stay and the third jumps,
    // after which the count is 3 again. An interval of 1 or less jumps on every plan.
    if (turnsLeft-- > 1)
        return;
    const int32_t count = targets != nullptr ? targets->get_Count() : 0;
    if (count > 0)
    {
        MapTile* target = targets->get_Item(KavelEngine::Random::RandomRangeInt(0, count));
        if (kvapi::Ref<MapTile>(target) != nullptr)
            SetDestination(target->GetGridPosition());
    }
    turnsLeft = moveInterval;
    // The tile is taken from the destination, not from the draw, so if the drawn tile is gone the
    // character goes to its earlier destination.
    if (count > 0)
        SetNextTile(TileAt(destination));
}

void TileKindWanderer::SaveState_impl(srt::BinaryWriter* writer)
{
    DestinationMover::SaveState_impl(writer);
    writer->Write(turnsLeft);
}

void TileKindWanderer::LoadState_impl(srt::BinaryReader* reader, int32_t version)
{
    // The target list is not part of the save, so it is built again from the map.
    RefreshTargets();
    DestinationMover::LoadState_impl(reader, version);
    turnsLeft = reader->ReadInt32();
}
} // namespace kvgame
