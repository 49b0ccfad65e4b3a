/*
 * Describes the platform types to the script runtime: which members scripts can find, under which
 * names, and how each type is flagged. RegisterPlatformTypes adds each type to the image, while
 * the RegisterClass functions fill a builder with that type's fields, constructors and methods.
 * Enums have no RegisterClass; a lambda beside their entry lists the names and values. KeyCode is
 * the special case, because its names come from a table computed on first use instead of from C++
 * enumerators. The strings are the script-side contract, so renaming a C++ member leaves scripts
 * unaffected as long as its string stays.
 */
#include "ScriptAPI/Platform/PlatformRegistration.h"

#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Platform/PlayerPrefs.h"
#include "ScriptAPI/Platform/SystemInfo.h"
#include "ScriptAPI/Platform/TextAsset.h"
#include "ScriptAPI/Platform/Time.h"

#include <array>
#include <string>
#include <utility>

// Members are registered in their order of declaration.
namespace KavelEngine
{
namespace
{
// One more than the highest key code: Joystick11Button19 is 350 + 20 * 10 + 19 = 569. A block of
// codes added past that needs a larger count, since the writes below are not bounds-checked.
constexpr size_t kKeyCodeNameCount = 570;

// The enumerator names of the input layer's key codes (the codes the engine
// gives its keys; codes without a key stay unnamed).
const std::array<std::string, kKeyCodeNameCount>& KeyCodeNames()
{
    // Built by the lambda on the first call and kept until the program ends, so the reference
    // returned, and the character pointers taken from its strings, stay valid for later callers.
    static const std::array<std::string, kKeyCodeNameCount> names = []
    {
        // Each string starts empty, and an empty string is the mark of a code without a key; the
        // enum registration skips those entries.
        std::array<std::string, kKeyCodeNameCount> n;
        // Keys whose names follow no numeric pattern. The gaps are filled by the loops below, for
        // example 48 to 57 by the digits and 282 to 296 by the function keys; codes such as 297 to
        // 299 are in neither and stay empty.
        const std::pair<int32_t, const char*> fixed[] = {
            {0, "None"},          {8, "Backspace"},     {9, "Tab"},             {12, "Clear"},
            {13, "Return"},       {19, "Pause"},        {27, "Escape"},         {32, "Space"},
            {33, "Exclaim"},      {34, "DoubleQuote"},  {35, "Hash"},           {36, "Dollar"},
            {38, "Ampersand"},    {39, "Quote"},        {40, "LeftParen"},      {41, "RightParen"},
            {42, "Asterisk"},     {43, "Plus"},         {44, "Comma"},          {45, "Minus"},
            {46, "Period"},       {47, "Slash"},        {58, "Colon"},          {59, "Semicolon"},
            {60, "Less"},         {61, "Equals"},       {62, "Greater"},        {63, "Question"},
            {64, "At"},           {91, "LeftBracket"},  {92, "Backslash"},      {93, "RightBracket"},
            {94, "Caret"},        {95, "Underscore"},   {96, "BackQuote"},      {127, "Delete"},
            {266, "KeypadPeriod"}, {267, "KeypadDivide"}, {268, "KeypadMultiply"}, {269, "KeypadMinus"},
            {270, "KeypadPlus"},  {271, "KeypadEnter"}, {272, "KeypadEquals"},  {273, "Up"},
            {274, "Down"},        {275, "Right"},       {276, "Left"},          {277, "Insert"},
            {278, "Home"},        {279, "End"},         {280, "PageUp"},        {281, "PageDown"},
            {300, "Numlock"},     {301, "CapsLock"},    {302, "ScrollLock"},    {303, "RightShift"},
            {304, "LeftShift"},   {305, "RightCtrl"},   {306, "LeftCtrl"},      {307, "RightAlt"},
            {308, "LeftAlt"},     {309, "RightCmd"},    {310, "LeftCmd"},       {311, "LeftSuper"},
            {312, "RightSuper"},  {313, "AltGr"},       {314, "Compose"},       {315, "Help"},
            {316, "PrintScreen"}, {317, "SysReq"},      {318, "Break"},         {319, "Menu"},
            {320, "Power"},       {321, "Euro"},        {322, "Undo"},
        };
        // The code is used directly as the index. The blocks written below do not overlap this
        // table or one another, so the order of the loops does not matter; a new entry inside one
        // of their ranges would be overwritten.
        for (const auto& [code, name] : fixed)
            n[static_cast<size_t>(code)] = name;
        // Two runs of ten share the loop: i = 7 names code 55 Digit7 and code 263 Keypad7. The
        // keypad's operators and period follow from 266 in the table above.
        for (int32_t i = 0; i <= 9; ++i)
        {
            n[static_cast<size_t>(48 + i)] = "Digit" + std::to_string(i);
            n[static_cast<size_t>(256 + i)] = "Keypad" + std::to_string(i);
        }
        // The codes are those of the lowercase ASCII letters, 97 to 122, but the names are
        // uppercase: i = 2 gives code 99 the name C. Codes 65 to 90 get no name.
        for (int32_t i = 0; i < 26; ++i)
            n[static_cast<size_t>(97 + i)] = std::string(1, static_cast<char>('A' + i));
        // Fills 160 to 255 as World0 to World95, ending just before Keypad0 at 256.
        for (int32_t i = 0; i <= 95; ++i)
            n[static_cast<size_t>(160 + i)] = "World" + std::to_string(i);
        // Counts from 1 because there is no F0: F1 is 282, directly after PageDown at 281, and F15
        // is 296.
        for (int32_t i = 1; i <= 15; ++i)
            n[static_cast<size_t>(281 + i)] = "F" + std::to_string(i);
        // The same base of 323 that the input layer uses for mouse buttons, so Mouse0 is 323 and
        // Mouse6 is 329.
        for (int32_t i = 0; i <= 6; ++i)
            n[static_cast<size_t>(323 + i)] = "Mouse" + std::to_string(i);
        // Buttons without a joystick number, 330 to 349; the numbered joysticks start right after
        // them.
        for (int32_t i = 0; i <= 19; ++i)
            n[static_cast<size_t>(330 + i)] = "JoystickButton" + std::to_string(i);
        // Joysticks count from 1 and their buttons from 0, with twenty codes to a joystick.
        // Joystick2Button3 is 350 + 20 * 1 + 3 = 373. The joystick - 1 keeps the first block at
        // 350; without it the last one would run past the end of the array.
        for (int32_t joystick = 1; joystick <= 11; ++joystick)
            for (int32_t button = 0; button <= 19; ++button)
                n[static_cast<size_t>(350 + 20 * (joystick - 1) + button)] =
                    "Joystick" + std::to_string(joystick) + "Button" + std::to_string(button);
        return n;
    }();
    return names;
}
} // namespace

void Time::RegisterClass(srt::ClassBuilder<Time>& c)
{
    // Abstract and sealed together is how the .NET type system expresses a static class: scripts
    // can neither create an instance nor derive from it. The same pair marks the other types here
    // that are reached only through their class.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&Time::get_time>("get_time");
    c.method<&Time::get_deltaTime>("get_deltaTime");
    c.method<&Time::get_unscaledTime>("get_unscaledTime");
    c.method<&Time::get_unscaledDeltaTime>("get_unscaledDeltaTime");
    c.method<&Time::get_timeScale>("get_timeScale");
    // The scale is the one value of this type with a setter; the clocks and the frame counter are
    // registered for reading only.
    c.method<&Time::set_timeScale>("set_timeScale");
    c.method<&Time::get_frameCount>("get_frameCount");
    c.method<&Time::get_realtimeSinceStartup>("get_realtimeSinceStartup");
}

// Registers getters alone, so a script can read the size and dpi of the screen through this type
// but has no setter to change them.
void Screen::RegisterClass(srt::ClassBuilder<Screen>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&Screen::get_width>("get_width");
    c.method<&Screen::get_height>("get_height");
    c.method<&Screen::get_dpi>("get_dpi");
}

namespace
{
// A sealed callback delegate whose Invoke is its only member.
template <class D> void RegisterCallbackDelegate(srt::ClassBuilder<D>& c)
{
    // Delegates in .NET derive from MulticastDelegate, so the base is named here explicitly.
    c.template extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    // The word template is required because the type of c depends on D; without it the compiler
    // would read the angle bracket as a less-than sign.
    c.template method<&D::Invoke>("Invoke");
}
} // namespace

void Application::LogMessageHandler::RegisterClass(srt::ClassBuilder<LogMessageHandler>& c)
{
    RegisterCallbackDelegate(c);
}

// An ordinary sealed class, not a delegate: it names no delegate base and keeps its function in a
// field of its own. Its Invoke has the same script name as that of LogMessageHandler.
void Application::NativeLogMessageTarget::RegisterClass(srt::ClassBuilder<NativeLogMessageTarget>& c)
{
    c.flags(srt::TypeSealed);
    c.field<&NativeLogMessageTarget::m_Function>("m_Function", srt::Private);
    c.method<&NativeLogMessageTarget::Invoke>("Invoke");
}

void Application::RegisterClass(srt::ClassBuilder<Application>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // The two handlers are separate static fields, one for the main thread and one for any thread.
    // They are registered as private, so scripts are not meant to assign them directly.
    c.static_field<&Application::s_MainThreadLogHandler>("s_MainThreadLogHandler", srt::Private);
    c.static_field<&Application::s_AnyThreadLogHandler>("s_AnyThreadLogHandler", srt::Private);
    c.method<&Application::CallLogCallback>("CallLogCallback");
    c.method<&Application::Quit>("Quit");
    c.method<&Application::get_isPlaying>("get_isPlaying");
    c.method<&Application::get_isEditor>("get_isEditor");
    c.method<&Application::get_platform>("get_platform");
    c.method<&Application::get_isMobile>("get_isMobile");
    // CaptureScreenshot is overloaded, and a template argument must name exactly one function, so
    // the cast picks the overload by its parameter list. Both go in under one script name and
    // differ only in their signatures: this one also takes an int32_t.
    c.method<static_cast<void (*)(srt::String*, int32_t)>(&Application::CaptureScreenshot)>("CaptureScreenshot");
    c.method<static_cast<void (*)(srt::String*)>(&Application::CaptureScreenshot)>("CaptureScreenshot");
    c.method<&Application::get_persistentDataPath>("get_persistentDataPath");
    c.method<&Application::OpenURL>("OpenURL");
    c.method<&Application::get_systemLanguage>("get_systemLanguage");
}

void Display::DisplaysChangedHandler::RegisterClass(srt::ClassBuilder<DisplaysChangedHandler>& c)
{
    RegisterCallbackDelegate(c);
}

// Unlike Screen, this type has constructors and an instance field, so it must not carry the
// abstract and sealed flags: instances of it exist. The list of displays, the main display and the
// change callback belong to the class as static fields.
void Display::RegisterClass(srt::ClassBuilder<Display>& c)
{
    c.field<&Display::m_NativeDisplay>("m_NativeDisplay", srt::Private);
    c.static_field<&Display::s_Displays>("s_Displays", srt::Private);
    c.static_field<&Display::s_MainDisplay>("s_MainDisplay", srt::Private);
    c.static_field<&Display::s_OnDisplaysChanged>("s_OnDisplaysChanged", srt::Private);
    // The two constructors have different C++ names, so neither needs a cast to select it. They
    // are registered without a script name, which leaves their parameters to tell them apart.
    c.constructor<&Display::ctor>();
    c.constructor<&Display::ctor_handle>();
    c.method<&Display::get_displays>("get_displays");
    c.method<&Display::get_main>("get_main");
    c.method<&Display::RecreateDisplayList>("RecreateDisplayList");
    c.method<&Display::FireDisplaysUpdated>("FireDisplaysUpdated");
}

// Exposes the record that GetTouch returns. All fourteen fields are registered, which keeps the
// script's picture of the layout equal to the 68 bytes of the C++ struct; leaving out an unused
// one would make the two disagree.
void Touch::RegisterClass(srt::ClassBuilder<Touch>& c)
{
    c.field<&Touch::m_FingerId>("m_FingerId", srt::Private);
    c.field<&Touch::m_Position>("m_Position", srt::Private);
    c.field<&Touch::m_RawPosition>("m_RawPosition", srt::Private);
    c.field<&Touch::m_PositionDelta>("m_PositionDelta", srt::Private);
    c.field<&Touch::m_TimeDelta>("m_TimeDelta", srt::Private);
    c.field<&Touch::m_TapCount>("m_TapCount", srt::Private);
    c.field<&Touch::m_Phase>("m_Phase", srt::Private);
    c.field<&Touch::m_Type>("m_Type", srt::Private);
    c.field<&Touch::m_Pressure>("m_Pressure", srt::Private);
    c.field<&Touch::m_maximumPossiblePressure>("m_maximumPossiblePressure", srt::Private);
    c.field<&Touch::m_Radius>("m_Radius", srt::Private);
    c.field<&Touch::m_RadiusVariance>("m_RadiusVariance", srt::Private);
    c.field<&Touch::m_AltitudeAngle>("m_AltitudeAngle", srt::Private);
    c.field<&Touch::m_AzimuthAngle>("m_AzimuthAngle", srt::Private);
    // Four of the fourteen fields have a getter. The others, such as m_Pressure and m_TapCount,
    // are registered as private fields without one, so offering them to scripts takes a getter in
    // the struct and a line here.
    c.method<&Touch::get_fingerId>("get_fingerId");
    c.method<&Touch::get_position>("get_position");
    c.method<&Touch::get_phase>("get_phase");
    c.method<&Touch::get_type>("get_type");
}

void Input::RegisterClass(srt::ClassBuilder<Input>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // The Int and String functions are registered under their own names next to the GetKey and
    // GetKeyDown overloads that forward to them.
    c.method<&Input::GetKeyInt>("GetKeyInt");
    c.method<&Input::GetKeyString>("GetKeyString");
    c.method<&Input::GetKeyDownInt>("GetKeyDownInt");
    c.method<&Input::GetKeyDownString>("GetKeyDownString");
    // The cast selects between the KeyCode and the string overload. The KeyCode version does
    // nothing but convert: GetKey with code 32 becomes GetKeyInt(32).
    c.method<static_cast<bool (*)(KeyCode)>(&Input::GetKey)>("GetKey");
    c.method<static_cast<bool (*)(srt::String*)>(&Input::GetKey)>("GetKey");
    c.method<static_cast<bool (*)(KeyCode)>(&Input::GetKeyDown)>("GetKeyDown");
    c.method<static_cast<bool (*)(srt::String*)>(&Input::GetKeyDown)>("GetKeyDown");
    c.method<&Input::GetAxisRaw>("GetAxisRaw");
    c.method<&Input::GetButtonDown>("GetButtonDown");
    c.method<&Input::GetMouseButton>("GetMouseButton");
    c.method<&Input::GetMouseButtonDown>("GetMouseButtonDown");
    c.method<&Input::GetMouseButtonUp>("GetMouseButtonUp");
    c.method<&Input::get_mousePosition>("get_mousePosition");
    c.method<&Input::get_mouseScrollDelta>("get_mouseScrollDelta");
    c.method<&Input::get_mousePresent>("get_mousePresent");
    c.method<&Input::set_simulateMouseWithTouches>("set_simulateMouseWithTouches");
    c.method<&Input::GetTouch>("GetTouch");
    c.method<&Input::get_touchCount>("get_touchCount");
    c.method<&Input::get_touchSupported>("get_touchSupported");
    c.method<&Input::set_imeCompositionMode>("set_imeCompositionMode");
    c.method<&Input::get_compositionString>("get_compositionString");
    c.method<&Input::set_compositionCursorPos>("set_compositionCursorPos");
}

// Offers a read of the lock state and no way to change it.
void Cursor::RegisterClass(srt::ClassBuilder<Cursor>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&Cursor::get_lockState>("get_lockState");
}

void QualitySettings::RegisterClass(srt::ClassBuilder<QualitySettings>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // The value is one of the names registered for ColorSpace further down only if that enum's
    // list is kept up to date with the C++ one.
    c.method<&QualitySettings::get_activeColorSpace>("get_activeColorSpace");
}

void SystemInfo::RegisterClass(srt::ClassBuilder<SystemInfo>& c)
{
    // Everything on this type answers a question about the device, so it needs no fields and no
    // instances.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&SystemInfo::get_graphicsShaderLevel>("get_graphicsShaderLevel");
    c.method<&SystemInfo::get_supportsRenderTextures>("get_supportsRenderTextures");
    c.method<&SystemInfo::get_supportsImageEffects>("get_supportsImageEffects");
    c.method<&SystemInfo::get_supports3DTextures>("get_supports3DTextures");
    c.method<&SystemInfo::get_supportsComputeShaders>("get_supportsComputeShaders");
    c.method<&SystemInfo::SupportsRenderTextureFormat>("SupportsRenderTextureFormat");
}

void PreferencesWriteException::RegisterClass(srt::ClassBuilder<PreferencesWriteException>& c)
{
    // The base is stated because it is not the plain script object. Input, Cursor and PlayerPrefs
    // derive from srt::Object and name no base. With Exception as the base, a script that catches
    // exceptions in general also catches this one.
    c.extends<srt::Exception>();
    c.constructor<&PreferencesWriteException::ctor_message>();
}

void PlayerPrefs::RegisterClass(srt::ClassBuilder<PlayerPrefs>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // Each store has two script-visible forms: the TrySet functions return false on a refusal, and
    // the Set functions further down raise PreferencesWriteException instead. The string
    // TrySetSetString, with its doubled Set, is also the spelling in the binding signature, so it
    // cannot be tidied in one place alone.
    c.method<&PlayerPrefs::TrySetInt>("TrySetInt");
    c.method<&PlayerPrefs::TrySetFloat>("TrySetFloat");
    c.method<&PlayerPrefs::TrySetSetString>("TrySetSetString");
    c.method<&PlayerPrefs::GetInt>("GetInt");
    c.method<&PlayerPrefs::GetFloat>("GetFloat");
    c.method<&PlayerPrefs::GetString>("GetString");
    c.method<&PlayerPrefs::Save>("Save");
    c.method<&PlayerPrefs::SetInt>("SetInt");
    c.method<&PlayerPrefs::SetFloat>("SetFloat");
    c.method<&PlayerPrefs::SetString>("SetString");
}

void TextAsset::RegisterClass(srt::ClassBuilder<TextAsset>& c)
{
    c.extends<Object>();
    c.method<&TextAsset::get_text>("get_text");
    c.method<&TextAsset::get_bytes>("get_bytes");
    // Registered as virtual under the plain name ToString, so that converting a text asset to a
    // string through a base reference reaches ToString_impl.
    c.virtual_method<&TextAsset::ToString_impl>("ToString");
}
} // namespace KavelEngine

namespace kvapi
{
// The one entry point for this group of types. A RegisterClass function has an effect only for
// types listed here, so a new type needs both its RegisterClass and a line in this list.
void RegisterPlatformTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add<Time>("KavelEngine", "Time");
    image.add<Screen>("KavelEngine", "Screen");
    image.add<Application>("KavelEngine", "Application");
    // A nested type is given its outer type as the first template argument and a bare name without
    // a namespace; scripts see it as Application.LogMessageHandler.
    image.add_nested<Application, Application::LogMessageHandler>("LogMessageHandler");
    image.add_nested<Application, Application::NativeLogMessageTarget>("NativeLogMessageTarget");
    image.add<Display>("KavelEngine", "Display");
    image.add_nested<Display, Display::DisplaysChangedHandler>("DisplaysChangedHandler");
    // IPhonePlayer is the only platform given a name. Supporting another one in scripts by name
    // means adding a value line here as well as the enumerator.
    image.add_enum<RuntimePlatform>("KavelEngine", "RuntimePlatform",
                                    [](srt::EnumBuilder<RuntimePlatform>& e)
                                    { e.value("IPhonePlayer", RuntimePlatform::IPhonePlayer); });
    // Each line pairs the name scripts use with the C++ value. The list is written by hand, so a
    // language added to the C++ enum stays nameless in scripts until it is added here.
    image.add_enum<SystemLanguage>("KavelEngine", "SystemLanguage",
                                   [](srt::EnumBuilder<SystemLanguage>& e)
                                   {
                                       e.value("Afrikaans", SystemLanguage::Afrikaans);
                                       e.value("Arabic", SystemLanguage::Arabic);
                                       e.value("Basque", SystemLanguage::Basque);
                                       e.value("Belarusian", SystemLanguage::Belarusian);
                                       e.value("Bulgarian", SystemLanguage::Bulgarian);
                                       e.value("Catalan", SystemLanguage::Catalan);
                                       // Registered beside ChineseSimplified and
                                       // ChineseTraditional near the end, so code choosing a
                                       // Chinese text has three names to consider, not one.
                                       e.value("Chinese", SystemLanguage::Chinese);
                                       e.value("Czech", SystemLanguage::Czech);
                                       e.value("Danish", SystemLanguage::Danish);
                                       e.value("Dutch", SystemLanguage::Dutch);
                                       e.value("English", SystemLanguage::English);
                                       e.value("Estonian", SystemLanguage::Estonian);
                                       e.value("Faroese", SystemLanguage::Faroese);
                                       e.value("Finnish", SystemLanguage::Finnish);
                                       e.value("French", SystemLanguage::French);
                                       e.value("German", SystemLanguage::German);
                                       e.value("Greek", SystemLanguage::Greek);
                                       e.value("Hebrew", SystemLanguage::Hebrew);
                                       e.value("Hungarian", SystemLanguage::Hungarian);
                                       e.value("Icelandic", SystemLanguage::Icelandic);
                                       e.value("Indonesian", SystemLanguage::Indonesian);
                                       e.value("Italian", SystemLanguage::Italian);
                                       e.value("Japanese", SystemLanguage::Japanese);
                                       e.value("Korean", SystemLanguage::Korean);
                                       e.value("Latvian", SystemLanguage::Latvian);
                                       e.value("Lithuanian", SystemLanguage::Lithuanian);
                                       e.value("Norwegian", SystemLanguage::Norwegian);
                                       e.value("Polish", SystemLanguage::Polish);
                                       e.value("Portuguese", SystemLanguage::Portuguese);
                                       e.value("Romanian", SystemLanguage::Romanian);
                                       e.value("Russian", SystemLanguage::Russian);
                                       e.value("SerboCroatian", SystemLanguage::SerboCroatian);
                                       e.value("Slovak", SystemLanguage::Slovak);
                                       e.value("Slovenian", SystemLanguage::Slovenian);
                                       e.value("Spanish", SystemLanguage::Spanish);
                                       e.value("Swedish", SystemLanguage::Swedish);
                                       e.value("Thai", SystemLanguage::Thai);
                                       e.value("Turkish", SystemLanguage::Turkish);
                                       e.value("Ukrainian", SystemLanguage::Ukrainian);
                                       e.value("Vietnamese", SystemLanguage::Vietnamese);
                                       e.value("ChineseSimplified", SystemLanguage::ChineseSimplified);
                                       e.value("ChineseTraditional", SystemLanguage::ChineseTraditional);
                                       // Unknown is a value like the others, so a script that
                                       // branches on the language should have a case for it.
                                       e.value("Unknown", SystemLanguage::Unknown);
                                   });
    image.add<Touch>("KavelEngine", "Touch");
    image.add<Input>("KavelEngine", "Input");
    image.add<Cursor>("KavelEngine", "Cursor");
    image.add_enum<KeyCode>("KavelEngine", "KeyCode",
                            [](srt::EnumBuilder<KeyCode>& e)
                            {
                                // The C++ enum spells out only None, so the names cannot be listed
                                // from enumerators as in the other lambdas; they come from the
                                // table.
                                const std::array<std::string, kKeyCodeNameCount>& names = KeyCodeNames();
                                // Walks the codes upwards, so values are registered in ascending
                                // order: 0 as None, then 1 to 7 are skipped as empty, then 8 as
                                // Backspace. The index itself is the enum value.
                                for (size_t code = 0; code < names.size(); ++code)
                                    if (!names[code].empty())
                                        e.value(names[code].c_str(), static_cast<KeyCode>(code));
                            });
    image.add_enum<IMECompositionMode>("KavelEngine", "IMECompositionMode",
                                       [](srt::EnumBuilder<IMECompositionMode>& e)
                                       {
                                           e.value("Auto", IMECompositionMode::Auto);
                                           e.value("On", IMECompositionMode::On);
                                           e.value("Off", IMECompositionMode::Off);
                                       });
    image.add<QualitySettings>("KavelEngine", "QualitySettings");
    image.add<SystemInfo>("KavelEngine", "SystemInfo");
    image.add<PreferencesWriteException>("KavelEngine", "PreferencesWriteException");
    image.add<PlayerPrefs>("KavelEngine", "PlayerPrefs");
    image.add<TextAsset>("KavelEngine", "TextAsset");
    image.add_enum<ColorSpace>("KavelEngine", "ColorSpace",
                               [](srt::EnumBuilder<ColorSpace>& e)
                               {
                                   e.value("Gamma", ColorSpace::Gamma);
                                   e.value("Linear", ColorSpace::Linear);
                               });
    // The empty lambda registers the type without naming a single value, so the enum exists for
    // scripts but its formats can only be given as numbers.
    image.add_enum<RenderTextureFormat>("KavelEngine", "RenderTextureFormat",
                                        [](srt::EnumBuilder<RenderTextureFormat>&) {});
}
} // namespace kvapi
