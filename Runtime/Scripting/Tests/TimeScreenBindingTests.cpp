// The time, colour-space and text-asset bindings called as script code calls
// them: resolved by their scripting names with the argument list the
// scripting API appends and with its exact function types, on the real time
// manager, player settings and text assets.
#include "Platform/ScriptRuntime/Exception.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <typeinfo>

namespace behaviour_test
{
namespace
{
using TsbGetFloat = float();
using TsbSetFloat = void(float);
using TsbGetInt = int32_t();
using TsbGetObject = ScriptingObjectPtr(ScriptingObjectPtr);

class TimeScreenBindings : public ScriptBehaviourTest
{
protected:
    void SetUp() override
    {
        // Joins the fixture's classes before it registers them all.
        RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClass, nullptr, nullptr, nullptr);
        ScriptBehaviourTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterBindingList();
        TimeManager::SetRealtimeFunction(&scripting_test::ManualClockNow);
        scripting_test::ManualClock() = 10.0;
        m_Time->ResetToDefaults();
        m_Time->ResetTime();
    }
    void TearDown() override
    {
        TimeManager::SetRealtimeFunction(nullptr);
        SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
        SetSRGBSupportFunction(nullptr);
        ScriptBehaviourTest::TearDown();
    }

    TsbSetFloat* SetTimeScale()
    {
        return scripting_test::CheckedBinding<TsbSetFloat>("KavelEngine.Time::set_timeScale(System.Single)");
    }
    TsbGetFloat* GetTimeScale()
    {
        return scripting_test::CheckedBinding<TsbGetFloat>("KavelEngine.Time::get_timeScale()");
    }

    TextAsset* MakeTextAsset(const std::string& content)
    {
        auto* asset = static_cast<TextAsset*>(::Object::Produce(TextAsset::kClassID));
        asset->ResetToDefaults();
        asset->AssignScript(content);
        asset->AwakeAfterLoad(4);
        return asset;
    }
};

// Three frames: the first after a reset, one default step, then a tenth of
// a second of real time at half speed.
TEST_F(TimeScreenBindings, TimeReadsTheFrameClockOfTheTimeManager)
{
    m_Time->Update();
    scripting_test::ManualClock() = 10.01;
    m_Time->Update();
    SetTimeScale()(0.5f);
    scripting_test::ManualClock() = 10.11;
    m_Time->Update();
    scripting_test::ManualClock() = 10.5;

    const struct
    {
        const char* name;
        double expected;
    } floats[] = {
        {"KavelEngine.Time::get_time()", 0.07},         {"KavelEngine.Time::get_deltaTime()", 0.05},
        {"KavelEngine.Time::get_unscaledTime()", 0.11}, {"KavelEngine.Time::get_unscaledDeltaTime()", 0.1},
        {"KavelEngine.Time::get_timeScale()", 0.5},     {"KavelEngine.Time::get_realtimeSinceStartup()", 0.5},
    };
    for (const auto& row : floats)
        EXPECT_NEAR(scripting_test::CheckedBinding<TsbGetFloat>(row.name)(), row.expected, 1e-5) << row.name;
    EXPECT_EQ(scripting_test::CheckedBinding<TsbGetInt>("KavelEngine.Time::get_frameCount()")(), 3);
}

// Both ends of 0..100 are taken; anything else (NaN too) keeps the previous
// scale and logs the error, without raising into the script.
TEST_F(TimeScreenBindings, TimeScaleOutsideZeroToHundredIsRefusedWithAnError)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float value;
        bool taken;
    } cases[] = {{0.0f, true}, {100.0f, true}, {1.5f, true}, {100.5f, false}, {-0.001f, false}, {nan, false}};
    for (const auto& c : cases)
    {
        SetTimeScale()(0.75f);
        LogCapture log;
        EXPECT_EQ(scripting_test::ScriptRaiseText([&] { SetTimeScale()(c.value); }), "no raise") << c.value;
        EXPECT_EQ(GetTimeScale()(), c.taken ? c.value : 0.75f) << c.value;
        EXPECT_EQ(log.Contains("Time.timeScale is out of range. Needs to be between 0 and 100.", kConsoleError),
                  !c.taken)
            << c.value;
    }
}

// The project's colour space only when the device does sRGB, else gamma.
TEST_F(TimeScreenBindings, ActiveColorSpaceFollowsTheSettingsAndSRGBSupport)
{
    auto* settings = static_cast<PlayerSettings*>(::Object::Produce(PlayerSettings::kClassID));
    settings->ResetToDefaults();
    settings->m_ActiveColorSpace = 1;
    SetManagerInContext(ManagerContext::kPlayerSettings, settings);
    TsbGetInt* colorSpace =
        scripting_test::CheckedBinding<TsbGetInt>("KavelEngine.QualitySettings::get_activeColorSpace()");
    EXPECT_EQ(colorSpace(), 0);
    SetSRGBSupportFunction([] { return true; });
    EXPECT_EQ(colorSpace(), 1);
}

// The text stops at the first zero byte; the bytes are all of the content,
// in a new array each call that the asset does not share.
TEST_F(TimeScreenBindings, TextAssetGivesItsTextAndAFreshCopyOfItsBytes)
{
    const std::string content("name=\xC3\xA9t\xC3\xA9\0rest", 14);
    TextAsset* asset = MakeTextAsset(content);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(asset);
    TsbGetObject* getText = scripting_test::CheckedBinding<TsbGetObject>("KavelEngine.TextAsset::get_text()");
    TsbGetObject* getBytes = scripting_test::CheckedBinding<TsbGetObject>("KavelEngine.TextAsset::get_bytes()");

    EXPECT_EQ(ScriptingStringToUTF8(getText(wrapper)), "name=\xC3\xA9t\xC3\xA9");

    ScriptingArrayPtr first = getBytes(wrapper);
    ASSERT_EQ(ScriptingArrayLength(first), content.size());
    auto* data = static_cast<char*>(ScriptingArrayGetElementAddress(first, 0, 1));
    EXPECT_EQ(std::string(data, content.size()), content);
    data[0] = 'N';
    EXPECT_EQ(asset->GetScript(), content);
    ScriptingArrayPtr second = getBytes(wrapper);
    EXPECT_NE(second, first);
    EXPECT_EQ(std::string(static_cast<char*>(ScriptingArrayGetElementAddress(second, 0, 1)), content.size()), content);

    ScriptingObjectPtr empty = GetOrCreateScriptingWrapper(MakeTextAsset(""));
    EXPECT_EQ(ScriptingStringToUTF8(getText(empty)), "");
    EXPECT_EQ(ScriptingArrayLength(getBytes(empty)), 0u);
}

TEST_F(TimeScreenBindings, TextAssetOfANullOrDestroyedWrapperRaisesTheEmptyNullException)
{
    TextAsset* doomed = MakeTextAsset("gone");
    ScriptingObjectPtr destroyed = GetOrCreateScriptingWrapper(doomed);
    DestroyObjectFromScriptingImmediate(doomed);
    for (const char* name : {"KavelEngine.TextAsset::get_text()", "KavelEngine.TextAsset::get_bytes()"})
        for (ScriptingObjectPtr wrapper : {static_cast<ScriptingObjectPtr>(nullptr), destroyed})
            EXPECT_EQ(
                scripting_test::ScriptRaiseText([&] { scripting_test::CheckedBinding<TsbGetObject>(name)(wrapper); }),
                "NullReferenceException:")
                << name;
}
} // namespace
} // namespace behaviour_test
