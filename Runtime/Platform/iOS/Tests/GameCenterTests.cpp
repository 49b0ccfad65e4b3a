// The game-service platform against the framework stand-in's fixture: what
// reaches the scripts at once, what waits in the pending queue, and in which
// order, on a script side that records every call it gets.
#include "Classes/GameCenter.h"
#include "Classes/GameCenterBindings.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/System/DriverOptions.h"
#include "Platform/System/GameKit.h"
#include "Platform/System/ImageData.h"
#include "Platform/System/ModalViews.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/SystemLog.h"
#include "Platform/System/Tests/GameKitFixture.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Platform/iOS/Tests/PlayerScriptsTestSupport.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "ScriptAPI/Social/GameCenterPlatform.h"
#include "Runtime/Scripting/MonoManager.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gk = sys::gk;

namespace gctest
{
// Holds the script side's calls in the order they happened. Settle swaps the contents out and
// Begin clears them, so an expectation covers what was recorded since the last of these or an
// explicit clear.
std::vector<std::string> g_Calls;

// Writes a null string as the word null, so an expectation can tell it from an empty string:
// without the framework the user name must give "" and not "null".
std::string Text(srt::String* s)
{
    return s == nullptr ? "null" : srt::StringToUTF8(s);
}

// The cast holds because FakeTexture makes strings; an engine texture passed here would be read as
// the wrong type. Null is the normal case inside the records, since pictures follow later through
// their own calls.
std::string Image(srt::Object* image)
{
    return image == nullptr ? "null" : srt::StringToUTF8(static_cast<srt::String*>(image));
}

void Record(std::string call)
{
    g_Calls.push_back(std::move(call));
}

// The script records, laid out as the engine writes them.
struct Profile
{
    KV_CLASS(Profile);
    srt::String* userName;
    srt::String* userID;
    int32_t isFriend;
    srt::Object* image;
};
// Five pointers and two 32-bit integers make 40 + 8 = 48 bytes with no gaps. The image sits third,
// between the title and the two description texts, so the fields can't be regrouped by kind.
struct Description
{
    KV_CLASS(Description);
    srt::String* m_Identifier;
    srt::String* m_Title;
    srt::Object* m_Image;
    srt::String* m_AchievedDescription;
    srt::String* m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
};
// 8 + 8 + four times 4 gives 32 bytes. The double must stay at offset 8, and m_Padding names the
// last four bytes that alignment would add anyway.
struct AchievementRecord
{
    KV_CLASS(AchievementRecord);
    srt::String* m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    // Whole seconds of Unix time; 0 is what the "third" and "second" achievements show in the
    // Achievements flow.
    int32_t m_LastReportedDate;
    int32_t m_Padding;
};
// 8 + four times 4 + 8 + 8 + two times 4 gives 48 bytes. The first padding field brings
// m_FormattedValue to offset 24, a multiple of the pointer size, and the second one fills up the
// end.
struct ScoreRecord
{
    KV_CLASS(ScoreRecord);
    srt::String* m_Category;
    // The 64-bit score travels as two 32-bit halves. 4294967297 is 2^32 + 1 and so arrives as high
    // 1, low 1; -5 arrives as high -1, low -5, because the sign fills the upper half.
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    int32_t m_Padding;
    srt::String* m_FormattedValue;
    srt::String* m_PlayerID;
    int32_t m_Rank;
    int32_t m_Padding2;
};

// Gives player, high:low, formatted value, #rank, @date and category. A score of 900 at rank 2
// reads "G:1 0:900 900 #2 @1451692800 board", so swapped halves would show up as 900:0.
std::string ScoreText(const ScoreRecord& s)
{
    return Text(s.m_PlayerID) + " " + std::to_string(s.m_ValueHigh) + ":" + std::to_string(s.m_ValueLow) + " " +
           Text(s.m_FormattedValue) + " #" + std::to_string(s.m_Rank) + " @" + std::to_string(s.m_Date) + " " +
           Text(s.m_Category);
}

// A recorder in place of the real script platform class: its methods are found by their registered
// names, and they note the call with its arguments without running any script logic.
struct Platform : srt::Object
{
    KV_CLASS(Platform);
    // Adds the number after whatever text it gets, so callers may pass more than a method name:
    // "SetFriendImage 2x2" with index 0 is recorded as "SetFriendImage 2x2 0".
    static void Flag(const char* name, int32_t v) { Record(std::string(name) + " " + std::to_string(v)); }
    static void AuthenticateCallbackWrapper(int32_t v) { Flag("AuthenticateCallbackWrapper", v); }
    static void FriendsCallbackWrapper(int32_t v) { Flag("FriendsCallbackWrapper", v); }
    static void ClearFriends(int32_t v) { Flag("ClearFriends", v); }
    static void ClearUsers(int32_t v) { Flag("ClearUsers", v); }
    static void SetFriends(Profile p, int32_t i) { SetUserAs("SetFriends", p, i); }
    static void SetUser(Profile p, int32_t i) { SetUserAs("SetUser", p, i); }
    // Shared by SetFriends and SetUser, which differ in the leading name. The order is index,
    // name, ID, friend flag, image: "SetFriends 0 Bo G:2 1 null" is friend number 0, whose picture
    // has not come yet.
    static void SetUserAs(const char* name, const Profile& p, int32_t i)
    {
        Record(std::string(name) + " " + std::to_string(i) + " " + Text(p.userName) + " " + Text(p.userID) + " " +
               std::to_string(p.isFriend) + " " + Image(p.image));
    }
    // The composed string is a temporary that lives until the end of the full expression, so its
    // c_str() stays valid while Flag copies it.
    static void SetFriendImage(srt::Object* image, int32_t i) { Flag(("SetFriendImage " + Image(image)).c_str(), i); }
    static void SetUserImage(srt::Object* image, int32_t i) { Flag(("SetUserImage " + Image(image)).c_str(), i); }
    static void TriggerFriendsCallbackWrapper(int32_t v) { Flag("TriggerFriendsCallbackWrapper", v); }
    static void TriggerUsersCallbackWrapper() { Record("TriggerUsersCallbackWrapper"); }
    static void ClearAchievementDescriptions(int32_t v) { Flag("ClearAchievementDescriptions", v); }
    // Recorded as index, identifier, title, achieved/unachieved text, hidden flag, points and
    // image, for example "0 first First First done/First to do 0 10 null" after the method name.
    static void SetAchievementDescription(Description d, int32_t i)
    {
        Record("SetAchievementDescription " + std::to_string(i) + " " + Text(d.m_Identifier) + " " + Text(d.m_Title) +
               " " + Text(d.m_AchievedDescription) + "/" + Text(d.m_UnachievedDescription) + " " +
               std::to_string(d.m_Hidden) + " " + std::to_string(d.m_Points) + " " + Image(d.m_Image));
    }
    static void SetAchievementDescriptionImage(srt::Object* image, int32_t i)
    {
        Flag(("SetAchievementDescriptionImage " + Image(image)).c_str(), i);
    }
    static void TriggerAchievementDescriptionCallback() { Record("TriggerAchievementDescriptionCallback"); }
    // Puts the whole list into one entry, so an empty list leaves the bare method name. The list
    // itself must not be null, because its length is read straight away.
    static void AchievementCallbackWrapper(srt::Array<AchievementRecord>* list)
    {
        std::string text = "AchievementCallbackWrapper";
        for (int32_t i = 0; i < list->Length(); ++i)
        {
            const AchievementRecord& a = (*list)[i];
            // The percentage is cut to an integer, and the completed and hidden flags are written
            // without a space between them: "100 11" means 100 percent, completed and hidden.
            text += " [" + Text(a.m_Identifier) + " " + std::to_string(static_cast<int>(a.m_PercentCompleted)) + " " +
                    std::to_string(a.m_Completed) + std::to_string(a.m_Hidden) + " @" +
                    std::to_string(a.m_LastReportedDate) + "]";
        }
        Record(text);
    }
    static void ProgressCallbackWrapper(int32_t v) { Flag("ProgressCallbackWrapper", v); }
    static void TriggerResetAchievementCallback(int32_t v) { Flag("TriggerResetAchievementCallback", v); }
    static void ScoreCallbackWrapper(int32_t v) { Flag("ScoreCallbackWrapper", v); }
    // One entry for the whole list, as with the achievements: a failed load shows as the name
    // alone, and a loaded score adds one bracketed ScoreText.
    static void ScoreLoaderCallbackWrapper(srt::Array<ScoreRecord>* list)
    {
        std::string text = "ScoreLoaderCallbackWrapper";
        for (int32_t i = 0; i < list->Length(); ++i)
            text += " [" + ScoreText((*list)[i]) + "]";
        Record(text);
    }
    static void LeaderboardCallbackWrapper(int32_t v) { Flag("LeaderboardCallbackWrapper", v); }
};

// A script leaderboard: the holder's address in its first field.
struct Leaderboard : srt::Object
{
    KV_CLASS(Leaderboard);
    // The tests don't read this field themselves; they look at the link through
    // GameCenterLeaderboard::FromOwner, which must give null once the owner is disposed.
    srt::IntPtr m_InternalLeaderboard;
    void SetScores(srt::Array<ScoreRecord>* list)
    {
        std::string text = "SetScores";
        for (int32_t i = 0; i < list->Length(); ++i)
            text += " [" + ScoreText((*list)[i]) + "]";
        Record(text);
    }
    // Takes a single record by value, unlike SetScores. The load for user G:3 in the Leaderboards
    // flow expects no such call, so it is not a fixed part of a load.
    void SetLocalScore(ScoreRecord s) { Record("SetLocalScore " + ScoreText(s)); }
    void SetMaxRange(uint32_t range) { Record("SetMaxRange " + std::to_string(range)); }
    void SetTitle(srt::String* title) { Record("SetTitle " + Text(title)); }
};
} // namespace gctest

// The strings, not the C++ member names, are what a lookup by name sees: userName is registered as
// m_UserName. A new field needs both its declaration in the right place and a line here.
void gctest::Profile::RegisterClass(srt::ClassBuilder<Profile>& c)
{
    c.field<&Profile::userName>("m_UserName");
    c.field<&Profile::userID>("m_UserID");
    c.field<&Profile::isFriend>("m_IsFriend");
    c.field<&Profile::image>("m_Image");
}
void gctest::Description::RegisterClass(srt::ClassBuilder<Description>& c)
{
    c.field<&Description::m_Identifier>("m_Identifier");
    c.field<&Description::m_Title>("m_Title");
    c.field<&Description::m_Image>("m_Image");
    c.field<&Description::m_AchievedDescription>("m_AchievedDescription");
    c.field<&Description::m_UnachievedDescription>("m_UnachievedDescription");
    c.field<&Description::m_Hidden>("m_Hidden");
    c.field<&Description::m_Points>("m_Points");
}
void gctest::AchievementRecord::RegisterClass(srt::ClassBuilder<AchievementRecord>& c)
{
    c.field<&AchievementRecord::m_Identifier>("m_Identifier");
    c.field<&AchievementRecord::m_PercentCompleted>("m_PercentCompleted");
    c.field<&AchievementRecord::m_Completed>("m_Completed");
    c.field<&AchievementRecord::m_Hidden>("m_Hidden");
    c.field<&AchievementRecord::m_LastReportedDate>("m_LastReportedDate");
    c.field<&AchievementRecord::m_Padding>("m_Padding");
}
// The two padding fields are registered as well, so the registered fields add up to the full 48
// bytes of the record.
void gctest::ScoreRecord::RegisterClass(srt::ClassBuilder<ScoreRecord>& c)
{
    c.field<&ScoreRecord::m_Category>("m_Category");
    c.field<&ScoreRecord::m_ValueLow>("m_ValueLow");
    c.field<&ScoreRecord::m_ValueHigh>("m_ValueHigh");
    c.field<&ScoreRecord::m_Date>("m_Date");
    c.field<&ScoreRecord::m_Padding>("m_Padding");
    c.field<&ScoreRecord::m_FormattedValue>("m_FormattedValue");
    c.field<&ScoreRecord::m_PlayerID>("m_PlayerID");
    c.field<&ScoreRecord::m_Rank>("m_Rank");
    c.field<&ScoreRecord::m_Padding2>("m_Padding2");
}
// The engine side asks for these methods by string, as QueueOrder does with
// "ScoreCallbackWrapper", so a changed string here breaks the delivery without a compile error.
// Flag and SetUserAs are helpers of the recorder and stay unregistered.
void gctest::Platform::RegisterClass(srt::ClassBuilder<Platform>& c)
{
    c.method<&Platform::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper");
    c.method<&Platform::FriendsCallbackWrapper>("FriendsCallbackWrapper");
    c.method<&Platform::ClearFriends>("ClearFriends");
    c.method<&Platform::ClearUsers>("ClearUsers");
    c.method<&Platform::SetFriends>("SetFriends");
    c.method<&Platform::SetUser>("SetUser");
    c.method<&Platform::SetFriendImage>("SetFriendImage");
    c.method<&Platform::SetUserImage>("SetUserImage");
    c.method<&Platform::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper");
    c.method<&Platform::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper");
    c.method<&Platform::ClearAchievementDescriptions>("ClearAchievementDescriptions");
    c.method<&Platform::SetAchievementDescription>("SetAchievementDescription");
    c.method<&Platform::SetAchievementDescriptionImage>("SetAchievementDescriptionImage");
    c.method<&Platform::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback");
    c.method<&Platform::AchievementCallbackWrapper>("AchievementCallbackWrapper");
    c.method<&Platform::ProgressCallbackWrapper>("ProgressCallbackWrapper");
    c.method<&Platform::TriggerResetAchievementCallback>("TriggerResetAchievementCallback");
    c.method<&Platform::ScoreCallbackWrapper>("ScoreCallbackWrapper");
    c.method<&Platform::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper");
    c.method<&Platform::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper");
}
// These methods are not static: they are called on the leaderboard object that owns the holder,
// whereas Platform's methods have no object.
void gctest::Leaderboard::RegisterClass(srt::ClassBuilder<Leaderboard>& c)
{
    c.field<&Leaderboard::m_InternalLeaderboard>("m_InternalLeaderboard");
    c.method<&Leaderboard::SetScores>("SetScores");
    c.method<&Leaderboard::SetLocalScore>("SetLocalScore");
    c.method<&Leaderboard::SetMaxRange>("SetMaxRange");
    c.method<&Leaderboard::SetTitle>("SetTitle");
}

namespace gctest
{
// Binding spells the same namespace out as a prefix for the internal calls, so the two have to
// change together.
constexpr const char* kNs = "KavelEngine.SocialPlatforms.GameCenter";
// The array has one element, and AllFlows passes the count 1 to DeclareImage by hand; a second
// entry needs that count raised too.
const srt::ImageRegistration kImage[] = {
    [](srt::ImageBuilder& image)
    {
        // The second argument is the name the engine looks for. The C++ types have shorter names
        // of their own, which play no part in the lookup.
        image.add<Profile>(kNs, "GcUserProfileData");
        image.add<Description>(kNs, "GcAchievementDescriptionData");
        image.add<AchievementRecord>(kNs, "GcAchievementData");
        image.add<ScoreRecord>(kNs, "GcScoreData");
        image.add<Platform>(kNs, "GameCenterPlatform");
        image.add<Leaderboard>(kNs, "GcLeaderboard");
    },
};

// Lines caught by CaptureLog once AllFlows has installed it as the log sink. They keep their
// trailing newline, so expected texts must end in one as well.
std::vector<std::string> g_Log;
// The controller that the platform is told to present from. The login flow checks that the
// presenter is this very object, and Views checks that nothing stays presented on it.
sys::ViewController g_Root;

void CaptureLog(const std::string& line)
{
    g_Log.push_back(line);
}

// Textures stand as strings naming their picture. Each is counted when it
// is made off the main thread, which must never happen.
std::thread::id g_MainThread;
// Atomic because the increment would happen on a thread other than the one that reads the count.
std::atomic<int> g_TexturesOffMain{0};

// Names a picture by its size, so an 8 by 4 photo becomes "8x4", and a null image becomes
// "default". That makes the order and the origin of textures readable in the recorded calls.
ScriptingObjectPtr FakeTexture(const sys::DecodedImage* image)
{
    // The comparison depends on Begin having stored the thread that runs the flow; until then
    // g_MainThread matches no running thread.
    if (std::this_thread::get_id() != g_MainThread)
        ++g_TexturesOffMain;
    const std::string name = image == nullptr ? "default" : std::to_string(image->width) + "x" + std::to_string(image->height);
    return reinterpret_cast<ScriptingObjectPtr>(srt::StringNew(name.c_str()));
}

// A fresh platform over the fixture (or without the framework).
void Begin(const sys::PlistValue* fixture)
{
    // The flows share one process and the same globals, so platform, framework, run loop and
    // presentation state are all reset before a flow begins. Otherwise a completion or a presented
    // controller from the previous flow could show up in this one.
    ResetGameCenterForTests();
    gk::Reset();
    sys::RunLoop::Main().Reset();
    sys::ClearPresentationLog();
    g_Root.SetPresentedViewController(nullptr);
    // With null the framework stays in its reset state, which is the starting point for
    // WithoutTheFramework, QueueOrder and the first half of Bindings.
    if (fixture != nullptr)
        ASSERT_TRUE(gk::LoadFixtureFromValue(*fixture));
    GameCenterServices& services = GetGameCenterServices();
    // Replaces texture creation, since this process runs the script runtime without a started
    // player.
    services.makeTexture = &FakeTexture;
    g_MainThread = std::this_thread::get_id();
    g_TexturesOffMain = 0;
    services.rootViewController = [] { return &g_Root; };
    // Focus changes go into the same list as the script calls, so an expectation also fixes their
    // order relative to the callbacks.
    services.setPlayerFocus = [](bool focused) { Record(focused ? "focus" : "focus lost"); };
    // Cleared at the end, so that nothing recorded during the resets above counts towards the
    // flow.
    g_Calls.clear();
    g_Log.clear();
}

// Runs the completions, then delivers the queue one frame at a time.
std::vector<std::string> Settle(int frames = 16)
{
    // Repeats until a pass has nothing to run, because a completion may post another one, such as
    // a picture load that follows a list of friends.
    while (sys::RunLoop::Main().RunOnce() > 0)
    {
    }
    // A delivery stands for one frame and hands out at most one queued callback. With the default
    // of 16 frames, a flow that queued more than 16 callbacks would leave the rest for the next
    // Settle.
    for (int i = 0; i < frames; ++i)
    {
        // Comparing sizes finds the frames that did something. Just the last call of such a frame
        // gets the "(frame)" mark, so pictures handed on before a trigger stay unmarked, while a
        // picture that arrives with no trigger carries the mark itself.
        const size_t before = g_Calls.size();
        DeliverGameCenterCallback();
        if (g_Calls.size() > before)
            g_Calls.back() += " (frame)";
    }
    std::vector<std::string> calls;
    // The swap leaves g_Calls empty, so the next Settle reports new calls only.
    calls.swap(g_Calls);
    return calls;
}

using Calls = std::vector<std::string>;

// Checks what the platform does when the framework is absent: authentication and friends answer 0
// immediately, the getters give neutral values, and the remaining requests do nothing.
void WithoutTheFramework()
{
    Begin(nullptr);
    GameCenterAuthenticate();
    GameCenterLoadFriends();
    // Read without Settle on purpose: these two answers must already be there when the calls
    // return, not a frame later.
    EXPECT_EQ(g_Calls, (Calls{"AuthenticateCallbackWrapper 0", "FriendsCallbackWrapper 0"}));
    EXPECT_FALSE(GameCenterIsAuthenticated());
    EXPECT_FALSE(GameCenterIsUnderage());
    EXPECT_EQ(GameCenterGetUserName(), "");
    EXPECT_EQ(GameCenterGetUserID(), "");
    // A user image is returned even here: makeTexture is called with a null picture and gives
    // "default", not a null object.
    EXPECT_EQ(Image(reinterpret_cast<srt::Object*>(GameCenterGetUserImage())), "default");
    g_Calls.clear();
    GameCenterLoadUsers({"G:2"});
    GameCenterLoadAchievementDescriptions();
    GameCenterLoadAchievements();
    GameCenterReportProgress("first", 50.0);
    GameCenterResetAllAchievements();
    GameCenterReportScore(1, "board");
    GameCenterLoadScores("board");
    GameCenterShowAchievementsUI();
    GameCenterShowLeaderboardUI();
    // Running completions and 16 frames must bring nothing, which rules out a late answer as well
    // as an immediate one.
    EXPECT_EQ(Settle(), Calls{});
    EXPECT_TRUE(sys::PresentationLog().empty());
}

// Follows a sign-in that needs the login view: the view takes the focus, its end gives the focus
// back at once, and the result waits in the queue for a frame.
void AuthenticationWithLogin()
{
    const sys::PlistValue fixture = gkfixture::Standard(true);
    Begin(&fixture);
    GameCenterAuthenticate();
    // No authentication result yet. The answer must not come before the login view is finished,
    // and "focus lost" has no frame mark because it happens while the completions run.
    EXPECT_EQ(Settle(), Calls{"focus lost"});
    ASSERT_EQ(sys::PresentationLog().size(), 1u);
    EXPECT_NE(dynamic_cast<gk::LoginViewController*>(sys::PresentationLog()[0].controller), nullptr);
    EXPECT_EQ(sys::PresentationLog()[0].presenter, &g_Root);
    ASSERT_TRUE(gk::FinishLogin(true));
    EXPECT_EQ(Settle(), (Calls{"focus", "AuthenticateCallbackWrapper 1 (frame)"}));
    EXPECT_TRUE(GameCenterIsAuthenticated());
    EXPECT_EQ(GameCenterGetUserName(), "Ada");
    EXPECT_EQ(GameCenterGetUserID(), "G:1");
    EXPECT_TRUE(GameCenterIsUnderage());
    EXPECT_EQ(Image(reinterpret_cast<srt::Object*>(GameCenterGetUserImage())), "8x4");
    // Already signed in: at once. A later run of the handler queues again.
    GameCenterAuthenticate();
    // Read from g_Calls directly, because a signed-in player is answered inside the call; the
    // rerun below takes the queued way and so gets the frame mark.
    EXPECT_EQ(g_Calls, Calls{"AuthenticateCallbackWrapper 1"});
    g_Calls.clear();
    gk::RerunAuthenticateHandler();
    EXPECT_EQ(Settle(), Calls{"AuthenticateCallbackWrapper 1 (frame)"});

    // A failed sign-in queues 0.
    Begin(&fixture);
    GameCenterAuthenticate();
    Settle();
    // The focus has to come back after a refused login too, which is why "focus" is expected
    // before the 0.
    gk::FinishLogin(false);
    EXPECT_EQ(Settle(), (Calls{"focus", "AuthenticateCallbackWrapper 0 (frame)"}));
    EXPECT_FALSE(GameCenterIsAuthenticated());
}

// Brings a flow to the signed-in state with a fixture that needs no login view. The result of
// Settle is dropped, so the calls of the sign-in don't reach the flow's first expectation.
void SignIn(const sys::PlistValue& fixture)
{
    Begin(&fixture);
    GameCenterAuthenticate();
    Settle();
}

void FriendsAndUsers()
{
    // Not const, because the end of the flow empties the friends list and signs in again with the
    // changed fixture.
    sys::PlistValue fixture = gkfixture::Standard();
    SignIn(fixture);
    GameCenterLoadFriends();
    // The records come at once; their pictures (first the default, then the
    // photo or the default again) become textures in the frame that
    // delivers the trigger, just before it.
    EXPECT_EQ(Settle(), (Calls{"ClearFriends 2", "SetFriends 0 Bo G:2 1 null", "SetFriends 1 Cy G:3 1 null",
                               "SetFriendImage default 0", "SetFriendImage default 1", "SetFriendImage 2x2 0",
                               "SetFriendImage default 1", "TriggerFriendsCallbackWrapper 1 (frame)"}));
    // Users: strangers are no friends; overlapping batches keep their own
    // counts, each trigger once all of its photos answered.
    GameCenterLoadUsers({"G:4", "G:2"});
    // Started before the users' load has been settled, so both batches are under way together. The
    // checks below count and search instead of comparing the full list, which leaves the
    // interleaving of the two batches open.
    GameCenterLoadFriends();
    const Calls both = Settle();
    EXPECT_EQ(std::count(both.begin(), both.end(), "TriggerUsersCallbackWrapper (frame)"), 1) << ::testing::PrintToString(both);
    EXPECT_EQ(std::count(both.begin(), both.end(), "TriggerFriendsCallbackWrapper 1 (frame)"), 1);
    EXPECT_NE(std::find(both.begin(), both.end(), "SetUser 0 Di G:4 0 null"), both.end());
    // G:2 is a friend and keeps the flag 1 even when loaded as a plain user, while G:4 above gets
    // 0.
    EXPECT_NE(std::find(both.begin(), both.end(), "SetUser 1 Bo G:2 1 null"), both.end());
    EXPECT_NE(std::find(both.begin(), both.end(), "SetUserImage 3x1 0"), both.end());

    const struct
    {
        std::vector<std::string> ids;
        Calls expected;
    } users[] = {
        {{}, {"TriggerUsersCallbackWrapper (frame)"}},
        {{"G:404"}, {"TriggerUsersCallbackWrapper (frame)"}}, // the load failed
    };
    // Both an empty request and a failed load must still trigger the callback, without any SetUser
    // call; otherwise the script would wait for an answer that never comes.
    for (const auto& u : users)
    {
        GameCenterLoadUsers(u.ids);
        EXPECT_EQ(Settle(), u.expected);
    }

    // An empty list is a success: the count 0 clears the script's friends and the trigger still
    // reports 1. The new SignIn is needed because Begin is what loads the fixture.
    fixture.DictionaryItems()["friends"] = sys::PlistValue::MakeArray();
    SignIn(fixture);
    GameCenterLoadFriends();
    EXPECT_EQ(Settle(), (Calls{"ClearFriends 0", "TriggerFriendsCallbackWrapper 1 (frame)"}));
}

// Overlapping batches answered out of order: each batch counts its own
// answered images and triggers once all of them are in, not before.
void OverlappingBatches()
{
    const struct
    {
        const char* name;
        void (*start)();
        // Picture loads expected to wait before the first release: two friends and one user give
        // 3, and two loads of three descriptions give 6.
        size_t held;
        // Positions refer to the loads still held, so they shift with every release. In the first
        // case the list is friend 0, friend 1, user 0; releasing 0 leaves friend 1, user 0, so the
        // next position 1 is the user's photo.
        std::vector<std::pair<size_t, Calls>> releases; // position among the held loads, then what follows
    } cases[] = {
        {"friends and users",
         [] {
             GameCenterLoadFriends();
             GameCenterLoadUsers({"G:4"});
         },
         3,
         {{0, {"SetFriendImage 2x2 0 (frame)"}},
          {1, {"SetUserImage 3x1 0", "TriggerUsersCallbackWrapper (frame)"}},
          {0, {"SetFriendImage default 1", "TriggerFriendsCallbackWrapper 1 (frame)"}}}},
        {"two description loads",
         [] {
             // The held list is a0 a1 a2 b0 b1 b2 for loads a and b. Releasing 0, 2, 2, 2, 0, 0
             // answers a0, b0, b1, b2, a1, a2, so the second load finishes first and triggers
             // while the first still waits for two pictures.
             GameCenterLoadAchievementDescriptions();
             GameCenterLoadAchievementDescriptions();
         },
         6,
         {{0, {"SetAchievementDescriptionImage 4x4 0 (frame)"}},
          {2, {"SetAchievementDescriptionImage 4x4 0 (frame)"}},
          {2, {}}, // the second one's image fails: it still counts
          {2, {"SetAchievementDescriptionImage 2x3 2", "TriggerAchievementDescriptionCallback (frame)"}},
          {0, {}},
          {0, {"SetAchievementDescriptionImage 2x3 2", "TriggerAchievementDescriptionCallback (frame)"}}}},
    };
    for (const auto& c : cases)
    {
        SignIn(gkfixture::Standard());
        // Set after SignIn, so the signed-in user's own photo is already answered and doesn't add
        // to the held count.
        gk::SetImageLoadsHeld(true);
        c.start();
        // Takes away the calls that come before any photo, such as the records and the default
        // pictures, so the release steps see just their own effects.
        Settle();
        ASSERT_EQ(gk::HeldImageLoadCount(), c.held) << c.name;
        for (size_t step = 0; step < c.releases.size(); ++step)
        {
            // An empty expectation in the table is a real check: the failed picture must produce
            // no call and no early trigger, yet the later trigger proves that it was counted.
            ASSERT_TRUE(gk::ReleaseHeldImageLoad(c.releases[step].first));
            EXPECT_EQ(Settle(), c.releases[step].second) << c.name << ", release " << step;
        }
    }
}

// Queues straight into the platform, with no framework loaded, and expects one entry per frame in
// the order queued. Three frames for three entries leave no spare one, so an idle frame in between
// would fail the test.
void QueueOrder()
{
    Begin(nullptr);
    QueueGameCenterCallback("ScoreCallbackWrapper", 1);
    QueueGameCenterCallbackNoArgument("TriggerUsersCallbackWrapper");
    QueueGameCenterCallback("ProgressCallbackWrapper", 0);
    EXPECT_EQ(Settle(3), (Calls{"ScoreCallbackWrapper 1 (frame)", "TriggerUsersCallbackWrapper (frame)",
                                "ProgressCallbackWrapper 0 (frame)"}));
}

// Walks through descriptions, reports, the loaded list and the reset in one sign-in. The steps
// build on each other: the reports rely on the cached list, and the second load shows what the
// reports changed.
void Achievements()
{
    SignIn(gkfixture::Standard());
    GameCenterLoadAchievementDescriptions();
    // The count comes first, then the records, then the pictures. There is no picture call for
    // index 1, because that image fails to decode, but the trigger comes all the same.
    EXPECT_EQ(Settle(), (Calls{"ClearAchievementDescriptions 3", "SetAchievementDescription 0 first First First done/First to do 0 10 null",
                               "SetAchievementDescription 1 second Second Second done/Second to do 0 20 null",
                               "SetAchievementDescription 2 third Third Third done/Third to do 0 30 null",
                               "SetAchievementDescriptionImage 4x4 0", "SetAchievementDescriptionImage 2x3 2",
                               "TriggerAchievementDescriptionCallback (frame)"}));
    gk::SetOperationFails("loadAchievementDescriptions", true);
    GameCenterLoadAchievementDescriptions();
    // On failure the clearing call is queued too, so it takes a frame of its own before the
    // trigger; on success it comes directly with the records.
    EXPECT_EQ(Settle(), (Calls{"ClearAchievementDescriptions 0 (frame)", "TriggerAchievementDescriptionCallback (frame)"}));
    EXPECT_EQ(g_Log, (std::vector<std::string>{
                         "Failed to load achievement descriptions The requested operation could not be completed "
                         "(loadAchievementDescriptions)\n"}));

    // The first report loads the list; a failed load ends it silently.
    g_Log.clear();
    gk::SetOperationFails("loadAchievements", true);
    GameCenterReportProgress("second", 10.0);
    EXPECT_EQ(Settle(), Calls{});
    // With the load still failing, the explicit request does answer, with an empty list, whereas
    // the report above stayed silent.
    GameCenterLoadAchievements();
    EXPECT_EQ(Settle(), Calls{"AchievementCallbackWrapper"});
    gk::SetOperationFails("loadAchievements", false);
    // Must be on before the reports, since the check on the second reported achievement expects
    // the flag to have travelled with it.
    GameCenterSetShowDefaultAchievementBanner(true);
    const struct
    {
        const char* id;
        double percent;
        int32_t expected;
    } reports[] = {
        {"first", 50.0, 0},  // cached at 80
        {"first", 90.0, 1},  // reported
        {"third", 100.0, 0}, // cached complete
        {"second", 5.0, 1},  // new
        {"unknown", 5.0, 0}, // the service refuses it
    };
    // All five reports get an answer through the queue, including those that are held back: 50
    // against a cached 80 is no progress and gives 0, while 90 is and gives 1.
    for (const auto& r : reports)
    {
        GameCenterReportProgress(r.id, r.percent);
        EXPECT_EQ(Settle(), Calls{"ProgressCallbackWrapper " + std::to_string(r.expected) + " (frame)"}) << r.id;
    }
    const auto reported = gk::ReportedAchievements();
    // Of the five reports, two reached the service and were accepted: "first" at 90 and "second"
    // at 5. The ones refused from the cache must not appear here.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].identifier, "first");
    EXPECT_EQ(reported[0].percentComplete, 90.0);
    EXPECT_TRUE(reported[1].showsCompletionBanner);

    g_Log.clear();
    GameCenterLoadAchievements();
    // "first" now shows the reported 90, and "second" is added at the end. The list comes without
    // a frame mark, because it is passed on from the completion and not through the queue.
    EXPECT_EQ(Settle(), Calls{"AchievementCallbackWrapper [first 90 00 @1462356000] [third 100 11 @0] [second 5 00 @0]"});
    ASSERT_EQ(g_Log.size(), 3u);
    EXPECT_EQ(g_Log[0], "Nr 0: first - 0 - 2016-05-04 10:00:00 +0000\n");

    GameCenterResetAllAchievements();
    EXPECT_EQ(Settle(), Calls{"TriggerResetAchievementCallback 1 (frame)"});
}

// Reports a score that needs more than 32 bits and one to an unknown board, then loads both
// boards.
void Scores()
{
    SignIn(gkfixture::Standard());
    const struct
    {
        int64_t value;
        const char* board;
        int32_t expected;
    } reports[] = {{4294967297, "board", 1}, {1, "nothing", 0}};
    for (const auto& r : reports)
    {
        GameCenterReportScore(r.value, r.board);
        EXPECT_EQ(Settle(), Calls{"ScoreCallbackWrapper " + std::to_string(r.expected) + " (frame)"});
    }
    GameCenterLoadScores("board");
    // The value must survive the split into halves: 4294967297 reads 1:1. A cut to 32 bits would
    // read 0:1.
    EXPECT_EQ(Settle(), Calls{"ScoreLoaderCallbackWrapper [G:4 1:1 4294967297 #1 @1451606400 board]"});
    const auto loads = gk::LeaderboardLoads();
    ASSERT_EQ(loads.size(), 1u);
    // The script passes nothing but the board's name, so the range and the time scope seen here
    // are the platform's own choice for this request.
    EXPECT_EQ(loads[0].rangeLocation, 1);
    EXPECT_EQ(loads[0].rangeLength, 1);
    EXPECT_EQ(loads[0].timeScope, 2);
    g_Log.clear();
    GameCenterLoadScores("nothing");
    // A failed load still calls the script, with an empty list, and leaves its reason in the log.
    EXPECT_EQ(Settle(), Calls{"ScoreLoaderCallbackWrapper"});
    EXPECT_EQ(g_Log, std::vector<std::string>{"Failed to load scores Unknown leaderboard \"nothing\"\n"});
}

// Covers the holder that ties a script leaderboard to its load: creation, a load by range, a load
// by users, failures, and disposal while a load is under way.
void Leaderboards()
{
    SignIn(gkfixture::Standard());
    auto* board = static_cast<Leaderboard*>(srt::ObjectNew(srt::ClassOf<Leaderboard>()));
    ScriptingObjectPtr owner = reinterpret_cast<ScriptingObjectPtr>(board);
    GameCenterLeaderboard* holder = GameCenterLeaderboard::Create(owner);
    EXPECT_EQ(GameCenterLeaderboard::FromOwner(owner), holder);
    // Start 2 and length 2 ask for two scores from the second place on, and the expected scores
    // have the ranks 2 and 3.
    holder->Load("board", 2, 2, 0, 1);
    EXPECT_TRUE(holder->IsLoading());
    // Scores, local score, range and title arrive together from the completion; the result flag
    // waits for the frame, so the script finds the data in place when its callback runs.
    EXPECT_EQ(Settle(), (Calls{"SetScores [G:1 0:900 900 #2 @1451692800 board] [G:2 0:800 800 #3 @1451779200 board]",
                               "SetLocalScore G:1 0:900 900 #2 @1451692800 board", "SetMaxRange 4", "SetTitle Best",
                               "LeaderboardCallbackWrapper 1 (frame)"}));
    EXPECT_FALSE(holder->IsLoading());
    // Users: the range and player scope of the request are replaced.
    holder = GameCenterLeaderboard::Create(owner);
    // The holder was created anew on the same owner, so an owner can be used for several loads one
    // after another.
    holder->LoadWithUsers("board", 0, {"G:3"});
    // The score -5 checks the sign: the halves are -1 and -5. No SetLocalScore is expected in this
    // load.
    EXPECT_EQ(Settle(), (Calls{"SetScores [G:3 -1:-5 -5 #4 @1451865600 board]", "SetMaxRange 1", "SetTitle Best",
                               "LeaderboardCallbackWrapper 1 (frame)"}));
    EXPECT_EQ(gk::LeaderboardLoads().back().rangeLength, 10);
    // Unknown users: logged, then the unfiltered board; disposed before the
    // players arrive: nothing.
    g_Log.clear();
    GameCenterLeaderboard::Create(owner)->LoadWithUsers("nothing", 0, {"G:404"});
    EXPECT_EQ(Settle(), Calls{"LeaderboardCallbackWrapper 0 (frame)"});
    // Two lines, one for the users that could not be found and one for the unknown board, and
    // still a single answer of 0.
    EXPECT_EQ(g_Log.size(), 2u);
    GameCenterLeaderboard::Create(owner)->LoadWithUsers("board", 0, {"G:3"});
    // Called before Settle, while the players are still on their way. The second call must do
    // nothing, and no call may reach the owner afterwards.
    GameCenterLeaderboard::Dispose(owner);
    GameCenterLeaderboard::Dispose(owner);
    EXPECT_EQ(GameCenterLeaderboard::FromOwner(owner), nullptr);
    EXPECT_EQ(Settle(), Calls{});
}

// Opens the achievements view and a leaderboard view one after the other, and checks which view is
// shown, that the focus moves each time, and that both are dismissed.
void Views()
{
    SignIn(gkfixture::Standard());
    sys::ClearPresentationLog();
    GameCenterShowAchievementsUI();
    ASSERT_EQ(sys::PresentationLog().size(), 1u);
    auto* shown = dynamic_cast<gk::GameCenterViewController*>(sys::PresentationLog()[0].controller);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->viewState, 1);
    // The first view must be finished before the next one is shown; the expected focus changes
    // come in strict pairs of lost and regained.
    shown->Finish();
    GameCenterShowSpecificLeaderboardUI("board", 0);
    auto* board = dynamic_cast<gk::GameCenterViewController*>(sys::PresentationLog().back().controller);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->viewState, 0);
    board->Finish();
    EXPECT_EQ(Settle(), (Calls{"focus lost", "focus", "focus lost", "focus"}));
    // Two presentations and two dismissals make four entries, so index 1 is the dismissal of the
    // achievements view.
    ASSERT_EQ(sys::PresentationLog().size(), 4u);
    EXPECT_TRUE(sys::PresentationLog()[1].dismissed);
    EXPECT_EQ(g_Root.PresentedViewController(), nullptr);
}

// Looks up an internal call by its script name and gives it the type F. The caller has to spell
// out F so that it agrees with the bound function; a name that isn't found is reported together
// with its text.
template <class F> F* Binding(const std::string& name)
{
    F* function = srt::ResolveInternalCall<F>(("KavelEngine.SocialPlatforms.GameCenter." + name).c_str());
    EXPECT_NE(function, nullptr) << name;
    return function;
}

void Bindings()
{
    using Obj = ScriptingObjectPtr;
    // The names as the script side resolves them, with their argument lists.
    const char* const noArguments[] = {
        "GameCenterPlatform::Internal_Authenticate()", "GameCenterPlatform::Internal_LoadFriends()",
        "GameCenterPlatform::Internal_LoadAchievementDescriptions()", "GameCenterPlatform::Internal_LoadAchievements()",
        "GameCenterPlatform::Internal_ShowAchievementsUI()", "GameCenterPlatform::Internal_ShowLeaderboardUI()",
        "GameCenterPlatform::Internal_ResetAllAchievements()"};
    // The result is not called here: it is enough that the name resolves, because Binding itself
    // does the check.
    for (const char* name : noArguments)
        Binding<void()>(name);
    for (const char* name : {"GameCenterPlatform::Internal_Authenticated()", "GameCenterPlatform::Internal_Underage()"})
        Binding<bool()>(name);
    for (const char* name : {"GameCenterPlatform::Internal_UserName()", "GameCenterPlatform::Internal_UserID()",
                             "GameCenterPlatform::Internal_UserImage()"})
        Binding<Obj()>(name);
    Binding<void(Obj, double)>("GameCenterPlatform::Internal_ReportProgress(System.String,System.Double)");
    Binding<void(int64_t, Obj)>("GameCenterPlatform::Internal_ReportScore(System.Int64,System.String)");
    Binding<void(Obj)>("GameCenterPlatform::Internal_LoadScores(System.String)");
    Binding<void(Obj)>("GameCenterPlatform::Internal_LoadUsers(System.String[])");
    Binding<void(bool)>("GameCenterPlatform::Internal_ShowDefaultAchievementBanner(System.Boolean)");
    Binding<void(Obj, int32_t)>("GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)");
    // The script object is the first C++ parameter but not part of the name's argument list, hence
    // six parameters for five listed types.
    Binding<void(Obj, Obj, int32_t, int32_t, int32_t, int32_t)>(
        "GcLeaderboard::Internal_LoadScores(System.String,System.Int32,System.Int32,System.Int32,System.Int32)");
    Binding<void(Obj, Obj, int32_t, Obj)>("GcLeaderboard::Internal_LoadScoresWithUsers(System.String,System.Int32,System.String[])");
    auto* loading = Binding<bool(Obj)>("GcLeaderboard::Loading()");
    auto* dispose = Binding<void(Obj)>("GcLeaderboard::Dispose()");

    // Without the framework the name is an empty string, not null.
    Begin(nullptr);
    // Called through the resolved pointer, so this covers the conversion from the engine's string
    // to a script string and not just the lookup.
    ScriptingObjectPtr name = Binding<Obj()>("GameCenterPlatform::Internal_UserName()")();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Text(reinterpret_cast<srt::String*>(name)), "");

    // A leaderboard without a holder: not loading, disposing twice is harmless.
    SignIn(gkfixture::Standard());
    ScriptingObjectPtr board = reinterpret_cast<ScriptingObjectPtr>(srt::ObjectNew(srt::ClassOf<Leaderboard>()));
    EXPECT_FALSE(loading(board));
    dispose(board);
    // The name may also be given without its argument list, and it finds the same kind of function
    // as the full form above.
    Binding<void(Obj, Obj, int32_t, int32_t, int32_t, int32_t)>("GcLeaderboard::Internal_LoadScores")(
        board, reinterpret_cast<Obj>(srt::StringNew("board")), 1, 1, 0, 2);
    // Still loading because no completion has run since the request; Dispose must then end that
    // state at once, without waiting for the answer.
    EXPECT_TRUE(loading(board));
    dispose(board);
    dispose(board);
    EXPECT_FALSE(loading(board));
    EXPECT_EQ(GameCenterLeaderboard::FromOwner(board), nullptr);
    Settle(); // the disposed board's owner still hears of its load

    // The banner switch reaches a newly reported achievement; any non-zero value is true.
    for (bool banner : {true, false})
    {
        Binding<void(bool)>("GameCenterPlatform::Internal_ShowDefaultAchievementBanner")(banner);
        // The percentage rises from 30 to 60, since a value not above the cached one would be held
        // back, and back() would then still show the first report with the wrong banner flag.
        Binding<void(Obj, double)>("GameCenterPlatform::Internal_ReportProgress")(
            reinterpret_cast<Obj>(srt::StringNew("second")), banner ? 30.0 : 60.0);
        Settle();
        EXPECT_EQ(gk::ReportedAchievements().back().showsCompletionBanner, banner);
    }
    // Users by script array.
    auto* ids = srt::Array<srt::String*>::New(1);
    (*ids)[0] = srt::StringNew("G:4");
    Binding<void(Obj)>("GameCenterPlatform::Internal_LoadUsers")(reinterpret_cast<Obj>(ids));
    // Only the first call is compared: the array's single entry must arrive as the count 1.
    const Calls users = Settle();
    ASSERT_FALSE(users.empty());
    EXPECT_EQ(users.front(), "ClearUsers 1");
}

// Completions on a worker thread attach it to the runtime for their script
// calls; their pictures wait for the main thread, which makes the textures
// in the first frame and hands them on before that frame's callback.
void OnAWorkerThread()
{
    // Signs in with completions on the main thread, so the worker comes into play just for the
    // requests that follow.
    SignIn(gkfixture::Standard());
    gk::SetCompletionsOnWorkerThread(true);
    gk::RerunAuthenticateHandler(); // on the main queue; the photo arrives on the worker
    // Runs the rerun handler on the main thread. It has to come before the first drain, because
    // the handler is what starts the photo load on the worker.
    sys::RunLoop::Main().RunOnce();
    gk::DrainWorker();
    GameCenterLoadFriends();
    // Drained after each request, so the worker's calls arrive in a fixed order and the full list
    // can be compared below.
    gk::DrainWorker();
    GameCenterLoadAchievementDescriptions();
    gk::DrainWorker();
    GameCenterLoadScores("board");
    gk::DrainWorker();
    gk::SetCompletionsOnWorkerThread(false);
    // The worker handed every picture over; none became a texture there.
    EXPECT_EQ(g_TexturesOffMain.load(), 0);
    // The record calls come first, made on the worker. All pictures then follow in the first
    // frame, ahead of the authentication callback, which was queued first; the two triggers take
    // the next frames. Pictures are thus handed on with the first frame, not with the trigger of
    // their own batch.
    EXPECT_EQ(Settle(), (Calls{"ClearFriends 2", "SetFriends 0 Bo G:2 1 null", "SetFriends 1 Cy G:3 1 null",
                               "ClearAchievementDescriptions 3",
                               "SetAchievementDescription 0 first First First done/First to do 0 10 null",
                               "SetAchievementDescription 1 second Second Second done/Second to do 0 20 null",
                               "SetAchievementDescription 2 third Third Third done/Third to do 0 30 null",
                               "ScoreLoaderCallbackWrapper [G:4 1:1 4294967297 #1 @1451606400 board]",
                               "SetFriendImage default 0", "SetFriendImage default 1", "SetFriendImage 2x2 0",
                               "SetFriendImage default 1", "SetAchievementDescriptionImage 4x4 0",
                               "SetAchievementDescriptionImage 2x3 2", "AuthenticateCallbackWrapper 1 (frame)", "TriggerFriendsCallbackWrapper 1 (frame)",
                               "TriggerAchievementDescriptionCallback (frame)"}));
    EXPECT_EQ(Image(reinterpret_cast<srt::Object*>(GameCenterGetUserImage())), "8x4");
}

// Prepares the runtime once and then runs the flows in turn. They can share the process because
// each starts with Begin or SignIn, so a new flow must do the same.
void AllFlows()
{
    // The image has to be declared before the runtime starts, since the manager opens it by this
    // name further down.
    srt::DeclareImage("KavelEngine.dll", kImage, 1);
    ASSERT_TRUE(srt::Start("Kavel Root Domain")) << srt::StartError();
    // A script manager that knows only this image.
    InitializeRuntime(0, nullptr);
    // The manager's class must be registered before Produce can make one by its class ID.
    RegisterClassCallbacks(MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
    ::Object::RegisterAllClasses();
    auto* manager = static_cast<MonoManager*>(::Object::Produce(MonoManager::kClassID));
    ASSERT_NE(manager, nullptr);
    // The names are set before AwakeAfterLoad, which works from them, and the manager is put into
    // the context before any flow makes the engine look up a script class.
    manager->SetAssemblyNames({"KavelEngine.dll"});
    manager->AwakeAfterLoad(0);
    SetManagerInContext(ManagerContext::kMonoManager, manager);
    sys::SetSystemLogSink(&CaptureLog);
    // Needed for the Bindings flow, which resolves these functions by name.
    RegisterGameCenterPlatformBindings();
    RegisterGcLeaderboardBindings();
    WithoutTheFramework();
    AuthenticationWithLogin();
    FriendsAndUsers();
    OverlappingBatches();
    QueueOrder();
    Achievements();
    Scores();
    Leaderboards();
    Views();
    Bindings();
    OnAWorkerThread();
}
} // namespace gctest

// The sizes assume 8-byte pointers. They pin the engine's records, which have to agree with the
// script's layout, because the records are passed as raw values.
TEST(GameCenterPlatform, RecordSizes)
{
    EXPECT_EQ(sizeof(GcUserProfileData), 32u);
    EXPECT_EQ(sizeof(GcAchievementDescriptionData), 48u);
    EXPECT_EQ(sizeof(GcAchievementData), 32u);
    EXPECT_EQ(sizeof(GcScoreData), 48u);
    // Checked at compile time for the score record, the one with padding in the middle as well as
    // at the end.
    static_assert(sizeof(gctest::ScoreRecord) == sizeof(GcScoreData));
}

TEST(GameCenterPlatform, FlowsAgainstTheFixture)
{
    // The script runtime can be started once per process, so the flows get a process of their own,
    // apart from the other tests.
    ExpectInFreshProcess(&gctest::AllFlows);
}

namespace gctest
{
// One entry per answered callback. It isn't cleared between steps, so the counts given to
// PlayUntil are running totals: 1, 2, 3.
std::vector<std::string> g_PlayerResults;

// Callback targets of the script side, in a test image.
struct PlayerHandlers : srt::Object
{
    KV_CLASS(PlayerHandlers);
    static void OnBool(bool value) { g_PlayerResults.push_back(value ? "true" : "false"); }
    // Records the length alone, and writes null for a missing array so that it differs from "array
    // 0".
    static void OnArray(srt::Object* array)
    {
        const auto* items = static_cast<srt::Array<srt::Object*>*>(array);
        g_PlayerResults.push_back(items == nullptr ? "null" : "array " + std::to_string(items->Length()));
    }
};
} // namespace gctest

void gctest::PlayerHandlers::RegisterClass(srt::ClassBuilder<PlayerHandlers>& c)
{
    c.method<&PlayerHandlers::OnBool>("OnBool");
    c.method<&PlayerHandlers::OnArray>("OnArray");
}

namespace gctest
{
const srt::ImageRegistration kPlayerImage[] = {
    [](srt::ImageBuilder& image) { image.add<PlayerHandlers>("GameServiceTests", "PlayerHandlers"); },
};
// The count is taken from the array, so an added registration is passed on without a second edit.
const PlayerTestImage kPlayerTestImage{"GameServiceTests.dll", kPlayerImage, std::size(kPlayerImage)};

// Makes a delegate of type D for a static handler, hence the null target. The 1 is the parameter
// count used in the lookup, so the handler must take one argument and be registered in
// PlayerHandlers.
template <class D> D* Handler(const char* name)
{
    return static_cast<D*>(srt::DelegateNew(srt::ClassOf<D>(), nullptr,
                                            srt::ClassGetMethodByName(srt::ClassOf<PlayerHandlers>(), name, 1)));
}

// Frames of the player, completions first, until the callbacks have answered.
void PlayUntil(size_t results)
{
    // The limit of 100 frames keeps a lost callback from hanging the test; the function then just
    // returns, and the caller's check of the results reports it.
    for (int frame = 0; frame < 100 && g_PlayerResults.size() < results; ++frame)
    {
        // Completions run before the frame, so a callback they queue can be delivered in that same
        // frame.
        while (sys::RunLoop::Main().RunOnce() > 0)
        {
        }
        PlayerLoop(true);
    }
}

// The engine texture behind a script texture: "WxH format F mips M", then
// whether its first pixel holds a picture (the blank default holds zeros).
std::string EngineTexture(KavelEngine::Texture2D* wrapper)
{
    // Goes from the script object to the engine object behind it. No engine object, or one of
    // another type, gives null and so "none".
    auto* texture =
        dynamic_cast<::Texture2D*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(wrapper)));
    if (texture == nullptr)
        return "none";
    std::string text = std::to_string(texture->GetDataWidth()) + "x" + std::to_string(texture->GetDataHeight()) +
                       " format " + std::to_string(static_cast<int>(texture->GetTextureFormat())) + " mips " +
                       std::to_string(texture->GetMipmapCount());
    // The width is widened before the multiplication, so the product is computed in size_t and not
    // in int.
    std::vector<ColorRGBA32> pixels(static_cast<size_t>(texture->GetDataWidth()) * texture->GetDataHeight());
    // Looks at the alpha of the first pixel only. If the pixels can't be read, neither word is
    // added, and a comparison with the full text fails.
    if (!pixels.empty() && texture->GetPixels32(0, pixels.data(), static_cast<int>(pixels.size())))
        text += pixels[0].a != 0 ? " filled" : " blank";
    return text;
}
} // namespace gctest

// The script side on a running player with the engine's bindings, over a
// fixture the player's option names: textures made by the engine, a sign-in
// that fills the local user, a progress report and the descriptions with
// their pictures, each answered through the player loop.
TEST_F(SandboxFixture, GameServiceOnThePlayerThroughTheScriptSide)
{
    ExpectInFreshProcess(
        [this]
        {
            using namespace gctest;
            using namespace KavelEngine::SocialPlatforms;
            const std::string fixture = m_Root + "/service.plist";
            // The file must exist before the options are parsed and the player starts, because the
            // command line refers to it by path.
            ASSERT_TRUE(sys::WritePropertyListFileAtomically(fixture, gkfixture::Standard()));
            const char* argv[] = {"kavel-player", "-kavel-game-service", fixture.c_str()};
            sys::DriverOptions options;
            std::string error;
            ASSERT_TRUE(sys::ConfigureFromCommandLine(3, argv, options, error)) << error;
            StartPlayerWithScripts(m_Bundle, tools::DataFolderOptions{}, kPlayerTestImage);
            // A fatal failure inside the helper ends just the helper, so it has to be checked here
            // before the test goes on with a player that may not be running.
            if (::testing::Test::HasFatalFailure())
                return;
            InstallGameCenter();

            // Before sign-in the user image is the engine's blank default; a new
            // profile carries a blank texture of its own.
            EXPECT_EQ(EngineTexture(GameCenter::GameCenterPlatform::Internal_UserImage()), "76x76 format 5 mips 1 blank");
            auto* profile = kvapi::NewObject<UserProfile>();
            profile->ctor();
            // The first five characters are the size; format, mip count and content are left open
            // for this texture.
            EXPECT_EQ(EngineTexture(profile->get_image()).substr(0, 5), "32x32");

            auto* user = static_cast<LocalUser*>(KavelEngine::SocialFacade::get_localUser());
            ASSERT_NE(user, nullptr);
            user->Authenticate(Handler<BoolCallback>("OnBool"));
            // Waits for the first answer. The sign-in, the user's data and the photo are all
            // checked after it, so they must be in place by the time the callback runs.
            PlayUntil(1);
            EXPECT_EQ(g_PlayerResults, std::vector<std::string>{"true"});
            EXPECT_TRUE(user->get_authenticated());
            EXPECT_EQ(Text(user->get_userName()), "Ada");
            EXPECT_EQ(Text(user->get_id()), "G:1");
            EXPECT_TRUE(user->get_underage());
            // The photo, decoded into a texture of its size.
            EXPECT_EQ(EngineTexture(user->get_image()), "8x4 format 5 mips 1 filled");

            // "second" has no earlier progress in this run, so 50 counts as new and is sent on to
            // the service instead of being held back.
            KavelEngine::SocialFacade::ReportProgress(srt::StringNew("second"), 50.0, Handler<BoolCallback>("OnBool"));
            PlayUntil(2);
            EXPECT_EQ(g_PlayerResults.back(), "true");
            ASSERT_FALSE(gk::ReportedAchievements().empty());
            EXPECT_EQ(gk::ReportedAchievements().back().identifier, "second");
            EXPECT_EQ(gk::ReportedAchievements().back().percentComplete, 50.0);

            // The descriptions arrive with their pictures; one does not decode.
            KavelEngine::SocialFacade::LoadAchievementDescriptions(Handler<ArrayCallback>("OnArray"));
            PlayUntil(3);
            EXPECT_EQ(g_PlayerResults.back(), "array 3");
            ASSERT_NE(GameCenter::GameCenterPlatform::s_adCache, nullptr);
            // All three entries are cached, including the one without a picture; its failed image
            // must not shorten the list or keep the callback from coming.
            ASSERT_EQ(GameCenter::GameCenterPlatform::s_adCache->Length(), 3);
            EXPECT_EQ(EngineTexture(GameCenter::GameCenterPlatform::s_adCache->data()[0]->get_image()),
                      "4x4 format 5 mips 1 filled");
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}
