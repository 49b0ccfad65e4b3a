/*
 * Holds the simulated device's process-wide state: its settings, orientation, screens, advertising
 * answers and opened URLs. Configure stores the settings and rebuilds the first screen from them,
 * while connected screens follow it in one deque. Orientation and screen changes are announced
 * through the default NotificationCenter. The mutex guards the advertising settings and the URL
 * list; the device and the screens have no lock.
 */
#include "Platform/System/Device.h"

#include "Platform/System/Notifications.h"
#include "Platform/System/SystemLog.h"

#include <cstdlib>
#include <mutex>

namespace sys
{
const char* const kDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

namespace
{
Screen ScreenFromSettings(const DeviceSettings& settings)
{
    // Settings give pixels and a Screen holds points: 1334x750 at scale 2 becomes 667x375. A scale
    // of 0 or less counts as 1, so the division is defined.
    const double scale = settings.screenScale > 0.0 ? settings.screenScale : 1.0;
    return Screen{settings.screenWidth / scale, settings.screenHeight / scale, scale};
}
std::mutex g_ServicesMutex;
AdvertisingSettings g_Advertising;
std::vector<std::string> g_OpenedURLs;
} // namespace

AdvertisingSettings GetAdvertisingSettings()
{
    std::lock_guard<std::mutex> lock(g_ServicesMutex);
    return g_Advertising;
}

void SetAdvertisingSettings(const AdvertisingSettings& settings)
{
    std::lock_guard<std::mutex> lock(g_ServicesMutex);
    g_Advertising = settings;
}

void OpenURL(const std::string& url)
{
    {
        std::lock_guard<std::mutex> lock(g_ServicesMutex);
        g_OpenedURLs.push_back(url);
    }
    SystemLog("openURL: %s\n", url.c_str());
}

std::vector<std::string> OpenedURLs()
{
    std::lock_guard<std::mutex> lock(g_ServicesMutex);
    return g_OpenedURLs;
}

void ClearOpenedURLs()
{
    std::lock_guard<std::mutex> lock(g_ServicesMutex);
    g_OpenedURLs.clear();
}

Device& Device::Current()
{
    static Device device;
    return device;
}

void Device::Configure(const DeviceSettings& settings)
{
    m_Settings = settings;
    std::deque<Screen>& screens = Screens();
    // Element 0 is overwritten in place, so references to the main screen stay valid and connected
    // screens are kept.
    if (screens.empty())
        screens.push_back(ScreenFromSettings(settings));
    else
        screens[0] = ScreenFromSettings(settings);
}

void Device::SetOrientation(int orientation)
{
    if (orientation == m_Orientation)
        return;
    // The new value is stored even when generation is off and nothing is posted.
    m_Orientation = orientation;
    if (m_GeneratingOrientation)
        NotificationCenter::Default().Post(kDeviceOrientationDidChangeNotification, this);
}

int CompareVersions(const std::string& a, const std::string& b)
{
    const char* pa = a.c_str();
    const char* pb = b.c_str();
    while (*pa != 0 || *pb != 0)
    {
        char* end = nullptr;
        // For "9" against "9.0" the first parts match; then strtol finds no digits at the end of
        // "9" and yields 0, so the two are equal.
        const long na = std::strtol(pa, &end, 10);
        pa = *end == '.' ? end + 1 : end;
        const long nb = std::strtol(pb, &end, 10);
        pb = *end == '.' ? end + 1 : end;
        if (na != nb)
            return na < nb ? -1 : 1;
        // Text that is no number ends the comparison instead of looping.
        if ((*pa != 0 && (*pa < '0' || *pa > '9')) || (*pb != 0 && (*pb < '0' || *pb > '9')))
            break;
    }
    return 0;
}

std::deque<Screen>& Screens()
{
    static std::deque<Screen> screens{ScreenFromSettings(DeviceSettings())};
    return screens;
}

const char* const kScreenDidConnectNotification = "UIScreenDidConnectNotification";
const char* const kScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

Screen& ConnectScreen(const Screen& screen)
{
    Screen& added = Screens().emplace_back(screen);
    NotificationCenter::Default().Post(kScreenDidConnectNotification, &added);
    return added;
}

bool DisconnectScreen()
{
    std::deque<Screen>& screens = Screens();
    if (screens.size() < 2)
        return false;
    // Posted before pop_back, while the pointer still refers to a live element.
    NotificationCenter::Default().Post(kScreenDidDisconnectNotification, &screens.back());
    screens.pop_back();
    return true;
}

Screen& MainScreen()
{
    std::deque<Screen>& screens = Screens();
    if (screens.empty())
        screens.push_back(ScreenFromSettings(Device::Current().Settings()));
    return screens[0];
}
} // namespace sys
