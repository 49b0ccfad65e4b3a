/*
 * Serves the script side's calls into the immediate-mode GUI. Script objects own native event,
 * style and style state records through ScriptOwnedRecords, and the bindings reach them again
 * through a handle that raises when the record is gone. Fonts and textures are kept as instance
 * ids and become wrappers when a getter asks. Drawing and measuring convert the script content
 * into a temporary record and pass it on with the current GUIState. AddIMGUIBindingFamilies lists
 * the register functions that bind all this to script names.
 */
#include "Runtime/UI/IMGUI/IMGUIBindings.h"

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptOwnedRecords.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture/Texture.h"
#include "Runtime/UI/IMGUI/GUIManager.h"
#include "Runtime/UI/IMGUI/GUIState.h"
#include "Runtime/UI/IMGUI/GUIStyle.h"

#include <mutex>
#include <string>
#include <unordered_set>

using TextRenderingPrivate::Font;

namespace
{
using Obj = ScriptingObjectPtr;

const char* const kMissingRecord = "GetRef";
constexpr float kCursorFlashSpeed = 2.0f;

// The copy buffer is UTF-8 text held in this process and starts empty; text set through
// systemCopyBuffer does not reach the platform's clipboard.
std::string& CopyBuffer()
{
    static std::string buffer;
    return buffer;
}
// Instance id of the default skin once found, 0 before that. Keeping an id instead of a pointer
// lets GUIUtility_Internal_GetDefaultSkin notice that the object is gone and fetch it again.
InstanceID g_DefaultSkin = 0;

// This lookup and the two below cast an untyped handle, so self must be a script object whose
// handle belongs to exactly this record type. The reference is good only while that object still
// owns its record.
InputEvent& EventOf(Obj self)
{
    return *static_cast<InputEvent*>(GetPlainHandleOrRaise(self, kMissingRecord));
}
GUIStyle& StyleOf(Obj self)
{
    return *static_cast<GUIStyle*>(GetPlainHandleOrRaise(self, kMissingRecord));
}
GUIStyleState& StyleStateOf(Obj self)
{
    return *static_cast<GUIStyleState*>(GetPlainHandleOrRaise(self, kMissingRecord));
}
// The drawing and measuring bindings get the record itself; a script style
// whose record is gone passes null.
GUIStyle& StylePointer(void* style)
{
    if (style == nullptr)
        RaiseNullException("%s", kMissingRecord);
    return *static_cast<GUIStyle*>(style);
}

// Turns a stored id into a script wrapper; id 0, a vanished object or one of another class gives
// null. The routes differ when the object exists without a wrapper: the ordinary one creates it,
// the loading thread's returns null.
template <class T> Obj WrapperOf(InstanceID id, bool loadingThread)
{
    if (loadingThread)
        return GetLoadedObjectWrapper(id, T::kClassID);
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    if (object == nullptr || !object->IsDerivedFrom(T::kClassID))
        return nullptr;
    return GetOrCreateScriptingWrapper(object);
}

// Copies UTF-16 code units, so the result no longer depends on the script string. No terminator is
// added: "ab" gives 2 entries, and a character stored as a surrogate pair gives 2 by itself. Null
// gives an empty vector.
std::vector<uint16_t> ToUTF16(ScriptingStringPtr string)
{
    if (string == nullptr)
        return {};
    const char16_t* chars = ScriptingStringGetChars(string);
    const int32_t length = ScriptingStringGetLength(string);
    return std::vector<uint16_t>(chars, chars + length);
}

// Reads the field straight from memory by adding its offset to the object's own address. The
// object must not be null and the field must hold a string reference, as the cast checks neither.
// A class without the field gives null, which ToUTF16 turns into empty text.
ScriptingStringPtr FieldString(Obj object, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldByName(ScriptingObjectGetClass(object), name);
    if (field == nullptr)
        return nullptr;
    return *reinterpret_cast<ScriptingStringPtr*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

Obj FieldObject(Obj object, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldByName(ScriptingObjectGetClass(object), name);
    if (field == nullptr)
        return nullptr;
    return *reinterpret_cast<Obj*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

// Decides which type a script sees, using the state of the event's own display and leaving the
// event unchanged. Event.rawType skips this step.
int32_t FilteredType(const InputEvent& event)
{
    // A display without a state has no enabled flag or clip to ask, so the raw type goes back
    // unfiltered.
    const GUIState* state = GetGUIStatePtr(event.displayIndex);
    const int32_t type = event.type;
    if (state == nullptr)
        return type;
    if (state->enabled != 0)
    {
        // With the GUI enabled, these five types depend on the clip: type 0 stays 0 while the
        // mouse is inside it and becomes kGUIIgnore outside. A type not listed, such as 4, passes
        // through wherever the mouse is.
        const bool mouseEvent = type == 0 || type == 1 || type == 9 || type == 10 || type == 16;
        return mouseEvent && !state->clipState.IsMouseInside() ? kGUIIgnore : type;
    }
    // With the GUI disabled, layout and repaint still get through, so controls keep their place
    // and are drawn, and a used event stays used. Other types become kGUIIgnore.
    return type == kGUIRepaint || type == kGUILayout || type == kGUIUsed ? type : kGUIIgnore;
}

// ---- KavelEngine.Event ----

void Event_Init(Obj self, int32_t display)
{
    auto* event = new InputEvent(display);
    // Until something fills the record, scripts read it as an event to ignore.
    event->type = kGUIIgnore;
    ScriptOwnedRecords<InputEvent>::Get().Own(self, event);
}
void Event_Cleanup(Obj self)
{
    ScriptOwnedRecords<InputEvent>::Get().Free(self);
}
int32_t Event_get_rawType(Obj self)
{
    return EventOf(self).type;
}
int32_t Event_get_type(Obj self)
{
    // The answer can change while one event is handled, as the enabled flag and the clip change
    // between calls.
    return FilteredType(EventOf(self));
}
void Event_Internal_GetMousePosition(Obj self, Vector2f* out)
{
    const InputEvent& event = EventOf(self);
    *out = Vector2f(event.mousePosition[0], event.mousePosition[1]);
}
int32_t Event_get_modifiers(Obj self)
{
    return EventOf(self).modifiers;
}
uint16_t Event_get_character(Obj self)
{
    return EventOf(self).character;
}
ScriptingStringPtr Event_get_commandName(Obj self)
{
    const char* name = EventOf(self).GetCommandName();
    // A missing command name reaches scripts as an empty string instead of null.
    return ScriptingStringNew(name != nullptr ? name : "");
}
int32_t Event_get_keyCode(Obj self)
{
    return EventOf(self).keyCode;
}
void Event_Internal_SetNativeEvent(void* event)
{
    if (event == nullptr)
        return;
    // The event goes to the display named in the event itself; if that display has no state, the
    // call does nothing.
    auto* native = static_cast<InputEvent*>(event);
    if (GUIState* state = GetGUIStatePtr(native->displayIndex))
        state->SetEvent(native);
}
void Event_set_displayIndex(Obj self, int32_t display)
{
    // Later get_type calls on this event consult the state of the new display.
    EventOf(self).displayIndex = display;
}
bool Event_PopEvent(Obj event)
{
    InputEvent& native = EventOf(event);
    GUIEventManager* queue = GetGUIEventManagerPtr();
    // The event is written into the record the script object already owns. With no event manager
    // the answer is false, so a loop that drains the queue simply ends.
    return queue != nullptr && queue->PopEvent(native);
}

// ---- GUI, GUILayoutUtility, GUISettings ----

void GUI_set_changed(bool changed)
{
    GetCurrentGUIState().changed = changed ? 1 : 0;
}
// The system creates no windows: no window has a rect or can move.
void GUILayoutUtility_Internal_GetWindowRect(int32_t, Rectf* out)
{
    *out = Rectf(0, 0, 0, 0);
}
void GUILayoutUtility_Internal_MoveWindow(int32_t, const Rectf*) {}
float GUISettings_Internal_GetCursorFlashSpeed()
{
    return kCursorFlashSpeed;
}

// ---- KavelEngine.GUIStyleState ----

void GUIStyleState_Init(Obj self)
{
    // Makes a separate record for self; the states inside a style are reached through
    // GUIStyle_GetStyleStatePtr instead.
    ScriptOwnedRecords<GUIStyleState>::Get().Own(self, new GUIStyleState());
}
void GUIStyleState_Cleanup(Obj self)
{
    ScriptOwnedRecords<GUIStyleState>::Get().Free(self);
}
Obj GUIStyleState_GetBackgroundInternal(Obj self)
{
    return WrapperOf<Texture>(StyleStateOf(self).background, false);
}
Obj GUIStyleState_GetBackgroundInternalFromDeserialization(Obj self)
{
    // Passing true selects the route that reads the id map under its lock and never loads. A
    // texture not yet in memory, or without a wrapper, reads as null.
    return WrapperOf<Texture>(StyleStateOf(self).background, true);
}
void GUIStyleState_INTERNAL_set_textColor(Obj self, const ColorRGBA* color)
{
    StyleStateOf(self).textColor = *color;
}

// ---- KavelEngine.GUIStyle: record and properties ----

void GUIStyle_Init(Obj self)
{
    ScriptOwnedRecords<GUIStyle>::Get().Own(self, new GUIStyle());
}
void GUIStyle_InitCopy(Obj self, Obj other)
{
    // The copy is made before self owns anything, so a missing record on other raises and leaves
    // self without one. Each style then has its own record to free.
    ScriptOwnedRecords<GUIStyle>::Get().Own(self, new GUIStyle(StyleOf(other)));
}
void GUIStyle_Cleanup(Obj self)
{
    ScriptOwnedRecords<GUIStyle>::Get().Free(self);
}
ScriptingStringPtr GUIStyle_get_name(Obj self)
{
    return ScriptingStringNew(StyleOf(self).name.c_str());
}
void GUIStyle_set_name(Obj self, ScriptingStringPtr name)
{
    StyleOf(self).name = name != nullptr ? ScriptingStringToUTF8(name) : std::string();
}
void* GUIStyle_GetStyleStatePtr(Obj self, int32_t index)
{
    // The address points into the style's own record: it is valid only as long as that record, and
    // its holder must not free it. The index must be one the states array has.
    return &StyleOf(self).states[index];
}
void GUIStyle_AssignStyleState(Obj self, int32_t index, void* state)
{
    // The style is looked up before the null test, so a missing one raises even when there is
    // nothing to assign. The state is copied, and later changes to the source do not reach the
    // style.
    GUIStyle& style = StyleOf(self);
    if (state != nullptr)
        style.states[index] = *static_cast<const GUIStyleState*>(state);
}
// Maps the script side's index to a record: 0 border, 1 margin, 2 padding, 3 overflow. The index
// must lie in 0 to 3. Reordering the array would compile but make scripts read one offset for
// another.
RectOffsetRecord& OffsetOf(GUIStyle& style, int32_t index)
{
    RectOffsetRecord* offsets[4] = {&style.border, &style.margin, &style.padding, &style.overflow};
    return *offsets[index];
}
void* GUIStyle_GetRectOffsetPtr(Obj self, int32_t index)
{
    // The result points into the style and not into the local array of OffsetOf, which holds mere
    // pointers, so it outlives the call.
    return &OffsetOf(StyleOf(self), index);
}
void GUIStyle_AssignRectOffset(Obj self, int32_t index, void* offset)
{
    GUIStyle& style = StyleOf(self);
    if (offset != nullptr)
        OffsetOf(style, index) = *static_cast<const RectOffsetRecord*>(offset);
}

// The member is a template argument, so each instance is a function with an address of its own to
// register. T must be the member's exact type: float for an int32_t field does not compile.
template <class T, T GUIStyle::*Field> T GUIStyle_Get(Obj self)
{
    return StyleOf(self).*Field;
}
template <class T, T GUIStyle::*Field> void GUIStyle_Set(Obj self, T value)
{
    StyleOf(self).*Field = value;
}
// Vectors travel by pointer instead of by value, hence a separate pair of templates. The pointers
// must not be null.
template <Vector2f GUIStyle::*Field> void GUIStyle_GetVector(Obj self, Vector2f* out)
{
    *out = StyleOf(self).*Field;
}
template <Vector2f GUIStyle::*Field> void GUIStyle_SetVector(Obj self, const Vector2f* value)
{
    StyleOf(self).*Field = *value;
}

// Keeps the font's instance id, so the style holds no pointer that could outlive the font. A null
// wrapper, or one that is not a Font, stores 0, which the getters read back as null.
void GUIStyle_SetFontInternal(Obj self, Obj font)
{
    GUIStyle& style = StyleOf(self);
    Object* object = GetEngineObjectOfClassOrNull(font, Font::kClassID);
    style.font = object != nullptr ? object->GetInstanceID() : 0;
}
Obj GUIStyle_GetFontInternal(Obj self)
{
    return WrapperOf<Font>(StyleOf(self).font, false);
}
Obj GUIStyle_GetFontInternalDuringLoadingThread(Obj self)
{
    return WrapperOf<Font>(StyleOf(self).font, true);
}
void GUIStyle_SetDefaultFont(Obj font)
{
    // Works on the GUI's default and not on one style, so there is no self; null passes id 0 on.
    Object* object = GetEngineObjectOfClassOrNull(font, Font::kClassID);
    SetDefaultGUIFont(object != nullptr ? object->GetInstanceID() : 0);
}

// ---- KavelEngine.GUIStyle: drawing and measuring ----

void GUIStyle_Internal_Draw(Obj content, const GUIStyleDrawArguments* args)
{
    // The flags arrive as int32_t, and any non-zero value counts as set. The content lands in a
    // temporary that the next conversion overwrites, so its reference is not to be kept after the
    // call.
    const GUIStyle& style = StylePointer(args->style);
    style.Draw(GetCurrentGUIState(), args->rect, ConvertGUIContent(content, GetGUIContentTemp()), args->isHover != 0,
               args->isActive != 0, args->on != 0, args->hasKeyboardFocus != 0);
}
void GUIStyle_Internal_Draw2(void* style, const Rectf* rect, Obj content, int32_t id, bool on)
{
    // Hover, active and focus flags are not passed here as they are in Internal_Draw; the drawing
    // works from the control id.
    StylePointer(style).DrawWithControlId(GetCurrentGUIState(), *rect,
                                          ConvertGUIContent(content, GetGUIContentTemp()), id, on);
}
void GUIStyle_Internal_DrawPrefixLabel(void* style, const Rectf* rect, Obj content, int32_t id, bool on)
{
    // Uses the prefix label's temporary, so converting a label does not go through the record the
    // other draws fill.
    StylePointer(style).DrawWithControlId(GetCurrentGUIState(), *rect,
                                          ConvertGUIContent(content, GetGUIPrefixLabelContentTemp()), id, on);
}
void GUIStyle_Internal_DrawCursor(void* style, const Rectf* rect, Obj content, int32_t index, const ColorRGBA* color)
{
    StylePointer(style).DrawCursor(GetCurrentGUIState(), *rect, ConvertGUIContent(content, GetGUIContentTemp()), index,
                                   *color);
}
void GUIStyle_Internal_DrawWithTextSelection(Obj content, const GUIStyleDrawWithTextSelectionArguments* args)
{
    // The argument record lists the selection range and colours before the flags, while this call
    // takes the flags first; match them by name when changing either.
    StylePointer(args->style)
        .DrawWithTextSelection(GetCurrentGUIState(), args->rect, ConvertGUIContent(content, GetGUIContentTemp()),
                               args->isHover != 0, args->isActive != 0, args->on != 0, args->hasKeyboardFocus != 0,
                               args->drawSelectionAsComposition != 0, args->first, args->last, args->cursorColor,
                               args->selectionColor);
}
float GUIStyle_Internal_GetCursorFlashOffset()
{
    // Gives the script side a time, that of the last GUI event on the display PeekGUIDisplay
    // reports, and not a distance.
    return GetLastGUIEventTime(PeekGUIDisplay());
}
float GUIStyle_Internal_GetLineHeight(void* style)
{
    return StylePointer(style).GetLineHeight();
}
// Goes from a string index to a point, and GetCursorStringIndex from a point to a string index;
// the two agree only when given the same rect and content.
void GUIStyle_Internal_GetCursorPixelPosition(void* style, const Rectf* rect, Obj content, int32_t index,
                                              Vector2f* out)
{
    const GUIStyle& s = StylePointer(style);
    *out = s.GetCursorPixelPosition(GetCurrentGUIState(), *rect, ConvertGUIContent(content, GetGUIContentTemp()),
                                    index);
}
int32_t GUIStyle_Internal_GetCursorStringIndex(void* style, const Rectf* rect, Obj content, const Vector2f* point)
{
    const GUIStyle& s = StylePointer(style);
    return s.GetCursorStringIndex(GetCurrentGUIState(), *rect, ConvertGUIContent(content, GetGUIContentTemp()),
                                  *point);
}
int32_t GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(void* style, ScriptingStringPtr text, float width)
{
    const GUIStyle& s = StylePointer(style);
    // Takes a bare string, so null text is measured as empty and the null content warning is not
    // logged.
    return s.GetNumCharactersThatFitWithinWidth(ToUTF16(text), width);
}
void GUIStyle_Internal_CalcSize(void* style, Obj content, Vector2f* out)
{
    // The style is checked first, so a missing one raises before the content is converted or out
    // is written.
    const GUIStyle& s = StylePointer(style);
    *out = s.CalcSize(GetCurrentGUIState(), ConvertGUIContent(content, GetGUIContentTemp()));
}
void GUIStyle_Internal_CalcSizeWithConstraints(void* style, Obj content, const Vector2f* constraints, Vector2f* out)
{
    const GUIStyle& s = StylePointer(style);
    *out = s.CalcSizeWithConstraints(GetCurrentGUIState(), ConvertGUIContent(content, GetGUIContentTemp()),
                                     *constraints);
}
float GUIStyle_Internal_CalcHeight(void* style, Obj content, float width)
{
    const GUIStyle& s = StylePointer(style);
    return s.CalcHeight(GetCurrentGUIState(), ConvertGUIContent(content, GetGUIContentTemp()), width);
}
void GUIStyle_Internal_CalcMinMaxWidth(void* style, Obj content, float* minWidth, float* maxWidth)
{
    const GUIStyle& s = StylePointer(style);
    s.CalcMinMaxWidth(GetCurrentGUIState(), ConvertGUIContent(content, GetGUIContentTemp()), *minWidth, *maxWidth);
}

// ---- KavelEngine.GUIUtility ----

float GUIUtility_Internal_GetPixelsPerPoint()
{
    return GetCurrentGUIState().pixelsPerPoint;
}
int32_t GUIUtility_Internal_GetHotControl()
{
    // The hot control sits in the shared record a state points to, the keyboard control in the
    // state itself. Without a shared record the answer is 0.
    const GUISharedState* shared = GetCurrentGUIState().shared;
    return shared != nullptr ? shared->hotControl : 0;
}
int32_t GUIUtility_get_keyboardControl()
{
    return GetCurrentGUIState().keyboardControl;
}
ScriptingStringPtr GUIUtility_get_systemCopyBuffer()
{
    return ScriptingStringNew(CopyBuffer().c_str());
}
void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr text)
{
    CopyBuffer() = text != nullptr ? ScriptingStringToUTF8(text) : std::string();
}
// The argument is ignored, so each value gets the same skin.
Obj GUIUtility_Internal_GetDefaultSkin(int32_t)
{
    // The remembered id is resolved on each call; if the skin is gone, the code below fetches it
    // anew.
    if (Object* skin = g_DefaultSkin != 0 ? Object::IDToPointer(g_DefaultSkin) : nullptr)
        return GetOrCreateScriptingWrapper(skin);
    // The skin's script first, as loads preload scripts: the skin's fields
    // are read through its class.
    GetBuiltinResourceManager().GetResource(MonoScript::kClassID, "GUISkin");
    Object* resource = GetBuiltinResourceManager().GetResource(MonoBehaviour::kClassID, "GameSkin/GameSkin.guiskin");
    if (resource == nullptr)
        return nullptr;
    // Remembered only on success, so after a failed fetch the next call tries again.
    g_DefaultSkin = resource->GetInstanceID();
    return GetOrCreateScriptingWrapper(resource);
}
void GUIUtility_Internal_ExitGUI() {}
int32_t GUIUtility_Internal_GetGUIDepth()
{
    return GetCurrentGUIState().onGUIDepth;
}
} // namespace

ScriptingObjectPtr GetLoadedObjectWrapper(InstanceID id, int32_t classID)
{
    if (id == 0)
        return nullptr;
    // Found and read under the map lock, so that the main thread cannot
    // destroy the object in between; nothing is loaded.
    Object::LockIDMap();
    // The lock is released by hand, so no return may come between here and the unlock. An object
    // without a wrapper gives null; none is created.
    Object* object = Object::FindInIDMap(id);
    ScriptingObjectPtr wrapper = object != nullptr && object->IsDerivedFrom(classID) ? object->GetManagedWrapper() : nullptr;
    Object::UnlockIDMap();
    return wrapper;
}

GUIContent& ConvertGUIContent(ScriptingObjectPtr content, GUIContent& out)
{
    // The record is often a reused temporary. Without this, a null content would return the
    // previous call's text, tooltip and image.
    out.Clear();
    if (content == nullptr)
    {
        LogMessage("GUIContent is null. Use GUIContent.none.", 0, __FILE__, __LINE__, kLogModeWarningWithLocation);
        return out;
    }
    out.text = ToUTF16(FieldString(content, "m_Text"));
    out.tooltip = ToUTF16(FieldString(content, "m_Tooltip"));
    // The image is kept as an id, 0 when the field is null or does not hold a Texture.
    Object* image = GetEngineObjectOfClassOrNull(FieldObject(content, "m_Image"), Texture::kClassID);
    out.image = image != nullptr ? image->GetInstanceID() : 0;
    return out;
}

// Each name must be spelled as the script class declares it. The compiler cannot check it, so a
// rename has to be made on both sides.
void RegisterEventBindings()
{
    RegisterInternalCall("KavelEngine.Event::Init", &Event_Init);
    RegisterInternalCall("KavelEngine.Event::Cleanup", &Event_Cleanup);
    RegisterInternalCall("KavelEngine.Event::get_rawType", &Event_get_rawType);
    RegisterInternalCall("KavelEngine.Event::get_type", &Event_get_type);
    RegisterInternalCall("KavelEngine.Event::Internal_GetMousePosition", &Event_Internal_GetMousePosition);
    RegisterInternalCall("KavelEngine.Event::get_modifiers", &Event_get_modifiers);
    RegisterInternalCall("KavelEngine.Event::get_character", &Event_get_character);
    RegisterInternalCall("KavelEngine.Event::get_commandName", &Event_get_commandName);
    RegisterInternalCall("KavelEngine.Event::get_keyCode", &Event_get_keyCode);
    RegisterInternalCall("KavelEngine.Event::Internal_SetNativeEvent", &Event_Internal_SetNativeEvent);
    RegisterInternalCall("KavelEngine.Event::set_displayIndex", &Event_set_displayIndex);
    RegisterInternalCall("KavelEngine.Event::PopEvent", &Event_PopEvent);
}

void RegisterGUIBindings()
{
    RegisterInternalCall("KavelEngine.GUI::set_changed", &GUI_set_changed);
}

void RegisterGUILayoutUtilityBindings()
{
    RegisterInternalCall("KavelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect",
                         &GUILayoutUtility_Internal_GetWindowRect);
    RegisterInternalCall("KavelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",
                         &GUILayoutUtility_Internal_MoveWindow);
}

void RegisterGUISettingsBindings()
{
    RegisterInternalCall("KavelEngine.GUISettings::Internal_GetCursorFlashSpeed",
                         &GUISettings_Internal_GetCursorFlashSpeed);
}

void RegisterGUIStyleStateBindings()
{
    RegisterInternalCall("KavelEngine.GUIStyleState::Init", &GUIStyleState_Init);
    RegisterInternalCall("KavelEngine.GUIStyleState::Cleanup", &GUIStyleState_Cleanup);
    RegisterInternalCall("KavelEngine.GUIStyleState::GetBackgroundInternal", &GUIStyleState_GetBackgroundInternal);
    RegisterInternalCall("KavelEngine.GUIStyleState::GetBackgroundInternalFromDeserialization",
                         &GUIStyleState_GetBackgroundInternalFromDeserialization);
    RegisterInternalCall("KavelEngine.GUIStyleState::INTERNAL_set_textColor", &GUIStyleState_INTERNAL_set_textColor);
}

// Plain fields bind to template instances, while those that need conversion or ownership have
// functions of their own. The get and set lines of a property must name the same member, or it
// would read one field and write another.
void RegisterGUIStyleBindings()
{
    RegisterInternalCall("KavelEngine.GUIStyle::Init", &GUIStyle_Init);
    RegisterInternalCall("KavelEngine.GUIStyle::InitCopy", &GUIStyle_InitCopy);
    RegisterInternalCall("KavelEngine.GUIStyle::Cleanup", &GUIStyle_Cleanup);
    RegisterInternalCall("KavelEngine.GUIStyle::get_name", &GUIStyle_get_name);
    RegisterInternalCall("KavelEngine.GUIStyle::set_name", &GUIStyle_set_name);
    RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr", &GUIStyle_GetStyleStatePtr);
    RegisterInternalCall("KavelEngine.GUIStyle::AssignStyleState", &GUIStyle_AssignStyleState);
    RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr", &GUIStyle_GetRectOffsetPtr);
    RegisterInternalCall("KavelEngine.GUIStyle::AssignRectOffset", &GUIStyle_AssignRectOffset);
    RegisterInternalCall("KavelEngine.GUIStyle::get_imagePosition", &GUIStyle_Get<int32_t, &GUIStyle::imagePosition>);
    RegisterInternalCall("KavelEngine.GUIStyle::set_imagePosition", &GUIStyle_Set<int32_t, &GUIStyle::imagePosition>);
    RegisterInternalCall("KavelEngine.GUIStyle::get_alignment", &GUIStyle_Get<int32_t, &GUIStyle::alignment>);
    RegisterInternalCall("KavelEngine.GUIStyle::set_alignment", &GUIStyle_Set<int32_t, &GUIStyle::alignment>);
    RegisterInternalCall("KavelEngine.GUIStyle::get_wordWrap", &GUIStyle_Get<bool, &GUIStyle::wordWrap>);
    RegisterInternalCall("KavelEngine.GUIStyle::set_wordWrap", &GUIStyle_Set<bool, &GUIStyle::wordWrap>);
    RegisterInternalCall("KavelEngine.GUIStyle::get_clipping", &GUIStyle_Get<int32_t, &GUIStyle::clipping>);
    RegisterInternalCall("KavelEngine.GUIStyle::set_clipping", &GUIStyle_Set<int32_t, &GUIStyle::clipping>);
    RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_get_contentOffset",
                         &GUIStyle_GetVector<&GUIStyle::contentOffset>);
    RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_set_contentOffset",
                         &GUIStyle_SetVector<&GUIStyle::contentOffset>);
    RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_get_Internal_clipOffset",
                         &GUIStyle_GetVector<&GUIStyle::clipOffset>);
    RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_set_Internal_clipOffset",
                         &GUIStyle_SetVector<&GUIStyle::clipOffset>);
    RegisterInternalCall("KavelEngine.GUIStyle::get_fixedWidth", &GUIStyle_Get<float, &GUIStyle::fixedWidth>);
    RegisterInternalCall("KavelEngine.GUIStyle::set_fixedWidth", &GUIStyle_Set<float, &GUIStyle::fixedWidth>);
    RegisterInternalCall("KavelEngine.GUIStyle::get_fixedHeight", &GUIStyle_Get<float, &GUIStyle::fixedHeight>);
    RegisterInternalCall("KavelEngine.GUIStyle::set_fixedHeight", &GUIStyle_Set<float, &GUIStyle::fixedHeight>);
    RegisterInternalCall("KavelEngine.GUIStyle::get_stretchWidth", &GUIStyle_Get<bool, &GUIStyle::stretchWidth>);
    RegisterInternalCall("KavelEngine.GUIStyle::set_stretchWidth", &GUIStyle_Set<bool, &GUIStyle::stretchWidth>);
    RegisterInternalCall("KavelEngine.GUIStyle::get_stretchHeight", &GUIStyle_Get<bool, &GUIStyle::stretchHeight>);
    RegisterInternalCall("KavelEngine.GUIStyle::set_stretchHeight", &GUIStyle_Set<bool, &GUIStyle::stretchHeight>);
    RegisterInternalCall("KavelEngine.GUIStyle::get_fontSize", &GUIStyle_Get<int32_t, &GUIStyle::fontSize>);
    RegisterInternalCall("KavelEngine.GUIStyle::set_fontSize", &GUIStyle_Set<int32_t, &GUIStyle::fontSize>);
    RegisterInternalCall("KavelEngine.GUIStyle::get_fontStyle", &GUIStyle_Get<int32_t, &GUIStyle::fontStyle>);
    RegisterInternalCall("KavelEngine.GUIStyle::set_fontStyle", &GUIStyle_Set<int32_t, &GUIStyle::fontStyle>);
    RegisterInternalCall("KavelEngine.GUIStyle::get_richText", &GUIStyle_Get<bool, &GUIStyle::richText>);
    RegisterInternalCall("KavelEngine.GUIStyle::set_richText", &GUIStyle_Set<bool, &GUIStyle::richText>);
    RegisterInternalCall("KavelEngine.GUIStyle::SetFontInternal", &GUIStyle_SetFontInternal);
    RegisterInternalCall("KavelEngine.GUIStyle::GetFontInternal", &GUIStyle_GetFontInternal);
    RegisterInternalCall("KavelEngine.GUIStyle::GetFontInternalDuringLoadingThread",
                         &GUIStyle_GetFontInternalDuringLoadingThread);
    RegisterInternalCall("KavelEngine.GUIStyle::SetDefaultFont", &GUIStyle_SetDefaultFont);
    // The drawing and measuring calls receive the style record's address, directly or inside the
    // argument record, where the properties above receive the script object.
    RegisterInternalCall("KavelEngine.GUIStyle::Internal_Draw", &GUIStyle_Internal_Draw);
    RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &GUIStyle_Internal_Draw2);
    RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel",
                         &GUIStyle_Internal_DrawPrefixLabel);
    RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor", &GUIStyle_Internal_DrawCursor);
    RegisterInternalCall("KavelEngine.GUIStyle::Internal_DrawWithTextSelection",
                         &GUIStyle_Internal_DrawWithTextSelection);
    RegisterInternalCall("KavelEngine.GUIStyle::Internal_GetCursorFlashOffset", &GUIStyle_Internal_GetCursorFlashOffset);
    RegisterInternalCall("KavelEngine.GUIStyle::Internal_GetLineHeight", &GUIStyle_Internal_GetLineHeight);
    RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
                         &GUIStyle_Internal_GetCursorPixelPosition);
    RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex",
                         &GUIStyle_Internal_GetCursorStringIndex);
    RegisterInternalCall("KavelEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth",
                         &GUIStyle_Internal_GetNumCharactersThatFitWithinWidth);
    RegisterInternalCall("KavelEngine.GUIStyle::Internal_CalcSize", &GUIStyle_Internal_CalcSize);
    RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints",
                         &GUIStyle_Internal_CalcSizeWithConstraints);
    RegisterInternalCall("KavelEngine.GUIStyle::Internal_CalcHeight", &GUIStyle_Internal_CalcHeight);
    RegisterInternalCall("KavelEngine.GUIStyle::Internal_CalcMinMaxWidth", &GUIStyle_Internal_CalcMinMaxWidth);
}

void RegisterGUIUtilityBindings()
{
    RegisterInternalCall("KavelEngine.GUIUtility::Internal_GetPixelsPerPoint", &GUIUtility_Internal_GetPixelsPerPoint);
    RegisterInternalCall("KavelEngine.GUIUtility::Internal_GetHotControl", &GUIUtility_Internal_GetHotControl);
    RegisterInternalCall("KavelEngine.GUIUtility::get_keyboardControl", &GUIUtility_get_keyboardControl);
    RegisterInternalCall("KavelEngine.GUIUtility::get_systemCopyBuffer", &GUIUtility_get_systemCopyBuffer);
    RegisterInternalCall("KavelEngine.GUIUtility::set_systemCopyBuffer", &GUIUtility_set_systemCopyBuffer);
    RegisterInternalCall("KavelEngine.GUIUtility::Internal_GetDefaultSkin", &GUIUtility_Internal_GetDefaultSkin);
    RegisterInternalCall("KavelEngine.GUIUtility::Internal_ExitGUI", &GUIUtility_Internal_ExitGUI);
    RegisterInternalCall("KavelEngine.GUIUtility::Internal_GetGUIDepth", &GUIUtility_Internal_GetGUIDepth);
}

// Hands over the register functions without calling them. A new family needs its line here as
// well, or the binding list does not learn of it.
void AddIMGUIBindingFamilies()
{
    AddBindingFamily("Event", &RegisterEventBindings);
    AddBindingFamily("GUI", &RegisterGUIBindings);
    AddBindingFamily("GUILayoutUtility", &RegisterGUILayoutUtilityBindings);
    AddBindingFamily("GUISettings", &RegisterGUISettingsBindings);
    AddBindingFamily("GUIStyleState", &RegisterGUIStyleStateBindings);
    AddBindingFamily("GUIStyle", &RegisterGUIStyleBindings);
    AddBindingFamily("GUIUtility", &RegisterGUIUtilityBindings);
}
