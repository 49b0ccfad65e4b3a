#pragma once

// The fakes the tiles, items and quests add on top of the character fakes:
// script assets constructed as the engine makes them.
#include "Game/Tests/CharacterFakes.h"

#include <map>
#include <string>
#include <vector>

namespace game_test
{
struct TileEngine
{
};
extern TileEngine g_Tiles;

// StartCharacterTestEngine, then the tile fakes (registered once).
bool StartTileTestEngine();

// A closed fog over the map: a cell per tile, each with its cover (piece 0)
// active and its four edges inactive, their flags kept by the fake engine.
void GiveClosedFog(kvgame::WorldMap* map);

// Runs a routine's own steps to its end (at most 100); the waits it yielded:
// "frame", a wait's seconds ("0.3") or "handle".
std::vector<std::string> RunRoutine(srt::Object* routine);

// A script asset of class T with its constructor run, as CreateInstance
// makes it.
template <class T> T* NewAsset()
{
    return NewGameObject<T>();
}
} // namespace game_test
