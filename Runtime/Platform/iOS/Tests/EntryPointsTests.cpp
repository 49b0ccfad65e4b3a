/*
 * Drives the Kavel entry points against a fake engine and compares their return values and the
 * engine calls they make, in order, with the expected ones. The fixture gives a test a sandbox and
 * a newly installed fake; the test then sets the fake's answers, calls an entry point and reads
 * Fake().calls. Tests that blank GetKavelEngineInterface() look at the answers given with empty
 * slots, and the next SetUp fills the slots again. Paths that end the process run in death-test
 * children, whose exit code and output the parent checks.
 */
#include "Platform/System/Device.h"
#include "Platform/System/RunLoop.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/Tests/FakeEngine.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include <gmock/gmock.h>
#include <unistd.h>

class EntryPointsTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        // Install() fills the slots but leaves the recorded calls and the chosen answers alone, so
        // the fake itself is replaced here. Without this a setting such as quitRequested would
        // carry over into the next test.
        Fake() = FakeEngine();
        Fake().Install();
    }
};

// Build codes 16, 8 and 11 come back as 4, 2 and 3, in build order, and an empty list gives the
// single answer 2 rather than a count of 0. For the five-entry list with room for 3, the fake
// writes three codes but reports 5, so the entry point must limit the count itself to return {2,
// 3, 4}.
TEST_F(EntryPointsTest, RenderingAPIsFromTheBuildList)
{
    struct Case
    {
        std::vector<int32_t> build;
        int maxCount;
        std::vector<int32_t> expected;
    } cases[] = {
        {{16, 8}, 4, {4, 2}},    {{99, 1}, 4, {2}}, {{}, 4, {2}}, {{8, 11, 16, 8, 11}, 3, {2, 3, 4}},
        {{7, 7, 7, 16}, 3, {2}}, // the fourth entry is never looked at
    };
    for (const Case& c : cases)
    {
        Fake().graphicsAPIs = c.build;
        int32_t out[8] = {};
        const int count = KavelGetRenderingAPIs(c.maxCount, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + count), c.expected);
    }
}

TEST_F(EntryPointsTest, FrameRateAndSampleCountAreClamped)
{
    // Zero and negative rates mean 30, anything above 60 becomes 60, and 45 passes unchanged.
    const std::pair<int32_t, int32_t> rates[] = {{-1, 30}, {0, 30}, {45, 45}, {60, 60}, {120, 60}};
    for (const auto& [set, expected] : rates)
    {
        Fake().targetFrameRate = set;
        EXPECT_EQ(KavelGetTargetFrameRate(), expected) << set;
    }
    // A quality setting wins over the default count even when it is 0: quality 0 with default 4
    // gives 0. Without one the default is used. Both sources are limited to 4, and a default of -1
    // becomes 0.
    struct Case
    {
        bool hasQuality;
        int32_t quality;
        int32_t defaultCount;
        int32_t expected;
    } samples[] = {{false, 0, 2, 2}, {false, 0, 8, 4}, {false, 0, -1, 0}, {true, 0, 4, 0}, {true, 8, 1, 4}};
    for (const Case& c : samples)
    {
        Fake().hasQuality = c.hasQuality;
        Fake().qualityAntiAliasing = c.quality;
        EXPECT_EQ(KavelGetMSAASampleCount(c.defaultCount), c.expected);
    }
}

TEST_F(EntryPointsTest, DisplayDescriptions)
{
    // Nine screens are one more than the entry point describes, so index 8 is refused although a
    // screen exists there.
    sys::Screens().assign(9, sys::Screen{320, 480, 2});
    EXPECT_EQ(KavelGetDisplayDescription(8), nullptr);
    EXPECT_EQ(KavelGetDisplayDescription(-1), nullptr);
    const int32_t* record = KavelGetDisplayDescription(1);
    ASSERT_NE(record, nullptr);
    // The fake's rendering size is 100 + index by 200 + index, so 101 and 201 prove that the size
    // was asked for display 1 and not for the main display.
    EXPECT_EQ(record[6], 101);
    EXPECT_EQ(record[7], 201);
    EXPECT_EQ(record[0], 0);
    // The range also follows the screens connected at the time of the call: with two left, index 2
    // no longer has a description.
    sys::Screens().resize(2);
    EXPECT_EQ(KavelGetDisplayDescription(2), nullptr);
    for (int i = -1; i < 9; ++i)
        EXPECT_EQ(KavelIsDisplayActive(i), i == 0) << i;
}

TEST_F(EntryPointsTest, OrientationQueriesForwardToTheScreenManager)
{
    // Orientation n is looked up as bit n - 1, so bits 1 and 3 enable orientations 2 and 4. Values
    // 0 and 5 have no enabled bit and must answer false.
    Fake().enabledOrientations = 0b1010; // upside down and landscape right
    const std::pair<int32_t, bool> enabled[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}, {5, false}};
    for (const auto& [orientation, expected] : enabled)
        EXPECT_EQ(KavelIsOrientationEnabled(orientation), expected) << orientation;
    Fake().requestedOrientation = 3;
    EXPECT_EQ(KavelRequestedOrientation(), 3);
    EXPECT_FALSE(KavelShouldAutorotate());
    Fake().requestedOrientation = 5;
    EXPECT_TRUE(KavelShouldAutorotate());
    // The fake answers 1 for orientation 2, so this result shows that the engine's answer is
    // returned rather than the argument. With empty slots, further down, the argument itself comes
    // back.
    EXPECT_EQ(KavelOrientationChanged(750, 1334, 2), 1);
    EXPECT_EQ(Fake().calls, std::vector<std::string>{"orientationChanged 750x1334 2"});

    GetKavelEngineInterface() = KavelEngineInterface();
    EXPECT_FALSE(KavelIsOrientationEnabled(1));
    EXPECT_EQ(KavelRequestedOrientation(), 0);
    EXPECT_FALSE(KavelShouldAutorotate());
    EXPECT_EQ(KavelOrientationChanged(750, 1334, 4), 4);
}

TEST_F(EntryPointsTest, NoGraphicsStartInOrder)
{
    // Default orientation 4 is the autorotating case and is requested as 5; any other default,
    // here 2, goes through the player settings. The steps before that are the same for both.
    for (int32_t orientation : {4, 2})
    {
        Fake().calls.clear();
        Fake().defaultOrientation = orientation;
        KavelInitApplicationNoGraphics("/app/Kavel.app");
        std::vector<std::string> expected = {
            "startScriptingRuntime /app/Kavel.app/Data/Managed /app/Kavel.app/Data/Managed 1",
            "createAssetCatalogHandler res:",
            "playerInitEngineNoGraphics /app/Kavel.app/Data /app/Kavel.app",
            "enableOrientations",
            orientation == 4 ? "requestOrientation 5" : "requestOrientationFromPlayerSettings 2",
        };
        EXPECT_EQ(Fake().calls, expected);
    }
}

TEST_F(EntryPointsTest, StartupFailuresPrintThePhaseAndExitWithOne)
{
    // The member pointer names the one start step that is made to fail; the other three keep
    // answering true. graphicsPhase picks the entry point that reaches this step.
    struct Case
    {
        bool FakeEngine::*flag;
        bool graphicsPhase;
        const char* message;
    } cases[] = {
        {&FakeEngine::runtimeStarts, false, "   managed runtime initialization failed\n"},
        {&FakeEngine::engineStarts, false, "   engine intialization failed\n"},
        {&FakeEngine::deviceStarts, true, "   gfx device intialization failed\n"},
        {&FakeEngine::graphicsStarts, true, "   gfx intialization failed\n"},
    };
    // A forked child inherits the exit handlers of the GL driver that earlier
    // tests started, without its threads: its exit could wait for them
    // forever. A child of its own start has no driver.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With the threadsafe style the child starts the test program anew and runs this test again up
    // to its own EXPECT_EXIT, so SetUp has installed the fake there too. The flag is cleared in
    // the child only, and the parent's fake stays intact for the next case.
    for (const Case& c : cases)
    {
        EXPECT_EXIT(
            {
                Fake().*c.flag = false;
                // The line goes to standard output; hand it to the parent as stderr.
                dup2(2, 1);
                if (c.graphicsPhase)
                    KavelInitApplicationGraphics();
                else
                    KavelInitApplicationNoGraphics("/app");
            },
            ::testing::ExitedWithCode(1), ::testing::HasSubstr(c.message));
    }
}

TEST_F(EntryPointsTest, GraphicsStartThenFirstLevel)
{
    KavelInitApplicationGraphics();
    KavelLoadFirstLevel();
    EXPECT_EQ(Fake().calls,
              (std::vector<std::string>{"initializeGfxDevice", "createLowerResBlitTexture", "playerInitEngineGraphics",
                                        "startSensorsAndTouches", "playerLoadFirstLevel", "beginFrameStats"}));
}

// KavelWillPause has already queued the pause message, so KavelPause(true) must not send a second
// one; it only sets state 2 and writes the preferences.
TEST_F(EntryPointsTest, PauseAfterWillPauseSendsNoMessageAndSavesPreferences)
{
    const std::string prefsFile = m_Root + "/Library/Preferences/com.example.game.plist";
    KavelWillPause();
    KavelPause(true);
    EXPECT_EQ(Fake().calls, (std::vector<std::string>{"queuePause true", "setPlayerPause 2 notify"}));
    EXPECT_TRUE(KavelIsPaused());
    EXPECT_TRUE(std::filesystem::exists(prefsFile));
    // Removing the file makes the last check meaningful: if it exists again, the resume wrote it
    // and not the earlier pause.
    std::filesystem::remove(prefsFile);

    Fake().calls.clear();
    KavelPause(false); // the flag was cleared: this one sends
    EXPECT_EQ(Fake().calls, (std::vector<std::string>{"send OnApplicationPause false", "setPlayerPause 0 notify"}));
    EXPECT_FALSE(KavelIsPaused());
    EXPECT_TRUE(std::filesystem::exists(prefsFile));
}

// Focus changes are dropped, not kept for later: after the settings are loaded only the new false
// is sent, and the earlier true never appears.
TEST_F(EntryPointsTest, FocusOnlyOnceBuildSettingsAreLoaded)
{
    KavelSetPlayerFocus(true);
    EXPECT_TRUE(Fake().calls.empty());
    Fake().buildSettingsLoaded = true;
    KavelSetPlayerFocus(false);
    EXPECT_EQ(Fake().calls, std::vector<std::string>{"send OnApplicationFocus false"});
}

TEST_F(EntryPointsTest, EngineQuitCleansUpAndExitsWithZero)
{
    // Earlier tests of the suite leave threads behind: a forked child would
    // inherit their records without the threads, and the leak check at its
    // exit fails on them. A child of its own start has none.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KavelPlayerLoop();
    EXPECT_EQ(Fake().calls, std::vector<std::string>{"playerLoop render"});
    EXPECT_EXIT(
        {
            Fake().quitRequested = true;
            dup2(2, 1);
            KavelPlayerLoopImpl(true);
            std::printf("still running\n");
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("still running")));
}

TEST_F(EntryPointsTest, MissingSubsystemsGiveDefaults)
{
    GetKavelEngineInterface() = KavelEngineInterface();
    // Left uninitialised on purpose of the check: one entry is reported, so only out[0] may be
    // read.
    int32_t out[4];
    EXPECT_EQ(KavelGetRenderingAPIs(4, out), 1);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(KavelGetTargetFrameRate(), 30);
    EXPECT_FALSE(KavelIsPaused());
    EXPECT_EQ(KavelGetAppBackgroundBehavior(), 0);
    EXPECT_EQ(KavelGetDocumentsPath(), m_Root + "/Documents");
}

TEST_F(EntryPointsTest, InitRuntimeInstallsThePlatformStoresAndClock)
{
    // The command line keeps the pointer, so the array outlives the test.
    static const char* const argv[] = {"kavel-player", "-batchmode"};
    KavelInitRuntime(2, argv);
    EXPECT_EQ(Fake().calls, (std::vector<std::string>{"initializeRuntime", "readGfxThreadingOptions"}));
    EXPECT_TRUE(IsBatchMode());
    EXPECT_EQ(GetApplicationRootFolder(), m_Root);
    // Writes through the engine's preference call and reads through the platform's defaults, which
    // shows that both use the same store.
    SetPreferenceString("engine key", "engine value");
    sys::PlistValue stored;
    ASSERT_TRUE(sys::UserDefaults::Standard().ObjectForKey("engine key", stored));
    EXPECT_EQ(stored.StringValue(), "engine value");
    // The run loop's time is taken first, so a startup clock fed from the same source can only be
    // equal or later.
    const double before = sys::RunLoop::Main().Now();
    EXPECT_GE(GetTimeSinceStartup(), before);
    // The main run loop outlives this test, so the time source is taken out again here.
    sys::RunLoop::Main().SetTimeSource(nullptr);
}
