/*
 * Carries the command-line options into the engine and runs the autopilot. ApplyShellOptions hands
 * each option to its owner and keeps the autopilot's years here; RunCommandLineAutopilot then
 * checks them every frame and lets the rules act through ShellHost. The host turns their actions
 * into driver events, and ends a run by storing the exit status and asking for a quit.
 */
#include "Classes/ShellOptions.h"

#include "Classes/KavelAppController.h"
#include "Game/Autopilot/Autopilot.h"
#include "Game/Autopilot/GameRules.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/System/DriverOptions.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/Input.h"
#include "Runtime/Core/Math/GlobalRandom.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"

#include <cstdio>

namespace
{
// Negative means off. Zero counts as on: the rules are added and run with 0 years.
int g_AutopilotYears = -1;
int g_ExitStatus = 0;

// Input goes in as the event script's does, so that a rule and a script
// line reach the engine alike.
class ShellHost final : public kvauto::AutopilotHost
{
public:
    void Key(int32_t code, bool down) override
    {
        // Key(13, true) becomes a KeyCode event with values {1.0, 13}; the state goes first and
        // the code second.
        sys::DriverEvent event;
        event.kind = sys::DriverEventKind::KeyCode;
        event.values[0] = down ? 1.0 : 0.0;
        event.values[1] = code;
        sys::HeadlessDriver::DeliverInputEvent(event);
    }
    void MouseButton(int32_t button, bool down, double x, double y) override
    {
        sys::DriverEvent event;
        event.kind = sys::DriverEventKind::Mouse;
        // The button event carries its kind as a number in values[0], so the enum passes through
        // int to reach double.
        event.values[0] = static_cast<double>(static_cast<int>(down ? sys::MouseInputKind::kButtonDown
                                                                    : sys::MouseInputKind::kButtonUp));
        event.values[1] = button;
        event.touch.x = x;
        event.touch.y = y;
        sys::HeadlessDriver::DeliverInputEvent(event);
    }
    void Touch(int32_t phase, int64_t finger, double x, double y) override
    {
        sys::DriverEvent event;
        event.kind = sys::DriverEventKind::Touch;
        event.touch.phase = static_cast<sys::TouchPhase>(phase);
        event.touch.id = finger;
        event.touch.x = x;
        event.touch.y = y;
        sys::HeadlessDriver::DeliverInputEvent(event);
    }
    void RequestScreenshot(const std::string& fileName) override { KavelRequestScreenshot(fileName.c_str(), 0); }
    void Print(const std::string& line) override
    {
        std::printf("%s\n", line.c_str());
        // Flushed per line, so that a reader on a pipe sees it at once and nothing is lost if the
        // process ends abruptly.
        std::fflush(stdout);
    }
    void EndRun(int status) override
    {
        // Stored before the quit is asked for, because SetShouldQuit carries no status. Only the
        // fallback without an input manager passes it along directly.
        SetApplicationExitStatus(status);
        // The application's quit, as a script's Application.Quit asks for it.
        if (InputManager* input = GetInputManagerPtr())
            input->SetShouldQuit(true);
        else
            sys::HeadlessDriver::RequestQuit(status);
    }
};
} // namespace

void ApplyShellOptions(const sys::DriverOptions& options)
{
    SetCommandLineScreenshot(options.screenshotFrame, options.screenshotName);
    // A separate flag marks the seed as given, so 0 is a usable seed; for the date below, year 0
    // means none was given.
    if (options.hasRandomSeed)
        SeedRandomState(GetGlobalRandom(), options.randomSeed);
    if (options.dateYear != 0)
        srt::DateTime::SetFixedLocalDate(options.dateYear, options.dateMonth, options.dateDay);
    SetCommandLineAutopilot(options.autopilotYears);
    // The game's rules come after any a caller listed first.
    if (options.autopilotYears >= 0)
        kvauto::AddGameAutopilotRules();
}

void SetCommandLineAutopilot(int years)
{
    g_AutopilotYears = years;
}

bool RunCommandLineAutopilot(int64_t frame)
{
    // Leaves before the host is created or any rule runs. Past this point, an empty result from
    // RunAutopilot means that no rule acted.
    if (g_AutopilotYears < 0)
        return false;
    return !kvauto::RunAutopilot(frame, g_AutopilotYears, ShellAutopilotHost()).empty();
}

kvauto::AutopilotHost& ShellAutopilotHost()
{
    // Built on first use and kept until the process exits, so the returned reference stays valid
    // between frames.
    static ShellHost host;
    return host;
}

void SetApplicationExitStatus(int status)
{
    g_ExitStatus = status;
}

int ApplicationExitStatus()
{
    return g_ExitStatus;
}
