#pragma once

// What the player's routines and the special places share: the hand-over of
// an item through the loot presenter and the timed wait of a routine.
#include "Platform/ScriptRuntime/Corlib.h"

namespace KavelEngine
{
struct MonoBehaviour;
}

namespace kvgame
{
struct Item;

// Hands an item to the player through the presenter's fly-in, started on
// `owner` when the presenter gives a bare routine; a presenter without the
// fly-in hands the item over at once. The presentation to wait for, or none.
srt::Object* GiveLootToPlayer(KavelEngine::MonoBehaviour* owner, Item* item);
// A wait of `seconds` of scaled time for a routine to yield.
srt::Object* SecondsWait(float seconds);
} // namespace kvgame
