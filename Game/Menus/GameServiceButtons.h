#pragma once

#include "ScriptAPI/Core/MonoBehaviour.h"

namespace KavelEngine
{
struct GameObject;
}

namespace kvgame
{
// The game-service controls: their presses go to the achievement tracker.
struct GameServiceButtons : KavelEngine::MonoBehaviour
{
    KV_CLASS(GameServiceButtons);
    KavelEngine::GameObject* firstGroup;
    KavelEngine::GameObject* secondGroup;
    KavelEngine::GameObject* signedInGroup;

    void Start();
    void OnAchievementsButton();
    void OnLeaderboardButton();
    void OnServiceButton();
};

void RegisterGameServiceButtons(srt::ImageBuilder& image);
} // namespace kvgame
