/*
 * Connects three button presses to whichever achievement tracker is current and sets the starting
 * visibility of three groups of controls. A press looks the tracker up afresh, so the buttons hold
 * no reference to it, and without a tracker the press does nothing. What a press opens is up to
 * the tracker's subclass, because the base tracker's hooks are empty.
 */
#include "Game/Menus/GameServiceButtons.h"

#include "Game/Menus/AchievementTracker.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"

namespace kvgame
{
namespace
{
// A group that is not assigned is skipped, so a scene may leave one out.
void ServiceSetActive(KavelEngine::GameObject* group, bool active)
{
    if (KavelEngine::Ref<KavelEngine::GameObject>(group) != nullptr)
        group->SetActive(active);
}

AchievementTracker* ServiceTracker()
{
    AchievementTracker* tracker = AchievementTracker::GetInstance();
    return KavelEngine::Ref<AchievementTracker>(tracker) != nullptr ? tracker : nullptr;
}
} // namespace

// The starting layout is fixed: the tracker is not asked whether the player is signed in.
void GameServiceButtons::Start()
{
    KavelEngine::Debug::Log(srt::StringNew("Game service buttons: starting"));
    KavelEngine::Debug::Log(srt::StringNew("Game service buttons: showing the service controls"));
    ServiceSetActive(firstGroup, false);
    ServiceSetActive(secondGroup, true);
    ServiceSetActive(signedInGroup, false);
}

// GameServiceAchievementTracker answers this hook with its achievements view and ServiceHookB with
// its leaderboard.
void GameServiceButtons::OnAchievementsButton()
{
    if (AchievementTracker* tracker = ServiceTracker())
        tracker->ServiceHookA();
}

void GameServiceButtons::OnLeaderboardButton()
{
    if (AchievementTracker* tracker = ServiceTracker())
        tracker->ServiceHookB();
}

void GameServiceButtons::OnServiceButton()
{
    if (AchievementTracker* tracker = ServiceTracker())
        tracker->OpenService();
}

void GameServiceButtons::RegisterClass(srt::ClassBuilder<GameServiceButtons>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&GameServiceButtons::firstGroup>("firstGroup");
    c.field<&GameServiceButtons::secondGroup>("secondGroup");
    c.field<&GameServiceButtons::signedInGroup>("signedInGroup");
    c.method<&GameServiceButtons::Start>("Start", srt::Private);
    c.method<&GameServiceButtons::OnAchievementsButton>("OnAchievementsButton");
    c.method<&GameServiceButtons::OnLeaderboardButton>("OnLeaderboardButton");
    c.method<&GameServiceButtons::OnServiceButton>("OnServiceButton");
}

void RegisterGameServiceButtons(srt::ImageBuilder& image)
{
    image.add<GameServiceButtons>("", "GameServiceButtons");
}
} // namespace kvgame
