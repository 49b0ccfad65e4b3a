#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace kvgame
{
// What an actor calls with itself when its turn is over.
struct TurnEndedHandler : srt::MulticastDelegate
{
    KV_CLASS(TurnEndedHandler);
    void Invoke(srt::Object* actor);
};

// Everything that takes turns. Slot order: add handler, remove handler,
// can-act, start turn.
struct ITurnTaker : srt::Interface
{
    KV_CLASS(ITurnTaker);
    KV_INTERFACE_METHOD(AddTurnEndedHandler, void(TurnEndedHandler*));
    KV_INTERFACE_METHOD(RemoveTurnEndedHandler, void(TurnEndedHandler*));
    KV_INTERFACE_METHOD(CanAct, bool());
    KV_INTERFACE_METHOD(StartTurn, void());
};
} // namespace kvgame
