#include "ScriptAPI/Platform/TouchScreenKeyboard.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Platform/Application.h"

// The engine's options record, of the same layout.
struct KeyboardOnScreenArguments;

namespace KavelEngine
{
using kvapi::ToBinding;

void TouchScreenKeyboard::ctor(srt::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                               bool multiline, bool secure, bool alert, srt::String* textPlaceholder)
{
    const int32_t type = static_cast<int32_t>(keyboardType);
    if (type < 0)
        srt::RaiseOverflow("Arithmetic operation resulted in an overflow.");
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments{};
    arguments.keyboardType = static_cast<uint32_t>(type);
    arguments.autocorrection = autocorrection ? 1 : 0;
    arguments.multiline = multiline ? 1 : 0;
    arguments.secure = secure ? 1 : 0;
    arguments.alert = alert ? 1 : 0;
    TouchScreenKeyboard_InternalConstructorHelper(&arguments, text, textPlaceholder);
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(srt::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline, bool secure, bool alert,
                                               srt::String* textPlaceholder)
{
    auto* keyboard = kvapi::NewObject<TouchScreenKeyboard>();
    keyboard->ctor(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
    return keyboard;
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(srt::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline, bool secure)
{
    return Open(text, keyboardType, autocorrection, multiline, secure, false, srt::StringNew(""));
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(srt::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline)
{
    return Open(text, keyboardType, autocorrection, multiline, false, false, srt::StringNew(""));
}

bool TouchScreenKeyboard::get_isSupported()
{
    switch (static_cast<int32_t>(Application::get_platform()))
    {
    case 8:
    case 11:
    case 21:
    case 23:
    case 26:
    case 30:
        return true;
    default:
        return false;
    }
}

void TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(
    TouchScreenKeyboard_InternalConstructorHelperArguments* arguments, srt::String* text, srt::String* textPlaceholder)
{
    KV_BINDING(void(ScriptingObject*, const KeyboardOnScreenArguments*, ScriptingObject*, ScriptingObject*),
               "KavelEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(KavelEngine."
               "TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)")
    (ToBinding(this), &kvapi::ToBindingRecord<const KeyboardOnScreenArguments>(*arguments), ToBinding(text),
     ToBinding(textPlaceholder));
}

void TouchScreenKeyboard::Destroy()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.TouchScreenKeyboard::Destroy()")(ToBinding(this));
}

srt::String* TouchScreenKeyboard::get_text()
{
    return kvapi::FromBinding<srt::String>(KV_BINDING(ScriptingObject * (ScriptingObject*),
                                                      "KavelEngine.TouchScreenKeyboard::get_text()")(ToBinding(this)));
}

void TouchScreenKeyboard::set_text(srt::String* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.TouchScreenKeyboard::set_text(System.String)")
    (ToBinding(this), ToBinding(value));
}

void TouchScreenKeyboard::set_hideInput(bool value)
{
    KV_BINDING(void(bool), "KavelEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)")(value);
}

bool TouchScreenKeyboard::get_active()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.TouchScreenKeyboard::get_active()")(ToBinding(this));
}

void TouchScreenKeyboard::set_active(bool value)
{
    KV_BINDING(void(ScriptingObject*, bool), "KavelEngine.TouchScreenKeyboard::set_active(System.Boolean)")
    (ToBinding(this), value);
}

bool TouchScreenKeyboard::get_done()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.TouchScreenKeyboard::get_done()")(ToBinding(this));
}

bool TouchScreenKeyboard::get_wasCanceled()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.TouchScreenKeyboard::get_wasCanceled()")(ToBinding(this));
}

void TouchScreenKeyboard_InternalConstructorHelperArguments::RegisterClass(
    srt::ClassBuilder<TouchScreenKeyboard_InternalConstructorHelperArguments>& c)
{
    c.field<&TouchScreenKeyboard_InternalConstructorHelperArguments::keyboardType>("keyboardType");
    c.field<&TouchScreenKeyboard_InternalConstructorHelperArguments::autocorrection>("autocorrection");
    c.field<&TouchScreenKeyboard_InternalConstructorHelperArguments::multiline>("multiline");
    c.field<&TouchScreenKeyboard_InternalConstructorHelperArguments::secure>("secure");
    c.field<&TouchScreenKeyboard_InternalConstructorHelperArguments::alert>("alert");
}

void TouchScreenKeyboard::RegisterClass(srt::ClassBuilder<TouchScreenKeyboard>& c)
{
    c.field<&TouchScreenKeyboard::m_Ptr>("m_Ptr", srt::Private);
    c.constructor<&TouchScreenKeyboard::ctor>();
    using Open7 = TouchScreenKeyboard* (*)(srt::String*, TouchScreenKeyboardType, bool, bool, bool, bool, srt::String*);
    using Open5 = TouchScreenKeyboard* (*)(srt::String*, TouchScreenKeyboardType, bool, bool, bool);
    using Open4 = TouchScreenKeyboard* (*)(srt::String*, TouchScreenKeyboardType, bool, bool);
    c.method<static_cast<Open7>(&TouchScreenKeyboard::Open)>("Open");
    c.method<static_cast<Open5>(&TouchScreenKeyboard::Open)>("Open");
    c.method<static_cast<Open4>(&TouchScreenKeyboard::Open)>("Open");
    c.method<&TouchScreenKeyboard::get_isSupported>("get_isSupported");
    c.method<&TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper>(
        "TouchScreenKeyboard_InternalConstructorHelper");
    c.method<&TouchScreenKeyboard::Destroy>("Destroy");
    c.method<&TouchScreenKeyboard::get_text>("get_text");
    c.method<&TouchScreenKeyboard::set_text>("set_text");
    c.method<&TouchScreenKeyboard::set_hideInput>("set_hideInput");
    c.method<&TouchScreenKeyboard::get_active>("get_active");
    c.method<&TouchScreenKeyboard::set_active>("set_active");
    c.method<&TouchScreenKeyboard::get_done>("get_done");
    c.method<&TouchScreenKeyboard::get_wasCanceled>("get_wasCanceled");
    c.finalizer<&TouchScreenKeyboard::Finalize>();
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterTouchScreenKeyboardTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add_enum<TouchScreenKeyboardType>("KavelEngine", "TouchScreenKeyboardType",
                                            [](srt::EnumBuilder<TouchScreenKeyboardType>& e)
                                            { e.value("Default", TouchScreenKeyboardType::Default); });
    image.add<TouchScreenKeyboard_InternalConstructorHelperArguments>(
        "KavelEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments");
    image.add<TouchScreenKeyboard>("KavelEngine", "TouchScreenKeyboard");
}
} // namespace kvapi
