#pragma once

#include <cstdint>

namespace sys
{
struct DriverOptions;
}
namespace kvauto
{
class AutopilotHost;
}

// What the shell does with the options that reach past the platform layer:
// the screenshot frame, the random seed (before the first scene loads), the
// scripts' local date and the autopilot.
void ApplyShellOptions(const sys::DriverOptions& options);

// -kavel-autopilot: the years to play, or -1 to run without the autopilot.
void SetCommandLineAutopilot(int years);
// Before the player frame of driver frame `frame`: the autopilot's rules act
// through the shell's input. Nothing without -kavel-autopilot; true when a
// rule acted.
bool RunCommandLineAutopilot(int64_t frame);
// The host the shell runs the autopilot with: input goes in as the event
// script's does, lines go to standard output, a run's end quits.
kvauto::AutopilotHost& ShellAutopilotHost();

// The status the process exits with when the application quits (0 by default).
void SetApplicationExitStatus(int status);
int ApplicationExitStatus();
