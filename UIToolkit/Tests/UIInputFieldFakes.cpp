/*
 * Stands in for the platform side of a text field: IME, on-screen keyboard, GUI event queue and
 * copy buffer, all kept in the one record that FieldIn returns. A test fills that record, the
 * field reads and writes it through the bindings, and the test then inspects what was written. Key
 * events take one more step, since popping the queue copies an event into the record of the
 * caller's event wrapper, where the property getters find it. StartUiInputFieldFakes has to come
 * before the test's own setup because it wipes the shared record.
 */
#include "UIToolkit/Tests/UIInputFieldFakes.h"
#include "Platform/ScriptRuntime/Runtime.h"

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/Platform/TouchScreenKeyboard.h"

#include <map>

// Declared without a body because the bindings take just pointers to these types; the functions
// below cast them before reading.
struct Vector2f;
struct KeyboardOnScreenArguments;

namespace uitest
{
using kvapi::FromBinding;

namespace
{
// Keyed by the wrapper's address, so a record has to go when its event is cleaned up, or a later
// wrapper at the same address would find it.
std::map<srt::Object*, FakeGuiEvent> g_Records; // each event wrapper's record

// Null gives an empty string. The length is passed along, so zero characters inside the text
// survive.
std::u16string Chars(ScriptingObject* s)
{
    auto* str = FromBinding<srt::String>(s);
    return str == nullptr ? std::u16string() : std::u16string(str->chars(), static_cast<size_t>(str->length));
}
ScriptingObject* NewString(const std::u16string& s)
{
    return kvapi::ToBinding(srt::StringFromUTF16(s.data(), s.size()));
}
// An event not seen before gets a default record here, which is a key down with no key.
FakeGuiEvent& Record(ScriptingObject* e)
{
    return g_Records[FromBinding(e)];
}

int32_t Platform()
{
    return FieldIn().platform;
}
ScriptingObject* Composition()
{
    return NewString(FieldIn().composition);
}
// Appended rather than overwritten, so a test can check the order of mode changes and any repeats.
void SetImeMode(int32_t mode)
{
    FieldIn().imeModes.push_back(mode);
}
void SetCompositionCursor(const Vector2f* p)
{
    FieldIn().compositionCursor[0] = reinterpret_cast<const float*>(p)[0];
    FieldIn().compositionCursor[1] = reinterpret_cast<const float*>(p)[1];
}

void KeyboardOpen(ScriptingObject* self, const KeyboardOnScreenArguments* record, ScriptingObject* text,
                  ScriptingObject*)
{
    const auto* args =
        reinterpret_cast<const KavelEngine::TouchScreenKeyboard_InternalConstructorHelperArguments*>(record);
    // There is a single keyboard record, so opening again takes it over: the text and flags start
    // afresh, while opened keeps counting and writes keeps its earlier entries. The initial text
    // is not added to writes.
    FakeKeyboard& k = FieldIn().keyboard;
    k.open = true;
    k.text = Chars(text);
    k.active = true;
    k.done = false;
    k.canceled = false;
    k.keyboardType = args->keyboardType;
    k.autocorrection = args->autocorrection;
    k.multiline = args->multiline;
    k.secure = args->secure;
    ++k.opened;
    // A nonzero handle marks the wrapper as having a native keyboard. The value is a mere token,
    // as the other keyboard functions ignore their self argument.
    FromBinding<KavelEngine::TouchScreenKeyboard>(self)->m_Ptr = {1};
}
void KeyboardDestroy(ScriptingObject*) {}
ScriptingObject* KeyboardText(ScriptingObject*)
{
    return NewString(FieldIn().keyboard.text);
}
void KeyboardSetText(ScriptingObject*, ScriptingObject* text)
{
    FieldIn().keyboard.text = Chars(text);
    // Writing the same text twice leaves two entries, which lets a test count redundant writes.
    FieldIn().keyboard.writes.push_back(FieldIn().keyboard.text);
}
void KeyboardHideInput(bool hide)
{
    FieldIn().hideInput = hide;
}
bool KeyboardActive(ScriptingObject*)
{
    return FieldIn().keyboard.active;
}
void KeyboardSetActive(ScriptingObject*, bool active)
{
    FieldIn().keyboard.active = active;
}
bool KeyboardDone(ScriptingObject*)
{
    return FieldIn().keyboard.done;
}
bool KeyboardCanceled(ScriptingObject*)
{
    return FieldIn().keyboard.canceled;
}

void EventInit(ScriptingObject* e, int32_t)
{
    Record(e) = FakeGuiEvent{};
}
void EventCleanup(ScriptingObject* e)
{
    g_Records.erase(FromBinding(e));
}
int32_t EventType(ScriptingObject* e)
{
    return Record(e).type;
}
int32_t EventModifiers(ScriptingObject* e)
{
    return Record(e).modifiers;
}
uint16_t EventCharacter(ScriptingObject* e)
{
    return Record(e).character;
}
int32_t EventKeyCode(ScriptingObject* e)
{
    return Record(e).keyCode;
}
ScriptingObject* EventCommandName(ScriptingObject* e)
{
    return kvapi::ToBinding(srt::StringNew(Record(e).commandName.c_str()));
}
bool EventPop(ScriptingObject* e)
{
    // With nothing queued the event's record stays as it was, so a caller must go by the return
    // value.
    if (FieldIn().queue.empty())
        return false;
    // Copied before pop_front, which ends the life of the element that front refers to.
    Record(e) = FieldIn().queue.front();
    FieldIn().queue.pop_front();
    return true;
}
ScriptingObject* CopyBuffer()
{
    return NewString(FieldIn().copyBuffer);
}
void SetCopyBuffer(ScriptingObject* text)
{
    FieldIn().copyBuffer = Chars(text);
}
} // namespace

FakeFieldInput& FieldIn()
{
    // Built on first use, so it is ready whichever code asks for it first.
    static FakeFieldInput state;
    return state;
}

void StartUiInputFieldFakes()
{
    static const bool once = []
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall("KavelEngine.Application::get_platform()", &Platform);
        RegisterInternalCall("KavelEngine.Input::get_compositionString()", &Composition);
        RegisterInternalCall("KavelEngine.Input::set_imeCompositionMode(KavelEngine.IMECompositionMode)", &SetImeMode);
        RegisterInternalCall("KavelEngine.Input::INTERNAL_set_compositionCursorPos(KavelEngine.Vector2&)",
                             &SetCompositionCursor);
        RegisterInternalCall("KavelEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                             &KeyboardOpen);
        RegisterInternalCall("KavelEngine.TouchScreenKeyboard::Destroy()", &KeyboardDestroy);
        RegisterInternalCall("KavelEngine.TouchScreenKeyboard::get_text()", &KeyboardText);
        RegisterInternalCall("KavelEngine.TouchScreenKeyboard::set_text(System.String)", &KeyboardSetText);
        RegisterInternalCall("KavelEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)", &KeyboardHideInput);
        RegisterInternalCall("KavelEngine.TouchScreenKeyboard::get_active()", &KeyboardActive);
        RegisterInternalCall("KavelEngine.TouchScreenKeyboard::set_active(System.Boolean)", &KeyboardSetActive);
        RegisterInternalCall("KavelEngine.TouchScreenKeyboard::get_done()", &KeyboardDone);
        RegisterInternalCall("KavelEngine.TouchScreenKeyboard::get_wasCanceled()", &KeyboardCanceled);
        RegisterInternalCall("KavelEngine.Event::Init(System.Int32)", &EventInit);
        RegisterInternalCall("KavelEngine.Event::Cleanup()", &EventCleanup);
        // Raw and filtered type share one function, so the fake shows no difference between them.
        RegisterInternalCall("KavelEngine.Event::get_rawType()", &EventType);
        RegisterInternalCall("KavelEngine.Event::get_type()", &EventType);
        RegisterInternalCall("KavelEngine.Event::get_modifiers()", &EventModifiers);
        RegisterInternalCall("KavelEngine.Event::get_character()", &EventCharacter);
        RegisterInternalCall("KavelEngine.Event::get_keyCode()", &EventKeyCode);
        RegisterInternalCall("KavelEngine.Event::get_commandName()", &EventCommandName);
        RegisterInternalCall("KavelEngine.Event::PopEvent(KavelEngine.Event)", &EventPop);
        RegisterInternalCall("KavelEngine.GUIUtility::get_systemCopyBuffer()", &CopyBuffer);
        RegisterInternalCall("KavelEngine.GUIUtility::set_systemCopyBuffer(System.String)", &SetCopyBuffer);
        return true;
    }();
    (void)once;
    // Runs on every call, unlike the registration above, and drops queued events, the keyboard's
    // history and the copy buffer. Event records in g_Records are left to Init and Cleanup.
    FieldIn() = FakeFieldInput{};
}

FakeGuiEvent KeyEvent(int32_t keyCode, char16_t character, int32_t modifiers)
{
    // The type keeps its default of 4, so KeyEvent(13) gives a key down with keyCode 13, character
    // 0, no modifiers and an empty command name.
    FakeGuiEvent e;
    e.keyCode = keyCode;
    e.character = character;
    e.modifiers = modifiers;
    return e;
}
} // namespace uitest
