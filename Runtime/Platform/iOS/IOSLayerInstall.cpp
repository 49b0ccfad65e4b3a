#include "Runtime/Platform/iOS/IOSLayerInstall.h"

#include "Classes/GameCenter.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Platform/iOS/KeyboardOnScreen.h"
#include "Runtime/Platform/iOS/PlatformEvents.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Runtime/Player/PlayerSubsystems.h"

void InstallIOSPlatformLayer()
{
    InstallScreenManagerIPhone();
    InstallPlatformEvents();
    InstallTouchInput();
    InstallKeyboardOnScreen();
    InstallGameCenter();
    GetPlayerSubsystems().clearGUIEventQueue = []
    {
        if (GUIEventManager* queue = GetGUIEventManagerPtr())
            queue->Clear();
    };

    IOSPlatformServices& services = GetIOSPlatformServices();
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
        return nullptr;
    };
}
