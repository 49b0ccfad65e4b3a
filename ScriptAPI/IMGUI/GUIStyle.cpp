/*
 * Puts a script face on the engine's style record. A GUIStyle holds the record's address in m_Ptr,
 * and property access, drawing and measuring go through bindings that take the wrapper or that
 * address. Its states and offsets are borrowed wrappers that point into the same record. The
 * simple Draw overloads put text or an image into shared GUIContent temporaries and pack the flags
 * into one argument record. Text cursor and selection colours come from the settings of the skin
 * in use, and a style can also be looked up by name.
 */
#include "ScriptAPI/IMGUI/GUIStyle.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/Math/TextFormatter.h"
#include "ScriptAPI/Math/ValueHandles.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Texture.h"

#include <cmath>

// The engine's records that the drawing and measuring bindings take by address.
struct Rectf;
struct ColorRGBA;
// Declared but not defined here, so ToBindingRecord can only view an existing record under this
// type. Internal_DrawArguments therefore has to keep the engine's field order and sizes.
struct GUIStyleDrawArguments;
struct GUIStyleDrawWithTextSelectionArguments;

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;
using kvapi::ToBindingRecord;

namespace
{
void* NativeOf(srt::IntPtr ptr)
{
    return reinterpret_cast<void*>(ptr.value);
}
srt::IntPtr IntPtrOf(void* ptr)
{
    return srt::IntPtr{reinterpret_cast<intptr_t>(ptr)};
}
srt::String* EmptyString()
{
    return srt::StringNew("");
}
} // namespace

// ---- GUIContent ----

void GUIContent::StaticInitializer()
{
    // Four separate objects are needed: TempText and TempImage overwrite theirs, and sharing one
    // with none would put that text or image into draws that ask for no content.
    auto make = [](srt::String* text)
    {
        GUIContent* content = kvapi::NewObject<GUIContent>();
        content->ctor_text(text);
        return content;
    };
    s_TempText = make(EmptyString());
    s_TempImage = make(EmptyString());
    s_TempTextImage = make(EmptyString());
    none = make(EmptyString());
}

void GUIContent::ctor()
{
    m_Text = EmptyString();
    m_Tooltip = EmptyString();
}
void GUIContent::ctor_text(srt::String* text)
{
    // The plain constructor runs first for the tooltip; a null text given here replaces the empty
    // one and stays null.
    ctor();
    m_Text = text;
}

// Hands out one shared content instead of a new one per call, so the result holds only until the
// next call: after TempText("A") and TempText("B") both callers hold the same object and read "B".
// Use it at once, as Draw does.
GUIContent* GUIContent::TempText(srt::String* t)
{
    // The temporaries are null until StaticInitializer has run, so this has to come before the
    // first access to them.
    kvapi::RunClassConstructor<GUIContent>();
    s_TempText->m_Text = t;
    // A tooltip set on the shared object by an earlier user would otherwise stay with the new
    // text.
    s_TempText->m_Tooltip = EmptyString();
    return s_TempText;
}
// Works like TempText with its own object, so a text and an image temporary can be in use
// together. The text of this object is left as it is.
GUIContent* GUIContent::TempImage(Texture* i)
{
    kvapi::RunClassConstructor<GUIContent>();
    s_TempImage->m_Image = i;
    s_TempImage->m_Tooltip = EmptyString();
    return s_TempImage;
}
// Drops the references to the last text and image, so the shared contents no longer keep them
// reachable. The content objects stay, and the next TempText or TempImage fills its own again.
// Until then that text or image is null.
void GUIContent::ClearTempContents()
{
    kvapi::RunClassConstructor<GUIContent>();
    s_TempText->m_Text = nullptr;
    s_TempText->m_Tooltip = EmptyString();
    s_TempImage->m_Image = nullptr;
    s_TempImage->m_Tooltip = EmptyString();
    s_TempTextImage->m_Text = nullptr;
    s_TempTextImage->m_Image = nullptr;
}
// The same object for every caller: a field changed on it would change each draw that passes no
// content.
GUIContent* GUIContent::get_none()
{
    kvapi::RunClassConstructor<GUIContent>();
    return none;
}

// ---- GUIStyleState ----

void GUIStyleState::ctor_borrowed(GUIStyle* sourceStyle, srt::IntPtr source)
{
    // A state with a source style never frees the record: Finalize tests this field. Init is not
    // called, so no record of its own is made.
    m_SourceStyle = sourceStyle;
    m_Ptr = source;
}
void GUIStyleState::Finalize()
{
    // A borrowed state points into its style's record, which the style frees.
    if (m_SourceStyle == nullptr)
        Cleanup();
}
void GUIStyleState::Init()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.GUIStyleState::Init()")(ToBinding(this));
}
void GUIStyleState::Cleanup()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.GUIStyleState::Cleanup()")(ToBinding(this));
}
Ref<Texture> GUIStyleState::GetBackgroundInternal()
{
    return FromBinding<Texture>(KV_BINDING(ScriptingObject * (ScriptingObject*),
                                           "KavelEngine.GUIStyleState::GetBackgroundInternal()")(ToBinding(this)));
}
Ref<Texture> GUIStyleState::GetBackgroundInternalFromDeserialization()
{
    return FromBinding<Texture>(
        KV_BINDING(ScriptingObject * (ScriptingObject*),
                   "KavelEngine.GUIStyleState::GetBackgroundInternalFromDeserialization()")(ToBinding(this)));
}
void GUIStyleState::INTERNAL_set_textColor(Color* value)
{
    KV_BINDING(void(ScriptingObject*, const ColorRGBA*),
               "KavelEngine.GUIStyleState::INTERNAL_set_textColor(KavelEngine.Color&)")
    (ToBinding(this), &ToBindingRecord<const ColorRGBA>(*value));
}
GUIStyleState* GUIStyleState::GetBorrowedState(GUIStyle* sourceStyle, srt::IntPtr source)
{
    GUIStyleState* state = kvapi::NewObject<GUIStyleState>();
    // The constructor must set m_Ptr before the background is asked for, since the binding
    // receives this state object and nothing else that could tell it which record to read.
    state->ctor_borrowed(sourceStyle, source);
    state->m_Background = state->GetBackgroundInternal();
    return state;
}
// Differs from GetBorrowedState only in the background read; InternalOnAfterDeserialize uses this
// one to fill the state caches.
GUIStyleState* GUIStyleState::GetBorrowedStateDuringLoad(GUIStyle* sourceStyle, srt::IntPtr source)
{
    GUIStyleState* state = kvapi::NewObject<GUIStyleState>();
    state->ctor_borrowed(sourceStyle, source);
    state->m_Background = state->GetBackgroundInternalFromDeserialization();
    return state;
}

// ---- GUIStyle: bindings ----

void GUIStyle::Init()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.GUIStyle::Init()")(ToBinding(this));
}
void GUIStyle::InitCopy(GUIStyle* other)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.GUIStyle::InitCopy(KavelEngine.GUIStyle)")
    (ToBinding(this), ToBinding(other));
}
void GUIStyle::Cleanup()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.GUIStyle::Cleanup()")(ToBinding(this));
}
srt::String* GUIStyle::get_name()
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.GUIStyle::get_name()")(ToBinding(this)));
}
void GUIStyle::set_name(srt::String* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.GUIStyle::set_name(System.String)")
    (ToBinding(this), ToBinding(value));
}
// The signature in the name ends in an IntPtr by reference, but the bound function returns the
// address as its result. Index 0 to 7 picks the state, in the order of kStateCaches.
srt::IntPtr GUIStyle::INTERNAL_CALL_GetStyleStatePtr(GUIStyle* self, int32_t index)
{
    return IntPtrOf(
        KV_BINDING(void*(ScriptingObject*, int32_t),
                   "KavelEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr(KavelEngine.GUIStyle,System.Int32,System.IntPtr&)")(
            ToBinding(self), index));
}
void GUIStyle::AssignStyleState(int32_t index, srt::IntPtr source)
{
    KV_BINDING(void(ScriptingObject*, int32_t, void*), "KavelEngine.GUIStyle::AssignStyleState(System.Int32,System.IntPtr)")
    (ToBinding(this), index, NativeOf(source));
}
srt::IntPtr GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(GUIStyle* self, int32_t index)
{
    return IntPtrOf(
        KV_BINDING(void*(ScriptingObject*, int32_t),
                   "KavelEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(KavelEngine.GUIStyle,System.Int32,System.IntPtr&)")(
            ToBinding(self), index));
}
void GUIStyle::AssignRectOffset(int32_t index, srt::IntPtr source)
{
    KV_BINDING(void(ScriptingObject*, int32_t, void*), "KavelEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)")
    (ToBinding(this), index, NativeOf(source));
}

// Writes a getter and a setter over one pair of bindings. Raw is the type that crosses the
// binding, and argName completes the setter's binding name: alignment yields "get_alignment()" and
// "set_alignment(KavelEngine.TextAnchor)", with the enum carried as an int32_t. argName has to
// spell the script type, not the C++ one: float is "System.Single".
#define KV_GUISTYLE_PROPERTY(Type, Raw, name, argName)                                                                 \
    Type GUIStyle::get_##name()                                                                                        \
    {                                                                                                                  \
        return static_cast<Type>(                                                                                      \
            KV_BINDING(Raw(ScriptingObject*), "KavelEngine.GUIStyle::get_" #name "()")(ToBinding(this)));             \
    }                                                                                                                  \
    void GUIStyle::set_##name(Type value)                                                                              \
    {                                                                                                                  \
        KV_BINDING(void(ScriptingObject*, Raw), "KavelEngine.GUIStyle::set_" #name "(" argName ")")                  \
        (ToBinding(this), static_cast<Raw>(value));                                                                    \
    }
KV_GUISTYLE_PROPERTY(ImagePosition, int32_t, imagePosition, "KavelEngine.ImagePosition")
KV_GUISTYLE_PROPERTY(TextAnchor, int32_t, alignment, "KavelEngine.TextAnchor")
KV_GUISTYLE_PROPERTY(bool, bool, wordWrap, "System.Boolean")
KV_GUISTYLE_PROPERTY(TextClipping, int32_t, clipping, "KavelEngine.TextClipping")
KV_GUISTYLE_PROPERTY(float, float, fixedWidth, "System.Single")
KV_GUISTYLE_PROPERTY(float, float, fixedHeight, "System.Single")
KV_GUISTYLE_PROPERTY(bool, bool, stretchWidth, "System.Boolean")
KV_GUISTYLE_PROPERTY(bool, bool, stretchHeight, "System.Boolean")
KV_GUISTYLE_PROPERTY(int32_t, int32_t, fontSize, "System.Int32")
KV_GUISTYLE_PROPERTY(FontStyle, int32_t, fontStyle, "KavelEngine.FontStyle")
KV_GUISTYLE_PROPERTY(bool, bool, richText, "System.Boolean")
#undef KV_GUISTYLE_PROPERTY

void GUIStyle::INTERNAL_get_contentOffset(Vector2* value)
{
    KV_BINDING(void(ScriptingObject*, Vector2f*), "KavelEngine.GUIStyle::INTERNAL_get_contentOffset(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<Vector2f>(*value));
}
void GUIStyle::INTERNAL_set_contentOffset(Vector2* value)
{
    KV_BINDING(void(ScriptingObject*, const Vector2f*),
               "KavelEngine.GUIStyle::INTERNAL_set_contentOffset(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<const Vector2f>(*value));
}
void GUIStyle::INTERNAL_get_Internal_clipOffset(Vector2* value)
{
    KV_BINDING(void(ScriptingObject*, Vector2f*),
               "KavelEngine.GUIStyle::INTERNAL_get_Internal_clipOffset(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<Vector2f>(*value));
}
void GUIStyle::INTERNAL_set_Internal_clipOffset(Vector2* value)
{
    KV_BINDING(void(ScriptingObject*, const Vector2f*),
               "KavelEngine.GUIStyle::INTERNAL_set_Internal_clipOffset(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<const Vector2f>(*value));
}
// Takes the record's address and not the wrapper, as do the drawing and measuring bindings below
// whose first argument is an IntPtr.
float GUIStyle::Internal_GetLineHeight(srt::IntPtr target)
{
    return KV_BINDING(float(void*), "KavelEngine.GUIStyle::Internal_GetLineHeight(System.IntPtr)")(NativeOf(target));
}
// Changes the engine record only; set_font also updates m_FontInternal.
void GUIStyle::SetFontInternal(Font* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.GUIStyle::SetFontInternal(KavelEngine.Font)")
    (ToBinding(this), ToBinding(value));
}
Ref<Font> GUIStyle::GetFontInternalDuringLoadingThread()
{
    return FromBinding<Font>(
        KV_BINDING(ScriptingObject * (ScriptingObject*),
                   "KavelEngine.GUIStyle::GetFontInternalDuringLoadingThread()")(ToBinding(this)));
}
Ref<Font> GUIStyle::GetFontInternal()
{
    return FromBinding<Font>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.GUIStyle::GetFontInternal()")(ToBinding(this)));
}
// Not tied to a style: GUISkin calls it with the font of the current skin, from Activate and from
// set_font.
void GUIStyle::SetDefaultFont(Font* font)
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.GUIStyle::SetDefaultFont(KavelEngine.Font)")(ToBinding(font));
}

// The last step of the four flag-taking Draw overloads. The style is not passed on its own; its
// address travels in arguments->target.
void GUIStyle::Internal_Draw_binding(GUIContent* content, Internal_DrawArguments* arguments)
{
    KV_BINDING(void(ScriptingObject*, const GUIStyleDrawArguments*),
               "KavelEngine.GUIStyle::Internal_Draw(KavelEngine.GUIContent,KavelEngine.Internal_DrawArguments&)")
    (ToBinding(content), &ToBindingRecord<const GUIStyleDrawArguments>(*arguments));
}
// The engine gets the control id and the on flag, but no hover, active or focus flag. position is
// this call's own copy, so its address holds until the binding returns.
void GUIStyle::Internal_Draw2(srt::IntPtr style, Rect position, GUIContent* content, int32_t controlID, bool on)
{
    KV_BINDING(void(void*, const Rectf*, ScriptingObject*, int32_t, bool),
               "KavelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,KavelEngine.Rect&,KavelEngine.GUIContent,"
               "System.Int32,System.Boolean)")
    (NativeOf(style), &ToBindingRecord<const Rectf>(position), ToBinding(content), controlID, on);
}
void GUIStyle::Internal_DrawPrefixLabel(srt::IntPtr style, Rect position, GUIContent* content, int32_t controlID,
                                        bool on)
{
    KV_BINDING(void(void*, const Rectf*, ScriptingObject*, int32_t, bool),
               "KavelEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel(System.IntPtr,KavelEngine.Rect&,"
               "KavelEngine.GUIContent,System.Int32,System.Boolean)")
    (NativeOf(style), &ToBindingRecord<const Rectf>(position), ToBinding(content), controlID, on);
}
// CursorColor subtracts this from the time since startup, so the blink is counted from this
// moment.
float GUIStyle::Internal_GetCursorFlashOffset()
{
    return KV_BINDING(float(), "KavelEngine.GUIStyle::Internal_GetCursorFlashOffset()")();
}
// The colour is decided by the caller and may be fully transparent in the dark half of a blink.
void GUIStyle::Internal_DrawCursor(srt::IntPtr target, Rect position, GUIContent* content, int32_t pos,
                                   Color cursorColor)
{
    KV_BINDING(void(void*, const Rectf*, ScriptingObject*, int32_t, const ColorRGBA*),
               "KavelEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor(System.IntPtr,KavelEngine.Rect&,"
               "KavelEngine.GUIContent,System.Int32,KavelEngine.Color&)")
    (NativeOf(target), &ToBindingRecord<const Rectf>(position), ToBinding(content), pos,
     &ToBindingRecord<const ColorRGBA>(cursorColor));
}
void GUIStyle::Internal_DrawWithTextSelection(GUIContent* content, Internal_DrawWithTextSelectionArguments* arguments)
{
    KV_BINDING(void(ScriptingObject*, const GUIStyleDrawWithTextSelectionArguments*),
               "KavelEngine.GUIStyle::Internal_DrawWithTextSelection(KavelEngine.GUIContent,"
               "KavelEngine.Internal_DrawWithTextSelectionArguments&)")
    (ToBinding(content), &ToBindingRecord<const GUIStyleDrawWithTextSelectionArguments>(*arguments));
}
Vector2 GUIStyle::Internal_GetCursorPixelPosition(srt::IntPtr target, Rect position, GUIContent* content,
                                                  int32_t cursorStringIndex)
{
    Vector2 result{};
    KV_BINDING(void(void*, const Rectf*, ScriptingObject*, int32_t, Vector2f*),
               "KavelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition(System.IntPtr,KavelEngine.Rect&,"
               "KavelEngine.GUIContent,System.Int32,KavelEngine.Vector2&)")
    (NativeOf(target), &ToBindingRecord<const Rectf>(position), ToBinding(content), cursorStringIndex,
     &ToBindingRecord<Vector2f>(result));
    return result;
}
// The reverse of Internal_GetCursorPixelPosition: a point goes in and a character index comes out.
int32_t GUIStyle::Internal_GetCursorStringIndex(srt::IntPtr target, Rect position, GUIContent* content,
                                                Vector2 cursorPixelPosition)
{
    return KV_BINDING(int32_t(void*, const Rectf*, ScriptingObject*, const Vector2f*),
                      "KavelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex(System.IntPtr,KavelEngine.Rect&,"
                      "KavelEngine.GUIContent,KavelEngine.Vector2&)")(
        NativeOf(target), &ToBindingRecord<const Rectf>(position), ToBinding(content),
        &ToBindingRecord<const Vector2f>(cursorPixelPosition));
}
int32_t GUIStyle::Internal_GetNumCharactersThatFitWithinWidth(srt::IntPtr target, srt::String* text, float width)
{
    return KV_BINDING(int32_t(void*, ScriptingObject*, float),
                      "KavelEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth(System.IntPtr,System.String,"
                      "System.Single)")(NativeOf(target), ToBinding(text), width);
}
void GUIStyle::Internal_CalcSize(srt::IntPtr target, GUIContent* content, Vector2* ret)
{
    KV_BINDING(void(void*, ScriptingObject*, Vector2f*),
               "KavelEngine.GUIStyle::Internal_CalcSize(System.IntPtr,KavelEngine.GUIContent,KavelEngine.Vector2&)")
    (NativeOf(target), ToBinding(content), &ToBindingRecord<Vector2f>(*ret));
}
Vector2 GUIStyle::Internal_CalcSizeWithConstraints(srt::IntPtr target, GUIContent* content, Vector2 maxSize)
{
    Vector2 result{};
    KV_BINDING(void(void*, ScriptingObject*, const Vector2f*, Vector2f*),
               "KavelEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints(System.IntPtr,"
               "KavelEngine.GUIContent,KavelEngine.Vector2&,KavelEngine.Vector2&)")
    (NativeOf(target), ToBinding(content), &ToBindingRecord<const Vector2f>(maxSize), &ToBindingRecord<Vector2f>(result));
    return result;
}
// Width goes in and height comes out, which matters for styles where get_heightDependsOnWidth is
// true.
float GUIStyle::Internal_CalcHeight(srt::IntPtr target, GUIContent* content, float width)
{
    return KV_BINDING(float(void*, ScriptingObject*, float),
                      "KavelEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,KavelEngine.GUIContent,System.Single)")(
        NativeOf(target), ToBinding(content), width);
}
void GUIStyle::Internal_CalcMinMaxWidth(srt::IntPtr target, GUIContent* content, float* minWidth, float* maxWidth)
{
    KV_BINDING(void(void*, ScriptingObject*, float*, float*),
               "KavelEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,KavelEngine.GUIContent,System.Single&,"
               "System.Single&)")
    (NativeOf(target), ToBinding(content), minWidth, maxWidth);
}

// ---- GUIStyle: script side ----

namespace
{
// Entry i is the cache of the state that GetStyleStatePtr(i) addresses: 0 is m_Normal, 3 is
// m_Focused, 4 is m_OnNormal, 7 is m_OnFocused. The load loop uses one i for both, so changing the
// order here would put states into the wrong fields.
GUIStyleState* GUIStyle::* const kStateCaches[8] = {
    &GUIStyle::m_Normal,   &GUIStyle::m_Hover,   &GUIStyle::m_Active,   &GUIStyle::m_Focused,
    &GUIStyle::m_OnNormal, &GUIStyle::m_OnHover, &GUIStyle::m_OnActive, &GUIStyle::m_OnFocused,
};
} // namespace

// Refills the script-side references from the engine's record after loading. The load variants of
// the font and background reads are used here in place of the ordinary ones.
void GUIStyle::InternalOnAfterDeserialize()
{
    m_FontInternal = GetFontInternalDuringLoadingThread();
    // Overwrites the eight caches even when they are set, while StateAt fills only an empty one.
    // After this StateAt returns these wrappers and makes none of its own.
    for (int32_t i = 0; i < 8; ++i)
        this->*kStateCaches[i] = GUIStyleState::GetBorrowedStateDuringLoad(this, GetStyleStatePtr(i));
}

// The cache comes in by reference, so the wrapper made on the first call is stored in the style's
// field and later calls return the same object.
GUIStyleState* GUIStyle::StateAt(GUIStyleState*& cache, int32_t index)
{
    if (cache == nullptr)
        cache = GUIStyleState::GetBorrowedState(this, GetStyleStatePtr(index));
    return cache;
}
void GUIStyle::AssignState(int32_t index, GUIStyleState* value)
{
    // The value must not be null, since its m_Ptr is read. The style's cached wrapper is not
    // replaced; only the engine is told.
    AssignStyleState(index, srt::Checked(value)->m_Ptr);
}
// Does for the offset records what StateAt does for the states.
RectOffset* GUIStyle::InsetAt(RectOffset*& cache, int32_t index)
{
    if (cache == nullptr)
    {
        RectOffset* inset = kvapi::NewObject<RectOffset>();
        inset->ctor_borrowed(this, GetRectOffsetPtr(index));
        // Stored only once it is complete: if the constructor or the address lookup raises an
        // error, the cache stays null and the next call tries again.
        cache = inset;
    }
    return cache;
}
void GUIStyle::AssignInset(int32_t index, RectOffset* value)
{
    AssignRectOffset(index, srt::Checked(value)->m_Ptr);
}

void GUIStyle::set_font(Font* value)
{
    // The engine is told first; the field then keeps the script reference to the same font.
    // Setting one without the other would leave the engine and the script side with different
    // fonts.
    SetFontInternal(value);
    m_FontInternal = value;
}
float GUIStyle::get_lineHeight()
{
    // Rounded to a whole number with halves going to the even side: 15.5 gives 16 and 16.5 gives
    // 16 too.
    return RoundGUI(Internal_GetLineHeight(m_Ptr));
}
Vector2 GUIStyle::get_contentOffset()
{
    Vector2 value{};
    INTERNAL_get_contentOffset(&value);
    return value;
}
Vector2 GUIStyle::get_clipOffset()
{
    Vector2 value{};
    INTERNAL_get_Internal_clipOffset(&value);
    return value;
}
bool GUIStyle::get_heightDependsOnWidth()
{
    // A fixed height settles the matter, and zero stands for none. Without word wrap a narrower
    // box adds no lines, and an image-only style has no text to wrap. So fixedHeight 0 with
    // wrapping and ImageLeft is true, while fixedHeight 20 is false whatever the rest.
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != ImagePosition::ImageOnly;
}
// One shared style made on first use. It is not a copy, so a caller that changes it changes it for
// everyone.
GUIStyle* GUIStyle::get_none()
{
    if (s_None == nullptr)
    {
        GUIStyle* style = kvapi::NewObject<GUIStyle>();
        style->ctor();
        s_None = style;
    }
    return s_None;
}

void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Internal_Draw(GUIContent::get_none(), m_Ptr, position, isHover, isActive, on, hasKeyboardFocus);
}
void GUIStyle::Draw(Rect position, srt::String* text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // The temporary is passed straight on, before another TempText can replace its text.
    Internal_Draw(GUIContent::TempText(text), m_Ptr, position, isHover, isActive, on, hasKeyboardFocus);
}
void GUIStyle::Draw(Rect position, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Internal_Draw(GUIContent::TempImage(image), m_Ptr, position, isHover, isActive, on, hasKeyboardFocus);
}
void GUIStyle::Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Internal_Draw(content, m_Ptr, position, isHover, isActive, on, hasKeyboardFocus);
}
// Takes a control id where the other overloads take hover, active and focus flags, and so goes to
// Internal_Draw2 without an argument record.
void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    if (content == nullptr)
    {
        // A null content is logged and nothing is drawn; the shared empty content is the way to
        // draw the style alone.
        Debug::LogError(srt::StringNew("GUIStyle.Draw was given a null GUIContent; use GUIContent.none."));
        return;
    }
    Internal_Draw2(m_Ptr, position, content, controlID, on);
}
// Packs the loose flags into the one record the engine takes. The record is a local and lives only
// until this call returns.
void GUIStyle::Internal_Draw(GUIContent* content, srt::IntPtr target, Rect position, bool isHover, bool isActive,
                             bool on, bool hasKeyboardFocus)
{
    Internal_DrawArguments arguments{};
    arguments.target = target;
    arguments.position = position;
    arguments.isHover = isHover ? 1 : 0;
    arguments.isActive = isActive ? 1 : 0;
    arguments.on = on ? 1 : 0;
    arguments.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
    Internal_Draw_binding(content, &arguments);
}

// Gives the cursor its blink. The speed is used as the length of one cycle in seconds, and the
// cursor shows in the first half: with speed 2, 4.5 seconds elapsed leave phase 0.5, ratio 0.25,
// visible; 5 seconds leave phase 1, ratio 0.5, hidden. A larger speed therefore blinks more
// slowly.
Color GUIStyle::CursorColor()
{
    // The hidden half returns this transparent colour instead of telling the caller to skip the
    // draw.
    Color color{0, 0, 0, 0};
    GUISettings* settings = srt::Checked(GUI::get_skin()->get_settings());
    const float speed =
        settings->m_CursorFlashSpeed >= 0.0f ? settings->m_CursorFlashSpeed : GUISettings::Internal_GetCursorFlashSpeed();
    const float elapsed = Time::get_realtimeSinceStartup() - Internal_GetCursorFlashOffset();
    const float phase = std::fmod(elapsed, speed);
    // With speed 0, fmod and the division give NaN, and a less-than test on NaN is false. Testing
    // for zero first keeps the cursor shown all the time.
    if (speed == 0.0f || phase / speed < 0.5f)
        color = srt::Checked(GUI::get_skin()->get_settings())->m_CursorColor;
    return color;
}

// The third argument is unnamed and has no effect. An event must be current, since its type is
// read before anything else; outside Repaint nothing is computed or drawn.
void GUIStyle::DrawCursor(Rect position, GUIContent* content, int32_t, int32_t character)
{
    if (srt::Checked(Event::get_current())->get_type() != GUIEventType::Repaint)
        return;
    Internal_DrawCursor(m_Ptr, position, content, character, CursorColor());
}

// Builds the record for text with a selection. Hover, active and focus are worked out here from
// the mouse position and the control id, where the flag-taking Draw overloads get them as
// arguments.
void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID,
                                     int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                                     bool drawSelectionAsComposition)
{
    Event* current = Event::get_current();
    const Color cursor = CursorColor();
    Internal_DrawWithTextSelectionArguments arguments{};
    arguments.target = m_Ptr;
    arguments.position = position;
    arguments.selectionFirst = firstSelectedCharacter;
    arguments.selectionLast = lastSelectedCharacter;
    arguments.cursorColor = cursor;
    arguments.selectionColor = srt::Checked(GUI::get_skin()->get_settings())->m_SelectionColor;
    // The mouse position comes from the current event, so this call needs one.
    arguments.isHover = position.Contains(srt::Checked(current)->get_mousePosition()) ? 1 : 0;
    arguments.isActive = controlID == GUIUtility::get_hotControl() ? 1 : 0;
    arguments.on = 0;
    // Both conditions have to hold, as && binds tighter than the conditional: with
    // s_ShowKeyboardFocus false the control is drawn unfocused even while it has the keyboard.
    arguments.hasKeyboardFocus = controlID == GUIUtility::get_keyboardControl() && s_ShowKeyboardFocus ? 1 : 0;
    arguments.compositionSelection = drawSelectionAsComposition ? 1 : 0;
    Internal_DrawWithTextSelection(content, &arguments);
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    Vector2 result{};
    Internal_CalcSize(m_Ptr, content, &result);
    return result;
}

// Adds the padding to a content size, each axis on its own. A nonzero fixed size replaces the sum
// and is not rounded. Otherwise the sum is rounded up so that a fraction still gets its room:
// width 50.2 with padding 4 and 4 gives 58.2, then 59; with fixedWidth 100 it is 100.
Vector2 GUIStyle::CalcOuterSize(Vector2 contentSize)
{
    RectOffset* padding = get_padding();
    Vector2 size{};
    const float fixedWidth = get_fixedWidth();
    size.x = fixedWidth != 0.0f ? fixedWidth
                                : std::ceil((contentSize.x + static_cast<float>(padding->get_left())) +
                                            static_cast<float>(padding->get_right()));
    const float fixedHeight = get_fixedHeight();
    size.y = fixedHeight != 0.0f ? fixedHeight
                                 : std::ceil((contentSize.y + static_cast<float>(padding->get_top())) +
                                             static_cast<float>(padding->get_bottom()));
    return size;
}

srt::String* GUIStyle::ToString_impl()
{
    return kvapi::FormatValues("GUIStyle '{0}'", {get_name()});
}

// Lets a style be given by its name. The name is looked up in the current skin, which
// GUISkin::Activate sets, so the same string can give another style after a skin change.
GUIStyle* GUIStyle::op_Implicit(srt::String* styleName)
{
    if (!GUISkin::s_CurrentSkin)
    {
        Debug::LogError(srt::StringNew("A GUIStyle can be named only while a skin is current: name it inside OnGUI."));
        // The caller still gets a style and not null; GetStyle falls back to the same one for an
        // unknown name.
        return GUISkin::get_errorStyle();
    }
    return GUISkin::s_CurrentSkin->GetStyle(styleName);
}

// Rounds to the nearest whole number, with exact halves going to the even neighbour. Positive and
// negative values take separate branches so that the result is symmetric about zero: 2.5 gives 2
// and -2.5 gives -2.
float RoundGUI(float x)
{
    // Every float fits a double exactly, so the fraction found below is the true one and the test
    // against 0.5 catches real halves only.
    const double wide = x;
    double integral = 0.0;
    const double fraction = std::modf(wide, &integral);
    // modf leaves the sign on both parts, so -3.5 splits into -3 and -0.5. fmod of an even
    // negative is -0.0, which equals 0.0, and of an odd one -1, so the test works for both signs.
    const bool even = std::fmod(integral, 2.0) == 0.0;
    if (wide >= 0.0)
    {
        // No tie here: 2.3 becomes floor(2.8), which is 2, and 2.7 becomes floor(3.2), which is 3.
        if (fraction != 0.5)
            return std::floor(x + 0.5f);
        // A tie: 2.5 has the even part 2 and stays 2; 3.5 has the odd part 3 and moves up to 4.
        return static_cast<float>(even ? integral : integral + 1.0);
    }
    // Mirrors the positive branch: -2.7 becomes ceil(-3.2), which is -3.
    if (fraction != -0.5)
        return std::ceil(x - 0.5f);
    // The tie below zero: -2.5 goes to -2 and -3.5 moves away from zero to -4.
    return static_cast<float>(even ? integral : integral - 1.0);
}
} // namespace KavelEngine

namespace KavelEngine
{
void GUIContent::RegisterClass(srt::ClassBuilder<GUIContent>& c)
{
    c.field<&GUIContent::m_Text>("m_Text").attribute<SerializeField>();
    c.field<&GUIContent::m_Image>("m_Image").attribute<SerializeField>();
    c.field<&GUIContent::m_Tooltip>("m_Tooltip").attribute<SerializeField>();
    c.static_field<&GUIContent::s_TempText>("s_TempText", srt::Private);
    c.static_field<&GUIContent::s_TempImage>("s_TempImage", srt::Private);
    c.static_field<&GUIContent::s_TempTextImage>("s_TempTextImage", srt::Private);
    c.static_field<&GUIContent::none>("none");
    c.constructor<&GUIContent::ctor>();
    c.constructor<&GUIContent::ctor_text>();
    c.method<&GUIContent::TempText>("TempText", srt::Private);
    c.method<&GUIContent::TempImage>("TempImage", srt::Private);
    c.method<&GUIContent::ClearTempContents>("ClearTempContents", srt::Private);
}
void GUIStyleState::RegisterClass(srt::ClassBuilder<GUIStyleState>& c)
{
    c.flags(srt::TypeSealed);
    c.field<&GUIStyleState::m_Ptr>("m_Ptr", srt::Private);
    c.field<&GUIStyleState::m_SourceStyle>("m_SourceStyle", srt::Private);
    c.field<&GUIStyleState::m_Background>("m_Background", srt::Private);
    c.constructor<&GUIStyleState::ctor>();
    // Private, because a borrowed state is valid only with an address taken from its style's
    // record.
    c.constructor<&GUIStyleState::ctor_borrowed>(srt::Private);
    c.method<&GUIStyleState::Init>("Init", srt::Private);
    c.method<&GUIStyleState::Cleanup>("Cleanup", srt::Private);
    c.method<&GUIStyleState::GetBackgroundInternal>("GetBackgroundInternal", srt::Private);
    c.method<&GUIStyleState::GetBackgroundInternalFromDeserialization>("GetBackgroundInternalFromDeserialization",
                                                                         srt::Private);
    c.method<&GUIStyleState::INTERNAL_set_textColor>("INTERNAL_set_textColor", srt::Private);
    c.method<&GUIStyleState::GetBorrowedState>("GetBorrowedState", srt::Private);
    c.method<&GUIStyleState::GetBorrowedStateDuringLoad>("GetBorrowedStateDuringLoad", srt::Private);
    c.method<&GUIStyleState::set_textColor>("set_textColor");
    // Hooks up Finalize, which frees the record of a state that owns one.
    c.finalizer<&GUIStyleState::Finalize>();
}

void Internal_DrawArguments::RegisterClass(srt::ClassBuilder<Internal_DrawArguments>& c)
{
    c.field<&Internal_DrawArguments::target>("target");
    c.field<&Internal_DrawArguments::position>("position");
    c.field<&Internal_DrawArguments::isHover>("isHover");
    c.field<&Internal_DrawArguments::isActive>("isActive");
    c.field<&Internal_DrawArguments::on>("on");
    c.field<&Internal_DrawArguments::hasKeyboardFocus>("hasKeyboardFocus");
}

void Internal_DrawWithTextSelectionArguments::RegisterClass(
    srt::ClassBuilder<Internal_DrawWithTextSelectionArguments>& c)
{
    using A = Internal_DrawWithTextSelectionArguments;
    c.field<&A::target>("target");
    c.field<&A::position>("position");
    c.field<&A::selectionFirst>("selectionFirst");
    c.field<&A::selectionLast>("selectionLast");
    c.field<&A::cursorColor>("cursorColor");
    c.field<&A::selectionColor>("selectionColor");
    c.field<&A::isHover>("isHover");
    c.field<&A::isActive>("isActive");
    c.field<&A::on>("on");
    c.field<&A::hasKeyboardFocus>("hasKeyboardFocus");
    c.field<&A::compositionSelection>("compositionSelection");
}

void GUIStyle::RegisterClass(srt::ClassBuilder<GUIStyle>& c)
{
    c.flags(srt::TypeSealed);
    c.field<&GUIStyle::m_Ptr>("m_Ptr", srt::Private);
    // The caches from here on are registered without SerializeField; they can be made again from
    // the engine's record.
    c.field<&GUIStyle::m_Normal>("m_Normal", srt::Private);
    c.field<&GUIStyle::m_Hover>("m_Hover", srt::Private);
    c.field<&GUIStyle::m_Active>("m_Active", srt::Private);
    c.field<&GUIStyle::m_Focused>("m_Focused", srt::Private);
    c.field<&GUIStyle::m_OnNormal>("m_OnNormal", srt::Private);
    c.field<&GUIStyle::m_OnHover>("m_OnHover", srt::Private);
    c.field<&GUIStyle::m_OnActive>("m_OnActive", srt::Private);
    c.field<&GUIStyle::m_OnFocused>("m_OnFocused", srt::Private);
    c.field<&GUIStyle::m_Border>("m_Border", srt::Private);
    c.field<&GUIStyle::m_Padding>("m_Padding", srt::Private);
    c.field<&GUIStyle::m_Margin>("m_Margin", srt::Private);
    c.field<&GUIStyle::m_Overflow>("m_Overflow", srt::Private);
    c.field<&GUIStyle::m_FontInternal>("m_FontInternal", srt::Private);
    c.static_field<&GUIStyle::s_ShowKeyboardFocus>("s_ShowKeyboardFocus", srt::Private);
    c.static_field<&GUIStyle::s_None>("s_None", srt::Private);
    c.constructor<&GUIStyle::ctor>();
    c.constructor<&GUIStyle::ctor_copy>();
    c.finalizer<&GUIStyle::Finalize>();
    c.method<&GUIStyle::Init>("Init", srt::Private);
    c.method<&GUIStyle::InitCopy>("InitCopy", srt::Private);
    c.method<&GUIStyle::Cleanup>("Cleanup", srt::Private);
    c.method<&GUIStyle::get_name>("get_name");
    c.method<&GUIStyle::set_name>("set_name");
    c.method<&GUIStyle::InternalOnAfterDeserialize>("InternalOnAfterDeserialize", srt::Private);
    c.method<&GUIStyle::GetStyleStatePtr>("GetStyleStatePtr", srt::Private);
    c.method<&GUIStyle::GetRectOffsetPtr>("GetRectOffsetPtr", srt::Private);
    c.method<&GUIStyle::AssignStyleState>("AssignStyleState", srt::Private);
    c.method<&GUIStyle::AssignRectOffset>("AssignRectOffset", srt::Private);
// Each name registers two methods, so normal gives get_normal and set_normal. A property without a
// setter, such as lineHeight, cannot use it and is registered by hand further down.
#define KV_REGISTER_PAIR(name)                                                                                         \
    c.method<&GUIStyle::get_##name>("get_" #name);                                                                     \
    c.method<&GUIStyle::set_##name>("set_" #name);
    KV_REGISTER_PAIR(normal)
    KV_REGISTER_PAIR(hover)
    KV_REGISTER_PAIR(active)
    KV_REGISTER_PAIR(focused)
    KV_REGISTER_PAIR(onNormal)
    KV_REGISTER_PAIR(onHover)
    KV_REGISTER_PAIR(onActive)
    KV_REGISTER_PAIR(onFocused)
    KV_REGISTER_PAIR(border)
    KV_REGISTER_PAIR(margin)
    KV_REGISTER_PAIR(padding)
    KV_REGISTER_PAIR(overflow)
    KV_REGISTER_PAIR(imagePosition)
    KV_REGISTER_PAIR(alignment)
    KV_REGISTER_PAIR(wordWrap)
    KV_REGISTER_PAIR(clipping)
    KV_REGISTER_PAIR(contentOffset)
    KV_REGISTER_PAIR(clipOffset)
    KV_REGISTER_PAIR(fixedWidth)
    KV_REGISTER_PAIR(fixedHeight)
    KV_REGISTER_PAIR(stretchWidth)
    KV_REGISTER_PAIR(stretchHeight)
    KV_REGISTER_PAIR(font)
    KV_REGISTER_PAIR(fontSize)
    KV_REGISTER_PAIR(fontStyle)
    KV_REGISTER_PAIR(richText)
#undef KV_REGISTER_PAIR
    c.method<&GUIStyle::get_clipOffset>("get_Internal_clipOffset", srt::Private);
    // clipOffset is registered a second time under the Internal_ names, privately, besides the
    // public pair above.
    c.method<&GUIStyle::set_clipOffset>("set_Internal_clipOffset", srt::Private);
    c.method<&GUIStyle::INTERNAL_get_contentOffset>("INTERNAL_get_contentOffset", srt::Private);
    c.method<&GUIStyle::INTERNAL_set_contentOffset>("INTERNAL_set_contentOffset", srt::Private);
    c.method<&GUIStyle::INTERNAL_get_Internal_clipOffset>("INTERNAL_get_Internal_clipOffset", srt::Private);
    c.method<&GUIStyle::INTERNAL_set_Internal_clipOffset>("INTERNAL_set_Internal_clipOffset", srt::Private);
    c.method<&GUIStyle::INTERNAL_CALL_GetStyleStatePtr>("INTERNAL_CALL_GetStyleStatePtr", srt::Private);
    c.method<&GUIStyle::INTERNAL_CALL_GetRectOffsetPtr>("INTERNAL_CALL_GetRectOffsetPtr", srt::Private);
    c.method<&GUIStyle::Internal_GetLineHeight>("Internal_GetLineHeight", srt::Private);
    c.method<&GUIStyle::SetFontInternal>("SetFontInternal", srt::Private);
    c.method<&GUIStyle::GetFontInternal>("GetFontInternal", srt::Private);
    c.method<&GUIStyle::GetFontInternalDuringLoadingThread>("GetFontInternalDuringLoadingThread", srt::Private);
    c.method<&GUIStyle::SetDefaultFont>("SetDefaultFont", srt::Private);
    c.method<&GUIStyle::get_lineHeight>("get_lineHeight");
    c.method<&GUIStyle::get_heightDependsOnWidth>("get_heightDependsOnWidth");
    c.method<&GUIStyle::get_none>("get_none");
    c.method<&GUIStyle::ResetNoneStyle>("ResetNoneStyle", srt::Private);
    // Draw is overloaded, so each cast picks the one member function meant; the bare name would be
    // ambiguous as a template argument.
    c.method<static_cast<void (GUIStyle::*)(Rect, bool, bool, bool, bool)>(&GUIStyle::Draw)>("Draw");
    c.method<static_cast<void (GUIStyle::*)(Rect, srt::String*, bool, bool, bool, bool)>(&GUIStyle::Draw)>("Draw");
    c.method<static_cast<void (GUIStyle::*)(Rect, Texture*, bool, bool, bool, bool)>(&GUIStyle::Draw)>("Draw");
    c.method<static_cast<void (GUIStyle::*)(Rect, GUIContent*, bool, bool, bool, bool)>(&GUIStyle::Draw)>("Draw");
    c.method<static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t)>(&GUIStyle::Draw)>("Draw");
    c.method<static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t, bool)>(&GUIStyle::Draw)>("Draw");
    // Two functions share the script name Internal_Draw and are told apart by their parameters:
    // this one takes the loose flags, the next one the packed record.
    c.method<&GUIStyle::Internal_Draw>("Internal_Draw", srt::Private);
    c.method<&GUIStyle::Internal_Draw_binding>("Internal_Draw", srt::Private);
    c.method<&GUIStyle::Internal_Draw2>("Internal_Draw2", srt::Private);
    c.method<&GUIStyle::Internal_DrawPrefixLabel>("Internal_DrawPrefixLabel", srt::Private);
    c.method<&GUIStyle::Internal_GetCursorFlashOffset>("Internal_GetCursorFlashOffset", srt::Private);
    c.method<&GUIStyle::Internal_DrawCursor>("Internal_DrawCursor", srt::Private);
    c.method<&GUIStyle::Internal_DrawWithTextSelection>("Internal_DrawWithTextSelection", srt::Private);
    c.method<&GUIStyle::Internal_GetCursorPixelPosition>("Internal_GetCursorPixelPosition", srt::Private);
    c.method<&GUIStyle::Internal_GetCursorStringIndex>("Internal_GetCursorStringIndex", srt::Private);
    c.method<&GUIStyle::Internal_GetNumCharactersThatFitWithinWidth>("Internal_GetNumCharactersThatFitWithinWidth",
                                                                      srt::Private);
    c.method<&GUIStyle::Internal_CalcSize>("Internal_CalcSize", srt::Private);
    c.method<&GUIStyle::Internal_CalcSizeWithConstraints>("Internal_CalcSizeWithConstraints", srt::Private);
    c.method<&GUIStyle::Internal_CalcHeight>("Internal_CalcHeight", srt::Private);
    c.method<&GUIStyle::Internal_CalcMinMaxWidth>("Internal_CalcMinMaxWidth", srt::Private);
    c.method<&GUIStyle::DrawCursor>("DrawCursor");
    c.method<static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t, int32_t, int32_t, bool)>(
        &GUIStyle::DrawWithTextSelection)>("DrawWithTextSelection");
    c.method<static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t, int32_t, int32_t)>(
        &GUIStyle::DrawWithTextSelection)>("DrawWithTextSelection");
    c.method<&GUIStyle::GetCursorPixelPosition>("GetCursorPixelPosition");
    c.method<&GUIStyle::GetCursorStringIndex>("GetCursorStringIndex");
    c.method<&GUIStyle::GetNumCharactersThatFitWithinWidth>("GetNumCharactersThatFitWithinWidth");
    c.method<&GUIStyle::CalcSize>("CalcSize");
    c.method<&GUIStyle::CalcSizeWithConstraints>("CalcSizeWithConstraints");
    c.method<&GUIStyle::CalcOuterSize>("CalcOuterSize");
    c.method<&GUIStyle::CalcHeight>("CalcHeight");
    c.method<&GUIStyle::CalcMinMaxWidth>("CalcMinMaxWidth");
    // op_Implicit is the .NET name for an implicit conversion, here from a string to a GUIStyle.
    c.method<&GUIStyle::op_Implicit>("op_Implicit");
    c.virtual_method<&GUIStyle::ToString_impl>("ToString");
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterGUIStyleTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    // Enum names are spelled out by hand; a new enumerator has to be added here as well before
    // scripts can see its name.
    image.add_enum<ImagePosition>("KavelEngine", "ImagePosition",
                                  [](srt::EnumBuilder<ImagePosition>& e)
                                  {
                                      e.value("ImageLeft", ImagePosition::ImageLeft);
                                      e.value("ImageAbove", ImagePosition::ImageAbove);
                                      e.value("ImageOnly", ImagePosition::ImageOnly);
                                      e.value("TextOnly", ImagePosition::TextOnly);
                                  });
    image.add_enum<TextClipping>("KavelEngine", "TextClipping",
                                 [](srt::EnumBuilder<TextClipping>& e)
                                 {
                                     e.value("Overflow", TextClipping::Overflow);
                                     e.value("Clip", TextClipping::Clip);
                                 });
    image.add<GUIContent>("KavelEngine", "GUIContent");
    image.add<GUIStyleState>("KavelEngine", "GUIStyleState");
    // The argument records are registered as types too, since they appear in the signatures of
    // registered bindings.
    image.add<Internal_DrawArguments>("KavelEngine", "Internal_DrawArguments");
    image.add<Internal_DrawWithTextSelectionArguments>("KavelEngine", "Internal_DrawWithTextSelectionArguments");
    image.add<GUIStyle>("KavelEngine", "GUIStyle");
}
} // namespace kvapi
