#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
}

namespace KavelEngine
{
// Only the default's number is fixed.
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
};

// The options record the constructor binding reads by address.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    KV_CLASS(TouchScreenKeyboard_InternalConstructorHelperArguments);
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};
static_assert(sizeof(TouchScreenKeyboard_InternalConstructorHelperArguments) == 20);

// The platform's on-screen keyboard. The engine owns the native keyboard; the
// wrapper frees it in Destroy, which the finalizer runs. Without a native
// keyboard the members answer "", false, or do nothing.
struct TouchScreenKeyboard : srt::Object
{
    KV_CLASS(TouchScreenKeyboard);
    srt::IntPtr m_Ptr;

    // A negative keyboard type raises OverflowException.
    void ctor(srt::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure,
              bool alert, srt::String* textPlaceholder);
    static TouchScreenKeyboard* Open(srt::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure, bool alert, srt::String* textPlaceholder);
    static TouchScreenKeyboard* Open(srt::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure);
    static TouchScreenKeyboard* Open(srt::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline);
    // Platforms 8, 11, 21, 23, 26 and 30.
    static bool get_isSupported();

    // Bindings.
    void
    TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboard_InternalConstructorHelperArguments* arguments,
                                                  srt::String* text, srt::String* textPlaceholder);
    void Destroy();
    srt::String* get_text();
    void set_text(srt::String* value);
    static void set_hideInput(bool value);
    bool get_active();
    void set_active(bool value);
    bool get_done();
    bool get_wasCanceled();

    void Finalize() { Destroy(); }
};
} // namespace KavelEngine

namespace kvapi
{
void RegisterTouchScreenKeyboardTypes(srt::ImageBuilder& image);
} // namespace kvapi
