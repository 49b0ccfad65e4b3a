/*
 * Drives the main run loop frame by frame on a virtual clock and checks when, and in what order,
 * callbacks run. A driver step moves time on by a sixtieth of a second, so tests count exact
 * frames instead of sleeping. The life-cycle test queues events on a driver, which passes them to
 * an application and its ads; their delegates write to one shared log that is compared as a whole.
 * Run loop, clock and application belong to the process, so the fixture resets them between tests.
 * The tests without the fixture cover summary text, notifications and event scripts.
 */
#include "Platform/System/Ads.h"
#include "Platform/System/Application.h"
#include "Platform/System/DisplayLink.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/Notifications.h"
#include "Platform/System/RunLoop.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace sys;

namespace
{
// Callbacks in these tests capture local variables by reference, so none may stay queued when a
// test returns. That is why the loop is reset both before and after, and the virtual time source
// is taken away again at the end.
class VirtualClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunLoop::Main().Reset();
        HeadlessDriver::InstallVirtualClock();
    }
    void TearDown() override
    {
        RunLoop::Main().Reset();
        RunLoop::Main().SetTimeSource(nullptr);
        Application::Destroy();
    }
    // Steps without an application, so only the loop, its timers and the display links are
    // exercised; 60 calls make one virtual second.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Driver.Step(nullptr);
    }
    HeadlessDriver m_Driver;
};

// The delegate is made by a factory and the test never holds it, so the log lives outside it. It
// outlasts a single test and has to be cleared before use.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// Records the life-cycle calls; the first activation schedules a start the
// way the shell does.
class RecordingDelegate : public ApplicationDelegate
{
public:
    bool DidFinishLaunching(const PlistValue&) override
    {
        Log().push_back("launch");
        return true;
    }
    void DidBecomeActive() override
    {
        Log().push_back("active");
        // The application becomes active twice in the life-cycle test, at launch and after the
        // resign, but "start" may appear only once.
        if (!m_Scheduled)
        {
            m_Scheduled = true;
            RunLoop::Main().PerformAfterDelay([] { Log().push_back("start"); }, 0.0);
        }
    }
    void WillResignActive() override { Log().push_back("resign"); }
    void DidEnterBackground() override { Log().push_back("background"); }
    void WillTerminate() override { Log().push_back("terminate"); }
    // Logging the question itself lets the test see when the driver asks for the scene relative to
    // the shutdown calls.
    std::string LoadedSceneName() const override
    {
        Log().push_back("scene");
        return "Assets/Main.scene";
    }
    bool OpenURL(const std::string& url, const std::string&, const PlistValue&) override
    {
        Log().push_back("url " + url);
        return true;
    }
    void DidReceiveRemoteNotification(const PlistValue& payload) override
    {
        const PlistValue* badge = payload.Find("badge");
        // A payload without a badge logs -1, which keeps it apart from a real badge of 0.
        Log().push_back("remote " + std::to_string(badge != nullptr ? badge->IntegerValue() : -1));
    }

private:
    bool m_Scheduled = false;
};

std::unique_ptr<ApplicationDelegate> MakeRecordingDelegate()
{
    return std::make_unique<RecordingDelegate>();
}
} // namespace

TEST_F(VirtualClockTest, ZeroDelayRunsAfterTheCurrentEventExactlyOnce)
{
    std::vector<int> order;
    RunLoop::Main().PerformAfterDelay([&] { order.push_back(2); }, 0.0);
    order.push_back(1); // the rest of the handler that scheduled it
    RunLoop::Main().RunOnce();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // RunOnce returns how many callbacks it ran, so 0 here shows that the first turn used the
    // callback up.
    EXPECT_EQ(RunLoop::Main().RunOnce(), 0);
}

// Frame 1 runs "chain", which is due at once, and frame 2 runs what it added. The tick is due at
// frame 15 (0.25 s) and again at frame 30 (0.5 s), where it meets "half". Both are then due
// together, and "half" goes first because it was added first.
TEST_F(VirtualClockTest, TimersFollowTheVirtualClock)
{
    RunLoop& loop = RunLoop::Main();
    std::vector<std::string> fired;
    loop.PerformAfterDelay([&] { fired.push_back("half"); }, 0.5);
    const uint64_t tick = loop.AddTimer([&] { fired.push_back("tick"); }, 0.25, true);
    loop.PerformAfterDelay(
        [&]
        {
            fired.push_back("chain");
            // Added during a turn: waits for the next turn even without delay.
            loop.PerformAfterDelay([&] { fired.push_back("next"); }, 0.0);
        },
        0.0);
    Frames(1);
    EXPECT_EQ(fired, std::vector<std::string>{"chain"});
    Frames(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"chain", "next"}));
    Frames(13); // 15 frames = 0.25 s
    EXPECT_EQ(fired.back(), "tick");
    Frames(15); // 0.5 s: the timer added first runs first
    EXPECT_EQ(fired, (std::vector<std::string>{"chain", "next", "tick", "half", "tick"}));
    loop.CancelTimer(tick);
    // Sixty more frames would bring four more ticks if the timer were still live. They also bring
    // the total to 1 + 1 + 13 + 15 + 60 = 90 frames, or 1.5 s.
    Frames(60);
    EXPECT_EQ(fired.size(), 5u);
    EXPECT_DOUBLE_EQ(HeadlessDriver::VirtualNow(), 90.0 / 60.0);
}

TEST_F(VirtualClockTest, MainQueueTakesBlocksFromOtherThreads)
{
    int ran = 0;
    std::thread worker(
        [&]
        {
            for (int i = 0; i < 100; ++i)
                DispatchMainAsync([&ran] { ++ran; });
        });
    // Joining first guarantees that all 100 blocks are queued before the turn starts. The counter
    // needs no lock, because the blocks run on this thread and the worker only queues them.
    worker.join();
    EXPECT_EQ(RunLoop::Main().RunOnce(), 100);
    EXPECT_EQ(ran, 100);
}

TEST_F(VirtualClockTest, DisplayLinksFireOncePerFrameUntilInvalidated)
{
    int a = 0;
    int b = 0;
    // Held by pointer so that the other link's callback can destroy it, and declared first because
    // that callback captures it.
    auto linkB = std::make_unique<DisplayLink>([&] { ++b; });
    DisplayLink linkA(
        [&]
        {
            ++a;
            // On later frames the pointer is already empty and the reset does nothing.
            linkB.reset(); // a target may destroy another link mid-refresh
        });
    Frames(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1); // B was made first, so it fired before A destroyed it
    Frames(2);
    EXPECT_EQ(b, 1);
    linkA.SetPaused(true);
    Frames(1);
    // Frames one to three each added 1; the paused frame added nothing.
    EXPECT_EQ(a, 3);
    linkA.SetPaused(false);
    linkA.Invalidate();
    Frames(1);
    EXPECT_EQ(a, 3);
    // Invalidating is enough to leave the count: linkA is still in scope here, and linkB was
    // destroyed in the first frame.
    EXPECT_EQ(DisplayLink::LiveCount(), 0);
}

TEST_F(VirtualClockTest, DriverRunsTheLifeCycle)
{
    RegisterDelegateClass("Recording", &MakeRecordingDelegate);
    Log().clear();
    Application* app = Application::Create("Recording", {"player"});
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(Application::Create("NoSuchClass", {}), nullptr);
    // Created again after the failed attempt, so the runs below use a pointer obtained after it.
    app = Application::Create("Recording", {"player"});

    HeadlessDriver driver;
    driver.QueueEvent({2, DriverEventKind::OpenURL, "kavel://x", "", PlistValue(), Touch()});
    driver.QueueEvent({3, DriverEventKind::ResignActive, "", "", PlistValue(), Touch()});
    driver.QueueEvent({4, DriverEventKind::BecomeActive, "", "", PlistValue(), Touch()});
    PlistValue payload = PlistValue::MakeDictionary();
    payload.DictionaryItems()["badge"] = PlistValue::Integer(3);
    // Shares frame 4 with the activation and the ad events below; events of one frame are
    // delivered in the order they were queued.
    driver.QueueEvent({4, DriverEventKind::RemoteNotification, "", "", payload, Touch()});
    // Ad events go to every live ad.
    struct AdLog : BannerViewDelegate, InterstitialAdDelegate
    {
        bool BannerViewActionShouldBegin(BannerView&, bool leave) override
        {
            Log().push_back(leave ? "banner action leave" : "banner action");
            return true;
        }
        void BannerViewDidFailToReceiveAd(BannerView&, const std::string& text) override
        {
            Log().push_back("banner failed " + text);
        }
        // Declared before the banner and the interstitial, this object is destroyed after them, so
        // their delegate pointers stay valid for as long as they live.
        void InterstitialAdDidLoad(InterstitialAd&) override { Log().push_back("interstitial loaded"); }
    } adLog;
    BannerView banner(0);
    banner.SetDelegate(&adLog);
    InterstitialAd interstitial;
    interstitial.SetDelegate(&adLog);
    // Ad events reuse the text fields: the url field carries the action and the sourceApplication
    // field its detail, here the failure text.
    driver.QueueEvent({4, DriverEventKind::BannerAd, "failed", "no fill", PlistValue(), Touch()});
    driver.QueueEvent({4, DriverEventKind::BannerAd, "action-leave", "", PlistValue(), Touch()});
    driver.QueueEvent({4, DriverEventKind::InterstitialAd, "loaded", "", PlistValue(), Touch()});
    testing::internal::CaptureStdout();
    // The delayed "start" runs before the URL of frame 2 arrives. After five frames the driver
    // itself adds the closing resign, background and terminate.
    EXPECT_EQ(driver.Run(*app, 5), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The scene is asked for before termination can unload it.
    EXPECT_EQ(Log(), (std::vector<std::string>{"launch", "active", "start", "url kavel://x", "resign", "active",
                                               "remote 3", "banner failed no fill", "banner action leave",
                                               "interstitial loaded", "scene", "resign", "background", "terminate"}));
    // The summary is the run's last line.
    const std::string head = "Run summary: 5 frames, scene \"Assets/Main.scene\", ";
    // Wall time differs from run to run, so only the text on either side of the number is
    // compared. The size check comes first because the tail is cut from the end by subtraction.
    const std::string tail = " s wall time\n";
    ASSERT_GE(printed.size(), head.size() + tail.size()) << printed;
    EXPECT_EQ(printed.substr(0, head.size()), head) << printed;
    EXPECT_EQ(printed.substr(printed.size() - tail.size()), tail) << printed;

    Log().clear();
    HeadlessDriver quitting;
    quitting.QueueEvent({2, DriverEventKind::Quit, "", "", PlistValue(), Touch()});
    // A count of -1 sets no end of its own here; the quit event stops the run at frame 2 with
    // status 0.
    EXPECT_EQ(quitting.Run(*app, -1), 0);
    EXPECT_EQ(quitting.Frame(), 2);
}

TEST(RunSummary, NamesFramesSceneAndWallTime)
{
    // The rows cover the wording: "frame" for exactly 1 but "frames" for 0, a bare none for an
    // empty scene name, and two decimals, so 0.004 prints as 0.00.
    struct Case
    {
        int frames;
        const char* scene;
        double seconds;
        const char* line;
    } cases[] = {
        {300, "Assets/Main.scene", 1.234, "Run summary: 300 frames, scene \"Assets/Main.scene\", 1.23 s wall time"},
        {1, "", 0.004, "Run summary: 1 frame, scene none, 0.00 s wall time"},
        {0, "level0", 12.5, "Run summary: 0 frames, scene \"level0\", 12.50 s wall time"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatRunSummary(c.frames, c.scene, c.seconds), c.line);
}

TEST(NotificationCenter, DeliversByNameInOrder)
{
    NotificationCenter center;
    std::vector<std::string> seen;
    // Only the address matters: the observer compares it with the notification's object to
    // recognise the sender.
    const int sender = 0;
    center.AddObserver("a", [&](const Notification& n)
                       { seen.push_back("first " + n.name + (n.object == &sender ? " from sender" : "")); });
    // An empty name observes notifications of every name, yet keeps its place in the order of
    // registration, between the two observers of "a".
    const uint64_t all = center.AddObserver("", [&](const Notification& n) { seen.push_back("any " + n.name); });
    center.AddObserver("a",
                       [&](const Notification& n) { seen.push_back("second " + n.userInfo.Find("k")->StringValue()); });
    PlistValue info = PlistValue::MakeDictionary();
    info.DictionaryItems()["k"] = PlistValue::String("v");
    center.Post("a", &sender, info);
    center.Post("b", nullptr);
    center.RemoveObserver(all);
    // With the catch-all observer gone nobody listens to "b", so this post adds nothing to the
    // list.
    center.Post("b", nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"first a from sender", "any a", "second v", "any b"}));
}

TEST(DriverEventScript, ParsesEventsAndReportsBadLines)
{
    // The comment and the blank line yield no event, which leaves eight. The last field of a line
    // takes the rest of it, spaces included, as in "Time to play", "no fill" and the inline
    // property list.
    const std::string script = "# start\n\n"
                               "3 resign\n"
                               "4 active\n"
                               "5 open-url kavel://level/2 com.source\n"
                               "6 local-notification Time to play\n"
                               "7 remote-notification <plist><dict><key>aps</key><dict><key>badge</key>"
                               "<integer>3</integer></dict><key>extra</key><string>x</string></dict></plist>\n"
                               "8 banner failed no fill\n"
                               "8 interstitial action-leave\n"
                               "9 quit\n";
    std::vector<DriverEvent> events;
    std::string error;
    ASSERT_TRUE(ParseDriverEventScript(script, events, error)) << error;
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].frame, 3);
    EXPECT_EQ(events[0].kind, DriverEventKind::ResignActive);
    EXPECT_EQ(events[2].url, "kavel://level/2");
    EXPECT_EQ(events[2].sourceApplication, "com.source");
    EXPECT_EQ(events[3].payload.StringValue(), "Time to play");
    EXPECT_EQ(events[4].kind, DriverEventKind::RemoteNotification);
    ASSERT_NE(events[4].payload.Find("aps"), nullptr);
    EXPECT_EQ(events[4].payload.Find("aps")->Find("badge")->IntegerValue(), 3);
    EXPECT_EQ(events[4].payload.Find("extra")->StringValue(), "x");
    EXPECT_EQ(events[5].kind, DriverEventKind::BannerAd);
    EXPECT_EQ(events[5].url, "failed");
    EXPECT_EQ(events[5].sourceApplication, "no fill");
    EXPECT_EQ(events[6].kind, DriverEventKind::InterstitialAd);
    EXPECT_EQ(events[6].url, "action-leave");
    EXPECT_EQ(events[7].kind, DriverEventKind::Quit);

    // These cover a frame that is not a number or is negative, unknown words, absent arguments,
    // and payloads that are malformed or not a dictionary.
    const char* bad[] = {"x quit",
                         "-1 quit",
                         "2 jump",
                         "2 open-url",
                         "2",
                         "2 remote-notification",
                         "2 remote-notification <plist><string>not a dictionary</string></plist>",
                         "2 remote-notification <plist><dict><key>a</key></plist>",
                         "2 banner",
                         "2 banner unloaded",
                         "2 interstitial sideways"};
    for (const char* line : bad)
    {
        std::vector<DriverEvent> none;
        EXPECT_FALSE(ParseDriverEventScript(std::string("1 active\n") + line + "\n", none, error)) << line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_TRUE(none.empty());
    }
    EXPECT_FALSE(LoadDriverEventScript("/nonexistent/events.txt", events, error));
}
