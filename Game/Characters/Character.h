#pragma once

#include "Game/Core/TurnTaker.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

namespace kvgame
{
struct Character;

// A character's events that carry the character.
struct CharacterHandler : srt::MulticastDelegate
{
    KV_CLASS(CharacterHandler);
    void Invoke(Character* character);
};

// Every person on the map. Scaffolding for the turn queue; the character
// issues complete it. As a turn taker it ends its turn inside StartTurn.
struct Character : KavelEngine::MonoBehaviour
{
    KV_CLASS(Character);
    TurnEndedHandler* turnEnded;
    CharacterHandler* StepStarted;

    void AddTurnEndedHandler(TurnEndedHandler* handler);
    void RemoveTurnEndedHandler(TurnEndedHandler* handler);
    bool CanAct() { return true; }       // completed by the character issues (years left)
    void StartTurn();                    // completed by the character issues
    bool HasYearsLeft() { return true; } // completed by the character issues
    int32_t GetAge() { return 0; }       // completed by the character issues
    void AddStepStartedHandler(CharacterHandler* handler);
    void RemoveStepStartedHandler(CharacterHandler* handler);
};

// The player's character. Scaffolding; completed by the character issues.
struct PlayerCharacter : Character
{
    KV_CLASS(PlayerCharacter);
};
} // namespace kvgame
