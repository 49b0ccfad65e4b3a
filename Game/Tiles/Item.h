#pragma once

#include "ScriptAPI/Core/ScriptableObject.h"

#include <cstdint>

namespace kvgame
{
// Every item of the game. Scaffolding: the fields the controller's counting
// reads; the map tiles issue ("loot and the item database") completes it.
struct Item : KavelEngine::ScriptableObject
{
    KV_CLASS(Item);
    int32_t id; // the loot kind of a loot item
    int32_t level;
};

// An item that adds its amount to the stat of its kind. Scaffolding; the
// map tiles issue completes it.
struct Loot : Item
{
    KV_CLASS(Loot);
    int32_t amount;
};
} // namespace kvgame
