/*
 * Passes text, keys and mouse actions on to one installed callback per kind, and keeps the
 * connected game controllers with their pause handlers. The Deliver functions filter out unusable
 * input and drop the rest when nobody listens. Controllers and pause handlers live in two separate
 * lists joined by controller id. The state is shared by the whole process and has no lock.
 * Connecting and disconnecting change the lists first and post the notification afterwards, so
 * observers see the new state.
 */
#include "Platform/System/Input.h"

#include "Platform/System/Notifications.h"
#include "Platform/System/TextInput.h"

#include <algorithm>

namespace sys
{
const char* const kControllerDidConnectNotification = "GCControllerDidConnectNotification";
const char* const kControllerDidDisconnectNotification = "GCControllerDidDisconnectNotification";

namespace
{
// One slot per kind: installing a handler replaces the previous one, and null removes it.
TextInputHandler g_TextInputHandler = nullptr;
KeyInputHandler g_KeyInputHandler = nullptr;
KeyCodeInputHandler g_KeyCodeInputHandler = nullptr;
MouseInputHandler g_MouseInputHandler = nullptr;

std::vector<GameController>& Controllers()
{
    static std::vector<GameController> controllers;
    return controllers;
}

// Kept apart from the controllers, so replacing a controller's state leaves its handler in place.
std::vector<std::pair<int64_t, std::function<void(int64_t)>>>& PauseHandlers()
{
    static std::vector<std::pair<int64_t, std::function<void(int64_t)>>> handlers;
    return handlers;
}
} // namespace

void SetTextInputHandler(TextInputHandler handler)
{
    g_TextInputHandler = handler;
}

void DeliverTextInput(const std::string& text)
{
    if (text.empty())
        return;
    // The editor that has the keyboard takes typed text first.
    if (TextInputView* responder = FirstResponder())
        responder->InsertText(text);
    else if (g_TextInputHandler != nullptr)
        g_TextInputHandler(text);
}

void SetKeyInputHandler(KeyInputHandler handler)
{
    g_KeyInputHandler = handler;
}

void DeliverKeyInput(const std::string& name, bool down)
{
    if (g_KeyInputHandler != nullptr && !name.empty())
        g_KeyInputHandler(name, down);
}

void SetKeyCodeInputHandler(KeyCodeInputHandler handler)
{
    g_KeyCodeInputHandler = handler;
}

void DeliverKeyCodeInput(int32_t code, bool down)
{
    // Codes 1 to 569 get through; 0, negative codes and 570 upwards are dropped.
    if (g_KeyCodeInputHandler != nullptr && code > 0 && code < kKeyCodeLimit)
        g_KeyCodeInputHandler(code, down);
}

void SetMouseInputHandler(MouseInputHandler handler)
{
    g_MouseInputHandler = handler;
}

void DeliverMouseInput(const MouseInput& input)
{
    // The button number matters only for presses and releases; moves and wheel turns pass whatever
    // it holds.
    const bool button = input.kind == MouseInputKind::kButtonDown || input.kind == MouseInputKind::kButtonUp;
    if (button && (input.button < 0 || input.button >= kMouseButtonLimit))
        return;
    if (g_MouseInputHandler != nullptr)
        g_MouseInputHandler(input);
}

const std::vector<GameController>& GameControllers()
{
    return Controllers();
}

// The pointer leads into the vector, so it must not be kept across a connect or disconnect, which
// can move the elements.
GameController* FindGameController(int64_t id)
{
    std::vector<GameController>& controllers = Controllers();
    auto it = std::find_if(controllers.begin(), controllers.end(),
                           [id](const GameController& c) { return c.id == id; });
    return it == controllers.end() ? nullptr : &*it;
}

void ConnectGameController(const GameController& controller)
{
    // A known id is overwritten in place: it keeps its position and posts nothing, so fresh stick
    // and button state can come in this way.
    if (GameController* known = FindGameController(controller.id))
    {
        *known = controller;
        return;
    }
    Controllers().push_back(controller);
    NotificationCenter::Default().Post(kControllerDidConnectNotification, nullptr,
                                       PlistValue::Integer(controller.id, 'q'));
}

void DisconnectGameController(int64_t id)
{
    GameController* known = FindGameController(id);
    if (known == nullptr)
        return;
    // The pointer's distance from the start gives the index, 2 for the third controller. After the
    // erase, known must not be used.
    Controllers().erase(Controllers().begin() + (known - Controllers().data()));
    auto& handlers = PauseHandlers();
    handlers.erase(std::remove_if(handlers.begin(), handlers.end(), [id](const auto& h) { return h.first == id; }),
                   handlers.end());
    // By now the id is in neither list, so an observer has to work from the id alone.
    NotificationCenter::Default().Post(kControllerDidDisconnectNotification, nullptr, PlistValue::Integer(id, 'q'));
}
void SetControllerPauseHandler(int64_t id, std::function<void(int64_t)> handler)
{
    auto& handlers = PauseHandlers();
    for (auto& entry : handlers)
    {
        if (entry.first == id)
        {
            // An empty function may be stored too. The entry then stays but counts as no handler,
            // which is why the functions below test the function as well as the id.
            entry.second = std::move(handler);
            return;
        }
    }
    handlers.emplace_back(id, std::move(handler));
}

bool HasControllerPauseHandler(int64_t id)
{
    const auto& handlers = PauseHandlers();
    return std::any_of(handlers.begin(), handlers.end(), [id](const auto& h) { return h.first == id && h.second; });
}

void PressControllerPause(int64_t id)
{
    for (const auto& entry : PauseHandlers())
    {
        if (entry.first == id && entry.second)
        {
            // A copy: the handler may replace itself.
            const std::function<void(int64_t)> handler = entry.second;
            handler(id);
            // Returning at once matters: the handler may have changed the list, which would
            // invalidate the loop's iterator.
            return;
        }
    }
}
} // namespace sys
