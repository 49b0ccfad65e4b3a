// The player process on the headless driver's event scripts: a script's
// quit ends the process after its pass, keys and the key axis reach the
// scripts frame by frame, and a finger on the engine's view reaches them as a
// touch and as the emulated mouse; and the same finger as a mouse drag over
// the window driver's window on a virtual X server. The probe behaviours
// print what the scripting API shows them, one line per frame.
#include "Runtime/Platform/iOS/Tests/PlayerProcess.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#if KAVEL_SDL2
#include "TestSupport/VirtualDisplay.h"
#endif

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
constexpr char kProbeAssembly[] = "PlayerProbes.dll";

class PlayerProcessInputTest : public SandboxFixture
{
protected:
    void TearDown() override
    {
        KillProcess(m_Player);
        SandboxFixture::TearDown();
    }

    // Starts the probe player (m_Player) on data whose root object holds the
    // behaviour, on a 128 x 128 pixel screen of one pixel per point, with the
    // further arguments and environment settings; its output goes to m_Log.
    void StartProbe(const std::string& behaviour, const std::vector<std::string>& more,
                    std::vector<std::string> settings)
    {
        tools::DataFolderOptions options;
        options.behaviours = {{0, behaviour, "", kProbeAssembly}};
        std::string error;
        ASSERT_TRUE(tools::WriteDataFolder(m_Bundle + "/Data", options, error)) << error;
        m_Log = m_Root + "/player.log";
        const std::string sandbox = m_Root + "/process-sandbox";
        std::vector<const char*> arguments = {KAVEL_PROBE_PLAYER_PROGRAM,
                                              "-kavel-bundle",
                                              m_Bundle.c_str(),
                                              "-kavel-sandbox",
                                              sandbox.c_str(),
                                              "-kavel-screen",
                                              "128x128",
                                              "-kavel-scale",
                                              "1"};
        for (const std::string& argument : more)
            arguments.push_back(argument.c_str());
        arguments.push_back(nullptr);
        settings.insert(settings.end(), {"LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"});
        m_Player = StartPlayerProcess(arguments, m_Log, settings, error);
        ASSERT_NE(m_Player, -1) << error;
    }

    // Runs the probe player with the event script for at most `frames`
    // frames. Returns the exit status (-1 when the process did not exit) and
    // keeps the output in m_Output.
    int RunWithEvents(const std::string& behaviour, const std::string& events, int frames)
    {
        const std::string script = m_Root + "/events.txt";
        std::ofstream(script) << events;
        StartProbe(behaviour, {"-kavel-frames", std::to_string(frames), "-kavel-events", script}, {});
        if (m_Player == -1)
            return -1;
        int status = 0;
        EXPECT_EQ(waitpid(m_Player, &status, 0), m_Player);
        m_Player = -1;
        m_Output = ReadProcessLog(m_Log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The output lines that start with the prefix, without it.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        std::istringstream in(m_Output);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line.substr(prefix.size()));
        return lines;
    }

    // The touch probe's lines without their frame numbers.
    std::vector<std::string> TouchRows() const
    {
        std::vector<std::string> rows;
        for (const std::string& line : Lines("touch-probe frame "))
            rows.push_back(line.substr(line.find(' ') + 1));
        return rows;
    }

    pid_t m_Player = -1;
    std::string m_Log;
    std::string m_Output;
};

// What the touch probe shows of one finger (or the mouse standing in for
// one) put down at (32, 48) on the 128 x 128 point view, moved to (64, 16)
// and lifted there. Window points are pixels here; the touch's position
// counts from the bottom left, its raw position from the top left. The
// emulated mouse follows the finger: button 0 goes down with it and up when
// it lifts, and "Mouse X" reads the movement (0.1 a pixel). The display
// list names the main screen's native display throughout.
namespace finger
{
const std::string kBefore = "count 0 mouse 0 0 mouse-x 0 button 0 0 0 displays 1 1";
const std::string kBegan = "count 1 touch 0 phase 0 at 32 80 raw 32 48 delta 0 0 mouse 32 80 mouse-x 3.2 "
                           "button 1 1 0 displays 1 1";
const std::string kRestingDown = "count 1 touch 0 phase 2 at 32 80 raw 32 48 delta 0 0 mouse 32 80 mouse-x 0 "
                                 "button 1 0 0 displays 1 1";
const std::string kMoved = "count 1 touch 0 phase 1 at 64 112 raw 64 16 delta 32 32 mouse 64 112 mouse-x 3.2 "
                           "button 1 0 0 displays 1 1";
const std::string kRestingMoved = "count 1 touch 0 phase 2 at 64 112 raw 64 16 delta 0 0 mouse 64 112 mouse-x 0 "
                                  "button 1 0 0 displays 1 1";
const std::string kEnded = "count 1 touch 0 phase 3 at 64 112 raw 64 16 delta 0 0 mouse 64 112 mouse-x 0 "
                           "button 0 0 1 displays 1 1";
const std::string kLifted = "count 0 mouse 64 112 mouse-x 0 button 0 0 0 displays 1 1";

// What a script sees in the passes from the finger's first event on, in
// order; a pass with the finger resting (stationary, no movement) may come
// between the events, once or more, as the display link paces the passes:
// a run of them counts once.
const std::vector<std::string> kSeen = {kBegan, "resting after began", kMoved, "resting after moved", kEnded, kLifted};

std::vector<std::string> Seen(const std::vector<std::string>& rows)
{
    std::vector<std::string> seen;
    for (const std::string& row : rows)
        if (row == kRestingDown || row == kRestingMoved)
            seen.push_back(row == kRestingDown ? "resting after began" : "resting after moved");
        else if (row != kBefore)
            seen.push_back(row);
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    return seen;
}
} // namespace finger

struct KeyReading
{
    int frame = 0;
    int space = 0, spaceDown = 0, right = 0, rightDown = 0;
    float raw = 0.0f, value = 0.0f;
};

std::vector<KeyReading> KeyReadings(const std::vector<std::string>& lines)
{
    std::vector<KeyReading> readings;
    for (const std::string& line : lines)
    {
        KeyReading r;
        std::istringstream in(line);
        std::string word;
        in >> r.frame >> word >> r.space >> r.spaceDown >> word >> r.right >> r.rightDown >> word >> r.raw >> word >>
            r.value;
        readings.push_back(r);
    }
    return readings;
}
} // namespace

TEST_F(PlayerProcessInputTest, AScriptsQuitEndsThePlayerWithStatusZeroAfterThatPass)
{
    // Without a quit the run would go on to its frame limit and print its summary.
    EXPECT_EQ(RunWithEvents("QuitOnThirdUpdate", "", 200), 0) << m_Output;
    EXPECT_EQ(Lines("quit-probe update "), (std::vector<std::string>{"1", "2", "3"})) << m_Output;
    EXPECT_EQ(m_Output.find("Run summary:"), std::string::npos) << m_Output;
}

TEST_F(PlayerProcessInputTest, AKeyIsDownInItsFirstFrameOnlyAndHeldUntilReleased)
{
    // The display link runs a pass every other driver frame (the default
    // target of 30 frames a second): space is held over several passes, then
    // "right", which drives the key axis up and lets it fall back to 0.
    const std::string events = "10 key-down space\n"
                               "18 key-up space\n"
                               "22 key-down right\n"
                               "40 key-up right\n";
    // The frames after the release leave room for a descheduled pass, whose
    // time step is capped, on a loaded machine.
    ASSERT_EQ(RunWithEvents("KeyProbe", events, 110), 0) << m_Output;
    const std::vector<KeyReading> readings = KeyReadings(Lines("key-probe frame "));
    ASSERT_GE(readings.size(), 25u) << m_Output;

    // The readings in which a key is held, and those in which it went down.
    auto held = [&](int KeyReading::*field)
    {
        std::vector<size_t> found;
        for (size_t i = 0; i < readings.size(); ++i)
            if (readings[i].*field != 0)
                found.push_back(i);
        return found;
    };
    for (auto [key, down] :
         {std::pair{&KeyReading::space, &KeyReading::spaceDown}, std::pair{&KeyReading::right, &KeyReading::rightDown}})
    {
        const std::vector<size_t> heldIn = held(key);
        ASSERT_GE(heldIn.size(), 3u) << m_Output;
        EXPECT_EQ(heldIn.back() - heldIn.front(), heldIn.size() - 1) << "held in consecutive passes";
        EXPECT_EQ(held(down), std::vector<size_t>{heldIn.front()}) << "down in the first held pass only";
    }

    // The axis: raw 1 exactly while "right" is held; the value grows in every
    // held pass, stays within (0, 1], falls once released and comes to rest at 0.
    const std::vector<size_t> right = held(&KeyReading::right);
    for (size_t i = 0; i < readings.size(); ++i)
    {
        const bool holding = i >= right.front() && i <= right.back();
        EXPECT_EQ(readings[i].raw, holding ? 1.0f : 0.0f) << "reading " << i;
        if (holding)
        {
            EXPECT_GT(readings[i].value, i == right.front() ? 0.0f : readings[i - 1].value) << "reading " << i;
            EXPECT_LE(readings[i].value, 1.0f);
        }
        else if (i < right.front())
            EXPECT_EQ(readings[i].value, 0.0f) << "reading " << i;
    }
    ASSERT_LT(right.back() + 1, readings.size());
    EXPECT_LT(readings[right.back() + 1].value, readings[right.back()].value) << "falls once released";
    EXPECT_EQ(readings.back().value, 0.0f) << "back at rest";
}

TEST_F(PlayerProcessInputTest, AFingerOnTheViewReachesScriptsAsATouchAndAsTheMouse)
{
    const std::string events = "10 touch-began 1 32 48\n"
                               "14 touch-moved 1 64 16\n"
                               "18 touch-ended 1 64 16\n";
    ASSERT_EQ(RunWithEvents("TouchProbe", events, 30), 0) << m_Output;
    const std::vector<std::string> rows = TouchRows();
    ASSERT_FALSE(rows.empty()) << m_Output;
    EXPECT_EQ(finger::Seen(rows), finger::kSeen) << m_Output;
    EXPECT_EQ(rows.front(), finger::kBefore) << m_Output;
}

#if KAVEL_SDL2
TEST_F(PlayerProcessInputTest, AMouseDragOverTheWindowReachesScriptsAsATouchAndAsTheMouse)
{
    // The window driver's window on a virtual X server, one pixel a point, so
    // window pixels are the view's points. The pointer presses, drags and
    // releases through the server's test extension, as a person's mouse
    // does; each step waits until the probe has seen the one before and a
    // resting pass after it, so the passes show every phase on its own.
    testsupport::VirtualDisplay display;
    std::string error;
    ASSERT_TRUE(display.Start(256, 256, error)) << error;
    StartProbe("TouchProbe", {"-kavel-driver", "sdl"}, {"DISPLAY=" + display.Name()});
    ASSERT_NE(m_Player, -1);

    // Generous: the sanitizer builds start the player on a loaded two-core machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    bool ended = false;
    int status = -1;
    // Reads the output so far; whether the player ended.
    auto refresh = [&]
    {
        if (!ended)
            status = PollProcessExit(m_Player, ended);
        if (ended)
            m_Player = -1;
        m_Output = ReadProcessLog(m_Log);
        return ended;
    };
    // The window maps before the engine starts; the probe prints from the
    // first pass on, with the view on the window. A player that found no
    // display runs on without a window: that ends the wait too.
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil(deadline,
                          [&]
                          {
                              if (window == 0)
                                  window = testsupport::FindWindowTitled(display.Name(), "Kavel");
                              return refresh() || RunsWithoutWindow(m_Output) || (window != 0 && !TouchRows().empty());
                          }))
        << "no window titled \"Kavel\" with the probe running:\n"
        << m_Output;
    ASSERT_FALSE(RunsWithoutWindow(m_Output)) << m_Output;
    using Step = testsupport::PointerStep;
    const std::vector<Step> steps[] = {
        {{Step::kMove, 32, 48}, {Step::kPressLeft}},
        {{Step::kMove, 64, 16}},
        {{Step::kReleaseLeft}},
    };
    for (size_t i = 0; i < std::size(steps) && !ended; ++i)
    {
        ASSERT_TRUE(testsupport::SendPointerSteps(display.Name(), window, steps[i], error)) << error;
        const size_t seen = 2 * (i + 1);
        ASSERT_TRUE(WaitUntil(deadline, [&] { return refresh() || finger::Seen(TouchRows()).size() >= seen; }))
            << "after pointer step " << i << ":\n"
            << m_Output;
    }
    ASSERT_FALSE(ended) << "the player ended with status " << status << ":\n" << m_Output;
    const std::vector<std::string> rows = TouchRows();
    EXPECT_EQ(finger::Seen(rows), finger::kSeen) << m_Output;
    EXPECT_EQ(rows.front(), finger::kBefore) << m_Output;

    // Closing the window ends the run as ever.
    ASSERT_TRUE(testsupport::RequestWindowClose(display.Name(), window, error)) << error;
    ASSERT_TRUE(WaitUntil(deadline, refresh)) << "the player kept running after its window was closed";
    EXPECT_EQ(status, 0) << m_Output;
}
#endif
