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
// The turn-ended event of a turn taker: its field, the add and remove
// operations, and the end a taker raises with itself.
void AddTurnEnded(TurnEndedHandler*& event, TurnEndedHandler* handler);
void RemoveTurnEnded(TurnEndedHandler*& event, TurnEndedHandler* handler);
void RaiseTurnEnded(TurnEndedHandler* event, srt::Object* actor);
} // namespace kvgame
