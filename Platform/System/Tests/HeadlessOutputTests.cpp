/*
 * Runs the platform layer without a screen and checks what comes out: presented frames in memory
 * and as PNG files, command line options, the view tree, and input and device events. Most event
 * tests take one path: ParseDriverEventScript turns text into DriverEvents, a HeadlessDriver
 * queues them, and Step delivers those due in each frame. Others skip the driver and call the
 * window or the delivery functions themselves. Views, handlers and observers note what reaches
 * them, and the test compares the notes with the script. Input handlers, notification observers
 * and frame settings outlive a test, so they are put back before it ends.
 */
#include "Platform/System/Application.h"
#include "Platform/System/Bundle.h"
#include "Platform/System/Device.h"
#include "Platform/System/DriverOptions.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/Input.h"
#include "Platform/System/Motion.h"
#include "Platform/System/MoviePlayer.h"
#include "Platform/System/Notifications.h"
#include "Platform/System/PresentedFrames.h"
#include "Platform/System/Sandbox.h"
#include "Platform/System/SystemLog.h"
#include "Platform/System/Tests/TempFolder.h"
#include "Platform/System/View.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <thread>

using namespace sys;

namespace
{
// A test picture: each pixel's bytes tell its position, padded rows.
std::vector<uint8_t> PictureWithPadding(int width, int height, size_t rowBytes)
{
    // The 0xEE fill stays in the padding, so a copy that takes padding along shows up in a
    // comparison. With width 3 and rows of 17 bytes, bytes 12 to 16 of each row keep it.
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(height), 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Rows are found by rowBytes, not by width: with rows of 17 bytes, pixel (2, 1) starts
            // at 17 + 8 = 25.
            uint8_t* p = &pixels[rowBytes * static_cast<size_t>(y) + static_cast<size_t>(x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 200;
            // Alpha differs from pixel to pixel and is 0 at the top left, where blue is still 200.
            // A PNG writer that dropped alpha or multiplied the colours by it would not give the
            // same bytes back.
            p[3] = static_cast<uint8_t>(x + y);
        }
    return pixels;
}

// Cuts the padding off each row, which is the form a kept frame must have. Width 3, height 2 and
// rows of 17 bytes take bytes 0 to 11 and 17 to 28, 24 bytes in all.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& padded, int width, int height, size_t rowBytes)
{
    std::vector<uint8_t> packed;
    for (int y = 0; y < height; ++y)
        packed.insert(packed.end(), padded.begin() + static_cast<std::ptrdiff_t>(rowBytes * y),
                      padded.begin() + static_cast<std::ptrdiff_t>(rowBytes * y + width * 4));
    return packed;
}

// Decodes a file with libpng's simplified API, so the test does not depend on the writer's own
// code. False means the file could not be opened or decoded; the output arguments may be partly
// set by then.
bool ReadPngForTest(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba)
{
    png_image image = {};
    // libpng refuses an image structure whose version is not filled in.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format must be chosen before PNG_IMAGE_SIZE, which works out the buffer size from it;
    // libpng then converts whatever the file holds to four bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows without padding. No background colour is needed, as the
    // chosen format keeps alpha.
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

// The log sink set in SetUp captures nothing and reaches the lines through this function. They
// live on between tests, so SetUp empties them.
std::vector<std::string>& LoggedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Starts each test with no frames, a present count of zero and an empty log, and afterwards puts
// back the settings that live outside the test.
class PresentedFramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare PresentedFrameCount with totals counted from zero, so presents made by
        // earlier tests must be forgotten.
        ClearPresentedFrames();
        HeadlessDriver::InstallVirtualClock();
        LoggedLines().clear();
        SetSystemLogSink([](const std::string& line) { LoggedLines().push_back(line); });
    }
    void TearDown() override
    {
        // The PNG folder setting would outlive the test, and later presents would still try to
        // write to the folder this test chose.
        ConfigurePresentedFrames(1, "");
        ClearPresentedFrames();
        SetSystemLogSink(nullptr);
    }
};
} // namespace

TEST_F(PresentedFramesTest, NewestFramesAreKeptPackedWithTheirFrameNumbers)
{
    ConfigurePresentedFrames(2, "");
    // 17 bytes a row is not a multiple of four, so code that steps through rows in whole pixels
    // cannot pass by luck.
    const size_t rowBytes = 3 * 4 + 5;
    const std::vector<uint8_t> picture = PictureWithPadding(3, 2, rowBytes);
    HeadlessDriver driver;
    for (int i = 0; i < 3; ++i)
    {
        // The step comes before the present because the driver's frame number is stored with the
        // picture. Three rounds give frames 1, 2 and 3; with room for two, frame 1 is dropped and
        // 2 and 3 stay, oldest first.
        driver.Step(nullptr);
        ASSERT_TRUE(PresentFrame(3, 2, picture.data(), rowBytes));
    }
    const std::vector<PresentedFrame> frames = PresentedFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frame, 2);
    EXPECT_EQ(frames[1].frame, 3);
    EXPECT_EQ(frames[1].width, 3);
    EXPECT_EQ(frames[1].height, 2);
    EXPECT_EQ(frames[1].rgba, Packed(picture, 3, 2, rowBytes));
    // The total also counts the frame that was dropped.
    EXPECT_EQ(PresentedFrameCount(), 3);

    // Lowering the limit to zero also throws away frames that are already held.
    ConfigurePresentedFrames(0, "");
    EXPECT_TRUE(PresentedFrames().empty());
}

// Pixels are wanted while a frame is kept or written; a present without
// them only counts.
TEST_F(PresentedFramesTest, PixelsAreWantedOnlyWhileAFrameIsKeptOrWritten)
{
    // Either use is enough by itself: {1, ""} wants pixels for memory, {0, "frames"} for files.
    // The folder is only named here, since nothing is presented while it is set.
    const struct
    {
        int keep;
        const char* folder;
        bool wanted;
    } cases[] = {{1, "", true}, {0, "", false}, {0, "frames", true}, {3, "frames", true}};
    for (const auto& c : cases)
    {
        ConfigurePresentedFrames(c.keep, c.folder);
        EXPECT_EQ(PresentedFramePixelsWanted(), c.wanted) << c.keep << " " << c.folder;
    }
    // With neither use left, a present needs no pixels. The two calls raise the total to 2 but
    // leave no picture.
    ConfigurePresentedFrames(0, "");
    CountUnreadPresent();
    CountUnreadPresent();
    EXPECT_EQ(PresentedFrameCount(), 2);
    EXPECT_TRUE(PresentedFrames().empty());
}

TEST_F(PresentedFramesTest, FramesAreWrittenAsPng)
{
    TempFolder folder;
    ConfigurePresentedFrames(1, folder.Path());
    // Rows of 16 bytes are exactly four pixels, so there is no padding and the decoded file can be
    // compared with the picture as it is.
    const std::vector<uint8_t> picture = PictureWithPadding(4, 3, 16);
    ASSERT_TRUE(PresentFrame(4, 3, picture.data(), 16));
    ASSERT_TRUE(PresentFrame(4, 3, picture.data(), 16));
    int width = 0, height = 0;
    std::vector<uint8_t> read;
    // File names count presents from zero, not the driver's frames: no step is taken here, yet the
    // second present lands in frame-000001.
    ASSERT_TRUE(ReadPngForTest(folder.Path() + "/frame-000001.png", width, height, read));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(read, picture);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/frame-000000.png"));
    // A finished write must leave nothing behind under the .partial name.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/frame-000001.png.partial"));
}

TEST_F(PresentedFramesTest, FailuresAreReportedAndNothingHalfWritten)
{
    const std::vector<uint8_t> picture = PictureWithPadding(2, 2, 8);
    // One fault for each case: zero width, negative height, no pixels, and rows of 7 bytes where
    // two pixels need 8. A refused present does not raise the count.
    struct Case
    {
        int width, height;
        const uint8_t* pixels;
        size_t rowBytes;
    } bad[] = {{0, 2, picture.data(), 8}, {2, -1, picture.data(), 8}, {2, 2, nullptr, 8}, {2, 2, picture.data(), 7}};
    for (const Case& c : bad)
        EXPECT_FALSE(PresentFrame(c.width, c.height, c.pixels, c.rowBytes)) << c.width << "x" << c.height;
    EXPECT_EQ(PresentedFrameCount(), 0);

    // A folder that cannot hold the file: the frame is still kept in memory.
    TempFolder folder;
    // Naming a folder does not create it on this path, so the write fails. PresentFrame then
    // returns false although the frame is in memory: the result covers the file too.
    ConfigurePresentedFrames(1, folder.Path() + "/missing");
    EXPECT_FALSE(PresentFrame(2, 2, picture.data(), 8));
    EXPECT_EQ(PresentedFrames().size(), 1u);
    ASSERT_FALSE(LoggedLines().empty());
    // The failure must be in the last log line and name the file that could not be written.
    EXPECT_NE(LoggedLines().back().find("frame-000000.png"), std::string::npos) << LoggedLines().back();
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// Presents on one thread while another keeps asking for the frames. The results of the reads
// during the run depend on timing and are not checked; only the state after the join is certain:
// 20 presents, of which the newest 4 are held.
TEST_F(PresentedFramesTest, PresentsFromAnotherThread)
{
    ConfigurePresentedFrames(4, "");
    const std::vector<uint8_t> picture = PictureWithPadding(2, 2, 8);
    std::thread renderThread(
        [&]
        {
            for (int i = 0; i < 20; ++i)
                PresentFrame(2, 2, picture.data(), 8);
        });
    for (int i = 0; i < 20; ++i)
        PresentedFrames();
    // The thread uses the picture by reference, and the counts are final only once it has ended.
    renderThread.join();
    EXPECT_EQ(PresentedFrameCount(), 20);
    EXPECT_EQ(PresentedFrames().size(), 4u);
}

TEST_F(PresentedFramesTest, CommandLineSetsKeptFramesAndPngFolder)
{
    TempFolder folder;
    const std::string pngFolder = folder.Path() + "/shots/run1";
    const char* argv[] = {"player", "-kavel-keep-frames", "3", "-kavel-png-folder", pngFolder.c_str()};
    DriverOptions options;
    std::string error;
    // Reading the options also puts them into effect: the nested PNG folder is created and the
    // frame limit set without a further call. The count of 5 includes the program name.
    ASSERT_TRUE(ConfigureFromCommandLine(5, argv, options, error)) << error;
    EXPECT_EQ(options.keepFrames, 3);
    EXPECT_TRUE(std::filesystem::is_directory(pngFolder));
    const std::vector<uint8_t> picture = PictureWithPadding(1, 1, 4);
    // Five presents against a limit of 3 leave three in memory, while files are not limited, so
    // the fifth, number 4, is on disk.
    for (int i = 0; i < 5; ++i)
        PresentFrame(1, 1, picture.data(), 4);
    EXPECT_EQ(PresentedFrames().size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(pngFolder + "/frame-000004.png"));

    // A PNG folder that cannot be made is a bad option.
    const std::string blocked = folder.Path() + "/file";
    // A plain file stands where a parent folder would be needed, so creating the folder fails
    // whatever rights the test runs with.
    std::ofstream(blocked) << "x";
    const std::string under = blocked + "/sub";
    const char* bad[] = {"player", "-kavel-png-folder", under.c_str()};
    EXPECT_FALSE(ConfigureFromCommandLine(3, bad, options, error));
    EXPECT_NE(error.find(under), std::string::npos) << error;
}

TEST(DriverOptionsFolders, RelativeBundleAndSandboxBecomeAbsolute)
{
    // The engine changes its current directory at start-up; the folders given
    // on the command line must keep pointing where they pointed.
    TempFolder folder;
    // The current directory belongs to the whole process, so it is saved here to be put back
    // below.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    // "App/../App" must come out as plain "App". The test creates neither folder, so the paths
    // have to be worked out without finding them on disk.
    const char* argv[] = {"player", "-kavel-bundle", "App/../App", "-kavel-sandbox", "Box"};
    DriverOptions options;
    std::string error;
    const bool configured = ConfigureFromCommandLine(5, argv, options, error);
    // Built from the current directory rather than from folder.Path(), because the system may
    // spell the same folder differently when a link leads to it.
    const std::string expectedBundle = (std::filesystem::current_path() / "App").string();
    const std::string expectedSandbox = (std::filesystem::current_path() / "Box").string();
    // Put back before the first ASSERT: a failing ASSERT returns at once and would leave later
    // tests running in this folder.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(configured) << error;
    EXPECT_EQ(Bundle::Main().Path(), expectedBundle);
    EXPECT_EQ(GetSandboxRoot(), expectedSandbox);
    // Both folders are process-wide settings and would otherwise keep pointing into this test's
    // folder.
    SetSandboxRoot("");
    Bundle::SetMainBundlePath("");
}

// The views are locals, so the tree links them by plain pointers and owns none of them. The list
// of subviews runs from back to front, which is why bringing a view to the front moves it to the
// end.
TEST(View, HierarchyKeepsOrderAndRefusesCycles)
{
    View root(Rect{0, 0, 100, 50});
    View a, b;
    root.AddSubview(&a);
    root.AddSubview(&b);
    EXPECT_EQ(root.Subviews(), (std::vector<View*>{&a, &b}));
    root.BringSubviewToFront(&a);
    EXPECT_EQ(root.Subviews(), (std::vector<View*>{&b, &a}));
    // Both calls would close a loop in the tree. They are ignored without an error and change
    // neither view.
    a.AddSubview(&root); // the root is a's ancestor
    a.AddSubview(&a);
    EXPECT_TRUE(a.Subviews().empty());
    EXPECT_EQ(root.Superview(), nullptr);

    // A view has one superview at a time, so adding it elsewhere takes it out of its former place.
    b.AddSubview(&a); // moves
    EXPECT_EQ(root.Subviews(), std::vector<View*>{&b});
    EXPECT_EQ(a.Superview(), &b);
    {
        View child;
        a.AddSubview(&child);
    }
    EXPECT_TRUE(a.Subviews().empty()); // a destroyed view leaves its superview
    a.RemoveFromSuperview();
    EXPECT_TRUE(b.Subviews().empty());
}

TEST(View, WindowIsHiddenUntilMadeKey)
{
    ViewController controller;
    {
        Window window(MainScreenBounds());
        EXPECT_TRUE(window.IsHidden());
        EXPECT_EQ(window.Frame().width, MainScreen().width);
        // The controller is declared outside the block, so it outlives the window that points to
        // it.
        window.SetRootViewController(&controller);
        window.MakeKeyAndVisible();
        EXPECT_FALSE(window.IsHidden());
        EXPECT_TRUE(window.IsKeyWindow());
        EXPECT_EQ(Window::KeyWindow(), &window);
        EXPECT_EQ(window.RootViewController(), &controller);
    }
    // The window registered itself as the key window; its destructor must take that back, or this
    // pointer would lead to a destroyed object.
    EXPECT_EQ(Window::KeyWindow(), nullptr);
}

namespace
{
// Records the touches that reach it, by phase letter.
class TouchRecordingView : public View
{
public:
    explicit TouchRecordingView(const Rect& frame) : View(frame) {}
    void TouchesBegan(const std::vector<Touch>& t) override { Record('b', t); }
    void TouchesMoved(const std::vector<Touch>& t) override { Record('m', t); }
    void TouchesEnded(const std::vector<Touch>& t) override { Record('e', t); }
    void TouchesCancelled(const std::vector<Touch>& t) override { Record('c', t); }
    std::string seen;

private:
    // Writes the phase letter, the touch id and a space for each touch, so touch 1 beginning gives
    // "b1 ". That is why the expected strings end in a space.
    void Record(char phase, const std::vector<Touch>& touches)
    {
        for (const Touch& touch : touches)
            seen += phase + std::to_string(touch.id) + " ";
    }
};
} // namespace

namespace
{
// Delivers the events through the driver to an application with a plain
// delegate, over the given number of frames.
void PlayEvents(std::vector<DriverEvent>& events, int frames)
{
    // Lines numbered n in the script are due in the nth step, so the caller passes at least its
    // highest line number as the count of frames.
    RegisterDelegateClass("PlainTestDelegate", [] { return std::make_unique<ApplicationDelegate>(); });
    Application* application = Application::Create("PlainTestDelegate", {});
    // A failing ASSERT leaves this helper only; the calling test carries on with its own checks.
    ASSERT_NE(application, nullptr);
    HeadlessDriver::InstallVirtualClock();
    HeadlessDriver driver;
    for (DriverEvent& event : events)
        driver.QueueEvent(std::move(event));
    for (int i = 0; i < frames; ++i)
        driver.Step(application);
    Application::Destroy();
}
} // namespace

TEST(HeadlessTouches, ScriptedTouchesReachTheViewTheyBeganIn)
{
    const char* script = "1 touch-began 1 10 10\n"  // lower-left view
                         "1 touch-began 2 150 10\n" // right view, inside the left one's parent
                         "2 touch-moved 1 150 90\n" // stays with the left view
                         "2 touch-ended 2 150 10\n"
                         "3 touch-ended 1 150 90\n"
                         "3 touch-moved 7 1 1\n"    // never began: dropped
                         "4 touch-began 3 500 500\n" // outside the window
                         "4 touch-cancelled 3 1 1\n";
    std::vector<DriverEvent> events;
    std::string error;
    ASSERT_TRUE(ParseDriverEventScript(script, events, error)) << error;

    // The two views share the window at x = 100, and each covers its full height. The move to x =
    // 150 is therefore over the right view, but the touch began at x = 10 and stays with the left
    // one.
    Window window(Rect{0, 0, 200, 100});
    TouchRecordingView left(Rect{0, 0, 100, 100});
    TouchRecordingView right(Rect{100, 0, 100, 100});
    window.AddSubview(&left);
    window.AddSubview(&right);
    window.MakeKeyAndVisible();

    PlayEvents(events, 4);
    // Touch 1 begins, moves and ends in frames 1 to 3. Touch 7 never began and touch 3 began
    // outside the window, so neither leaves a trace in either view.
    EXPECT_EQ(left.seen, "b1 m1 e1 ");
    EXPECT_EQ(right.seen, "b2 e2 ");
}

TEST(HeadlessTouches, BadTouchLinesAreRefused)
{
    // Each line breaks one rule of its event: too few or too many values, text or nan where a
    // number is needed, a fraction for the tap count, an unknown option or type, or a value out of
    // range. A screen is written as width x height @ scale with nothing after it, so "10x10" and
    // "10x10@2x" both fail.
    const char* bad[] = {"1 touch-began\n",
                         "1 touch-began 1 2\n",
                         "1 touch-moved x 1 2\n",
                         "1 touch-ended 1 2 3 4\n",
                         "1 touch-began 1 2 3 force=x\n",
                         "1 touch-began 1 2 3 type=pen\n",
                         "1 touch-began 1 2 3 size=2\n",
                         "1 touch-began 1 2 3 taps=1.5\n",
                         "1 acceleration 1 2\n",
                         "1 acceleration 1 2 3 4\n",
                         "1 heading 1 2 3\n",
                         "1 location 1\n",
                         "1 location 1 nan\n",
                         "1 rotate\n",
                         "1 rotate 5\n",
                         "1 rotate 3 4\n",
                         "1 audio-route\n",
                         "1 audio-route 9\n",
                         "1 audio-route 2 2\n",
                         "1 connect-screen\n",
                         "1 connect-screen 10x10\n",
                         "1 connect-screen 0x10@1\n",
                         "1 connect-screen 10x10@2x\n"};
    for (const char* line : bad)
    {
        // Fresh for each line, so the check below shows that a refused script hands out no events.
        std::vector<DriverEvent> events;
        std::string error;
        EXPECT_FALSE(ParseDriverEventScript(line, events, error)) << line;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
        EXPECT_TRUE(events.empty());
    }
}

namespace
{
// Keeps the last touch it saw and the event's touches at that moment.
class TouchDetailView : public View
{
public:
    // The view keeps a reference to the window, so the window must be declared first and destroyed
    // last.
    explicit TouchDetailView(const Rect& frame, Window& window) : View(frame), m_Window(window) {}
    void TouchesBegan(const std::vector<Touch>& t) override { Keep(t); }
    void TouchesMoved(const std::vector<Touch>& t) override { Keep(t); }
    void TouchesEnded(const std::vector<Touch>& t) override { Keep(t); }
    Touch last;
    std::vector<int64_t> eventTouches;

private:
    void Keep(const std::vector<Touch>& touches)
    {
        // Needs at least one touch in the list, as back() on an empty vector is undefined.
        last = touches.back();
        eventTouches.clear();
        // Has to be read during the call, because the window's list is empty again once the event
        // has been delivered.
        for (const Touch& touch : m_Window.EventTouches())
            eventTouches.push_back(touch.id);
    }
    Window& m_Window;
};
} // namespace

TEST(HeadlessTouches, TouchesCarryTheirDetailsAndPreviousLocation)
{
    // The numbers are sums of powers of two, such as 2.5 and 30.25, so a double holds them exactly
    // and EXPECT_EQ can compare them.
    const char* script = "1 touch-began 1 30 20 force=2.5 max-force=6 radius=4 radius-tolerance=1 type=stylus "
                         "altitude=0.5 azimuth=1.25 taps=2 precise-x=30.25\n"
                         "1 touch-began 2 40 20\n"
                         "2 touch-moved 1 35 25\n"
                         "3 touch-ended 2 40 20\n";
    std::vector<DriverEvent> events;
    std::string error;
    ASSERT_TRUE(ParseDriverEventScript(script, events, error)) << error;
    const Touch& first = events[0].touch;
    EXPECT_EQ(first.force, 2.5);
    EXPECT_EQ(first.maximumPossibleForce, 6.0);
    EXPECT_EQ(first.majorRadius, 4.0);
    EXPECT_EQ(first.majorRadiusTolerance, 1.0);
    EXPECT_EQ(first.type, kTouchStylus);
    EXPECT_EQ(first.altitudeAngle, 0.5);
    EXPECT_EQ(first.azimuthAngle, 1.25);
    EXPECT_EQ(first.tapCount, 2);
    EXPECT_EQ(first.preciseX, 30.25);
    // The script gives precise-x only; the missing precise y takes the touch's own y, 20.
    EXPECT_EQ(first.preciseY, 20.0);

    Window window(Rect{0, 0, 200, 100});
    TouchDetailView view(Rect{20, 10, 100, 50}, window);
    window.AddSubview(&view);
    window.MakeKeyAndVisible();
    // Sent straight to the window, so the frame numbers in the script play no part here.
    window.SendTouch(events[0].touch);
    EXPECT_EQ(view.last.view, &view);
    double x, y;
    // The view's origin is (20, 10), so the precise point (30.25, 20) becomes (10.25, 10) inside
    // it.
    view.last.PreciseLocationInView(&view, x, y);
    EXPECT_EQ(x, 10.25);
    EXPECT_EQ(y, 10.0);
    window.SendTouch(events[1].touch);
    window.SendTouch(events[2].touch);
    // Touch 1 went from (30, 20) to (35, 25). Less the view's origin, the earlier x is 10 and the
    // present point is (15, 15).
    view.last.PreviousLocationInView(&view, x, y);
    EXPECT_EQ(x, 10.0);
    view.last.LocationInView(&view, x, y);
    EXPECT_EQ(x, 15.0);
    EXPECT_EQ(y, 15.0);
    // Only touch 1 moved, but the event also lists touch 2, which is still down.
    EXPECT_EQ(view.eventTouches, (std::vector<int64_t>{1, 2}));
    window.SendTouch(events[3].touch);
    EXPECT_EQ(view.eventTouches, (std::vector<int64_t>{1, 2})); // the ending touch is in its own event
    // Touch 1 has not ended, yet the list is empty: it covers the event being delivered, not the
    // touches that are down.
    EXPECT_TRUE(window.EventTouches().empty());
}

TEST(HeadlessSensors, AccelerometerSamplesRunOnTheQueueThread)
{
    OperationQueue queue;
    MotionManager manager;
    std::vector<double> seen;
    std::thread::id handlerThread;
    // The handler writes to the test's locals without a lock. That holds only because the test
    // reads them after waiting for the queue.
    manager.StartAccelerometerUpdates(&queue,
                                      [&](double x, double, double, double)
                                      {
                                          seen.push_back(x);
                                          handlerThread = std::this_thread::get_id();
                                      });
    std::vector<DriverEvent> events;
    std::string error;
    ASSERT_TRUE(ParseDriverEventScript("1 acceleration 0.5 -1 0\n1 acceleration 2 0 0\n", events, error)) << error;
    RegisterDelegateClass("SensorTestDelegate", [] { return std::make_unique<ApplicationDelegate>(); });
    Application* application = Application::Create("SensorTestDelegate", {});
    HeadlessDriver driver;
    for (DriverEvent& event : events)
        driver.QueueEvent(std::move(event));
    // Both samples belong to frame 1, so a single step hands them over, in script order.
    driver.Step(application);
    Application::Destroy();
    // The step only puts the handler calls on the queue's thread, so without this wait the checks
    // could read too early.
    queue.WaitUntilAllOperationsAreFinished();
    EXPECT_EQ(seen, (std::vector<double>{0.5, 2.0}));
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    manager.StopAccelerometerUpdates();
    // Fed after the stop, this sample must reach nobody. The second wait gives a call queued by
    // mistake time to show up before the size is checked.
    MotionManager::FeedAccelerometerSample(9, 9, 9, 1.0);
    queue.WaitUntilAllOperationsAreFinished();
    EXPECT_EQ(seen.size(), 2u);
}

TEST(HeadlessSensors, ControllerPauseHandlersLastUntilDisconnect)
{
    GameController pad;
    pad.id = 77;
    ConnectGameController(pad);
    int presses = 0;
    // Adds 1 only when the handler is given id 77, so a call with a wrong id would leave the count
    // at 0.
    SetControllerPauseHandler(77, [&presses](int64_t id) { presses += id == 77; });
    EXPECT_TRUE(HasControllerPauseHandler(77));
    PressControllerPause(77);
    PressControllerPause(78);
    EXPECT_EQ(presses, 1);
    // Disconnecting drops the handler with the controller, so the press that follows changes
    // nothing.
    DisconnectGameController(77);
    EXPECT_FALSE(HasControllerPauseHandler(77));
    PressControllerPause(77);
    EXPECT_EQ(presses, 1);
}

TEST(HeadlessTouches, AViewThatGoesAwayLosesItsTouches)
{
    Window window(Rect{0, 0, 100, 100});
    // Held by a pointer so that the view can be destroyed in the middle of a touch while the
    // window lives on.
    auto view = std::make_unique<TouchRecordingView>(Rect{0, 0, 100, 100});
    window.AddSubview(view.get());
    window.SendTouch(Touch{1, kTouchBegan, 5, 5, 1, 0.0}); // a hidden window takes no touches
    EXPECT_EQ(view->seen, "");
    window.MakeKeyAndVisible();
    window.SendTouch(Touch{1, kTouchBegan, 5, 5, 1, 0.0});
    EXPECT_EQ(view->seen, "b1 ");
    view.reset();
    window.SendTouch(Touch{1, kTouchEnded, 5, 5, 1, 0.0}); // nowhere to go, and no crash
    EXPECT_TRUE(window.Subviews().empty());
}

namespace
{
// The text handler captures nothing, so it collects what it gets in this function's static string.
std::string& TypedText()
{
    static std::string typed;
    return typed;
}
} // namespace

TEST(HeadlessInput, ScriptedTextGoesToTheTextHandler)
{
    std::vector<DriverEvent> events;
    std::string error;
    // Text is the rest of the line, taken as UTF-8: the second line holds one letter made of two
    // bytes.
    ASSERT_TRUE(ParseDriverEventScript("1 text dear  reader\n2 text \xc3\xa9\n", events, error)) << error;
    HeadlessDriver::InstallVirtualClock();
    RegisterDelegateClass("TextTestDelegate", [] { return std::make_unique<ApplicationDelegate>(); });
    Application* application = Application::Create("TextTestDelegate", {});
    ASSERT_NE(application, nullptr);
    HeadlessDriver driver;
    for (DriverEvent& event : events)
        driver.QueueEvent(std::move(event));
    driver.Step(application); // no handler yet: dropped
    // The brackets show where one call ends and the next begins. The result is a single pair, so
    // both bytes of the letter came together, and the text dropped in frame 1 was not kept for
    // later.
    SetTextInputHandler([](const std::string& text) { TypedText() += "[" + text + "]"; });
    driver.Step(application);
    SetTextInputHandler(nullptr);
    Application::Destroy();
    EXPECT_EQ(TypedText(), "[\xc3\xa9]");
}

namespace
{
std::string& PressedKeys()
{
    static std::string pressed;
    return pressed;
}
} // namespace

// Key events name the key with the rest of the line (names may hold spaces)
// and reach the key handler in script order, down and up.
TEST(HeadlessInput, ScriptedKeysGoToTheKeyHandler)
{
    std::vector<DriverEvent> events;
    std::string error;
    // The spaces after "left shift" are cut off, but the one inside the name stays.
    ASSERT_TRUE(ParseDriverEventScript("1 key-down space\n1 key-down left shift  \n2 key-up space\n", events, error))
        << error;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].kind, DriverEventKind::Key);
    // A key event carries the name of its key in the url field.
    EXPECT_EQ(events[1].url, "left shift");
    // A name made of spaces alone counts as missing. These lines also have no newline at the end,
    // which the parser accepts.
    for (const char* bad : {"2 key-down", "2 key-up   "})
    {
        std::vector<DriverEvent> none;
        EXPECT_FALSE(ParseDriverEventScript(bad, none, error)) << bad;
        EXPECT_NE(error.find("needs a key name"), std::string::npos) << error;
    }

    HeadlessDriver::InstallVirtualClock();
    RegisterDelegateClass("KeyTestDelegate", [] { return std::make_unique<ApplicationDelegate>(); });
    Application* application = Application::Create("KeyTestDelegate", {});
    ASSERT_NE(application, nullptr);
    HeadlessDriver driver;
    for (DriverEvent& event : events)
        driver.QueueEvent(std::move(event));
    // Set before the first step, as keys delivered without a handler are lost.
    SetKeyInputHandler([](const std::string& name, bool down) { PressedKeys() += (down ? "+" : "-") + name + ";"; });
    driver.Step(application);
    driver.Step(application);
    SetKeyInputHandler(nullptr);
    DeliverKeyInput("space", true); // no handler: dropped
    Application::Destroy();
    EXPECT_EQ(PressedKeys(), "+space;+left shift;-space;");
}

namespace
{
std::string& SeenInput()
{
    static std::string seen;
    return seen;
}
} // namespace

// Keys by code and the mouse's lines reach their handlers; a code outside
// the engine's, a bad button and a wrong count of numbers are refused with
// the line's number.
TEST(HeadlessInput, KeyCodesAndTheMouseGoToTheirHandlers)
{
    std::vector<DriverEvent> events;
    std::string error;
    // The word after key-down decides the kind: the number 275 makes a KeyCode event, the name "a"
    // a Key event, each with its own handler.
    ASSERT_TRUE(ParseDriverEventScript("1 key-down 275\n1 mouse-down 1 10 20.5\n1 mouse-move 3 4\n2 wheel -1.5\n"
                                       "2 mouse-up 1 11 21\n2 key-up 275\n2 key-down a\n",
                                       events, error))
        << error;
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].kind, DriverEventKind::KeyCode);
    EXPECT_EQ(events[6].kind, DriverEventKind::Key);
    const struct
    {
        const char* line;
        const char* reason;
    } bad[] = {
        {"3 key-down 570", "line 2: key-down needs a key code from 0 to 569, not 570"},
        {"3 key-up 600", "line 2: key-up needs a key code from 0 to 569, not 600"},
        {"3 mouse-down 7 1 1", "line 2: mouse-down needs a button from 0 to 6"},
        {"3 mouse-down 1.5 1 1", "needs a button from 0 to 6"},
        {"3 mouse-up 1 1", "line 2: mouse-up needs a button and a position"},
        {"3 mouse-move 1", "line 2: mouse-move needs a position"},
        {"3 wheel", "line 2: wheel needs one number"},
        {"3 wheel 1 2", "line 2: wheel needs one number"},
        {"3 wheel nan", "line 2: wheel needs one number"},
        {"3 mouse-press 1 1 1", "line 2: unknown event \"mouse-press\""},
    };
    for (const auto& b : bad)
    {
        std::vector<DriverEvent> none;
        EXPECT_FALSE(ParseDriverEventScript(std::string("# first\n") + b.line, none, error)) << b.line;
        EXPECT_NE(error.find(b.reason), std::string::npos) << b.line << ": " << error;
    }

    SeenInput().clear();
    SetKeyCodeInputHandler([](int32_t code, bool down) { SeenInput() += (down ? "+" : "-") + std::to_string(code) + ";"; });
    SetMouseInputHandler(
        [](const MouseInput& m)
        {
            char line[96];
            // %g prints 10 without decimals and 20.5 with one. The number after m is the kind's
            // enum value: 0 for down, 1 for up, 2 for move and 3 for wheel.
            std::snprintf(line, sizeof line, "m%d b%d %g,%g w%g;", static_cast<int>(m.kind), m.button, m.x, m.y, m.wheel);
            SeenInput() += line;
        });
    // Delivered one by one without a driver, so frame numbers do not matter and the order is the
    // script's. The named key is passed over, as this test sets no handler for names.
    for (const DriverEvent& event : events)
        if (event.kind != DriverEventKind::Key)
            EXPECT_TRUE(HeadlessDriver::DeliverInputEvent(event));
    DriverEvent quit;
    // Quit is not input, so the function returns false and leaves it to the caller.
    quit.kind = DriverEventKind::Quit;
    EXPECT_FALSE(HeadlessDriver::DeliverInputEvent(quit));
    SetKeyCodeInputHandler(nullptr);
    SetMouseInputHandler(nullptr);
    DeliverKeyCodeInput(275, true); // no handler: dropped
    // The wheel entry shows button 0 and position 0,0 because its line gives neither.
    EXPECT_EQ(SeenInput(), "+275;m0 b1 10,20.5 w0;m2 b0 3,4 w0;m3 b0 0,0 w-1.5;m1 b1 11,21 w0;-275;");
}

TEST(HeadlessInput, ControllersComeAndGoWithNotifications)
{
    std::vector<std::string> seen;
    auto record = [&](const Notification& n) { seen.push_back(n.name + " " + std::to_string(n.userInfo.IntegerValue())); };
    // The observers refer to the local list, so both must be removed before the test returns.
    const uint64_t on = NotificationCenter::Default().AddObserver(kControllerDidConnectNotification, record);
    const uint64_t off = NotificationCenter::Default().AddObserver(kControllerDidDisconnectNotification, record);
    GameController pad;
    pad.id = 7;
    pad.name = "Pad";
    ConnectGameController(pad);
    pad.buttons[GameController::kButtonA] = true;
    // The same id replaces the stored state, so button A now reads as pressed, and no second
    // connect notification is sent.
    ConnectGameController(pad); // an update, not a second controller
    GameController other;
    other.id = 9;
    ConnectGameController(other);
    ASSERT_EQ(GameControllers().size(), 2u);
    ASSERT_NE(FindGameController(7), nullptr);
    EXPECT_TRUE(FindGameController(7)->buttons[GameController::kButtonA]);
    DisconnectGameController(7);
    DisconnectGameController(7); // already gone
    EXPECT_EQ(FindGameController(7), nullptr);
    EXPECT_EQ(GameControllers().size(), 1u);
    NotificationCenter::Default().RemoveObserver(on);
    NotificationCenter::Default().RemoveObserver(off);
    // Three entries from five calls: neither the update nor the second disconnect is announced.
    EXPECT_EQ(seen, (std::vector<std::string>{"GCControllerDidConnectNotification 7",
                                              "GCControllerDidConnectNotification 9",
                                              "GCControllerDidDisconnectNotification 7"}));
}

TEST(HeadlessScreens, ScriptedScreensAndRotationsAreReadAndDelivered)
{
    std::vector<DriverEvent> events;
    std::string error;
    ASSERT_TRUE(ParseDriverEventScript("0 connect-screen 960x540@2\n1 disconnect-screen\n2 disconnect-screen\n"
                                       "3 rotate 3\n3 audio-route 2\n",
                                       events, error))
        << error;
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3].kind, DriverEventKind::Rotate);
    EXPECT_EQ(events[3].values[0], 3.0);

    std::vector<std::string> seen;
    auto record = [&](const Notification& n)
    {
        const Screen* screen = static_cast<const Screen*>(n.object);
        // The number of screens is taken while the notification runs, to show whether the list
        // changes before or after the observers are told.
        seen.push_back(n.name + " " + std::to_string(static_cast<int>(screen->width)) + " " +
                       std::to_string(Screens().size()));
    };
    const uint64_t on = NotificationCenter::Default().AddObserver(kScreenDidConnectNotification, record);
    const uint64_t off = NotificationCenter::Default().AddObserver(kScreenDidDisconnectNotification, record);
    const uint64_t route = NotificationCenter::Default().AddObserver(
        kAudioSessionRouteChangeNotification, [&](const Notification& n)
        { seen.push_back(n.name + " " + std::to_string(n.userInfo.Find("AVAudioSessionRouteChangeReasonKey")->IntegerValue())); });
    // Read before the events run, so the checks hold however many screens there are already.
    const size_t screens = Screens().size();
    // The rotate event changes the device for the whole process, so the old value is kept and set
    // again at the end.
    const int deviceOrientation = Device::Current().Orientation();
    PlayEvents(events, 4);
    NotificationCenter::Default().RemoveObserver(on);
    NotificationCenter::Default().RemoveObserver(off);
    NotificationCenter::Default().RemoveObserver(route);
    // The second disconnect finds only the main screen and leaves it.
    EXPECT_EQ(seen, (std::vector<std::string>{"UIScreenDidConnectNotification 960 " + std::to_string(screens + 1),
                                              "UIScreenDidDisconnectNotification 960 " + std::to_string(screens + 1),
                                              "AVAudioSessionRouteChangeNotification 2"}));
    EXPECT_EQ(Screens().size(), screens);
    // Without a root controller nothing rotates but the device (landscape right is the device's landscape left).
    EXPECT_EQ(Device::Current().Orientation(), 4);
    Device::Current().SetOrientation(deviceOrientation);
}
