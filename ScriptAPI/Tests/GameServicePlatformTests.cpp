// The game-service platform on fake engine functions: what completes at once
// without a signed-in user, how the engine's records become social records,
// and how results that arrive in pieces fill the cached arrays.
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Social/GameCenterPlatform.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace KavelEngine::SocialPlatforms;
using namespace KavelEngine::SocialPlatforms::GameCenter;
using scriptapi_test::RaisedBy;

namespace
{
// The class of the exception `call` raised, or "" for none.
template <class F> std::string RaisedClass(F&& call)
{
    // RaisedBy gives the exception as "Class: message", or an empty string when nothing was
    // raised.
    const std::string raised = RaisedBy(std::forward<F>(call));
    // With no colon in the text, find returns npos and substr keeps the whole string, so the empty
    // result stays empty. "System.InvalidCastException: text" is cut to
    // "System.InvalidCastException", which lets the tests compare classes without fixing the
    // message.
    return raised.substr(0, raised.find(':'));
}
} // namespace

namespace
{
// The fakes are plain functions without captures, so what they see has to be kept at namespace
// scope. The fixture's Clear empties these three lists, and tests compare them whole, which also
// checks the order and that nothing extra happened.
std::vector<std::string> g_GsCalls;   // operation bindings, in order
std::vector<std::string> g_GsLog;     // log lines
std::vector<std::string> g_GsResults; // what the callbacks received
// Returned by the fake Internal_Authenticated each time the platform asks, so a test signs in or
// out by writing it. SetUp puts it back to false.
bool g_GsAuthenticated = false;
// Returned by the fake Loading binding for whichever load asks. A false from GetLoading while this
// is true therefore means that the platform found no load to ask.
bool g_GsLoading = false;

std::string GsText(const srt::String* s)
{
    // Null gets its own text, so that a null string and an empty one look different in the
    // recorded lists.
    return s == nullptr ? "<null>" : srt::StringToUTF8(s);
}

// Callback targets and a log sink, in a test image.
struct GsHandlers : srt::Object
{
    KV_CLASS(GsHandlers);
    // Static, so that a delegate can be made for it with no target object.
    static void OnBool(bool value) { g_GsResults.push_back(value ? "true" : "false"); }
    static void OnArray(srt::Object* array)
    {
        // A cast of null stays null, so the test on the next line still works. The elements are
        // not read, only the length, which is why one handler does for arrays of any record class.
        const auto* a = static_cast<srt::Array<srt::Object*>*>(array);
        g_GsResults.push_back(a == nullptr ? "<null>" : "array " + std::to_string(a->Length()));
    }
    // Keeps the first argument, which has to be a string: it is read with no test of the array's
    // length. The log type, the context object and the third parameter are not recorded.
    void LogFormat(KavelEngine::LogType, KavelEngine::Object*, srt::String*, srt::Array<srt::Object*>* args)
    {
        g_GsLog.push_back(GsText(static_cast<srt::String*>(args->data()[0])));
    }
    // A fixed marker, so that an exception reaching the logger shows up as a difference in the
    // comparisons of g_GsLog.
    void LogException(srt::Exception*, KavelEngine::Object*) { g_GsLog.push_back("<exception>"); }
};
// The names given here are the ones OnBool() and OnArray() below look up, so a renamed handler
// must change in both places. The interface is declared so that an instance can be set as the
// logger's handler.
void GsHandlers::RegisterClass(srt::ClassBuilder<GsHandlers>& c)
{
    c.implements<KavelEngine::ILogSink>();
    c.method<&GsHandlers::OnBool>("OnBool");
    c.method<&GsHandlers::OnArray>("OnArray");
    c.method<&GsHandlers::LogFormat>("LogFormat");
    c.method<&GsHandlers::LogException>("LogException");
}
const srt::ImageRegistration kGsImage[] = {
    [](srt::ImageBuilder& image) { image.add<GsHandlers>("GameServiceTest", "GsHandlers"); },
};
// The comma expression declares the image during static initialisation, before a test runs, and
// leaves true for SetUp to assert. The 1 is the number of entries in kGsImage and has to grow with
// the table.
const bool g_GsImageAtStart = (srt::DeclareImage("ScriptAPIGameServiceTests.dll", kGsImage, 1), true);

// Makes a new delegate on the static handler: the target is null, and the final 1 is the handler's
// parameter count, by which the method is looked up together with its name.
BoolCallback* OnBool()
{
    return static_cast<BoolCallback*>(srt::DelegateNew(
        srt::ClassOf<BoolCallback>(), nullptr, srt::ClassGetMethodByName(srt::ClassOf<GsHandlers>(), "OnBool", 1)));
}
ArrayCallback* OnArray()
{
    return static_cast<ArrayCallback*>(srt::DelegateNew(
        srt::ClassOf<ArrayCallback>(), nullptr, srt::ClassGetMethodByName(srt::ClassOf<GsHandlers>(), "OnArray", 1)));
}

void GsCall(const std::string& what)
{
    g_GsCalls.push_back(what);
}

srt::Array<srt::String*>* Strings(std::initializer_list<const char*> items)
{
    // The array gets its full length before it is filled, so the counter below runs from 0 to size
    // - 1 and an empty list gives an array of length 0.
    auto* array = kvapi::NewArray<srt::String*>(static_cast<intptr_t>(items.size()));
    int32_t i = 0;
    for (const char* item : items)
        array->data()[i++] = srt::StringNew(item);
    return array;
}

// The fakes are registered once for the suite, and SetUp rebuilds the platform's static state for
// each test. Completions do not come from the fakes: a test starts an operation, then calls the
// platform's callback wrapper itself, as the engine would.
class GameServicePlatformTest : public ::testing::Test
{
protected:
    // Each binding is registered under its full "Class::Member" name, which must match the name
    // the script side asks for. The unary plus turns a lambda without captures into the plain
    // function pointer that is registered.
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        // Returns a temporary string. Its c_str() lives until the end of the full expression,
        // which covers the registration call it is passed to.
        const auto name = [](const char* member)
        { return std::string("KavelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::") + member; };
        // Records the request and completes nothing, so a test can look at the state between the
        // request and its answer.
        RegisterInternalCall(
            name("Internal_Authenticate").c_str(), +[] { GsCall("Authenticate"); });
        RegisterInternalCall(
            name("Internal_Authenticated").c_str(), +[] { return g_GsAuthenticated; });
        // "Ada" here and "G:7" below differ from the placeholder user set in SetUp, so finding
        // them on the local user shows that it was filled from the engine.
        RegisterInternalCall(
            name("Internal_UserName").c_str(), +[] { return kvapi::ToBinding(srt::StringNew("Ada")); });
        RegisterInternalCall(
            name("Internal_UserID").c_str(), +[] { return kvapi::ToBinding(srt::StringNew("G:7")); });
        RegisterInternalCall(
            name("Internal_Underage").c_str(), +[] { return true; });
        RegisterInternalCall(
            name("Internal_UserImage").c_str(), +[] { return static_cast<ScriptingObject*>(nullptr); });
        RegisterInternalCall(
            name("Internal_LoadFriends").c_str(), +[] { GsCall("LoadFriends"); });
        RegisterInternalCall(
            name("Internal_LoadAchievementDescriptions").c_str(), +[] { GsCall("LoadAchievementDescriptions"); });
        RegisterInternalCall(
            name("Internal_LoadAchievements").c_str(), +[] { GsCall("LoadAchievements"); });
        // to_string writes a double with six decimals, so a progress of 90.0 is recorded as
        // "ReportProgress first-win 90.000000".
        RegisterInternalCall(
            name("Internal_ReportProgress").c_str(),
            +[](ScriptingObject* id, double progress) {
                GsCall("ReportProgress " + GsText(kvapi::FromBinding<srt::String>(id)) + " " +
                       std::to_string(progress));
            });
        RegisterInternalCall(
            name("Internal_ReportScore").c_str(),
            +[](int64_t score, ScriptingObject* board)
            { GsCall("ReportScore " + std::to_string(score) + " " + GsText(kvapi::FromBinding<srt::String>(board))); });
        RegisterInternalCall(
            name("Internal_LoadScores").c_str(), +[](ScriptingObject*) { GsCall("LoadScores"); });
        RegisterInternalCall(
            name("Internal_ShowAchievementsUI").c_str(), +[] { GsCall("ShowAchievementsUI"); });
        RegisterInternalCall(
            name("Internal_ShowLeaderboardUI").c_str(), +[] { GsCall("ShowLeaderboardUI"); });
        RegisterInternalCall(
            name("Internal_LoadUsers").c_str(), +[](ScriptingObject*) { GsCall("LoadUsers"); });
        RegisterInternalCall(
            name("Internal_ResetAllAchievements").c_str(), +[] { GsCall("ResetAllAchievements"); });
        RegisterInternalCall(
            name("Internal_ShowDefaultAchievementBanner").c_str(),
            +[](bool show) { GsCall(std::string("Banner ") + (show ? "on" : "off")); });
        RegisterInternalCall(
            name("Internal_ShowSpecificLeaderboardUI").c_str(),
            +[](ScriptingObject*, int32_t scope) { GsCall("ShowBoard " + std::to_string(scope)); });
        constexpr const char* l = "KavelEngine.SocialPlatforms.GameCenter.GcLeaderboard::";
        // The recorded numbers are the first rank, the count, the player scope and the time scope:
        // "Board weekly 1 10 0 2" asks for ten scores from rank 1.
        RegisterInternalCall(
            (std::string(l) + "Internal_LoadScores").c_str(),
            +[](ScriptingObject*, ScriptingObject* id, int32_t from, int32_t count, int32_t player, int32_t time)
            {
                GsCall("Board " + GsText(kvapi::FromBinding<srt::String>(id)) + " " + std::to_string(from) + " " +
                       std::to_string(count) + " " + std::to_string(player) + " " + std::to_string(time));
            });
        // This form carries a list of user ids and no range. The line ends with the time scope and
        // then the number of ids, as in "BoardUsers friends 2 2".
        RegisterInternalCall((std::string(l) + "Internal_LoadScoresWithUsers").c_str(),
                             +[](ScriptingObject*, ScriptingObject* id, int32_t time, ScriptingObject* ids)
                             {
                                 const auto* users = kvapi::FromBinding<srt::Array<srt::String*>>(ids);
                                 GsCall("BoardUsers " + GsText(kvapi::FromBinding<srt::String>(id)) + " " +
                                        std::to_string(time) + " " + std::to_string(users->Length()));
                             });
        RegisterInternalCall((std::string(l) + "Loading").c_str(), +[](ScriptingObject*) { return g_GsLoading; });
        RegisterInternalCall((std::string(l) + "Dispose").c_str(), +[](ScriptingObject*) { GsCall("Dispose"); });
    }

    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs. That is why the
        // members start as null and TearDown tests the logger.
        ASSERT_TRUE(g_GsImageAtStart);
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        // A fresh platform state for each case.
        kvapi::RunClassConstructor<GameCenterPlatform>();
        // Called directly for each test, and before the callback slots and the local user are
        // written below, so that what it sets cannot replace them.
        GameCenterPlatform::StaticInitializer();
        // A callback left waiting would otherwise be run by a later test's completion. The first
        // test, for one, starts a friends load and never completes it.
        for (BoolCallback** slot :
             {&GameCenterPlatform::s_AuthenticateCallback, &GameCenterPlatform::s_FriendsCallback,
              &GameCenterPlatform::s_ProgressCallback, &GameCenterPlatform::s_ScoreCallback,
              &GameCenterPlatform::s_LeaderboardCallback, &GameCenterPlatform::s_ResetAchievements})
            *slot = nullptr;
        for (ArrayCallback** slot : {&GameCenterPlatform::s_AchievementDescriptionLoaderCallback,
                                     &GameCenterPlatform::s_AchievementLoaderCallback,
                                     &GameCenterPlatform::s_ScoreLoaderCallback, &GameCenterPlatform::s_UsersCallback})
            *slot = nullptr;
        // A placeholder user without the blank texture the engine would make.
        auto* user = kvapi::NewObject<LocalUser>();
        // Runs the base class constructor on the LocalUser and so passes over LocalUser's own. The
        // null at the end is the image.
        user->UserProfile::ctor(srt::StringNew(kPlaceholderUserName), srt::StringNew(kPlaceholderUserId), false,
                                UserPresence(3), nullptr);
        // A length of zero and not null, so that reading the friends before a load finds an array.
        user->SetFriends(kvapi::NewArray<UserProfile*>(0));
        GameCenterPlatform::m_LocalUser = user;
        g_GsAuthenticated = false;
        g_GsLoading = false;
        m_Logger = static_cast<KavelEngine::ScriptLogger*>(KavelEngine::Debug::get_logger());
        // Kept so that TearDown can give the logger its handler back. The logger outlives the
        // test, and later suites must not write into this one's lists.
        m_OldHandler = m_Logger->get_handler();
        m_Logger->set_handler(kvapi::NewObject<GsHandlers>());
        m_Platform = kvapi::NewObject<GameCenterPlatform>();
        // Comes last, so that anything recorded or logged during the set-up is not counted in the
        // test.
        Clear();
    }
    void TearDown() override
    {
        // Null when an assertion in SetUp failed before the logger was fetched; then there is no
        // handler to restore.
        if (m_Logger != nullptr)
            m_Logger->set_handler(m_OldHandler);
    }

    // Empties the recordings alone. The sign-in and loading flags, the waiting callbacks and the
    // cached arrays stay as they are, so a test may call this halfway through.
    static void Clear()
    {
        g_GsCalls.clear();
        g_GsLog.clear();
        g_GsResults.clear();
    }

    KavelEngine::ScriptLogger* m_Logger = nullptr;
    srt::Object* m_OldHandler = nullptr;
    GameCenterPlatform* m_Platform = nullptr;
};

// Compared with the whole log line, so it has to match the platform's message letter by letter.
constexpr const char* kNotSignedIn = "The local user is not authenticated";
} // namespace

// Each row runs twice. With a callback, the operation must deliver its empty or false result, log
// one line and call no binding; with null, delivering that result raises.
TEST_F(GameServicePlatformTest, WithoutSignInEachOperationCompletesAtOnce)
{
    auto* board = static_cast<Leaderboard*>(m_Platform->CreateLeaderboard());
    const struct
    {
        const char* name;
        // A std::function, because the rows capture the fixture and the board.
        std::function<void(bool withCallback)> run;
        const char* result;
    } cases[] = {
        {"ReportProgress",
         [&](bool cb) { m_Platform->ReportProgress(srt::StringNew("a"), 50.0, cb ? OnBool() : nullptr); }, "false"},
        {"ReportScore", [&](bool cb) { m_Platform->ReportScore(5, srt::StringNew("b"), cb ? OnBool() : nullptr); },
         "false"},
        {"LoadAchievementDescriptions",
         [&](bool cb) { m_Platform->LoadAchievementDescriptions(cb ? OnArray() : nullptr); }, "array 0"},
        {"LoadAchievements", [&](bool cb) { m_Platform->LoadAchievements(cb ? OnArray() : nullptr); }, "array 0"},
        {"LoadScores by id", [&](bool cb) { m_Platform->LoadScores(srt::StringNew("b"), cb ? OnArray() : nullptr); },
         "array 0"},
        {"LoadUsers", [&](bool cb) { m_Platform->LoadUsers(Strings({"x"}), cb ? OnArray() : nullptr); }, "array 0"},
        {"LoadScores by board", [&](bool cb) { m_Platform->LoadScores(board, cb ? OnBool() : nullptr); }, "false"},
    };
    for (const auto& c : cases)
    {
        Clear();
        c.run(true);
        EXPECT_EQ(g_GsResults, std::vector<std::string>{c.result}) << c.name;
        EXPECT_EQ(g_GsLog, std::vector<std::string>{kNotSignedIn}) << c.name;
        EXPECT_TRUE(g_GsCalls.empty()) << c.name;
        // What this second run logs does not matter: the Clear at the next row, or the one after
        // the loop, drops it.
        EXPECT_EQ(RaisedClass([&] { c.run(false); }), "System.NullReferenceException") << c.name;
    }
    Clear();
    EXPECT_FALSE(m_Platform->GetLoading(board));
    EXPECT_EQ(g_GsLog, std::vector<std::string>{kNotSignedIn});
    // Authenticate and the friends load ask no sign-in.
    m_Platform->LoadFriends(nullptr, OnBool());
    // The fake binding was reached although the sign-in flag is still false, and a null user was
    // accepted.
    EXPECT_EQ(g_GsCalls, std::vector<std::string>{"LoadFriends"});
}

TEST_F(GameServicePlatformTest, SignInRunsItsCallbackOnceAndFillsTheLocalUser)
{
    // The pointer taken here is read again after the sign-in, so the test also shows that the
    // platform fills the existing user object and does not put a new one in its place.
    auto* user = static_cast<LocalUser*>(m_Platform->get_localUser());
    EXPECT_EQ(GsText(user->get_id()), kPlaceholderUserId);
    // Through the local user, as scripts sign in.
    user->Authenticate(OnBool());
    EXPECT_EQ(g_GsCalls, std::vector<std::string>{"Authenticate"});
    // Set before the completion, so that the fake engine already answers "signed in" when the
    // platform handles the callback.
    g_GsAuthenticated = true;
    GameCenterPlatform::AuthenticateCallbackWrapper(1);
    GameCenterPlatform::AuthenticateCallbackWrapper(1);
    // Two completions give one result: the first one uses the waiting callback up, and the second
    // finds none.
    EXPECT_EQ(g_GsResults, std::vector<std::string>{"true"});
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_TRUE(user->get_underage());
    EXPECT_EQ(GsText(user->get_userName()), "Ada");
    EXPECT_EQ(GsText(user->get_id()), "G:7");

    // Signed in, the operations reach the engine.
    Clear();
    m_Platform->ReportProgress(srt::StringNew("first-win"), 90.0, OnBool());
    // 4294967297 is 2^32 + 1, so a score cut to 32 bits on its way would be recorded as 1.
    m_Platform->ReportScore(4294967297LL, srt::StringNew("weekly"), OnBool());
    GameCenterPlatform::ShowDefaultAchievementBanner(false);
    GameCenterPlatform::ShowLeaderboardUI(srt::StringNew("weekly"), LeaderboardTimeScope(1));
    EXPECT_EQ(g_GsCalls, (std::vector<std::string>{"ReportProgress first-win 90.000000",
                                                   "ReportScore 4294967297 weekly", "Banner off", "ShowBoard 1"}));
    // An empty log shows that none of the four calls took the path without sign-in.
    EXPECT_TRUE(g_GsLog.empty());
}

TEST_F(GameServicePlatformTest, RecordsBecomeSocialRecords)
{
    const struct
    {
        // A 64-bit score arrives as two signed halves and is high * 2^32 plus the low half read as
        // unsigned. INT32_MIN as the low half counts 2147483648, {1, 1} gives 4294967296 + 1, and
        // {-1, -1} has all bits set and gives -1. Sign-extending the low half would break the
        // first row.
        int32_t high, low;
        int64_t value;
    } values[] = {{0, INT32_MIN, 2147483648LL}, {1, 1, 4294967297LL}, {-1, -1, -1}, {0, 7, 7}};
    for (const auto& v : values)
    {
        // The record takes the low half before the high one, the other way round from the table.
        // 86400 is one day in seconds.
        GcScoreData record{srt::StringNew("weekly"), v.low, v.high, 86400, srt::StringNew("7 pts"),
                           srt::StringNew("G:9"),    3};
        Score* score = record.ToScore();
        EXPECT_EQ(score->get_value(), v.value) << v.high << " " << v.low;
        // A tick is 100 nanoseconds, so 86400 seconds are 86400 * 10,000,000 = 864,000,000,000
        // ticks after the Unix epoch.
        EXPECT_EQ(score->get_date().get_Ticks(), srt::DateTime::kUnixEpochTicks + 864000000000LL);
        EXPECT_EQ(score->get_rank(), 3);
        EXPECT_EQ(GsText(score->get_userID()), "G:9");
    }

    // Achievements: flags from non-zero values, dates from 1970.
    g_GsAuthenticated = true;
    // Leaves OnArray waiting, which the wrapper below needs to deliver its result. The binding
    // call this records is dropped by the Clear further down.
    m_Platform->LoadAchievements(OnArray());
    auto* records = kvapi::NewArray<GcAchievementData>(2);
    // The 2 stands for "completed" and checks that any non-zero value counts, not just 1. The 0
    // after it is the hidden flag, and 60 is the report time in seconds.
    records->data()[0] = GcAchievementData{srt::StringNew("a"), 100.0, 2, 0, 60};
    records->data()[1] = GcAchievementData{srt::StringNew("b"), 10.0, 0, 1, 0};
    Clear();
    GameCenterPlatform::AchievementCallbackWrapper(records);
    EXPECT_EQ(g_GsResults, std::vector<std::string>{"array 2"});
    GameCenterPlatform::AchievementCallbackWrapper(kvapi::NewArray<GcAchievementData>(0));
    // One line in the log: the empty array was reported, and the completion with two records
    // before it logged nothing.
    EXPECT_EQ(g_GsLog, std::vector<std::string>{"No achievements were returned"});
    auto* first = records->data()[0].ToAchievement();
    EXPECT_TRUE(first->get_completed());
    EXPECT_FALSE(first->get_hidden());
    // 60 seconds are 600,000,000 ticks.
    EXPECT_EQ(first->get_lastReportedDate().get_Ticks(), srt::DateTime::kUnixEpochTicks + 600000000LL);
}

TEST_F(GameServicePlatformTest, PiecewiseResultsFillTheCachedArrays)
{
    auto* user = static_cast<LocalUser*>(m_Platform->get_localUser());
    m_Platform->LoadFriends(user, OnBool());
    // Sizes the cache for two friends, which then arrive one at a time by index. This test fills
    // slot 0 alone.
    GameCenterPlatform::ClearFriends(2);
    srt::Array<UserProfile*>* friends = GameCenterPlatform::s_friends;
    GameCenterPlatform::SetFriends(GcUserProfileData{srt::StringNew("Bo"), srt::StringNew("G:1"), 1, nullptr}, 0);
    UserProfile* bo = friends->data()[0];
    ASSERT_NE(bo, nullptr);
    // The 1 in the record above is the friend flag.
    EXPECT_TRUE(bo->get_isFriend());
    EXPECT_EQ(int32_t(bo->get_state()), 3);
    // The same length keeps the array and its profiles.
    GameCenterPlatform::ClearFriends(2);
    EXPECT_EQ(GameCenterPlatform::s_friends, friends);
    EXPECT_EQ(friends->data()[0], bo);
    GameCenterPlatform::TriggerFriendsCallbackWrapper(1);
    EXPECT_EQ(g_GsResults, std::vector<std::string>{"true"});
    // The completion hands the user the cached array itself, not a copy.
    EXPECT_EQ(user->get_friends(), friends);

    // Indexes outside the arrays log and change nothing.
    Clear();
    // Index 2 is the first one past an array of length two.
    GameCenterPlatform::SetFriends(GcUserProfileData{srt::StringNew("X"), srt::StringNew("G:2"), 0, nullptr}, 2);
    GameCenterPlatform::SetFriendImage(nullptr, -1);
    GameCenterPlatform::ClearAchievementDescriptions(1);
    GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData{srt::StringNew("d"), srt::StringNew("T"),
                                                                               nullptr, srt::StringNew("won"),
                                                                               srt::StringNew("open"), 1, 10},
                                                  0);
    AchievementDescription* description = GameCenterPlatform::s_adCache->data()[0];
    for (int32_t index : {-1, 1})
        GameCenterPlatform::SetAchievementDescriptionImage(nullptr, index);
    EXPECT_EQ(GameCenterPlatform::s_adCache->data()[0], description);
    // The last two lines come from the loop, one for index -1 and one for index 1, with a cache of
    // length one.
    EXPECT_EQ(g_GsLog, (std::vector<std::string>{"User index is out of range", "User image index is out of range",
                                                 "The user image was not set",
                                                 "Achievement description image index is out of range",
                                                 "Achievement description image index is out of range"}));
    // Unlike the image setters, this one does not turn a bad index into a log line: the array
    // access raises.
    EXPECT_EQ(RaisedClass([] { GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData{}, 1); }),
              "System.IndexOutOfRangeException");
    EXPECT_TRUE(description->get_hidden());
    EXPECT_EQ(description->get_points(), 10);
}

TEST_F(GameServicePlatformTest, LeaderboardLoadsChooseTheirBindingAndFillTheBoard)
{
    g_GsAuthenticated = true;
    auto* plain = static_cast<Leaderboard*>(m_Platform->CreateLeaderboard());
    plain->set_id(srt::StringNew("weekly"));
    auto* filtered = static_cast<Leaderboard*>(m_Platform->CreateLeaderboard());
    filtered->set_id(srt::StringNew("friends"));
    // A user filter is what sends this board to the binding with user ids. The range set on the
    // next line then does not appear in the recorded call.
    filtered->userFilter = Strings({"G:1", "G:2"});
    filtered->set_range(LeaderboardRange{5, 50});
    m_Platform->LoadScores(plain, OnBool());
    m_Platform->LoadScores(filtered, OnBool());
    EXPECT_EQ(g_GsCalls, (std::vector<std::string>{"Board weekly 1 10 0 2", "BoardUsers friends 2 2"}));

    g_GsLoading = true;
    EXPECT_TRUE(m_Platform->GetLoading(plain));
    // The fake would answer true, so this false comes from the platform, which has no load for a
    // board just created.
    EXPECT_FALSE(m_Platform->GetLoading(m_Platform->CreateLeaderboard()));

    // The engine's completion calls on the load.
    GcLeaderboard* load = GameCenterPlatform::m_GcBoards->get_Item(GameCenterPlatform::m_GcBoards->get_Count() - 2);
    // The list is counted from its end: plain was loaded before filtered, so its load is the last
    // but one, whatever stands before it. The assertion stops the test before scores are written
    // to another board.
    ASSERT_EQ(load->m_GenericLeaderboard, plain);
    auto* scores = kvapi::NewArray<GcScoreData>(1);
    scores->data()[0] = GcScoreData{srt::StringNew("weekly"), 9, 0, 0, srt::StringNew("9"), srt::StringNew("G:1"), 1};
    load->SetScores(scores);
    load->SetMaxRange(77);
    load->SetTitle(srt::StringNew("Weekly"));
    // Both loads passed a callback, yet one completion gives one result: the platform has a single
    // slot for the leaderboard callback.
    GameCenterPlatform::LeaderboardCallbackWrapper(true);
    EXPECT_EQ(plain->get_scores()->Length(), 1);
    EXPECT_EQ(plain->get_maxRange(), 77u);
    EXPECT_EQ(GsText(plain->get_title()), "Weekly");
    EXPECT_EQ(g_GsResults, std::vector<std::string>{"true"});
    // A load without a board ignores completions.
    auto* orphan = kvapi::NewObject<GcLeaderboard>();
    // The object is created without a constructor call, so it has no board to pass the title on
    // to; the call must simply return.
    orphan->SetTitle(srt::StringNew("x"));
    orphan->SetMaxRange(1);

    // Another board kind is refused.
    EXPECT_EQ(RaisedClass([&] { m_Platform->LoadScores(kvapi::NewObject<Score>(), OnBool()); }),
              "System.InvalidCastException");
}

TEST_F(GameServicePlatformTest, FacadeForwardsToOnePlatform)
{
    srt::Object* active = KavelEngine::SocialFacade::get_Active();
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(srt::ObjectIsInstanceOf(active, srt::ClassOf<GameCenterPlatform>()));
    // The second read gives the same object, so the facade creates its platform once and keeps it.
    EXPECT_EQ(KavelEngine::SocialFacade::get_Active(), active);
    KavelEngine::SocialFacade::ShowAchievementsUI();
    KavelEngine::SocialFacade::ShowLeaderboardUI();
    KavelEngine::SocialFacade::LoadAchievements(OnArray());
    EXPECT_EQ(g_GsCalls, (std::vector<std::string>{"ShowAchievementsUI", "ShowLeaderboardUI"}));
    // SetUp left the user signed out, so the achievements load completed at once with an empty
    // array and is missing from the calls above.
    EXPECT_EQ(g_GsResults, std::vector<std::string>{"array 0"});
    EXPECT_EQ(KavelEngine::SocialFacade::get_localUser(), GameCenterPlatform::m_LocalUser);
}
