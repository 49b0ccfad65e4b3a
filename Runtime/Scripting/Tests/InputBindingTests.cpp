// The Input and Application bindings called as script code calls them, on a
// live input manager and platform services the tests fake.
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Scripting/PlatformBindingAccess.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace behaviour_test
{
namespace
{
using scripting_test::CheckedBinding;
using scripting_test::ScriptRaiseText;

using IbCode = bool(int32_t);
using IbName = bool(ScriptingObjectPtr);
using IbTouch = void(int32_t, void*);

// The fake touch table: two touches whose records are their index in every byte.
uint32_t g_TouchCount = 0;
// Whatever this says, the fake still writes the record it is given; the flag only decides the
// result it returns.
bool g_TouchDelivers = true;

class InputBindings : public ScriptBehaviourTest
{
protected:
    void SetUp() override
    {
        // The class callbacks go in first, then the base SetUp, then the bindings, and Produce
        // comes after all three because it needs the class registered.
        RegisterClassCallbacks(InputManager::kClassID, &InputManager::RegisterClass, &InputManager::InitializeClass,
                               nullptr, &InputManager::CleanupClass);
        ScriptBehaviourTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so this
        // override has to look for it and stop by itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterBindingList();
        m_Input = static_cast<InputManager*>(::Object::Produce(InputManager::kClassID));
        m_Input->ResetToDefaults();
        SetManagerInContext(ManagerContext::kInputManager, m_Input);
        // Globals outlive a test, so a count or a failing delivery left by an earlier one is put
        // back here.
        g_TouchCount = 0;
        g_TouchDelivers = true;
        TouchTableAccess touches;
        // The lambdas capture nothing and read the globals at call time, so a test can change the
        // count or the delivery after the table is installed.
        touches.count = [] { return g_TouchCount; };
        touches.get = [](uint32_t index, void* record)
        {
            // The byte is index + 1: touch 0 fills its record with 1 and touch 1 with 2, so
            // neither can be mistaken for a zeroed record.
            std::memset(record, static_cast<int>(index + 1), kScriptTouchRecordSize);
            return g_TouchDelivers;
        };
        SetTouchTableAccess(touches);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, so it only resets shared state and
        // never goes through m_Input. Empty access structs take the fakes out again, since they
        // would otherwise stay installed for the next test.
        SetApplicationPlatformAccess({});
        SetTouchTableAccess({});
        // The context must let go of the manager before the base fixture shuts down.
        SetManagerInContext(ManagerContext::kInputManager, nullptr);
        ScriptBehaviourTest::TearDown();
    }

    // The manager context holds the same pointer during a test. It stays null when SetUp returns
    // early.
    InputManager* m_Input = nullptr;
};

// Held or down this frame counts for GetKey, only down for GetKeyDown; names
// go through the key table.
TEST_F(InputBindings, KeysByCodeAndByNameReadTheKeySets)
{
    // The string is the script signature used for the lookup, and the template argument is the
    // native signature the result is called through. The two must agree, here int32_t for
    // System.Int32.
    auto* getKey = CheckedBinding<IbCode>("KavelEngine.Input::GetKeyInt(System.Int32)");
    auto* getKeyDown = CheckedBinding<IbCode>("KavelEngine.Input::GetKeyDownInt(System.Int32)");
    auto* getKeyByName = CheckedBinding<IbName>("KavelEngine.Input::GetKeyString(System.String)");
    auto* getKeyDownByName = CheckedBinding<IbName>("KavelEngine.Input::GetKeyDownString(System.String)");

    const int32_t space = StringToKey("space");
    // Code 0 is accepted but never reads as pressed, as the getKey(0) check below shows, so a zero
    // here would make the later checks pointless.
    ASSERT_NE(space, 0);
    EXPECT_FALSE(getKey(space));
    m_Input->SetKeyState(space, true);
    // 569 is the last code accepted: it reads as a key here, while 570 raises below.
    m_Input->SetKeyState(569, true);
    EXPECT_TRUE(getKey(space));
    EXPECT_TRUE(getKeyDown(space));
    EXPECT_TRUE(getKeyByName(ScriptingStringNew("space")));
    EXPECT_TRUE(getKeyDownByName(ScriptingStringNew("space")));
    EXPECT_TRUE(getKey(569));
    EXPECT_FALSE(getKey(0));
    EXPECT_FALSE(getKeyDown(0));
    // Ending the frame drops the key from the down set but keeps it held, so GetKey stays true and
    // GetKeyDown turns false without a release.
    m_Input->InputEndFrame();
    EXPECT_TRUE(getKey(space));
    EXPECT_FALSE(getKeyDown(space));
    EXPECT_FALSE(getKeyDownByName(ScriptingStringNew("space")));

    // One past the last code, a negative one and one far outside: all must raise before any key
    // set is read.
    for (int32_t code : {570, -1, 100000})
    {
        EXPECT_EQ(ScriptRaiseText([&] { getKey(code); }), "ArgumentException:Invalid KeyCode enum.") << code;
        EXPECT_EQ(ScriptRaiseText([&] { getKeyDown(code); }), "ArgumentException:Invalid KeyCode enum.") << code;
    }
    for (const char* name : {"no such key", ""})
        EXPECT_EQ(ScriptRaiseText([&] { getKeyByName(ScriptingStringNew(name)); }),
                  std::string("ArgumentException:Input Key named: ") + name + " is unknown");
    // A null string raises the same exception as an unknown name, with nothing between the colon
    // and "is", hence the two spaces.
    EXPECT_EQ(ScriptRaiseText([&] { getKeyDownByName(nullptr); }), "ArgumentException:Input Key named:  is unknown");
}

// Button n is read as key kMouseButtonKeyCode + n. Buttons 0 to 6 are accepted, so 6 works while 7
// and -1 raise in all three bindings.
TEST_F(InputBindings, MouseButtonsAreKeyCodesFrom323)
{
    const char* const names[] = {"KavelEngine.Input::GetMouseButton(System.Int32)",
                                 "KavelEngine.Input::GetMouseButtonDown(System.Int32)",
                                 "KavelEngine.Input::GetMouseButtonUp(System.Int32)"};
    m_Input->SetKeyState(kMouseButtonKeyCode + 6, true);
    EXPECT_TRUE(CheckedBinding<IbCode>(names[0])(6));
    EXPECT_TRUE(CheckedBinding<IbCode>(names[1])(6));
    EXPECT_FALSE(CheckedBinding<IbCode>(names[0])(0));
    // The release comes after the press frame has ended and is read before the next InputEndFrame,
    // because the up state belongs to the frame of the release.
    m_Input->InputEndFrame();
    m_Input->SetKeyState(kMouseButtonKeyCode + 6, false);
    EXPECT_TRUE(CheckedBinding<IbCode>(names[2])(6));
    for (const char* name : names)
        for (int32_t button : {7, -1})
            EXPECT_EQ(ScriptRaiseText([&] { CheckedBinding<IbCode>(name)(button); }),
                      "ArgumentException:Invalid mouse button index.")
                << name << " " << button;
}

TEST_F(InputBindings, MouseTouchAndCompositionState)
{
    m_Input->SetMousePosition(Vector2f(12.0f, 34.0f));
    m_Input->SetScrollDelta(Vector2f(0.5f, -2.0f));
    // Starting from 9 in each component shows that the binding writes z as well: the
    // two-dimensional mouse position comes back as (12, 34, 0).
    Vector3f position(9.0f, 9.0f, 9.0f);
    CheckedBinding<void(Vector3f*)>("KavelEngine.Input::INTERNAL_get_mousePosition(KavelEngine.Vector3&)")(&position);
    EXPECT_EQ(position.x, 12.0f);
    EXPECT_EQ(position.y, 34.0f);
    EXPECT_EQ(position.z, 0.0f);
    Vector2f scroll;
    CheckedBinding<void(Vector2f*)>("KavelEngine.Input::INTERNAL_get_mouseScrollDelta(KavelEngine.Vector2&)")(&scroll);
    EXPECT_EQ(scroll.x, 0.5f);
    EXPECT_EQ(scroll.y, -2.0f);
    // The answer stays false although a mouse position and a scroll delta have just been set, so
    // it does not follow from them.
    EXPECT_FALSE(CheckedBinding<bool()>("KavelEngine.Input::get_mousePresent()")());
    EXPECT_TRUE(CheckedBinding<bool()>("KavelEngine.Input::get_touchSupported()")());

    // The setters are checked on the engine's manager, not through the matching script getters, so
    // a value that never reached the manager would show.
    CheckedBinding<void(bool)>("KavelEngine.Input::set_simulateMouseWithTouches(System.Boolean)")(false);
    EXPECT_FALSE(m_Input->GetSimulateMouseWithTouches());

    CheckedBinding<void(int32_t)>("KavelEngine.Input::set_imeCompositionMode(KavelEngine.IMECompositionMode)")(2);
    EXPECT_EQ(m_Input->GetCompositionMode(), 2);
    const Vector2f cursor(3.0f, 4.0f);
    CheckedBinding<void(const Vector2f*)>("KavelEngine.Input::INTERNAL_set_compositionCursorPos(KavelEngine.Vector2&)")(
        &cursor);
    EXPECT_EQ(m_Input->GetCompositionCursorPos().x, 3.0f);
    EXPECT_EQ(m_Input->GetCompositionCursorPos().y, 4.0f);
    // Three UTF-8 bytes outside ASCII must survive the trip into a script string and back.
    m_Input->SetCompositionString("\xE3\x81\x8B");
    EXPECT_EQ(
        ScriptingStringToUTF8(CheckedBinding<ScriptingObjectPtr()>("KavelEngine.Input::get_compositionString()")()),
        "\xE3\x81\x8B");
}

// An index outside the table raises and leaves the record alone; a table
// that cannot deliver raises the engine's exception.
TEST_F(InputBindings, TouchesAreCopiedByIndexWithinTheCount)
{
    auto* getTouch =
        CheckedBinding<IbTouch>("KavelEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,KavelEngine.Touch&)");
    auto* touchCount = CheckedBinding<int32_t()>("KavelEngine.Input::get_touchCount()");
    g_TouchCount = 2;
    EXPECT_EQ(touchCount(), 2);
    // The four extra bytes stand behind the record and must stay zero, which shows that the copy
    // ends at kScriptTouchRecordSize.
    std::array<unsigned char, kScriptTouchRecordSize + 4> record{};
    getTouch(1, record.data());
    for (size_t i = 0; i < kScriptTouchRecordSize; ++i)
        ASSERT_EQ(record[i], 2) << i;
    for (size_t i = kScriptTouchRecordSize; i < record.size(); ++i)
        EXPECT_EQ(record[i], 0) << i;

    // With two touches, 2 is the first index past the end. The 0xEE fill makes any write to the
    // caller's record visible.
    record.fill(0xEE);
    for (int32_t index : {2, -1})
        EXPECT_EQ(ScriptRaiseText([&] { getTouch(index, record.data()); }), "ArgumentException:Index out of bounds.")
            << index;
    EXPECT_EQ(record[0], 0xEE);
    // The fake fills its buffer before it returns false, so an unchanged 0xEE means the binding
    // did not pass it the caller's record.
    g_TouchDelivers = false;
    EXPECT_EQ(ScriptRaiseText([&] { getTouch(0, record.data()); }), "KavelException:Internal error.");
    EXPECT_EQ(record[0], 0xEE);

    // With no table the count is 0, so even index 0 fails the bounds check, and the exception is
    // the argument one, not the internal error.
    SetTouchTableAccess({});
    EXPECT_EQ(touchCount(), 0);
    EXPECT_EQ(ScriptRaiseText([&] { getTouch(0, record.data()); }), "ArgumentException:Index out of bounds.");
}

// Written by the openURL hook, a lambda without captures that has no other place to leave its
// result.
std::string g_OpenedURL;

TEST_F(InputBindings, ApplicationQuitsAndAnswersThePlatformsFacts)
{
    // Quit only raises a flag on the input manager, which is why the test can carry on after the
    // call.
    EXPECT_FALSE(m_Input->ShouldQuit());
    CheckedBinding<void()>("KavelEngine.Application::Quit()")();
    EXPECT_TRUE(m_Input->ShouldQuit());
    EXPECT_EQ(CheckedBinding<int32_t()>("KavelEngine.Application::get_platform()")(), 8);
    EXPECT_FALSE(CheckedBinding<bool()>("KavelEngine.Application::get_isEditor()")());
    // Compared with the world's own state because the fixture decides whether it is playing.
    EXPECT_EQ(CheckedBinding<bool()>("KavelEngine.Application::get_isPlaying()")(), IsWorldPlaying());

    using UrlBinding = void(ScriptingObjectPtr);
    using LanguageBinding = int32_t();
    auto* openURL = CheckedBinding<UrlBinding>("KavelEngine.Application::OpenURL(System.String)");
    auto* language = CheckedBinding<LanguageBinding>("KavelEngine.Application::get_systemLanguage()");
    // SetUp installs no platform access, so the first calls show the fallback: OpenURL does
    // nothing and the language is 42.
    g_OpenedURL = "untouched";
    openURL(ScriptingStringNew("https://example.com/a?b=c"));
    EXPECT_EQ(g_OpenedURL, "untouched");
    EXPECT_EQ(language(), 42);
    ApplicationPlatformAccess platform;
    platform.openURL = [](const std::string& url) { g_OpenedURL = url; };
    // 31 differs from the fallback 42, so the second answer can only come from the hook.
    platform.systemLanguage = [] { return 31; };
    SetApplicationPlatformAccess(platform);
    openURL(ScriptingStringNew("https://example.com/a?b=c"));
    EXPECT_EQ(g_OpenedURL, "https://example.com/a?b=c");
    EXPECT_EQ(language(), 31);

    CheckedBinding<void(ScriptingObjectPtr, int32_t)>(
        "KavelEngine.Application::CaptureScreenshot(System.String,System.Int32)")(ScriptingStringNew("shot.png"), 40);
    // The call leaves a request pending; the test does not wait for an image file.
    EXPECT_TRUE(IsScreenshotPending());
    // The path depends on the machine, so only its presence is checked.
    EXPECT_NE(CheckedBinding<ScriptingObjectPtr()>("KavelEngine.Application::get_persistentDataPath()")(), nullptr);
}
} // namespace
} // namespace behaviour_test
