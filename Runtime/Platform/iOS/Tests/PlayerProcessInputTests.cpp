// The player process on the headless driver's event scripts: a script's
// quit ends the process after its pass, keys and the key axis reach the
// scripts frame by frame, and a finger on the engine's view reaches them as a
// touch and as the emulated mouse. The probe behaviours print what the
// scripting API shows them, one line per frame.
#include "Runtime/Platform/iOS/Tests/PlayerProcess.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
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
    // Runs the probe player on data whose root object holds the behaviour,
    // with the event script, for at most `frames` frames on a 128 x 128
    // pixel screen of one pixel per point. Returns the exit status (-1 when
    // the process did not exit) and keeps the output in m_Output.
    int RunWithEvents(const std::string& behaviour, const std::string& events, int frames)
    {
        tools::DataFolderOptions options;
        options.behaviours = {{0, behaviour, "", kProbeAssembly}};
        std::string error;
        EXPECT_TRUE(tools::WriteDataFolder(m_Bundle + "/Data", options, error)) << error;
        const std::string script = m_Root + "/events.txt";
        std::ofstream(script) << events;
        const std::string log = m_Root + "/player.log";
        const std::string sandbox = m_Root + "/process-sandbox";
        const std::string frameCount = std::to_string(frames);
        std::vector<const char*> arguments = {KAVEL_PROBE_PLAYER_PROGRAM,
                                              "-kavel-bundle",
                                              m_Bundle.c_str(),
                                              "-kavel-sandbox",
                                              sandbox.c_str(),
                                              "-kavel-frames",
                                              frameCount.c_str(),
                                              "-kavel-events",
                                              script.c_str(),
                                              "-kavel-screen",
                                              "128x128",
                                              "-kavel-scale",
                                              "1",
                                              nullptr};
        const pid_t pid =
            StartPlayerProcess(arguments, log, {"LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"}, error);
        EXPECT_NE(pid, -1) << error;
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        m_Output = text.str();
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

    std::string m_Output;
};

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
    ASSERT_EQ(RunWithEvents("KeyProbe", events, 70), 0) << m_Output;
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
    // Window points are pixels here; the touch's position counts from the
    // bottom left, its raw position from the top left.
    const std::string events = "10 touch-began 1 32 48\n"
                               "14 touch-moved 1 64 16\n"
                               "18 touch-ended 1 64 16\n";
    ASSERT_EQ(RunWithEvents("TouchProbe", events, 30), 0) << m_Output;
    std::vector<std::string> rows;
    for (const std::string& line : Lines("touch-probe frame "))
        rows.push_back(line.substr(line.find(' ') + 1));

    // What a script sees in the passes from the first touch on, in order; a
    // pass with the finger resting (stationary, no movement) may come
    // between the events, once or more, as the display link paces the passes.
    // The emulated mouse follows the finger: button 0 goes down with it and
    // up when it lifts, and "Mouse X" reads the movement (0.1 a pixel). The
    // display list names the main screen's native display throughout.
    const std::string began = "count 1 touch 0 phase 0 at 32 80 raw 32 48 delta 0 0 mouse 32 80 mouse-x 3.2 "
                              "button 1 1 0 displays 1 1";
    const std::string restingDown = "count 1 touch 0 phase 2 at 32 80 raw 32 48 delta 0 0 mouse 32 80 mouse-x 0 "
                                    "button 1 0 0 displays 1 1";
    const std::string moved = "count 1 touch 0 phase 1 at 64 112 raw 64 16 delta 32 32 mouse 64 112 mouse-x 3.2 "
                              "button 1 0 0 displays 1 1";
    const std::string restingMoved = "count 1 touch 0 phase 2 at 64 112 raw 64 16 delta 0 0 mouse 64 112 mouse-x 0 "
                                     "button 1 0 0 displays 1 1";
    const std::string ended = "count 1 touch 0 phase 3 at 64 112 raw 64 16 delta 0 0 mouse 64 112 mouse-x 0 "
                              "button 0 0 1 displays 1 1";
    const std::string lifted = "count 0 mouse 64 112 mouse-x 0 button 0 0 0 displays 1 1";
    const std::string before = "count 0 mouse 0 0 mouse-x 0 button 0 0 0 displays 1 1";

    std::vector<std::string> seen;
    for (const std::string& row : rows)
        if (row != before && row != restingDown && row != restingMoved)
            seen.push_back(row);
        else if (row != before)
            seen.push_back(row == restingDown ? "resting after began" : "resting after moved");
    // Runs of resting passes count once.
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen,
              (std::vector<std::string>{began, "resting after began", moved, "resting after moved", ended, lifted}))
        << m_Output;
    EXPECT_EQ(rows.front(), before) << m_Output;
}
