#pragma once

#include "Game/World/GridCoord.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
struct Character;
struct DirectionArrows;
struct MapTile;

// Raised with the tile the player chose (none outside the map).
struct TileChosenHandler : srt::MulticastDelegate
{
    KV_CLASS(TileChosenHandler);
    void Invoke(MapTile* tile);
};

// Decides the tile a character stands on after its next step: the
// directions it may step in (0 stay, 1 left, 2 up, 3 right, 4 down) and the
// next tile.
struct CharacterMover : KavelEngine::MonoBehaviour
{
    KV_CLASS(CharacterMover);
    Character* character;
    srt::List<int32_t>* allowedDirections;
    MapTile* nextTile;

    // The overridable slots, in order.
    void Awake_impl();
    void Start_impl() {}
    void OnCharacterInitialized_impl() {}
    void PlanMove_impl(int32_t firstDirection, bool allowGates);
    bool CanMoveTo_impl(GridCoord cell);
    void BeforeStep_impl() {}
    void AfterStep_impl() {}
    void SaveState_impl(srt::BinaryWriter* writer);
    void LoadState_impl(srt::BinaryReader* reader, int32_t version);
    KV_VIRTUAL(void, Awake, (), ());
    KV_VIRTUAL(void, Start, (), ());
    KV_VIRTUAL(void, OnCharacterInitialized, (), ());
    KV_VIRTUAL(void, PlanMove, (int32_t firstDirection, bool allowGates), (firstDirection, allowGates));
    KV_VIRTUAL(bool, CanMoveTo, (GridCoord cell), (cell));
    KV_VIRTUAL(void, BeforeStep, (), ());
    KV_VIRTUAL(void, AfterStep, (), ());
    KV_VIRTUAL(void, SaveState, (srt::BinaryWriter * writer), (writer));
    KV_VIRTUAL(void, LoadState, (srt::BinaryReader * reader, int32_t version), (reader, version));

    MapTile* GetNextTile() { return nextTile; }
    void SetNextTile(MapTile* value) { nextTile = value; }
    bool CanMove(int32_t direction);
    GridCoord GetRandomStep();
    void PickLeastCrowdedNeighbour();

protected:
    // The tile of the character's map at a cell; none outside it.
    MapTile* TileAt(GridCoord cell);
};

// Heads for a destination cell, the closest allowed cell first with ties
// drawn at random, or wanders at random without one.
struct DestinationMover : CharacterMover
{
    KV_CLASS(DestinationMover);
    bool hasDestination;
    GridCoord destination;

    bool HasDestination() { return hasDestination; }
    void SetHasDestination(bool value) { hasDestination = value; }
    GridCoord GetDestination() { return destination; }
    void SetDestination(GridCoord value) { destination = value; }
    void PlanMove_impl(int32_t firstDirection, bool allowGates);
    void SaveState_impl(srt::BinaryWriter* writer);
    void LoadState_impl(srt::BinaryReader* reader, int32_t version);
};

// The player's mover: the player chooses the tile by a tap (through the
// controller) or by the arrow keys and the confirm button.
struct PlayerMover : CharacterMover
{
    KV_CLASS(PlayerMover);
    DirectionArrows* arrows;
    TileChosenHandler* DestinationChosen;

    void Awake_impl();
    void PlanMove_impl(int32_t firstDirection, bool allowGates);
    void AddDestinationChosenHandler(TileChosenHandler* handler);
    void RemoveDestinationChosenHandler(TileChosenHandler* handler);
    void ChooseTile(GridCoord cell);
    void Update();
};

// Roams between the tiles of one kind on its character's map: every few
// turns it jumps to a random one of them.
struct TileKindWanderer : DestinationMover
{
    KV_CLASS(TileKindWanderer);
    srt::List<MapTile*>* targets;
    Character* player;
    int32_t targetKind;
    int32_t moveInterval;
    int32_t turnsLeft;

    void OnCharacterInitialized_impl();
    void Start_impl();
    void PlanMove_impl(int32_t firstDirection, bool allowGates);
    void SaveState_impl(srt::BinaryWriter* writer);
    void LoadState_impl(srt::BinaryReader* reader, int32_t version);
    srt::List<MapTile*>* FindTargets(int32_t kind);
    void RefreshTargets() { targets = FindTargets(targetKind); }
    // True right after the start and right after each jump.
    bool IsCountdownFull() { return turnsLeft == moveInterval; }
};
} // namespace kvgame
