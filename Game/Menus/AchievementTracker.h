#pragma once

#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
// One achievement: its number, its identifier at the game service, a text
// of its description, and whether the service already has it.
struct AchievementEntry : srt::Object
{
    KV_CLASS(AchievementEntry);
    int32_t type;
    srt::String* identifier;
    srt::String* description;
    bool reported;
    void ctor(int32_t entryType, srt::String* id, srt::String* text);
};

// The game's achievement statistics, one instance for the whole run. The
// base decides what is earned; its reporting hooks are empty and platform
// subclasses fill them.
struct AchievementTracker : KavelEngine::MonoBehaviour
{
    KV_CLASS(AchievementTracker);
    static constexpr int32_t kEntryCount = 15;
    static inline AchievementTracker* s_Instance = nullptr;

    srt::Array<AchievementEntry*>* entries;
    int32_t generationCount;
    int32_t bestScore;
    int32_t gold;
    int32_t counterA;
    int32_t counterB;
    int32_t specialCompletions;
    int32_t questProgress;

    void ctor();
    static AchievementTracker* GetInstance() { return s_Instance; }
    static void SetInstance(AchievementTracker* value) { s_Instance = value; }
    // The identifier of an achievement type at the game service.
    static const char* IdentifierOf(int32_t type);
    // Whether the condition of `type` holds now; false outside 0-14.
    bool IsEarned(int32_t type);

    int32_t GetGenerationCount() { return generationCount; }
    void SetGenerationCount(int32_t value) { generationCount = value; }
    int32_t GetBestScore() { return bestScore; }
    void SetBestScore(int32_t value) { bestScore = value; }
    int32_t GetGold() { return gold; }
    void SetGold(int32_t value) { gold = value; }
    int32_t GetCounterA() { return counterA; }
    void SetCounterA(int32_t value) { counterA = value; }
    int32_t GetCounterB() { return counterB; }
    void SetCounterB(int32_t value) { counterB = value; }
    int32_t GetSpecialCompletions() { return specialCompletions; }
    void SetSpecialCompletions(int32_t value) { specialCompletions = value; }
    int32_t GetQuestProgress() { return questProgress; }
    void SetQuestProgress(int32_t value) { questProgress = value; }

    // The overridable slots, in order.
    void Awake_impl();
    void SubclassHookA_impl() {}
    void SubclassHookB_impl() {}
    void Unlock_impl(int32_t) {}
    void CheckAchievements_impl();
    void ReportScore_impl(int32_t) {}
    bool IsAvailable_impl() { return true; }
    void ServiceHookA_impl() {}
    void ServiceHookB_impl() {}
    void ServiceHookC_impl() {}
    void OpenService_impl() {}
    KV_VIRTUAL(void, Awake, (), ());
    KV_VIRTUAL(void, SubclassHookA, (), ());
    KV_VIRTUAL(void, SubclassHookB, (), ());
    KV_VIRTUAL(void, Unlock, (int32_t type), (type));
    KV_VIRTUAL(void, CheckAchievements, (), ());
    KV_VIRTUAL(void, ReportScore, (int32_t score), (score));
    KV_VIRTUAL(bool, IsAvailable, (), ());
    KV_VIRTUAL(void, ServiceHookA, (), ());
    KV_VIRTUAL(void, ServiceHookB, (), ());
    KV_VIRTUAL(void, ServiceHookC, (), ());
    KV_VIRTUAL(void, OpenService, (), ());
};

struct BoolResultHandler;
struct ObjectArrayHandler;

// The tracker that talks to the platform's game service through the social
// facade: signs in on waking, merges the service's state into the entries,
// reports what is earned and keeps the best score on one leaderboard.
struct GameServiceAchievementTracker : AchievementTracker
{
    KV_CLASS(GameServiceAchievementTracker);
    bool authenticated;

    void Awake_impl();
    void Unlock_impl(int32_t type);
    void ReportScore_impl(int32_t score);
    void ServiceHookA_impl() { ShowAchievements(); }
    void ServiceHookB_impl() { ShowLeaderboard(); }
    void OpenService_impl() { OpenServiceLink(); }

    void OnAuthenticated(bool success);
    void PostBestScore();
    static void OnScoreReported(bool success);
    static void ReportAchievement(AchievementEntry* entry);
    static bool TryGetType(srt::String* identifier, int32_t& type);
    AchievementEntry* FindEntry(srt::String* identifier);
    void OnDescriptionsLoaded(srt::Object* descriptions);
    void ApplyDescriptions(srt::Object* descriptions);
    void OnAchievementsLoaded(srt::Object* achievements);
    void ApplyAchievements(srt::Object* achievements);
    static void ShowAchievements();
    static void ShowLeaderboard();
    static void OpenServiceLink();
};

// What the game-service trackers do with the service's records and scores,
// on the entries and best score of the tracker given.
struct GameServiceRecords
{
    static void Log(const char* text);
    // Logs the best and the new score; true when the new one is higher and
    // has become the best.
    static bool RaiseBestScore(AchievementTracker* tracker, int32_t score);
    // The entry of an identifier of the table; null for any other text.
    static AchievementEntry* FindEntry(AchievementTracker* tracker, srt::String* identifier);
    static void OnDescriptionsLoaded(AchievementTracker* tracker, srt::Object* descriptions);
    static void ApplyDescriptions(AchievementTracker* tracker, srt::Object* descriptions);
    static void OnAchievementsLoaded(AchievementTracker* tracker, srt::Object* achievements);
    static void ApplyAchievements(AchievementTracker* tracker, srt::Object* achievements);
};

// Hands an achievement to the platform's game service.
struct AchievementReporter : srt::Object
{
    KV_CLASS(AchievementReporter);
    using ReportHook = void (*)(srt::String* identifier, bool banner, float percent);
    // Where reports go; the player's plug-in unless a test records them.
    static inline ReportHook s_Report = nullptr;
    static void report(srt::String* identifier, bool banner, float percent);
    // The platform's route: the native call on the phone's own game service,
    // the social facade's progress report elsewhere.
    static void Report(srt::String* identifier, bool showBanner, float percent);
    // The native call alone.
    static void ReportNative(srt::String* identifier, bool showBanner, float percent);
};
} // namespace kvgame
