#pragma once

#include "Platform/ScriptRuntime/Enumerator.h"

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

// Generated layouts: the base pass, then their own places and quests in a
// fixed order. Quests Q1-Q7 of the recipes are the factory's codes 10, 7,
// 12, 5, 2, 3 and the kill quest on the map's rival.
struct WorldMapLayoutA : WorldMap
{
    KV_CLASS(WorldMapLayoutA);
    void Generate_impl();
};
struct WorldMapLayoutB : WorldMap
{
    KV_CLASS(WorldMapLayoutB);
    void Generate_impl();
};
// A single start instead of towns.
struct WorldMapLayoutC : WorldMap
{
    KV_CLASS(WorldMapLayoutC);
    void Generate_impl();
};
// A map whose content lies in the scene below it: its tiles go into their
// cells, its characters join the map, and the base pass fills the rest.
struct TutorialMap : WorldMap
{
    KV_CLASS(TutorialMap);
    void Awake();
    void Generate_impl();
    // Play begins, and with it the chapter on the map's object.
    void Begin_impl();
    // The start map resets the tutorial's player once it may first act.
    srt::Enumerator ResetPlayerWhenItActs();
};
} // namespace kvgame
