/*
 * Checks version comparison, orientation notifications, the driver's command-line options and the
 * log hooks. The option tests build an argument list, parse it into a new DriverOptions and
 * compare the fields or the error text; some go on to apply the options or to start from the
 * command line. The device, the main bundle, the notification center and the log sink are shared
 * by the whole process, so a test that changes them can affect the ones after it.
 */
#include "Platform/Metal/Metal.h"
#include "Platform/System/Bundle.h"
#include "Platform/System/Device.h"
#include "Platform/System/DriverOptions.h"
#include "Platform/System/MetalFramework.h"
#include "Platform/System/Notifications.h"
#include "Platform/System/SystemLog.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace sys;

TEST(Device, CompareVersionsNumerically)
{
    // The parts compare as numbers, so "9.10" is above "9.9" although it sorts below it as text. A
    // part that is absent counts as zero, which makes "9" equal "9.0", and an empty or wordy
    // version is below "7.0".
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"9.0", "9.0", 0},  {"9", "9.0", 0},     {"9.10", "9.9", 1}, {"10.0", "9.1", 1},
        {"8.1", "8.2", -1}, {"7.0.3", "7.0", 1}, {"", "7.0", -1},    {"beta", "7.0", -1},
    };
    for (const Case& c : cases)
    {
        // Only the sign of the result matters: a result of 5 becomes 1 - 0 = 1 and one of -5
        // becomes 0 - 1 = -1.
        const int result = CompareVersions(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(Device, OrientationNotificationsOnlyWhileGenerating)
{
    Device& device = Device::Current();
    int posted = 0;
    const uint64_t id = NotificationCenter::Default().AddObserver(kDeviceOrientationDidChangeNotification,
                                                                  [&](const Notification&) { ++posted; });
    // Puts the device in a known orientation while nothing is generated, so that the later 3 is a
    // real change and the count of 1 belongs to it alone.
    device.SetOrientation(1);
    EXPECT_EQ(posted, 0);
    device.BeginGeneratingOrientationNotifications();
    device.SetOrientation(3);
    device.SetOrientation(3); // no change, no notification
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(device.Orientation(), 3);
    device.EndGeneratingOrientationNotifications();
    // The observer holds a reference to the local counter, so it has to go before the test
    // returns.
    NotificationCenter::Default().RemoveObserver(id);
}

TEST(DriverOptions, ParsesOwnOptionsAndLeavesTheRest)
{
    // The list ends its languages with a comma, which must not add an empty third one. The
    // -batchmode flag is not one of the driver's own options and must pass without an error.
    const char* argv[] = {"player",
                          "-batchmode",
                          "-kavel-frames",
                          "120",
                          "-kavel-screen",
                          "640x480",
                          "-kavel-scale",
                          "1.5",
                          "-kavel-model",
                          "iPad",
                          "-kavel-languages",
                          "fr,de,",
                          "-kavel-processors",
                          "6",
                          "-kavel-system-version",
                          "8.1"};
    DriverOptions options;
    std::string error;
    ASSERT_TRUE(ParseDriverOptions(16, argv, options, error)) << error;
    EXPECT_EQ(options.frames, 120);
    EXPECT_EQ(options.device.screenWidth, 640);
    EXPECT_EQ(options.device.screenHeight, 480);
    EXPECT_EQ(options.device.screenScale, 1.5);
    EXPECT_EQ(options.device.model, "iPad");
    EXPECT_EQ(options.device.languages, (std::vector<std::string>{"fr", "de"}));
    EXPECT_EQ(options.device.processorCount, 6);
    EXPECT_EQ(options.device.systemVersion, "8.1");

    Device::Current().Configure(options.device);
    // The screen size is given in pixels and the main screen reports it divided by the scale: 640
    // / 1.5 is about 426.67.
    EXPECT_DOUBLE_EQ(MainScreen().width, 640 / 1.5);
}

TEST(DriverOptions, RejectsBadValues)
{
    // Several of these are near misses of good values: 4294967296 is one more than 32 bits can
    // hold, 2023 has no 29 February, "Metal" differs from the accepted "metal" only in case, ","
    // holds no language at all, and "2024-10-24x" is a good date with text after it.
    const char* bad[][2] = {{"-kavel-frames", "-3"},    {"-kavel-frames", "ten"},     {"-kavel-screen", "640"},
                            {"-kavel-screen", "0x480"}, {"-kavel-scale", "0"},        {"-kavel-processors", "0"},
                            {"-kavel-languages", ","},  {"-kavel-unknown", "1"},      {"-kavel-keep-frames", "-1"},
                            {"-kavel-driver", "x11"},   {"-kavel-gfx-api", "vulkan"}, {"-kavel-gfx-api", "Metal"},
                            {"-kavel-random-seed", "x"}, {"-kavel-random-seed", "-1"}, {"-kavel-random-seed", "4294967296"},
                            {"-kavel-date", "2023-02-29"}, {"-kavel-date", "2024-13-01"}, {"-kavel-date", "24-10-24"},
                            {"-kavel-date", "2024-10-24x"}, {"-kavel-autopilot", "-1"}, {"-kavel-autopilot", "two"}};
    for (const auto& pair : bad)
    {
        const char* argv[] = {"player", pair[0], pair[1]};
        DriverOptions options;
        std::string error;
        EXPECT_FALSE(ParseDriverOptions(3, argv, options, error)) << pair[0] << " " << pair[1];
        // The message has to name the option at fault, whatever else it says.
        EXPECT_NE(error.find(pair[0]), std::string::npos) << error;
    }
    // Here the option is the last argument, so there is no value to read.
    const char* missing[] = {"player", "-kavel-frames"};
    DriverOptions options;
    std::string error;
    EXPECT_FALSE(ParseDriverOptions(2, missing, options, error));
}

// The screenshot option takes a frame from 1 and a plain file name; a name
// that could lead out of the Documents folder is refused like any bad value.
TEST(DriverOptions, ScreenshotTakesAFrameAndAPlainFileName)
{
    struct Case
    {
        std::vector<const char*> values;
        bool accepted;
        // Compared in full, and empty for an accepted case. A refused pair is quoted with both
        // values joined by a space, so an empty name leaves "3 " with the space at its end.
        const char* error;
    } cases[] = {
        {{"30", "shot.png"}, true, ""},
        {{"1", "frame one.png"}, true, ""},
        {{"0", "shot.png"}, false, "bad value \"0 shot.png\" for option -kavel-screenshot"},
        {{"x", "shot.png"}, false, "bad value \"x shot.png\" for option -kavel-screenshot"},
        {{"3", ""}, false, "bad value \"3 \" for option -kavel-screenshot"},
        {{"3", "../shot.png"}, false, "bad value \"3 ../shot.png\" for option -kavel-screenshot"},
        {{"3", "/tmp/shot.png"}, false, "bad value \"3 /tmp/shot.png\" for option -kavel-screenshot"},
        {{"3", ".."}, false, "bad value \"3 ..\" for option -kavel-screenshot"},
        {{"3"}, false, "option -kavel-screenshot needs 2 values"},
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> argv = {"player", "-kavel-screenshot"};
        argv.insert(argv.end(), c.values.begin(), c.values.end());
        // What follows the option's values is not taken as one of them.
        argv.push_back("-batchmode");
        DriverOptions options;
        std::string error;
        // With a single value the count hides the trailing -batchmode, so the option really runs
        // out of arguments: four entries, count 3. With two values all five entries are counted,
        // and -batchmode must be left alone.
        const int argc = static_cast<int>(argv.size()) - (c.values.size() < 2 ? 1 : 0);
        EXPECT_EQ(ParseDriverOptions(argc, argv.data(), options, error), c.accepted) << c.values[0];
        EXPECT_EQ(error, c.error);
        if (c.accepted)
        {
            EXPECT_EQ(options.screenshotFrame, std::atoi(c.values[0]));
            EXPECT_EQ(options.screenshotName, c.values[1]);
        }
        else
        {
            // A refused option leaves the frame at its unset value, even when the number itself
            // was good and only the name was not.
            EXPECT_EQ(options.screenshotFrame, -1);
        }
    }
}

// The API option names the API the shell tries first; choosing Metal makes
// the framework and its device available, the others leave them as they are.
TEST(DriverOptions, GfxApiChoosesTheFirstApiAndMetalMakesItAvailable)
{
    const struct
    {
        const char* value;
        GfxApiChoice api;
        bool metalDevice;
    } cases[] = {{"metal", GfxApiChoice::kMetal, true},
                 {"gles3", GfxApiChoice::kGLES3, false},
                 {"gles2", GfxApiChoice::kGLES2, false}};
    for (const auto& c : cases)
    {
        // Both are switched off before each case. Otherwise the first case, which turns Metal on,
        // would still show in the two that must leave it off.
        Bundle::Main().SetFrameworkAvailable("Metal", false);
        SetMetalDeviceAvailable(false);
        const char* argv[] = {"player", "-kavel-gfx-api", c.value};
        DriverOptions options;
        std::string error;
        ASSERT_TRUE(ParseDriverOptions(3, argv, options, error)) << error;
        EXPECT_EQ(options.gfxApi, c.api) << c.value;
        // Parsing alone only records the choice; the framework and the device are looked at after
        // the options are applied.
        ASSERT_TRUE(ApplyDriverOptions(options, error)) << error;
        EXPECT_EQ(Bundle::Main().IsFrameworkAvailable("Metal"), c.metalDevice) << c.value;
        void* device = MTLCreateSystemDefaultDevice();
        EXPECT_EQ(device != nullptr, c.metalDevice) << c.value;
        // The create function hands its caller a reference, which is given back here. In the two
        // GLES cases the pointer passed is null.
        MTLObject::release(static_cast<MTLObject*>(device));
    }
    EXPECT_EQ(DriverOptions().gfxApi, GfxApiChoice::kDefault);
    // The last case leaves the framework unavailable, so it is made available again here for
    // whatever test runs next in this process.
    Bundle::Main().SetFrameworkAvailable("Metal", true);
    SetMetalDeviceAvailable(false);
}

// The seed, the date and the autopilot's years as the shell gets them.
TEST(DriverOptions, SeedDateAndAutopilotReachTheOptions)
{
    // The largest seed that fits 32 bits and a leap day that exists, the good neighbours of values
    // that RejectsBadValues has refused.
    const char* argv[] = {"player", "-kavel-random-seed", "4294967295", "-kavel-date", "2024-02-29",
                          "-kavel-autopilot", "3"};
    DriverOptions options;
    std::string error;
    ASSERT_TRUE(ParseDriverOptions(7, argv, options, error)) << error;
    EXPECT_TRUE(options.hasRandomSeed);
    EXPECT_EQ(options.randomSeed, 4294967295u);
    EXPECT_EQ(options.dateYear, 2024);
    EXPECT_EQ(options.dateMonth, 2);
    EXPECT_EQ(options.dateDay, 29);
    EXPECT_EQ(options.autopilotYears, 3);
    // Untouched options must tell "not given" from a value: the seed has a flag of its own, the
    // date uses year 0 and the autopilot -1.
    const DriverOptions none;
    EXPECT_FALSE(none.hasRandomSeed);
    EXPECT_EQ(none.dateYear, 0);
    EXPECT_EQ(none.autopilotYears, -1);
}

TEST(DriverOptions, HelpNeedsNoValueAndTheUsageNamesEveryOption)
{
    // Help stands last in the list, so a parser that wanted a value for it would fail here.
    for (const char* help : {"-kavel-help", "-h", "--help"})
    {
        const char* argv[] = {"player", "-batchmode", help};
        DriverOptions options;
        std::string error;
        ASSERT_TRUE(ParseDriverOptions(3, argv, options, error)) << help << ": " << error;
        EXPECT_TRUE(options.help) << help;
    }
    const std::string usage = DriverUsage("/some/where/kavel-player");
    // The usage shows the program's name without its folders. Searching backwards from position 0
    // can match only at the very start, so a result of 0 means the text begins with this prefix.
    EXPECT_EQ(usage.rfind("Usage: kavel-player ", 0), 0u) << usage;
    for (const char* option : {"-kavel-bundle", "-kavel-sandbox", "-kavel-frames", "-kavel-driver", "-kavel-events",
                               "-kavel-keep-frames", "-kavel-png-folder", "-kavel-gfx-api", "-kavel-screenshot",
                               "-kavel-system-version", "-kavel-model", "-kavel-screen", "-kavel-scale",
                               "-kavel-processors", "-kavel-languages", "-kavel-random-seed", "-kavel-date",
                               "-kavel-autopilot", "-kavel-help", "--help", "-batchmode"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(DriverOptions, CloudEndpointsAreOptionsThatDefaultToNone)
{
    // "c" and "e" are no addresses, yet they are accepted: the parser keeps these texts as given
    // and leaves their form unchecked.
    const char* argv[] = {"player", "-kavel-cloud-stats-url", "http://127.0.0.1:1", "-kavel-cloud-config-url", "c",
                          "-kavel-cloud-events-url", "e"};
    DriverOptions options;
    std::string error;
    ASSERT_TRUE(ParseDriverOptions(7, argv, options, error)) << error;
    EXPECT_EQ(options.cloudStatisticsUrl, "http://127.0.0.1:1");
    EXPECT_EQ(options.cloudConfigUrl, "c");
    EXPECT_EQ(options.cloudEventsUrl, "e");
    EXPECT_TRUE(DriverOptions().cloudStatisticsUrl.empty());
    const std::string usage = DriverUsage("kavel-player");
    for (const char* option : {"-kavel-cloud-stats-url", "-kavel-cloud-config-url", "-kavel-cloud-events-url"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(DriverOptions, StartPrintsTheUsageForHelpAndAfterABadOption)
{
    // Asking for help ends the start with status 0 and the usage on standard output, even after
    // other good options. A bad option ends it with status 1 and puts its message ahead of the
    // usage on standard error. A normal start prints nothing there.
    struct Case
    {
        std::vector<const char*> argv;
        bool starts;
        int status;
        bool usageOnStdout;
        bool usageOnStderr;
        const char* message; // on standard error
    } cases[] = {
        {{"player", "--help"}, false, 0, true, false, ""},
        {{"player", "-kavel-frames", "3", "-kavel-help"}, false, 0, true, false, ""},
        {{"player", "-kavel-frobnicate", "1"}, false, 1, false, true, "unknown option -kavel-frobnicate\n"},
        {{"player", "-kavel-frames"}, false, 1, false, true, "option -kavel-frames needs a value\n"},
        {{"player", "-batchmode", "-kavel-frames", "2"}, true, 0, false, false, ""},
    };
    for (const Case& c : cases)
    {
        DriverOptions options;
        int status = 0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool starts = StartFromCommandLine(static_cast<int>(c.argv.size()), c.argv.data(), options, status);
        // Both streams are read back before the first expectation, so the report of a failed one
        // is not swallowed by the capture.
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(starts, c.starts) << c.argv[1];
        if (!starts)
        {
            EXPECT_EQ(status, c.status) << c.argv[1];
        }
        // Standard output must be the usage and nothing else, hence the equality; on standard
        // error a message comes first, so the usage is only searched for.
        EXPECT_EQ(out == DriverUsage("player"), c.usageOnStdout) << out;
        EXPECT_EQ(err.find(DriverUsage("player")) != std::string::npos, c.usageOnStderr) << err;
        // An empty message matches at position 0 of any text, so this holds trivially for the
        // cases without one.
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        if (c.starts)
        {
            EXPECT_TRUE(err.empty()) << err;
        }
    }
}

namespace
{
// A sink is a plain function pointer and cannot capture a local, so the last line is kept at
// namespace scope.
std::string g_Last;
void Capture(const std::string& line)
{
    g_Last = line;
}
} // namespace

TEST(SystemLog, SinkAndAssertionHandlerReceiveTheText)
{
    SetSystemLogSink(&Capture);
    SystemLog("-> registered mono modules %p\n", static_cast<void*>(nullptr));
    // Only the start is compared, because the text that %p gives for a pointer differs between C
    // libraries.
    EXPECT_EQ(g_Last.rfind("-> registered mono modules ", 0), 0u);
    // Reaches Capture only as long as no assertion handler is set, since the report then falls
    // back to SystemLog and its sink.
    ReportAssertionFailure("called twice");
    EXPECT_NE(g_Last.find("called twice"), std::string::npos);
    // Later tests in this process log to standard error again.
    SetSystemLogSink(nullptr);
}
