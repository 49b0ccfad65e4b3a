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
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"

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
using TsbGetBool = bool();
using TsbFormatQuery = bool(int32_t);

// A screen of a fixed size whose cursor lock the tests set.
class FixedScreen : public ScreenManager
{
public:
    // Width, height and DPI all differ, so a binding that read the wrong one would fail its test.
    int32_t GetWidth() const override { return 1334; }
    int32_t GetHeight() const override { return 750; }
    float GetDPI() const override { return 326.0f; }
};

// Runs the bindings against the real time manager, driven by a clock that moves just when a test
// sets it, so frame times come out the same on each run.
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
        // The bindings have to be registered before a test looks one up by name through
        // CheckedBinding.
        RegisterBindingList();
        TimeManager::SetRealtimeFunction(&scripting_test::ManualClockNow);
        // The clock is set before ResetTime, so the manager's zero point falls on 10.0; a clock of
        // 10.5 then reads as 0.5 seconds since startup.
        scripting_test::ManualClock() = 10.0;
        m_Time->ResetToDefaults();
        m_Time->ResetTime();
    }
    void TearDown() override
    {
        // These hooks are process-wide, so they are cleared even when the test did not set them.
        // Clearing them first means that no later test sees the manual clock, or settings and sRGB
        // support left by this one.
        TimeManager::SetRealtimeFunction(nullptr);
        SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
        SetSRGBSupportFunction(nullptr);
        ScriptBehaviourTest::TearDown();
    }

    // Returns the resolved function and does not call it, hence the double parentheses at the call
    // sites, as in SetTimeScale()(0.5f).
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
        // Defaults come first so that they cannot overwrite the content, and the asset is awakened
        // with its text already in place.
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
    // The scale changes between the second and third update, so it applies to the last frame
    // alone: 0.1 s of real time becomes a delta of 0.05.
    SetTimeScale()(0.5f);
    scripting_test::ManualClock() = 10.11;
    m_Time->Update();
    // The clock moves on without an update. The frame values stay those of the third frame, while
    // realtimeSinceStartup reads the clock directly and gives 10.5 - 10.0 = 0.5.
    scripting_test::ManualClock() = 10.5;

    // Game time is 0.07: the scaled 0.05 of the last frame plus 0.02 from the frames before it.
    // Unscaled time follows the clock from 10.0 to 10.11, which makes 0.11.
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
    // NaN compares false with both limits, so a range check written as "below 0 or above 100"
    // would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float value;
        bool taken;
    } cases[] = {{0.0f, true}, {100.0f, true}, {1.5f, true}, {100.5f, false}, {-0.001f, false}, {nan, false}};
    for (const auto& c : cases)
    {
        // Each case starts from 0.75, a valid scale that no row uses, so a kept value can be told
        // from a taken one.
        SetTimeScale()(0.75f);
        // Made after the scale is put to 0.75 and anew for each case, so the log holds just what
        // the tested call wrote.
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
    // Set after ResetToDefaults, which could otherwise put its own value back.
    settings->m_ActiveColorSpace = 1;
    SetManagerInContext(ManagerContext::kPlayerSettings, settings);
    TsbGetInt* colorSpace =
        scripting_test::CheckedBinding<TsbGetInt>("KavelEngine.QualitySettings::get_activeColorSpace()");
    // No sRGB support function is installed yet, so the setting of 1 is not passed on and the
    // answer is gamma, 0. Once the function reports support, the same settings give 1.
    EXPECT_EQ(colorSpace(), 0);
    SetSRGBSupportFunction([] { return true; });
    EXPECT_EQ(colorSpace(), 1);
}

// The text stops at the first zero byte; the bytes are all of the content,
// in a new array each call that the asset does not share.
TEST_F(TimeScreenBindings, TextAssetGivesItsTextAndAFreshCopyOfItsBytes)
{
    // The explicit length carries the string past its zero byte; built from the literal alone it
    // would end after the first ten bytes, and the test could not tell text from bytes.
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
    // Writing into the returned array is how sharing would show: the asset's content must stay the
    // same, and the second array must again start with a lower-case n.
    data[0] = 'N';
    EXPECT_EQ(asset->GetScript(), content);
    ScriptingArrayPtr second = getBytes(wrapper);
    EXPECT_NE(second, first);
    EXPECT_EQ(std::string(static_cast<char*>(ScriptingArrayGetElementAddress(second, 0, 1)), content.size()), content);

    // An asset without content gives an empty string and an array of length zero, not an
    // exception.
    ScriptingObjectPtr empty = GetOrCreateScriptingWrapper(MakeTextAsset(""));
    EXPECT_EQ(ScriptingStringToUTF8(getText(empty)), "");
    EXPECT_EQ(ScriptingArrayLength(getBytes(empty)), 0u);
}

TEST_F(TimeScreenBindings, TextAssetOfANullOrDestroyedWrapperRaisesTheEmptyNullException)
{
    TextAsset* doomed = MakeTextAsset("gone");
    ScriptingObjectPtr destroyed = GetOrCreateScriptingWrapper(doomed);
    // The wrapper is created before the asset is destroyed, so it stays behind as an object with
    // no asset.
    DestroyObjectFromScriptingImmediate(doomed);
    // Both bindings run with both kinds of missing receiver. ScriptRaiseText joins class and
    // message with a colon, so an expected text that ends in the colon means an empty message.
    for (const char* name : {"KavelEngine.TextAsset::get_text()", "KavelEngine.TextAsset::get_bytes()"})
        for (ScriptingObjectPtr wrapper : {static_cast<ScriptingObjectPtr>(nullptr), destroyed})
            EXPECT_EQ(
                scripting_test::ScriptRaiseText([&] { scripting_test::CheckedBinding<TsbGetObject>(name)(wrapper); }),
                "NullReferenceException:")
                << name;
}

TEST_F(TimeScreenBindings, ScreenAndCursorReadTheScreenManager)
{
    // The factory has to be in place before InitScreenManager, which is what makes the manager a
    // FixedScreen.
    SetScreenManagerFactory([]() -> ScreenManager* { return new FixedScreen; });
    InitScreenManager();
    GetScreenManager().SetCursorLockState(1);
    EXPECT_EQ(scripting_test::CheckedBinding<TsbGetInt>("KavelEngine.Screen::get_width()")(), 1334);
    EXPECT_EQ(scripting_test::CheckedBinding<TsbGetInt>("KavelEngine.Screen::get_height()")(), 750);
    EXPECT_EQ(scripting_test::CheckedBinding<TsbGetFloat>("KavelEngine.Screen::get_dpi()")(), 326.0f);
    // Compared with the manager's own answer and not with a literal, so the test ties the binding
    // to the manager whatever state that reports.
    EXPECT_EQ(scripting_test::CheckedBinding<TsbGetInt>("KavelEngine.Cursor::get_lockState()")(),
              GetScreenManager().GetCursorLockState());
    // The screen manager is shared by the process, so it is released and its factory removed
    // before the next test.
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}

// The capability record is the process's; each case sets what it reads and
// the record is put back afterwards.
class SystemInfoBindings : public TimeScreenBindings
{
protected:
    // There is no early return after a skipped base SetUp. TearDown runs even then and writes the
    // saved values back, so they must have been read from the record first.
    void SetUp() override
    {
        TimeScreenBindings::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        // The values are matched to the fields of m_Saved by position, so a new field needs its
        // value at the same place in this list.
        m_Saved = {caps.shaderLevel,   caps.hasRenderTextures, caps.renderTextureNpotLevel,
                   caps.has3DTextures, caps.hasComputeShaders, caps.maxRenderTargets};
        std::memcpy(m_SavedFormats, caps.renderTextureFormatSupported, sizeof(m_SavedFormats));
    }
    void TearDown() override
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.shaderLevel = m_Saved.shaderLevel;
        caps.hasRenderTextures = m_Saved.renderTextures;
        caps.renderTextureNpotLevel = m_Saved.npotLevel;
        caps.has3DTextures = m_Saved.textures3D;
        caps.hasComputeShaders = m_Saved.compute;
        caps.maxRenderTargets = m_Saved.renderTargets;
        // Copies the whole table back, since a test may have rewritten any entry of it. The saved
        // array has kRTFormatCount entries, and its size sets the number of bytes in both copies.
        std::memcpy(caps.renderTextureFormatSupported, m_SavedFormats, sizeof(m_SavedFormats));
        TimeScreenBindings::TearDown();
    }

    TsbFormatQuery* SupportsFormat()
    {
        return scripting_test::CheckedBinding<TsbFormatQuery>(
            "KavelEngine.SystemInfo::SupportsRenderTextureFormat(KavelEngine.RenderTextureFormat)");
    }

    struct
    {
        int32_t shaderLevel;
        bool renderTextures;
        int32_t npotLevel;
        bool textures3D;
        bool compute;
        int32_t renderTargets;
    } m_Saved{};
    bool m_SavedFormats[kRTFormatCount] = {};
};

TEST_F(SystemInfoBindings, FactsComeFromTheCapabilityRecord)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.shaderLevel = 35;
    caps.has3DTextures = true;
    caps.hasComputeShaders = false;
    EXPECT_EQ(scripting_test::CheckedBinding<TsbGetInt>("KavelEngine.SystemInfo::get_graphicsShaderLevel()")(), 35);
    EXPECT_TRUE(scripting_test::CheckedBinding<TsbGetBool>("KavelEngine.SystemInfo::get_supports3DTextures()")());
    EXPECT_FALSE(scripting_test::CheckedBinding<TsbGetBool>("KavelEngine.SystemInfo::get_supportsComputeShaders()")());

    // Image effects need render textures and some non-power-of-two support
    // of them; the number of render targets plays no part.
    const struct
    {
        bool renderTextures;
        int32_t npotLevel;
        int32_t renderTargets;
        bool imageEffects;
    } cases[] = {{true, 1, 1, true}, {true, 2, 4, true}, {true, 0, 4, false}, {false, 2, 4, false}};
    for (const auto& c : cases)
    {
        caps.hasRenderTextures = c.renderTextures;
        caps.renderTextureNpotLevel = c.npotLevel;
        caps.maxRenderTargets = c.renderTargets;
        // This answer follows the flag alone: in the third row it is true while image effects are
        // refused.
        EXPECT_EQ(scripting_test::CheckedBinding<TsbGetBool>("KavelEngine.SystemInfo::get_supportsRenderTextures()")(),
                  c.renderTextures);
        EXPECT_EQ(scripting_test::CheckedBinding<TsbGetBool>("KavelEngine.SystemInfo::get_supportsImageEffects()")(),
                  c.imageEffects)
            << c.renderTextures << " " << c.npotLevel << " " << c.renderTargets;
    }
}

// 0..22 answer from the table (false without render textures); any other
// format raises, negative ones too, before the table is read.
TEST_F(SystemInfoBindings, RenderTextureFormatsOutsideTheTableRaise)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderTextures = true;
    // The table is emptied and then both of its ends are set, so the true answers for 0 and 22 and
    // the false one for 1 come from the entries and not from what the device had filled in.
    for (bool& supported : caps.renderTextureFormatSupported)
        supported = false;
    caps.renderTextureFormatSupported[0] = true;
    caps.renderTextureFormatSupported[22] = true;
    EXPECT_TRUE(SupportsFormat()(0));
    EXPECT_FALSE(SupportsFormat()(1));
    EXPECT_TRUE(SupportsFormat()(22));
    // Entry 22 is still true in the table, so the false answer shows that the missing render
    // textures override it.
    caps.hasRenderTextures = false;
    EXPECT_FALSE(SupportsFormat()(22));

    // Render textures are still off at this point, so a bad format raises even when a valid one
    // would simply answer false. The values cover the first number past the table, the one after
    // it, -1 and the smallest int32_t.
    for (int32_t format : {23, 24, -1, std::numeric_limits<int32_t>::min()})
        EXPECT_EQ(scripting_test::ScriptRaiseText([&] { SupportsFormat()(format); }),
                  "ArgumentException:Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat")
            << format;
}
} // namespace
} // namespace behaviour_test
