#include "Platform/System/SdlDriver.h"

#include "Platform/System/Device.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/Input.h"
#include "Platform/System/PresentedFrames.h"
#include "Platform/System/SystemLog.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace sys
{
namespace
{
struct SdlState
{
    SDL_Window* window = nullptr;
    // The presents counted when the window last showed a frame (-1: show the
    // newest again, as after the window was uncovered).
    int64_t shownPresents = 0;
    bool mouseDown = false;
    // The clicks of the press in a row (a double click is a second tap),
    // kept by the touch from began to ended.
    int32_t mouseTaps = 1;
    bool active = true;
    Uint64 nextFrame = 0;
};
SdlState g_Sdl;

// The mouse is one finger of its own; touch-screen fingers keep SDL's ids,
// which are never this one.
constexpr int64_t kMouseFingerId = -1;

void QueueTouch(HeadlessDriver& driver, TouchPhase phase, int64_t finger, double x, double y, int32_t taps = 1)
{
    DriverEvent event;
    event.frame = driver.Frame() + 1;
    event.kind = DriverEventKind::Touch;
    event.touch.id = finger;
    event.touch.phase = phase;
    event.touch.x = x;
    event.touch.y = y;
    event.touch.tapCount = taps;
    driver.QueueEvent(std::move(event));
}

void QueueKey(HeadlessDriver& driver, int32_t code, bool down)
{
    DriverEvent event;
    event.frame = driver.Frame() + 1;
    event.kind = DriverEventKind::KeyCode;
    event.values[0] = down ? 1.0 : 0.0;
    event.values[1] = code;
    driver.QueueEvent(std::move(event));
}

void QueueMouse(HeadlessDriver& driver, MouseInputKind kind, int32_t button, double x, double y, double wheel = 0.0)
{
    DriverEvent event;
    event.frame = driver.Frame() + 1;
    event.kind = DriverEventKind::Mouse;
    event.values[0] = static_cast<double>(static_cast<int>(kind));
    event.values[1] = button;
    event.values[2] = wheel;
    event.touch.x = x;
    event.touch.y = y;
    driver.QueueEvent(std::move(event));
}

void QueueLifeCycle(HeadlessDriver& driver, DriverEventKind kind)
{
    DriverEvent event;
    event.frame = driver.Frame() + 1;
    event.kind = kind;
    driver.QueueEvent(std::move(event));
}

float ControllerAxis(Sint16 value)
{
    return std::max(-1.0f, static_cast<float>(value) / 32767.0f);
}

void OpenController(int deviceIndex)
{
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (pad == nullptr)
        return;
    GameController controller;
    controller.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    const char* name = SDL_GameControllerName(pad);
    controller.name = name != nullptr ? name : "";
    ConnectGameController(controller);
}

void HandleControllerEvent(const SDL_Event& e)
{
    switch (e.type)
    {
    case SDL_CONTROLLERDEVICEADDED:
        OpenController(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which))
            SDL_GameControllerClose(pad);
        DisconnectGameController(e.cdevice.which);
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (GameController* c = FindGameController(e.caxis.which))
        {
            if (e.caxis.axis < GameController::kAxisCount)
                c->axes[e.caxis.axis] = ControllerAxis(e.caxis.value);
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (GameController* c = FindGameController(e.cbutton.which))
        {
            if (e.cbutton.button < GameController::kButtonCount)
                c->buttons[e.cbutton.button] = e.cbutton.state == SDL_PRESSED;
            // The start button is the controller's pause button.
            if (e.cbutton.button == GameController::kButtonStart && e.cbutton.state == SDL_PRESSED)
                PressControllerPause(c->id);
        }
        break;
    default:
        break;
    }
}

// False when the window was closed.
bool PollEvents(HeadlessDriver& driver)
{
    int width = 0, height = 0;
    SDL_GetWindowSize(g_Sdl.window, &width, &height);
    SDL_Event e;
    while (SDL_PollEvent(&e))
    {
        switch (e.type)
        {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && g_Sdl.active)
            {
                g_Sdl.active = false;
                QueueLifeCycle(driver, DriverEventKind::ResignActive);
            }
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !g_Sdl.active)
            {
                g_Sdl.active = true;
                QueueLifeCycle(driver, DriverEventKind::BecomeActive);
            }
            else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                QueueLifeCycle(driver, DriverEventKind::EnterBackground);
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
                QueueLifeCycle(driver, DriverEventKind::EnterForeground);
            // A paused player presents nothing new: what was uncovered or
            // resized is drawn again from the newest frame.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                g_Sdl.shownPresents = -1;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // The left button is a finger; the others are the mouse's own.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button != SDL_BUTTON_LEFT)
            {
                const int32_t button = e.button.button == SDL_BUTTON_RIGHT    ? 1
                                       : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                              : e.button.button - 1;
                QueueMouse(driver, e.type == SDL_MOUSEBUTTONDOWN ? MouseInputKind::kButtonDown : MouseInputKind::kButtonUp,
                           button, e.button.x, e.button.y);
                break;
            }
            if (e.type == SDL_MOUSEBUTTONUP)
            {
                if (e.button.which != SDL_TOUCH_MOUSEID && g_Sdl.mouseDown)
                {
                    g_Sdl.mouseDown = false;
                    QueueTouch(driver, kTouchEnded, kMouseFingerId, e.button.x, e.button.y, g_Sdl.mouseTaps);
                }
                break;
            }
            if (e.button.which != SDL_TOUCH_MOUSEID)
            {
                g_Sdl.mouseDown = true;
                g_Sdl.mouseTaps = std::max<int32_t>(1, e.button.clicks);
                QueueTouch(driver, kTouchBegan, kMouseFingerId, e.button.x, e.button.y, g_Sdl.mouseTaps);
            }
            break;
        case SDL_MOUSEMOTION:
            // The pointer is the finger's: without a press it moves nothing,
            // as on a touch screen.
            if (e.motion.which != SDL_TOUCH_MOUSEID && g_Sdl.mouseDown)
                QueueTouch(driver, kTouchMoved, kMouseFingerId, e.motion.x, e.motion.y, g_Sdl.mouseTaps);
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID)
            {
                const double dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                QueueMouse(driver, MouseInputKind::kWheel, 0, x, y, dy);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        {
            // Finger positions come as fractions of the window.
            const TouchPhase phase = e.type == SDL_FINGERDOWN   ? kTouchBegan
                                     : e.type == SDL_FINGERUP ? kTouchEnded
                                                              : kTouchMoved;
            QueueTouch(driver, phase, static_cast<int64_t>(e.tfinger.fingerId) & INT64_MAX,
                       e.tfinger.x * width, e.tfinger.y * height);
            break;
        }
        case SDL_TEXTINPUT:
        {
            DriverEvent event;
            event.frame = driver.Frame() + 1;
            event.kind = DriverEventKind::Text;
            event.url = e.text.text;
            driver.QueueEvent(std::move(event));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            const bool down = e.type == SDL_KEYDOWN;
            if (down && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER))
                QueueLifeCycle(driver, DriverEventKind::KeyboardReturn);
            // A held key repeats its down event; the engine wants one.
            const int32_t code = EngineKeyCodeOfSdlKey(e.key.keysym.sym);
            if (code != 0 && !(down && e.key.repeat != 0))
                QueueKey(driver, code, down);
            break;
        }
        default:
            HandleControllerEvent(e);
            break;
        }
    }
    return true;
}

// The frame goes to the window through the window's own pixel buffer, with
// no GL context of SDL's: the thread already has the engine's EGL context
// current, and a window-system context of another API made current on it
// (SDL's renderer makes a GLX one) makes every later eglMakeCurrent of the
// engine fail.
void ShowNewestFrame()
{
    const int64_t presents = PresentedFrameCount();
    if (presents == g_Sdl.shownPresents)
        return;
    const std::vector<PresentedFrame> frames = PresentedFrames();
    if (frames.empty())
        return;
    const PresentedFrame& frame = frames.back();
    SDL_Surface* window = SDL_GetWindowSurface(g_Sdl.window);
    SDL_Surface* shown = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(frame.rgba.data()), frame.width,
                                                            frame.height, 32, frame.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (window != nullptr && shown != nullptr)
    {
        // The display shows no alpha: the frame replaces what the window had.
        SDL_SetSurfaceBlendMode(shown, SDL_BLENDMODE_NONE);
        if (SDL_BlitScaled(shown, nullptr, window, nullptr) == 0 && SDL_UpdateWindowSurface(g_Sdl.window) == 0)
            g_Sdl.shownPresents = presents;
    }
    SDL_FreeSurface(shown);
}

bool SdlFrame(HeadlessDriver& driver)
{
    ShowNewestFrame();
    // Keep to the display's pace in real time; a late frame does not make
    // the next ones hurry.
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 period = static_cast<Uint64>(std::llround(static_cast<double>(frequency) * HeadlessDriver::kFrameSeconds));
    const Uint64 now = SDL_GetPerformanceCounter();
    if (g_Sdl.nextFrame > now)
        SDL_Delay(static_cast<Uint32>((g_Sdl.nextFrame - now) * 1000 / frequency));
    g_Sdl.nextFrame = std::max(g_Sdl.nextFrame, now) + period;
    return PollEvents(driver);
}
} // namespace

int32_t EngineKeyCodeOfSdlKey(int32_t sdlKey)
{
    // Return, Escape, back-quote, the digits and the letters have their
    // characters as code on both sides.
    if (sdlKey == SDLK_RETURN || sdlKey == SDLK_ESCAPE || sdlKey == SDLK_BACKQUOTE ||
        (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) || (sdlKey >= SDLK_a && sdlKey <= SDLK_z))
        return sdlKey;
    static const struct
    {
        SDL_Keycode sdl;
        int32_t code;
    } kKeys[] = {
        {SDLK_KP_ENTER, 271}, {SDLK_UP, 273},     {SDLK_DOWN, 274},  {SDLK_RIGHT, 275},
        {SDLK_LEFT, 276},     {SDLK_RSHIFT, 303}, {SDLK_LSHIFT, 304}, {SDLK_RCTRL, 305},
        {SDLK_LCTRL, 306},    {SDLK_RALT, 307},   {SDLK_LALT, 308},
    };
    for (const auto& key : kKeys)
        if (key.sdl == sdlKey)
            return key.code;
    return 0;
}

bool AttachSdlWindow(HeadlessDriver& driver)
{
    // The window's pixel buffer stays SDL's own shared-memory image: left to
    // itself SDL may back it with a GL texture, or make a GL context to see
    // whether the machine's GL is fast, either one current on this thread.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0)
    {
        SystemLog("No display for the window (%s); running headless", SDL_GetError());
        return false;
    }
    // SDL falls back on video drivers that show nothing when there is no
    // display; the headless driver does that job.
    const char* video = SDL_GetCurrentVideoDriver();
    if (video == nullptr || std::strcmp(video, "offscreen") == 0 || std::strcmp(video, "dummy") == 0)
    {
        SystemLog("No display for the window; running headless");
        SDL_Quit();
        return false;
    }
    const Screen& screen = MainScreen();
    g_Sdl.window = SDL_CreateWindow("Kavel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    static_cast<int>(screen.width), static_cast<int>(screen.height), SDL_WINDOW_SHOWN);
    if (g_Sdl.window == nullptr || SDL_GetWindowSurface(g_Sdl.window) == nullptr)
    {
        SystemLog("Cannot open the window (%s); running headless", SDL_GetError());
        DetachSdlWindow();
        return false;
    }
    // Touch-screen fingers arrive as fingers only, not also as a mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // A screen has no focus to give: a click that also focuses the window is
    // a touch all the same (SDL drops one that comes right after the focus).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_StartTextInput();
    driver.SetFrameHook(&SdlFrame);
    return true;
}

void DetachSdlWindow()
{
    for (const GameController& controller : std::vector<GameController>(GameControllers()))
    {
        if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(static_cast<SDL_JoystickID>(controller.id)))
            SDL_GameControllerClose(pad);
        DisconnectGameController(controller.id);
    }
    if (g_Sdl.window != nullptr)
        SDL_DestroyWindow(g_Sdl.window);
    g_Sdl = SdlState();
    SDL_Quit();
}
} // namespace sys
