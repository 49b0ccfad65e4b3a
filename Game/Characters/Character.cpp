#include "Game/Characters/Character.h"

#include "Game/Util/HandlerRegistration.h"
#include "ScriptAPI/Events/EventAction.h"

namespace kvgame
{
void Character::AddTurnEndedHandler(TurnEndedHandler* handler)
{
    AddTurnEnded(turnEnded, handler);
}

void Character::RemoveTurnEndedHandler(TurnEndedHandler* handler)
{
    RemoveTurnEnded(turnEnded, handler);
}

void Character::AddStepStartedHandler(CharacterHandler* handler)
{
    StepStarted = static_cast<CharacterHandler*>(srt::Delegate::Combine(StepStarted, handler));
}

void Character::RemoveStepStartedHandler(CharacterHandler* handler)
{
    StepStarted = static_cast<CharacterHandler*>(srt::Delegate::Remove(StepStarted, handler));
}

void CharacterHandler::Invoke(Character* character)
{
    KavelEngine::EventAction<Character*>::InvokeAll(this, character);
}

void CharacterHandler::RegisterClass(srt::ClassBuilder<CharacterHandler>& c)
{
    RegisterHandlerClass(c);
}

// Until the character issues land, a turn ends as soon as it starts, so the
// yearly cycle keeps running.
void Character::StartTurn()
{
    RaiseTurnEnded(turnEnded, this);
}

void Character::RegisterClass(srt::ClassBuilder<Character>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.implements<ITurnTaker>();
    c.field<&Character::turnEnded>("turnEnded", srt::Private);
    c.field<&Character::StepStarted>("StepStarted", srt::Private);
    c.method<&Character::AddTurnEndedHandler>("AddTurnEndedHandler");
    c.method<&Character::RemoveTurnEndedHandler>("RemoveTurnEndedHandler");
    c.method<&Character::CanAct>("CanAct");
    c.method<&Character::StartTurn>("StartTurn");
    c.method<&Character::HasYearsLeft>("HasYearsLeft");
    c.method<&Character::GetAge>("GetAge");
    c.method<&Character::AddStepStartedHandler>("AddStepStartedHandler");
    c.method<&Character::RemoveStepStartedHandler>("RemoveStepStartedHandler");
}

void PlayerCharacter::RegisterClass(srt::ClassBuilder<PlayerCharacter>& c)
{
    c.extends<Character>();
}
} // namespace kvgame
