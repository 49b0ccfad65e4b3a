#pragma once

// Small helpers the tile classes share: the engine's truth test, the game's
// living player, a delegate on an instance method found by name, and the
// partner tile a link record names by its world position.
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Core/Transform.h"

#include <cstdint>

namespace kvgame::tile_support
{
template <class T> bool Alive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}
// Null without a game or with a dead player.
inline Character* GamePlayer()
{
    MainGameController* game = MainGameController::GetInstance();
    Character* player = Alive(game) ? game->GetPlayerCharacter() : nullptr;
    return Alive(player) ? player : nullptr;
}
// A delegate of class D on the instance method `name` of `self`.
template <class D> D* Handler(srt::Object* self, const char* name, int32_t arguments)
{
    return static_cast<D*>(srt::DelegateNew(
        srt::ClassOf<D>(), self, srt::ClassGetMethodByName(self->klass, name, arguments, srt::kLookupInstanceOnly)));
}
// Whether there is a partner, then its world x and y.
inline void WritePartnerPosition(srt::BinaryWriter* writer, MapTile* partner)
{
    const bool linked = Alive(partner);
    writer->Write(linked);
    if (!linked)
        return;
    const KavelEngine::Vector3 at = partner->get_transform()->get_position();
    writer->Write(at.x);
    writer->Write(at.y);
}
// What WritePartnerPosition wrote, as the tile found at that position (the
// two floats are read whenever the flag says so); none without one.
inline MapTile* ReadPartnerTile(srt::BinaryReader* reader)
{
    if (!reader->ReadBoolean())
        return nullptr;
    const float x = reader->ReadSingle();
    const float y = reader->ReadSingle();
    MainGameController* game = MainGameController::GetInstance();
    WorldMapManager* world = Alive(game) ? game->GetWorldMapManager() : nullptr;
    MapTile* found = Alive(world) ? world->GetTileAtPosition(x, y) : nullptr;
    return Alive(found) ? found : nullptr;
}
} // namespace kvgame::tile_support
