/*
 * Keeps a turn taker's handlers in one delegate field, which the add and remove functions replace
 * with the combined result.
 */
#include "Game/Core/TurnTaker.h"

#include "ScriptAPI/Events/EventAction.h"

namespace kvgame
{
void AddTurnEnded(TurnEndedHandler*& event, TurnEndedHandler* handler)
{
    event = static_cast<TurnEndedHandler*>(srt::Delegate::Combine(event, handler));
}

void RemoveTurnEnded(TurnEndedHandler*& event, TurnEndedHandler* handler)
{
    event = static_cast<TurnEndedHandler*>(srt::Delegate::Remove(event, handler));
}

void RaiseTurnEnded(TurnEndedHandler* event, srt::Object* actor)
{
    // The field is null while nobody listens, so a turn may end unheard.
    if (event != nullptr)
        event->Invoke(actor);
}

void TurnEndedHandler::Invoke(srt::Object* actor)
{
    KavelEngine::EventAction<srt::Object*>::InvokeAll(this, actor);
}
} // namespace kvgame
