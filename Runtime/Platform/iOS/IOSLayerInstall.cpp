/*
 * Connects the iOS layer to the engine by storing function pointers in shared slot tables and
 * handing input handlers to the system layer. InstallIOSPlatformLayer first runs the installers of
 * the separate parts, then fills the slots served from here. Nothing is delivered during
 * installation itself: the helpers above it run later, when the system reports screens, keys or
 * mouse events, and pass them on to the script display list or the input manager.
 */
#include "Runtime/Platform/iOS/IOSLayerInstall.h"

#include "Classes/DisplayManager.h"
#include "Classes/GameCenter.h"
#include "Platform/System/Device.h"
#include "Platform/System/Input.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/KeyboardOnScreen.h"
#include "Runtime/Platform/iOS/PlatformEvents.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Scripting/ApplicationScriptCalls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The screens that have a display connection, in the system's order, as
// the scripts' display list.
void ReportConnectedScreens(DisplayManager* manager)
{
    if (manager == nullptr)
        return;
    std::vector<intptr_t> displays;
    // Each screen's address serves as its handle in the script list, so the entries own nothing.
    // With no available screen the list is rebuilt with a count of 0.
    for (sys::Screen& screen : sys::Screens())
        if (manager->displayAvailable(&screen))
            displays.push_back(reinterpret_cast<intptr_t>(&screen));
    RecreateScriptDisplayList(displays.data(), static_cast<int32_t>(displays.size()));
}

// A hardware key reaches the input manager's key state as a controller's
// button does; names without a key code are dropped.
void SetKeyStateFromPlatform(const std::string& name, bool down)
{
    // Code 0 stands for a name without a key code.
    const int32_t code = KavelKeyCodeFromName(name.c_str());
    if (code != 0)
        KavelSetJoystickButton(code, down);
}
// A desktop mouse's window points become screen pixels from the bottom left,
// as touches do; the position moves before a button goes down.
void SetMouseStateFromPlatform(const sys::MouseInput& mouse)
{
    const sys::Screen& screen = sys::MainScreen();
    // With scale 2 and height 667, a mouse at (50, 100) gives x = 100 and y = (667 - 100) * 2 =
    // 1134.
    const float x = static_cast<float>(mouse.x * screen.scale);
    const float y = static_cast<float>((screen.height - mouse.y) * screen.scale);
    switch (mouse.kind)
    {
    case sys::MouseInputKind::kButtonDown:
    case sys::MouseInputKind::kButtonUp:
        KavelSetMousePosition(x, y);
        KavelSetMouseButton(mouse.button, mouse.kind == sys::MouseInputKind::kButtonDown);
        break;
    case sys::MouseInputKind::kMove:
        KavelSetMousePosition(x, y);
        break;
    case sys::MouseInputKind::kWheel:
        KavelAddScrollDelta(0.0f, static_cast<float>(mouse.wheel));
        break;
    }
}
} // namespace

void InstallIOSPlatformLayer()
{
    InstallScreenManagerIPhone();
    InstallPlatformEvents();
    InstallTouchInput();
    InstallKeyboardOnScreen();
    InstallGameCenter();
    // The queue is looked up at each call, so clearing does nothing while there is no event
    // manager.
    GetPlayerSubsystems().clearGUIEventQueue = []
    {
        if (GUIEventManager* queue = GetGUIEventManagerPtr())
            queue->Clear();
    };

    IOSPlatformServices& services = GetIOSPlatformServices();
    services.reportDisplayList = &ReportConnectedScreens;
    sys::SetKeyInputHandler(&SetKeyStateFromPlatform);
    // Codes that arrive as numbers need no name lookup and go straight to the key state.
    sys::SetKeyCodeInputHandler(&KavelSetJoystickButton);
    sys::SetMouseInputHandler(&SetMouseStateFromPlatform);
    services.getDeviceString = [](IOSDeviceString which) -> const char*
    {
        switch (which)
        {
        case IOSDeviceString::kModel:
            return GetDeviceModel();
        case IOSDeviceString::kUniqueIdentifier:
            return GetDeviceUniqueIdentifier();
        case IOSDeviceString::kSystemName:
            return GetDeviceSystemName();
        case IOSDeviceString::kSystemVersion:
            return GetDeviceSystemVersion();
        }
        // Reached for a value outside the cases; callers must also expect null from the system
        // name.
        return nullptr;
    };
}
