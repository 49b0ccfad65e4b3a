#include "Game/Characters/Character.h"

namespace kvgame
{
void Character::AddTurnEndedHandler(TurnEndedHandler* handler)
{
    turnEnded = static_cast<TurnEndedHandler*>(srt::Delegate::Combine(turnEnded, handler));
}

void Character::RemoveTurnEndedHandler(TurnEndedHandler* handler)
{
    turnEnded = static_cast<TurnEndedHandler*>(srt::Delegate::Remove(turnEnded, handler));
}

// Until the character issues land, a turn ends as soon as it starts, so the
// yearly cycle keeps running.
void Character::StartTurn()
{
    if (turnEnded != nullptr)
        turnEnded->Invoke(this);
}

void Character::RegisterClass(srt::ClassBuilder<Character>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.implements<ITurnTaker>();
    c.field<&Character::turnEnded>("turnEnded", srt::Private);
    c.method<&Character::AddTurnEndedHandler>("AddTurnEndedHandler");
    c.method<&Character::RemoveTurnEndedHandler>("RemoveTurnEndedHandler");
    c.method<&Character::CanAct>("CanAct");
    c.method<&Character::StartTurn>("StartTurn");
}

void PlayerCharacter::RegisterClass(srt::ClassBuilder<PlayerCharacter>& c)
{
    c.extends<Character>();
}
} // namespace kvgame
