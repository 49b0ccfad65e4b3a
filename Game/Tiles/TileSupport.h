#pragma once

// Small helpers the tile classes share: the engine's truth test, the game's
// living player, and a delegate on an instance method found by name.
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Ref.h"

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
} // namespace kvgame::tile_support
