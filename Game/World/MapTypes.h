#pragma once

#include "Game/World/WorldMap.h"

namespace kvgame
{
// The outer map: towns, quest places, the town of renown, a rival with a
// kill quest.
struct OuterMap : WorldMap
{
    KV_CLASS(OuterMap);
    void Generate_impl();
};

// A large field of kind 56 with the rival set down on it.
struct RivalHuntMap : WorldMap
{
    KV_CLASS(RivalHuntMap);
    void Generate_impl();
};

// Shared and numbered quest places and its own three quests.
struct WorldMapB : WorldMap
{
    KV_CLASS(WorldMapB);
    void Generate_impl();
};
} // namespace kvgame
