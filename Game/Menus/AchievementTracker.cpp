/*
 * Keeps one entry per achievement, tests progress counters against fixed thresholds and passes
 * earned entries to a game service. A check calls Unlock for each unreported entry that IsEarned
 * accepts; GameServiceAchievementTracker then marks the entry and hands it to AchievementReporter.
 * Its Awake_impl starts the sign-in, whose success requests descriptions and achievements, and
 * their callbacks write into the same entries through GameServiceRecords. An entry's type, its
 * index in the array and its position in the identifier table are the same number, and lookups
 * depend on that.
 */
#include "Game/Menus/AchievementTracker.h"

#include "Game/Core/SceneNames.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Social/GameCenterPlatform.h"

#include <iterator>
#include <string>

namespace kvgame
{
// The constructor and TryGetType index the identifier table up to kEntryCount, so a table of
// another length must not compile.
static_assert(std::size(names::kAchievementIds) == AchievementTracker::kEntryCount);

namespace
{
using KavelEngine::SocialPlatforms::Achievement;
using KavelEngine::SocialPlatforms::AchievementDescription;
using KavelEngine::SocialPlatforms::ArrayCallback;
using KavelEngine::SocialPlatforms::BoolCallback;

void TrackerLog(const std::string& text)
{
    KavelEngine::Debug::Log(srt::StringNew(text.c_str()));
}

// A null script string becomes empty text, so the listings can join record fields without testing
// each one.
std::string TrackerText(srt::String* text)
{
    return text == nullptr ? std::string() : srt::StringToUTF8(text);
}

// A null target selects a static method, any other target an instance method. The method is found
// by name and must take one parameter, so renaming a callback means changing the string passed
// here too; the compiler does not catch a mismatch.
template <class D> D* TrackerBound(srt::Object* target, const srt::Class* owner, const char* method)
{
    const bool isStatic = target == nullptr;
    return static_cast<D*>(srt::DelegateNew(
        srt::ClassOf<D>(), target,
        srt::ClassGetMethodByName(owner, method, 1, isStatic ? srt::kLookupStaticOnly : srt::kLookupInstanceOnly)));
}

// The records of a loaded list; anything else counts as none.
srt::Array<srt::Object*>* LoadedRecords(srt::Object* records)
{
    // This proves only that the object is an array, not what it holds, which is why EachRecord
    // tests every element before casting it.
    if (records == nullptr || !srt::ObjectIsInstanceOf(records, srt::ClassOf<srt::ArrayBase>()))
        return nullptr;
    return static_cast<srt::Array<srt::Object*>*>(records);
}

// The loaded records of class R, each in turn (others, and nulls, are
// skipped); an empty list logs `none` and gives false, any other logs its
// count after `counted`.
template <class R, class F> bool EachRecord(srt::Object* loaded, const char* none, const char* counted, F each)
{
    srt::Array<srt::Object*>* records = LoadedRecords(loaded);
    if (records == nullptr || records->Length() == 0)
    {
        TrackerLog(none);
        return false;
    }
    // The count is the array length, skipped elements included: three elements with one null log 3
    // while the callback runs at most twice. The result is true even if no element matched.
    TrackerLog(counted + std::to_string(records->Length()));
    for (intptr_t i = 0; i < records->Length(); ++i)
        if (srt::Object* record = (*records)[i];
            record != nullptr && srt::ObjectIsInstanceOf(record, srt::ClassOf<R>()))
            each(static_cast<R*>(record));
    return true;
}

void LogEntry(AchievementEntry* entry)
{
    TrackerLog("Achievement " + std::to_string(entry->type) + " reported " + (entry->reported ? "yes" : "no"));
}
} // namespace

// Entries start unreported, so an earned one is open to unlocking until a report or a loaded
// achievement record changes the flag.
void AchievementEntry::ctor(int32_t entryType, srt::String* id, srt::String* text)
{
    type = entryType;
    identifier = id;
    description = text;
    reported = false;
}

// Gives null for a type outside the table, so callers must test the result before using it as
// text.
const char* AchievementTracker::IdentifierOf(int32_t type)
{
    return type >= 0 && type < kEntryCount ? names::kAchievementIds[type] : nullptr;
}

// Stores type i at index i, the match that Unlock_impl and FindEntry use to reach an entry
// directly. The description is a placeholder until ApplyDescriptions replaces it.
void AchievementTracker::ctor()
{
    entries = srt::Array<AchievementEntry*>::New(kEntryCount);
    for (int32_t i = 0; i < kEntryCount; ++i)
    {
        auto* entry = kvapi::NewObject<AchievementEntry>();
        entry->ctor(i, srt::StringNew(names::kAchievementIds[i]), srt::StringNew("An achievement of the game."));
        (*entries)[i] = entry;
    }
    KavelEngine::MonoBehaviour::ctor();
}

// The first tracker stays for the whole run; later ones remove themselves.
void AchievementTracker::Awake_impl()
{
    if (kvapi::Ref<AchievementTracker>(s_Instance) != nullptr)
    {
        KavelEngine::Object::Destroy(get_gameObject().object());
        return;
    }
    s_Instance = this;
    // Detached from its parent first, so that unloading the scene cannot destroy this object along
    // with a parent that belongs to it.
    get_transform()->SetParent(nullptr);
    KavelEngine::Object::DontDestroyOnLoad(get_gameObject().object());
}

// The case numbers follow the order of the identifier table, so reordering that table changes
// which condition earns which achievement. Thresholds are inclusive and independent: a best score
// of 12000 satisfies types 0, 1 and 2 but not 3, and 20 generations satisfy 10, 11 and 12. A type
// without a case is never earned.
bool AchievementTracker::IsEarned(int32_t type)
{
    switch (type)
    {
    case 0:
        return bestScore >= 2000;
    case 1:
        return bestScore >= 5000;
    case 2:
        return bestScore >= 10000;
    case 3:
        return bestScore >= 20000;
    case 4:
        return bestScore >= 30000;
    case 5:
        return specialCompletions >= 1;
    case 6:
        return counterA >= 1;
    case 7:
        return counterB >= 1;
    case 8:
        return questProgress >= 6;
    case 9:
        return gold >= 20000;
    case 10:
        return generationCount >= 5;
    case 11:
        return generationCount >= 10;
    case 12:
        return generationCount >= 20;
    case 13:
        return generationCount >= 30;
    case 14:
        return generationCount >= 50;
    default:
        return false;
    }
}

// Nothing is remembered here: an earned entry is unlocked again on every
// check until a subclass marks it reported.
void AchievementTracker::CheckAchievements_impl()
{
    if (entries == nullptr)
        return;
    for (intptr_t i = 0; i < entries->Length(); ++i)
    {
        AchievementEntry* entry = (*entries)[i];
        if (entry == nullptr || entry->reported)
            continue;
        if (IsEarned(entry->type))
            Unlock(entry->type);
    }
}

// ---- The game-service subclass ---------------------------------------------------------------

// The sign-in starts even on a duplicate that has just removed itself.
void GameServiceAchievementTracker::Awake_impl()
{
    TrackerLog("The game-service achievement tracker wakes up.");
    AchievementTracker::Awake_impl();
    // Cleared before the request, so a sign-in callback that arrives at once is not overwritten
    // afterwards.
    authenticated = false;
    srt::Object* user = KavelEngine::SocialFacade::get_localUser();
    KavelEngine::SocialPlatforms::ILocalUser::Authenticate(
        user, TrackerBound<BoolCallback>(this, srt::ClassOf<GameServiceAchievementTracker>(), "OnAuthenticated"));
}

// Indexes the array by type without a range test; CheckAchievements_impl passes types taken from
// the entries themselves.
void GameServiceAchievementTracker::Unlock_impl(int32_t type)
{
    ReportAchievement((*entries)[type]);
}

// Only a score above the stored best is posted. With a best of 5000, another 5000 changes nothing,
// while 5001 is stored and sent.
void GameServiceAchievementTracker::ReportScore_impl(int32_t score)
{
    if (GameServiceRecords::RaiseBestScore(this, score))
        PostBestScore();
}

// A failed sign-in leaves authenticated false and requests no records. After a success the two
// loads may finish in either order, because FindEntry matches against the constant identifier
// table and not against anything the other load writes.
void GameServiceAchievementTracker::OnAuthenticated(bool success)
{
    if (!success)
    {
        TrackerLog("The game-service sign-in failed.");
        return;
    }
    TrackerLog("Signed in to the game service.");
    authenticated = true;
    const srt::Class* self = srt::ClassOf<GameServiceAchievementTracker>();
    KavelEngine::SocialFacade::LoadAchievementDescriptions(
        TrackerBound<ArrayCallback>(this, self, "OnDescriptionsLoaded"));
    KavelEngine::SocialFacade::LoadAchievements(TrackerBound<ArrayCallback>(this, self, "OnAchievementsLoaded"));
}

void GameServiceAchievementTracker::PostBestScore()
{
    // Created on the first post and reused for later ones. The handle is never released, which
    // keeps the delegate alive for the collector even though only a native static points to it.
    static BoolCallback* const scoreReported = static_cast<BoolCallback*>(srt::GCHandleGetTarget(srt::GCHandleNew(
        TrackerBound<BoolCallback>(nullptr, srt::ClassOf<GameServiceAchievementTracker>(), "OnScoreReported"), false)));
    KavelEngine::SocialFacade::ReportScore(static_cast<int64_t>(bestScore), srt::StringNew(names::kLeaderboardId),
                                           scoreReported);
}

void GameServiceRecords::Log(const char* text)
{
    TrackerLog(text);
}

// Bound without a target, so it must stay static. It only logs; bestScore keeps its value whatever
// the result.
void GameServiceAchievementTracker::OnScoreReported(bool success)
{
    TrackerLog(success ? "The best score reached the leaderboard." : "The best score was not reported.");
}

void GameServiceAchievementTracker::ReportAchievement(AchievementEntry* entry)
{
    // Marked when the report is sent, without waiting for an answer, so the next check skips this
    // entry. Checked covers the null case for the identifier read below as well.
    srt::Checked(entry)->reported = true;
    AchievementReporter::report(entry->identifier, true, 100.0f);
}

// On failure type is 0, which is also a valid type, so callers must go by the returned bool. The
// comparison is exact and case-sensitive.
bool GameServiceAchievementTracker::TryGetType(srt::String* identifier, int32_t& type)
{
    type = 0;
    if (identifier == nullptr)
        return false;
    const std::string text = srt::StringToUTF8(identifier);
    for (int32_t i = 0; i < kEntryCount; ++i)
        if (text == names::kAchievementIds[i])
        {
            type = i;
            return true;
        }
    return false;
}

AchievementEntry* GameServiceAchievementTracker::FindEntry(srt::String* identifier)
{
    return GameServiceRecords::FindEntry(this, identifier);
}

// Found by name when the delegate is built in OnAuthenticated; the work sits in GameServiceRecords
// so that another tracker class can share it.
void GameServiceAchievementTracker::OnDescriptionsLoaded(srt::Object* descriptions)
{
    GameServiceRecords::OnDescriptionsLoaded(this, descriptions);
}

void GameServiceAchievementTracker::ApplyDescriptions(srt::Object* descriptions)
{
    GameServiceRecords::ApplyDescriptions(this, descriptions);
}

void GameServiceAchievementTracker::OnAchievementsLoaded(srt::Object* achievements)
{
    GameServiceRecords::OnAchievementsLoaded(this, achievements);
}

void GameServiceAchievementTracker::ApplyAchievements(srt::Object* achievements)
{
    GameServiceRecords::ApplyAchievements(this, achievements);
}

// ---- What both game-service trackers do with the service's records -----------------------------

bool GameServiceRecords::RaiseBestScore(AchievementTracker* tracker, int32_t score)
{
    TrackerLog("Score report: best " + std::to_string(tracker->bestScore) + ", new " + std::to_string(score) + ".");
    // An equal score counts as no improvement, which spares a repeated post.
    if (tracker->bestScore >= score)
        return false;
    tracker->bestScore = score;
    return true;
}

AchievementEntry* GameServiceRecords::FindEntry(AchievementTracker* tracker, srt::String* identifier)
{
    int32_t type = 0;
    srt::Array<AchievementEntry*>* entries = tracker->entries;
    // The order matters: type is meaningful only once TryGetType succeeds, and entries must be
    // non-null before its length is read. TryGetType never yields a negative type, so the upper
    // bound is enough.
    if (!GameServiceAchievementTracker::TryGetType(identifier, type) || entries == nullptr || type >= entries->Length())
        return nullptr;
    return (*entries)[type];
}

void GameServiceRecords::OnDescriptionsLoaded(AchievementTracker* tracker, srt::Object* descriptions)
{
    std::string listing = "Achievement descriptions:\n";
    // The first pass only builds the log listing; a null or empty list stops here and leaves the
    // entries as they were.
    if (!EachRecord<AchievementDescription>(descriptions, "No achievement descriptions were loaded.",
                                            "Achievement descriptions loaded: ",
                                            [&](AchievementDescription* d)
                                            {
                                                listing += "  " + TrackerText(d->get_id()) + " " +
                                                           TrackerText(d->get_title()) + " " +
                                                           TrackerText(d->get_unachievedDescription()) + "\n";
                                            }))
        return;
    TrackerLog(listing);
    ApplyDescriptions(tracker, descriptions);
}

void GameServiceRecords::ApplyDescriptions(AchievementTracker* tracker, srt::Object* descriptions)
{
    TrackerLog("Applying the achievement descriptions.");
    EachRecord<AchievementDescription>(descriptions, "There are no descriptions to apply.", "Descriptions to apply: ",
                                       [&](AchievementDescription* d)
                                       {
                                           AchievementEntry* entry = FindEntry(tracker, d->get_id());
                                           // Identifiers that are not in the table are skipped, so
                                           // the service may list achievements this code does not
                                           // know.
                                           if (entry == nullptr)
                                               return;
                                           entry->identifier = d->get_id();
                                           // The entry takes the text for an achieved state,
                                           // whereas the listing above logs the unachieved one.
                                           entry->description = d->get_achievedDescription();
                                           LogEntry(entry);
                                       });
}

void GameServiceRecords::OnAchievementsLoaded(AchievementTracker* tracker, srt::Object* achievements)
{
    std::string listing;
    if (!EachRecord<Achievement>(achievements, "No achievements were loaded.", "Achievements loaded: ",
                                 [&](Achievement* a)
                                 {
                                     // std::to_string prints six decimals, so a completion of 100
                                     // appears as 100.000000.
                                     listing += TrackerText(a->get_id()) + " " +
                                                std::to_string(a->get_percentCompleted()) + " " +
                                                (a->get_completed() ? "completed" : "open") + " " +
                                                std::to_string(a->get_lastReportedDate().get_Ticks()) + "\n";
                                 }))
        return;
    TrackerLog(listing);
    ApplyAchievements(tracker, achievements);
}

void GameServiceRecords::ApplyAchievements(AchievementTracker* tracker, srt::Object* achievements)
{
    TrackerLog("Applying the achievements.");
    EachRecord<Achievement>(achievements, "There are no achievements to apply.", "Achievements to apply: ",
                            [&](Achievement* a)
                            {
                                AchievementEntry* entry = FindEntry(tracker, a->get_id());
                                if (entry == nullptr)
                                    return;
                                // The loaded record wins in both directions. An entry marked by
                                // ReportAchievement goes back to unreported if its record is not
                                // completed, and the next check unlocks it again if it is still
                                // earned.
                                entry->reported = a->get_completed();
                                entry->identifier = a->get_id();
                                LogEntry(entry);
                            });
}

void GameServiceAchievementTracker::ShowAchievements()
{
    TrackerLog("Showing the achievements.");
    KavelEngine::SocialFacade::ShowAchievementsUI();
}

void GameServiceAchievementTracker::ShowLeaderboard()
{
    TrackerLog("Showing the leaderboard.");
    KavelEngine::SocialFacade::ShowLeaderboardUI();
}

void GameServiceAchievementTracker::OpenServiceLink()
{
    KavelEngine::Application::OpenURL(srt::StringNew(names::kGameServiceAddress));
}

// A set s_Report replaces Report and receives the same three arguments; the two never both run for
// one call.
void AchievementReporter::report(srt::String* identifier, bool banner, float percent)
{
    if (s_Report != nullptr)
        s_Report(identifier, banner, percent);
    else
        Report(identifier, banner, percent);
}
} // namespace kvgame
