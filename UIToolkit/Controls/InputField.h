/*
 * Declares the text field control, its setting enums and its event types. The field holds the
 * whole text with two caret indices and shows only a window of it, bounded by m_DrawStart and
 * m_DrawEnd, in a separate Text component. After a change, UpdateLabel lays the full text out,
 * moves the window to the caret and marks the geometry dirty. The canvas update later reaches
 * Rebuild, which redraws the caret or the selection quads on a renderer of their own. Pointer
 * methods go the other way, from a screen point through the drawn layout back to a text index.
 */
#pragma once

#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Events/ListenerEvent.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/Platform/TouchScreenKeyboard.h"
#include "UIToolkit/Controls/Selectable.h"
#include "UIToolkit/Core/CanvasUpdateRegistry.h"
#include "UIToolkit/Graphics/Text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace KavelEngine::UI
{
// What a field is for; every kind but Custom presets the four settings below.
enum class InputFieldContentType : int32_t
{
    Standard = 0,
    Autocorrected = 1,
    IntegerNumber = 2,
    DecimalNumber = 3,
    Alphanumeric = 4,
    Name = 5,
    EmailAddress = 6,
    Password = 7,
    Pin = 8,
    Custom = 9,
};

// Password makes UpdateLabel draw one m_AsteriskChar for each character, while m_Text keeps the
// real text. The other two values are drawn as they stand.
enum class InputFieldInputType : int32_t
{
    Standard = 0,
    AutoCorrect = 1,
    Password = 2,
};

// Numbered apart from InputFieldContentType: Integer is 1 here but IntegerNumber is 2 there, so a
// plain cast between the two enums would pick the wrong rule.
enum class InputFieldCharacterValidation : int32_t
{
    None = 0,
    Integer = 1,
    Decimal = 2,
    Alphanumeric = 3,
    Name = 4,
    EmailAddress = 5,
};

// Only SingleLine scrolls sideways. get_multiLine treats the other two alike, and the window then
// moves by whole lines.
enum class InputFieldLineType : int32_t
{
    SingleLine = 0,
    MultiLineSubmit = 1,
    MultiLineNewline = 2,
};

// The field's end of editing, with its text.
struct InputFieldSubmitEvent : ListenerEvent<srt::String*>
{
    KV_CLASS(InputFieldSubmitEvent);
    void ctor() { ListenerEvent<srt::String*>::ctor(); }
};

// Every change of the field's text, with the text.
struct InputFieldChangeEvent : ListenerEvent<srt::String*>
{
    KV_CLASS(InputFieldChangeEvent);
    void ctor() { ListenerEvent<srt::String*>::ctor(); }
};

// (text, insertion index, added character) -> the character to insert, 0 to refuse.
struct InputFieldValidateInput : srt::MulticastDelegate
{
    KV_CLASS(InputFieldValidateInput);
    char16_t Invoke(srt::String* text, int32_t charIndex, char16_t addedChar);
};

// Single- or multi-line text entry: typed in place from the GUI key events,
// or through the on-screen keyboard where the platform has one.
struct InputField : Selectable
{
    KV_CLASS(InputField);
    using ContentType = InputFieldContentType;
    using InputType = InputFieldInputType;
    using CharacterValidation = InputFieldCharacterValidation;
    using LineType = InputFieldLineType;
    enum class EditState : int32_t
    {
        Continue = 0,
        Finish = 1,
    };

    // Receives only the visible, possibly masked part of the text, so its string must not be read
    // back as the field's value.
    Ref<Text> m_TextComponent;
    // Enabled only while there is nothing to show. Text still being composed counts as something,
    // so it hides the placeholder before m_Text changes.
    Ref<Graphic> m_Placeholder;
    ContentType m_ContentType;
    InputType m_InputType;
    char16_t m_AsteriskChar;
    TouchScreenKeyboardType m_KeyboardType;
    LineType m_LineType;
    bool m_HideMobileInput;
    CharacterValidation m_CharacterValidation;
    int32_t m_CharacterLimit;
    InputFieldSubmitEvent* m_OnEndEdit;
    InputFieldChangeEvent* m_OnValueChanged;
    InputFieldValidateInput* m_OnValidateInput;
    Color m_CaretColor;
    bool m_CustomCaretColor;
    Color m_SelectionColor;
    // The full, unmasked text. TextLength dereferences it directly, so it must not be null when
    // the label of an unfocused field is updated.
    srt::String* m_Text;
    // Blinks per second; zero or less keeps the caret steady.
    float m_CaretBlinkRate;
    // In local units of the text rectangle: GenerateCaret does not divide it by pixels per unit as
    // it does the glyph measures.
    int32_t m_CaretWidth;
    bool m_ReadOnly;

    TouchScreenKeyboard* m_Keyboard;
    // Anchor of the selection, an index into m_Text that leaves out the text being composed. Equal
    // to m_CaretSelectPosition when nothing is selected.
    int32_t m_CaretPosition;
    // Moving end of the selection: a drag changes this one alone, and the label window follows it.
    int32_t m_CaretSelectPosition;
    Ref<RectTransform> caretRectTrans;
    srt::Array<UIVertex>* m_CursorVerts;
    // Layout of the whole displayed text, used to choose the window and to move between lines. The
    // text component's draw generator covers the window alone, so indices in the two layouts
    // differ by m_DrawStart.
    TextGenerator* m_InputTextCache;
    // Draws the caret and the highlight. Null until UpdateGeometry creates the object that holds
    // it.
    Ref<CanvasRenderer> m_CachedInputRenderer;
    // Set while UpdateLabel runs, so that a nested call returns at once instead of recursing.
    bool m_PreventFontCallback;
    Ref<Mesh> m_Mesh;
    // The focus flag, as get_isFocused reports it. While it is false no caret or highlight is
    // drawn.
    bool m_AllowInput;
    bool m_ShouldActivateNextUpdate;
    // MouseDragOutsideRect goes on only while this and m_DragPositionOutOfBounds both hold;
    // clearing either one ends its loop at the next test.
    bool m_UpdateDrag;
    bool m_DragPositionOutOfBounds;
    bool m_CaretVisible;
    // Non-null while CaretBlink runs, which is how SetCaretActive avoids starting a second blink.
    srt::Object* m_BlinkCoroutine;
    // Unscaled time from which the blink phase is counted. SetCaretVisible moves it to the
    // present, so the caret starts again in its visible half.
    float m_BlinkStartTime;
    // First shown character, an index into the displayed text with any composition included. With
    // m_DrawEnd it forms a half-open range: 3 and 8 show characters 3 to 7.
    int32_t m_DrawStart;
    int32_t m_DrawEnd;
    srt::Object* m_DragCoroutine;
    srt::String* m_OriginalText;
    bool m_WasCanceled;
    bool m_HasDoneFocusTransition;
    Event* m_ProcessingEvent;
    EventAction<>* m_MarkDirtyAction;
    EventAction<>* m_UpdateLabelAction;

    void ctor();

    // ---- properties ----
    srt::String* get_text() { return m_Text; }
    void set_text(srt::String* value);
    Text* get_textComponent() { return m_TextComponent.object(); }
    // Stores the reference without refreshing anything; a new component gets its text at the next
    // UpdateLabel.
    void set_textComponent(Text* value) { m_TextComponent = value; }
    Graphic* get_placeholder() { return m_Placeholder.object(); }
    void set_placeholder(Graphic* value) { m_Placeholder = value; }
    ContentType get_contentType() { return m_ContentType; }
    void set_contentType(ContentType value);
    LineType get_lineType() { return m_LineType; }
    void set_lineType(LineType value);
    InputType get_inputType() { return m_InputType; }
    void set_inputType(InputType value);
    TouchScreenKeyboardType get_keyboardType() { return m_KeyboardType; }
    void set_keyboardType(TouchScreenKeyboardType value);
    CharacterValidation get_characterValidation() { return m_CharacterValidation; }
    void set_characterValidation(CharacterValidation value);
    int32_t get_characterLimit() { return m_CharacterLimit; }
    void set_characterLimit(int32_t value);
    char16_t get_asteriskChar() { return m_AsteriskChar; }
    void set_asteriskChar(char16_t value);
    bool get_readOnly() { return m_ReadOnly; }
    void set_readOnly(bool value) { m_ReadOnly = value; }
    bool get_multiLine() { return m_LineType != LineType::SingleLine; }
    float get_caretBlinkRate() { return m_CaretBlinkRate; }
    void set_caretBlinkRate(float value);
    int32_t get_caretWidth() { return m_CaretWidth; }
    void set_caretWidth(int32_t value);
    Color get_caretColor();
    void set_caretColor(Color value);
    bool get_customCaretColor() { return m_CustomCaretColor; }
    void set_customCaretColor(bool value);
    Color get_selectionColor() { return m_SelectionColor; }
    void set_selectionColor(Color value);
    InputFieldSubmitEvent* get_onEndEdit() { return m_OnEndEdit; }
    void set_onEndEdit(InputFieldSubmitEvent* value) { m_OnEndEdit = value; }
    InputFieldChangeEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(InputFieldChangeEvent* value) { m_OnValueChanged = value; }
    InputFieldValidateInput* get_onValidateInput() { return m_OnValidateInput; }
    void set_onValidateInput(InputFieldValidateInput* value) { m_OnValidateInput = value; }
    bool get_shouldHideMobileInput();
    void set_shouldHideMobileInput(bool value) { m_HideMobileInput = value; }
    bool get_isFocused() { return m_AllowInput; }
    bool get_wasCanceled() { return m_WasCanceled; }
    // Reports the moving end, not the anchor, and counts the text being composed: a stored index
    // of 4 with 2 composed characters reads as 6.
    int32_t get_caretPosition() { return m_CaretSelectPosition + CompositionLength(); }
    void set_caretPosition(int32_t value);
    int32_t get_selectionAnchorPosition() { return m_CaretPosition + CompositionLength(); }
    void set_selectionAnchorPosition(int32_t value);
    int32_t get_selectionFocusPosition() { return m_CaretSelectPosition + CompositionLength(); }
    void set_selectionFocusPosition(int32_t value);

    // ---- editing model ----
    static int32_t CompositionLength();
    int32_t caretPositionInternal() { return m_CaretPosition + CompositionLength(); }
    int32_t caretSelectPositionInternal() { return m_CaretSelectPosition + CompositionLength(); }
    // The composition length is added on both sides and cancels out, so in effect this compares
    // the two stored indices.
    bool hasSelection() { return caretPositionInternal() != caretSelectPositionInternal(); }
    int32_t TextLength() { return m_Text->length; }
    void ClampPos(int32_t& pos);
    void EnforceContentType();
    void SetToCustomIfContentTypeIsNot(ContentType a, ContentType b, ContentType c);
    void SetToCustom();
    char16_t Validate(srt::String* text, int32_t pos, char16_t ch);
    char16_t EvaluateCharacter(srt::String* text, int32_t pos, char16_t ch);
    char16_t ValidateIn(std::u16string_view text, int32_t pos, char16_t ch);
    char16_t EvaluateAppended(const std::u16string& built, char16_t ch);
    void SelectAll();
    void MoveTextStart(bool shift);
    void MoveTextEnd(bool shift);
    void MoveSelectionTo(int32_t target, bool shift);
    void MoveLeft(bool shift, bool ctrl);
    void MoveRight(bool shift, bool ctrl);
    void MoveUp(bool shift, bool goToFirstChar = true);
    void MoveDown(bool shift, bool goToLastChar = true);
    int32_t FindPrevWordBegin();
    int32_t FindNextWordBegin();
    void Delete();
    void ForwardSpace();
    void Backspace();
    void Insert(char16_t c);
    void Append(srt::String* input);
    void Append(char16_t input);
    srt::String* GetSelectedString();
    void SendOnValueChanged();
    void SendOnSubmit();
    void SendOnValueChangedAndUpdateLabel();
    void CopySelection();
    void CutSelection();
    void Paste();
    EditState KeyPressed(Event* evt);
    bool IsValidChar(char16_t c);
    void ProcessEvent(Event* e);
    void OnUpdateSelected(EventSystems::BaseEventData* eventData);
    void OnFocus() { SelectAll(); }

    // ---- focus ----
    void ActivateInputField();
    void ActivateInputFieldInternal();
    void DeactivateInputField();
    void LateUpdate();
    void OnSelect_impl(EventSystems::BaseEventData* eventData);
    void OnDeselect_impl(EventSystems::BaseEventData* eventData);
    void OnPointerClick(EventSystems::PointerEventData* eventData);
    void OnSubmit(EventSystems::BaseEventData* eventData);
    void DoStateTransition_impl(SelectionState state, bool instant);

    // ---- display ----
    void UpdateLabel();
    void ForceLabelUpdate() { UpdateLabel(); }
    void SetDrawRangeToContainCaretPosition(int32_t caretPos);
    bool InPlaceEditing();
    bool IsCaretInDrawRange();
    // Takes the generator as a parameter because it is used with both the full layout and the
    // window's. The position must be counted in the same layout.
    static int32_t DetermineCharacterLine(int32_t charPos, TextGenerator* generator);
    static int32_t GetLineStartPosition(TextGenerator* gen, int32_t line);
    static int32_t GetLineEndPosition(TextGenerator* gen, int32_t line);
    int32_t LineUpCharacterPosition(int32_t originalPos, bool goToFirstChar);
    int32_t LineDownCharacterPosition(int32_t originalPos, bool goToLastChar);
    int32_t GetUnclampedCharacterLineFromPosition(Vector2 pos, TextGenerator* generator);
    int32_t GetCharacterIndexFromPosition(Vector2 pos);
    TextGenerator* get_cachedInputTextGenerator();
    Mesh* get_mesh();
    void SetCaretVisible();
    void SetCaretActive();
    srt::Enumerator CaretBlink();
    void MarkGeometryAsDirty();
    void GiveCaretMaterial();
    void UpdateGeometry();
    void AssignPositioningIfNeeded();
    void OnFillVBO(Mesh* vbo);
    void GenerateCaret(VertexHelper* vbo, Vector2 roundingOffset);
    void GenerateHighlight(VertexHelper* vbo, Vector2 roundingOffset);
    void CreateCursorVerts();
    bool MayDrag(EventSystems::PointerEventData* eventData);
    void OnPointerDown_impl(EventSystems::PointerEventData* eventData);
    void OnBeginDrag(EventSystems::PointerEventData* eventData);
    void OnDrag(EventSystems::PointerEventData* eventData);
    void OnEndDrag(EventSystems::PointerEventData* eventData);
    srt::Enumerator MouseDragOutsideRect(EventSystems::PointerEventData* eventData);
    // Kept for scripts that still call it; the field itself maps points
    // through RectTransformUtility.
    Vector2 ScreenToLocal(Vector2 screen);

    // The canvas element: the caret geometry is rebuilt late, before rendering.
    void Rebuild(CanvasUpdateStage update);
    // The caret needs no work after layout or after the graphic pass, so both notifications are
    // empty.
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    Transform* GetTransform() { return get_transform().object(); }
    bool IsDestroyedElement() { return IsDestroyed(); }

    void OnEnable_impl();
    void OnDisable_impl();
};
} // namespace KavelEngine::UI
