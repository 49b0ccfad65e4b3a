/*
 * Tests the iOS screen manager, the device facts and the queue of platform events. Screen size and
 * orientation live in shared state outside the manager: UpdateScreenSizeAndOrientation feeds in
 * what the view reports, the Request methods record what the game wants, and the getters show how
 * the two were reconciled. The device tests check lookups from model names and a few services
 * against fixed answers. The event test raises numbered events and checks what each delivery pass
 * hands to a callback.
 */
#include "Platform/System/Application.h"
#include "Platform/System/Device.h"
#include "Platform/System/View.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/PlatformEvents.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/InputManagerInContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Only the side effect matters: the comma expression registers the delegate class during static
// initialization and then yields true. The name must match the one that the sleep timeout test
// passes to Application::Create.
const bool g_ScreenTestDelegateRegistered = (sys::RegisterDelegateClass("ScreenTestDelegate",
                                                                        []() -> std::unique_ptr<sys::ApplicationDelegate>
                                                                        { return std::make_unique<sys::ApplicationDelegate>(); }),
                                             true);
} // namespace

// The state is reset on both sides of a test because it is shared by the process and not held in
// m_Screen, which is constructed before SetUp runs.
class ScreenManagerIPhoneTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetIOSScreenState(); }
    void TearDown() override { ResetIOSScreenState(); }

    ScreenManagerIPhone m_Screen;
};

TEST_F(ScreenManagerIPhoneTest, OrientationFollowsTheSizesShape)
{
    // Orientations 1 and 2 belong to tall sizes, 3 and 4 to wide ones; a value that contradicts
    // the shape is replaced. The mapping is no round trip: on a wide size 1 becomes 3, but on a
    // tall one 3 becomes 2 and 4 becomes 1. A square size keeps what it is given, and so does the
    // out-of-range 7.
    struct Case
    {
        int32_t width, height, orientation, expected;
    } cases[] = {
        {1334, 750, 1, 3}, {1334, 750, 2, 4}, {1334, 750, 3, 3}, {750, 1334, 3, 2},
        {750, 1334, 4, 1}, {750, 1334, 2, 2}, {800, 800, 3, 3}, {1334, 750, 7, 7},
    };
    for (const Case& c : cases)
    {
        ResetIOSScreenState();
        EXPECT_EQ(UpdateScreenSizeAndOrientation(c.width, c.height, c.orientation), c.expected)
            << c.width << "x" << c.height << " " << c.orientation;
        EXPECT_EQ(m_Screen.GetScreenOrientation(), c.expected);
        EXPECT_EQ(m_Screen.GetWidth(), c.width);
        EXPECT_EQ(m_Screen.GetHeight(), c.height);
        EXPECT_EQ(GetIOSScreenState().requestedOrientationState, c.expected);
    }
}

TEST_F(ScreenManagerIPhoneTest, OrientationZeroChangesNothingElse)
{
    // The first call gives the state known values. The second, with orientation 0, updates only
    // the view's side (width 640, current orientation 0); the screen width stays 1334 and the
    // request stays 3.
    UpdateScreenSizeAndOrientation(1334, 750, 3);
    EXPECT_EQ(UpdateScreenSizeAndOrientation(640, 1136, 0), 0);
    const IOSScreenState& state = GetIOSScreenState();
    EXPECT_EQ(state.viewWidth, 640);
    EXPECT_EQ(state.currentOrientation, 0);
    EXPECT_EQ(state.screenWidth, 1334);
    EXPECT_EQ(state.requestedOrientationState, 3);
}

TEST_F(ScreenManagerIPhoneTest, RequestedSizeTakesTheOrientationsShape)
{
    UpdateScreenSizeAndOrientation(750, 1334, 1);
    // The request is given as wide while the screen is tall, so it is stored turned round, as 720
    // x 1280.
    m_Screen.RequestResolution(1280, 720, 1, 60);
    EXPECT_EQ(GetIOSScreenState().requestedScreenWidth, 720);
    EXPECT_EQ(GetIOSScreenState().requestedScreenHeight, 1280);
    EXPECT_TRUE(m_Screen.ApplyPendingResolution());
    // The view still reports 750 x 1334, yet the screen keeps the applied 720 x 1280: a size
    // update does not undo a requested resolution.
    UpdateScreenSizeAndOrientation(750, 1334, 1);
    EXPECT_EQ(m_Screen.GetWidth(), 720);
    EXPECT_EQ(m_Screen.GetHeight(), 1280);
    EXPECT_EQ(m_Screen.GetNativeResolution(), (Resolution{720, 1280, 60}));

    // Turning to landscape turns the request too.
    UpdateScreenSizeAndOrientation(1334, 750, 3);
    EXPECT_EQ(m_Screen.GetWidth(), 1280);
    EXPECT_EQ(m_Screen.GetHeight(), 720);
}

TEST_F(ScreenManagerIPhoneTest, OnlyAutomaticRotationSurvivesSizeUpdates)
{
    // 5 asks for automatic rotation. The request stays 5 through both updates, while the effective
    // orientation follows the last reported one, 4.
    m_Screen.RequestOrientation(5);
    EXPECT_TRUE(IsAutorotationRequested());
    UpdateScreenSizeAndOrientation(750, 1334, 1);
    UpdateScreenSizeAndOrientation(1334, 750, 4);
    EXPECT_EQ(GetIOSScreenState().requestedOrientationState, 5);
    EXPECT_EQ(GetEffectiveOrientation(), 4);

    // A fixed request takes effect at once, but the next size update overwrites it: 2 becomes the
    // reported 1.
    m_Screen.RequestOrientation(2);
    EXPECT_EQ(GetEffectiveOrientation(), 2);
    UpdateScreenSizeAndOrientation(750, 1334, 1);
    EXPECT_EQ(GetIOSScreenState().requestedOrientationState, 1);
    EXPECT_FALSE(IsAutorotationRequested());
}

TEST_F(ScreenManagerIPhoneTest, SetScreenOrientationOnlyWarns)
{
    UpdateScreenSizeAndOrientation(750, 1334, 1);
    testing::internal::CaptureStdout();
    m_Screen.SetScreenOrientation(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(m_Screen.GetScreenOrientation(), 1);
}

TEST_F(ScreenManagerIPhoneTest, EnablingAnOrientationAsksTheSystemToRotate)
{
    // The counter runs on for the whole process, so only its increase can be checked.
    const int before = sys::ViewController::RotationAttempts();
    m_Screen.EnableOrientation(kLandscapeLeftMask, true);
    EXPECT_EQ(sys::ViewController::RotationAttempts(), before + 1);
}

TEST_F(ScreenManagerIPhoneTest, SleepTimeoutFollowsTheIdleTimer)
{
    // The test needs a live application object, which is why one is created first and destroyed at
    // the end.
    ASSERT_NE(sys::Application::Create("ScreenTestDelegate", {}), nullptr);
    m_Screen.SetSleepTimeout(-1);
    EXPECT_EQ(m_Screen.GetSleepTimeout(), -1);
    // Setter and getter do not round-trip for ordinary values: 30 reads back as 15, while -1 reads
    // back unchanged.
    m_Screen.SetSleepTimeout(30);
    EXPECT_EQ(m_Screen.GetSleepTimeout(), 15);
    sys::Application::Destroy();
}

// The player loop's step tells the screen manager whether the mouse lies
// on the screen, edges included.
TEST_F(ScreenManagerIPhoneTest, TheMouseIsInsideTheScreenUpToItsEdges)
{
    // The step under test works on the global screen manager, so this test builds one through the
    // factory and leaves m_Screen aside. The factory has to be set before InitScreenManager, and
    // the manager is released before the factory is taken away.
    InputManagerInContext context;
    SetScreenManagerFactory([]() -> ScreenManager* { return new ScreenManagerIPhone(); });
    InitScreenManager();
    SetScreenSize(100, 50);
    const struct
    {
        float x, y;
        // On the 100 x 50 screen the corner (100, 50) still counts as inside; half a unit beyond
        // an edge does not.
        bool inside;
    } cases[] = {{0.0f, 0.0f, true},     {100.0f, 50.0f, true}, {50.0f, 25.0f, true}, {-0.5f, 10.0f, false},
                 {100.5f, 10.0f, false}, {10.0f, 50.5f, false}, {10.0f, -1.0f, false}};
    for (const auto& c : cases)
    {
        context.input->SetMousePosition(Vector2f(c.x, c.y));
        UpdateMouseInsideScreen();
        EXPECT_EQ(GetScreenManager().IsMouseInsideScreen(), c.inside) << c.x << ", " << c.y;
    }
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}

TEST(DeviceInfo, GenerationAndDPIByModel)
{
    // Models are matched whole, not by prefix: "iPhone2,10" must not be taken for "iPhone2,1". A
    // name without an entry of its own falls back to its family: 10001 for iPhone, 10002 for iPad,
    // 10003 for iPod. A foreign family or an empty name gives generation 0 and 0 dpi.
    struct Case
    {
        const char* model;
        int32_t generation;
        float dpi;
    } cases[] = {
        {"iPhone2,1", 3, 163},     {"iPhone2,10", 10001, 326}, {"iPhone5,3", 17, 326},  {"iPhone5,2", 13, 326},
        {"iPhone7,1", 22, 401},    {"iPhone7,2", 21, 326},     {"iPhone8,4", 29, 326},  {"iPhone9,1", 10001, 326},
        {"iPod4,1", 9, 326},       {"iPod7,1", 10003, 326},    {"iPad2,5", 15, 163},    {"iPad2,4", 10, 132},
        {"iPad3,4", 16, 264},      {"iPad4,7", 23, 326},       {"iPad4,4", 20, 326},    {"iPad4,1", 19, 264},
        {"iPad5,1", 28, 326},      {"iPad5,3", 24, 264},       {"iPad5,0", 10002, 264}, {"iPad6,5", 10002, 264},
        {"iPad6,8", 27, 264},      {"iPad6,3", 30, 264},       {"Watch1,1", 0, 0},      {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        const int32_t generation = DeviceGenerationFromModel(c.model);
        EXPECT_EQ(generation, c.generation) << c.model;
        // Looked up from the generation just returned, so the two functions are tested as the
        // chain in which they are used.
        EXPECT_EQ(DeviceDPIFromGeneration(generation), c.dpi) << c.model;
    }
    EXPECT_EQ(DeviceGenerationFromModel(nullptr), 0);
}

TEST(DeviceInfo, FactsOfTheSimulatedDevice)
{
    EXPECT_STREQ(GetDeviceModel(), "iPhone8,1");
    EXPECT_EQ(GetDeviceGeneration(), 25);
    EXPECT_EQ(GetDeviceDPI(), 326.0f);
    EXPECT_TRUE(IsIPhoneDevice());
    EXPECT_FALSE(IsIPadProGeneration());
    EXPECT_EQ(GetOperatingSystemString(), std::string(GetDeviceSystemName()) + " " + GetDeviceSystemVersion());
    EXPECT_GT(GetCPUCount(), 0);
    EXPECT_STRNE(GetProcessorTypeName(), "");
    EXPECT_EQ(GetProcessorFrequencyMHz(), 0);
    // Compares the text, not the pointers: on this platform the unique identifier is the vendor's.
    EXPECT_STREQ(GetDeviceUniqueIdentifier(), GetVendorIdentifier());
}

TEST(DeviceInfo, AdvertisingIdentifierIsACopyAndMayBeAbsent)
{
    const sys::AdvertisingSettings saved = sys::GetAdvertisingSettings();
    sys::SetAdvertisingSettings({true, "ABC", true});
    // One info object serves both fills on purpose. The second must overwrite the earlier "ABC"
    // and true with an empty identifier and false, and it still returns true.
    AdvertisingInfo info;
    EXPECT_TRUE(FillAdvertisingInfo(info));
    EXPECT_EQ(info.identifier, "ABC");
    EXPECT_TRUE(info.trackingEnabled);
    sys::SetAdvertisingSettings({false, "ABC", true});
    EXPECT_TRUE(FillAdvertisingInfo(info));
    EXPECT_EQ(info.identifier, "");
    EXPECT_FALSE(info.trackingEnabled);
    sys::SetAdvertisingSettings(saved);
}

TEST(DeviceInfo, OpenURLIsRecorded)
{
    // The record is shared by the process, so it is emptied before and after. The space in the
    // address must arrive unescaped.
    sys::ClearOpenedURLs();
    OpenURL("https://example.com/a b");
    EXPECT_EQ(sys::OpenedURLs(), std::vector<std::string>{"https://example.com/a b"});
    sys::ClearOpenedURLs();
}

TEST(DeviceInfo, MD5TestSuite)
{
    // The lengths matter as well: the empty text checks a length of 0, and the last two texts (62
    // and 80 bytes) no longer fit one 64-byte block with MD5's padding.
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, expected] : vectors)
    {
        uint8_t digest[16];
        EXPECT_TRUE(ComputeMD5(text, std::strlen(text), digest));
        // Holds 32 digits and a terminator. Each snprintf writes two digits and a zero, and the
        // next one overwrites that zero.
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_STREQ(hex, expected) << text;
    }
}

namespace
{
std::vector<int32_t> g_Delivered;
// Limits the re-raise to one, so the third pass can be empty.
bool g_RaisedAgain = false;
} // namespace

TEST(PlatformEvents, DeliveredOnceInOrder)
{
    SetPlatformEventDeliverer(
        [](int32_t event)
        {
            g_Delivered.push_back(event);
            // An event raised during delivery waits for the next pass.
            if (event == kEventBannerWasLoaded && !g_RaisedAgain)
            {
                g_RaisedAgain = true;
                SetPendingPlatformEvent(kEventBannerWasLoaded);
            }
        });
    g_Delivered.clear();
    // Out of order on purpose, with 3 raised twice and 0, 9 and -1 outside the valid range. The
    // pass delivers 1 to 8 ascending, each once: a pending event is a mark, not a queue entry, and
    // invalid numbers are dropped.
    for (int32_t event : {8, 7, 3, 1, 6, 3, 2, 5, 4, 0, 9, -1})
        SetPendingPlatformEvent(event);
    DeliverPendingPlatformEvents();
    EXPECT_EQ(g_Delivered, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    g_Delivered.clear();
    DeliverPendingPlatformEvents();
    // This is the 3 that the callback raised during the first pass.
    EXPECT_EQ(g_Delivered, std::vector<int32_t>{3});
    g_Delivered.clear();
    DeliverPendingPlatformEvents();
    EXPECT_TRUE(g_Delivered.empty());
    // Removes the callback so that later deliveries no longer reach this test's globals.
    SetPlatformEventDeliverer(nullptr);
}
