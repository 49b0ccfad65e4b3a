/*
 * Carries achievement and score calls to a game-service platform object and takes its replies. The
 * base class's virtual hooks lead here through the _impl functions, and a successful sign-in
 * starts two load requests whose replies come back through delegates bound by method name.
 * Replies, entry searches and best-score changes pass on to GameServiceRecords, which works on the
 * tracker it is given.
 */
#include "Game/Util/GameServiceTracker.h"

#include "Game/Core/SceneNames.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Social/GameCenterPlatform.h"

namespace kvgame
{
namespace
{
using KavelEngine::SocialPlatforms::ArrayCallback;
using KavelEngine::SocialPlatforms::BoolCallback;
using KavelEngine::SocialPlatforms::IGameServicePlatform;

// Builds a delegate of type D for a one-parameter method of GameServiceTracker, found by its
// script name. A null target limits the lookup to static methods, any other target to instance
// methods. The name must match a string registered in RegisterClass, so a rename has to change
// both places.
template <class D> D* ServiceBound(srt::Object* target, const char* method)
{
    return static_cast<D*>(srt::DelegateNew(
        srt::ClassOf<D>(), target,
        srt::ClassGetMethodByName(srt::ClassOf<GameServiceTracker>(), method, 1,
                                  target == nullptr ? srt::kLookupStaticOnly : srt::kLookupInstanceOnly)));
}
} // namespace

// Neither the base's wake-up nor its singleton: the object goes inactive.
void GameServiceTracker::Awake_impl()
{
    GameServiceRecords::Log("The platform game-service tracker is switched off.");
    authenticated = false;
    get_gameObject()->SetActive(false);
}

void GameServiceTracker::OnAuthenticated(bool success)
{
    // A refusal returns before the flag is touched, so it does not undo an earlier success.
    if (!success)
    {
        GameServiceRecords::Log("The game service refused the sign-in.");
        return;
    }
    GameServiceRecords::Log("The game service signed the player in.");
    authenticated = true;
    // Both requests go out back to back; the achievements are asked for without waiting here for
    // the descriptions to arrive.
    IGameServicePlatform::LoadAchievementDescriptions(platform,
                                                      ServiceBound<ArrayCallback>(this, "OnDescriptionsLoaded"));
    IGameServicePlatform::LoadAchievements(platform, ServiceBound<ArrayCallback>(this, "OnAchievementsLoaded"));
}

void GameServiceTracker::SubmitScore(int32_t score)
{
    // A report goes out only when RaiseBestScore returns true. ReportBestScore then sends the
    // bestScore field, not this argument, so the two calls cannot change places.
    if (GameServiceRecords::RaiseBestScore(this, score))
        ReportBestScore();
}

void GameServiceTracker::ReportBestScore()
{
    // The delegate is built on the first report and reused afterwards. The handle is never
    // released here, which keeps the collector from reclaiming an object that a native static
    // points to. The target is null because OnScoreReported is static, so the lasting delegate
    // holds no tracker.
    static BoolCallback* const reported = static_cast<BoolCallback*>(
        srt::GCHandleGetTarget(srt::GCHandleNew(ServiceBound<BoolCallback>(nullptr, "OnScoreReported"), false)));
    KavelEngine::SocialFacade::ReportScore(static_cast<int64_t>(bestScore), srt::StringNew(names::kLeaderboardId),
                                           reported);
}

void GameServiceTracker::OnScoreReported(bool success)
{
    GameServiceRecords::Log(success ? "The score was reported." : "The score report failed.");
}

void GameServiceTracker::ShowAchievements()
{
    GameServiceRecords::Log("Opening the game service's achievements.");
    IGameServicePlatform::ShowAchievementsUI(platform);
}

void GameServiceTracker::ShowLeaderboard()
{
    GameServiceRecords::Log("Opening the game service's leaderboard.");
    IGameServicePlatform::ShowLeaderboardUI(platform);
}

void GameServiceTracker::Unlock(int32_t number)
{
    // The number is a position in the entries array; the service's identifier comes later from the
    // type of the entry found there.
    ReportCompleted((*srt::Checked(entries))[number]);
}

void GameServiceTracker::ReportCompleted(AchievementEntry* entry)
{
    // The entry is marked before the request, and the request passes no callback, so the mark
    // means that a report was tried, not that the service accepted it.
    srt::Checked(entry)->reported = true;
    // A type without an identifier gives null, which is passed on as a null string instead of
    // being turned into a script string.
    const char* id = IdentifierOf(entry->type);
    IGameServicePlatform::ReportProgress(platform, id != nullptr ? srt::StringNew(id) : nullptr, 100.0, nullptr);
}

AchievementEntry* GameServiceTracker::FindEntry(srt::String* identifier)
{
    return GameServiceRecords::FindEntry(this, identifier);
}

bool GameServiceTracker::TryGetAchievementNumber(srt::String* identifier, int32_t& number)
{
    return GameServiceAchievementTracker::TryGetType(identifier, number);
}

void GameServiceTracker::OpenRatingPage()
{
    KavelEngine::Application::OpenURL(srt::StringNew(names::kRatingPageAddress));
}

void GameServiceTracker::OnDescriptionsLoaded(srt::Object* descriptions)
{
    // Reached by name through the delegate made in OnAuthenticated, as is OnAchievementsLoaded.
    GameServiceRecords::OnDescriptionsLoaded(this, descriptions);
}

void GameServiceTracker::ApplyDescriptions(srt::Object* descriptions)
{
    GameServiceRecords::ApplyDescriptions(this, descriptions);
}

void GameServiceTracker::OnAchievementsLoaded(srt::Object* achievements)
{
    GameServiceRecords::OnAchievementsLoaded(this, achievements);
}

void GameServiceTracker::ApplyAchievements(srt::Object* achievements)
{
    GameServiceRecords::ApplyAchievements(this, achievements);
}

void GameServiceTracker::RegisterClass(srt::ClassBuilder<GameServiceTracker>& c)
{
    c.extends<AchievementTracker>();
    // Both fields are run-time state and stay out of the serialized data.
    c.field<&GameServiceTracker::authenticated>("authenticated", srt::Private | srt::NotSerialized);
    c.field<&GameServiceTracker::platform>("platform", srt::Private | srt::NotSerialized);
    c.virtual_method<&GameServiceTracker::Awake_impl>("Awake", srt::Family);
    // The script name Unlock belongs to this virtual hook, which forwards to the plain C++ Unlock;
    // that one has no entry of its own.
    c.virtual_method<&GameServiceTracker::Unlock_impl>("Unlock");
    c.virtual_method<&GameServiceTracker::ReportScore_impl>("ReportScore");
    c.virtual_method<&GameServiceTracker::ServiceHookA_impl>("ServiceHookA");
    c.virtual_method<&GameServiceTracker::ServiceHookB_impl>("ServiceHookB");
    c.virtual_method<&GameServiceTracker::OpenService_impl>("OpenService");
    c.method<&GameServiceTracker::OnAuthenticated>("OnAuthenticated");
    c.method<&GameServiceTracker::SubmitScore>("SubmitScore");
    c.method<&GameServiceTracker::ReportBestScore>("ReportBestScore");
    c.method<&GameServiceTracker::OnScoreReported>("OnScoreReported");
    c.method<&GameServiceTracker::ShowAchievements>("ShowAchievements");
    c.method<&GameServiceTracker::ShowLeaderboard>("ShowLeaderboard");
    c.method<&GameServiceTracker::ReportCompleted>("ReportCompleted");
    c.method<&GameServiceTracker::FindEntry>("FindEntry");
    c.method<&GameServiceTracker::OpenRatingPage>("OpenRatingPage");
    c.method<&GameServiceTracker::OnDescriptionsLoaded>("OnDescriptionsLoaded");
    c.method<&GameServiceTracker::ApplyDescriptions>("ApplyDescriptions");
    c.method<&GameServiceTracker::OnAchievementsLoaded>("OnAchievementsLoaded");
    c.method<&GameServiceTracker::ApplyAchievements>("ApplyAchievements");
}
} // namespace kvgame
