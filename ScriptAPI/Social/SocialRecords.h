/*
 * Defines the record types that pass between the game-service platform and the game, with the
 * interfaces through which scripts see them. A record is set up by calling one of its ctor
 * methods, then read through getters and updated through setters that store a value without checks
 * or side effects. Strings, arrays and textures are held by reference, so a record shares them
 * with whoever supplied them. Each type's RegisterClass and the longer methods are defined apart
 * from the class.
 */
#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Events/EventAction.h"

#include <cstdint>

namespace srt
{
// A forward declaration is enough, since the registration function below only takes a reference to
// it.
class ImageBuilder;
}

namespace KavelEngine
{
// The records store and pass only pointers to textures, so the full type is not needed here.
struct Texture2D;
}

// The plain social records the game-service platform fills and the game
// reads. They hold no engine state and make no engine calls (the default
// user profile's blank texture aside).
namespace KavelEngine::SocialPlatforms
{
// Values of the OS game service, passed through unchanged.
enum class UserPresence : int32_t
{
};
// No enumerators are declared, but with the fixed underlying type every int32_t is a valid value.
// A number from the service therefore survives the cast even if nothing here names it.
enum class LeaderboardPlayerScope : int32_t
{
};
enum class LeaderboardTimeScope : int32_t
{
};

// Texts of a record built before the service has filled it; the platform
// compares a local user's id against kPlaceholderUserId.
inline constexpr const char* kPlaceholderUserName = "Uninitialized";
// A text, not a number. The short Score ctor uses it as the user id too, so it does not appear on
// profiles alone.
inline constexpr const char* kPlaceholderUserId = "0";
// Serves as the id of an empty Achievement, and as the id, title and local score's board of a new
// Leaderboard.
inline constexpr const char* kPlaceholderRecordId = "unknown";

struct IUserProfile : srt::Interface
{
    KV_CLASS(IUserProfile);
};
struct ILocalUser : srt::Interface
{
    KV_CLASS(ILocalUser);
    // The same callback type as IGameServicePlatform::Authenticate takes, so it can be passed
    // along without conversion.
    KV_INTERFACE_METHOD(Authenticate, void(KavelEngine::EventAction<bool>*));
    KV_INTERFACE_METHOD(get_authenticated, bool());
};
struct IAchievement : srt::Interface
{
    KV_CLASS(IAchievement);
};
struct IAchievementDescription : srt::Interface
{
    KV_CLASS(IAchievementDescription);
};
struct IScore : srt::Interface
{
    KV_CLASS(IScore);
};
struct ILeaderboard : srt::Interface
{
    KV_CLASS(ILeaderboard);
};

// A value type without the srt::Object base. Getting a board's range gives a copy, so changing
// that copy does nothing to the board until set_range stores it back.
struct LeaderboardRange
{
    KV_CLASS(LeaderboardRange);
    int32_t from;
    int32_t count;
    void ctor(int32_t from_, int32_t count_)
    {
        from = from_;
        count = count_;
    }
};

// The base of LocalUser and also the element type of friend and user lists. The ctor methods are
// ordinary methods, so a C++ declaration alone does not fill the fields.
struct UserProfile : srt::Object
{
    KV_CLASS(UserProfile);
    srt::String* userName;
    srt::String* id;
    bool isFriend;
    UserPresence state;
    Texture2D* image;

    // A placeholder profile with a new blank 32 x 32 texture.
    void ctor();
    // Sets every field of the profile, so calling it on a used object leaves nothing of the old
    // contents.
    void ctor(srt::String* name, srt::String* userId, bool friend_, UserPresence presence, Texture2D* picture);
    srt::String* get_userName() { return userName; }
    srt::String* get_id() { return id; }
    bool get_isFriend() { return isFriend; }
    UserPresence get_state() { return state; }
    Texture2D* get_image() { return image; }
    // id, name, friend flag and presence between separators.
    srt::String* ToString_impl();
    void SetUserName(srt::String* name) { userName = name; }
    void SetUserID(srt::String* userId) { id = userId; }
    void SetImage(Texture2D* picture) { image = picture; }
};

struct LocalUser : UserProfile
{
    KV_CLASS(LocalUser);
    srt::Array<UserProfile*>* friends;
    bool authenticated;
    bool underage;

    void ctor();
    // Through the active platform.
    void Authenticate(KavelEngine::EventAction<bool>* callback);
    bool get_authenticated() { return authenticated; }
    bool get_underage() { return underage; }
    srt::Array<UserProfile*>* get_friends() { return friends; }
    // Replaces the reference and does not copy elements, so later changes to the given array show
    // through get_friends.
    void SetFriends(srt::Array<UserProfile*>* list) { friends = list; }
    // Changes the flag and nothing else: the name, id and friends stay as they were and have to be
    // set separately.
    void SetAuthenticated(bool value) { authenticated = value; }
    void SetUnderage(bool value) { underage = value; }
};

// One player's progress on an achievement; its title, texts and points are in
// AchievementDescription, and the two are matched by id.
struct Achievement : srt::Object
{
    KV_CLASS(Achievement);
    // Independent of percentCompleted: neither the ctor methods nor set_percentCompleted work one
    // out from the other.
    bool completed;
    bool hidden;
    srt::DateTime lastReportedDate;
    srt::String* id;
    double percentCompleted;

    void ctor(srt::String* achievementId, double percent, bool isCompleted, bool isHidden, srt::DateTime date);
    // Not completed, not hidden, the minimum date.
    void ctor(srt::String* achievementId, double percent);
    void ctor();
    srt::String* get_id() { return id; }
    void set_id(srt::String* value) { id = value; }
    double get_percentCompleted() { return percentCompleted; }
    void set_percentCompleted(double value) { percentCompleted = value; }
    bool get_completed() { return completed; }
    bool get_hidden() { return hidden; }
    srt::DateTime get_lastReportedDate() { return lastReportedDate; }
    srt::String* ToString_impl();
};

// The fixed facts about an achievement, the same for all players, with one text for before it is
// earned and one for after.
struct AchievementDescription : srt::Object
{
    KV_CLASS(AchievementDescription);
    srt::String* title;
    Texture2D* image;
    srt::String* achievedDescription;
    srt::String* unachievedDescription;
    bool hidden;
    int32_t points;
    srt::String* id;

    void ctor(srt::String* descriptionId, srt::String* titleText, Texture2D* picture, srt::String* achieved,
              srt::String* unachieved, bool isHidden, int32_t pointValue);
    srt::String* get_id() { return id; }
    void set_id(srt::String* value) { id = value; }
    srt::String* get_title() { return title; }
    Texture2D* get_image() { return image; }
    srt::String* get_achievedDescription() { return achievedDescription; }
    srt::String* get_unachievedDescription() { return unachievedDescription; }
    bool get_hidden() { return hidden; }
    int32_t get_points() { return points; }
    // The field is replaced without touching the old texture, so a description can be shown first
    // and receive its picture later.
    void SetImage(Texture2D* picture) { image = picture; }
    srt::String* ToString_impl();
};

struct Score : srt::Object
{
    KV_CLASS(Score);
    srt::DateTime date;
    srt::String* formattedValue;
    srt::String* userID;
    // -1 until a position is supplied through the full ctor; there is no setter.
    int32_t rank;
    srt::String* leaderboardID;
    int64_t value;

    // Dated now (local time), no formatted value, the placeholder user, rank -1.
    void ctor(srt::String* leaderboard, int64_t scoreValue);
    void ctor(srt::String* leaderboard, int64_t scoreValue, srt::String* user, srt::DateTime when,
              srt::String* formatted, int32_t position);
    srt::String* get_leaderboardID() { return leaderboardID; }
    void set_leaderboardID(srt::String* v) { leaderboardID = v; }
    int64_t get_value() { return value; }
    // Leaves formattedValue, date and rank alone, so these still describe the earlier value.
    void set_value(int64_t v) { value = v; }
    srt::DateTime get_date() { return date; }
    srt::String* get_formattedValue() { return formattedValue; }
    srt::String* get_userID() { return userID; }
    int32_t get_rank() { return rank; }
    srt::String* ToString_impl();
};

struct Leaderboard : srt::Object
{
    KV_CLASS(Leaderboard);
    // Set to false by ctor and not changed by any method of this struct, so get_loading by itself
    // does not follow a load in progress.
    bool loading;
    // Declared as a plain object since an IScore implementation other than Score may be stored;
    // C++ code must not cast it to Score unchecked.
    srt::Object* localUserScore; // IScore
    uint32_t maxRange;
    // The element type is a plain object as well, so an array of Score pointers has to be built as
    // an object array before it is passed to SetScores.
    srt::Array<srt::Object*>* scores; // IScore[]
    srt::String* title;
    srt::Array<srt::String*>* userFilter;
    srt::String* id;
    LeaderboardPlayerScope playerScope;
    LeaderboardRange range;
    LeaderboardTimeScope timeScope;

    // The placeholder board: range (1, 10), all time, global, nothing loaded.
    void ctor();
    srt::String* get_id() { return id; }
    void set_id(srt::String* v) { id = v; }
    LeaderboardPlayerScope get_playerScope() { return playerScope; }
    void set_playerScope(LeaderboardPlayerScope v) { playerScope = v; }
    LeaderboardRange get_range() { return range; }
    // Stores the range as given, with no check for a negative start or count.
    void set_range(LeaderboardRange v) { range = v; }
    LeaderboardTimeScope get_timeScope() { return timeScope; }
    void set_timeScope(LeaderboardTimeScope v) { timeScope = v; }
    srt::Array<srt::String*>* GetUserFilter() { return userFilter; }
    bool get_loading() { return loading; }
    srt::Object* get_localUserScore() { return localUserScore; }
    uint32_t get_maxRange() { return maxRange; }
    srt::Array<srt::Object*>* get_scores() { return scores; }
    srt::String* get_title() { return title; }
    void SetLocalUserScore(srt::Object* score) { localUserScore = score; }
    void SetMaxRange(uint32_t v) { maxRange = v; }
    void SetScores(srt::Array<srt::Object*>* list) { scores = list; }
    void SetTitle(srt::String* v) { title = v; }
    // Raises NullReferenceException when the scores or the user filter are null.
    srt::String* ToString_impl();
};
} // namespace KavelEngine::SocialPlatforms

namespace kvapi
{
// Adds the enums, interfaces and classes above to the image, each under its script name.
void RegisterSocialRecordTypes(srt::ImageBuilder& image);
} // namespace kvapi
