#include "Platform/System/Input.h"

#include "Platform/System/Notifications.h"

#include <algorithm>

namespace sys
{
const char* const kControllerDidConnectNotification = "GCControllerDidConnectNotification";
const char* const kControllerDidDisconnectNotification = "GCControllerDidDisconnectNotification";

namespace
{
TextInputHandler g_TextInputHandler = nullptr;

std::vector<GameController>& Controllers()
{
    static std::vector<GameController> controllers;
    return controllers;
}
} // namespace

void SetTextInputHandler(TextInputHandler handler)
{
    g_TextInputHandler = handler;
}

void DeliverTextInput(const std::string& text)
{
    if (g_TextInputHandler != nullptr && !text.empty())
        g_TextInputHandler(text);
}

const std::vector<GameController>& GameControllers()
{
    return Controllers();
}

GameController* FindGameController(int64_t id)
{
    std::vector<GameController>& controllers = Controllers();
    auto it = std::find_if(controllers.begin(), controllers.end(),
                           [id](const GameController& c) { return c.id == id; });
    return it == controllers.end() ? nullptr : &*it;
}

void ConnectGameController(const GameController& controller)
{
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
    Controllers().erase(Controllers().begin() + (known - Controllers().data()));
    NotificationCenter::Default().Post(kControllerDidDisconnectNotification, nullptr, PlistValue::Integer(id, 'q'));
}
} // namespace sys
