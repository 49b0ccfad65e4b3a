/*
 * Runs the achievement trackers against a fake game service whose request bindings append a text
 * to g_ServiceCalls, so a test can compare what was sent and in which order. The fakes raise no
 * callbacks: a test plays the service's answers by calling the platform's callback wrappers, with
 * SignIn as the shortcut for authentication. AchievementReporter has two routes, the hook s_Report
 * that SetUp points at RecordReport, and, with the hook null, the native call or the progress
 * binding. The tracker instance, callbacks, user and hook are statics, so the fixture resets them
 * around the tests.
 */
#include "Game/Menus/AchievementTracker.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Util/GameServiceTracker.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Social/GameCenterPlatform.h"

#include "Game/Core/SceneNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game_test::g_Engine;
using game_test::g_Unlocked;
using kvgame::AchievementTracker;
using kvgame::GameServiceAchievementTracker;
using namespace KavelEngine::SocialPlatforms;
using namespace KavelEngine::SocialPlatforms::GameCenter;

namespace
{
std::vector<std::string> g_ServiceCalls; // what reached the game service, in order
// The answer of Internal_Authenticated, read when the binding is called. SignIn sets it together
// with the callback; tests that play no sign-in set it directly.
bool g_SignedIn = false;

// A null string becomes "<null>", so a request sent without an identifier shows up in the
// transcript instead of failing here.
std::string ServiceText(ScriptingObject* s)
{
    auto* text = kvapi::FromBinding<srt::String>(s);
    return text == nullptr ? "<null>" : srt::StringToUTF8(text);
}

// Takes the place of the outgoing report while it is installed as s_Report. std::to_string prints
// six decimals, so 100 percent is expected as "100.000000".
void RecordReport(srt::String* identifier, bool banner, float percent)
{
    g_ServiceCalls.push_back("Report " + srt::StringToUTF8(identifier) + (banner ? " banner " : " quiet ") +
                             std::to_string(percent));
}

// The service's side of the platform's bindings, recording.
void RegisterServiceFakes()
{
    using srt::RegisterInternalCall;
    // The string made here is a temporary that lives to the end of the full expression, so c_str()
    // is valid just for the duration of the registering call.
    const auto name = [](const char* member)
    { return std::string("KavelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::") + member; };
    // The unary plus turns the lambda into a plain function pointer. That works only without
    // captures, which is why the recording goes to a global.
    RegisterInternalCall(
        name("Internal_Authenticate").c_str(), +[] { g_ServiceCalls.push_back("Authenticate"); });
    RegisterInternalCall(
        name("Internal_Authenticated").c_str(), +[] { return g_SignedIn; });
    RegisterInternalCall(
        name("Internal_UserName").c_str(), +[] { return kvapi::ToBinding(srt::StringNew("Ada")); });
    RegisterInternalCall(
        name("Internal_UserID").c_str(), +[] { return kvapi::ToBinding(srt::StringNew("G:7")); });
    RegisterInternalCall(
        name("Internal_Underage").c_str(), +[] { return false; });
    RegisterInternalCall(
        name("Internal_UserImage").c_str(), +[] { return static_cast<ScriptingObject*>(nullptr); });
    // Records the request and delivers nothing; a test that needs descriptions passes them to
    // OnDescriptionsLoaded itself.
    RegisterInternalCall(
        name("Internal_LoadAchievementDescriptions").c_str(), +[] { g_ServiceCalls.push_back("LoadDescriptions"); });
    RegisterInternalCall(
        name("Internal_LoadAchievements").c_str(), +[] { g_ServiceCalls.push_back("LoadAchievements"); });
    RegisterInternalCall(
        name("Internal_ReportScore").c_str(),
        +[](int64_t score, ScriptingObject* board)
        { g_ServiceCalls.push_back("Score " + std::to_string(score) + " " + ServiceText(board)); });
    RegisterInternalCall(
        name("Internal_ShowAchievementsUI").c_str(), +[] { g_ServiceCalls.push_back("ShowAchievements"); });
    RegisterInternalCall(
        name("Internal_ShowLeaderboardUI").c_str(), +[] { g_ServiceCalls.push_back("ShowLeaderboard"); });
    RegisterInternalCall(
        name("Internal_ReportProgress").c_str(), +[](ScriptingObject* id, double progress)
        { g_ServiceCalls.push_back("Progress " + ServiceText(id) + " " + std::to_string(progress)); });
    // The shell's native achievement call.
    RegisterInternalCall(
        "GamePlugins::NativeReportAchievement", +[](const char* id, bool banner, float percent)
        {
            // This call gets a plain C string rather than a script object, so it needs its own
            // null check instead of ServiceText.
            g_ServiceCalls.push_back(std::string("Native ") + (id != nullptr ? id : "<null>") +
                                     (banner ? " banner " : " quiet ") + std::to_string(percent));
        });
}

// A game-service platform of another class than the phone's own.
struct OtherPlatform : GameCenterPlatform
{
    KV_CLASS(OtherPlatform);
};

} // namespace

void OtherPlatform::RegisterClass(srt::ClassBuilder<OtherPlatform>& c)
{
    // Names the base to the script runtime. The class adds no members: it differs from
    // GameCenterPlatform by its class alone, which is what the native-route test depends on.
    c.extends<GameCenterPlatform>();
}

namespace
{
const srt::ImageRegistration kTrackerTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<OtherPlatform>("GameTest", "OtherPlatform"); },
};
// The comma expression runs DeclareImage during static initialisation and then yields true, so the
// image is declared before any test starts. The 1 is the length of kTrackerTestImage and has to
// grow with it.
const bool g_TrackerImageDeclared = (srt::DeclareImage("AchievementTrackerTests.dll", kTrackerTestImage, 1), true);

class AchievementTrackerTest : public ::testing::Test
{
protected:
    // Once for the suite is enough, because the fakes keep their state in g_ServiceCalls and
    // g_SignedIn, which SetUp resets for every test.
    static void SetUpTestSuite() { RegisterServiceFakes(); }
    void SetUp() override
    {
        ASSERT_TRUE(g_TrackerImageDeclared);
        // A failed assertion returns from SetUp at once, leaving the resets below undone; the test
        // body is then not run.
        ASSERT_TRUE(m_Game.Start(1));
        g_Unlocked.clear();
        // With an instance left from an earlier test, the next tracker to wake would take itself
        // for a duplicate and ask for its own removal.
        AchievementTracker::s_Instance = nullptr;
        // Both initialisers come before the assignments below; run later, they could overwrite the
        // cleared callbacks and the user.
        kvapi::RunClassConstructor<GameCenterPlatform>();
        GameCenterPlatform::StaticInitializer();
        GameCenterPlatform::s_AuthenticateCallback = nullptr;
        GameCenterPlatform::s_AchievementDescriptionLoaderCallback = nullptr;
        GameCenterPlatform::s_AchievementLoaderCallback = nullptr;
        GameCenterPlatform::s_ScoreCallback = nullptr;
        // The user is put together by hand: the qualified call runs the base class's constructor
        // on the LocalUser, and the friends start as an empty array rather than null.
        auto* user = kvapi::NewObject<LocalUser>();
        user->UserProfile::ctor(srt::StringNew(kPlaceholderUserName), srt::StringNew(kPlaceholderUserId), false,
                                UserPresence(3), nullptr);
        user->SetFriends(kvapi::NewArray<UserProfile*>(0));
        GameCenterPlatform::m_LocalUser = user;
        g_SignedIn = false;
        g_ServiceCalls.clear();
        kvgame::AchievementReporter::s_Report = &RecordReport;
    }
    // Drops the pointers to this test's objects and the hook into this file, so that nothing run
    // afterwards reaches them through the statics.
    void TearDown() override
    {
        AchievementTracker::s_Instance = nullptr;
        kvgame::AchievementReporter::s_Report = nullptr;
        kvgame::MainGameController::s_Instance = nullptr;
    }

    // Runs Awake by hand, which sends "Authenticate". A second call in one test gives a duplicate:
    // its removal is only recorded, so the returned pointer can still be used.
    GameServiceAchievementTracker* WakeServiceTracker()
    {
        auto* tracker = game_test::NewGameObject<GameServiceAchievementTracker>();
        tracker->Awake();
        return tracker;
    }
    void SignIn(bool success)
    {
        // Set before the callback, so that code run by the callback and asking whether the user is
        // signed in already sees the new answer.
        g_SignedIn = success;
        GameCenterPlatform::AuthenticateCallbackWrapper(success ? 1 : 0);
    }
    // Builds a string from the tracker's own table on each call, so a lookup given this has to
    // match by text and not by pointer.
    static srt::String* Id(int32_t type) { return srt::StringNew(AchievementTracker::IdentifierOf(type)); }

    game_test::GoalGame m_Game;
};
} // namespace

TEST_F(AchievementTrackerTest, EachCheckUnlocksWhatIsEarnedInListOrderAgainAndAgain)
{
    struct Case
    {
        void (*set)(AchievementTracker*);
        std::vector<int32_t> earned;
    };
    // Each row sets one value, with rows on both sides of a threshold: 4999 earns entry 0 alone
    // and 5000 adds entry 1; quest progress 5 earns nothing and 6 earns entry 8.
    const Case cases[] = {
        {[](AchievementTracker* t) { t->SetBestScore(4999); }, {0}},
        {[](AchievementTracker* t) { t->SetBestScore(5000); }, {0, 1}},
        {[](AchievementTracker* t) { t->SetBestScore(20000); }, {0, 1, 2, 3}},
        {[](AchievementTracker* t) { t->SetSpecialCompletions(1); }, {5}},
        {[](AchievementTracker* t) { t->SetQuestProgress(5); }, {}},
        {[](AchievementTracker* t) { t->SetQuestProgress(6); }, {8}},
        {[](AchievementTracker* t) { t->SetGold(20000); }, {9}},
        {[](AchievementTracker* t) { t->SetCounterB(1); }, {7}},
        {[](AchievementTracker* t) { t->SetGenerationCount(50); }, {10, 11, 12, 13, 14}},
    };
    for (const Case& c : cases)
    {
        // A new tracker for each row, since values set by an earlier row would earn their entries
        // again and spoil the expected list.
        auto* tracker = game_test::NewGameObject<game_test::RecordingTracker>();
        c.set(tracker);
        g_Unlocked.clear();
        tracker->CheckAchievements();
        EXPECT_EQ(g_Unlocked, c.earned);
        tracker->CheckAchievements(); // nothing in the base marks them reported
        // The list is not cleared between the two checks, so a full repeat doubles it: five
        // entries for 50 generations become ten.
        EXPECT_EQ(g_Unlocked.size(), 2 * c.earned.size());
    }
    auto* tracker = game_test::NewGameObject<game_test::RecordingTracker>();
    // 2000 is below the 5000 that entry 1 needs, so only entry 0 could answer. With its type
    // changed to 15 nothing is unlocked: the check goes by an entry's type, not by its place in
    // the array.
    tracker->SetBestScore(2000);
    (*tracker->entries)[0]->type = 15;
    g_Unlocked.clear();
    tracker->CheckAchievements();
    EXPECT_TRUE(g_Unlocked.empty());
}

TEST_F(AchievementTrackerTest, TheFirstTrackerStaysForTheRunAndLaterOnesRemoveThemselves)
{
    auto* first = game_test::NewGameObject<AchievementTracker>();
    first->Awake();
    // A marker value: finding 3 at the end shows that the second tracker's waking left the first
    // one's state alone.
    first->SetCounterA(3);
    EXPECT_EQ(AchievementTracker::GetInstance(), first);
    EXPECT_EQ(g_Engine.parents[g_Engine.transform], nullptr); // detached
    EXPECT_EQ(g_Engine.keptAcrossLoads, std::vector<const void*>{first});

    auto* second = game_test::NewGameObject<AchievementTracker>();
    second->Awake();
    EXPECT_EQ(AchievementTracker::GetInstance(), first);
    // Comparing the whole list also proves that the first tracker was not removed.
    EXPECT_EQ(g_Engine.destroyed, std::vector<const void*>{second});
    EXPECT_EQ(first->GetCounterA(), 3);
}

TEST_F(AchievementTrackerTest, SigningInLoadsDescriptionsThenAchievementsAndAFailureOnlyLogs)
{
    WakeServiceTracker();
    EXPECT_EQ(g_ServiceCalls, std::vector<std::string>{"Authenticate"});
    // Starting and waking may have logged already, so only growth from this count is tested.
    const size_t logs = g_Engine.logs.size();
    SignIn(false);
    EXPECT_EQ(g_ServiceCalls.size(), 1u);
    EXPECT_GT(g_Engine.logs.size(), logs);

    GameServiceAchievementTracker* tracker = WakeServiceTracker(); // a duplicate: it still signs in
    EXPECT_EQ(g_Engine.destroyed, std::vector<const void*>{tracker});
    EXPECT_EQ(g_ServiceCalls.size(), 2u);
    // One answer for two requests. The descriptions and achievements are asked for once, and the
    // tracker woken last is the one marked as authenticated.
    SignIn(true);
    EXPECT_TRUE(tracker->authenticated);
    EXPECT_EQ(g_ServiceCalls,
              (std::vector<std::string>{"Authenticate", "Authenticate", "LoadDescriptions", "LoadAchievements"}));
}

TEST_F(AchievementTrackerTest, TheServicesStateIsMergedIntoTheEntries)
{
    GameServiceAchievementTracker* tracker = WakeServiceTracker();
    SignIn(true);
    (*tracker->entries)[4]->reported = true;

    // Four kinds of record: one completed, one not completed for an entry marked as reported just
    // above, one with a foreign identifier, and one that differs from entry 6's identifier only in
    // case. The service's word replaces the local mark, so entry 4 goes back to false, and the
    // foreign record has to be passed over without failing.
    auto* records = srt::Array<GcAchievementData>::New(4);
    (*records)[0] = GcAchievementData{Id(6), 100.0, 1, 0, 0};
    (*records)[1] = GcAchievementData{Id(4), 10.0, 0, 0, 0};
    (*records)[2] = GcAchievementData{srt::StringNew("somebody.else"), 100.0, 1, 0, 0};
    (*records)[3] = GcAchievementData{srt::StringNew("VORLANE.HUNTER"), 100.0, 1, 0, 0};
    // Delivers the records as the service would. The sign-in has to come first, because SetUp
    // leaves the loader callback null and signing in is what requests the achievements.
    GameCenterPlatform::AchievementCallbackWrapper(records);
    EXPECT_TRUE((*tracker->entries)[6]->reported);
    EXPECT_FALSE((*tracker->entries)[4]->reported);

    // A counter of 1 would earn entry 6, but the merge has marked it as reported, so unlike in the
    // base tracker nothing is sent again.
    tracker->SetCounterA(1);
    g_ServiceCalls.clear();
    tracker->CheckAchievements();
    EXPECT_TRUE(g_ServiceCalls.empty()); // 6 is the service's already

    // A null and an object of another class surround the one real description, so the loop must
    // skip both and still reach the middle. The entry takes the text for an earned achievement,
    // "Reached 10000", not "Reach 10000".
    auto* descriptions = kvapi::NewArray<srt::Object*>(3);
    auto* described = kvapi::NewObject<AchievementDescription>();
    described->ctor(Id(2), srt::StringNew("Rich"), nullptr, srt::StringNew("Reached 10000"),
                    srt::StringNew("Reach 10000"), false, 10);
    descriptions->data()[0] = nullptr;
    descriptions->data()[1] = described;
    descriptions->data()[2] = kvapi::NewObject<Achievement>(); // not a description
    tracker->OnDescriptionsLoaded(descriptions);
    EXPECT_EQ(srt::StringToUTF8((*tracker->entries)[2]->description), "Reached 10000");
    // An empty and a null answer must both be accepted; nothing is compared afterwards, so getting
    // through the calls is the test.
    tracker->OnDescriptionsLoaded(kvapi::NewArray<srt::Object*>(0));
    tracker->OnAchievementsLoaded(nullptr);
}

TEST_F(AchievementTrackerTest, IdentifiersAreFoundByExactText)
{
    int32_t type = -1;
    EXPECT_TRUE(GameServiceAchievementTracker::TryGetType(Id(11), type));
    EXPECT_EQ(type, 11);
    EXPECT_FALSE(GameServiceAchievementTracker::TryGetType(srt::StringNew("Vorlane.hunter"), type));
    // A failed lookup overwrites the 11 from before with 0. Since 0 is also a real achievement
    // number, callers have to go by the returned bool.
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(GameServiceAchievementTracker::TryGetType(nullptr, type));
    auto* tracker = game_test::NewGameObject<GameServiceAchievementTracker>();
    EXPECT_EQ(tracker->FindEntry(Id(3)), (*tracker->entries)[3]);
    // Three slots end at index 2, so number 3 is known to the table but lies just past the array;
    // the lookup must give null instead of reading there.
    tracker->entries = srt::Array<kvgame::AchievementEntry*>::New(3);
    EXPECT_EQ(tracker->FindEntry(Id(3)), nullptr);
}

TEST_F(AchievementTrackerTest, ReportsGoOutAtOnceAndOnlyABetterScoreIsPosted)
{
    auto* tracker = game_test::NewGameObject<GameServiceAchievementTracker>();
    // This tracker is never woken or signed in: unlocking still sends the report and marks the
    // entry at once, without waiting for an answer.
    tracker->Unlock(3); // before any sign-in
    EXPECT_EQ(g_ServiceCalls, std::vector<std::string>{"Report vorlane.score_20000 banner 100.000000"});
    EXPECT_TRUE((*tracker->entries)[3]->reported);

    // The sign-in goes through a second tracker, yet the first one can post its score afterwards.
    WakeServiceTracker();
    SignIn(true);
    g_ServiceCalls.clear();
    // With 1000 as the best, 999 is dropped and 1001 is both stored and posted.
    tracker->SetBestScore(1000);
    tracker->ReportScore(999);
    EXPECT_TRUE(g_ServiceCalls.empty());
    tracker->ReportScore(1001);
    EXPECT_EQ(tracker->GetBestScore(), 1001);
    EXPECT_EQ(g_ServiceCalls, std::vector<std::string>{"Score 1001 vorlane.best_score"});
    // Plays the service's answer to the posted score; it only has to pass without failing.
    GameCenterPlatform::ScoreCallbackWrapper(true);
}

TEST_F(AchievementTrackerTest, TheHooksOpenTheServicesScreensAndItsAddress)
{
    auto* tracker = game_test::NewGameObject<GameServiceAchievementTracker>();
    EXPECT_TRUE(tracker->IsAvailable());
    tracker->ServiceHookA();
    tracker->ServiceHookB();
    tracker->ServiceHookC();
    tracker->OpenService();
    // Between them the four calls above leave two service screens here and one opened address in
    // the engine's list.
    EXPECT_EQ(g_ServiceCalls, (std::vector<std::string>{"ShowAchievements", "ShowLeaderboard"}));
    EXPECT_EQ(game_test::g_Engine.openedUrls, std::vector<std::string>{kvgame::names::kGameServiceAddress});
}

// Only the phone with its own game service takes the native call; the
// facade's progress report serves everywhere else.
TEST_F(AchievementTrackerTest, AchievementsGoNativeOnlyOnThePhonesOwnGameService)
{
    // With the recorder still installed the report would end in RecordReport and neither of the
    // real routes would be taken.
    kvgame::AchievementReporter::s_Report = nullptr;
    g_SignedIn = true;
    const struct
    {
        const char* name;
        int platform;
        bool otherClass;
        const char* expected;
    } cases[] = {
        {"phone, its game service", 8, false, "Native vorlane.hunter banner 100.000000"},
        {"desktop", 1, false, "Progress vorlane.hunter 100.000000"},
        {"phone, another platform", 8, true, "Progress vorlane.hunter 100.000000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_ServiceCalls.clear();
        g_Engine.platform = c.platform;
        // OtherPlatform derives from GameCenterPlatform, so the third case passes only if the
        // native route asks for the exact class; a test that accepts derived classes would send it
        // to the native call.
        ActivePlatformHolder::_active = c.otherClass ? static_cast<srt::Object*>(kvapi::NewObject<OtherPlatform>())
                                                     : static_cast<srt::Object*>(kvapi::NewObject<GameCenterPlatform>());
        kvgame::AchievementReporter::report(Id(6), true, 100.0f);
        EXPECT_EQ(g_ServiceCalls, (std::vector<std::string>{c.expected}));
    }
    // Neither SetUp nor TearDown resets the active platform, so it is put back here, together with
    // the engine's platform number.
    ActivePlatformHolder::_active = nullptr;
    g_Engine.platform = 1;
}

TEST_F(AchievementTrackerTest, ThePlatformTrackerSwitchesItselfOffOnWaking)
{
    auto* tracker = game_test::NewGameObject<kvgame::GameServiceTracker>();
    // Both flags start as true, so that finding them false afterwards is Awake's doing and not a
    // default.
    tracker->authenticated = true;
    g_Engine.active[tracker] = true;
    tracker->Awake();
    EXPECT_FALSE(g_Engine.active[tracker]);
    EXPECT_FALSE(tracker->authenticated);
    EXPECT_EQ(AchievementTracker::GetInstance(), nullptr);
    EXPECT_EQ(g_ServiceCalls, std::vector<std::string>{}); // no sign-in either
}

TEST_F(AchievementTrackerTest, ThePlatformTrackerReportsAHigherScoreOnceAndCompletedEntriesAtFull)
{
    g_SignedIn = true;
    // Awake is not called, as it would switch this tracker off; the platform it would report to is
    // set by hand instead.
    auto* tracker = game_test::NewGameObject<kvgame::GameServiceTracker>();
    tracker->platform = kvapi::NewObject<GameCenterPlatform>();
    tracker->bestScore = 500;
    // A score equal to the best is not posted; 700 against 500 is, and becomes the new best.
    tracker->SubmitScore(500);
    EXPECT_EQ(g_ServiceCalls, std::vector<std::string>{});
    tracker->SubmitScore(700);
    EXPECT_EQ(tracker->bestScore, 700);
    EXPECT_EQ(g_ServiceCalls, (std::vector<std::string>{"Score 700 " + std::string(kvgame::names::kLeaderboardId)}));

    g_ServiceCalls.clear();
    // SetUp's recorder is installed, yet "Progress" is what arrives: this tracker reports through
    // its platform object and not through AchievementReporter.
    tracker->Unlock(6);
    EXPECT_TRUE((*tracker->entries)[6]->reported);
    // Type 15 has no identifier in the table. The report still goes out, with a null identifier,
    // and the entry is marked as reported all the same.
    auto* stray = kvapi::NewObject<kvgame::AchievementEntry>();
    stray->ctor(15, nullptr, nullptr);
    tracker->ReportCompleted(stray);
    EXPECT_TRUE(stray->reported);
    EXPECT_EQ(g_ServiceCalls,
              (std::vector<std::string>{"Progress vorlane.hunter 100.000000", "Progress <null> 100.000000"}));
}

TEST_F(AchievementTrackerTest, ThePlatformTrackerFindsEntriesOnlyByTheTablesTexts)
{
    auto* tracker = game_test::NewGameObject<kvgame::GameServiceTracker>();
    EXPECT_EQ(tracker->FindEntry(srt::StringNew("vorlane.unknown")), nullptr);
    EXPECT_EQ(tracker->FindEntry(nullptr), nullptr);
    EXPECT_EQ(tracker->FindEntry(Id(6)), (*tracker->entries)[6]);
    // Starts at a value that is no achievement number, so the 9 checked below must have been
    // written by the lookup.
    int32_t number = -1;
    EXPECT_FALSE(kvgame::GameServiceTracker::TryGetAchievementNumber(srt::StringNew("vorlane.unknown"), number));
    EXPECT_TRUE(kvgame::GameServiceTracker::TryGetAchievementNumber(Id(9), number));
    EXPECT_EQ(number, 9);
}
