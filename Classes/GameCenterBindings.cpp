// Each member converts its script arguments, calls one platform operation
// and converts the result back; failures reach the scripts only through the
// platform's callbacks.
#include "Classes/GameCenterBindings.h"

#include "Classes/GameCenter.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <string>
#include <vector>

namespace
{
// A null script string becomes an empty one, so the platform operations take plain std::string
// values and cannot tell the two apart.
std::string GcUtf8(ScriptingObjectPtr text)
{
    return text != nullptr ? ScriptingStringToUTF8(text) : std::string();
}

// Copies a script array into native strings. A null array gives an empty list, and a null element
// keeps its place as an empty string: {"a", null, "b"} gives three entries with "" in the middle.
std::vector<std::string> GcStrings(ScriptingArrayPtr array)
{
    std::vector<std::string> out;
    const uintptr_t count = array != nullptr ? ScriptingArrayLength(array) : 0;
    for (uintptr_t i = 0; i < count; ++i)
        out.push_back(GcUtf8(ScriptingArrayGetElement(array, i)));
    return out;
}

ScriptingObjectPtr GcNewString(const std::string& text)
{
    // Never null, also without the framework.
    return ScriptingStringNew(text.c_str());
}

// GameCenterPlatform: the first seven fetch the state first, creating it.
void Internal_Authenticate()
{
    // The returned reference is dropped: the call is made for its side effect, as the first one
    // records the script domain.
    GetGameCenterState();
    GameCenterAuthenticate();
}
bool Internal_Authenticated()
{
    GetGameCenterState();
    return GameCenterIsAuthenticated();
}
ScriptingObjectPtr Internal_UserName()
{
    GetGameCenterState();
    // The temporary std::string lives until the end of the full expression, so the characters stay
    // valid while the script string is made from them.
    return GcNewString(GameCenterGetUserName());
}
ScriptingObjectPtr Internal_UserID()
{
    GetGameCenterState();
    return GcNewString(GameCenterGetUserID());
}
bool Internal_Underage()
{
    GetGameCenterState();
    return GameCenterIsUnderage();
}
ScriptingObjectPtr Internal_UserImage()
{
    GetGameCenterState();
    return GameCenterGetUserImage();
}
void Internal_LoadFriends()
{
    GetGameCenterState();
    GameCenterLoadFriends();
}
void Internal_LoadAchievementDescriptions()
{
    GameCenterLoadAchievementDescriptions();
}
void Internal_LoadAchievements()
{
    GameCenterLoadAchievements();
}
void Internal_ReportProgress(ScriptingObjectPtr identifier, double progress)
{
    // The progress goes on unscaled; the platform operation takes it as a percentage.
    GameCenterReportProgress(GcUtf8(identifier), progress);
}
void Internal_ReportScore(int64_t score, ScriptingObjectPtr leaderboard)
{
    // The score crosses as one 64-bit value, whereas GcScoreData carries a score as a low and a
    // high 32-bit field.
    GameCenterReportScore(score, GcUtf8(leaderboard));
}
void Internal_LoadScores(ScriptingObjectPtr leaderboard)
{
    GameCenterLoadScores(GcUtf8(leaderboard));
}
void Internal_ShowAchievementsUI()
{
    GameCenterShowAchievementsUI();
}
void Internal_ShowLeaderboardUI()
{
    GameCenterShowLeaderboardUI();
}
void Internal_LoadUsers(ScriptingArrayPtr userIds)
{
    // The identifiers are copied before the call, so the load does not depend on the script array
    // afterwards.
    GameCenterLoadUsers(GcStrings(userIds));
}
void Internal_ResetAllAchievements()
{
    GameCenterResetAllAchievements();
}
void Internal_ShowDefaultAchievementBanner(bool value)
{
    GameCenterSetShowDefaultAchievementBanner(value);
}
void Internal_ShowSpecificLeaderboardUI(ScriptingObjectPtr leaderboard, int32_t timeScope)
{
    GameCenterShowSpecificLeaderboardUI(GcUtf8(leaderboard), timeScope);
}

// GcLeaderboard: the holder lives in the object's first field.
void GcLeaderboard_Internal_LoadScores(ScriptingObjectPtr self, ScriptingObjectPtr category, int32_t from,
                                       int32_t count, int32_t playerScope, int32_t timeScope)
{
    // Each load gets a fresh holder, and Create disposes the one from an earlier load. If no
    // holder comes back, the request is dropped silently.
    if (GameCenterLeaderboard* holder = GameCenterLeaderboard::Create(self))
        holder->Load(GcUtf8(category), from, count, playerScope, timeScope);
}
void GcLeaderboard_Internal_LoadScoresWithUsers(ScriptingObjectPtr self, ScriptingObjectPtr category,
                                                int32_t timeScope, ScriptingArrayPtr userIds)
{
    // There is no rank range or player scope to pass here: LoadWithUsers settles those itself once
    // the users are resolved.
    if (GameCenterLeaderboard* holder = GameCenterLeaderboard::Create(self))
        holder->LoadWithUsers(GcUtf8(category), timeScope, GcStrings(userIds));
}
bool GcLeaderboard_Loading(ScriptingObjectPtr self)
{
    // Only looks the holder up and never creates one, so a leaderboard that has not been loaded,
    // or was disposed, answers false.
    GameCenterLeaderboard* holder = GameCenterLeaderboard::FromOwner(self);
    return holder != nullptr && holder->IsLoading();
}
void GcLeaderboard_Dispose(ScriptingObjectPtr self)
{
    GameCenterLeaderboard::Dispose(self);
}
} // namespace

void RegisterGameCenterPlatformBindings()
{
// The macro makes the registered name from the function's own name: KV_GC(Internal_UserName)
// enters "...GameCenterPlatform::Internal_UserName" with &Internal_UserName. Renaming a function
// here therefore changes the name it is registered under.
#define KV_GC(member) RegisterInternalCall("KavelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" #member, &member)
    KV_GC(Internal_Authenticate);
    KV_GC(Internal_Authenticated);
    KV_GC(Internal_UserName);
    KV_GC(Internal_UserID);
    KV_GC(Internal_Underage);
    KV_GC(Internal_UserImage);
    KV_GC(Internal_LoadFriends);
    KV_GC(Internal_LoadAchievementDescriptions);
    KV_GC(Internal_LoadAchievements);
    KV_GC(Internal_ReportProgress);
    KV_GC(Internal_ReportScore);
    KV_GC(Internal_LoadScores);
    KV_GC(Internal_ShowAchievementsUI);
    KV_GC(Internal_ShowLeaderboardUI);
    KV_GC(Internal_LoadUsers);
    KV_GC(Internal_ResetAllAchievements);
    KV_GC(Internal_ShowDefaultAchievementBanner);
    KV_GC(Internal_ShowSpecificLeaderboardUI);
#undef KV_GC
}

void RegisterGcLeaderboardBindings()
{
// The GcLeaderboard_ prefix is pasted onto the function but left out of the registered name:
// KV_GCL(Loading) enters "...GcLeaderboard::Loading" with &GcLeaderboard_Loading. The prefix also
// keeps names such as Internal_LoadScores apart from the platform's function of the same name.
#define KV_GCL(member)                                                                                                 \
    RegisterInternalCall("KavelEngine.SocialPlatforms.GameCenter.GcLeaderboard::" #member, &GcLeaderboard_##member)
    KV_GCL(Internal_LoadScores);
    KV_GCL(Internal_LoadScoresWithUsers);
    KV_GCL(Loading);
    KV_GCL(Dispose);
#undef KV_GCL
}
