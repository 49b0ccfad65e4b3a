/*
 * Wraps the engine's native GUI style records in objects that scripts can hold, and declares the
 * calls that draw and measure with them. A style keeps the address of its record in m_Ptr and
 * hands it, together with a content object, to static bindings that do the work. Its visual states
 * and insets are reached by a fixed index, with the wrapper for each cached in a field of the
 * style. State wrappers can point inside the style's record, so their validity hangs on the style
 * staying alive. The temporary contents and the none style are shared by the whole program.
 */
#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Text/Text.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
}

namespace KavelEngine
{
struct Texture;
// Named ahead of its definition because GUIStyleState holds a pointer back to the style, while the
// style holds pointers to its states.
struct GUIStyle;
struct RectOffset;

// Values of the engine's text layer, passed through unchanged.
enum class ImagePosition : int32_t
{
    ImageLeft = 0,
    ImageAbove = 1,
    ImageOnly = 2,
    TextOnly = 3,
};
enum class TextClipping : int32_t
{
    Overflow = 0,
    Clip = 1,
};

// What the GUI draws: a text, an image and a tooltip. The engine reads the
// three fields in place.
struct GUIContent : srt::Object
{
    KV_CLASS(GUIContent);
    // The order and types of these three fields are a contract with the engine: a field added
    // before or between them would shift what it reads.
    srt::String* m_Text;
    Ref<Texture> m_Image;
    srt::String* m_Tooltip;

    // Being inline statics, these are one set of pointers for the whole program, not one per
    // including file. They start null, so code that reads them directly depends on their having
    // been set first.
    static inline GUIContent* s_TempText = nullptr;
    static inline GUIContent* s_TempImage = nullptr;
    static inline GUIContent* s_TempTextImage = nullptr;
    static inline GUIContent* none = nullptr;
    static void StaticInitializer();

    void ctor();
    void ctor_text(srt::String* text);

    // Reusable contents for one call; the next call overwrites them.
    static GUIContent* TempText(srt::String* t);
    // Finish with the returned content before asking for another: a pointer kept from an earlier
    // call would then show the later image.
    static GUIContent* TempImage(Texture* i);
    // Run at the end of every pass, so the temporaries keep nothing alive.
    static void ClearTempContents();
    static GUIContent* get_none();
};

// Background and text colour of one state of a style: owned, or borrowed
// from inside a style's record, which m_SourceStyle then keeps alive.
struct GUIStyleState : srt::Object
{
    KV_CLASS(GUIStyleState);
    // The address alone does not tell an owned record from a borrowed one, and the two differ in
    // who releases them.
    srt::IntPtr m_Ptr;
    // Must be the style whose record contains m_Ptr. That style's Finalize runs Cleanup on the
    // record, so without this reference the address could outlive the memory it points to.
    GUIStyle* m_SourceStyle;
    Ref<Texture> m_Background;

    // Obtains a record through Init, while ctor_borrowed is given the address of an existing one
    // along with the style it lies in.
    void ctor() { Init(); }
    void ctor_borrowed(GUIStyle* sourceStyle, srt::IntPtr source);
    void Finalize();

    // Bindings.
    void Init();
    void Cleanup();
    Ref<Texture> GetBackgroundInternal();
    // Counterpart of the getter above for a style that is being deserialized, which may happen on
    // the loading thread.
    Ref<Texture> GetBackgroundInternalFromDeserialization();
    void INTERNAL_set_textColor(Color* value);

    static GUIStyleState* GetBorrowedState(GUIStyle* sourceStyle, srt::IntPtr source);
    // The form for the loading thread.
    static GUIStyleState* GetBorrowedStateDuringLoad(GUIStyle* sourceStyle, srt::IntPtr source);
    // Passes the address of its own parameter, which is valid just until this call returns; the
    // binding must not keep it.
    void set_textColor(Color value) { INTERNAL_set_textColor(&value); }
};

// The record the style's plain drawing binding reads.
struct Internal_DrawArguments
{
    KV_CLASS(Internal_DrawArguments);
    // The style's record, not the wrapper. The content is not part of this record; it travels as a
    // separate argument of the binding.
    srt::IntPtr target;
    Rect position;
    // The flags are full 32-bit integers, although the drawing methods take bool; a converted bool
    // arrives as 0 or 1. Changing them to bool would alter the layout the binding reads.
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};

// The record of the drawing binding with a text selection and cursor.
struct Internal_DrawWithTextSelectionArguments
{
    KV_CLASS(Internal_DrawWithTextSelectionArguments);
    srt::IntPtr target;
    Rect position;
    int32_t selectionFirst;
    int32_t selectionLast;
    // The colours come before the flags, so the flags lie at other offsets than in
    // Internal_DrawArguments and the two records cannot stand in for each other.
    Color cursorColor;
    Color selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    // Counterpart of the drawSelectionAsComposition parameter, which the shorter
    // DrawWithTextSelection overload fixes to false.
    int32_t compositionSelection;
};

// A visual style kept in a native record that this wrapper owns; it draws
// and measures content through the engine.
struct GUIStyle : srt::Object
{
    KV_CLASS(GUIStyle);
    // Static bindings receive this address, while instance bindings receive the wrapper itself.
    // The constructors go through Init or InitCopy and Finalize ends in Cleanup, so a record must
    // not be shared between two wrappers.
    srt::IntPtr m_Ptr;
    // Caches for the state getters, which pass their field by reference together with the state's
    // index.
    GUIStyleState* m_Normal;
    GUIStyleState* m_Hover;
    GUIStyleState* m_Active;
    GUIStyleState* m_Focused;
    GUIStyleState* m_OnNormal;
    GUIStyleState* m_OnHover;
    GUIStyleState* m_OnActive;
    GUIStyleState* m_OnFocused;
    RectOffset* m_Border;
    // Declaration order is not index order here: padding is declared before margin, yet margin has
    // index 1 and padding index 2. Deriving an index from the field's position would swap the two.
    RectOffset* m_Padding;
    RectOffset* m_Margin;
    RectOffset* m_Overflow;
    // get_font does not read this field; it asks the engine through GetFontInternal.
    Ref<Font> m_FontInternal;

    static inline bool s_ShowKeyboardFocus = true;
    static inline GUIStyle* s_None = nullptr;

    void ctor() { Init(); }
    // The cached wrappers of the other style are not copied here. A shared state wrapper would
    // still point into the other style's record, so changes to the copy would land there.
    void ctor_copy(GUIStyle* other) { InitCopy(other); }
    void Finalize() { Cleanup(); }

    // Bindings: the record.
    void Init();
    void InitCopy(GUIStyle* other);
    void Cleanup();
    srt::String* get_name();
    void set_name(srt::String* value);
    // The index runs from 0 to 7, numbered as in the state getters below.
    static srt::IntPtr INTERNAL_CALL_GetStyleStatePtr(GUIStyle* self, int32_t index);
    void AssignStyleState(int32_t index, srt::IntPtr source);
    static srt::IntPtr INTERNAL_CALL_GetRectOffsetPtr(GUIStyle* self, int32_t index);
    void AssignRectOffset(int32_t index, srt::IntPtr source);
    // Placement, size and text settings.
    ImagePosition get_imagePosition();
    void set_imagePosition(ImagePosition value);
    TextAnchor get_alignment();
    void set_alignment(TextAnchor value);
    bool get_wordWrap();
    void set_wordWrap(bool value);
    TextClipping get_clipping();
    void set_clipping(TextClipping value);
    // Vectors cross these bindings by address: the getter writes its result into the caller's
    // variable. The accessors without the prefix offer the same values by value.
    void INTERNAL_get_contentOffset(Vector2* value);
    void INTERNAL_set_contentOffset(Vector2* value);
    void INTERNAL_get_Internal_clipOffset(Vector2* value);
    void INTERNAL_set_Internal_clipOffset(Vector2* value);
    float get_fixedWidth();
    void set_fixedWidth(float value);
    float get_fixedHeight();
    void set_fixedHeight(float value);
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    static float Internal_GetLineHeight(srt::IntPtr target);
    void SetFontInternal(Font* value);
    // The form for use during deserialization. get_font goes through GetFontInternal instead, so
    // it does not belong in InternalOnAfterDeserialize.
    Ref<Font> GetFontInternalDuringLoadingThread();
    Ref<Font> GetFontInternal();
    int32_t get_fontSize();
    void set_fontSize(int32_t value);
    FontStyle get_fontStyle();
    void set_fontStyle(FontStyle value);
    bool get_richText();
    void set_richText(bool value);
    static void SetDefaultFont(Font* font);
    // Drawing and measuring.
    static void Internal_Draw_binding(GUIContent* content, Internal_DrawArguments* arguments);
    // Carries no hover, active or focus flags; the control ID takes their place, and the caller
    // states just the on flag.
    static void Internal_Draw2(srt::IntPtr style, Rect position, GUIContent* content, int32_t controlID, bool on);
    static void Internal_DrawPrefixLabel(srt::IntPtr style, Rect position, GUIContent* content, int32_t controlID,
                                         bool on);
    static float Internal_GetCursorFlashOffset();
    static void Internal_DrawCursor(srt::IntPtr target, Rect position, GUIContent* content, int32_t pos,
                                    Color cursorColor);
    static void Internal_DrawWithTextSelection(GUIContent* content, Internal_DrawWithTextSelectionArguments* arguments);
    static Vector2 Internal_GetCursorPixelPosition(srt::IntPtr target, Rect position, GUIContent* content,
                                                   int32_t cursorStringIndex);
    static int32_t Internal_GetCursorStringIndex(srt::IntPtr target, Rect position, GUIContent* content,
                                                 Vector2 cursorPixelPosition);
    static int32_t Internal_GetNumCharactersThatFitWithinWidth(srt::IntPtr target, srt::String* text, float width);
    static void Internal_CalcSize(srt::IntPtr target, GUIContent* content, Vector2* ret);
    static Vector2 Internal_CalcSizeWithConstraints(srt::IntPtr target, GUIContent* content, Vector2 maxSize);
    static float Internal_CalcHeight(srt::IntPtr target, GUIContent* content, float width);
    static void Internal_CalcMinMaxWidth(srt::IntPtr target, GUIContent* content, float* minWidth, float* maxWidth);

    // Called by the engine by name after it read a serialized style, also on
    // the loading thread: only loading-thread forms are used.
    void InternalOnAfterDeserialize();
    // The result is an address inside this style's record, so it must not be kept longer than the
    // style.
    srt::IntPtr GetStyleStatePtr(int32_t index) { return INTERNAL_CALL_GetStyleStatePtr(this, index); }
    srt::IntPtr GetRectOffsetPtr(int32_t index) { return INTERNAL_CALL_GetRectOffsetPtr(this, index); }

    // The four on-states sit four above their plain counterparts: active is 2 and onActive is 6,
    // hover is 1 and onHover is 5. A wrong index would fill a cache field with another state's
    // wrapper.
    GUIStyleState* get_normal() { return StateAt(m_Normal, 0); }
    GUIStyleState* get_hover() { return StateAt(m_Hover, 1); }
    GUIStyleState* get_active() { return StateAt(m_Active, 2); }
    GUIStyleState* get_focused() { return StateAt(m_Focused, 3); }
    GUIStyleState* get_onNormal() { return StateAt(m_OnNormal, 4); }
    GUIStyleState* get_onHover() { return StateAt(m_OnHover, 5); }
    GUIStyleState* get_onActive() { return StateAt(m_OnActive, 6); }
    GUIStyleState* get_onFocused() { return StateAt(m_OnFocused, 7); }
    // Each setter must use the index of its getter: get_hover and set_hover both use 1, so what is
    // written is what is read back.
    void set_normal(GUIStyleState* value) { AssignState(0, value); }
    void set_hover(GUIStyleState* value) { AssignState(1, value); }
    void set_active(GUIStyleState* value) { AssignState(2, value); }
    void set_focused(GUIStyleState* value) { AssignState(3, value); }
    void set_onNormal(GUIStyleState* value) { AssignState(4, value); }
    void set_onHover(GUIStyleState* value) { AssignState(5, value); }
    void set_onActive(GUIStyleState* value) { AssignState(6, value); }
    void set_onFocused(GUIStyleState* value) { AssignState(7, value); }
    // Insets have a numbering of their own, from 0 to 3, unrelated to the state indices: 2 means
    // padding here but active above.
    RectOffset* get_border() { return InsetAt(m_Border, 0); }
    RectOffset* get_margin() { return InsetAt(m_Margin, 1); }
    RectOffset* get_padding() { return InsetAt(m_Padding, 2); }
    RectOffset* get_overflow() { return InsetAt(m_Overflow, 3); }
    void set_border(RectOffset* value) { AssignInset(0, value); }
    void set_margin(RectOffset* value) { AssignInset(1, value); }
    void set_padding(RectOffset* value) { AssignInset(2, value); }
    void set_overflow(RectOffset* value) { AssignInset(3, value); }

    Ref<Font> get_font() { return GetFontInternal(); }
    void set_font(Font* value);
    float get_lineHeight();
    Vector2 get_contentOffset();
    void set_contentOffset(Vector2 value) { INTERNAL_set_contentOffset(&value); }
    Vector2 get_clipOffset();
    void set_clipOffset(Vector2 value) { INTERNAL_set_Internal_clipOffset(&value); }
    bool get_heightDependsOnWidth();
    static GUIStyle* get_none();
    // Drops the shared pointer and leaves the style object untouched; code that already holds the
    // old none style goes on using it.
    static void ResetNoneStyle() { s_None = nullptr; }

    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    // The text, image and content overloads differ just in one pointer type, so a bare nullptr in
    // that place is ambiguous and needs a cast.
    void Draw(Rect position, srt::String* text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, int32_t controlID) { Draw(position, content, controlID, false); }
    void Draw(Rect position, GUIContent* content, int32_t controlID, bool on);
    static void Internal_Draw(GUIContent* content, srt::IntPtr target, Rect position, bool isHover, bool isActive,
                              bool on, bool hasKeyboardFocus);
    void DrawCursor(Rect position, GUIContent* content, int32_t controlID, int32_t character);
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                               int32_t lastSelectedCharacter, bool drawSelectionAsComposition);
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                               int32_t lastSelectedCharacter)
    {
        DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
    }
    Vector2 GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex)
    {
        return Internal_GetCursorPixelPosition(m_Ptr, position, content, cursorStringIndex);
    }
    // The reverse of GetCursorPixelPosition. Both answers depend on the rectangle and the content,
    // so a round trip needs the same two in both calls.
    int32_t GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition)
    {
        return Internal_GetCursorStringIndex(m_Ptr, position, content, cursorPixelPosition);
    }
    int32_t GetNumCharactersThatFitWithinWidth(srt::String* text, float width)
    {
        return Internal_GetNumCharactersThatFitWithinWidth(m_Ptr, text, width);
    }
    Vector2 CalcSize(GUIContent* content);
    Vector2 CalcSizeWithConstraints(GUIContent* content, Vector2 constraints)
    {
        return Internal_CalcSizeWithConstraints(m_Ptr, content, constraints);
    }
    Vector2 CalcOuterSize(Vector2 contentSize);
    float CalcHeight(GUIContent* content, float width) { return Internal_CalcHeight(m_Ptr, content, width); }
    // The caller's pointers are passed straight on, so the two results land directly in the
    // caller's variables.
    void CalcMinMaxWidth(GUIContent* content, float* minWidth, float* maxWidth)
    {
        Internal_CalcMinMaxWidth(m_Ptr, content, minWidth, maxWidth);
    }
    srt::String* ToString_impl();
    // The style of that name in the current skin, or the error style.
    static GUIStyle* op_Implicit(srt::String* styleName);

private:
    // The cache is a reference to the style's own field, so that a wrapper made here can be stored
    // for the next call. Taken by value, the new pointer would be lost and repeated reads could
    // yield different objects.
    GUIStyleState* StateAt(GUIStyleState*& cache, int32_t index);
    void AssignState(int32_t index, GUIStyleState* value);
    RectOffset* InsetAt(RectOffset*& cache, int32_t index);
    void AssignInset(int32_t index, RectOffset* value);
    // DrawCursor and DrawWithTextSelection take no colour from their callers, while the bindings
    // beneath them need one for the cursor.
    Color CursorColor();
};

// Halves to even, as the layout needs; the single-precision addition makes
// the largest float below one half round up.
float RoundGUI(float x);
} // namespace KavelEngine
