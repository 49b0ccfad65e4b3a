/*
 * Gives two kinds of mover a goal on the map, drawn at random from the target tiles of the
 * character's map. In a turn step a mover checks or picks its destination, acts if the character
 * already stands on it, and then leaves the move itself to DestinationMover::PlanMove_impl. The
 * tile seeker reveals and highlights the tile it reaches, drops its destination and raises
 * Arrived. The neighbour drainer heads for an enterable cell beside a target and drains years
 * there, with lastDrainYear holding it to one drain a year. The functions at the end describe the
 * types to the script runtime.
 */
#include "Game/Characters/SeekingMovers.h"

#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/SpecialLocations.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/TileSupport.h"
#include "Game/Util/GenericHelpers.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Random.h"

#include <vector>

namespace kvgame
{
using tile_support::Alive;

void MoverHandler::Invoke(CharacterMover* mover)
{
    KavelEngine::EventAction<CharacterMover*>::InvokeAll(this, mover);
}

namespace
{
// The map's target tiles, column after column (in a list of tiles: a list
// of the target class is no type of the image).
srt::List<MapTile*>* TargetsOf(WorldMap* map)
{
    // A new list for each call, so a mover can keep the result in its own field without sharing it
    // with another mover.
    auto* targets = kvapi::NewObject<srt::List<MapTile*>>();
    targets->ctor();
    srt::Array<MapTile*>* tiles = srt::Checked(srt::Checked(map)->tiles);
    // Entries that fail Alive are dropped before their class is looked at.
    for (int32_t i = 0; i < tiles->Length(); ++i)
        if (MapTile* tile = tiles->data()[i]; Alive(tile) && srt::ObjectIsInstanceOf(tile, srt::ClassOf<SeekerTarget>()))
            targets->Add(tile);
    return targets;
}
// The cast is unchecked. It holds for lists made by TargetsOf, which adds nothing but SeekerTarget
// instances.
SeekerTarget* TargetAt(srt::List<MapTile*>* targets, int32_t index)
{
    return static_cast<SeekerTarget*>(targets->get_Item(index));
}

// Gives 0 without a live controller. NeighbourDrainerMover::Arrive then drains nothing, as long as
// lastDrainYear is 0 or more.
int32_t CurrentYear()
{
    MainGameController* game = MainGameController::GetInstance();
    return Alive(game) ? game->GetYear() : 0;
}
} // namespace

// ---- Tile seeker --------------------------------------------------------------------------------

void TileSeekerMover::AddArrivedHandler(MoverHandler* handler)
{
    CombineHandler(Arrived, handler);
}
void TileSeekerMover::RemoveArrivedHandler(MoverHandler* handler)
{
    RemoveHandler(Arrived, handler);
}

// Looks at the list kept from the last PickTarget, not at the map as it is now. Before the first
// pick the list is null and the answer is false.
bool TileSeekerMover::AnyTargetFlagged()
{
    for (int32_t i = 0; targets != nullptr && i < targets->get_Count(); ++i)
        if (SeekerTarget* target = TargetAt(targets, i); Alive(target) && target->GetFlag())
            return true;
    return false;
}

// Also refreshes targets, the list AnyTargetFlagged reads. With no target on the map the goal is
// the character's own cell, which HasArrived accepts within the same step.
GridCoord TileSeekerMover::PickTarget()
{
    Character* self = srt::Checked(character);
    targets = TargetsOf(self->GetWorldMap());
    if (targets->get_Count() == 0)
        return self->GetGridPosition();
    // Relies on the integer Range leaving out its upper bound: with 3 targets the index is 0, 1 or
    // 2.
    return targets->get_Item(KavelEngine::Random::Range(0, targets->get_Count()))->GetGridPosition();
}

// A flagged target comes before everything else: the goal is dropped and the base plans the move
// with the caller's arguments. Otherwise a missing goal is picked first and arrival is tested
// after that.
void TileSeekerMover::TakeTurnStep(int32_t firstDirection, bool allowGates)
{
    if (AnyTargetFlagged())
    {
        SetHasDestination(false);
        DestinationMover::PlanMove_impl(firstDirection, allowGates);
        return;
    }
    if (!HasDestination())
    {
        SetDestination(PickTarget());
        SetHasDestination(true);
    }
    // Tested before the move, so a cell reached by the last move is handled at the start of this
    // step. Arrive clears the destination, and the planning below runs without one unless an
    // Arrived handler has set a new goal.
    if (HasArrived())
        Arrive();
    DestinationMover::PlanMove_impl(1, true);
}

bool TileSeekerMover::HasArrived()
{
    return HasDestination() && Alive(character) && GridCoord::op_Equality(character->GetGridPosition(), GetDestination());
}

void TileSeekerMover::Arrive()
{
    get_gameObject()->SetActive(true);
    OnArrive();
}

// The steps guard themselves one by one: without a live map nothing is revealed and without a live
// tile nothing is highlighted, but the trigger, the sound and the Arrived event still follow.
void TileSeekerMover::OnArrive()
{
    Character* self = srt::Checked(character);
    if (WorldMap* map = self->GetWorldMap(); Alive(map))
        map->RevealTile(self->GetGridPosition());
    MapTile* tile = self->GetTile();
    if (Alive(tile))
        tile->Highlight(srt::StringNew(kArrivalPopup), 1, 1.5f);
    self->SetAnimatorTriggerB();
    SoundPlayer::PlayClip(kArrivalClip, 1.0f, 1.0f);
    // The class check makes the cast below valid. A location without live sprites stays as it was.
    if (Alive(tile) && srt::ObjectIsInstanceOf(tile, srt::ClassOf<LocationTile>()))
    {
        auto* location = static_cast<LocationTile*>(tile);
        if (Alive(location->sprites))
            location->SetUnlocked(true);
    }
    // Cleared before the event is raised, so that a destination set by a handler is kept. The
    // other way round it would be lost at once.
    SetHasDestination(false);
    if (Arrived != nullptr)
        Arrived->Invoke(this);
}

// ---- Neighbour drainer --------------------------------------------------------------------------

void NeighbourDrainerMover::AddArrivedHandler(MoverHandler* handler)
{
    CombineHandler(Arrived, handler);
}
void NeighbourDrainerMover::RemoveArrivedHandler(MoverHandler* handler)
{
    RemoveHandler(Arrived, handler);
}

// Writes the character's own cell first, so the output holds a position even when the result is
// false. One target is drawn and its neighbours alone are tried, so false can also mean that this
// target is closed in while another is not. The next turn step then searches again.
bool NeighbourDrainerMover::FindTarget(GridCoord* cell)
{
    Character* self = srt::Checked(character);
    *cell = self->GetGridPosition();
    WorldMap* map = self->GetWorldMap();
    targets = TargetsOf(map);
    if (targets->get_Count() == 0)
        return false;
    SeekerTarget* target = TargetAt(targets, KavelEngine::Random::Range(0, targets->get_Count()));
    if (!Alive(target))
        return false;
    srt::List<MapTile*>* around = map->GetNeighbourTiles(target);
    std::vector<MapTile*> open;
    for (int32_t i = 0; i < around->get_Count(); ++i)
    {
        MapTile* tile = around->get_Item(i);
        // Walkable: a cell the character may stand on.
        if (Alive(tile) && !srt::ObjectIsInstanceOf(tile, srt::ClassOf<LocationTile>()) && tile->CanBeEnteredBy(self))
            open.push_back(tile);
    }
    if (open.empty())
        return false;
    *cell = open[static_cast<size_t>(KavelEngine::Random::Range(0, static_cast<int32_t>(open.size())))]
                ->GetGridPosition();
    return true;
}

void NeighbourDrainerMover::TakeTurnStep(int32_t firstDirection, bool allowGates)
{
    WorldMap* map = Alive(character) ? character->GetWorldMap() : nullptr;
    MapTile* goal = Alive(map) ? map->GetTileAt(GetDestination()) : nullptr;
    // A goal is kept while it passes the tests FindTarget puts to a candidate: live, no location
    // tile, enterable by this character. The two places have to agree, or a cell accepted there
    // would be thrown away here at the next step.
    if (!HasDestination() || !Alive(goal) || srt::ObjectIsInstanceOf(goal, srt::ClassOf<LocationTile>()) ||
        !goal->CanBeEnteredBy(character))
    {
        GridCoord cell{};
        const bool found = FindTarget(&cell);
        if (found)
            SetDestination(cell);
        // Follows the result of the search, so a failed one also drops the old goal.
        SetHasDestination(found);
    }
    if (HasArrived())
        Arrive();
    DestinationMover::PlanMove_impl(firstDirection, allowGates);
}

bool NeighbourDrainerMover::HasArrived()
{
    return HasDestination() && Alive(character) && GridCoord::op_Equality(character->GetGridPosition(), GetDestination());
}

// Keeps the destination after draining, so the character can drain again from the same cell once
// the year has moved on.
void NeighbourDrainerMover::Arrive()
{
    const int32_t year = CurrentYear();
    // With lastDrainYear at 12, a call in year 12 returns here and one in year 13 goes on.
    if (lastDrainYear >= year || !HasArrived())
        return;
    // Stored before the drain, so a further call during DrainYearsAtTile already stops at the test
    // above.
    lastDrainYear = year;
    get_gameObject()->SetActive(true);
    character->DrainYearsAtTile();
}

// Starting from the current year rules out a drain in the year of the set-up: a character set up
// in year 7 drains in year 8 at the earliest.
void NeighbourDrainerMover::OnCharacterInitialized_impl()
{
    DestinationMover::OnCharacterInitialized_impl();
    lastDrainYear = CurrentYear();
}

void MoverHandler::RegisterClass(srt::ClassBuilder<MoverHandler>& c)
{
    RegisterHandlerClass(c);
}

void TileSeekerMover::RegisterClass(srt::ClassBuilder<TileSeekerMover>& c)
{
    c.extends<DestinationMover>();
    // Working state, not saved data: PickTarget fills the list anew.
    c.field<&TileSeekerMover::targets>("targets", srt::Private | srt::NotSerialized);
    c.field<&TileSeekerMover::Arrived>("Arrived", srt::Private | srt::NotSerialized);
    c.method<&TileSeekerMover::AddArrivedHandler>("AddArrivedHandler");
    c.method<&TileSeekerMover::RemoveArrivedHandler>("RemoveArrivedHandler");
    c.method<&TileSeekerMover::AnyTargetFlagged>("AnyTargetFlagged");
    c.method<&TileSeekerMover::PickTarget>("PickTarget");
    c.virtual_method<&TileSeekerMover::PlanMove_impl>("PlanMove");
    c.method<&TileSeekerMover::HasArrived>("HasArrived");
    c.method<&TileSeekerMover::Arrive>("Arrive");
    c.method<&TileSeekerMover::OnArrive>("OnArrive");
}

void NeighbourDrainerMover::RegisterClass(srt::ClassBuilder<NeighbourDrainerMover>& c)
{
    c.extends<DestinationMover>();
    c.field<&NeighbourDrainerMover::lastDrainYear>("lastDrainYear", srt::Private);
    c.field<&NeighbourDrainerMover::targets>("targets", srt::Private | srt::NotSerialized);
    c.field<&NeighbourDrainerMover::Arrived>("Arrived", srt::Private | srt::NotSerialized);
    c.method<&NeighbourDrainerMover::AddArrivedHandler>("AddArrivedHandler");
    c.method<&NeighbourDrainerMover::RemoveArrivedHandler>("RemoveArrivedHandler");
    c.virtual_method<&NeighbourDrainerMover::PlanMove_impl>("PlanMove");
    c.virtual_method<&NeighbourDrainerMover::OnCharacterInitialized_impl>("OnCharacterInitialized");
    c.method<&NeighbourDrainerMover::HasArrived>("HasArrived");
    c.method<&NeighbourDrainerMover::Arrive>("Arrive");
}

void RegisterSeekingMoverTypes(srt::ImageBuilder& image)
{
    image.add<MoverHandler>("", "MoverHandler");
    image.add<TileSeekerMover>("", "TileSeekerMover");
    image.add<NeighbourDrainerMover>("", "NeighbourDrainerMover");
}
} // namespace kvgame
