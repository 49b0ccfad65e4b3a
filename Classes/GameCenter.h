#pragma once

// The native side of the scripts' game-service platform over the platform's
// game-service framework, which is looked up at run time: without it every
// operation answers "not available". Data reach the scripts at once by
// calling methods of GameCenterPlatform (or of a GcLeaderboard) by name;
// most flag results go through a pending queue that the player loop
// delivers one entry per frame. Pictures (the photos and the achievement
// images) become textures only on the main thread, at that delivery.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace sys
{
class ViewController;
struct DecodedImage;
namespace gk
{
class Leaderboard;
}
} // namespace sys

// ---- Records handed to the scripts (laid out as the script value types) ----
struct GcUserProfileData
{
    ScriptingStringPtr userName;
    ScriptingStringPtr userID;
    int32_t isFriend;
    ScriptingObjectPtr image;
};
static_assert(sizeof(GcUserProfileData) == 32);

struct GcAchievementDescriptionData
{
    ScriptingStringPtr m_Identifier;
    ScriptingStringPtr m_Title;
    ScriptingObjectPtr m_Image;
    ScriptingStringPtr m_AchievedDescription;
    ScriptingStringPtr m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
};
static_assert(sizeof(GcAchievementDescriptionData) == 48);

struct GcAchievementData
{
    ScriptingStringPtr m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
    int32_t m_Padding;
};
static_assert(sizeof(GcAchievementData) == 32);

struct GcScoreData
{
    ScriptingStringPtr m_Category;
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    int32_t m_Padding;
    ScriptingStringPtr m_FormattedValue;
    ScriptingStringPtr m_PlayerID;
    int32_t m_Rank;
    int32_t m_Padding2;
};
static_assert(sizeof(GcScoreData) == 48);

// ---- Process-wide state ----
struct GameCenterState
{
    bool gameKitAvailable = false;
    // The local player's photo texture (a strong handle), or 0.
    ScriptingGCHandle userImage = 0;
};
// Created on the first call, never freed; records the script domain then.
GameCenterState& GetGameCenterState();
// Resolves the framework's classes, at most one attempt per process (until
// ResetGameCenterForTests).
void LoadGameKitClasses();

// What the platform needs of the application and the engine; the defaults
// are the application's root view controller, the player's focus and
// textures made as the engine makes them.
struct GameCenterServices
{
    sys::ViewController* (*rootViewController)() = nullptr;
    void (*setPlayerFocus)(bool focused) = nullptr;
    // A texture's script wrapper: the image's, or with no image the blank
    // 76 x 76 default user image. Main thread only.
    ScriptingObjectPtr (*makeTexture)(const sys::DecodedImage* image) = nullptr;
};
GameCenterServices& GetGameCenterServices();
// Forgets every process-wide state of this unit (tests only).
void ResetGameCenterForTests();

// ---- Operations for the bindings (main thread) ----
void GameCenterAuthenticate();
bool GameCenterIsAuthenticated();
std::string GameCenterGetUserName();
std::string GameCenterGetUserID();
bool GameCenterIsUnderage();
ScriptingObjectPtr GameCenterGetUserImage();
void GameCenterLoadFriends();
void GameCenterLoadUsers(const std::vector<std::string>& identifiers);
void GameCenterLoadAchievementDescriptions();
void GameCenterLoadAchievements();
void GameCenterReportProgress(const std::string& identifier, double percent);
void GameCenterResetAllAchievements();
void GameCenterSetShowDefaultAchievementBanner(bool show);
void GameCenterReportScore(int64_t value, const std::string& leaderboardIdentifier);
void GameCenterLoadScores(const std::string& leaderboardIdentifier);
void GameCenterShowAchievementsUI();
void GameCenterShowLeaderboardUI();
void GameCenterShowSpecificLeaderboardUI(const std::string& leaderboardIdentifier, int32_t timeScope);

// The native holder of a script GcLeaderboard, kept in the script object's
// first field. The owner stays alive through a strong handle from a load's
// start until its completion, so a completion never calls a collected object.
class GameCenterLeaderboard
{
public:
    // A new holder stored in the owner's field (an older one is disposed).
    static GameCenterLeaderboard* Create(ScriptingObjectPtr owner);
    // The holder in the owner's field, or null.
    static GameCenterLeaderboard* FromOwner(ScriptingObjectPtr owner);
    // Frees the owner's holder and clears the field; nothing without one.
    static void Dispose(ScriptingObjectPtr owner);

    void Load(const std::string& identifier, int32_t firstRank, int32_t count, int32_t playerScope, int32_t timeScope);
    // The users are resolved first; the load then asks first rank 1, count
    // 10, player scope 0 and the time scope.
    void LoadWithUsers(const std::string& identifier, int32_t timeScope, const std::vector<std::string>& users);
    bool IsLoading() const;

    ~GameCenterLeaderboard();

private:
    explicit GameCenterLeaderboard(ScriptingObjectPtr owner);
    std::shared_ptr<sys::gk::Leaderboard> m_Leaderboard;
    ScriptingObjectPtr m_Owner;
    // False once disposed: a user load that finishes later does nothing.
    std::shared_ptr<bool> m_Alive;
};

// ---- Pending callbacks ----
constexpr int32_t kGameCenterNoArgument = -1000;

class GameCenterPendingCallbacks
{
public:
    using Call = void (*)(const char* method, int32_t value);
    void Queue(const char* method, int32_t value);
    // Takes the oldest entry and calls it, holding the (recursive) lock, so
    // the call may queue again. False when the queue was empty.
    bool DeliverOne(Call call);
    size_t Count();
    void Clear();

private:
    struct Entry
    {
        const char* method;
        int32_t value;
    };
    Mutex m_Mutex;
    std::deque<Entry> m_Entries;
};
GameCenterPendingCallbacks& GetGameCenterPendingCallbacks();

// Any thread. The name must be a constant string.
void QueueGameCenterCallback(const char* method, int32_t value);
void QueueGameCenterCallbackNoArgument(const char* method);
// The player loop's once-per-frame delivery (main thread): the pictures
// handed over since the last one become textures and reach the scripts,
// then the oldest entry is called.
void DeliverGameCenterCallback();

// Calls of GameCenterPlatform's static methods (and, with a target, of a
// GcLeaderboard's) by name; a thread other than the main one is attached to
// the runtime for the call.
void InvokeGameCenterPlatformCallback(const char* method);
void InvokeGameCenterPlatformCallback(const char* method, int32_t value);
void InvokeGameCenterPlatformCallback(const char* method, ScriptingArrayPtr array);
void InvokeGameCenterPlatformCallback(const char* method, void* recordOrObject, bool isObject, int32_t index);

// Installs the per-frame delivery into the player loop.
void InstallGameCenter();
