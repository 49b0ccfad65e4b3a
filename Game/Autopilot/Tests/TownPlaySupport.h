#pragma once

// A town built on a cell beside the player, which the player may step to;
// null when the player can step nowhere or the map builds no town there.
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"

inline kvgame::TownTile* TownBesidePlayer(kvgame::Character* player)
{
    int32_t way = 0;
    for (int32_t d = 1; d <= 4 && way == 0; ++d)
        if (player->GetMover()->CanMove(d))
            way = d;
    if (way == 0 || player->GetWorldMap() == nullptr)
        return nullptr;
    kvgame::MapTile* built =
        player->GetWorldMap()->CreateTileAt(52, kvgame::GridCoord::Step(player->GetGridPosition(), way), true);
    if (built == nullptr || !srt::ObjectIsInstanceOf(built, srt::ClassOf<kvgame::TownTile>()))
        return nullptr;
    return static_cast<kvgame::TownTile*>(built);
}
