#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
}

namespace KavelEngine
{
// Kinds of a GUI input event as the engine's input layer numbers them.
enum class GUIEventType : int32_t
{
    PointerDown = 0,
    PointerUp = 1,
    PointerMove = 2,
    PointerDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    Ignore = 11,
    Used = 12,
    ValidateCommand = 13,
    ExecuteCommand = 14,
};

// Modifier keys held during an event.
enum class EventModifierFlags : int32_t
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
    Numeric = 16,
    CapsLock = 32,
    FunctionKey = 64,
};

// The script view of one native input event record, owned through m_Ptr.
struct Event : srt::Object
{
    KV_CLASS(Event);
    srt::IntPtr m_Ptr;

    // The event of the GUI pass in progress, and the one wrapper the engine feeds.
    static inline Event* s_Current = nullptr;
    static inline Event* s_MasterEvent = nullptr;

    void ctor() { Init(0); }
    void ctor_display(int32_t displayIndex) { Init(displayIndex); }
    void Finalize() { Cleanup(); }

    // Bindings; a record that is gone raises the engine's null-reference error.
    void Init(int32_t displayIndex);
    void Cleanup();
    GUIEventType get_rawType();
    GUIEventType get_type();
    void Internal_GetMousePosition(Vector2* value);
    EventModifierFlags get_modifiers();
    char16_t get_character();
    srt::String* get_commandName();
    int32_t get_keyCode();
    static void Internal_SetNativeEvent(srt::IntPtr ptr);
    void set_displayIndex(int32_t displayIndex);
    static bool PopEvent(Event* outEvent);

    Vector2 get_mousePosition();
    static Event* get_current() { return s_Current; }
    // Called by the engine before each GUI pass of the display.
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);
    bool get_isKey();
    bool get_isMouse();

    int32_t GetHashCode_impl();
    bool Equals_impl(srt::Object* other);
    srt::String* ToString_impl();
};
} // namespace KavelEngine

namespace kvapi
{
void RegisterIMGUIEventTypes(srt::ImageBuilder& image);
} // namespace kvapi
