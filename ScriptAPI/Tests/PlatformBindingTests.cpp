// Time, screen, preferences, quality, system information and text assets on
// fake engine functions: each member reaches the binding of its name with its
// arguments, and the preference setters turn a refused write into the
// preferences exception.
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Platform/PlayerPrefs.h"
#include "ScriptAPI/Platform/SystemInfo.h"
#include "ScriptAPI/Platform/TextAsset.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/FakeRealtimeClock.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace KavelEngine;
using kvapi::FromBinding;
using kvapi::ToBinding;

namespace
{
// What the fake reached last saw: its member name and its arguments as text.
struct PlatBindSeen
{
    std::string member;
    std::string args;
};
// Each fake replaces this record as a whole, so it holds the last call alone and no argument text
// survives from an earlier one. The table tests clear it before each row: if a call reaches no
// fake, the member name stays empty and the comparison fails.
PlatBindSeen g_PlatBindSeen;
// What the fakes answer.
bool g_PlatBindStoreAccepts = true;
// The text fake reads this as a C string, so its text ends at the first zero byte. SetUp does not
// reset the pointer, so what a test assigns here has to stay valid after that test ends.
const char* g_PlatBindText = "";
// Kept apart from the pointer because the content may hold zero bytes, where a string length would
// stop. Set both together: the bytes fake copies this many bytes from g_PlatBindText.
size_t g_PlatBindTextLength = 0;

// Quotes a string and leaves null bare, so a null argument and a string whose text is the word
// null leave different records.
std::string PlatBindText(ScriptingObject* string)
{
    return string == nullptr ? "null" : "\"" + srt::StringToUTF8(FromBinding<srt::String>(string)) + "\"";
}
// Declared without a general body. The indexes listed in PLAT_BIND_MEMBERS get a definition, and a
// getter fake made with another index fails to build.
template <int I> const char* PlatBindMember();

// One table ties an index to a member name, and the getter fakes derive their answer from the same
// index: 8 is Screen::get_width, so the int fake records that name and answers 18. An index may
// appear once, since a duplicate would define the same specialization twice. Changing an index
// means changing its registration and its expected result too.
#define PLAT_BIND_MEMBERS(X)                                                                                           \
    X(0, "Time::get_time")                                                                                             \
    X(1, "Time::get_deltaTime") X(2, "Time::get_unscaledTime") X(3, "Time::get_unscaledDeltaTime")                     \
        X(4, "Time::get_timeScale") X(5, "Time::get_realtimeSinceStartup") X(6, "Screen::get_dpi")                     \
            X(7, "Time::get_frameCount") X(8, "Screen::get_width") X(9, "Screen::get_height")                          \
                X(10, "QualitySettings::get_activeColorSpace") X(11, "SystemInfo::get_graphicsShaderLevel")            \
                    X(12, "SystemInfo::get_supportsRenderTextures") X(13, "SystemInfo::get_supportsImageEffects")      \
                        X(14, "SystemInfo::get_supports3DTextures") X(15, "SystemInfo::get_supportsComputeShaders")
#define PLAT_BIND_NAME(I, N)                                                                                           \
    template <> const char* PlatBindMember<I>()                                                                        \
    {                                                                                                                  \
        return N;                                                                                                      \
    }
// Expanded ahead of the fixture, because a specialization has to be declared before code that
// would instantiate the template for that index.
PLAT_BIND_MEMBERS(PLAT_BIND_NAME)

// Float getters answer 1.5 + I, int getters 10 + I, bool getters true.
template <int I> float PlatBindGetFloat()
{
    g_PlatBindSeen = {PlatBindMember<I>(), ""};
    // These values are exact in float, so the test can compare them for equality after they widen
    // to double. Index 6 gives 7.5.
    return 1.5f + I;
}
template <int I> int32_t PlatBindGetInt()
{
    g_PlatBindSeen = {PlatBindMember<I>(), ""};
    // Distinct indexes give distinct numbers, so two swapped int bindings show in the answer as
    // well as in the recorded name. Index 7 gives 17.
    return 10 + I;
}
template <int I> bool PlatBindGetBool()
{
    g_PlatBindSeen = {PlatBindMember<I>(), ""};
    // The answer is the same for each index, so for these getters the recorded name alone tells
    // one binding from another.
    return true;
}
void PlatBindSetTimeScale(float value)
{
    // std::to_string prints a float with six decimals, which is why the expected text for 0.25 is
    // 0.250000.
    g_PlatBindSeen = {"Time::set_timeScale", std::to_string(value)};
}
bool PlatBindSupportsFormat(int32_t format)
{
    g_PlatBindSeen = {"SystemInfo::SupportsRenderTextureFormat", std::to_string(format)};
    // Accepting one value lets the test see both answers: 2 gives true and 23 gives false.
    return format == 2;
}
bool PlatBindTrySetInt(ScriptingObject* key, int32_t value)
{
    // The call is recorded before the answer is given, so a refused write still leaves its key and
    // value to check.
    g_PlatBindSeen = {"PlayerPrefs::TrySetInt", PlatBindText(key) + "," + std::to_string(value)};
    return g_PlatBindStoreAccepts;
}
bool PlatBindTrySetFloat(ScriptingObject* key, float value)
{
    g_PlatBindSeen = {"PlayerPrefs::TrySetFloat", PlatBindText(key) + "," + std::to_string(value)};
    return g_PlatBindStoreAccepts;
}
bool PlatBindTrySetString(ScriptingObject* key, ScriptingObject* value)
{
    // The doubled Set matches the name this fake is registered under and the expected rows. The
    // three spellings have to stay the same.
    g_PlatBindSeen = {"PlayerPrefs::TrySetSetString", PlatBindText(key) + "," + PlatBindText(value)};
    return g_PlatBindStoreAccepts;
}
int32_t PlatBindGetIntPref(ScriptingObject* key, int32_t defaultValue)
{
    g_PlatBindSeen = {"PlayerPrefs::GetInt", PlatBindText(key) + "," + std::to_string(defaultValue)};
    // Differs from the default, so a member that handed back its own argument without the engine's
    // answer would show: a default of 4 comes back as 5.
    return defaultValue + 1;
}
float PlatBindGetFloatPref(ScriptingObject* key, float defaultValue)
{
    g_PlatBindSeen = {"PlayerPrefs::GetFloat", PlatBindText(key) + "," + std::to_string(defaultValue)};
    // Doubling tells the answer from the argument and stays exact: 0.5 comes back as 1.0.
    return defaultValue * 2.0f;
}
ScriptingObject* PlatBindGetStringPref(ScriptingObject* key, ScriptingObject* defaultValue)
{
    g_PlatBindSeen = {"PlayerPrefs::GetString", PlatBindText(key) + "," + PlatBindText(defaultValue)};
    // Hands back the very object it was given, so the test can compare pointers and would notice a
    // copied string. A null default comes back as null.
    return defaultValue;
}
void PlatBindSave()
{
    g_PlatBindSeen = {"PlayerPrefs::Save", ""};
}
// The fake asset's content is g_PlatBindText.
ScriptingObject* PlatBindAssetText(ScriptingObject* self)
{
    g_PlatBindSeen = {"TextAsset::get_text", self == nullptr ? "null" : "asset"};
    // Makes a new string on each call and stops at the first zero byte, so content of line, a zero
    // byte and tail reads as line.
    return ToBinding(srt::StringNew(g_PlatBindText));
}
ScriptingObject* PlatBindAssetBytes(ScriptingObject* self)
{
    g_PlatBindSeen = {"TextAsset::get_bytes", self == nullptr ? "null" : "asset"};
    auto* bytes = srt::Array<uint8_t>::New(static_cast<intptr_t>(g_PlatBindTextLength));
    // Copies by length and not by terminator, so bytes after an embedded zero arrive too. The
    // array was made with the same length, which keeps the copy within it.
    std::memcpy(bytes->data(), g_PlatBindText, g_PlatBindTextLength);
    return ToBinding(bytes);
}

class PlatformBindingTest : public ::testing::Test
{
protected:
    // Runs once, ahead of the first SetUp, so the fakes are registered before this suite starts
    // the runtime. The registered names carry the KavelEngine prefix, while the fakes record the
    // name without it.
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall("KavelEngine.Time::get_time", &PlatBindGetFloat<0>);
        RegisterInternalCall("KavelEngine.Time::get_deltaTime", &PlatBindGetFloat<1>);
        RegisterInternalCall("KavelEngine.Time::get_unscaledTime", &PlatBindGetFloat<2>);
        RegisterInternalCall("KavelEngine.Time::get_unscaledDeltaTime", &PlatBindGetFloat<3>);
        RegisterInternalCall("KavelEngine.Time::get_timeScale", &PlatBindGetFloat<4>);
        // Index 5 is passed over in these registrations: the real-time clock is put in place by
        // UseFakeRealtime in SetUp instead.
        RegisterInternalCall("KavelEngine.Screen::get_dpi", &PlatBindGetFloat<6>);
        RegisterInternalCall("KavelEngine.Time::get_frameCount", &PlatBindGetInt<7>);
        RegisterInternalCall("KavelEngine.Screen::get_width", &PlatBindGetInt<8>);
        RegisterInternalCall("KavelEngine.Screen::get_height", &PlatBindGetInt<9>);
        RegisterInternalCall("KavelEngine.QualitySettings::get_activeColorSpace", &PlatBindGetInt<10>);
        RegisterInternalCall("KavelEngine.SystemInfo::get_graphicsShaderLevel", &PlatBindGetInt<11>);
        RegisterInternalCall("KavelEngine.SystemInfo::get_supportsRenderTextures", &PlatBindGetBool<12>);
        RegisterInternalCall("KavelEngine.SystemInfo::get_supportsImageEffects", &PlatBindGetBool<13>);
        RegisterInternalCall("KavelEngine.SystemInfo::get_supports3DTextures", &PlatBindGetBool<14>);
        RegisterInternalCall("KavelEngine.SystemInfo::get_supportsComputeShaders", &PlatBindGetBool<15>);
        RegisterInternalCall("KavelEngine.Time::set_timeScale", &PlatBindSetTimeScale);
        RegisterInternalCall("KavelEngine.SystemInfo::SupportsRenderTextureFormat", &PlatBindSupportsFormat);
        RegisterInternalCall("KavelEngine.PlayerPrefs::TrySetInt", &PlatBindTrySetInt);
        RegisterInternalCall("KavelEngine.PlayerPrefs::TrySetFloat", &PlatBindTrySetFloat);
        RegisterInternalCall("KavelEngine.PlayerPrefs::TrySetSetString", &PlatBindTrySetString);
        RegisterInternalCall("KavelEngine.PlayerPrefs::GetInt", &PlatBindGetIntPref);
        RegisterInternalCall("KavelEngine.PlayerPrefs::GetFloat", &PlatBindGetFloatPref);
        RegisterInternalCall("KavelEngine.PlayerPrefs::GetString", &PlatBindGetStringPref);
        RegisterInternalCall("KavelEngine.PlayerPrefs::Save", &PlatBindSave);
        RegisterInternalCall("KavelEngine.TextAsset::get_text", &PlatBindAssetText);
        RegisterInternalCall("KavelEngine.TextAsset::get_bytes", &PlatBindAssetBytes);
    }
    void SetUp() override
    {
        // A failed assertion here ends SetUp and keeps the test body from running without a
        // runtime.
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        // Installed again for each test. Index 5 makes the clock answer 6.5 and record
        // Time::get_realtimeSinceStartup like the other getters.
        scriptapi_test::UseFakeRealtime(&PlatBindGetFloat<5>);
        g_PlatBindSeen = {};
        // The refusal test leaves this false when it ends, so the next test needs it set back.
        g_PlatBindStoreAccepts = true;
    }
};
} // namespace

// Every member reaches the binding of its own name with its arguments and
// hands back the engine's answer unchanged.
TEST_F(PlatformBindingTest, MembersReachTheirBindingsAndReturnTheirAnswers)
{
    srt::String* key = srt::StringNew("volume");
    srt::String* text = srt::StringNew("loud");
    const struct
    {
        const char* member;
        // One return type serves all rows: int and float answers widen to double, and bools become
        // 1 or 0. Rows about a void member return 0.0, and rows about strings turn a pointer
        // comparison into 1 or 0.
        std::function<double()> call;
        double result;
        const char* args;
    } rows[] = {
        {"Time::get_time", [] { return Time::get_time(); }, 1.5, ""},
        {"Time::get_deltaTime", [] { return Time::get_deltaTime(); }, 2.5, ""},
        {"Time::get_unscaledTime", [] { return Time::get_unscaledTime(); }, 3.5, ""},
        {"Time::get_unscaledDeltaTime", [] { return Time::get_unscaledDeltaTime(); }, 4.5, ""},
        {"Time::get_timeScale", [] { return Time::get_timeScale(); }, 5.5, ""},
        {"Time::get_realtimeSinceStartup", [] { return Time::get_realtimeSinceStartup(); }, 6.5, ""},
        {"Time::get_frameCount", [] { return Time::get_frameCount(); }, 17, ""},
        {"Time::set_timeScale",
         []
         {
             // There is no answer to check here, so the row relies on the recorded name and
             // argument, and its 0.0 just matches the expected result.
             Time::set_timeScale(0.25f);
             return 0.0;
         },
         0, "0.250000"},
        {"Screen::get_dpi", [] { return Screen::get_dpi(); }, 7.5, ""},
        {"Screen::get_width", [] { return Screen::get_width(); }, 18, ""},
        {"Screen::get_height", [] { return Screen::get_height(); }, 19, ""},
        {"QualitySettings::get_activeColorSpace",
         [] { return static_cast<int32_t>(QualitySettings::get_activeColorSpace()); }, 20, ""},
        {"SystemInfo::get_graphicsShaderLevel", [] { return SystemInfo::get_graphicsShaderLevel(); }, 21, ""},
        {"SystemInfo::get_supportsRenderTextures", [] { return SystemInfo::get_supportsRenderTextures(); }, 1, ""},
        {"SystemInfo::get_supportsImageEffects", [] { return SystemInfo::get_supportsImageEffects(); }, 1, ""},
        {"SystemInfo::get_supports3DTextures", [] { return SystemInfo::get_supports3DTextures(); }, 1, ""},
        {"SystemInfo::get_supportsComputeShaders", [] { return SystemInfo::get_supportsComputeShaders(); }, 1, ""},
        {"SystemInfo::SupportsRenderTextureFormat",
         [] { return SystemInfo::SupportsRenderTextureFormat(static_cast<RenderTextureFormat>(2)); }, 1, "2"},
        {"SystemInfo::SupportsRenderTextureFormat",
         [] { return SystemInfo::SupportsRenderTextureFormat(static_cast<RenderTextureFormat>(23)); }, 0, "23"},
        {"PlayerPrefs::GetInt", [&] { return PlayerPrefs::GetInt(key, 4); }, 5, "\"volume\",4"},
        {"PlayerPrefs::GetFloat", [&] { return PlayerPrefs::GetFloat(key, 0.5f); }, 1.0, "\"volume\",0.500000"},
        {"PlayerPrefs::GetString", [&] { return PlayerPrefs::GetString(key, text) == text ? 1.0 : 0.0; }, 1,
         "\"volume\",\"loud\""},
        {"PlayerPrefs::GetString", [] { return PlayerPrefs::GetString(nullptr, nullptr) == nullptr ? 1.0 : 0.0; }, 1,
         "null,null"},
        {"PlayerPrefs::Save",
         []
         {
             PlayerPrefs::Save();
             return 0.0;
         },
         0, ""},
    };
    for (const auto& row : rows)
    {
        // Without this, a member that reached no binding could pass on the record of the row
        // before, as with the two SupportsRenderTextureFormat rows.
        g_PlatBindSeen = {};
        // This makes the call, so it has to come before the two checks that read the record.
        EXPECT_EQ(row.call(), row.result) << row.member;
        EXPECT_EQ(g_PlatBindSeen.member, row.member);
        EXPECT_EQ(g_PlatBindSeen.args, row.args) << row.member;
    }
}

// A refused write raises the preferences exception with the one fixed
// message; an accepted one returns normally. Each setter goes through its own
// binding.
TEST_F(PlatformBindingTest, RefusedPreferenceWritesRaiseThePreferencesException)
{
    srt::String* key = srt::StringNew("slot");
    const struct
    {
        const char* member;
        std::function<void()> call;
        const char* args;
    } setters[] = {
        {"PlayerPrefs::TrySetInt", [&] { PlayerPrefs::SetInt(key, -3); }, "\"slot\",-3"},
        {"PlayerPrefs::TrySetFloat", [&] { PlayerPrefs::SetFloat(key, 2.5f); }, "\"slot\",2.500000"},
        {"PlayerPrefs::TrySetSetString", [&] { PlayerPrefs::SetString(key, srt::StringNew("x")); }, "\"slot\",\"x\""},
        {"PlayerPrefs::TrySetSetString", [&] { PlayerPrefs::SetString(key, nullptr); }, "\"slot\",null"},
    };
    // The expected text is the exception's full class name, a colon and a space, then the message
    // constant shared with the setters' header.
    const std::string refused =
        std::string("KavelEngine.PreferencesWriteException: ") + kvapi::kPreferencesWriteMessage;
    // Runs the four rows with an accepting store and then with a refusing one, so a setter that
    // ignored the answer would fail in one of the two passes.
    for (const bool accepts : {true, false})
        for (const auto& setter : setters)
        {
            g_PlatBindStoreAccepts = accepts;
            g_PlatBindSeen = {};
            // An empty text stands for a call that raised nothing. The name and arguments are
            // checked in both passes, since the fake records them either way.
            EXPECT_EQ(scriptapi_test::RaisedBy(setter.call), accepts ? "" : refused) << setter.member;
            EXPECT_EQ(g_PlatBindSeen.member, setter.member);
            EXPECT_EQ(g_PlatBindSeen.args, setter.args) << setter.member;
        }
}

TEST_F(PlatformBindingTest, PreferencesExceptionDerivesFromTheBaseExceptionOnly)
{
    const srt::Class* klass = srt::ClassOf<PreferencesWriteException>();
    EXPECT_TRUE(srt::ClassIsSubclassOf(klass, srt::ClassOf<srt::Exception>()));
    // Script code that catches the system exception class therefore does not catch a refused
    // preference write; it has to catch this class or the base exception.
    EXPECT_FALSE(srt::ClassIsSubclassOf(klass, srt::ClassOf<srt::SystemException>()));
}

// The string conversion of a text asset is its text, through the script
// runtime's virtual call; the bytes arrive as the engine made them.
TEST_F(PlatformBindingTest, TextAssetTextBytesAndStringConversion)
{
    // Static, because g_PlatBindText still points here after the test ends.
    static const char kContent[] = "line\0tail";
    g_PlatBindText = kContent;
    // The array holds 10 bytes with its closing zero. Taking one off leaves 9: four for line, the
    // zero in the middle and four for tail.
    g_PlatBindTextLength = sizeof(kContent) - 1;
    scriptapi_test::FakeNativeObject native{0, 5};
    TextAsset* asset = scriptapi_test::NewWrapper<TextAsset>(&native);

    // Called through the base object type, so the result shows that the runtime's dispatch picks
    // the text asset's own conversion. The next check shows that it got its text from the engine.
    EXPECT_EQ(srt::StringToUTF8(static_cast<srt::Object*>(asset)->ToString()), "line");
    EXPECT_EQ(g_PlatBindSeen.member, "TextAsset::get_text");
    EXPECT_EQ(srt::StringToUTF8(asset->get_text()), "line");

    srt::Array<uint8_t>* first = asset->get_bytes();
    EXPECT_EQ(g_PlatBindSeen.member, "TextAsset::get_bytes");
    // Stops the test on a wrong length, since the comparison below reads 9 bytes from the array.
    ASSERT_EQ(first->Length(), 9);
    // Both strings are built with an explicit length. Built from a plain C string, each would end
    // at the zero byte and the tail would go unchecked.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->data()), 9), std::string(kContent, 9));
}
