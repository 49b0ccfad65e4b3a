#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A driver of the player that acts only through input, as a user would: the
// shell calls it before every frame of a run with -kavel-autopilot. It holds
// an ordered list of rules, each a condition and an action; the first rule
// whose condition holds acts, once per frame. Each game feature that brings
// what a rule reads adds its rule. Main thread only.
namespace kvauto
{
// What the autopilot acts through. The shell posts input through the entry
// points the event script uses; the other calls are the shell's own.
class AutopilotHost
{
public:
    virtual ~AutopilotHost() = default;
    // An engine key code (0-569) down or up.
    virtual void Key(int32_t code, bool down) = 0;
    // A mouse button (0-6) down or up at a window point from the top left.
    virtual void MouseButton(int32_t button, bool down, double x, double y) = 0;
    // A finger's touch at a window point: phase 0 began, 1 moved, 3 ended, 4 cancelled.
    virtual void Touch(int32_t phase, int64_t finger, double x, double y) = 0;
    // Asks for the frame presented next as the PNG file name in the sandbox's
    // Documents folder, as -kavel-screenshot does.
    virtual void RequestScreenshot(const std::string& fileName) = 0;
    // A line on standard output.
    virtual void Print(const std::string& line) = 0;
    // Ends the run through the application's quit with that exit status.
    virtual void EndRun(int status) = 0;
};

// One call: the driver's frame number (from 1), the game years the run was
// asked to play and the host.
struct AutopilotFrame
{
    int64_t frame = 0;
    int years = 0;
    AutopilotHost& host;
};

struct AutopilotRule
{
    std::string name;
    std::function<bool(const AutopilotFrame&)> condition;
    std::function<void(AutopilotFrame&)> action;
};

// The rules, in the order they are tried.
std::vector<AutopilotRule>& AutopilotRules();
void AddAutopilotRule(AutopilotRule rule);

// Tries the rules in order and lets the first whose condition holds act.
// Returns its name, or empty when none acted.
std::string RunAutopilot(int64_t frame, int years, AutopilotHost& host);
} // namespace kvauto
