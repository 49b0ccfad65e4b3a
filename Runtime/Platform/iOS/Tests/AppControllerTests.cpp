/*
 * Drives the application delegate through launch, activation, resign, system events and quit, and
 * compares the engine calls that the fake records as strings. The fixture creates the application
 * but does not launch it, so a test launches it directly or through Start(). The engine start and
 * the snapshot are scheduled on the main run loop and take effect only when a test calls
 * RunOnce(). Fake().calls keeps growing within a test, so it is cleared between phases to make
 * each comparison cover one phase. Code that ends the process runs in a child through EXPECT_EXIT.
 */
#include "Runtime/Platform/iOS/Tests/AppControllerFixture.h"
#include "Runtime/Platform/iOS/Tests/AssertionReports.h"
#include "Classes/KavelAppController.h"
#include "Platform/System/Device.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/Notifications.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Runtime/Platform/iOS/Tests/FakeEngine.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"

#include <csignal>
#include <gmock/gmock.h>
#include <unistd.h>

TEST_F(AppControllerTest, LaunchOrder)
{
    // The notification that launched the application has to be queued before any other engine
    // call, even before the scripting runtime starts; calls.front() checks this.
    sys::PlistValue options = sys::PlistValue::MakeDictionary();
    options.DictionaryItems()[sys::kLaunchOptionsLocalNotificationKey] = sys::PlistValue::String("alarm");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m_Controller->DidFinishLaunching(options));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-> applicationDidFinishLaunching()\n");
    EXPECT_TRUE(sys::Device::Current().IsGeneratingOrientationNotifications());

    const std::vector<std::string>& calls = Fake().calls;
    ASSERT_EQ(calls.front(), "queueLocalNotification alarm");
    const int engine = Fake().IndexOf("playerInitEngineNoGraphics");
    const int api = Fake().IndexOf("selectRenderingAPI");
    ASSERT_GE(engine, 0);
    EXPECT_LT(Fake().IndexOf("startScriptingRuntime"), engine);
    EXPECT_LT(engine, api);
    // From the selection of the rendering API on, the list must match to its end, so an extra,
    // missing or reordered call fails. For the calls before it only the relative order is checked.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + api, calls.end()),
              (std::vector<std::string>{"selectRenderingAPI", "initializeRenderingViewForAPI 3",
                                        "createKavelView in window", "orientationChanged 1334x750 1",
                                        "createDisplayManager", "createUI",
                                        "createKeyboard"}));
    ASSERT_NE(m_Controller->window(), nullptr);
    EXPECT_EQ(m_Controller->window()->Frame().width, sys::MainScreen().width);
    EXPECT_EQ(m_Controller->window()->Frame().height, sys::MainScreen().height);
    EXPECT_NE(GetAppMainView(), nullptr);
    EXPECT_EQ(GetAppMainView(), m_Controller->kavelView());
    EXPECT_EQ(KavelSelectedRenderingAPI(), 3);
    EXPECT_FALSE(Fake().Called("initializeGfxDevice")); // graphics wait for the first activation
}

// DidBecomeActive() only schedules the start. The call list therefore stays empty and
// engineStarted stays false until the run loop turns.
TEST_F(AppControllerTest, FirstActivationStartsTheEngineOnceAfterTheHandlerReturns)
{
    m_Controller->DidFinishLaunching(sys::PlistValue());
    Fake().calls.clear();
    testing::internal::CaptureStdout();
    m_Controller->DidBecomeActive();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-> applicationDidBecomeActive()\n");
    EXPECT_TRUE(Fake().calls.empty());
    EXPECT_FALSE(engineStarted);

    sys::RunLoop::Main().RunOnce();
    EXPECT_TRUE(engineStarted);
    // The graphics device comes before the graphics part of the engine, which comes before the
    // first level; focus is reported last, when there is a level to receive it.
    EXPECT_EQ(Fake().calls,
              (std::vector<std::string>{"initializeGfxDevice", "createLowerResBlitTexture", "playerInitEngineGraphics",
                                        "startSensorsAndTouches", "updateDisplayList", "playerLoadFirstLevel",
                                        "beginFrameStats", "showGameUI", "send OnApplicationFocus true"}));
    EXPECT_TRUE(renderingInited);

    Fake().calls.clear();
    m_Controller->DidBecomeActive(); // a later activation only restores focus
    sys::RunLoop::Main().RunOnce();
    EXPECT_EQ(Fake().calls, std::vector<std::string>{"send OnApplicationFocus true"});
    EXPECT_TRUE(AssertionReports().empty());

    // Starting by hand a second time raises an assertion. The handler installed by the fixture
    // stores its text, and the list was empty just before, so exactly this one message is
    // expected.
    m_Controller->StartKavel();
    EXPECT_EQ(AssertionReports(), std::vector<std::string>{"[KavelAppController startKavel:] called after Kavel has been "
                                                  "initialized"});
}

// Resigns and returns once for each background behaviour on the same running controller. Each case
// therefore relies on the one before it having left the player unpaused and without a snapshot.
TEST_F(AppControllerTest, ResignAndReturnByBackgroundBehaviour)
{
    Start();
    struct Case
    {
        int32_t behavior;
        bool pauses;
    } cases[] = {{0, true}, {1, true}, {2, false}};
    for (const Case& c : cases)
    {
        Fake().calls.clear();
        Fake().backgroundBehavior = c.behavior;
        m_Controller->WillResignActive();
        EXPECT_TRUE(didResignActive);
        // Loss of focus is reported first, whatever the behaviour. When the player pauses, one
        // frame is rendered between queuing the pause message and setting the pause, because no
        // frame would run after it.
        std::vector<std::string> expected = {"send OnApplicationFocus false"};
        if (c.pauses)
            expected.insert(expected.end(),
                            {"queuePause true", "recreateGLESSurface", "playerLoop render", "setPlayerPause 2 notify"});
        EXPECT_EQ(Fake().calls, expected) << c.behavior;
        sys::RunLoop::Main().RunOnce(); // the snapshot block
        // The snapshot is made by a block on the run loop, after the resign calls were compared,
        // which is why it is missing from the expected list.
        EXPECT_EQ(Fake().Called("createSnapshotView"), c.pauses) << c.behavior;

        Fake().calls.clear();
        m_Controller->DidBecomeActive();
        EXPECT_FALSE(didResignActive);
        expected = {"send OnApplicationFocus true"};
        // Unpausing goes in front of the focus message. For behaviour 0 the list becomes
        // "queuePause false", "setPlayerPause 0 notify", "send OnApplicationFocus true"; for
        // behaviour 2 only the last remains.
        if (c.pauses)
            expected.insert(expected.begin(), {"queuePause false", "setPlayerPause 0 notify"});
        EXPECT_EQ(Fake().calls, expected) << c.behavior;
        EXPECT_EQ(m_Controller->snapshotView(), nullptr);
    }
}

// The application is active again before the run loop turns, so no snapshot may be made. One made
// now would stay over the running game, since the activation that removes it has already passed.
TEST_F(AppControllerTest, QuickReturnSkipsTheSnapshot)
{
    Start();
    m_Controller->WillResignActive();
    m_Controller->DidBecomeActive();
    sys::RunLoop::Main().RunOnce();
    EXPECT_FALSE(Fake().Called("createSnapshotView"));
    EXPECT_EQ(m_Controller->snapshotView(), nullptr);
}

TEST_F(AppControllerTest, SnapshotCoversTheRootViewWhileInactive)
{
    Start();
    sys::View root;
    sys::ViewController rootController;
    m_Controller->setRootView(&root);
    m_Controller->setRootViewController(&rootController);
    m_Controller->WillResignActive();
    sys::RunLoop::Main().RunOnce();
    ASSERT_NE(m_Controller->snapshotView(), nullptr);
    // The snapshot is the single subview of the root view while the application is inactive, and
    // the next activation takes it out again.
    EXPECT_EQ(root.Subviews(), std::vector<sys::View*>{m_Controller->snapshotView()});
    m_Controller->DidBecomeActive();
    EXPECT_EQ(m_Controller->snapshotView(), nullptr);
    EXPECT_TRUE(root.Subviews().empty());

    // PostViewNotification() is given just a name. It adds the current root view controller as the
    // object and leaves the user info null.
    std::vector<sys::Notification> posted;
    const uint64_t id = sys::NotificationCenter::Default().AddObserver(
        "kKavelViewDidAppear", [&](const sys::Notification& n) { posted.push_back(n); });
    PostViewNotification("kKavelViewDidAppear");
    sys::NotificationCenter::Default().RemoveObserver(id);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object, &rootController);
    EXPECT_TRUE(posted[0].userInfo.IsNull());
    EXPECT_EQ(GetAppRootViewController(), &rootController);
    // The local root view dies when the test body ends, before TearDown() destroys the
    // application, so the controller's pointer to it is cleared here.
    m_Controller->setRootView(nullptr);
}

TEST(ShellHelpers, CaptureAuthorizationByKind)
{
    // Pairs of kind and expected status. Values on both sides of kinds 1 and 2, a negative one
    // among them, fall back to status 2.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {0, 2}, {3, 2}, {-1, 2}};
    for (const auto& [kind, status] : cases)
        EXPECT_EQ(GetCaptureAuthorizationStatus(kind), status) << kind;
    EXPECT_EQ(GetAppMainView(), nullptr); // no application
    EXPECT_EQ(KavelSelectedRenderingAPI(), 0);
}

TEST_F(AppControllerTest, ContentOrientationFollowsTheMainView)
{
    EXPECT_EQ(GetAppContentOrientation(), 0); // no main view before launch
    m_Controller->DidFinishLaunching(sys::PlistValue());
    ASSERT_NE(GetAppMainView(), nullptr);
    // Each value differs from the one before it, so an answer kept from an earlier call would
    // fail.
    for (const int32_t orientation : {3, 1, 4, 2})
    {
        GetAppMainView()->SetContentOrientation(orientation);
        EXPECT_EQ(GetAppContentOrientation(), orientation);
    }
}

// The player is already paused when the application resigns. The controller then neither pauses it
// nor unpauses it on return, as that would undo a pause it did not make; only the focus messages
// are sent.
TEST_F(AppControllerTest, PausedBeforeResignStaysPaused)
{
    Start();
    Fake().pauseState = 2;
    m_Controller->WillResignActive();
    m_Controller->DidBecomeActive();
    EXPECT_EQ(Fake().calls,
              (std::vector<std::string>{"send OnApplicationFocus false", "send OnApplicationFocus true"}));
    EXPECT_EQ(Fake().pauseState, 2);
}

TEST_F(AppControllerTest, OrientationsAndOtherEvents)
{
    EXPECT_EQ(m_Controller->SupportedInterfaceOrientationsForWindow(), 30);
    testing::internal::CaptureStdout();
    m_Controller->DidEnterBackground();
    m_Controller->WillEnterForeground(); // engine not started: no surface work
    m_Controller->DidReceiveMemoryWarning();
    m_Controller->WillTerminate();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "-> applicationDidEnterBackground()\n-> applicationWillEnterForeground()\n"
              "WARNING -> applicationDidReceiveMemoryWarning()\n-> applicationWillTerminate()\n");
    // The four events together leave just these calls. The player quits before the runtime is
    // cleaned up.
    EXPECT_EQ(Fake().calls, (std::vector<std::string>{"playerQuit", "cleanupRuntime", "stopMotionSensors"}));
}

TEST_F(AppControllerTest, UrlAndLocalNotificationsArePosted)
{
    // One observer receives both kinds of notification, so their order is checked as well.
    std::vector<sys::Notification> posted;
    const uint64_t id =
        sys::NotificationCenter::Default().AddObserver("", [&](const sys::Notification& n) { posted.push_back(n); });
    sys::PlistValue annotation = sys::PlistValue::String("note");
    // A null annotation leaves its key out of the user info altogether, so Find() gives null for
    // it and an observer has to test for that.
    EXPECT_TRUE(m_Controller->OpenURL("kavel://a", "", annotation));
    EXPECT_TRUE(m_Controller->OpenURL("kavel://b", "com.source", sys::PlistValue()));
    m_Controller->DidReceiveLocalNotification(sys::PlistValue::String("alarm"));
    // The observer refers to the local list, so it is removed before that list goes out of scope.
    sys::NotificationCenter::Default().RemoveObserver(id);

    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].name, "kKavelOnOpenURL");
    EXPECT_EQ(posted[0].object, m_Controller);
    EXPECT_EQ(posted[0].userInfo.Find("url")->StringValue(), "kavel://a");
    EXPECT_EQ(posted[0].userInfo.Find("sourceApplication"), nullptr);
    EXPECT_EQ(posted[0].userInfo.Find("annotation")->StringValue(), "note");
    EXPECT_EQ(posted[1].userInfo.Find("sourceApplication")->StringValue(), "com.source");
    EXPECT_EQ(posted[1].userInfo.Find("annotation"), nullptr);
    EXPECT_EQ(posted[2].name, "kKavelDidReceiveLocalNotification");
    EXPECT_EQ(posted[2].userInfo.StringValue(), "alarm");
    EXPECT_EQ(Fake().calls, std::vector<std::string>{"queueLocalNotification alarm"}); // after the post
}

TEST_F(AppControllerTest, ExitApplicationHonoursTheQuitHandler)
{
    // Started afresh: a forked child could wait in the exit handlers of a GL
    // driver that earlier tests started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without a quit handler the call ends the process with code 0, which is why it runs in a
    // child.
    EXPECT_EXIT(ExitApplication(), ::testing::ExitedWithCode(0), "");
    bool called = false;
    // With a handler the call returns to its caller, so it can run in the test process. The flag
    // checked below shows that the application is made to resign in this case too.
    m_Controller->setQuitHandler([&] { called = true; });
    ExitApplication();
    EXPECT_TRUE(called);
    EXPECT_TRUE(didResignActive);
}

// Traces the number of player passes: two refreshes give 2, the repaint on resigning gives 3, a
// refresh while inactive adds nothing, and one after the return gives 4.
TEST_F(AppControllerTest, DisplayLinkRunsFramesOnlyWhileActive)
{
    // 60 frames per second: the link fires on every refresh.
    Fake().targetFrameRate = 60;
    Start();
    sys::HeadlessDriver driver;
    driver.Step(nullptr);
    driver.Step(nullptr);
    EXPECT_EQ(Fake().loopPasses, 2);
    m_Controller->WillResignActive(); // one repaint for the pause message
    EXPECT_EQ(Fake().loopPasses, 3);
    driver.Step(nullptr);
    EXPECT_EQ(Fake().loopPasses, 3);
    m_Controller->DidBecomeActive();
    driver.Step(nullptr);
    EXPECT_EQ(Fake().loopPasses, 4);
}

// -kavel-screenshot N: the shell asks for the screenshot once, before the
// first player frame at or after driver frame N.
TEST_F(AppControllerTest, CommandLineScreenshotIsRequestedBeforeItsFrame)
{
    // 30 frames per second: the player runs on every second refresh.
    Fake().targetFrameRate = 30;
    Start();
    SetCommandLineScreenshot(3, "shot.png");
    sys::HeadlessDriver driver;
    // The player runs on refreshes 2 and 4. The screenshot is due from frame 3, so it is still not
    // pending after refresh 3 and becomes so on refresh 4, the first player frame that is late
    // enough.
    const bool pendingAfter[] = {false, false, false, true};
    for (int frame = 1; frame <= 4; ++frame)
    {
        driver.Step(nullptr);
        EXPECT_EQ(KavelIsScreenshotPending(), pendingAfter[frame - 1]) << "frame " << frame;
    }
    // Taken (without a device the capture fails and is dropped); not asked again.
    KavelCaptureScreenshot();
    // Two more refreshes contain another player frame, on which a repeated request would show.
    driver.Step(nullptr);
    driver.Step(nullptr);
    EXPECT_FALSE(KavelIsScreenshotPending());
    // The setting is made through a global function and not on the controller, so it is withdrawn
    // here to keep it out of later tests.
    SetCommandLineScreenshot(-1, "");
}

TEST(InitShell, VersionFlagsCompareNumerically)
{
    sys::DeviceSettings settings;
    // Compared as text, "8.10" would sort before "8.2". Compared as numbers, its second part 10 is
    // above 2, so the flags up to 8.2 are set and those from 9.0 on are not.
    settings.systemVersion = "8.10";
    sys::Device::Current().Configure(settings);
    // GoogleTest captures into a temporary file, so InitShell() finds a regular file on standard
    // output and does not hook the console of the test process.
    testing::internal::CaptureStdout();
    InitShell();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(osVersion70Plus);
    EXPECT_TRUE(osVersion80Plus);
    EXPECT_TRUE(osVersion81Plus); // 8.10 is above 8.1 and 8.2
    EXPECT_TRUE(osVersion82Plus);
    EXPECT_FALSE(osVersion90Plus);
    EXPECT_FALSE(osVersion91Plus);
}

namespace
{
// Runs InitShell with standard output on a regular file or a pipe; exits 1
// when console text reached the system log (the hook is installed), else 0.
void InitShellWithStdout(bool regularFile)
{
    if (regularFile)
    {
        char name[] = "/tmp/kavel-stdout-XXXXXX";
        const int fd = mkstemp(name);
        dup2(fd, 1);
        // The open descriptor keeps the file usable without its name, so nothing is left behind
        // when the process exits.
        unlink(name);
    }
    else
    {
        // The read end stays open, so a write does not fail for lack of a reader, and the few
        // bytes written fit into the pipe's buffer.
        int fds[2];
        // Code 2 differs from both results, so a failed set-up cannot pass for either of them.
        if (pipe(fds) != 0)
            std::_Exit(2);
        dup2(fds[1], 1);
    }
    static bool logged = false;
    sys::SetSystemLogSink([](const std::string&) { logged = true; });
    InitShell();
    ConsolePrintf("hello\n");
    // Leaves at once, without exit handlers or static destructors, so the exit code carries just
    // the result.
    std::_Exit(logged ? 1 : 0);
}
} // namespace

TEST(InitShell, ConsoleHookOnlyWhenStdoutHasNoPosition)
{
    // Started afresh: a forked child could wait in the exit handlers of a GL
    // driver that earlier tests started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A regular file has a position and gets no hook, hence code 0. A pipe has none, so the text
    // reaches the system log, hence code 1.
    EXPECT_EXIT(InitShellWithStdout(true), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(InitShellWithStdout(false), ::testing::ExitedWithCode(1), "");
}

TEST(InitShell, UncaughtExceptionHandlerInstalled)
{
    testing::internal::CaptureStdout();
    InitShell();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(sys::GetUncaughtExceptionHandler(), nullptr);
}

TEST_F(AppControllerTest, WholeProcessRunsFramesAndKeepsPreferences)
{
    // KavelMain() launches an application of its own, so the one made by the fixture is taken down
    // first.
    sys::Application::Destroy();
    const std::string sandbox = m_Root;
    // Each run is a child process, as the player is.
    auto run = [&](const char* frames)
    {
        std::string root = sandbox;
        std::string bundle = m_Bundle;
        const char* argv[] = {"kavel-player",  "-batchmode",   "-kavel-sandbox", root.c_str(),
                              "-kavel-bundle", bundle.c_str(), "-kavel-frames",  frames};
        // The count has to match the number of entries in argv. The two local strings own the text
        // that argv points to and live until the process exits.
        const int status = KavelMain(8, const_cast<char**>(argv));
        // signal() returns the handler that was set before, which tells whether KavelMain() left
        // SIGPIPE ignored. A bad status, no player pass or a different handler all give code 3.
        std::_Exit(status == 0 && Fake().loopPasses > 0 && signal(SIGPIPE, SIG_IGN) == SIG_IGN ? 0 : 3);
    };
    // EXPECT_EXIT matches only what the child writes to standard error, so the child first sends
    // its standard output there.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Fake().calls.clear();
            PlayerPrefs::SetInt("runs", 1);
            run("5");
        },
        ::testing::ExitedWithCode(0),
        ::testing::AllOf(::testing::HasSubstr("-> registered mono modules"),
                         ::testing::HasSubstr("-> applicationDidFinishLaunching()"),
                         ::testing::HasSubstr("-> applicationWillTerminate()")));
    // The quit path of the fake player does not save; the pause on resign does.
    sys::UserDefaults::ResetStandard();
    // The test process never sets this key, so 1 can only come from what the child stored in the
    // sandbox; a lost save would show as the default 0.
    EXPECT_EQ(PlayerPrefs::GetInt("runs", 0), 1);
}
