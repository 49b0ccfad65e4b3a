/*
 * Runs an application frame by frame on a virtual clock and feeds it scripted events, with no
 * display or user. A text script is parsed into DriverEvent records. In each step the driver
 * advances the clock, runs the main loop and the display links, then hands the due events to the
 * delegate or to the input, motion, screen and ad functions. The frame count behind the clock and
 * the quit flags are shared by the whole process, while the pending events and the step count
 * belong to the driver. Run does not install the virtual clock, so a caller that wants the main
 * loop on virtual time calls InstallVirtualClock first.
 */
#include "Platform/System/HeadlessDriver.h"

#include "Platform/System/Ads.h"
#include "Platform/System/Application.h"
#include "Platform/System/Device.h"
#include "Platform/System/DisplayLink.h"
#include "Platform/System/Input.h"
#include "Platform/System/Motion.h"
#include "Platform/System/MoviePlayer.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/TextInput.h"
#include "Platform/System/View.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace sys
{
namespace
{
// Time is kept as a whole number of frames. Step advances it, and only InstallVirtualClock sets it
// back to zero.
std::atomic<int64_t> g_VirtualFrames{0};
// Run looks at this only between steps, so a quit takes effect once the current step has finished.
std::atomic<bool> g_QuitRequested{false};
std::atomic<int> g_QuitStatus{0};
} // namespace

// Multiplies the frame count by the frame length instead of adding up lengths, so no rounding
// error builds up over a long run. The value stands still within a step once the counter has
// moved.
double HeadlessDriver::VirtualNow()
{
    return static_cast<double>(g_VirtualFrames.load()) * kFrameSeconds;
}

int64_t HeadlessDriver::VirtualFrame()
{
    return g_VirtualFrames.load();
}

void HeadlessDriver::InstallVirtualClock()
{
    // The count is cleared before the clock is installed, so the loop never reads an old count
    // through the new source.
    g_VirtualFrames = 0;
    RunLoop::Main().SetTimeSource(&HeadlessDriver::VirtualNow);
}

// Only records the request. The status is stored before the flag, so a thread that sees the flag
// also sees its status. A later call replaces the status.
void HeadlessDriver::RequestQuit(int status)
{
    g_QuitStatus = status;
    g_QuitRequested = true;
}

// Handles the kinds that need no application and returns false for the others. The event's fields
// are shared between kinds: url carries the text or key name, and values[0] is non-zero for a key
// going down.
bool HeadlessDriver::DeliverInputEvent(const DriverEvent& event)
{
    switch (event.kind)
    {
    case DriverEventKind::Text:
        DeliverTextInput(event.url);
        break;
    case DriverEventKind::Key:
        DeliverKeyInput(event.url, event.values[0] != 0.0);
        break;
    case DriverEventKind::KeyCode:
        DeliverKeyCodeInput(static_cast<int32_t>(event.values[1]), event.values[0] != 0.0);
        break;
    case DriverEventKind::Mouse:
    {
        MouseInput mouse;
        // The parser stored the kind as the enumerator's number in a double, so the two casts
        // bring back the same enumerator.
        mouse.kind = static_cast<MouseInputKind>(static_cast<int>(event.values[0]));
        mouse.button = static_cast<int32_t>(event.values[1]);
        mouse.wheel = event.values[2];
        mouse.x = event.touch.x;
        mouse.y = event.touch.y;
        DeliverMouseInput(mouse);
        break;
    }
    case DriverEventKind::Touch:
        // Without a key window the touch is dropped, yet the event still counts as handled.
        if (Window* window = Window::KeyWindow())
        {
            Touch touch = event.touch;
            // The script gives only a frame, so the time is stamped at delivery, on a copy because
            // the event is const.
            touch.timestamp = VirtualNow();
            window->SendTouch(touch);
        }
        break;
    default:
        return false;
    }
    return true;
}

// Sends one event to its target. The life-cycle, URL and notification kinds call the delegate
// directly, so the application must have one by then.
void HeadlessDriver::Deliver(Application& application, const DriverEvent& event)
{
    ApplicationDelegate* delegate = application.Delegate();
    switch (event.kind)
    {
    case DriverEventKind::BecomeActive:
        delegate->DidBecomeActive();
        break;
    case DriverEventKind::ResignActive:
        delegate->WillResignActive();
        break;
    case DriverEventKind::EnterBackground:
        delegate->DidEnterBackground();
        break;
    case DriverEventKind::EnterForeground:
        delegate->WillEnterForeground();
        break;
    case DriverEventKind::MemoryWarning:
        delegate->DidReceiveMemoryWarning();
        break;
    case DriverEventKind::OpenURL:
        delegate->OpenURL(event.url, event.sourceApplication, event.payload);
        break;
    case DriverEventKind::LocalNotification:
        delegate->DidReceiveLocalNotification(event.payload);
        break;
    case DriverEventKind::RemoteNotification:
        delegate->DidReceiveRemoteNotification(event.payload);
        break;
    case DriverEventKind::Quit:
        // Other events due in the same step are still delivered after this, because Step does not
        // look at the quit flag.
        RequestQuit(0);
        break;
    case DriverEventKind::KeyboardReturn:
        PressKeyboardReturn();
        break;
    case DriverEventKind::KeyboardDone:
        PressToolbarItem(0);
        break;
    case DriverEventKind::KeyboardCancel:
        PressToolbarItem(1);
        break;
    case DriverEventKind::Acceleration:
        // Samples carry virtual time, so their spacing follows the frames and not the speed of the
        // machine.
        MotionManager::FeedAccelerometerSample(event.values[0], event.values[1], event.values[2], VirtualNow());
        break;
    case DriverEventKind::Location:
    {
        Location location;
        // Locations and headings carry wall-clock time in whole seconds since 1970, unlike
        // acceleration and touches, so these stamps differ from run to run.
        location.timestamp = static_cast<double>(std::time(nullptr));
        location.latitude = event.values[0];
        location.longitude = event.values[1];
        location.altitude = event.values[2];
        DeliverLocation(location);
        break;
    }
    case DriverEventKind::Heading:
    {
        Heading heading;
        heading.magneticHeading = event.values[0];
        heading.trueHeading = event.values[1];
        heading.timestamp = static_cast<double>(std::time(nullptr));
        DeliverHeading(heading);
        break;
    }
    case DriverEventKind::Rotate:
    {
        // The device's landscape numbers are the interface's swapped.
        const int orientation = static_cast<int>(event.values[0]);
        // Values 1 and 2 pass unchanged, 3 becomes 4 and 4 becomes 3 (7 - 3 = 4). The device is
        // set before the interface turns, so code that runs during the rotation already reads the
        // new device orientation.
        Device::Current().SetOrientation(orientation <= 2 ? orientation : 7 - orientation);
        RotateInterface(orientation, CompareVersions(Device::Current().SystemVersion(), "8.0") >= 0);
        break;
    }
    case DriverEventKind::AudioRoute:
        ChangeAudioRoute(static_cast<int32_t>(event.values[0]));
        break;
    case DriverEventKind::ConnectScreen:
        ConnectScreen(Screen{event.values[0], event.values[1], event.values[2]});
        break;
    case DriverEventKind::DisconnectScreen:
        DisconnectScreen();
        break;
    case DriverEventKind::BannerAd:
        // A copy: a delegate may release a banner while it hears the event,
        // so each one is looked for again before it hears it.
        for (BannerView* banner : std::vector<BannerView*>(BannerView::Live()))
        {
            if (std::find(BannerView::Live().begin(), BannerView::Live().end(), banner) == BannerView::Live().end())
                continue;
            // For "failed", sourceApplication holds the error text. The last branch takes every
            // other word, and relies on the parser having let only "finished" through to it.
            if (event.url == "loaded")
                banner->RaiseAdLoaded();
            else if (event.url == "failed")
                banner->RaiseAdFailed(event.sourceApplication);
            else if (event.url == "action" || event.url == "action-leave")
                banner->RaiseActionBegin(event.url == "action-leave");
            else
                banner->RaiseActionFinished();
        }
        break;
    case DriverEventKind::InterstitialAd:
        // Works on a copy of the live list, as for banners. A callback may destroy another ad, so
        // a pointer is only compared with the current list until it is found there.
        for (InterstitialAd* ad : std::vector<InterstitialAd*>(InterstitialAd::Live()))
        {
            if (std::find(InterstitialAd::Live().begin(), InterstitialAd::Live().end(), ad) == InterstitialAd::Live().end())
                continue;
            if (event.url == "loaded")
                ad->RaiseLoaded();
            else if (event.url == "unloaded")
                ad->RaiseUnloaded();
            else if (event.url == "failed")
                ad->RaiseFailed(event.sourceApplication);
            else if (event.url == "action" || event.url == "action-leave")
                ad->RaiseActionBegin(event.url == "action-leave");
            else
                ad->RaiseActionFinished();
        }
        break;
    default:
        // What remains are the input kinds. The result is ignored, so a kind that neither switch
        // knows does nothing.
        DeliverInputEvent(event);
        break;
    }
}

// Both counters move first, so timers, display links and events all see the new frame's time.
// Events come last and act on a frame whose callbacks have already run. With a null application
// time still passes, but the events stay queued.
void HeadlessDriver::Step(Application* application)
{
    ++m_Frame;
    ++g_VirtualFrames;
    RunLoop::Main().RunOnce();
    DisplayLink::FireAll();
    if (application == nullptr)
        return;
    // The list need not be sorted. After an erase the next event has moved into slot i, so i
    // advances only past events that are kept. At frame 5, with events for frames 7, 3 and 5, the
    // first stays and the other two are delivered in list order.
    for (size_t i = 0; i < m_Events.size();)
    {
        // An event whose frame has already passed is delivered late rather than lost.
        if (m_Events[i].frame <= m_Frame)
        {
            // The event is copied and removed before delivery, so a callback that steps the driver
            // again cannot deliver it twice, and a change to the list cannot leave the reference
            // dangling.
            const DriverEvent event = m_Events[i];
            m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(i));
            Deliver(*application, event);
        }
        else
            ++i;
    }
}

// Takes the delegate through launch, the frames and the closing calls, then prints a summary and
// returns the quit status. A negative frame count means no limit. Run does not reset m_Frame, so
// the limit is a total: with 10 steps already made, a limit of 15 allows 5 more.
int HeadlessDriver::Run(Application& application, int frames, const PlistValue& launchOptions)
{
    // Clears what an earlier run left behind. A quit requested before this point is dropped, while
    // one made in a launch callback prevents the first step.
    g_QuitRequested = false;
    g_QuitStatus = 0;
    const auto start = std::chrono::steady_clock::now();
    ApplicationDelegate* delegate = application.Delegate();
    delegate->WillFinishLaunching(launchOptions);
    delegate->DidFinishLaunching(launchOptions);
    delegate->DidBecomeActive();
    while (!g_QuitRequested && (frames < 0 || m_Frame < frames))
    {
        // The hook runs before each step and ends the run by returning false. That counts as a
        // normal end, so the closing callbacks below still follow.
        if (m_FrameHook && !m_FrameHook(*this))
            break;
        Step(&application);
    }
    // Asked before termination, which may unload the scene.
    const std::string scene = delegate->LoadedSceneName();
    // After a quit request the delegate gets none of the closing callbacks. They come only when
    // the run ends by the frame limit or the hook.
    if (!g_QuitRequested)
    {
        delegate->WillResignActive();
        delegate->DidEnterBackground();
        delegate->WillTerminate();
    }
    // Real elapsed time from a steady clock, with launch and closing callbacks included. The
    // virtual clock has no part in it.
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    std::printf("%s\n", FormatRunSummary(m_Frame, scene, wall.count()).c_str());
    std::fflush(stdout);
    // Read last, so a quit requested during the closing callbacks still sets the result. Without
    // any request it is 0.
    return g_QuitStatus;
}

// For 1 frame, an empty scene name and 0.5 seconds this gives "Run summary: 1 frame, scene none,
// 0.50 s wall time".
std::string FormatRunSummary(int frames, const std::string& scene, double wallSeconds)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", wallSeconds);
    return "Run summary: " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") + ", scene " +
           (scene.empty() ? std::string("none") : "\"" + scene + "\"") + ", " + seconds + " s wall time";
}

namespace
{
// "name=value" after a touch's position: force, max-force, radius,
// radius-tolerance, altitude, azimuth, type (direct, indirect, stylus),
// taps, precise-x and precise-y.
bool ParseTouchAttribute(const std::string& attribute, Touch& touch)
{
    const size_t equals = attribute.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string name = attribute.substr(0, equals);
    const std::string value = attribute.substr(equals + 1);
    if (name == "type")
    {
        // The index is cast to TouchType, so the order here must match the enumerators' numbers.
        const char* const types[] = {"direct", "indirect", "stylus"};
        for (int i = 0; i < 3; ++i)
        {
            if (value == types[i])
            {
                touch.type = static_cast<TouchType>(i);
                return true;
            }
        }
        return false;
    }
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // The whole value must be a number: "1.5x" stops strtod at the x. An empty value needs its own
    // test, since strtod then ends at the terminator as if all had been read. Infinities and NaN
    // are refused too.
    if (value.empty() || *end != 0 || !std::isfinite(number))
        return false;
    if (name == "taps")
    {
        // The range is tested first, so the cast never sees a value that does not fit. A fraction
        // fails the last test: 2.5 becomes 2 and differs.
        if (number < 0 || number > 1000 || number != static_cast<int32_t>(number))
            return false;
        touch.tapCount = static_cast<int32_t>(number);
        return true;
    }
    if (name == "precise-x" || name == "precise-y")
    {
        // The first precise coordinate copies the plain position into both, so giving one alone
        // leaves the other at the touch's own. With a touch at 10 20, "precise-x=10.25" gives
        // 10.25 and 20. A second attribute skips the copy and keeps the first.
        if (!touch.hasPreciseLocation)
        {
            touch.preciseX = touch.x;
            touch.preciseY = touch.y;
        }
        touch.hasPreciseLocation = true;
        (name == "precise-x" ? touch.preciseX : touch.preciseY) = number;
        return true;
    }
    // The remaining attributes are plain doubles, so a new one of that type needs only a row here.
    const std::pair<const char*, double Touch::*> fields[] = {
        {"force", &Touch::force},
        {"max-force", &Touch::maximumPossibleForce},
        {"radius", &Touch::majorRadius},
        {"radius-tolerance", &Touch::majorRadiusTolerance},
        {"altitude", &Touch::altitudeAngle},
        {"azimuth", &Touch::azimuthAngle},
    };
    for (const auto& [fieldName, field] : fields)
    {
        if (name == fieldName)
        {
            touch.*field = number;
            return true;
        }
    }
    return false;
}
} // namespace

// Reads one event per line: a frame, an event name and its arguments. Events gather in a local
// list and are appended only when every line is valid, so a failure leaves the caller's list as it
// was and describes the first bad line.
bool ParseDriverEventScript(const std::string& text, std::vector<DriverEvent>& events, std::string& error)
{
    // The phase column is also a code for keys and mouse: began means down, ended up, moved a move
    // and stationary the wheel. The branches below turn it into values. For kinds other than
    // touch, key and mouse it is not used.
    static const struct
    {
        const char* name;
        DriverEventKind kind;
        TouchPhase phase;
    } kNames[] = {
        {"active", DriverEventKind::BecomeActive, kTouchBegan},
        {"resign", DriverEventKind::ResignActive, kTouchBegan},
        {"background", DriverEventKind::EnterBackground, kTouchBegan},
        {"foreground", DriverEventKind::EnterForeground, kTouchBegan},
        {"memory-warning", DriverEventKind::MemoryWarning, kTouchBegan},
        {"open-url", DriverEventKind::OpenURL, kTouchBegan},
        {"local-notification", DriverEventKind::LocalNotification, kTouchBegan},
        {"remote-notification", DriverEventKind::RemoteNotification, kTouchBegan},
        {"quit", DriverEventKind::Quit, kTouchBegan},
        {"touch-began", DriverEventKind::Touch, kTouchBegan},
        {"touch-moved", DriverEventKind::Touch, kTouchMoved},
        {"touch-ended", DriverEventKind::Touch, kTouchEnded},
        {"touch-cancelled", DriverEventKind::Touch, kTouchCancelled},
        {"text", DriverEventKind::Text, kTouchBegan},
        {"key-down", DriverEventKind::Key, kTouchBegan},
        {"key-up", DriverEventKind::Key, kTouchEnded},
        {"mouse-down", DriverEventKind::Mouse, kTouchBegan},
        {"mouse-up", DriverEventKind::Mouse, kTouchEnded},
        {"mouse-move", DriverEventKind::Mouse, kTouchMoved},
        {"wheel", DriverEventKind::Mouse, kTouchStationary},
        {"acceleration", DriverEventKind::Acceleration, kTouchBegan},
        {"location", DriverEventKind::Location, kTouchBegan},
        {"heading", DriverEventKind::Heading, kTouchBegan},
        {"keyboard-return", DriverEventKind::KeyboardReturn, kTouchBegan},
        {"keyboard-done", DriverEventKind::KeyboardDone, kTouchBegan},
        {"keyboard-cancel", DriverEventKind::KeyboardCancel, kTouchBegan},
        {"rotate", DriverEventKind::Rotate, kTouchBegan},
        {"audio-route", DriverEventKind::AudioRoute, kTouchBegan},
        {"connect-screen", DriverEventKind::ConnectScreen, kTouchBegan},
        {"disconnect-screen", DriverEventKind::DisconnectScreen, kTouchBegan},
        {"banner", DriverEventKind::BannerAd, kTouchBegan},
        {"interstitial", DriverEventKind::InterstitialAd, kTouchBegan},
    };
    std::vector<DriverEvent> parsed;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        std::istringstream words(line);
        std::string frameText;
        // Blank lines and comments are skipped but still counted, so the numbers in error messages
        // match the script.
        if (!(words >> frameText) || frameText[0] == '#')
            continue;
        const std::string where = "event script line " + std::to_string(number) + ": ";
        char* end = nullptr;
        const long frame = std::strtol(frameText.c_str(), &end, 10);
        // The upper limit keeps the value within an int and also catches numbers too long for
        // strtol, which returns the largest long for them.
        if (*end != 0 || frame < 0 || frame > 100000000L)
        {
            error = where + "bad frame \"" + frameText + "\"";
            return false;
        }
        std::string name;
        // On a line with only a frame the name stays empty, matches no entry and is reported as an
        // unknown event.
        words >> name;
        DriverEvent event;
        event.frame = static_cast<int>(frame);
        bool known = false;
        for (const auto& entry : kNames)
        {
            if (name == entry.name)
            {
                event.kind = entry.kind;
                event.touch.phase = entry.phase;
                known = true;
            }
        }
        if (!known)
        {
            error = where + "unknown event \"" + name + "\"";
            return false;
        }
        if (event.kind == DriverEventKind::OpenURL)
        {
            if (!(words >> event.url))
            {
                error = where + "open-url needs a URL";
                return false;
            }
            // The source application is optional and stays empty when the line ends after the URL.
            words >> event.sourceApplication;
        }
        else if (event.kind == DriverEventKind::LocalNotification || event.kind == DriverEventKind::Text)
        {
            std::string rest;
            // Leading blanks are skipped and the rest is kept as written, with inner and trailing
            // spaces. An empty rest is accepted.
            std::getline(words >> std::ws, rest);
            if (event.kind == DriverEventKind::Text)
                event.url = rest;
            else
                event.payload = PlistValue::String(rest);
        }
        else if (event.kind == DriverEventKind::Key)
        {
            // A key name may hold spaces ("left shift"): the rest of the line.
            std::getline(words >> std::ws, event.url);
            // Trailing white space, a carriage return included, would become part of the name. The
            // cast is needed because isspace is undefined for negative char values.
            while (!event.url.empty() && std::isspace(static_cast<unsigned char>(event.url.back())))
                event.url.pop_back();
            if (event.url.empty())
            {
                error = where + name + " needs a key name";
                return false;
            }
            event.values[0] = event.touch.phase == kTouchBegan ? 1.0 : 0.0;
            // A name made only of digits is a key code, and the event changes to the KeyCode kind.
            // Its down state stays in values[0] and the code goes into values[1].
            if (event.url.find_first_not_of("0123456789") == std::string::npos)
            {
                // More than four digits are refused before conversion, so the number always fits:
                // "0012" is read as 12, but "00012" is an error.
                const long code = event.url.size() <= 4 ? std::strtol(event.url.c_str(), nullptr, 10) : -1;
                if (code < 0 || code >= kKeyCodeLimit)
                {
                    error = where + name + " needs a key code from 0 to " + std::to_string(kKeyCodeLimit - 1) +
                            ", not " + event.url;
                    return false;
                }
                event.kind = DriverEventKind::KeyCode;
                event.values[1] = static_cast<double>(code);
                event.url.clear();
            }
        }
        else if (event.kind == DriverEventKind::Mouse)
        {
            // mouse-down and mouse-up: <button> <x> <y>; mouse-move: <x> <y>; wheel: <dy>.
            const TouchPhase phase = event.touch.phase;
            const MouseInputKind kind = phase == kTouchBegan   ? MouseInputKind::kButtonDown
                                        : phase == kTouchEnded ? MouseInputKind::kButtonUp
                                        : phase == kTouchMoved ? MouseInputKind::kMove
                                                               : MouseInputKind::kWheel;
            const bool button = kind == MouseInputKind::kButtonDown || kind == MouseInputKind::kButtonUp;
            const int wanted = button ? 3 : kind == MouseInputKind::kMove ? 2 : 1;
            double numbers[3] = {};
            int count = 0;
            std::string word;
            bool valid = true;
            while (words >> word)
            {
                char* end = nullptr;
                const double value = std::strtod(word.c_str(), &end);
                // Reaching this test with count equal to wanted means there is a word too many.
                // Testing before the store keeps the index within the three slots.
                if (count == wanted || *end != 0 || !std::isfinite(value))
                {
                    valid = false;
                    break;
                }
                numbers[count++] = value;
            }
            // Checked only when the number of arguments is right, so a short line gets the general
            // message below. The range comes before the cast, and 1.5 is refused because it
            // differs from 1.
            if (button && valid && count == wanted &&
                !(numbers[0] >= 0 && numbers[0] < kMouseButtonLimit && numbers[0] == static_cast<int>(numbers[0])))
            {
                error = where + name + " needs a button from 0 to " + std::to_string(kMouseButtonLimit - 1);
                return false;
            }
            if (!valid || count != wanted)
            {
                error = where + name +
                        (button ? " needs a button and a position" : kind == MouseInputKind::kMove ? " needs a position"
                                                                                                  : " needs one number");
                return false;
            }
            // The layout that DeliverInputEvent reads: kind in values[0], button in values[1],
            // wheel in values[2] and the position in the touch.
            event.values[0] = static_cast<double>(static_cast<int>(kind));
            if (button)
            {
                event.values[1] = numbers[0];
                event.touch.x = numbers[1];
                event.touch.y = numbers[2];
            }
            else if (kind == MouseInputKind::kMove)
            {
                event.touch.x = numbers[0];
                event.touch.y = numbers[1];
            }
            else
                event.values[2] = numbers[0];
        }
        else if (event.kind == DriverEventKind::BannerAd || event.kind == DriverEventKind::InterstitialAd)
        {
            const bool banner = event.kind == DriverEventKind::BannerAd;
            words >> event.url;
            // The rest of the line is the error text of "failed". Deliver does not read it for the
            // other words.
            std::getline(words >> std::ws, event.sourceApplication);
            const std::vector<std::string> known =
                banner ? std::vector<std::string>{"loaded", "failed", "action", "action-leave", "finished"}
                       : std::vector<std::string>{"loaded", "unloaded", "failed", "action", "action-leave", "finished"};
            // This check matters because Deliver treats any word it does not recognise as
            // "finished", so a misspelt one would raise the wrong callback.
            if (std::find(known.begin(), known.end(), event.url) == known.end())
            {
                error = where + name + " needs one of";
                for (const std::string& k : known)
                    error += " " + k;
                return false;
            }
        }
        else if (event.kind == DriverEventKind::RemoteNotification)
        {
            std::string rest;
            std::getline(words >> std::ws, rest);
            std::string reason;
            // The script is split by lines, so the property list must stand on a single line. The
            // type is looked at only after a successful parse.
            if (!ParsePropertyList(rest.data(), rest.size(), event.payload, &reason) ||
                event.payload.GetType() != PlistValue::Type::Dictionary)
            {
                error = where + "remote-notification needs a property list with a dictionary" +
                        (reason.empty() ? std::string() : " (" + reason + ")");
                return false;
            }
        }
        else if (event.kind == DriverEventKind::Acceleration || event.kind == DriverEventKind::Location ||
                 event.kind == DriverEventKind::Heading)
        {
            // Acceleration takes exactly three numbers, a heading exactly two, and a location two
            // with an optional altitude as the third.
            const int required = event.kind == DriverEventKind::Acceleration ? 3 : 2;
            const int allowed = event.kind == DriverEventKind::Heading ? 2 : 3;
            int count = 0;
            std::string word;
            bool valid = true;
            while (words >> word)
            {
                char* end = nullptr;
                const double value = std::strtod(word.c_str(), &end);
                if (count == allowed || *end != 0 || !std::isfinite(value))
                {
                    valid = false;
                    break;
                }
                event.values[count++] = value;
            }
            if (!valid || count < required)
            {
                error = where + name + " needs " + std::to_string(required) + " numbers" +
                        (allowed > required ? " (or " + std::to_string(allowed) + ")" : "");
                return false;
            }
        }
        else if (event.kind == DriverEventKind::Rotate || event.kind == DriverEventKind::AudioRoute)
        {
            // One whole number in range and nothing after it.
            const bool rotate = event.kind == DriverEventKind::Rotate;
            const int highest = rotate ? 4 : 8;
            int value = 0;
            std::string extra;
            // Reading an int from "2.5" takes the 2 and leaves ".5", which is then found as an
            // extra word, so fractions are refused as well.
            if (!(words >> value) || value < 1 || value > highest || (words >> extra))
            {
                error = where + (rotate ? "rotate needs an orientation from 1 to 4" : "audio-route needs a reason from 1 to 8");
                return false;
            }
            event.values[0] = value;
        }
        else if (event.kind == DriverEventKind::ConnectScreen)
        {
            std::string size;
            double width = 0.0;
            double height = 0.0;
            double scale = 0.0;
            char x = 0;
            char at = 0;
            char rest = 0;
            // The sixth conversion catches anything after the scale: "1280x720@2" fills five
            // fields, "1280x720@2x" six and is refused. The negated comparison also rejects NaN,
            // which a plain test for zero or less would let through, and the sum is not finite if
            // any part is infinite.
            if (!(words >> size) || std::sscanf(size.c_str(), "%lf%c%lf%c%lf%c", &width, &x, &height, &at, &scale, &rest) != 5 ||
                x != 'x' || at != '@' || !(width > 0.0 && height > 0.0 && scale > 0.0) ||
                !std::isfinite(width + height + scale))
            {
                error = where + "connect-screen needs <width>x<height>@<scale>";
                return false;
            }
            event.values[0] = width;
            event.values[1] = height;
            event.values[2] = scale;
        }
        else if (event.kind == DriverEventKind::Touch)
        {
            // The position must be read before the attributes, because the precise coordinates
            // start from it.
            if (!(words >> event.touch.id >> event.touch.x >> event.touch.y))
            {
                error = where + name + " needs a finger id and a position";
                return false;
            }
            std::string attribute;
            while (words >> attribute)
            {
                if (!ParseTouchAttribute(attribute, event.touch))
                {
                    error = where + "bad touch attribute \"" + attribute + "\"";
                    return false;
                }
            }
        }
        parsed.push_back(std::move(event));
    }
    // Appended in script order after the events already there. Lines need not be sorted by frame,
    // since Step searches the whole list.
    events.insert(events.end(), parsed.begin(), parsed.end());
    return true;
}

bool LoadDriverEventScript(const std::string& path, std::vector<DriverEvent>& events, std::string& error)
{
    std::ifstream file(path);
    if (!file)
    {
        error = "cannot read event script \"" + path + "\"";
        return false;
    }
    std::stringstream text;
    // An empty file puts nothing in the stream, and the parser then succeeds with no events.
    text << file.rdbuf();
    return ParseDriverEventScript(text.str(), events, error);
}
} // namespace sys
