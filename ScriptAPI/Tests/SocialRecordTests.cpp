// The social records as the platform and the game see them: what a new
// record holds, and that the interfaces reach the class members.
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Social/SocialRecords.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace KavelEngine::SocialPlatforms;

namespace
{
// Writes null as "<null>" so that a missing string and an empty one, such as a new score's
// formatted value, cannot be confused.
std::string SocialText(const srt::String* s)
{
    return s == nullptr ? "<null>" : srt::StringToUTF8(s);
}

// Only the first test in the process pays for the start; a failure here keeps the test body from
// running.
class SocialRecordTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime()); }
};
} // namespace

TEST_F(SocialRecordTest, NewLeaderboardAsksTheFirstTenOfAllTimeWithNothingLoaded)
{
    // NewObject only allocates; the defaults checked below are set by the separate ctor call.
    auto* board = kvapi::NewObject<Leaderboard>();
    board->ctor();
    // Ranks count from 1, so this range covers ranks 1 to 10.
    EXPECT_EQ(board->get_range().from, 1);
    EXPECT_EQ(board->get_range().count, 10);
    // The casts pin the numbers behind the enum values, which also appear in the board's text
    // form.
    EXPECT_EQ(int32_t(board->get_timeScope()), 2);
    EXPECT_EQ(int32_t(board->get_playerScope()), 0);
    // ASSERT rather than EXPECT, because the next line goes through the pointer. A new board has
    // empty arrays, not null ones; its text form depends on that.
    ASSERT_NE(board->GetUserFilter(), nullptr);
    EXPECT_EQ(board->GetUserFilter()->Length(), 0);
    ASSERT_NE(board->get_scores(), nullptr);
    EXPECT_EQ(board->get_scores()->Length(), 0);
    EXPECT_FALSE(board->get_loading());
    EXPECT_EQ(board->get_maxRange(), 0u);
    EXPECT_EQ(SocialText(board->get_id()), kPlaceholderRecordId);
    EXPECT_EQ(SocialText(board->get_title()), kPlaceholderRecordId);
    // The local score is a placeholder of the same board with value 0.
    auto* local = static_cast<Score*>(board->get_localUserScore());
    // Stops here on null, since the checks below read through the pointer.
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(SocialText(local->get_leaderboardID()), kPlaceholderRecordId);
    EXPECT_EQ(local->get_value(), 0);
    // -1 means not ranked yet, as real ranks start at 1.
    EXPECT_EQ(local->get_rank(), -1);
}

TEST_F(SocialRecordTest, ShortConstructorsFillTheRestWithPlaceholders)
{
    // Achievement (id, percent): open, visible, the minimum date; the default
    // one is the placeholder id at 0 %.
    auto* partial = kvapi::NewObject<Achievement>();
    partial->ctor(srt::StringNew("first-win"), 42.5);
    auto* unnamed = kvapi::NewObject<Achievement>();
    unnamed->ctor();
    // Both constructors must agree on everything except id and percentage, so one loop checks the
    // shared defaults.
    const struct
    {
        Achievement* achievement;
        const char* id;
        double percent;
    } achievements[] = {{partial, "first-win", 42.5}, {unnamed, kPlaceholderRecordId, 0.0}};
    for (const auto& a : achievements)
    {
        EXPECT_EQ(SocialText(a.achievement->get_id()), a.id);
        // Exact comparison is fine: 42.5 and 0 have exact binary forms and are only stored.
        EXPECT_EQ(a.achievement->get_percentCompleted(), a.percent) << a.id;
        EXPECT_FALSE(a.achievement->get_completed()) << a.id;
        EXPECT_FALSE(a.achievement->get_hidden()) << a.id;
        // The raw field holds ticks and kind together, so 0 checks both at once: the minimum date
        // with no kind set.
        EXPECT_EQ(a.achievement->get_lastReportedDate()._dateData, 0u) << a.id;
    }

    // Score (board, value): dated now in local time, rank -1, no formatted
    // value, the placeholder user; every bit of a 64-bit value kept.
    const srt::DateTime before = srt::DateTime::get_Now();
    auto* score = kvapi::NewObject<Score>();
    // 4294967297 is 2^32 + 1; cut to 32 bits anywhere on the way it would come back as 1.
    score->ctor(srt::StringNew("weekly"), 4294967297LL);
    const srt::DateTime after = srt::DateTime::get_Now();
    EXPECT_EQ(SocialText(score->get_leaderboardID()), "weekly");
    EXPECT_EQ(score->get_value(), 4294967297LL);
    EXPECT_EQ(score->get_rank(), -1);
    EXPECT_EQ(SocialText(score->get_formattedValue()), "");
    EXPECT_EQ(SocialText(score->get_userID()), kPlaceholderUserId);
    // Kind 2 is local time in DateTimeKind.
    EXPECT_EQ(score->get_date().get_Kind(), 2);
    EXPECT_GE(score->get_date().get_Ticks(), before.get_Ticks());
    EXPECT_LE(score->get_date().get_Ticks(), after.get_Ticks());
}

TEST_F(SocialRecordTest, InterfacesReachTheRecordsMembers)
{
    // A local user built without its constructor: the flag is read through
    // the local-user interface as the platform reads it.
    auto* user = kvapi::NewObject<LocalUser>();
    // Setting true and then false shows that the interface reads the current flag, not a fixed
    // answer.
    for (bool value : {true, false})
    {
        user->SetAuthenticated(value);
        EXPECT_EQ(ILocalUser::get_authenticated(user), value);
    }
    // A local user must also count as a user profile, both through the interface and through the
    // base class.
    EXPECT_TRUE(srt::ObjectIsInstanceOf(user, srt::ClassOf<IUserProfile>()));
    EXPECT_TRUE(srt::ObjectIsInstanceOf(user, srt::ClassOf<UserProfile>()));

    // The records are allocated without running a constructor, which is enough here because only
    // their class is examined.
    const struct
    {
        srt::Object* record;
        const srt::Class* iface;
    } cases[] = {{kvapi::NewObject<Achievement>(), srt::ClassOf<IAchievement>()},
                 {kvapi::NewObject<AchievementDescription>(), srt::ClassOf<IAchievementDescription>()},
                 {kvapi::NewObject<Score>(), srt::ClassOf<IScore>()},
                 {kvapi::NewObject<Leaderboard>(), srt::ClassOf<ILeaderboard>()}};
    for (const auto& c : cases)
        EXPECT_TRUE(srt::ObjectIsInstanceOf(c.record, c.iface));
}

TEST_F(SocialRecordTest, StringFormsListTheFieldsInOrder)
{
    srt::DateTime date{};
    // A fixed date keeps the expected texts independent of the clock.
    date.ctor_ticks(srt::DateTime::kUnixEpochTicks);
    // Dates read as the runtime writes them.
    const std::string dateText = SocialText(srt::ObjectToString(srt::Box(date)));

    auto* ada = kvapi::NewObject<UserProfile>();
    // The constructor takes the name before the id, but the text puts the id first: "G:1 - Ada".
    // The presence is written as its number.
    ada->ctor(srt::StringNew("Ada"), srt::StringNew("G:1"), true, UserPresence(1), nullptr);
    auto* nameless = kvapi::NewObject<LocalUser>();
    // The qualified call runs the base class constructor on a LocalUser, which gives it profile
    // fields including a null name.
    nameless->UserProfile::ctor(nullptr, srt::StringNew(kPlaceholderUserId), false, UserPresence(3), nullptr);
    auto* achievement = kvapi::NewObject<Achievement>();
    achievement->ctor(srt::StringNew("first-win"), 42.5, true, false, date);
    auto* description = kvapi::NewObject<AchievementDescription>();
    // The text reverses the last two arguments: 10 comes before True.
    description->ctor(srt::StringNew("first"), nullptr, nullptr, srt::StringNew("done"), srt::StringNew("to do"), true,
                      10);
    auto* score = kvapi::NewObject<Score>();
    // The formatted value "4G" does not appear in the text, which shows the plain number instead.
    score->ctor(srt::StringNew("board"), 4294967297LL, srt::StringNew("G:4"), date, srt::StringNew("4G"), 3);
    auto* board = kvapi::NewObject<Leaderboard>();
    board->ctor();
    // The two elements are left unfilled, as the text uses only the array's length.
    board->SetScores(kvapi::NewArray<srt::Object*>(2));
    // Larger than 2147483647, so it would print as a negative number if it were treated as signed.
    board->SetMaxRange(4000000000u);

    const struct
    {
        srt::Object* record;
        std::string expected;
    } cases[] = {
        {ada, "G:1 - Ada - True - 1"},
        // A null field adds nothing; a local user reads as a profile.
        {nameless, std::string(kPlaceholderUserId) + " -  - False - 3"},
        {achievement, "first-win - 42.5 - True - False - " + dateText},
        {description, "first -  - done - to do - 10 - True"},
        {score, "Rank: 3, Value: 4294967297, Leaderboard: board, User: G:4, Date: " + dateText},
        {board, std::string("ID: ") + kPlaceholderRecordId + ", Title: " + kPlaceholderRecordId +
                    ", Loading: False, Range from: 1, Range count: 10, Max range: 4000000000, Scores: 2, Player scope: "
                    "0, Time scope: 2, User filter: 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SocialText(srt::ObjectToString(c.record)), c.expected);

    // A board without scores or user filter cannot say how many it has.
    for (bool withoutScores : {true, false})
    {
        // Each pass starts from a complete board and takes away one of the two arrays, so the
        // exception can have only that cause.
        auto* broken = kvapi::NewObject<Leaderboard>();
        broken->ctor();
        if (withoutScores)
            broken->SetScores(nullptr);
        else
            broken->userFilter = nullptr;
        // Only the exception type at the start of the text is compared, not its message.
        EXPECT_EQ(scriptapi_test::RaisedBy([&] { srt::ObjectToString(broken); }).rfind("System.NullReferenceException", 0),
                  0u)
            << withoutScores;
    }
}
