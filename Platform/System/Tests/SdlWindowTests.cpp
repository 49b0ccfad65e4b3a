// The window driver on a virtual X server, with real X input: the window
// shows the newest presented frame pixel for pixel, the left mouse button
// pressed, dragged and released over it is one finger's touches at the
// pointer's window points, delivered to the key window as an event script's
// touches are, and a close request from the window manager ends the run with
// status 0.
#if KAVEL_SDL2
#include "Platform/System/Application.h"
#include "Platform/System/Device.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/PresentedFrames.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/SdlDriver.h"
#include "Platform/System/View.h"
#include "TestSupport/VirtualDisplay.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Every key the game reads has its engine code; other keys pass nothing.
TEST(SdlWindow, KeyTableGivesTheEngineCodesOfTheGamesKeys)
{
    const struct
    {
        SDL_Keycode sdl;
        int32_t code;
    } keys[] = {
        {SDLK_UP, 273},     {SDLK_DOWN, 274},   {SDLK_RIGHT, 275}, {SDLK_LEFT, 276},       {SDLK_RETURN, 13},
        {SDLK_KP_ENTER, 271}, {SDLK_ESCAPE, 27}, {SDLK_BACKQUOTE, 96}, {SDLK_1, 49},       {SDLK_6, 54},
        {SDLK_0, 48},       {SDLK_a, 97},       {SDLK_z, 122},     {SDLK_m, 109},         {SDLK_LSHIFT, 304},
        {SDLK_RSHIFT, 303}, {SDLK_LCTRL, 306},  {SDLK_RCTRL, 305}, {SDLK_LALT, 308},      {SDLK_RALT, 307},
        {SDLK_F1, 0},       {SDLK_SPACE, 0},    {SDLK_TAB, 0},     {SDLK_CAPSLOCK, 0},
    };
    for (const auto& k : keys)
        EXPECT_EQ(sys::EngineKeyCodeOfSdlKey(k.sdl), k.code) << SDL_GetKeyName(k.sdl);
}

namespace
{
struct SdlSeenTouch
{
    sys::TouchPhase phase;
    int64_t id;
    double x;
    double y;
    int32_t taps;

    bool operator==(const SdlSeenTouch&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SdlSeenTouch& t)
{
    return out << "{phase " << t.phase << ", finger " << t.id << ", " << t.x << ", " << t.y << ", taps " << t.taps << "}";
}

std::vector<SdlSeenTouch>& SdlSeenTouches()
{
    static std::vector<SdlSeenTouch> seen;
    return seen;
}

class SdlTouchView : public sys::View
{
public:
    using sys::View::View;
    void TouchesBegan(const std::vector<sys::Touch>& touches) override { Record(touches); }
    void TouchesMoved(const std::vector<sys::Touch>& touches) override { Record(touches); }
    void TouchesEnded(const std::vector<sys::Touch>& touches) override { Record(touches); }
    void TouchesCancelled(const std::vector<sys::Touch>& touches) override { Record(touches); }

private:
    void Record(const std::vector<sys::Touch>& touches)
    {
        for (const sys::Touch& t : touches)
            SdlSeenTouches().push_back({t.phase, t.id, t.x, t.y, t.tapCount});
    }
};

// A full-screen window with one view that records its touches, made at the
// first launch as the shell makes its own.
class SdlWindowedDelegate : public sys::ApplicationDelegate
{
public:
    bool DidFinishLaunching(const sys::PlistValue&) override
    {
        if (m_Window == nullptr)
        {
            const sys::Screen& screen = sys::MainScreen();
            const sys::Rect bounds{0, 0, screen.width, screen.height};
            m_Window = std::make_unique<sys::Window>(bounds);
            m_View = std::make_unique<SdlTouchView>(bounds);
            m_Window->AddSubview(m_View.get());
            m_Window->MakeKeyAndVisible();
        }
        return true;
    }

private:
    std::unique_ptr<sys::Window> m_Window;
    std::unique_ptr<SdlTouchView> m_View;
};

// The process's DISPLAY names the virtual server while the test runs.
class SdlDisplaySetting
{
public:
    explicit SdlDisplaySetting(const std::string& name)
    {
        if (const char* old = std::getenv("DISPLAY"))
            m_Old = old, m_HadOld = true;
        setenv("DISPLAY", name.c_str(), 1);
    }
    ~SdlDisplaySetting()
    {
        if (m_HadOld)
            setenv("DISPLAY", m_Old.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    std::string m_Old;
    bool m_HadOld = false;
};

unsigned long WaitForSdlWindow(const std::string& display)
{
    for (int i = 0; i < 500; ++i)
    {
        if (const unsigned long window = testsupport::FindWindowTitled(display, "Kavel"))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
} // namespace

TEST(SdlWindow, ShowsTheNewestFrameTurnsTheMouseIntoTouchesAndEndsWhenClosed)
{
    testsupport::VirtualDisplay display;
    std::string error;
    ASSERT_TRUE(display.Start(800, 600, error)) << error;
    const SdlDisplaySetting setting(display.Name());
    sys::RunLoop::Main().Reset();
    sys::HeadlessDriver::InstallVirtualClock();
    sys::ConfigurePresentedFrames(1, "");
    sys::ClearPresentedFrames();
    SdlSeenTouches().clear();
    sys::RegisterDelegateClass("SdlWindowedDelegate", [] { return std::unique_ptr<sys::ApplicationDelegate>(new SdlWindowedDelegate); });
    sys::Application* application = sys::Application::Create("SdlWindowedDelegate", {"player"});
    ASSERT_NE(application, nullptr);

    sys::HeadlessDriver driver;
    ASSERT_TRUE(sys::AttachSdlWindow(driver));
    const unsigned long window = WaitForSdlWindow(display.Name());
    ASSERT_NE(window, 0u);

    // A frame of the window's size, its corners told apart, with an alpha
    // the window must not show.
    const sys::Screen& screen = sys::MainScreen();
    const int width = static_cast<int>(screen.width), height = static_cast<int>(screen.height);
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = right ? 230 : 20;
            p[1] = bottom ? 200 : 40;
            p[2] = static_cast<uint8_t>(x % 256);
            p[3] = 7;
        }
    }
    ASSERT_TRUE(sys::PresentFrame(width, height, frame.data(), static_cast<size_t>(width) * 4));

    using Step = testsupport::PointerStep;
    ASSERT_TRUE(testsupport::SendPointerSteps(display.Name(), window,
                                              {{Step::kMove, 40, 50},
                                               {Step::kPressLeft},
                                               {Step::kMove, 60, 70},
                                               {Step::kMove, 90, 30},
                                               {Step::kReleaseLeft},
                                               {Step::kMove, 120, 120},
                                               {Step::kMove, 300, 200},
                                               {Step::kPressLeft},
                                               {Step::kReleaseLeft},
                                               {Step::kPressLeft},
                                               {Step::kReleaseLeft}},
                                              error))
        << error;
    // The run's summary line goes to standard output.
    testing::internal::CaptureStdout();
    const int status = driver.Run(*application, 60);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);

    int shownWidth = 0, shownHeight = 0;
    std::vector<uint8_t> shown;
    ASSERT_TRUE(testsupport::ReadWindowPixels(display.Name(), window, shownWidth, shownHeight, shown, error)) << error;
    for (size_t alpha = 3; alpha < frame.size(); alpha += 4)
        frame[alpha] = 255;
    EXPECT_EQ(shownWidth, width);
    EXPECT_EQ(shownHeight, height);
    EXPECT_TRUE(shown == frame) << "the window does not show the presented frame";

    // The mouse is one finger of its own, moved only while the button is
    // held; a double click far from the drag is a second tap.
    EXPECT_EQ(SdlSeenTouches(), (std::vector<SdlSeenTouch>{{sys::kTouchBegan, -1, 40, 50, 1},
                                                           {sys::kTouchMoved, -1, 60, 70, 1},
                                                           {sys::kTouchMoved, -1, 90, 30, 1},
                                                           {sys::kTouchEnded, -1, 90, 30, 1},
                                                           {sys::kTouchBegan, -1, 300, 200, 1},
                                                           {sys::kTouchEnded, -1, 300, 200, 1},
                                                           {sys::kTouchBegan, -1, 300, 200, 2},
                                                           {sys::kTouchEnded, -1, 300, 200, 2}}));

    // Closed, the window ends the run at once, however many frames were asked for.
    ASSERT_TRUE(testsupport::RequestWindowClose(display.Name(), window, error)) << error;
    const int before = driver.Frame();
    testing::internal::CaptureStdout();
    const int closedStatus = driver.Run(*application, before + 600);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(closedStatus, 0);
    EXPECT_LT(driver.Frame(), before + 600);

    sys::DetachSdlWindow();
    sys::Application::Destroy();
    sys::ClearPresentedFrames();
    sys::RunLoop::Main().Reset();
    sys::RunLoop::Main().SetTimeSource(nullptr);
}
#endif
