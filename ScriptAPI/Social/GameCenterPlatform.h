/*
 * Declares the bridge between game scripts and the engine's game-service code. A script call
 * enters through SocialFacade, goes on to the active platform object, and in GameCenterPlatform
 * leaves through the Internal_ bindings. Answers arrive later as calls of static methods carrying
 * Gc records, which the To... conversions turn into the social record types. Waiting callbacks and
 * partly received lists sit in static fields, so all platform objects share them. Loading into a
 * caller's board takes a separate route, through a GcLeaderboard object that refers to that board.
 */
#pragma once

#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Social/SocialRecords.h"

#include <cstdint>

// The game-service platform: requests leave through bindings, results come
// back as engine calls of named methods here, which turn the engine's
// records into the social records and complete the caller's callback.
// Main thread only, no lock.
namespace KavelEngine::SocialPlatforms
{
using BoolCallback = KavelEngine::EventAction<bool>;
// Callbacks of an array of records.
using ArrayCallback = KavelEngine::EventAction<srt::Object*>;

struct IGameServicePlatform : srt::Interface
{
    KV_CLASS(IGameServicePlatform);
    KV_INTERFACE_METHOD(get_localUser, srt::Object*());
    KV_INTERFACE_METHOD(ReportProgress, void(srt::String*, double, BoolCallback*));
    KV_INTERFACE_METHOD(LoadAchievementDescriptions, void(ArrayCallback*));
    KV_INTERFACE_METHOD(LoadAchievements, void(ArrayCallback*));
    KV_INTERFACE_METHOD(ReportScore, void(int64_t, srt::String*, BoolCallback*));
    KV_INTERFACE_METHOD(ShowAchievementsUI, void());
    KV_INTERFACE_METHOD(ShowLeaderboardUI, void());
    KV_INTERFACE_METHOD(Authenticate, void(srt::Object*, BoolCallback*));
    KV_INTERFACE_METHOD(LoadFriends, void(srt::Object*, BoolCallback*));
};
} // namespace KavelEngine::SocialPlatforms

namespace KavelEngine::SocialPlatforms::GameCenter
{
// Records the engine writes and passes by address (laid out as its own).
struct GcUserProfileData
{
    KV_CLASS(GcUserProfileData);
    srt::String* userName;
    srt::String* userID;
    // A 4-byte flag at offset 16; four bytes of padding follow it so that image starts at offset
    // 24. The engine writes at these offsets, so neither the order nor the width of the fields may
    // change on this side alone.
    int32_t isFriend;
    Texture2D* image;
    UserProfile* ToUserProfile() const;
};
struct GcAchievementDescriptionData
{
    KV_CLASS(GcAchievementDescriptionData);
    srt::String* m_Identifier;
    srt::String* m_Title;
    Texture2D* m_Image;
    srt::String* m_AchievedDescription;
    srt::String* m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
    AchievementDescription* ToAchievementDescription() const;
};
struct GcAchievementData
{
    KV_CLASS(GcAchievementData);
    srt::String* m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    // A 32-bit number here but an srt::DateTime in Achievement, so the two fields cannot simply be
    // copied across. The flags above likewise change from int32_t to bool.
    int32_t m_LastReportedDate;
    Achievement* ToAchievement() const;
};
struct GcScoreData
{
    KV_CLASS(GcScoreData);
    srt::String* m_Category;
    // Two 32-bit fields carry what Score holds as one int64_t. Both are signed, so a low half of
    // 0x80000000 or more reads as negative, and widening it directly would fill the upper 32 bits
    // with ones.
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    srt::String* m_FormattedValue;
    srt::String* m_PlayerID;
    int32_t m_Rank;
    Score* ToScore() const;
};
// Guards the layout shared with the engine, for 8-byte pointers. The profile is 8 + 8 + 4 + 4
// padding + 8 = 32, and the description is five pointers plus two int32_t, 40 + 8 = 48.
static_assert(sizeof(GcUserProfileData) == 32 && sizeof(GcAchievementDescriptionData) == 48);
// The achievement has 28 bytes of fields, rounded up to 32 by the alignment of its double and
// pointer. The score needs 4 bytes of padding after m_Date and 4 after m_Rank: 8 + 12 + 4 + 16 + 4
// + 4 = 48.
static_assert(sizeof(GcAchievementData) == 32 && sizeof(GcScoreData) == 48);

// One leaderboard load: the engine's request and the board it fills.
struct GcLeaderboard : srt::Object
{
    KV_CLASS(GcLeaderboard);
    srt::IntPtr nativeLeaderboard;
    Leaderboard* m_GenericLeaderboard;

    void ctor(Leaderboard* board) { m_GenericLeaderboard = board; }
    // Compares by identity, not by id: two Leaderboard objects for the same board do not match
    // each other.
    bool Contains(Leaderboard* board) { return m_GenericLeaderboard == board; }
    void Finalize() { Dispose(); }
    // Called by the engine when a load completes; nothing without a board.
    void SetScores(srt::Array<GcScoreData>* records);
    // A single record, separate from the SetScores array, just as Leaderboard keeps localUserScore
    // apart from scores.
    void SetLocalScore(GcScoreData record);
    void SetMaxRange(uint32_t value);
    void SetTitle(srt::String* title);

    // Bindings.
    void Internal_LoadScores(srt::String* id, int32_t from, int32_t count, int32_t playerScope, int32_t timeScope);
    // Takes a list of users in place of the range and player scope of Internal_LoadScores; the
    // time scope applies to both.
    void Internal_LoadScoresWithUsers(srt::String* id, int32_t timeScope, srt::Array<srt::String*>* userIds);
    bool Loading();
    void Dispose();
};

struct GameCenterPlatform : srt::Object
{
    KV_CLASS(GameCenterPlatform);

    // One slot for each kind of request, static and without a request number. The engine's answers
    // carry no number either, so an answer can be matched to its callback only by its kind, and a
    // slot has room for a single waiting callback.
    static inline BoolCallback* s_AuthenticateCallback = nullptr;
    static inline BoolCallback* s_FriendsCallback = nullptr;
    static inline ArrayCallback* s_AchievementDescriptionLoaderCallback = nullptr;
    static inline ArrayCallback* s_AchievementLoaderCallback = nullptr;
    static inline BoolCallback* s_ProgressCallback = nullptr;
    static inline BoolCallback* s_ScoreCallback = nullptr;
    static inline ArrayCallback* s_ScoreLoaderCallback = nullptr;
    static inline BoolCallback* s_LeaderboardCallback = nullptr;
    static inline ArrayCallback* s_UsersCallback = nullptr;
    // This array and the two below are addressed by the index that the engine passes with each
    // record or texture. They outlive a single engine call, because a list is delivered over
    // several calls.
    static inline srt::Array<AchievementDescription*>* s_adCache = nullptr;
    static inline srt::Array<UserProfile*>* s_friends = nullptr;
    static inline srt::Array<UserProfile*>* s_users = nullptr;
    static inline BoolCallback* s_ResetAchievements = nullptr;
    static inline LocalUser* m_LocalUser = nullptr;
    // Holds the GcLeaderboard objects, each tied to one caller's board; GcLeaderboard::Contains
    // tells whether an entry belongs to a given board.
    static inline srt::List<GcLeaderboard*>* m_GcBoards = nullptr;
    static void StaticInitializer();

    void ctor() {}

    // IGameServicePlatform.
    srt::Object* get_localUser();
    void Authenticate(srt::Object* user, BoolCallback* callback);
    void LoadFriends(srt::Object* user, BoolCallback* callback);
    void ReportProgress(srt::String* id, double progress, BoolCallback* callback);
    void ReportScore(int64_t score, srt::String* board, BoolCallback* callback);
    void LoadAchievementDescriptions(ArrayCallback* callback);
    void LoadAchievements(ArrayCallback* callback);
    // Takes a board id and hands the scores themselves to the callback. The overload below takes a
    // board object and its callback gets only a bool, so the caller reads the scores from the
    // board. Neither overload is part of IGameServicePlatform.
    void LoadScores(srt::String* board, ArrayCallback* callback);
    void LoadUsers(srt::Array<srt::String*>* userIds, ArrayCallback* callback);
    void LoadScores(srt::Object* board, BoolCallback* callback);
    bool GetLoading(srt::Object* board);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    srt::Object* CreateLeaderboard();
    srt::Object* CreateAchievement();

    // For the game; no authentication check.
    static void ResetAllAchievements(BoolCallback* callback);
    static void ShowDefaultAchievementBanner(bool value);
    // Shares its name with the instance method that takes no arguments. Code that takes the
    // address of either one has to select the overload with a cast.
    static void ShowLeaderboardUI(srt::String* board, LeaderboardTimeScope timeScope);

    // Called by the engine by name.
    static void AuthenticateCallbackWrapper(int32_t result);
    static void PopulateLocalUser();
    // A friend list comes in pieces: a size, then records and textures by index, then a result.
    // The indexes are meaningful only against the array of the announced size, so the size has to
    // come first.
    static void ClearFriends(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Texture2D* texture, int32_t index);
    // The result is an int32_t, as for authentication, while the waiting callback takes a bool.
    static void TriggerFriendsCallbackWrapper(int32_t result);
    static void ClearUsers(int32_t size);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetUserImage(Texture2D* texture, int32_t index);
    // Carries no result, unlike the friends trigger: the users callback receives an array, not a
    // success flag.
    static void TriggerUsersCallbackWrapper();
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetAchievementDescriptionImage(Texture2D* texture, int32_t index);
    static void TriggerAchievementDescriptionCallback();
    // Achievements come as one complete array, as the scores do, so no Clear, Set and Trigger
    // sequence is involved.
    static void AchievementCallbackWrapper(srt::Array<GcAchievementData>* records);
    static void ProgressCallbackWrapper(bool success);
    static void ScoreCallbackWrapper(bool success);
    static void ScoreLoaderCallbackWrapper(srt::Array<GcScoreData>* records);
    static void LeaderboardCallbackWrapper(bool success);
    static void TriggerResetAchievementCallback(bool result);
    static void SafeSetUserImage(srt::Array<UserProfile*>* array, Texture2D* texture, int32_t index);

    // Bindings.
    static void Internal_Authenticate();
    static bool Internal_Authenticated();
    static srt::String* Internal_UserName();
    static srt::String* Internal_UserID();
    static bool Internal_Underage();
    static Texture2D* Internal_UserImage();
    static void Internal_LoadFriends();
    static void Internal_LoadAchievementDescriptions();
    static void Internal_LoadAchievements();
    static void Internal_ReportProgress(srt::String* id, double progress);
    static void Internal_ReportScore(int64_t score, srt::String* board);
    static void Internal_LoadScores(srt::String* board);
    static void Internal_ShowAchievementsUI();
    static void Internal_ShowLeaderboardUI();
    static void Internal_LoadUsers(srt::Array<srt::String*>* userIds);
    static void Internal_ResetAllAchievements();
    static void Internal_ShowDefaultAchievementBanner(bool value);
    // The time scope crosses as a plain int32_t, the underlying type of LeaderboardTimeScope, so
    // the conversion keeps its value.
    static void Internal_ShowSpecificLeaderboardUI(srt::String* board, int32_t timeScope);

private:
    static void EnsureLocalUser();
    static LocalUser* CurrentLocalUser();
    static bool VerifyAuthentication();
    static void AddToArray(srt::Array<UserProfile*>* array, const GcUserProfileData& data, int32_t index);
};
} // namespace KavelEngine::SocialPlatforms::GameCenter

namespace KavelEngine::SocialPlatforms
{
struct ActivePlatformHolder : srt::Object
{
    KV_CLASS(ActivePlatformHolder);
    // Typed as a plain object, so a caller has to go through the IGameServicePlatform interface
    // and not assume GameCenterPlatform.
    static inline srt::Object* _active = nullptr; // IGameServicePlatform
    static srt::Object* get_Instance();
    static srt::Object* SelectDefaultPlatform();
};
} // namespace KavelEngine::SocialPlatforms

namespace KavelEngine
{
// The scripts' one entry to the social platform; every member forwards to
// the active platform.
struct SocialFacade : srt::Object
{
    KV_CLASS(SocialFacade);
    // The way to reach platform calls that have no forwarder here, such as Authenticate and
    // LoadFriends.
    static srt::Object* get_Active();
    static srt::Object* get_localUser();
    static void ReportProgress(srt::String* id, double progress, SocialPlatforms::BoolCallback* callback);
    static void LoadAchievementDescriptions(SocialPlatforms::ArrayCallback* callback);
    static void LoadAchievements(SocialPlatforms::ArrayCallback* callback);
    static void ReportScore(int64_t score, srt::String* board, SocialPlatforms::BoolCallback* callback);
    static void ShowAchievementsUI();
    static void ShowLeaderboardUI();
};
} // namespace KavelEngine

namespace kvapi
{
void RegisterSocialPlatformTypes(srt::ImageBuilder& image);
} // namespace kvapi
