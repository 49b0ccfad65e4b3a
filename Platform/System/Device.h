#pragma once

#include <deque>
#include <string>
#include <vector>

namespace sys
{
// What the driver simulates: set from the stand-in's own command-line options.
struct DeviceSettings
{
    std::string systemVersion = "9.3";
    std::string model = "iPhone";
    // What "hw.machine" answers: the hardware model string.
    std::string hardwareModel = "iPhone8,1";
    std::string vendorIdentifier = "6C1D5F2E-8A4B-4D0E-9C3A-1B2E4F6A8D0C";
    std::string systemName = "iOS";
    int screenWidth = 1334; // pixels
    int screenHeight = 750;
    double screenScale = 2.0;
    int processorCount = 0; // 0: the machine's own count
    std::vector<std::string> languages = {"en"};
};

// Name of the notification posted when the device turns while orientation
// notifications are being generated.
extern const char* const kDeviceOrientationDidChangeNotification;

class Device
{
public:
    static Device& Current();

    void Configure(const DeviceSettings& settings);
    const DeviceSettings& Settings() const { return m_Settings; }
    const std::string& SystemVersion() const { return m_Settings.systemVersion; }
    const std::string& Model() const { return m_Settings.model; }
    const std::string& SystemName() const { return m_Settings.systemName; }
    // UIKit's user-interface idiom, from the model: 1 for an "iPad", else 0 (phone).
    int UserInterfaceIdiom() const { return m_Settings.model.rfind("iPad", 0) == 0 ? 1 : 0; }

    bool IsGeneratingOrientationNotifications() const { return m_GeneratingOrientation; }
    void BeginGeneratingOrientationNotifications() { m_GeneratingOrientation = true; }
    void EndGeneratingOrientationNotifications() { m_GeneratingOrientation = false; }
    // Device orientation, UIKit numbering (0 unknown, 1-4 as the interface).
    int Orientation() const { return m_Orientation; }
    void SetOrientation(int orientation);

private:
    DeviceSettings m_Settings;
    bool m_GeneratingOrientation = false;
    int m_Orientation = 0;
};

// The advertising-identifier service. Absent, it answers nothing, as a
// system without the framework does. Thread-safe.
struct AdvertisingSettings
{
    bool present = true;
    std::string identifier = "00000000-0000-0000-0000-000000000000";
    bool trackingEnabled = false;
};
AdvertisingSettings GetAdvertisingSettings();
void SetAdvertisingSettings(const AdvertisingSettings& settings);

// Opening a URL is recorded and logged; no program is ever started.
void OpenURL(const std::string& url);
// The URLs opened so far, oldest first.
std::vector<std::string> OpenedURLs();
void ClearOpenedURLs();

// Compares dotted version strings by their numbers ("9.10" > "9.9"); missing
// parts count as 0. Negative, 0 or positive.
int CompareVersions(const std::string& a, const std::string& b);

// A screen in points with its scale; the main screen is the first. A
// screen added at the end leaves the others where they are.
struct Screen
{
    double width = 0.0; // points
    double height = 0.0;
    double scale = 1.0;
};
std::deque<Screen>& Screens();
Screen& MainScreen();

// Posted with the screen as the object: after a screen joined the list, and
// before one leaves it.
extern const char* const kScreenDidConnectNotification;
extern const char* const kScreenDidDisconnectNotification;
// A screen plugged in (the driver's connect-screen): added at the end.
Screen& ConnectScreen(const Screen& screen);
// The last connected screen unplugged; the main screen stays. False when
// there is none.
bool DisconnectScreen();
} // namespace sys
