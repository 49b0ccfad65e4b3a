// The player process with the window driver on a virtual X server, as
// `scripts/run --window` starts it on a desktop: the window shows the frame
// the headless player presents for the same data (the golden the screenshot
// test checks too), read back from the X server, and a close request from
// the window manager ends the player with status 0 after its usual shutdown.
#if KAVEL_SDL2
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/Platform/iOS/Tests/PlayerProcess.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "TestSupport/VirtualDisplay.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using WindowClock = std::chrono::steady_clock;
// Generous: the sanitizer builds start the player on a loaded two-core machine.
constexpr std::chrono::seconds kWindowDeadline{180};

class WindowedPlayerTest : public SandboxFixture
{
protected:
    void TearDown() override
    {
        KillProcess(m_Player);
        SandboxFixture::TearDown();
    }
    pid_t m_Player = -1;
};
} // namespace

TEST_F(WindowedPlayerTest, TheWindowShowsTheHeadlessFrameAndClosingItEndsThePlayerWithStatusZero)
{
    tools::DataFolderOptions data;
    data.spriteScene = true;
    std::string error;
    ASSERT_TRUE(tools::WriteDataFolder(m_Bundle + "/Data", data, error)) << error;
    gfxtest::RGBAImage headless;
    ASSERT_TRUE(gfxtest::ReadPngImage(std::string(KAVEL_PLAYER_GOLDEN_FOLDER) + "/PlayerDefaultData.png", headless, error))
        << error;

    testsupport::VirtualDisplay display;
    ASSERT_TRUE(display.Start(256, 256, error)) << error;
    // One pixel a point, so the window is the frame's size; no frame limit:
    // only the window's close ends the run.
    const std::string log = m_Root + "/windowed-player.log";
    const std::string sandbox = m_Root + "/process-sandbox";
    const std::vector<const char*> arguments = {KAVEL_PLAYER_PROGRAM, "-kavel-bundle", m_Bundle.c_str(),
                                                "-kavel-sandbox", sandbox.c_str(), "-kavel-driver", "sdl",
                                                "-kavel-screen", "128x128", "-kavel-scale", "1", nullptr};
    m_Player = StartPlayerProcess(arguments, log,
                                  {"DISPLAY=" + display.Name(), "LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"},
                                  error);
    ASSERT_NE(m_Player, -1) << error;

    // The window appears before the engine starts and shows its first frame
    // a little later: read it back until it shows the headless frame.
    unsigned long window = 0;
    gfxtest::RGBAImage shown;
    bool matched = false;
    bool ended = false;
    int status = -1;
    WaitUntil(WindowClock::now() + kWindowDeadline,
              [&]
              {
                  status = PollProcessExit(m_Player, ended);
                  if (ended || RunsWithoutWindow(ReadProcessLog(log)))
                      return true;
                  if (window == 0)
                      window = testsupport::FindWindowTitled(display.Name(), "Kavel");
                  matched = window != 0 &&
                            testsupport::ReadWindowPixels(display.Name(), window, shown.width, shown.height,
                                                          shown.pixels, error) &&
                            shown.width == headless.width && shown.height == headless.height &&
                            gfxtest::ImagesMatch(shown, headless);
                  return matched;
              });
    if (ended)
    {
        m_Player = -1;
        FAIL() << "the player ended with status " << status << " before its window showed the frame:\n"
               << ReadProcessLog(log);
    }
    ASSERT_FALSE(RunsWithoutWindow(ReadProcessLog(log))) << ReadProcessLog(log);
    ASSERT_NE(window, 0u) << "no window titled \"Kavel\"; log in " << log;
    ASSERT_TRUE(matched) << gfxtest::ImagesMatch(shown, headless).message() << "; log in " << log;

    ASSERT_TRUE(testsupport::RequestWindowClose(display.Name(), window, error)) << error;
    ASSERT_TRUE(WaitUntil(WindowClock::now() + kWindowDeadline,
                          [&]
                          {
                              status = PollProcessExit(m_Player, ended);
                              return ended;
                          }))
        << "the player kept running after its window was closed";
    m_Player = -1;
    const std::string printed = ReadProcessLog(log);
    EXPECT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("-> applicationWillTerminate()"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Run summary: "), std::string::npos) << printed;
}
#endif
