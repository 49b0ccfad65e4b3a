/*
 * Connects the script-side social API to the native Game Center calls, in both directions. A
 * request runs from SocialFacade through ActivePlatformHolder and the IGameServicePlatform
 * dispatch to GameCenterPlatform, which stores the caller's callback in a static slot and then
 * calls an Internal_ binding. The answer comes back through the wrapper, Clear, Set and Trigger
 * methods, which turn plain records into script objects and invoke the stored callback. There is
 * one slot for each kind of request, so a second request of the same kind replaces the callback of
 * the first. Friends, users and achievement descriptions arrive in steps: size the array, fill the
 * entries, add the images, then trigger.
 */
#include "ScriptAPI/Social/GameCenterPlatform.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Rendering/Texture.h"

namespace KavelEngine::SocialPlatforms::GameCenter
{
using kvapi::FromBinding;
using kvapi::ToBinding;

namespace
{
// These texts go only to the log. The methods that write them go on or return early; none of the
// texts ends up in a raised exception.
constexpr const char* kDescriptionImageIndexMessage = "Achievement description image index is out of range";
constexpr const char* kNoDescriptionsMessage = "No achievement descriptions were returned";
constexpr const char* kNoAchievementsMessage = "No achievements were returned";
constexpr const char* kNotAuthenticatedMessage = "The local user is not authenticated";
constexpr const char* kUserImageIndexMessage = "User image index is out of range";
constexpr const char* kImageNotSetMessage = "The user image was not set";
constexpr const char* kUserIndexMessage = "User index is out of range";

void LogLine(const char* message)
{
    KavelEngine::Debug::Log(srt::StringNew(message));
}

// Called before the static fields are touched, so that the arrays and the loader list exist. The
// code relies on repeated calls doing nothing: starting afresh between ClearFriends and SetFriends
// would put the empty array back and drop the size just set.
void Statics()
{
    kvapi::RunClassConstructor<GameCenterPlatform>();
}

// 1970-01-01 00:00:00 plus the engine's seconds.
srt::DateTime DateFromSeconds(int32_t seconds)
{
    srt::DateTime date{};
    // A tick is 100 ns, so a second is 10,000,000 ticks: 86400 seconds add 864,000,000,000 ticks
    // and give 1970-01-02. The product must not be formed in 32 bits, where it would overflow from
    // 215 seconds on. The double loses nothing, since 10,000,000 is 128 times 78,125 and the
    // significant part stays below 2^48. Negative seconds give dates before 1970.
    date.ctor_ticks(srt::DateTime::kUnixEpochTicks + static_cast<int64_t>(static_cast<double>(seconds) * 10000000.0));
    return date;
}

// Used to answer a refused request at once. A null callback raises here, whereas the wrappers that
// deliver native answers skip a null callback.
void InvokeBool(BoolCallback* callback, bool value)
{
    if (callback == nullptr)
        srt::RaiseNullReference();
    callback->Invoke(value);
}

void InvokeArray(ArrayCallback* callback, srt::Object* array)
{
    if (callback == nullptr)
        srt::RaiseNullReference();
    callback->Invoke(array);
}

// Raises a null reference for null and an invalid cast for an object of another type, so the
// static_cast at the end is only reached with a real Leaderboard.
Leaderboard* AsLeaderboard(srt::Object* board)
{
    if (board == nullptr)
        srt::RaiseNullReference();
    if (!srt::ObjectIsInstanceOf(board, srt::ClassOf<Leaderboard>()))
        srt::RaiseInvalidCast("Specified cast is not valid.");
    return static_cast<Leaderboard*>(board);
}

// Builds a new object array with one Score per record, in the same order. An empty input gives an
// empty array and a null input raises. The elements are typed as plain objects because the result
// goes to an ArrayCallback or to a Leaderboard, not back into a record array.
template <class R> srt::Array<srt::Object*>* ConvertScores(srt::Array<R>* records)
{
    if (records == nullptr)
        srt::RaiseNullReference();
    auto* scores = kvapi::NewArray<srt::Object*>(records->Length());
    for (int32_t i = 0; i < records->Length(); ++i)
        scores->data()[i] = records->data()[i].ToScore();
    return scores;
}

// Returns the very same array when the length already fits, with its old entries still in place
// until they are overwritten. For an array of 3, size 3 returns that array, while size 2 returns a
// new one and leaves the old one untouched for whoever still holds it. A null array always leads
// to a new one.
template <class T> srt::Array<T*>* ResizedUnlessSame(srt::Array<T*>* array, int32_t size)
{
    if (array != nullptr && array->Length() == size)
        return array;
    return kvapi::NewArray<T*>(size);
}
} // namespace

// ---- Records ----

UserProfile* GcUserProfileData::ToUserProfile() const
{
    auto* profile = kvapi::NewObject<UserProfile>();
    // Only the exact value 1 counts as a friend; unlike the hidden and completed flags of the
    // achievement records, other non-zero values do not. The record has no presence field, so each
    // profile gets the same fixed presence.
    profile->ctor(userName, userID, isFriend == 1, UserPresence(3), image);
    return profile;
}

AchievementDescription* GcAchievementDescriptionData::ToAchievementDescription() const
{
    auto* description = kvapi::NewObject<AchievementDescription>();
    // Any non-zero m_Hidden counts as hidden. The image passed here can be replaced later through
    // SetAchievementDescriptionImage.
    description->ctor(m_Identifier, m_Title, m_Image, m_AchievedDescription, m_UnachievedDescription, m_Hidden != 0,
                      m_Points);
    return description;
}

Achievement* GcAchievementData::ToAchievement() const
{
    auto* achievement = kvapi::NewObject<Achievement>();
    // Both flags are integers in the record and any non-zero value means true. The date arrives as
    // seconds and is converted to ticks on the way.
    achievement->ctor(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0,
                      DateFromSeconds(m_LastReportedDate));
    return achievement;
}

// Joins the two 32-bit halves of the score into one 64-bit value. High 1 with low 5 gives
// 4294967301, and high -1 with low -1 gives -1. The high half is shifted as an unsigned number, so
// that a negative half is not shifted as a signed one, and the sign reappears in the final cast.
Score* GcScoreData::ToScore() const
{
    // The low word is unsigned: only its top bit set is 2^31, not negative.
    const int64_t value = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(m_ValueHigh)) << 32 |
                                               static_cast<uint32_t>(m_ValueLow));
    auto* score = kvapi::NewObject<Score>();
    score->ctor(m_Category, value, m_PlayerID, DateFromSeconds(m_Date), m_FormattedValue, m_Rank);
    return score;
}

// ---- GcLeaderboard ----

void GcLeaderboard::SetScores(srt::Array<GcScoreData>* records)
{
    // Without a board the scores are dropped silently. The conversion sits inside the check, so
    // null records raise only when there is a board to receive them.
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetScores(ConvertScores(records));
}

void GcLeaderboard::SetLocalScore(GcScoreData record)
{
    // The single record of the local player takes the same conversion as the list in SetScores, so
    // both hold Score objects built alike.
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetLocalUserScore(record.ToScore());
}

void GcLeaderboard::SetMaxRange(uint32_t value)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetMaxRange(value);
}

void GcLeaderboard::SetTitle(srt::String* title)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetTitle(title);
}

// Puts the class name in front of the member text to form the full script signature. The C++
// function type and the System types in the text describe the same call and have to be changed
// together. The C++ type has one more parameter in front, the GcLeaderboard instance.
#define KV_GCL_BINDING(signature, member)                                                                              \
    KV_BINDING(signature, "KavelEngine.SocialPlatforms.GameCenter.GcLeaderboard::" member)

void GcLeaderboard::Internal_LoadScores(srt::String* id, int32_t from, int32_t count, int32_t playerScope,
                                        int32_t timeScope)
{
    // The macro yields something callable, and the parentheses on the last line are the call
    // itself. The instance goes first, then the arguments in the order of the signature text.
    KV_GCL_BINDING(void(ScriptingObject*, ScriptingObject*, int32_t, int32_t, int32_t, int32_t),
                   "Internal_LoadScores(System.String,System.Int32,System.Int32,System.Int32,System.Int32)")
    (ToBinding(this), ToBinding(id), from, count, playerScope, timeScope);
}

// Variant for a fixed set of players. It takes no range and no player scope, so those settings of
// the board have no effect on this kind of load.
void GcLeaderboard::Internal_LoadScoresWithUsers(srt::String* id, int32_t timeScope, srt::Array<srt::String*>* ids)
{
    KV_GCL_BINDING(void(ScriptingObject*, ScriptingObject*, int32_t, ScriptingObject*),
                   "Internal_LoadScoresWithUsers(System.String,System.Int32,System.String[])")
    (ToBinding(this), ToBinding(id), timeScope, ToBinding(ids));
}

bool GcLeaderboard::Loading()
{
    // Asked from the native side on each call; no loading flag is kept in the script object.
    return KV_GCL_BINDING(bool(ScriptingObject*), "Loading()")(ToBinding(this));
}

void GcLeaderboard::Dispose()
{
    KV_GCL_BINDING(void(ScriptingObject*), "Dispose()")(ToBinding(this));
}

// ---- GameCenterPlatform: state and operations ----

void GameCenterPlatform::StaticInitializer()
{
    // The arrays start empty rather than null, so a trigger that comes before any Clear call still
    // has an array to hand over, and a Clear call with size 0 keeps the same array.
    s_adCache = kvapi::NewArray<AchievementDescription*>(0);
    s_friends = kvapi::NewArray<UserProfile*>(0);
    s_users = kvapi::NewArray<UserProfile*>(0);
    m_GcBoards = kvapi::NewObject<srt::List<GcLeaderboard*>>();
    // NewObject is followed by an explicit ctor call here as elsewhere; the list has to be
    // constructed before LoadScores adds to it or GetLoading counts it.
    m_GcBoards->ctor();
}

// Creates the one LocalUser on first need. PopulateLocalUser later refills this same object
// instead of replacing it, so a reference handed out earlier sees the new values.
void GameCenterPlatform::EnsureLocalUser()
{
    if (m_LocalUser == nullptr)
    {
        m_LocalUser = kvapi::NewObject<LocalUser>();
        m_LocalUser->ctor();
    }
}

// Gate for the requests that need a signed-in user. It goes through CurrentLocalUser, which runs
// Statics and may refill the user first, so methods that begin with this check need no Statics
// call of their own. On failure it only logs; telling the caller's callback is left to the method
// that asked.
bool GameCenterPlatform::VerifyAuthentication()
{
    if (ILocalUser::get_authenticated(CurrentLocalUser()))
        return true;
    LogLine(kNotAuthenticatedMessage);
    return false;
}

srt::Object* GameCenterPlatform::get_localUser()
{
    return CurrentLocalUser();
}

// The platform object holds nothing: the local user is the class's.
LocalUser* GameCenterPlatform::CurrentLocalUser()
{
    Statics();
    EnsureLocalUser();
    // Refills the user only while it still has the placeholder id although the native side reports
    // a signed-in player. Once a real id has been stored, later calls skip the refill. The native
    // question comes first, so the id is not converted when nobody is signed in. PopulateLocalUser
    // does not call back into this method, so there is no recursion.
    if (Internal_Authenticated() && srt::StringToUTF8(m_LocalUser->get_id()) == kPlaceholderUserId)
        PopulateLocalUser();
    return m_LocalUser;
}

// Ignores the user argument: the answer is always written to the shared local user. There is no
// VerifyAuthentication here, since this is the call that signs the player in.
void GameCenterPlatform::Authenticate(srt::Object*, BoolCallback* callback)
{
    Statics();
    // The slot is filled before the native call, so an answer that arrives while that call is
    // still running already finds its callback. The other requests keep the same order.
    s_AuthenticateCallback = callback;
    Internal_Authenticate();
}

// Goes to the native side without a sign-in check, and ignores the user argument. The friends come
// back through ClearFriends, SetFriends, SetFriendImage and TriggerFriendsCallbackWrapper.
void GameCenterPlatform::LoadFriends(srt::Object*, BoolCallback* callback)
{
    Statics();
    s_FriendsCallback = callback;
    Internal_LoadFriends();
}

void GameCenterPlatform::ReportProgress(srt::String* id, double progress, BoolCallback* callback)
{
    // When nobody is signed in, the callback gets false before this method returns and the slot is
    // left alone, so a callback still waiting from an earlier report is kept.
    if (!VerifyAuthentication())
        return InvokeBool(callback, false);
    s_ProgressCallback = callback;
    Internal_ReportProgress(id, progress);
}

void GameCenterPlatform::ReportScore(int64_t score, srt::String* board, BoolCallback* callback)
{
    if (!VerifyAuthentication())
        return InvokeBool(callback, false);
    s_ScoreCallback = callback;
    Internal_ReportScore(score, board);
}

void GameCenterPlatform::LoadAchievementDescriptions(ArrayCallback* callback)
{
    // A refused load delivers an empty array rather than null, so the callback can read its
    // length. To the callback this looks the same as a load that found nothing; only the log line
    // tells them apart. The other array loads answer in the same way.
    if (!VerifyAuthentication())
        return InvokeArray(callback, kvapi::NewArray<srt::Object*>(0));
    s_AchievementDescriptionLoaderCallback = callback;
    Internal_LoadAchievementDescriptions();
}

void GameCenterPlatform::LoadAchievements(ArrayCallback* callback)
{
    if (!VerifyAuthentication())
        return InvokeArray(callback, kvapi::NewArray<srt::Object*>(0));
    // The answer arrives in one piece through AchievementCallbackWrapper, unlike the descriptions,
    // which are built up entry by entry in s_adCache.
    s_AchievementLoaderCallback = callback;
    Internal_LoadAchievements();
}

// Loads by board id and hands the scores straight to the callback through
// ScoreLoaderCallbackWrapper. No Leaderboard object and no entry in m_GcBoards is involved, so
// GetLoading knows nothing of this load.
void GameCenterPlatform::LoadScores(srt::String* board, ArrayCallback* callback)
{
    if (!VerifyAuthentication())
        return InvokeArray(callback, kvapi::NewArray<srt::Object*>(0));
    s_ScoreLoaderCallback = callback;
    Internal_LoadScores(board);
}

void GameCenterPlatform::LoadUsers(srt::Array<srt::String*>* userIds, ArrayCallback* callback)
{
    if (!VerifyAuthentication())
        return InvokeArray(callback, kvapi::NewArray<srt::Object*>(0));
    s_UsersCallback = callback;
    Internal_LoadUsers(userIds);
}

// Loads into an existing Leaderboard. The callback receives only success or failure; the scores,
// title and range go into the board through the setters of a GcLeaderboard made for this one load.
void GameCenterPlatform::LoadScores(srt::Object* board, BoolCallback* callback)
{
    if (!VerifyAuthentication())
        return InvokeBool(callback, false);
    s_LeaderboardCallback = callback;
    Leaderboard* leaderboard = AsLeaderboard(board);
    auto* load = kvapi::NewObject<GcLeaderboard>();
    load->ctor(leaderboard);
    // Listed before the native load starts, so that GetLoading can find the loader from the first
    // moment. The list also keeps a reference to it after this method returns.
    m_GcBoards->Add(load);
    srt::Array<srt::String*>* filter = leaderboard->GetUserFilter();
    // A filter with at least one id selects the load by users, and the board's range and player
    // scope are then not sent. A null or empty filter counts as no filter.
    if (filter != nullptr && filter->Length() > 0)
        load->Internal_LoadScoresWithUsers(leaderboard->get_id(), int32_t(leaderboard->get_timeScope()), filter);
    else
        load->Internal_LoadScores(leaderboard->get_id(), leaderboard->get_range().from, leaderboard->get_range().count,
                                  int32_t(leaderboard->get_playerScope()), int32_t(leaderboard->get_timeScope()));
}

// Finds the loader that belongs to the board and passes on its state. False covers three cases:
// nobody is signed in, no loader contains the board, or the loader has finished. A null board or
// an object of another type raises, but only once the sign-in check has passed.
bool GameCenterPlatform::GetLoading(srt::Object* board)
{
    if (!VerifyAuthentication())
        return false;
    Leaderboard* leaderboard = AsLeaderboard(board);
    // Searches from the oldest entry and stops at the first loader that contains the board, so
    // later entries for the same board are not asked.
    for (int32_t i = 0; i < m_GcBoards->get_Count(); ++i)
        if (GcLeaderboard* load = m_GcBoards->get_Item(i); load->Contains(leaderboard))
            return load->Loading();
    return false;
}

// Touches no static field, hence no Statics call, and leaves the case of a signed-out player to
// the native side.
void GameCenterPlatform::ShowAchievementsUI()
{
    Internal_ShowAchievementsUI();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    Internal_ShowLeaderboardUI();
}

srt::Object* GameCenterPlatform::CreateLeaderboard()
{
    auto* board = kvapi::NewObject<Leaderboard>();
    board->ctor();
    return board;
}

srt::Object* GameCenterPlatform::CreateAchievement()
{
    auto* achievement = kvapi::NewObject<Achievement>();
    achievement->ctor();
    return achievement;
}

// Sent without a sign-in check; the outcome comes back through TriggerResetAchievementCallback.
void GameCenterPlatform::ResetAllAchievements(BoolCallback* callback)
{
    Statics();
    s_ResetAchievements = callback;
    Internal_ResetAllAchievements();
}

void GameCenterPlatform::ShowDefaultAchievementBanner(bool value)
{
    Internal_ShowDefaultAchievementBanner(value);
}

// Opens one given board, while the overload without arguments names none. The time scope crosses
// the binding as its plain integer value.
void GameCenterPlatform::ShowLeaderboardUI(srt::String* board, LeaderboardTimeScope timeScope)
{
    Internal_ShowSpecificLeaderboardUI(board, int32_t(timeScope));
}

// ---- GameCenterPlatform: engine callbacks ----

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result)
{
    Statics();
    // The user is refilled before the callback runs, so a callback that reads the local user sees
    // the state after this sign-in attempt. This happens for failed attempts too.
    PopulateLocalUser();
    if (BoolCallback* callback = s_AuthenticateCallback)
    {
        // Cleared first: the callback may authenticate again.
        s_AuthenticateCallback = nullptr;
        // Only a result of 1 is reported as success; any other value becomes false.
        callback->Invoke(result == 1);
    }
}

// Copies the current native player data into the shared user object, one binding call per
// property. It calls EnsureLocalUser itself, so it works even if nobody has asked for the local
// user yet.
void GameCenterPlatform::PopulateLocalUser()
{
    Statics();
    EnsureLocalUser();
    m_LocalUser->SetAuthenticated(Internal_Authenticated());
    m_LocalUser->SetUserName(Internal_UserName());
    m_LocalUser->SetUserID(Internal_UserID());
    m_LocalUser->SetUnderage(Internal_Underage());
    m_LocalUser->SetImage(Internal_UserImage());
}

void GameCenterPlatform::AddToArray(srt::Array<UserProfile*>* array, const GcUserProfileData& data, int32_t index)
{
    if (array == nullptr)
        srt::RaiseNullReference();
    // An index outside the array is logged and the record dropped, so one bad entry does not stop
    // the rest. For an array of 3, indexes 0 to 2 are stored, while 3 and -1 are only logged.
    if (index < 0 || index >= array->Length())
    {
        LogLine(kUserIndexMessage);
        return;
    }
    array->data()[index] = data.ToUserProfile();
}

// Sets the image on a profile that is already in the array, so the profile must be stored before
// its image. An index out of range is only logged, but an empty entry at a valid index raises.
void GameCenterPlatform::SafeSetUserImage(srt::Array<UserProfile*>* array, Texture2D* texture, int32_t index)
{
    if (array == nullptr)
        srt::RaiseNullReference();
    if (index < 0 || index >= array->Length())
    {
        LogLine(kUserImageIndexMessage);
        LogLine(kImageNotSetMessage);
        return;
    }
    UserProfile* profile = array->data()[index];
    if (profile == nullptr)
        srt::RaiseNullReference();
    profile->SetImage(texture);
}

// First step of a friends delivery. When the size is unchanged the old profiles stay in the array
// until SetFriends overwrites them.
void GameCenterPlatform::ClearFriends(int32_t size)
{
    Statics();
    s_friends = ResizedUnlessSame(s_friends, size);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    Statics();
    AddToArray(s_friends, data, index);
}

void GameCenterPlatform::SetFriendImage(Texture2D* texture, int32_t index)
{
    Statics();
    SafeSetUserImage(s_friends, texture, index);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(int32_t result)
{
    Statics();
    // The array is handed to the local user before the callback runs, whatever the result, so the
    // callback can read the friends from the user. The local user must already exist at this
    // point: this method does not create it and raises if it is missing.
    if (s_friends != nullptr)
    {
        if (m_LocalUser == nullptr)
            srt::RaiseNullReference();
        m_LocalUser->SetFriends(s_friends);
    }
    // The callback stays in its slot after the call, unlike the one for sign-in, so another
    // trigger without a new request invokes it again.
    if (BoolCallback* callback = s_FriendsCallback)
        callback->Invoke(result == 1);
}

// First step of a users delivery; it works like the friends one but on an array of its own, so the
// two can overlap without mixing entries.
void GameCenterPlatform::ClearUsers(int32_t size)
{
    Statics();
    s_users = ResizedUnlessSame(s_users, size);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    Statics();
    AddToArray(s_users, data, index);
}

void GameCenterPlatform::SetUserImage(Texture2D* texture, int32_t index)
{
    Statics();
    SafeSetUserImage(s_users, texture, index);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper()
{
    Statics();
    // The callback receives the cached array itself, not a copy. Unlike the friends, these
    // profiles are not attached to the local user.
    if (ArrayCallback* callback = s_UsersCallback)
        callback->Invoke(s_users);
}

// Sizes the cache that SetAchievementDescription fills and TriggerAchievementDescriptionCallback
// hands out.
void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    Statics();
    s_adCache = ResizedUnlessSame(s_adCache, size);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    Statics();
    if (s_adCache == nullptr)
        srt::RaiseNullReference();
    // Raises for a bad index, where AddToArray only logs one. The image step below is the lenient
    // one.
    if (index < 0 || index >= s_adCache->Length())
        srt::RaiseIndexOutOfRange();
    s_adCache->data()[index] = data.ToAchievementDescription();
}

void GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, int32_t index)
{
    Statics();
    if (s_adCache == nullptr)
        srt::RaiseNullReference();
    if (index < 0 || index >= s_adCache->Length())
    {
        LogLine(kDescriptionImageIndexMessage);
        return;
    }
    // The description must have been stored at this index before its image arrives; an entry that
    // is still null raises.
    AchievementDescription* description = s_adCache->data()[index];
    if (description == nullptr)
        srt::RaiseNullReference();
    description->SetImage(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback()
{
    Statics();
    ArrayCallback* callback = s_AchievementDescriptionLoaderCallback;
    if (callback == nullptr || s_adCache == nullptr)
        return;
    // An empty result is worth a log line but is still delivered, so the caller always learns that
    // the load has ended.
    if (s_adCache->Length() == 0)
        LogLine(kNoDescriptionsMessage);
    callback->Invoke(s_adCache);
}

void GameCenterPlatform::AchievementCallbackWrapper(srt::Array<GcAchievementData>* records)
{
    Statics();
    // Checked before the records are looked at: with no callback waiting nothing is converted, and
    // null records pass unnoticed.
    ArrayCallback* callback = s_AchievementLoaderCallback;
    if (callback == nullptr)
        return;
    if (records == nullptr)
        srt::RaiseNullReference();
    if (records->Length() == 0)
        LogLine(kNoAchievementsMessage);
    // The callback gets a fresh array for each answer, so a later load does not change an array
    // that was handed out before.
    auto* achievements = kvapi::NewArray<srt::Object*>(records->Length());
    for (int32_t i = 0; i < records->Length(); ++i)
        achievements->data()[i] = records->data()[i].ToAchievement();
    callback->Invoke(achievements);
}

void GameCenterPlatform::ProgressCallbackWrapper(bool success)
{
    Statics();
    // Having no callback is normal here, because ReportProgress stores whatever it was given, null
    // included.
    if (BoolCallback* callback = s_ProgressCallback)
        callback->Invoke(success);
}

void GameCenterPlatform::ScoreCallbackWrapper(bool success)
{
    Statics();
    if (BoolCallback* callback = s_ScoreCallback)
        callback->Invoke(success);
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(srt::Array<GcScoreData>* records)
{
    Statics();
    // Converts only when a callback is waiting, so null records raise only in that case.
    if (ArrayCallback* callback = s_ScoreLoaderCallback)
        callback->Invoke(ConvertScores(records));
}

// Ends a load into a Leaderboard object. There is one slot for all boards, and the flag does not
// say which board it belongs to.
void GameCenterPlatform::LeaderboardCallbackWrapper(bool success)
{
    Statics();
    if (BoolCallback* callback = s_LeaderboardCallback)
        callback->Invoke(success);
}

void GameCenterPlatform::TriggerResetAchievementCallback(bool result)
{
    Statics();
    if (BoolCallback* callback = s_ResetAchievements)
        callback->Invoke(result);
}

// ---- GameCenterPlatform: bindings ----

#define KV_GC_BINDING(signature, member)                                                                               \
    KV_BINDING(signature, "KavelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" member)

// The bindings from here on pass no instance, unlike those of GcLeaderboard, because the
// platform's state belongs to the class. Strings, arrays and textures cross as ScriptingObject
// pointers and are converted by ToBinding on the way in and FromBinding on the way out; numbers
// and booleans pass as they are.
void GameCenterPlatform::Internal_Authenticate()
{
    KV_GC_BINDING(void(), "Internal_Authenticate()")();
}

bool GameCenterPlatform::Internal_Authenticated()
{
    return KV_GC_BINDING(bool(), "Internal_Authenticated()")();
}

srt::String* GameCenterPlatform::Internal_UserName()
{
    // The signature is a function type without parameters that returns a ScriptingObject pointer.
    // The empty parentheses after the macro make the call, and its result is then converted to a
    // string.
    return FromBinding<srt::String>(KV_GC_BINDING(ScriptingObject * (), "Internal_UserName()")());
}

srt::String* GameCenterPlatform::Internal_UserID()
{
    return FromBinding<srt::String>(KV_GC_BINDING(ScriptingObject * (), "Internal_UserID()")());
}

bool GameCenterPlatform::Internal_Underage()
{
    return KV_GC_BINDING(bool(), "Internal_Underage()")();
}

Texture2D* GameCenterPlatform::Internal_UserImage()
{
    return FromBinding<Texture2D>(KV_GC_BINDING(ScriptingObject * (), "Internal_UserImage()")());
}

void GameCenterPlatform::Internal_LoadFriends()
{
    KV_GC_BINDING(void(), "Internal_LoadFriends()")();
}

void GameCenterPlatform::Internal_LoadAchievementDescriptions()
{
    KV_GC_BINDING(void(), "Internal_LoadAchievementDescriptions()")();
}

void GameCenterPlatform::Internal_LoadAchievements()
{
    KV_GC_BINDING(void(), "Internal_LoadAchievements()")();
}

void GameCenterPlatform::Internal_ReportProgress(srt::String* id, double progress)
{
    KV_GC_BINDING(void(ScriptingObject*, double), "Internal_ReportProgress(System.String,System.Double)")
    (ToBinding(id), progress);
}

// The score comes first and the board second, while Internal_ReportProgress starts with the id.
// The signature text follows the same order as the arguments.
void GameCenterPlatform::Internal_ReportScore(int64_t score, srt::String* board)
{
    KV_GC_BINDING(void(int64_t, ScriptingObject*), "Internal_ReportScore(System.Int64,System.String)")
    (score, ToBinding(board));
}

void GameCenterPlatform::Internal_LoadScores(srt::String* board)
{
    KV_GC_BINDING(void(ScriptingObject*), "Internal_LoadScores(System.String)")(ToBinding(board));
}

void GameCenterPlatform::Internal_ShowAchievementsUI()
{
    KV_GC_BINDING(void(), "Internal_ShowAchievementsUI()")();
}

void GameCenterPlatform::Internal_ShowLeaderboardUI()
{
    KV_GC_BINDING(void(), "Internal_ShowLeaderboardUI()")();
}

// The whole id array crosses as a single object, not element by element.
void GameCenterPlatform::Internal_LoadUsers(srt::Array<srt::String*>* userIds)
{
    KV_GC_BINDING(void(ScriptingObject*), "Internal_LoadUsers(System.String[])")(ToBinding(userIds));
}

void GameCenterPlatform::Internal_ResetAllAchievements()
{
    KV_GC_BINDING(void(), "Internal_ResetAllAchievements()")();
}

void GameCenterPlatform::Internal_ShowDefaultAchievementBanner(bool value)
{
    KV_GC_BINDING(void(bool), "Internal_ShowDefaultAchievementBanner(System.Boolean)")(value);
}

void GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(srt::String* board, int32_t timeScope)
{
    KV_GC_BINDING(void(ScriptingObject*, int32_t), "Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)")
    (ToBinding(board), timeScope);
}
} // namespace KavelEngine::SocialPlatforms::GameCenter

namespace KavelEngine::SocialPlatforms
{
// Chooses the platform on first use and keeps it in _active, so later calls get the same object.
srt::Object* ActivePlatformHolder::get_Instance()
{
    if (_active == nullptr)
        _active = SelectDefaultPlatform();
    return _active;
}

// The result is used through IGameServicePlatform only. Another platform returned here would have
// to implement all the operations registered for that interface.
srt::Object* ActivePlatformHolder::SelectDefaultPlatform()
{
    return kvapi::NewObject<GameCenter::GameCenterPlatform>();
}

// Passes itself as the user to sign in, but GameCenterPlatform ignores that argument and updates
// its own shared LocalUser. Any other LocalUser object is left unchanged by the sign-in.
void LocalUser::Authenticate(BoolCallback* callback)
{
    IGameServicePlatform::Authenticate(ActivePlatformHolder::get_Instance(), this, callback);
}
} // namespace KavelEngine::SocialPlatforms

namespace KavelEngine
{
using SocialPlatforms::ActivePlatformHolder;
using SocialPlatforms::IGameServicePlatform;

// The other facade methods fetch the platform through this one on each call and keep no reference,
// so they follow whatever ActivePlatformHolder currently returns.
srt::Object* SocialFacade::get_Active()
{
    return ActivePlatformHolder::get_Instance();
}

srt::Object* SocialFacade::get_localUser()
{
    return IGameServicePlatform::get_localUser(get_Active());
}

// Dispatches through the interface, so the facade does not depend on GameCenterPlatform. The
// sign-in check is made by the platform, not here.
void SocialFacade::ReportProgress(srt::String* id, double progress, SocialPlatforms::BoolCallback* callback)
{
    IGameServicePlatform::ReportProgress(get_Active(), id, progress, callback);
}

void SocialFacade::LoadAchievementDescriptions(SocialPlatforms::ArrayCallback* callback)
{
    IGameServicePlatform::LoadAchievementDescriptions(get_Active(), callback);
}

void SocialFacade::LoadAchievements(SocialPlatforms::ArrayCallback* callback)
{
    IGameServicePlatform::LoadAchievements(get_Active(), callback);
}

void SocialFacade::ReportScore(int64_t score, srt::String* board, SocialPlatforms::BoolCallback* callback)
{
    IGameServicePlatform::ReportScore(get_Active(), score, board, callback);
}

void SocialFacade::ShowAchievementsUI()
{
    IGameServicePlatform::ShowAchievementsUI(get_Active());
}

void SocialFacade::ShowLeaderboardUI()
{
    IGameServicePlatform::ShowLeaderboardUI(get_Active());
}
} // namespace KavelEngine

// ---- Registration ----

namespace KavelEngine::SocialPlatforms
{
void IGameServicePlatform::RegisterClass(srt::ClassBuilder<IGameServicePlatform>& c)
{
    // The order is fixed: dispatch finds the operations by place.
    c.abstract_method<srt::Object*()>("get_localUser");
    // GameCenterPlatform registers methods with these same names and parameters. Loading scores or
    // users, creating boards and resetting achievements are not part of the interface, so
    // SocialFacade offers none of them.
    c.abstract_method<void(srt::String*, double, BoolCallback*)>("ReportProgress");
    c.abstract_method<void(ArrayCallback*)>("LoadAchievementDescriptions");
    c.abstract_method<void(ArrayCallback*)>("LoadAchievements");
    c.abstract_method<void(int64_t, srt::String*, BoolCallback*)>("ReportScore");
    c.abstract_method<void()>("ShowAchievementsUI");
    c.abstract_method<void()>("ShowLeaderboardUI");
    c.abstract_method<void(srt::Object*, BoolCallback*)>("Authenticate");
    c.abstract_method<void(srt::Object*, BoolCallback*)>("LoadFriends");
}

void ActivePlatformHolder::RegisterClass(srt::ClassBuilder<ActivePlatformHolder>& c)
{
    c.flags(srt::TypeSealed);
    c.static_field<&ActivePlatformHolder::_active>("_active", srt::Private);
    c.method<&ActivePlatformHolder::get_Instance>("get_Instance");
    c.method<&ActivePlatformHolder::SelectDefaultPlatform>("SelectDefaultPlatform");
}
} // namespace KavelEngine::SocialPlatforms

namespace KavelEngine::SocialPlatforms::GameCenter
{
void GcUserProfileData::RegisterClass(srt::ClassBuilder<GcUserProfileData>& c)
{
    c.field<&GcUserProfileData::userName>("userName");
    c.field<&GcUserProfileData::userID>("userID");
    c.field<&GcUserProfileData::isFriend>("isFriend");
    c.field<&GcUserProfileData::image>("image");
}

void GcAchievementDescriptionData::RegisterClass(srt::ClassBuilder<GcAchievementDescriptionData>& c)
{
    c.field<&GcAchievementDescriptionData::m_Identifier>("m_Identifier");
    c.field<&GcAchievementDescriptionData::m_Title>("m_Title");
    c.field<&GcAchievementDescriptionData::m_Image>("m_Image");
    c.field<&GcAchievementDescriptionData::m_AchievedDescription>("m_AchievedDescription");
    c.field<&GcAchievementDescriptionData::m_UnachievedDescription>("m_UnachievedDescription");
    c.field<&GcAchievementDescriptionData::m_Hidden>("m_Hidden");
    c.field<&GcAchievementDescriptionData::m_Points>("m_Points");
}

void GcAchievementData::RegisterClass(srt::ClassBuilder<GcAchievementData>& c)
{
    c.field<&GcAchievementData::m_Identifier>("m_Identifier");
    c.field<&GcAchievementData::m_PercentCompleted>("m_PercentCompleted");
    c.field<&GcAchievementData::m_Completed>("m_Completed");
    c.field<&GcAchievementData::m_Hidden>("m_Hidden");
    c.field<&GcAchievementData::m_LastReportedDate>("m_LastReportedDate");
}

// The score value is exposed as its two raw halves, which are joined only in ToScore.
void GcScoreData::RegisterClass(srt::ClassBuilder<GcScoreData>& c)
{
    c.field<&GcScoreData::m_Category>("m_Category");
    c.field<&GcScoreData::m_ValueLow>("m_ValueLow");
    c.field<&GcScoreData::m_ValueHigh>("m_ValueHigh");
    c.field<&GcScoreData::m_Date>("m_Date");
    c.field<&GcScoreData::m_FormattedValue>("m_FormattedValue");
    c.field<&GcScoreData::m_PlayerID>("m_PlayerID");
    c.field<&GcScoreData::m_Rank>("m_Rank");
}

// The setters registered here take what a native load delivers, and the Internal_ methods start
// one. Both sides meet in m_GenericLeaderboard, the board being filled.
void GcLeaderboard::RegisterClass(srt::ClassBuilder<GcLeaderboard>& c)
{
    c.flags(srt::TypeSealed);
    c.field<&GcLeaderboard::nativeLeaderboard>("nativeLeaderboard", srt::Private);
    c.field<&GcLeaderboard::m_GenericLeaderboard>("m_GenericLeaderboard", srt::Private);
    c.constructor<&GcLeaderboard::ctor>();
    c.method<&GcLeaderboard::Contains>("Contains");
    c.method<&GcLeaderboard::SetScores>("SetScores");
    c.method<&GcLeaderboard::SetLocalScore>("SetLocalScore");
    c.method<&GcLeaderboard::SetMaxRange>("SetMaxRange");
    c.method<&GcLeaderboard::SetTitle>("SetTitle");
    c.method<&GcLeaderboard::Internal_LoadScores>("Internal_LoadScores");
    c.method<&GcLeaderboard::Internal_LoadScoresWithUsers>("Internal_LoadScoresWithUsers");
    c.method<&GcLeaderboard::Loading>("Loading");
    c.method<&GcLeaderboard::Dispose>("Dispose");
    c.finalizer<&GcLeaderboard::Finalize>();
}

void GameCenterPlatform::RegisterClass(srt::ClassBuilder<GameCenterPlatform>& c)
{
    using P = GameCenterPlatform;
    // Ties the class to the interface whose operations the facade dispatches; the methods
    // registered below supply them.
    c.implements<IGameServicePlatform>();
    // The callback slots, caches, local user and loader list are all static fields. No instance
    // field is registered, so every platform object would share the same state.
    c.static_field<&P::s_AuthenticateCallback>("s_AuthenticateCallback", srt::Private);
    c.static_field<&P::s_FriendsCallback>("s_FriendsCallback", srt::Private);
    c.static_field<&P::s_AchievementDescriptionLoaderCallback>("s_AchievementDescriptionLoaderCallback", srt::Private);
    c.static_field<&P::s_AchievementLoaderCallback>("s_AchievementLoaderCallback", srt::Private);
    c.static_field<&P::s_ProgressCallback>("s_ProgressCallback", srt::Private);
    c.static_field<&P::s_ScoreCallback>("s_ScoreCallback", srt::Private);
    c.static_field<&P::s_ScoreLoaderCallback>("s_ScoreLoaderCallback", srt::Private);
    c.static_field<&P::s_LeaderboardCallback>("s_LeaderboardCallback", srt::Private);
    c.static_field<&P::s_UsersCallback>("s_UsersCallback", srt::Private);
    c.static_field<&P::s_adCache>("s_adCache", srt::Private);
    c.static_field<&P::s_friends>("s_friends", srt::Private);
    c.static_field<&P::s_users>("s_users", srt::Private);
    c.static_field<&P::s_ResetAchievements>("s_ResetAchievements", srt::Private);
    c.static_field<&P::m_LocalUser>("m_LocalUser", srt::Private);
    c.static_field<&P::m_GcBoards>("m_GcBoards", srt::Private);
    c.constructor<&P::ctor>();
    c.method<&P::get_localUser>("get_localUser");
    c.method<&P::ReportProgress>("ReportProgress");
    c.method<&P::LoadAchievementDescriptions>("LoadAchievementDescriptions");
    c.method<&P::LoadAchievements>("LoadAchievements");
    c.method<&P::ReportScore>("ReportScore");
    c.method<&P::ShowAchievementsUI>("ShowAchievementsUI");
    // The cast picks one of two overloads, since the bare name would be ambiguous. This one is an
    // instance method and implements the interface operation.
    c.method<static_cast<void (P::*)()>(&P::ShowLeaderboardUI)>("ShowLeaderboardUI");
    c.method<&P::Authenticate>("Authenticate");
    c.method<&P::LoadFriends>("LoadFriends");
    c.method<&P::LoadUsers>("LoadUsers");
    // Both LoadScores overloads are registered under the same script name and differ only in their
    // parameters: a board id with an array callback, or a board object with a bool callback.
    c.method<static_cast<void (P::*)(srt::String*, ArrayCallback*)>(&P::LoadScores)>("LoadScores");
    c.method<static_cast<void (P::*)(srt::Object*, BoolCallback*)>(&P::LoadScores)>("LoadScores");
    c.method<&P::GetLoading>("GetLoading");
    c.method<&P::CreateLeaderboard>("CreateLeaderboard");
    c.method<&P::CreateAchievement>("CreateAchievement");
    c.method<&P::ResetAllAchievements>("ResetAllAchievements");
    c.method<&P::ShowDefaultAchievementBanner>("ShowDefaultAchievementBanner");
    // Cast to a plain function pointer, because this overload is a static member, unlike the one
    // registered above under the same name.
    c.method<static_cast<void (*)(srt::String*, LeaderboardTimeScope)>(&P::ShowLeaderboardUI)>("ShowLeaderboardUI");
    c.method<&P::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper");
    c.method<&P::PopulateLocalUser>("PopulateLocalUser");
    c.method<&P::ClearFriends>("ClearFriends");
    c.method<&P::SetFriends>("SetFriends");
    c.method<&P::SetFriendImage>("SetFriendImage");
    c.method<&P::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper");
    c.method<&P::ClearUsers>("ClearUsers");
    c.method<&P::SetUser>("SetUser");
    c.method<&P::SetUserImage>("SetUserImage");
    c.method<&P::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper");
    c.method<&P::ClearAchievementDescriptions>("ClearAchievementDescriptions");
    c.method<&P::SetAchievementDescription>("SetAchievementDescription");
    c.method<&P::SetAchievementDescriptionImage>("SetAchievementDescriptionImage");
    c.method<&P::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback");
    c.method<&P::AchievementCallbackWrapper>("AchievementCallbackWrapper");
    c.method<&P::ProgressCallbackWrapper>("ProgressCallbackWrapper");
    c.method<&P::ScoreCallbackWrapper>("ScoreCallbackWrapper");
    c.method<&P::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper");
    c.method<&P::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper");
    c.method<&P::TriggerResetAchievementCallback>("TriggerResetAchievementCallback");
    c.method<&P::SafeSetUserImage>("SafeSetUserImage");
    c.method<&P::Internal_Authenticate>("Internal_Authenticate");
    c.method<&P::Internal_Authenticated>("Internal_Authenticated");
    c.method<&P::Internal_UserName>("Internal_UserName");
    c.method<&P::Internal_UserID>("Internal_UserID");
    c.method<&P::Internal_Underage>("Internal_Underage");
    c.method<&P::Internal_UserImage>("Internal_UserImage");
    c.method<&P::Internal_LoadFriends>("Internal_LoadFriends");
    c.method<&P::Internal_LoadAchievementDescriptions>("Internal_LoadAchievementDescriptions");
    c.method<&P::Internal_LoadAchievements>("Internal_LoadAchievements");
    c.method<&P::Internal_ReportProgress>("Internal_ReportProgress");
    c.method<&P::Internal_ReportScore>("Internal_ReportScore");
    c.method<&P::Internal_LoadScores>("Internal_LoadScores");
    c.method<&P::Internal_ShowAchievementsUI>("Internal_ShowAchievementsUI");
    c.method<&P::Internal_ShowLeaderboardUI>("Internal_ShowLeaderboardUI");
    c.method<&P::Internal_LoadUsers>("Internal_LoadUsers");
    c.method<&P::Internal_ResetAllAchievements>("Internal_ResetAllAchievements");
    c.method<&P::Internal_ShowDefaultAchievementBanner>("Internal_ShowDefaultAchievementBanner");
    c.method<&P::Internal_ShowSpecificLeaderboardUI>("Internal_ShowSpecificLeaderboardUI");
}
} // namespace KavelEngine::SocialPlatforms::GameCenter

namespace KavelEngine
{
void SocialFacade::RegisterClass(srt::ClassBuilder<SocialFacade>& c)
{
    // Sealed together with abstract is how .NET metadata marks a static class: it can be neither
    // created nor derived from.
    c.flags(srt::TypeSealed | srt::TypeAbstract);
    c.method<&SocialFacade::get_Active>("get_Active");
    c.method<&SocialFacade::get_localUser>("get_localUser");
    c.method<&SocialFacade::ReportProgress>("ReportProgress");
    c.method<&SocialFacade::LoadAchievementDescriptions>("LoadAchievementDescriptions");
    c.method<&SocialFacade::LoadAchievements>("LoadAchievements");
    c.method<&SocialFacade::ReportScore>("ReportScore");
    c.method<&SocialFacade::ShowAchievementsUI>("ShowAchievementsUI");
    c.method<&SocialFacade::ShowLeaderboardUI>("ShowLeaderboardUI");
}
} // namespace KavelEngine

namespace kvapi
{
// Adds the types to the image under their script namespaces. The interface and the holder sit one
// level above the Game Center types, and SocialFacade sits in the root namespace.
void RegisterSocialPlatformTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::SocialPlatforms;
    using namespace KavelEngine::SocialPlatforms::GameCenter;
    image.add<IGameServicePlatform>("KavelEngine.SocialPlatforms", "IGameServicePlatform");
    image.add<ActivePlatformHolder>("KavelEngine.SocialPlatforms", "ActivePlatformHolder");
    constexpr const char* ns = "KavelEngine.SocialPlatforms.GameCenter";
    image.add<GcUserProfileData>(ns, "GcUserProfileData");
    image.add<GcAchievementDescriptionData>(ns, "GcAchievementDescriptionData");
    image.add<GcAchievementData>(ns, "GcAchievementData");
    image.add<GcScoreData>(ns, "GcScoreData");
    image.add<GcLeaderboard>(ns, "GcLeaderboard");
    image.add<GameCenterPlatform>(ns, "GameCenterPlatform");
    image.add<KavelEngine::SocialFacade>("KavelEngine", "SocialFacade");
    // This list instance is the type of m_GcBoards, which the platform's static setup creates, so
    // it is added along with the classes.
    image.add_generic<srt::List<GcLeaderboard*>>();
}
} // namespace kvapi
