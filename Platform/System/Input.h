#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sys
{
// Text typed on a keyboard (UTF-8), handed to the one handler the on-screen
// keyboard installs; dropped while there is none.
using TextInputHandler = void (*)(const std::string& text);
void SetTextInputHandler(TextInputHandler handler);
void DeliverTextInput(const std::string& text);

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
    int64_t id = 0;
    std::string name;
    float axes[kAxisCount] = {};
    bool buttons[kButtonCount] = {};
};

// The connected controllers, in order of connection. Main thread.
const std::vector<GameController>& GameControllers();
// Adds a controller, or replaces the one with its id, and posts the connect
// notification for a new one.
void ConnectGameController(const GameController& controller);
void DisconnectGameController(int64_t id);
// Null when no controller has the id.
GameController* FindGameController(int64_t id);
} // namespace sys
