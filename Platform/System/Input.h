#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sys
{
// Text typed on a keyboard (UTF-8), handed to the editor that has the
// keyboard, else to the one installed handler; dropped while there is neither.
using TextInputHandler = void (*)(const std::string& text);
void SetTextInputHandler(TextInputHandler handler);
void DeliverTextInput(const std::string& text);

// A key of a hardware keyboard went down or up, named as the engine names
// its keys ("a", "space", "left"); dropped while no handler is installed.
using KeyInputHandler = void (*)(const std::string& name, bool down);
void SetKeyInputHandler(KeyInputHandler handler);
void DeliverKeyInput(const std::string& name, bool down);

// A key named by the engine's key code (0 to kKeyCodeLimit - 1), as a desktop
// keyboard or an event script gives it; dropped while no handler is installed.
constexpr int32_t kKeyCodeLimit = 570;
using KeyCodeInputHandler = void (*)(int32_t code, bool down);
void SetKeyCodeInputHandler(KeyCodeInputHandler handler);
void DeliverKeyCodeInput(int32_t code, bool down);

// A desktop mouse: a button (0 left, 1 right, 2 middle, up to kMouseButtonLimit
// - 1) went down or up, the pointer moved, or the wheel turned (wheel lines,
// positive away from the user). Positions are window points from the top
// left. Dropped while no handler is installed.
constexpr int32_t kMouseButtonLimit = 7;
enum class MouseInputKind
{
    kButtonDown,
    kButtonUp,
    kMove,
    kWheel,
};
struct MouseInput
{
    MouseInputKind kind = MouseInputKind::kMove;
    int32_t button = 0;
    double x = 0.0;
    double y = 0.0;
    double wheel = 0.0;
};
using MouseInputHandler = void (*)(const MouseInput& input);
void SetMouseInputHandler(MouseInputHandler handler);
void DeliverMouseInput(const MouseInput& input);

// Names of the notifications posted when a controller comes and goes; the
// user info is the controller's id.
extern const char* const kControllerDidConnectNotification;
extern const char* const kControllerDidDisconnectNotification;

// A connected game controller's state: sticks and triggers from -1 to 1
// (triggers 0 to 1), buttons pressed or not.
struct GameController
{
    enum Axis
    {
        kLeftX,
        kLeftY,
        kRightX,
        kRightY,
        kLeftTrigger,
        kRightTrigger,
        kAxisCount
    };
    enum Button
    {
        kButtonA,
        kButtonB,
        kButtonX,
        kButtonY,
        kButtonBack,
        kButtonGuide,
        kButtonStart,
        kButtonLeftStick,
        kButtonRightStick,
        kButtonLeftShoulder,
        kButtonRightShoulder,
        kButtonDpadUp,
        kButtonDpadDown,
        kButtonDpadLeft,
        kButtonDpadRight,
        kButtonCount
    };
    // An extended gamepad has thumbsticks and triggers; a basic one has the
    // directional pad, shoulders and the four face buttons.
    enum Profile
    {
        kExtendedGamepad,
        kBasicGamepad,
    };
    int64_t id = 0;
    std::string name;
    Profile profile = kExtendedGamepad;
    float axes[kAxisCount] = {};
    bool buttons[kButtonCount] = {};
    bool hasMotion = false;
    float gravity[3] = {};
    float userAcceleration[3] = {};
    float rotationRate[3] = {};
    float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

// The connected controllers, in order of connection. Main thread.
const std::vector<GameController>& GameControllers();
// Adds a controller, or replaces the one with its id, and posts the connect
// notification for a new one.
void ConnectGameController(const GameController& controller);
void DisconnectGameController(int64_t id);
// Null when no controller has the id.
GameController* FindGameController(int64_t id);
// The handler the controller's pause button calls; kept until the controller
// disconnects.
void SetControllerPauseHandler(int64_t id, std::function<void(int64_t id)> handler);
bool HasControllerPauseHandler(int64_t id);
// The driver: the pause button of that controller was pressed.
void PressControllerPause(int64_t id);
} // namespace sys
