// The input and application surfaces on fake engine functions: each member reaches the binding
// of its name with its arguments, and records go out zeroed and come back whole.
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Platform/TouchScreenKeyboard.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace KavelEngine;
struct KeyboardOnScreenArguments;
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
    void SetUp() override { ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime()); }
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall(
            "KavelEngine.Input::GetKeyInt",
            +[](int32_t code) { return g_InputSeen = "GetKeyInt " + std::to_string(code), code == 32; });
        RegisterInternalCall(
            "KavelEngine.Input::GetKeyString",
            +[](ScriptingObject* name)
            {
                g_InputSeen = "GetKeyString " + srt::StringToUTF8(FromBinding<srt::String>(name));
                return true;
            });
        RegisterInternalCall(
            "KavelEngine.Input::GetKeyDownInt",
            +[](int32_t code) { return g_InputSeen = "GetKeyDownInt " + std::to_string(code), false; });
        RegisterInternalCall(
            "KavelEngine.Input::GetKeyDownString",
            +[](ScriptingObject* name)
            {
                g_InputSeen = "GetKeyDownString " + srt::StringToUTF8(FromBinding<srt::String>(name));
                return false;
            });
        RegisterInternalCall(
            "KavelEngine.Input::INTERNAL_CALL_GetTouch",
            +[](int32_t index, void* record)
            {
                g_InputSeen = "GetTouch " + std::to_string(index);
                g_InputRecordWasZero = AllZero(record, 68);
                std::memset(record, 0, 68);
                const int32_t finger = index + 7;
                std::memcpy(record, &finger, sizeof(finger));
                const float last = 0.75f; // azimuth, the record's last field
                std::memcpy(static_cast<char*>(record) + 64, &last, sizeof(last));
            });
        RegisterInternalCall(
            "KavelEngine.Input::INTERNAL_get_mousePosition",
            +[](Vector3f* out)
            {
                g_InputRecordWasZero = AllZero(out, 12);
                const float xy[2] = {4.0f, 5.0f};
                std::memcpy(out, xy, sizeof(xy));
            });
        RegisterInternalCall(
            "KavelEngine.Input::INTERNAL_set_compositionCursorPos",
            +[](const Vector2f* position)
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

class ApplicationApiTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime()); }
};

// Mobile is decided on the script side from the platform the engine reports;
// the one-argument screenshot asks for factor 0.
TEST_F(ApplicationApiTest, MobilePlatformsAndTheDefaultScreenshotFactor)
{
    srt::RegisterInternalCall(
        "KavelEngine.Application::get_platform", +[] { return g_Platform; });
    srt::RegisterInternalCall(
        "KavelEngine.Application::CaptureScreenshot",
        +[](ScriptingObject* name, int32_t factor)
        { g_InputSeen = srt::StringToUTF8(FromBinding<srt::String>(name)) + " " + std::to_string(factor); });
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

// Log handlers that record their calls; "Main" raises when asked.
std::string g_LogCalls;
bool g_LogMainRaises = false;
struct AppLogTarget : srt::Object
{
    KV_CLASS(AppLogTarget);
    static void Main(srt::String* text, srt::String* trace, LogType type)
    {
        g_LogCalls += "main:" + srt::StringToUTF8(text) + "/" + srt::StringToUTF8(trace) + "/" +
                      std::to_string(static_cast<int32_t>(type)) + " ";
        if (g_LogMainRaises)
            srt::RaiseInvalidOperation("handler failed");
    }
    static void Any(srt::String* text, srt::String*, LogType) { g_LogCalls += "any:" + srt::StringToUTF8(text) + " "; }
    static void DisplaysChanged() { g_LogCalls += "displays "; }
};
void AppLogTarget::RegisterClass(srt::ClassBuilder<AppLogTarget>& c)
{
    c.method<&AppLogTarget::Main>("Main");
    c.method<&AppLogTarget::Any>("Any");
    c.method<&AppLogTarget::DisplaysChanged>("DisplaysChanged");
}
const srt::ImageRegistration kAppImage[] = {
    [](srt::ImageBuilder& image) { image.add<AppLogTarget>("AppTest", "AppLogTarget"); },
};
const bool g_AppImageAtStart = (srt::DeclareImage("ScriptAPIApplicationTests.dll", kAppImage, 1), true);

template <class D> D* AppHandler(const char* method)
{
    return static_cast<D*>(srt::DelegateNew(srt::ClassOf<D>(), nullptr,
                                            srt::ClassGetMethodByName(srt::ClassOf<AppLogTarget>(), method, -1)));
}

// The main-thread slot only for main-thread entries, then the any-thread
// slot; an exception from the first ends the call.
TEST_F(ApplicationApiTest, LogCallbacksRunByThreadInOrder)
{
    ASSERT_TRUE(g_AppImageAtStart);
    using Handler = Application::LogMessageHandler;
    Application::s_MainThreadLogHandler = AppHandler<Handler>("Main");
    Application::s_AnyThreadLogHandler = AppHandler<Handler>("Any");
    const struct
    {
        bool mainThread;
        bool mainRaises;
        const char* calls;
        const char* raised;
    } cases[] = {
        {true, false, "main:hi/at/2 any:hi ", ""},
        {false, false, "any:hi ", ""},
        {true, true, "main:hi/at/2 ", "System.InvalidOperationException: handler failed"},
    };
    for (const auto& c : cases)
    {
        g_LogCalls.clear();
        g_LogMainRaises = c.mainRaises;
        const std::string raised = scriptapi_test::RaisedBy(
            [&] {
                Application::CallLogCallback(srt::StringNew("hi"), srt::StringNew("at"), LogType::Warning,
                                             c.mainThread);
            });
        EXPECT_EQ(g_LogCalls, c.calls) << c.mainThread << c.mainRaises;
        EXPECT_EQ(raised.substr(0, std::string(c.raised).size()), c.raised);
    }
    Application::s_MainThreadLogHandler = nullptr;
    Application::s_AnyThreadLogHandler = nullptr;
    g_LogCalls.clear();
    Application::CallLogCallback(srt::StringNew("x"), nullptr, LogType::Log, true);
    EXPECT_EQ(g_LogCalls, "");
}

std::vector<std::string> g_NativeLogCalls;
void NativeLogRecord(const char* text, const char* trace, LogType type)
{
    g_NativeLogCalls.push_back(std::string(text) + "|" + trace + "|" + std::to_string(static_cast<int32_t>(type)));
}

// A handler made from a native function hands it UTF-8 texts, a null one as
// empty, and sits in a slot like any other handler; a null function is refused.
TEST_F(ApplicationApiTest, LogHandlerFromANativeFunctionReceivesUtf8Texts)
{
    g_NativeLogCalls.clear();
    Application::s_AnyThreadLogHandler = Application::LogMessageHandler::FromNativeFunction(&NativeLogRecord);
    Application::CallLogCallback(srt::StringNew("h\xC3\xA9"), srt::StringNew("at X"), LogType::Error, false);
    Application::CallLogCallback(srt::StringNew("x"), nullptr, LogType::Exception, true);
    Application::s_AnyThreadLogHandler = nullptr;
    EXPECT_EQ(g_NativeLogCalls, (std::vector<std::string>{"h\xC3\xA9|at X|0", "x||4"}));

    EXPECT_EQ(
        scriptapi_test::RaisedBy([] { Application::LogMessageHandler::FromNativeFunction(nullptr); }).substr(0, 29),
        "System.ArgumentNullException:");
}

TEST_F(ApplicationApiTest, DisplayListStartsWithOneDefaultAndFollowsTheEngine)
{
    ASSERT_EQ(Display::get_displays()->Length(), 1);
    EXPECT_EQ(Display::get_main(), Display::get_displays()->data()[0]);
    EXPECT_EQ(Display::get_main()->m_NativeDisplay.value, 0);

    auto* handles = srt::Array<srt::IntPtr>::New(2);
    handles->data()[0] = {11};
    handles->data()[1] = {22};
    Display::RecreateDisplayList(handles);
    ASSERT_EQ(Display::get_displays()->Length(), 2);
    EXPECT_EQ(Display::get_main()->m_NativeDisplay.value, 11);
    EXPECT_EQ(Display::get_displays()->data()[1]->m_NativeDisplay.value, 22);

    EXPECT_EQ(scriptapi_test::RaisedBy([] { Display::RecreateDisplayList(nullptr); }).substr(0, 31),
              "System.NullReferenceException: ");
    EXPECT_EQ(Display::get_displays()->Length(), 2);
    EXPECT_EQ(
        scriptapi_test::RaisedBy([] { Display::RecreateDisplayList(srt::Array<srt::IntPtr>::New(0)); }).substr(0, 32),
        "System.IndexOutOfRangeException:");
    EXPECT_EQ(Display::get_displays()->Length(), 0);

    g_LogCalls.clear();
    Display::FireDisplaysUpdated();
    EXPECT_EQ(g_LogCalls, "");
    Display::s_OnDisplaysChanged = AppHandler<Display::DisplaysChangedHandler>("DisplaysChanged");
    Display::FireDisplaysUpdated();
    EXPECT_EQ(g_LogCalls, "displays ");
    Display::s_OnDisplaysChanged = nullptr;
}
} // namespace

namespace
{
// What the keyboard's constructor binding received.
std::string g_KeyboardSeen;

class KeyboardApiTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime()); }
    static void SetUpTestSuite()
    {
        srt::RegisterInternalCall(
            "KavelEngine.Application::get_platform", +[] { return g_Platform; });
        srt::RegisterInternalCall(
            "KavelEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
            +[](ScriptingObject* self, const KeyboardOnScreenArguments* arguments, ScriptingObject* text,
                ScriptingObject* placeholder)
            {
                uint32_t words[5];
                std::memcpy(words, arguments, sizeof(words));
                g_KeyboardSeen = srt::StringToUTF8(FromBinding<srt::String>(text)) + "|" +
                                 srt::StringToUTF8(FromBinding<srt::String>(placeholder));
                for (uint32_t word : words)
                    g_KeyboardSeen += " " + std::to_string(word);
                FromBinding<TouchScreenKeyboard>(self)->m_Ptr = {1};
            });
    }
};

// Every Open form fills all five words of the record, the shorter ones with
// secure and alert 0 and an empty placeholder.
TEST_F(KeyboardApiTest, OpenFillsTheOptionsRecordWithDefaults)
{
    const auto type = static_cast<TouchScreenKeyboardType>(3);
    const struct
    {
        std::function<TouchScreenKeyboard*()> open;
        const char* seen;
    } rows[] = {
        {[&] { return TouchScreenKeyboard::Open(srt::StringNew("hi"), type, true, false); }, "hi| 3 1 0 0 0"},
        {[&] { return TouchScreenKeyboard::Open(srt::StringNew("hi"), type, false, true, true); }, "hi| 3 0 1 1 0"},
        {[&] {
             return TouchScreenKeyboard::Open(srt::StringNew("a"), type, true, true, true, true,
                                              srt::StringNew("name"));
         },
         "a|name 3 1 1 1 1"},
    };
    for (const auto& row : rows)
    {
        g_KeyboardSeen.clear();
        TouchScreenKeyboard* keyboard = row.open();
        EXPECT_EQ(g_KeyboardSeen, row.seen);
        EXPECT_EQ(keyboard->m_Ptr.value, 1);
    }
    EXPECT_EQ(
        scriptapi_test::RaisedBy(
            []
            { TouchScreenKeyboard::Open(srt::StringNew(""), static_cast<TouchScreenKeyboardType>(-1), true, false); })
            .substr(0, 25),
        "System.OverflowException:");
}

TEST_F(KeyboardApiTest, SupportedOnTheTouchPlatformsOnly)
{
    for (int32_t platform = -1; platform <= 32; ++platform)
    {
        g_Platform = platform;
        const bool expected =
            platform == 8 || platform == 11 || platform == 21 || platform == 23 || platform == 26 || platform == 30;
        EXPECT_EQ(TouchScreenKeyboard::get_isSupported(), expected) << platform;
    }
    g_Platform = 8;
}

} // namespace
