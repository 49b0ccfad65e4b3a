#pragma once

// An achievement tracker that speaks to a game service through a social
// platform object of its own. It switches itself off on waking: another
// tracker does the live work, and this one acts only through the base
// class's hooks on an instance kept active.
#include "Game/Menus/AchievementTracker.h"

#include <cstdint>

namespace kvgame
{
struct GameServiceTracker : AchievementTracker
{
    KV_CLASS(GameServiceTracker);
    bool authenticated;
    srt::Object* platform; // a game-service platform; none unless set

    void Awake_impl();
    void Unlock_impl(int32_t number) { Unlock(number); }
    void ReportScore_impl(int32_t score) { SubmitScore(score); }
    void ServiceHookA_impl() { ShowAchievements(); }
    void ServiceHookB_impl() { ShowLeaderboard(); }
    void OpenService_impl() { OpenRatingPage(); }

    void OnAuthenticated(bool success);
    void SubmitScore(int32_t score);
    void ReportBestScore();
    static void OnScoreReported(bool success);
    void ShowAchievements();
    void ShowLeaderboard();
    void Unlock(int32_t number);
    void ReportCompleted(AchievementEntry* entry);
    AchievementEntry* FindEntry(srt::String* identifier);
    static bool TryGetAchievementNumber(srt::String* identifier, int32_t& number);
    static void OpenRatingPage();
    void OnDescriptionsLoaded(srt::Object* descriptions);
    void ApplyDescriptions(srt::Object* descriptions);
    void OnAchievementsLoaded(srt::Object* achievements);
    void ApplyAchievements(srt::Object* achievements);
};
} // namespace kvgame
