#pragma once

// Movers that give a character a goal on the map: a target tile to reach,
// or a free cell beside one from which it drains years once a year.
#include "Game/Characters/CharacterMover.h"

namespace kvgame
{
struct TreasureLocation;
struct CharacterMover;

// Raised with the mover when its character has reached its goal.
struct MoverHandler : srt::MulticastDelegate
{
    KV_CLASS(MoverHandler);
    void Invoke(CharacterMover* mover);
};

// The tile class both movers head for; its flag tells a seeker to stop.
using SeekerTarget = TreasureLocation;

// Walks to a random target tile and, on arrival, uncovers and marks it.
struct TileSeekerMover : DestinationMover
{
    KV_CLASS(TileSeekerMover);
    // The popup the reached tile shows.
    static constexpr const char* kArrivalPopup = "Found";
    static constexpr int32_t kArrivalClip = 46;
    srt::List<MapTile*>* targets;
    MoverHandler* Arrived;

    void AddArrivedHandler(MoverHandler* handler);
    void RemoveArrivedHandler(MoverHandler* handler);
    bool AnyTargetFlagged();
    GridCoord PickTarget();
    void TakeTurnStep(int32_t firstDirection, bool allowGates);
    void PlanMove_impl(int32_t firstDirection, bool allowGates) { TakeTurnStep(firstDirection, allowGates); }
    bool HasArrived();
    void Arrive();
    void OnArrive();
};

// Walks to a walkable cell beside a random target tile and drains years
// there, at most once per game year.
struct NeighbourDrainerMover : DestinationMover
{
    KV_CLASS(NeighbourDrainerMover);
    int32_t lastDrainYear;
    srt::List<MapTile*>* targets;
    MoverHandler* Arrived;

    void AddArrivedHandler(MoverHandler* handler);
    void RemoveArrivedHandler(MoverHandler* handler);
    bool FindTarget(GridCoord* cell);
    void TakeTurnStep(int32_t firstDirection, bool allowGates);
    void PlanMove_impl(int32_t firstDirection, bool allowGates) { TakeTurnStep(firstDirection, allowGates); }
    bool HasArrived();
    void Arrive();
    // The set-up: the year of the last drain is the current one.
    void OnCharacterInitialized_impl();
    void Setup() { OnCharacterInitialized_impl(); }
};

void RegisterSeekingMoverTypes(srt::ImageBuilder& image);
} // namespace kvgame
