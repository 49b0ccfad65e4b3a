/*
 * Gives scripts a GUI event whose data is held by the engine: each getter here fetches its value
 * through a binding when called, so nothing read is cached in the script object. The key and mouse
 * tests sort an event by its type number, and hashing, equality and text all use them to decide
 * which other values to read. One master event, kept in a static field, is created on first use
 * and then made current for both the script and the engine side. The last part registers the class
 * and its two enumerations with the runtime.
 */
#include "ScriptAPI/IMGUI/Event.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/TextFormatter.h"
#include "ScriptAPI/Platform/Input.h"

namespace KavelEngine
{
using kvapi::ToBinding;

// The string names the engine entry and the first macro argument gives its C++ form, so the two
// have to change together. The event goes in as a leading argument that the string's parameter
// list does not show.
void Event::Init(int32_t displayIndex)
{
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.Event::Init(System.Int32)")(ToBinding(this), displayIndex);
}
void Event::Cleanup()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Event::Cleanup()")(ToBinding(this));
}
GUIEventType Event::get_rawType()
{
    return static_cast<GUIEventType>(
        KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Event::get_rawType()")(ToBinding(this)));
}
GUIEventType Event::get_type()
{
    return static_cast<GUIEventType>(
        KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Event::get_type()")(ToBinding(this)));
}
// The engine writes the result through the address it is given, so the caller has to supply
// storage that outlives the call.
void Event::Internal_GetMousePosition(Vector2* value)
{
    KV_BINDING(void(ScriptingObject*, Vector2f*), "KavelEngine.Event::Internal_GetMousePosition(KavelEngine.Vector2&)")
    (ToBinding(this), &kvapi::ToBindingRecord<Vector2f>(*value));
}
EventModifierFlags Event::get_modifiers()
{
    return static_cast<EventModifierFlags>(
        KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Event::get_modifiers()")(ToBinding(this)));
}
char16_t Event::get_character()
{
    return static_cast<char16_t>(
        KV_BINDING(uint16_t(ScriptingObject*), "KavelEngine.Event::get_character()")(ToBinding(this)));
}
srt::String* Event::get_commandName()
{
    return kvapi::FromBinding<srt::String>(
        KV_BINDING(ScriptingObject*(ScriptingObject*), "KavelEngine.Event::get_commandName()")(ToBinding(this)));
}
// Returned as a plain number rather than an enumeration; hashing and equality use it as it is, and
// the text form casts it to KeyCode.
int32_t Event::get_keyCode()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Event::get_keyCode()")(ToBinding(this));
}
// Takes a raw engine pointer instead of an event, so no script object is passed along.
void Event::Internal_SetNativeEvent(srt::IntPtr ptr)
{
    KV_BINDING(void(void*), "KavelEngine.Event::Internal_SetNativeEvent(System.IntPtr)")
    (reinterpret_cast<void*>(ptr.value));
}
void Event::set_displayIndex(int32_t displayIndex)
{
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.Event::set_displayIndex(System.Int32)")
    (ToBinding(this), displayIndex);
}
// The result comes back in two parts: the returned flag, and the event passed in, which the caller
// has to have created beforehand.
bool Event::PopEvent(Event* outEvent)
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.Event::PopEvent(KavelEngine.Event)")(ToBinding(outEvent));
}

Vector2 Event::get_mousePosition()
{
    Vector2 position{};
    Internal_GetMousePosition(&position);
    return position;
}

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    if (s_MasterEvent == nullptr)
    {
        Event* master = kvapi::NewObject<Event>();
        master->ctor_display(displayIndex);
        // Stored only once the constructor has returned, so if that raises, the field stays null
        // and the next call tries again.
        s_MasterEvent = master;
    }
    // Needed on every call because the master is reused: after a call with display 0, a call with
    // display 1 gets the same object, which must be moved to display 1.
    s_MasterEvent->set_displayIndex(displayIndex);
    s_Current = s_MasterEvent;
    // Scripts find the current event through s_Current and the engine through this pointer, so
    // both have to be switched together.
    Internal_SetNativeEvent(s_MasterEvent->m_Ptr);
}

bool Event::get_isKey()
{
    // Clearing the lowest bit lets exactly 4 and 5 pass: 5 & ~1 is 4, while 6 stays 6 and 3
    // becomes 2.
    return (static_cast<int32_t>(get_type()) & ~1) == 4;
}
bool Event::get_isMouse()
{
    // The unsigned cast turns a negative type into a huge number, so one comparison accepts just 0
    // to 3. No type can therefore be both mouse and key.
    return static_cast<uint32_t>(get_type()) < 4u;
}

int32_t Event::GetHashCode_impl()
{
    // Events that are neither key nor mouse keep this seed. The arithmetic is unsigned so that the
    // multiplication below may wrap without undefined behaviour.
    uint32_t h = 1;
    // Only the low 16 bits of the key code count, so codes 1 and 65537 both give 1.
    if (get_isKey())
        h = static_cast<uint32_t>(get_keyCode()) & 0xFFFFu;
    if (get_isMouse())
        h = static_cast<uint32_t>(get_mousePosition().GetHashCode());
    return static_cast<int32_t>((h * 37u) | static_cast<uint32_t>(get_modifiers()));
}

bool Event::Equals_impl(srt::Object* other)
{
    if (other == nullptr)
        return false;
    // More than a shortcut: for an event that is neither key nor mouse, this is the only way to
    // compare equal.
    if (other == this)
        return true;
    // The classes have to be identical, which also makes the cast below valid.
    if (other->klass != klass)
        return false;
    auto* event = static_cast<Event*>(other);
    // After this both events share a type, so testing just this one for key or mouse below covers
    // the pair.
    if (get_type() != event->get_type())
        return false;
    // Caps lock never makes two events differ.
    if (((static_cast<uint32_t>(get_modifiers()) ^ static_cast<uint32_t>(event->get_modifiers())) & 0xFFFFFFDFu) != 0)
        return false;
    if (get_isKey())
        return get_keyCode() == event->get_keyCode();
    // Boxed because the vector's Equals takes an object.
    if (get_isMouse())
        return get_mousePosition().Equals(srt::Box(event->get_mousePosition()));
    // Two separate events of any other type are unequal, even when type and modifiers agree.
    return false;
}

srt::String* Event::ToString_impl()
{
    GUIEventType type = get_type();
    if (get_isKey())
    {
        // Boxed as the enumeration, so the key shows by its name.
        srt::Object* key = srt::Box(static_cast<KeyCode>(get_keyCode()));
        // Zero means there is no character to show, and the text then leaves that part out. A key
        // event carrying 'a' shows Character:97.
        char16_t character = get_character();
        if (character == 0)
            return kvapi::FormatValues("Event:{0}   Modifiers:{1}   KeyCode:{2}",
                                       {srt::Box(type), srt::Box(get_modifiers()), key});
        // The character as its number: it may be unprintable.
        return kvapi::FormatValues("Event:{0}   Character:{1}   Modifiers:{2}   KeyCode:{3}",
                                   {srt::Box(type), srt::Box(static_cast<int32_t>(character)),
                                    srt::Box(get_modifiers()), key});
    }
    if (get_isMouse())
        return kvapi::FormatValues("Event:{0}   Position:{1}   Modifiers:{2}",
                                   {srt::Box(type), get_mousePosition().ToString(), srt::Box(get_modifiers())});
    // The command name is read for these two types alone; the remaining ones print just their
    // type.
    if (type == GUIEventType::ValidateCommand || type == GUIEventType::ExecuteCommand)
        return kvapi::FormatValues("Event:{0}   \"{1}\"", {srt::Box(type), get_commandName()});
    return kvapi::FormatValues("{0}", {srt::Box(type)});
}

void Event::RegisterClass(srt::ClassBuilder<Event>& c)
{
    c.flags(srt::TypeSealed);
    c.field<&Event::m_Ptr>("m_Ptr", srt::Private);
    c.static_field<&Event::s_Current>("s_Current", srt::Private);
    c.static_field<&Event::s_MasterEvent>("s_MasterEvent", srt::Private);
    c.constructor<&Event::ctor>();
    c.constructor<&Event::ctor_display>();
    c.method<&Event::Init>("Init", srt::Private);
    c.method<&Event::Cleanup>("Cleanup", srt::Private);
    c.method<&Event::get_rawType>("get_rawType");
    c.method<&Event::get_type>("get_type");
    c.method<&Event::Internal_GetMousePosition>("Internal_GetMousePosition", srt::Private);
    c.method<&Event::get_modifiers>("get_modifiers");
    c.method<&Event::get_character>("get_character");
    c.method<&Event::get_commandName>("get_commandName");
    c.method<&Event::get_keyCode>("get_keyCode");
    c.method<&Event::Internal_SetNativeEvent>("Internal_SetNativeEvent", srt::Private);
    c.method<&Event::set_displayIndex>("set_displayIndex");
    c.method<&Event::PopEvent>("PopEvent");
    c.method<&Event::get_mousePosition>("get_mousePosition");
    c.method<&Event::get_current>("get_current");
    c.method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent", srt::Private);
    c.method<&Event::get_isKey>("get_isKey");
    c.method<&Event::get_isMouse>("get_isMouse");
    // The runtime's virtual names are tied to the _impl bodies here, so a call through a base
    // object reaches them.
    c.virtual_method<&Event::GetHashCode_impl>("GetHashCode");
    c.virtual_method<&Event::Equals_impl>("Equals");
    c.virtual_method<&Event::ToString_impl>("ToString");
    c.finalizer<&Event::Finalize>();
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterIMGUIEventTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    // ToString boxes the type as this enumeration, so these strings are also what its text shows,
    // as in Event:KeyDown.
    image.add_enum<GUIEventType>("KavelEngine", "GUIEventType",
                                 [](srt::EnumBuilder<GUIEventType>& e)
                                 {
                                     e.value("PointerDown", GUIEventType::PointerDown);
                                     e.value("PointerUp", GUIEventType::PointerUp);
                                     e.value("PointerMove", GUIEventType::PointerMove);
                                     e.value("PointerDrag", GUIEventType::PointerDrag);
                                     e.value("KeyDown", GUIEventType::KeyDown);
                                     e.value("KeyUp", GUIEventType::KeyUp);
                                     e.value("ScrollWheel", GUIEventType::ScrollWheel);
                                     e.value("Repaint", GUIEventType::Repaint);
                                     e.value("Layout", GUIEventType::Layout);
                                     e.value("Ignore", GUIEventType::Ignore);
                                     e.value("Used", GUIEventType::Used);
                                     e.value("ValidateCommand", GUIEventType::ValidateCommand);
                                     e.value("ExecuteCommand", GUIEventType::ExecuteCommand);
                                 });
    image.add_enum<EventModifierFlags>("KavelEngine", "EventModifierFlags",
                                       [](srt::EnumBuilder<EventModifierFlags>& e)
                                       {
                                           e.value("None", EventModifierFlags::None);
                                           e.value("Shift", EventModifierFlags::Shift);
                                           e.value("Control", EventModifierFlags::Control);
                                           e.value("Alt", EventModifierFlags::Alt);
                                           e.value("Command", EventModifierFlags::Command);
                                           e.value("Numeric", EventModifierFlags::Numeric);
                                           e.value("CapsLock", EventModifierFlags::CapsLock);
                                           e.value("FunctionKey", EventModifierFlags::FunctionKey);
                                       });
    image.add<Event>("KavelEngine", "Event");
}
} // namespace kvapi
