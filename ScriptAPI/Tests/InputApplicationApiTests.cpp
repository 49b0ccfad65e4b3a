// The input and application surfaces on fake engine functions: each member reaches the binding
// of its name with its arguments, and records go out zeroed and come back whole.
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace KavelEngine;
using kvapi::FromBinding;

namespace
{
std::string g_InputSeen;
bool g_InputRecordWasZero = false;

bool AllZero(const void* record, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(record);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

class InputApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall("KavelEngine.Input::GetKeyInt", +[](int32_t code)
                             { return g_InputSeen = "GetKeyInt " + std::to_string(code), code == 32; });
        RegisterInternalCall("KavelEngine.Input::GetKeyString", +[](ScriptingObject* name)
                             {
                                 g_InputSeen = "GetKeyString " + srt::StringToUTF8(FromBinding<srt::String>(name));
                                 return true;
                             });
        RegisterInternalCall("KavelEngine.Input::GetKeyDownInt", +[](int32_t code)
                             { return g_InputSeen = "GetKeyDownInt " + std::to_string(code), false; });
        RegisterInternalCall("KavelEngine.Input::GetKeyDownString", +[](ScriptingObject* name)
                             {
                                 g_InputSeen = "GetKeyDownString " + srt::StringToUTF8(FromBinding<srt::String>(name));
                                 return false;
                             });
        RegisterInternalCall("KavelEngine.Input::INTERNAL_CALL_GetTouch", +[](int32_t index, void* record)
                             {
                                 g_InputSeen = "GetTouch " + std::to_string(index);
                                 g_InputRecordWasZero = AllZero(record, 68);
                                 std::memset(record, 0, 68);
                                 const int32_t finger = index + 7;
                                 std::memcpy(record, &finger, sizeof(finger));
                                 const float last = 0.75f; // azimuth, the record's last field
                                 std::memcpy(static_cast<char*>(record) + 64, &last, sizeof(last));
                             });
        RegisterInternalCall("KavelEngine.Input::INTERNAL_get_mousePosition", +[](Vector3f* out)
                             {
                                 g_InputRecordWasZero = AllZero(out, 12);
                                 const float xy[2] = {4.0f, 5.0f};
                                 std::memcpy(out, xy, sizeof(xy));
                             });
        RegisterInternalCall("KavelEngine.Input::INTERNAL_set_compositionCursorPos", +[](const Vector2f* position)
                             {
                                 float xy[2];
                                 std::memcpy(xy, position, sizeof(xy));
                                 g_InputSeen = "cursor " + std::to_string(xy[0]) + "," + std::to_string(xy[1]);
                             });
    }
};

TEST_F(InputApiTest, KeysByCodeAndByNameReachTheirOwnBindings)
{
    const struct
    {
        std::function<bool()> call;
        bool result;
        const char* seen;
    } rows[] = {
        {[] { return Input::GetKey(static_cast<KeyCode>(32)); }, true, "GetKeyInt 32"},
        {[] { return Input::GetKey(srt::StringNew("space")); }, true, "GetKeyString space"},
        {[] { return Input::GetKeyDown(static_cast<KeyCode>(570)); }, false, "GetKeyDownInt 570"},
        {[] { return Input::GetKeyDown(srt::StringNew("a")); }, false, "GetKeyDownString a"},
    };
    for (const auto& row : rows)
    {
        g_InputSeen.clear();
        EXPECT_EQ(row.call(), row.result) << row.seen;
        EXPECT_EQ(g_InputSeen, row.seen);
    }
}

TEST_F(InputApiTest, RecordsGoOutZeroedAndComeBackWhole)
{
    g_InputRecordWasZero = false;
    const Touch touch = Input::GetTouch(3);
    EXPECT_EQ(g_InputSeen, "GetTouch 3");
    EXPECT_TRUE(g_InputRecordWasZero);
    EXPECT_EQ(touch.get_fingerId(), 10);
    EXPECT_EQ(touch.m_AzimuthAngle, 0.75f);

    g_InputRecordWasZero = false;
    const Vector3 mouse = Input::get_mousePosition();
    EXPECT_TRUE(g_InputRecordWasZero);
    EXPECT_EQ(mouse.x, 4.0f);
    EXPECT_EQ(mouse.y, 5.0f);
    EXPECT_EQ(mouse.z, 0.0f);

    Input::set_compositionCursorPos(Vector2{1.5f, -2.0f});
    EXPECT_EQ(g_InputSeen, "cursor 1.500000,-2.000000");
}

int32_t g_Platform = 8;

// Mobile is decided on the script side from the platform the engine reports;
// the one-argument screenshot asks for factor 0.
TEST(ApplicationApiTest, MobilePlatformsAndTheDefaultScreenshotFactor)
{
    srt::RegisterInternalCall("KavelEngine.Application::get_platform", +[] { return g_Platform; });
    srt::RegisterInternalCall("KavelEngine.Application::CaptureScreenshot", +[](ScriptingObject* name, int32_t factor)
                              {
                                  g_InputSeen = srt::StringToUTF8(FromBinding<srt::String>(name)) + " " +
                                                std::to_string(factor);
                              });
    for (int32_t platform = -1; platform <= 40; ++platform)
    {
        g_Platform = platform;
        const bool mobile = platform == 8 || platform == 11 || (platform >= 18 && platform <= 21) || platform == 23;
        EXPECT_EQ(Application::get_isMobile(), mobile) << platform;
    }
    Application::CaptureScreenshot(srt::StringNew("a.png"));
    EXPECT_EQ(g_InputSeen, "a.png 0");
    Application::CaptureScreenshot(srt::StringNew("b.png"), 40);
    EXPECT_EQ(g_InputSeen, "b.png 40");
}
} // namespace
