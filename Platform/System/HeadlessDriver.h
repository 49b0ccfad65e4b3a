#pragma once

#include "Platform/System/PropertyList.h"
#include "Platform/System/View.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sys
{
class Application;

// Life-cycle and system events the driver can feed to the delegate.
enum class DriverEventKind
{
    BecomeActive,
    ResignActive,
    EnterBackground,
    EnterForeground,
    MemoryWarning,
    OpenURL,
    LocalNotification,
    RemoteNotification, // a push payload (a dictionary) arrives
    Quit,
    Touch, // to the key window
    Text,  // typed text
    Key,   // a hardware key down (values[0] 1) or up (0), named in url
    KeyCode, // a key by its engine code (values[1]) down (values[0] 1) or up (0)
    Mouse,   // a mouse action (values[0]: MouseInputKind), button (values[1]), wheel (values[2]) at touch.x, touch.y
    Acceleration, // an accelerometer sample (values)
    Location,     // a location fix (values: latitude, longitude, altitude)
    Heading,      // a compass reading (values: magnetic, true heading)
    KeyboardReturn,
    KeyboardDone,
    KeyboardCancel,
    Rotate,             // the device turned to an interface orientation (values[0])
    ConnectScreen,      // a screen plugged in (values: width, height in points, scale)
    DisconnectScreen,   // the last connected screen unplugged
    BannerAd,           // every live banner: url names what happened, sourceApplication the error text
    InterstitialAd,     // every live interstitial ad, the same way
    AudioRoute,         // the audio route changed (values[0]: the reason, 2 when headphones are unplugged)
};

struct DriverEvent
{
    int frame = 0; // delivered after this frame's refresh
    DriverEventKind kind = DriverEventKind::BecomeActive;
    std::string url; // the URL, or the typed text
    std::string sourceApplication;
    PlistValue payload; // annotation or notification
    Touch touch;        // phase, finger id and window position
    double values[3] = {};
};

// Reads an event script: one event a line, "<frame> <event> [arguments]",
// blank lines and lines starting with '#' ignored. Events: active, resign,
// background, foreground, memory-warning, quit, open-url <url> [source
// application], local-notification <text>, remote-notification <property
// list text of a dictionary, on one line>, and the touches touch-began,
// touch-moved, touch-ended, touch-cancelled <finger id> <x> <y> (window
// points) [name=value ...] (force, max-force, radius, radius-tolerance,
// altitude, azimuth, taps, precise-x, precise-y, type=direct|indirect|stylus),
// text <text>, the hardware keys key-down <key name> and key-up <key name>
// (the engine's key names: a, space, left, ...; an argument of digits alone
// is the engine's key code, 0 to 569, so the digit keys go by their codes),
// the mouse's mouse-down <button> <x> <y>, mouse-up <button> <x> <y> (button
// 0 to 6, window points), mouse-move <x> <y> and wheel <dy>, acceleration <x> <y> <z>,
// location <latitude> <longitude> [altitude], heading <magnetic> <true>,
// and the keyboard's keys keyboard-return, keyboard-done, keyboard-cancel, the screens' rotate <1-4>,
// connect-screen <W>x<H>@<scale> (points) and disconnect-screen, the audio
// route's audio-route <reason 1-8>, and the ads'
// banner loaded|failed|action|action-leave|finished [error text] and
// interstitial loaded|unloaded|failed|action|action-leave|finished [error
// text], raised on every live banner or interstitial. False, with
// the line's number and the reason, for anything else.
bool ParseDriverEventScript(const std::string& text, std::vector<DriverEvent>& events, std::string& error);
bool LoadDriverEventScript(const std::string& path, std::vector<DriverEvent>& events, std::string& error);

// The last line of a run: frames run, the scene the application had loaded
// (the delegate names it) and the wall time the run took.
std::string FormatRunSummary(int frames, const std::string& scene, double wallSeconds);

// Runs the application without a display: a virtual clock advanced 1/60 s per
// frame drives the run loop and the display links.
class HeadlessDriver
{
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    // Seconds of virtual time since the driver's start.
    static double VirtualNow();
    // Frames run since the virtual clock was installed.
    static int64_t VirtualFrame();
    // Makes the main run loop use the virtual clock and sets it to 0.
    static void InstallVirtualClock();
    // Ends the run after the current frame with the given status.
    static void RequestQuit(int status);
    // Delivers an input event (text, keys, the mouse, touches to the key
    // window) as a run does; false for the other kinds, which need the
    // application.
    static bool DeliverInputEvent(const DriverEvent& event);

    void QueueEvent(DriverEvent event) { m_Events.push_back(std::move(event)); }
    // Runs before every frame of Run (a windowed driver polls its input and
    // keeps pace there); answering false ends the run as the frame count does.
    void SetFrameHook(std::function<bool(HeadlessDriver&)> hook) { m_FrameHook = std::move(hook); }
    // Launches (will/did finish launching with the options, then the first
    // activation) and runs frames: the given count, or until a quit when the
    // count is negative. Ends with resign, background and terminate, then
    // prints the run summary on standard output. Returns the exit status.
    int Run(Application& application, int frames, const PlistValue& launchOptions = PlistValue());
    // Runs one frame: clock, run-loop turn, display links, then the due
    // events when there is an application to deliver them to.
    void Step(Application* application);
    int Frame() const { return m_Frame; }

private:
    void Deliver(Application& application, const DriverEvent& event);

    std::vector<DriverEvent> m_Events;
    std::function<bool(HeadlessDriver&)> m_FrameHook;
    int m_Frame = 0;
};
} // namespace sys
