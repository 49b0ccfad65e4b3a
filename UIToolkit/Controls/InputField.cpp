/*
 * Turns keyboard events, clipboard text and on-screen keyboard text into edits of one string, with
 * a caret and a selection. Activation is deferred: a request sets a flag, and the next LateUpdate
 * takes focus. From then on text arrives by one of two routes: OnUpdateSelected drains key events
 * where editing is in place, while LateUpdate copies the touch keyboard's text where one is
 * supported. Both routes filter characters through the validation callback or the built-in rules
 * before they reach m_Text. Deactivation restores the starting text after a cancel, then reports
 * the end of editing.
 */
#include "UIToolkit/Controls/InputField.h"
#include "Platform/ScriptRuntime/Runtime.h"

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Platform/Time.h"
#include "UIToolkit/Controls/ControlsTexts.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/Layout/Layout.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace KavelEngine::UI
{
using EventSystems::BaseEventData;
using EventSystems::EventSystem;
using EventSystems::InputButton;
using EventSystems::PointerEventData;

namespace
{
// Returns a separate copy, so callers can edit it freely and then store a new string. Null becomes
// empty.
std::u16string FieldChars(srt::String* s)
{
    if (s == nullptr)
        return {};
    return std::u16string(s->chars(), static_cast<size_t>(s->length));
}
srt::String* FieldString(const std::u16string& s)
{
    return srt::StringFromUTF16(s.data(), s.size());
}
// Because null reads as empty, a null string and an empty one compare as equal; callers that care
// must test for null themselves.
bool FieldStringsEqual(srt::String* a, srt::String* b)
{
    return FieldChars(a) == FieldChars(b);
}
bool IsSeparator(char16_t c)
{
    return std::u16string_view(Texts::kWordSeparators).find(c) != std::u16string_view::npos;
}
constexpr char16_t kApostrophe = u'\'';
// Key codes of the key-press table.
enum : int32_t
{
    kKeyBackspace = 8,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeyA = 97,
    kKeyC = 99,
    kKeyV = 118,
    kKeyX = 120,
    kKeyDelete = 127,
    kKeyPadEnter = 271,
    kKeyUp = 273,
    kKeyDown = 274,
    kKeyRight = 275,
    kKeyLeft = 276,
    kKeyHome = 278,
    kKeyEnd = 279,
};
} // namespace

char16_t InputFieldValidateInput::Invoke(srt::String* text, int32_t charIndex, char16_t addedChar)
{
    // The string reference goes in as it is, while the two value arguments go in by address. The
    // boxed result is the character to insert, and callers treat 0 as a refusal.
    void* args[] = {text, &charIndex, &addedChar};
    return srt::Unbox<char16_t>(DynamicInvoke(args));
}

void InputField::ctor()
{
    Selectable::ctor();
    m_ContentType = ContentType::Standard;
    m_InputType = InputType::Standard;
    m_AsteriskChar = u'*';
    m_KeyboardType = TouchScreenKeyboardType::Default;
    m_LineType = LineType::SingleLine;
    m_CharacterValidation = CharacterValidation::None;
    m_CharacterLimit = 0;
    m_OnEndEdit = kvapi::NewObject<InputFieldSubmitEvent>();
    m_OnEndEdit->ctor();
    m_OnValueChanged = kvapi::NewObject<InputFieldChangeEvent>();
    m_OnValueChanged->ctor();
    m_CaretColor = Color{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    m_SelectionColor = Color{168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f};
    m_Text = srt::StringNew("");
    m_CaretBlinkRate = 0.85f;
    m_CaretWidth = 1;
    // One event object is reused for each event popped in OnUpdateSelected.
    m_ProcessingEvent = kvapi::NewObject<Event>();
    m_ProcessingEvent->ctor();
    const srt::Class* self = srt::ClassOf<InputField>();
    // Both delegates are created once and kept, so that OnDisable_impl unregisters the same
    // objects that OnEnable_impl registered. The methods are looked up by name with zero
    // parameters, so renaming either method means changing its string here too.
    m_MarkDirtyAction = static_cast<EventAction<>*>(srt::DelegateNew(
        srt::ClassOf<EventAction<>>(), this, srt::ClassGetMethodByName(self, "MarkGeometryAsDirty", 0)));
    m_UpdateLabelAction = static_cast<EventAction<>*>(
        srt::DelegateNew(srt::ClassOf<EventAction<>>(), this, srt::ClassGetMethodByName(self, "UpdateLabel", 0)));
}

// ---- properties -------------------------------------------------------------------------------

int32_t InputField::CompositionLength()
{
    srt::String* composition = Input::get_compositionString();
    return composition != nullptr ? composition->length : 0;
}

// The upper bound is the length itself, not the last index, because a caret can stand after the
// final character: "abc" allows 0 to 3.
void InputField::ClampPos(int32_t& pos)
{
    pos = std::clamp(pos, 0, TextLength());
}

void InputField::set_caretPosition(int32_t value)
{
    // With both ends on the same position there is no selection. The order of the two calls does
    // not matter, as each clamps its own end.
    set_selectionAnchorPosition(value);
    set_selectionFocusPosition(value);
}

void InputField::set_selectionAnchorPosition(int32_t value)
{
    // While an input method is composing, the request is dropped rather than stored for later.
    if (CompositionLength() != 0)
        return;
    // m_CaretPosition is the fixed end of a selection and m_CaretSelectPosition the end that
    // moves; either one may be the larger.
    m_CaretPosition = value;
    ClampPos(m_CaretPosition);
}

void InputField::set_selectionFocusPosition(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_CaretSelectPosition = value;
    ClampPos(m_CaretSelectPosition);
}

void InputField::set_contentType(ContentType value)
{
    if (m_ContentType == value)
        return;
    m_ContentType = value;
    EnforceContentType();
}

void InputField::set_lineType(LineType value)
{
    if (m_LineType == value)
        return;
    m_LineType = value;
    // These three types leave the line type open, so they survive the change. The others in the
    // preset table force a single line, so a field using one of them becomes Custom.
    SetToCustomIfContentTypeIsNot(ContentType::Standard, ContentType::Autocorrected, ContentType::Custom);
}

void InputField::set_inputType(InputType value)
{
    if (m_InputType == value)
        return;
    m_InputType = value;
    SetToCustom();
}

void InputField::set_keyboardType(TouchScreenKeyboardType value)
{
    if (m_KeyboardType == value)
        return;
    m_KeyboardType = value;
    SetToCustom();
}

void InputField::set_characterValidation(CharacterValidation value)
{
    if (m_CharacterValidation == value)
        return;
    m_CharacterValidation = value;
    SetToCustom();
}

void InputField::set_characterLimit(int32_t value)
{
    // Negative limits become 0, which the editing code reads as no limit because it tests for a
    // value above 0.
    value = std::max(0, value);
    if (m_CharacterLimit == value)
        return;
    m_CharacterLimit = value;
    UpdateLabel();
}

void InputField::set_asteriskChar(char16_t value)
{
    if (m_AsteriskChar == value)
        return;
    m_AsteriskChar = value;
    UpdateLabel();
}

void InputField::set_caretBlinkRate(float value)
{
    if (m_CaretBlinkRate == value)
        return;
    m_CaretBlinkRate = value;
    if (m_AllowInput)
        SetCaretActive();
}

void InputField::set_caretWidth(int32_t value)
{
    if (m_CaretWidth == value)
        return;
    m_CaretWidth = value;
    MarkGeometryAsDirty();
}

Color InputField::get_caretColor()
{
    // Without the custom flag the caret follows the text colour; the stored colour is then used
    // only when there is no text component.
    if (m_CustomCaretColor || m_TextComponent == nullptr)
        return m_CaretColor;
    return m_TextComponent->get_color();
}

void InputField::set_caretColor(Color value)
{
    if (m_CaretColor == value)
        return;
    m_CaretColor = value;
    MarkGeometryAsDirty();
}

void InputField::set_customCaretColor(bool value)
{
    if (m_CustomCaretColor == value)
        return;
    m_CustomCaretColor = value;
    MarkGeometryAsDirty();
}

void InputField::set_selectionColor(Color value)
{
    if (m_SelectionColor == value)
        return;
    m_SelectionColor = value;
    MarkGeometryAsDirty();
}

bool InputField::get_shouldHideMobileInput()
{
    // The stored flag counts only on these three platform values; elsewhere the answer is true
    // whatever the flag says.
    switch (static_cast<int32_t>(Application::get_platform()))
    {
    case 8:
    case 11:
    case 23:
        return m_HideMobileInput;
    default:
        return true;
    }
}

// Writes the fields directly instead of calling their setters, because those setters would switch
// the content type to Custom and undo the choice just made.
void InputField::EnforceContentType()
{
    // What each content type imposes; the line type only where it is single-line.
    struct Preset
    {
        ContentType type;
        bool singleLine;
        InputType input;
        int32_t keyboard;
        CharacterValidation validation;
    };
    static constexpr Preset kPresets[] = {
        {ContentType::Standard, false, InputType::Standard, 0, CharacterValidation::None},
        {ContentType::Autocorrected, false, InputType::AutoCorrect, 0, CharacterValidation::None},
        {ContentType::IntegerNumber, true, InputType::Standard, 4, CharacterValidation::Integer},
        {ContentType::DecimalNumber, true, InputType::Standard, 2, CharacterValidation::Decimal},
        {ContentType::Alphanumeric, true, InputType::Standard, 1, CharacterValidation::Alphanumeric},
        {ContentType::Name, true, InputType::Standard, 0, CharacterValidation::Name},
        {ContentType::EmailAddress, true, InputType::Standard, 7, CharacterValidation::EmailAddress},
        {ContentType::Password, true, InputType::Password, 0, CharacterValidation::None},
        {ContentType::Pin, true, InputType::Password, 4, CharacterValidation::Integer},
    };
    // Custom has no row, so selecting it keeps the current settings as the starting point.
    for (const Preset& preset : kPresets)
    {
        if (preset.type != m_ContentType)
            continue;
        // Rows without the single-line mark keep the current line type, so a multi-line field
        // stays multi-line when it becomes Standard.
        if (preset.singleLine)
            m_LineType = LineType::SingleLine;
        m_InputType = preset.input;
        m_KeyboardType = static_cast<TouchScreenKeyboardType>(preset.keyboard);
        m_CharacterValidation = preset.validation;
        return;
    }
}

void InputField::SetToCustomIfContentTypeIsNot(ContentType a, ContentType b, ContentType c)
{
    if (m_ContentType == a || m_ContentType == b || m_ContentType == c)
        return;
    m_ContentType = ContentType::Custom;
}

void InputField::SetToCustom()
{
    if (m_ContentType == ContentType::Custom)
        return;
    m_ContentType = ContentType::Custom;
}

// ---- validation -------------------------------------------------------------------------------

char16_t InputField::Validate(srt::String* textValue, int32_t pos, char16_t ch)
{
    // A view avoids copying the string for each typed character; it is used only during the call
    // below.
    const std::u16string_view text =
        textValue != nullptr ? std::u16string_view(textValue->chars(), static_cast<size_t>(textValue->length))
                             : std::u16string_view();
    return ValidateIn(text, pos, ch);
}

// Returns the character to insert, which may differ in case from the one given, or 0 to refuse it.
// A disabled component applies no rule and lets the character through unchanged.
char16_t InputField::ValidateIn(std::u16string_view text, int32_t pos, char16_t ch)
{
    if (m_CharacterValidation == CharacterValidation::None || !get_enabled())
        return ch;
    const auto length = static_cast<int32_t>(text.size());
    // Clamps the index into the text, so a position at the end reads the last character: for "Ann"
    // and position 3 it reads index 2, 'n'. The fallback is used only for empty text, where
    // clamping would have no valid range.
    const auto nearby = [&](int32_t at, char16_t empty)
    { return length > 0 ? text[static_cast<size_t>(std::clamp(at, 0, length - 1))] : empty; };
    switch (m_CharacterValidation)
    {
    case CharacterValidation::Integer:
    case CharacterValidation::Decimal:
    {
        // Nothing may go in front of a leading minus: with "-5" and position 0, even a digit is
        // refused.
        if (pos == 0 && length > 0 && text[0] == u'-')
            return 0;
        if (ch >= u'0' && ch <= u'9')
            return ch;
        // Either end of the selection at 0 also permits a minus, because Insert removes the
        // selection first. After SelectAll on "123" the position is 3 but the moving end is 0, so
        // typing '-' replaces the whole number.
        if (ch == u'-' && (pos == 0 || caretPositionInternal() == 0 || caretSelectPositionInternal() == 0))
            return ch;
        // A decimal takes one point at most: "1" accepts '.', while "1.5" refuses another.
        if (ch == u'.' && m_CharacterValidation == CharacterValidation::Decimal &&
            text.find(u'.') == std::u16string_view::npos)
            return ch;
        return 0;
    }
    case CharacterValidation::Alphanumeric:
        if ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9'))
            return ch;
        return 0;
    case CharacterValidation::Name:
    {
        // On empty text the fallback space makes the first letter count as the start of a word, so
        // it is capitalised.
        const char16_t last = nearby(pos, u' ');
        const char16_t next = nearby(pos + 1, u'\n');
        const bool lower = ch >= u'a' && ch <= u'z';
        const bool upper = ch >= u'A' && ch <= u'Z';
        if (lower || upper)
        {
            // Letters are recased instead of refused. Entering "o'NEIL" gives "O'Neil": the first
            // letter is raised, the 'N' after the apostrophe keeps its case, and the later
            // capitals are lowered.
            if (lower && last == u' ')
                return static_cast<char16_t>(ch - u'a' + u'A');
            if (upper && last != u' ' && last != kApostrophe)
                return static_cast<char16_t>(ch - u'A' + u'a');
            return ch;
        }
        if (ch == kApostrophe)
        {
            // The whole name may hold a single apostrophe, and it cannot open the name or follow a
            // space.
            if (last != u' ' && last != kApostrophe && next != kApostrophe &&
                text.find(kApostrophe) == std::u16string_view::npos)
                return ch;
            return 0;
        }
        if (ch == u' ')
        {
            // Prevents leading and doubled spaces: after "Ann " another space is refused because
            // the last character is already one.
            if (last != u' ' && last != kApostrophe && next != u' ' && next != kApostrophe)
                return ch;
            return 0;
        }
        return 0;
    }
    case CharacterValidation::EmailAddress:
    {
        if ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9'))
            return ch;
        // A second '@' is refused anywhere in the text, not just next to the first.
        if (ch == u'@')
            return text.find(u'@') == std::u16string_view::npos ? ch : 0;
        if (std::u16string_view(Texts::kEmailSpecialCharacters).find(ch) != std::u16string_view::npos)
            return ch;
        if (ch == u'.')
        {
            const char16_t last = nearby(pos, u' ');
            const char16_t next = nearby(pos + 1, u'\n');
            // Dots may not touch each other: appending '.' to "a." finds a dot as the last
            // character and returns 0.
            return last != u'.' && next != u'.' ? ch : 0;
        }
        return 0;
    }
    default:
        return 0;
    }
}

char16_t InputField::EvaluateCharacter(srt::String* text, int32_t pos, char16_t ch)
{
    // A callback replaces the built-in rule entirely; the two are never combined for one
    // character.
    if (m_OnValidateInput != nullptr)
        return m_OnValidateInput->Invoke(text, pos, ch);
    if (m_CharacterValidation != CharacterValidation::None)
        return Validate(text, pos, ch);
    return ch;
}

char16_t InputField::EvaluateAppended(const std::u16string& built, char16_t ch)
{
    // The callback sees the text built so far as the field's text; the
    // built-in validator reads it in place, so long texts stay linear.
    if (m_OnValidateInput != nullptr)
    {
        // This leaves m_Text holding only the accepted prefix, so a caller must store its finished
        // text once its loop ends.
        m_Text = FieldString(built);
        return m_OnValidateInput->Invoke(m_Text, m_Text->length, ch);
    }
    if (m_CharacterValidation != CharacterValidation::None)
        return ValidateIn(built, static_cast<int32_t>(built.size()), ch);
    return ch;
}

// ---- the text ---------------------------------------------------------------------------------

void InputField::set_text(srt::String* value)
{
    // The extra null test matters when both strings are null: they compare as equal, but the
    // method must go on so that m_Text becomes a real string.
    if (FieldStringsEqual(value, m_Text) && m_Text != nullptr)
        return;
    std::u16string incoming = FieldChars(value);
    // Line breaks and tabs are removed before the limit is applied, so they do not use up any of
    // it.
    if (m_LineType == LineType::SingleLine)
        std::erase_if(incoming, [](char16_t c) { return c == u'\n' || c == u'\r' || c == u'\t'; });
    if (m_OnValidateInput != nullptr || m_CharacterValidation != CharacterValidation::None)
    {
        m_Text = srt::StringNew("");
        // The number rules accept '-' at any position while a caret end is at 0. Putting both ends
        // at the incoming length keeps "1-2" from passing when the old caret was at the start.
        m_CaretPosition = m_CaretSelectPosition = static_cast<int32_t>(incoming.size());
        // The limit counts incoming characters, including those refused later. With a limit of 3
        // and the integer rule, "a1234" examines 'a', '1' and '2' and yields "12".
        const size_t count =
            m_CharacterLimit > 0 ? std::min(incoming.size(), static_cast<size_t>(m_CharacterLimit)) : incoming.size();
        std::u16string built;
        for (size_t i = 0; i < count; ++i)
            if (const char16_t c = EvaluateAppended(built, incoming[i]); c != 0)
                built.push_back(c);
        m_Text = FieldString(built);
    }
    else
    {
        if (m_CharacterLimit > 0 && incoming.size() > static_cast<size_t>(m_CharacterLimit))
            incoming.resize(static_cast<size_t>(m_CharacterLimit));
        m_Text = FieldString(incoming);
    }
    // The on-screen keyboard must receive the filtered text too, or LateUpdate would see a
    // difference and treat it as new typing.
    if (m_Keyboard != nullptr)
        m_Keyboard->set_text(m_Text);
    // Shorter text can leave the caret outside it. If the fixed end is too far, both ends go to
    // the end of the text; if only the moving end is, the fixed end stays and a selection can
    // survive.
    if (m_CaretPosition > TextLength())
        m_CaretPosition = m_CaretSelectPosition = TextLength();
    else if (m_CaretSelectPosition > TextLength())
        m_CaretSelectPosition = TextLength();
    SendOnValueChangedAndUpdateLabel();
}

// ---- editing ----------------------------------------------------------------------------------

void InputField::SelectAll()
{
    // The fixed end goes last and the moving end first, so a later move with shift adjusts the
    // selection from the start of the text.
    m_CaretPosition = TextLength();
    m_CaretSelectPosition = 0;
}

void InputField::MoveTextStart(bool shift)
{
    if (shift)
        m_CaretSelectPosition = 0;
    else
        m_CaretPosition = m_CaretSelectPosition = 0;
    UpdateLabel();
}

void InputField::MoveTextEnd(bool shift)
{
    if (shift)
        m_CaretSelectPosition = TextLength();
    else
        m_CaretPosition = m_CaretSelectPosition = TextLength();
    UpdateLabel();
}

int32_t InputField::FindPrevWordBegin()
{
    // Starting two back skips the separator just before the caret, so repeated calls make
    // progress. If space is a separator, "ab cd" with the caret at 5 finds the space at 2 and
    // returns 3; from 3 the search starts at 1 and returns 0.
    const int32_t from = caretSelectPositionInternal() - 2;
    if (from < 0)
        return 0;
    const std::u16string text = FieldChars(m_Text);
    for (int32_t i = std::min(from, TextLength() - 1); i >= 0; --i)
        if (IsSeparator(text[static_cast<size_t>(i)]))
            return i + 1;
    return 0;
}

int32_t InputField::FindNextWordBegin()
{
    // The result is the position just after the next separator: with space as one, "ab cd" from
    // caret 0 finds index 2 and returns 3. With none left, the end of the text is the target.
    const int32_t from = caretSelectPositionInternal() + 1;
    if (from >= TextLength())
        return TextLength();
    const std::u16string text = FieldChars(m_Text);
    for (int32_t i = from; i < TextLength(); ++i)
        if (IsSeparator(text[static_cast<size_t>(i)]))
            return i + 1;
    return TextLength();
}

void InputField::MoveSelectionTo(int32_t target, bool shift)
{
    // With shift only the moving end goes; both stay within the text.
    if (shift)
        m_CaretSelectPosition = target;
    else
        m_CaretPosition = m_CaretSelectPosition = target;
    ClampPos(m_CaretPosition);
    ClampPos(m_CaretSelectPosition);
}

void InputField::MoveLeft(bool shift, bool ctrl)
{
    // An unshifted move with a selection only collapses it to its left edge, without a further
    // step: a selection from 2 to 5 leaves the caret at 2, and MoveRight leaves it at 5.
    if (hasSelection() && !shift)
    {
        m_CaretPosition = m_CaretSelectPosition = std::min(caretPositionInternal(), caretSelectPositionInternal());
        return;
    }
    const int32_t target = ctrl ? FindPrevWordBegin() : caretSelectPositionInternal() - 1;
    MoveSelectionTo(target, shift);
}

void InputField::MoveRight(bool shift, bool ctrl)
{
    if (hasSelection() && !shift)
    {
        m_CaretPosition = m_CaretSelectPosition = std::max(caretPositionInternal(), caretSelectPositionInternal());
        return;
    }
    const int32_t target = ctrl ? FindNextWordBegin() : caretSelectPositionInternal() + 1;
    MoveSelectionTo(target, shift);
}

void InputField::MoveUp(bool shift, bool goToFirstChar)
{
    // Unlike MoveLeft, this goes on after collapsing, so the line move is measured from the
    // selection's upper edge. On a single line the target is the start of the text, and MoveDown's
    // is the end.
    if (hasSelection() && !shift)
        m_CaretPosition = m_CaretSelectPosition = std::min(caretPositionInternal(), caretSelectPositionInternal());
    const int32_t position =
        get_multiLine() ? LineUpCharacterPosition(caretSelectPositionInternal(), goToFirstChar) : 0;
    MoveSelectionTo(position, shift);
}

void InputField::MoveDown(bool shift, bool goToLastChar)
{
    if (hasSelection() && !shift)
        m_CaretPosition = m_CaretSelectPosition = std::max(caretPositionInternal(), caretSelectPositionInternal());
    const int32_t position =
        get_multiLine() ? LineDownCharacterPosition(caretSelectPositionInternal(), goToLastChar) : TextLength();
    MoveSelectionTo(position, shift);
}

// Sends no change event and redraws nothing; callers do that, so a replacement by Insert is
// reported once rather than twice.
void InputField::Delete()
{
    if (m_ReadOnly || !hasSelection())
        return;
    // The ends may be in either order, so they are sorted first. With the fixed end at 5 and the
    // moving end at 2, three characters go and the caret lands on 2.
    const int32_t from = std::clamp(std::min(caretPositionInternal(), caretSelectPositionInternal()), 0, TextLength());
    const int32_t to = std::clamp(std::max(caretPositionInternal(), caretSelectPositionInternal()), 0, TextLength());
    std::u16string text = FieldChars(m_Text);
    text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    m_Text = FieldString(text);
    m_CaretPosition = m_CaretSelectPosition = from;
    ClampPos(m_CaretPosition);
    ClampPos(m_CaretSelectPosition);
}

void InputField::ForwardSpace()
{
    if (m_ReadOnly)
        return;
    if (hasSelection())
    {
        Delete();
        SendOnValueChangedAndUpdateLabel();
        return;
    }
    // The character after the caret is removed, so the caret keeps its position; at the end of the
    // text there is nothing to remove.
    const int32_t at = caretPositionInternal();
    if (at < 0 || at >= TextLength())
        return;
    std::u16string text = FieldChars(m_Text);
    text.erase(static_cast<size_t>(at), 1);
    m_Text = FieldString(text);
    SendOnValueChangedAndUpdateLabel();
}

void InputField::Backspace()
{
    if (m_ReadOnly)
        return;
    if (hasSelection())
    {
        Delete();
        SendOnValueChangedAndUpdateLabel();
        return;
    }
    const int32_t at = caretPositionInternal();
    // At 0 no character stands before the caret. Otherwise "abcd" with the caret at 3 loses index
    // 2, giving "abd" and caret 2.
    if (at <= 0 || at > TextLength())
        return;
    std::u16string text = FieldChars(m_Text);
    text.erase(static_cast<size_t>(at - 1), 1);
    m_Text = FieldString(text);
    m_CaretPosition = m_CaretSelectPosition = at - 1;
    ClampPos(m_CaretPosition);
    ClampPos(m_CaretSelectPosition);
    SendOnValueChangedAndUpdateLabel();
}

void InputField::Insert(char16_t c)
{
    if (m_ReadOnly)
        return;
    // The selection goes before the limit is checked, so typing over part of a full field works:
    // with a limit of 5, "abcde" with two selected drops to 3 and has room.
    Delete();
    if (m_CharacterLimit > 0 && TextLength() >= m_CharacterLimit)
        return;
    std::u16string text = FieldChars(m_Text);
    const auto at = static_cast<size_t>(std::clamp(m_CaretPosition, 0, TextLength()));
    text.insert(at, 1, c);
    m_Text = FieldString(text);
    m_CaretPosition = m_CaretSelectPosition = caretPositionInternal() + 1;
    ClampPos(m_CaretPosition);
    ClampPos(m_CaretSelectPosition);
    // Only listeners are told here; OnUpdateSelected refreshes the label once after its whole
    // batch of events.
    SendOnValueChanged();
}

void InputField::Append(srt::String* input)
{
    if (m_ReadOnly || !InPlaceEditing() || input == nullptr)
        return;
    const std::u16string chars = FieldChars(input);
    // Each character takes the same validation and limit path as a typed one, so a paste can be
    // accepted in part and sends a change event per inserted character. Control characters other
    // than tab and line breaks are skipped.
    for (char16_t c : chars)
        if (c >= u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            Append(c);
}

void InputField::Append(char16_t input)
{
    // With a touch keyboard the text is taken over as a whole in LateUpdate, so single insertions
    // are ignored.
    if (m_ReadOnly || !InPlaceEditing())
        return;
    input = EvaluateCharacter(m_Text, caretPositionInternal(), input);
    if (input == 0)
        return;
    Insert(input);
}

srt::String* InputField::GetSelectedString()
{
    if (!hasSelection())
        return srt::StringNew("");
    const int32_t from = std::clamp(std::min(caretPositionInternal(), caretSelectPositionInternal()), 0, TextLength());
    const int32_t to = std::clamp(std::max(caretPositionInternal(), caretSelectPositionInternal()), 0, TextLength());
    return FieldString(FieldChars(m_Text).substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

void InputField::SendOnValueChanged()
{
    if (m_OnValueChanged != nullptr)
        m_OnValueChanged->Invoke(m_Text);
}

void InputField::SendOnSubmit()
{
    if (m_OnEndEdit != nullptr)
        m_OnEndEdit->Invoke(m_Text);
}

void InputField::SendOnValueChangedAndUpdateLabel()
{
    SendOnValueChanged();
    UpdateLabel();
}

void InputField::CopySelection()
{
    // Selected text of a password field is not handed to the clipboard, and CutSelection gets the
    // same protection by copying through here.
    GUIUtility::set_systemCopyBuffer(m_InputType != InputType::Password ? GetSelectedString() : srt::StringNew(""));
}

void InputField::CutSelection()
{
    if (m_ReadOnly)
        return;
    // The copy must come first, because Delete removes the text and collapses the selection.
    CopySelection();
    Delete();
    SendOnValueChangedAndUpdateLabel();
}

void InputField::Paste()
{
    Append(GUIUtility::get_systemCopyBuffer());
}

// Tab and newline pass without a font check, since they need no visible glyph. Other characters
// need a font that contains them, so without a font they are refused.
bool InputField::IsValidChar(char16_t c)
{
    if (c == 127)
        return false;
    if (c == u'\t' || c == u'\n')
        return true;
    Font* font = m_TextComponent != nullptr ? m_TextComponent->get_font() : nullptr;
    return Ref<Font>(font) != nullptr && font->HasCharacter(c);
}

InputField::EditState InputField::KeyPressed(Event* evt)
{
    const auto modifiers = static_cast<int32_t>(evt->get_modifiers());
    const auto platform = static_cast<int32_t>(Application::get_platform());
    const bool isMac = platform == 0 || platform == 1;
    // The shortcut modifier is a different bit on Mac platforms, so the cases below work for both.
    const bool ctrl = (modifiers & (isMac ? 8 : 2)) != 0;
    const bool shift = (modifiers & 1) != 0;
    const bool alt = (modifiers & 4) != 0;
    // Shortcuts need the modifier alone. With Alt or Shift also held, the letter falls through to
    // the character handling below, so combinations that produce text still work.
    const bool ctrlOnly = ctrl && !alt && !shift;
    switch (evt->get_keyCode())
    {
    case kKeyBackspace:
        Backspace();
        return EditState::Continue;
    case kKeyDelete:
        ForwardSpace();
        return EditState::Continue;
    case kKeyHome:
        MoveTextStart(shift);
        return EditState::Continue;
    case kKeyEnd:
        MoveTextEnd(shift);
        return EditState::Continue;
    case kKeyA:
        if (ctrlOnly)
        {
            SelectAll();
            return EditState::Continue;
        }
        break;
    case kKeyC:
        if (ctrlOnly)
        {
            CopySelection();
            return EditState::Continue;
        }
        break;
    case kKeyV:
        if (ctrlOnly)
        {
            Paste();
            return EditState::Continue;
        }
        break;
    case kKeyX:
        if (ctrlOnly)
        {
            CutSelection();
            return EditState::Continue;
        }
        break;
    case kKeyLeft:
        MoveLeft(shift, ctrl);
        return EditState::Continue;
    case kKeyRight:
        MoveRight(shift, ctrl);
        return EditState::Continue;
    case kKeyUp:
        MoveUp(shift);
        return EditState::Continue;
    case kKeyDown:
        MoveDown(shift);
        return EditState::Continue;
    case kKeyReturn:
    case kKeyPadEnter:
        // Only MultiLineNewline turns Return into text; single-line fields and MultiLineSubmit end
        // editing instead.
        if (m_LineType != LineType::MultiLineNewline)
            return EditState::Finish;
        break;
    case kKeyEscape:
        // Set before finishing, so that DeactivateInputField puts back the text saved at
        // activation.
        m_WasCanceled = true;
        return EditState::Finish;
    default:
        break;
    }
    char16_t c = evt->get_character();
    // These characters have no place on a single line; they are dropped, but editing goes on.
    if (!get_multiLine() && (c == u'\t' || c == u'\r' || c == u'\n'))
        return EditState::Continue;
    // Stores one kind of line break, whichever character the event carried.
    if (c == u'\r' || c == 3)
        c = u'\n';
    if (IsValidChar(c))
        Append(c);
    // During composition an event may carry no character although the composed text has changed,
    // so the label still needs a refresh.
    if (c == 0 && CompositionLength() > 0)
        UpdateLabel();
    return EditState::Continue;
}

void InputField::ProcessEvent(Event* e)
{
    // The returned state is dropped, so Return or Escape passed in here does not end editing by
    // itself.
    KeyPressed(e);
}

void InputField::OnUpdateSelected(BaseEventData* eventData)
{
    if (!m_AllowInput)
        return;
    bool consumed = false;
    // Several keys can arrive between two calls, so the queue is drained in one go.
    while (Event::PopEvent(m_ProcessingEvent))
    {
        const GUIEventType raw = m_ProcessingEvent->get_rawType();
        if (raw == GUIEventType::KeyDown)
        {
            consumed = true;
            if (KeyPressed(m_ProcessingEvent) == EditState::Finish)
            {
                DeactivateInputField();
                // Events still queued after the finishing key are not applied to this field.
                break;
            }
        }
        const GUIEventType type = m_ProcessingEvent->get_type();
        if (type == GUIEventType::ValidateCommand || type == GUIEventType::ExecuteCommand)
        {
            srt::String* name = m_ProcessingEvent->get_commandName();
            if (name != nullptr && srt::StringToUTF8(name) == Texts::kSelectAllCommand)
            {
                SelectAll();
                consumed = true;
            }
        }
    }
    if (consumed)
        UpdateLabel();
    // The event is marked as used even when no key was handled, as long as the field is taking
    // input.
    if (eventData != nullptr)
        eventData->Use();
}

// ---- focus ------------------------------------------------------------------------------------

bool InputField::InPlaceEditing()
{
    return !TouchScreenKeyboard::get_isSupported();
}

void InputField::ActivateInputField()
{
    if (m_TextComponent == nullptr || Ref<Font>(m_TextComponent->get_font()) == nullptr || !IsActive() ||
        !IsInteractable())
        return;
    // LateUpdate does nothing further for a field that already has focus, so a keyboard that was
    // closed has to be reopened here and given the current text again.
    if (get_isFocused() && m_Keyboard != nullptr && !m_Keyboard->get_active())
    {
        m_Keyboard->set_active(true);
        m_Keyboard->set_text(m_Text);
    }
    m_ShouldActivateNextUpdate = true;
}

void InputField::ActivateInputFieldInternal()
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (system == nullptr)
        return;
    GameObject* self = get_gameObject().object();
    if (system->get_currentSelectedGameObject() != Ref<GameObject>(self))
        system->SetSelectedGameObject(self, system->get_baseEventDataCache());
    if (TouchScreenKeyboard::get_isSupported())
    {
        if (Input::get_touchSupported())
            TouchScreenKeyboard::set_hideInput(get_shouldHideMobileInput());
        // Password entry asks for a secure keyboard with correction off; otherwise correction
        // depends on the input type.
        m_Keyboard = m_InputType == InputType::Password
                         ? TouchScreenKeyboard::Open(m_Text, m_KeyboardType, false, get_multiLine(), true)
                         : TouchScreenKeyboard::Open(m_Text, m_KeyboardType, m_InputType == InputType::AutoCorrect,
                                                     get_multiLine());
        MoveTextEnd(false);
    }
    else
    {
        // This mode is for the time of editing; DeactivateInputField sets mode 0 when it finishes.
        Input::set_imeCompositionMode(static_cast<IMECompositionMode>(1));
        OnFocus();
    }
    m_AllowInput = true;
    // Keeping the reference is enough for a later restore, because edits store a new string
    // instead of changing this one.
    m_OriginalText = m_Text;
    m_WasCanceled = false;
    SetCaretVisible();
    UpdateLabel();
}

void InputField::DeactivateInputField()
{
    // Closing can be requested repeatedly, by a finishing key, a deselect and a disable; only the
    // first request has an effect, so the end is reported once.
    if (!m_AllowInput)
        return;
    m_HasDoneFocusTransition = false;
    // Cleared before any listener runs, so a listener that disables or deselects the field comes
    // back to the guard above and returns.
    m_AllowInput = false;
    if (m_Placeholder != nullptr)
        m_Placeholder->set_enabled(m_Text->length == 0);
    if (m_TextComponent != nullptr && IsInteractable())
    {
        // Restoring comes before SendOnSubmit, so after a cancel the listeners receive the
        // original text and not the abandoned edit.
        if (m_WasCanceled)
            set_text(m_OriginalText);
        if (m_Keyboard != nullptr)
        {
            m_Keyboard->set_active(false);
            m_Keyboard = nullptr;
        }
        m_CaretPosition = m_CaretSelectPosition = 0;
        SendOnSubmit();
        Input::set_imeCompositionMode(static_cast<IMECompositionMode>(0));
    }
    MarkGeometryAsDirty();
}

void InputField::LateUpdate()
{
    if (m_ShouldActivateNextUpdate)
    {
        // Cleared before activation, because selecting the object there can call
        // ActivateInputField and set it again. The next pass then finds the field focused and
        // merely clears it.
        m_ShouldActivateNextUpdate = false;
        if (!get_isFocused())
        {
            ActivateInputFieldInternal();
            return;
        }
    }
    // Everything below keeps the text in step with the touch keyboard; in-place editing gets its
    // keys through OnUpdateSelected.
    if (InPlaceEditing() || !get_isFocused())
        return;
    AssignPositioningIfNeeded();
    if (m_Keyboard == nullptr || !m_Keyboard->get_active())
    {
        // The keyboard has closed, so its last text is collected first. The cancel flag must be
        // set before OnDeselect, which leads to the code that reads it.
        if (m_Keyboard != nullptr)
        {
            if (!m_ReadOnly)
                set_text(m_Keyboard->get_text());
            if (m_Keyboard->get_wasCanceled())
                m_WasCanceled = true;
        }
        OnDeselect(nullptr);
        return;
    }
    srt::String* keyboardText = m_Keyboard->get_text();
    if (!FieldStringsEqual(keyboardText, m_Text))
    {
        // A read-only field overrules the keyboard and sends its own text back.
        if (m_ReadOnly)
        {
            m_Keyboard->set_text(m_Text);
        }
        else
        {
            m_Text = srt::StringNew("");
            std::u16string built;
            const std::u16string incoming = FieldChars(keyboardText);
            for (char16_t c : incoming)
            {
                if (c == u'\r' || c == 3)
                    c = u'\n';
                const char16_t evaluated = EvaluateAppended(built, c);
                // Here a line break means submit. Receiving "ab\ncd" keeps "ab", drops the rest,
                // corrects the keyboard's text and ends editing.
                if (m_LineType == LineType::MultiLineSubmit && c == u'\n')
                {
                    m_Text = FieldString(built);
                    m_Keyboard->set_text(m_Text);
                    OnDeselect(nullptr);
                    return;
                }
                if (evaluated != 0)
                    built.push_back(evaluated);
            }
            // Trimming follows validation, so refused characters do not count here: with a limit
            // of 3 and the integer rule, "a1234" gives "123".
            if (m_CharacterLimit > 0 && built.size() > static_cast<size_t>(m_CharacterLimit))
                built.resize(static_cast<size_t>(m_CharacterLimit));
            m_Text = FieldString(built);
            m_CaretPosition = m_CaretSelectPosition = TextLength();
            // Changed text goes back to the keyboard. If "12a" were left there while the field
            // holds "12", each later pass would find a difference and report another change.
            if (!FieldStringsEqual(m_Text, keyboardText))
                m_Keyboard->set_text(m_Text);
            SendOnValueChangedAndUpdateLabel();
        }
    }
    // The null test is repeated because a listener called above may have ended editing, which
    // clears m_Keyboard.
    if (m_Keyboard != nullptr && m_Keyboard->get_done())
    {
        if (m_Keyboard->get_wasCanceled())
            m_WasCanceled = true;
        OnDeselect(nullptr);
    }
}

void InputField::OnSelect_impl(BaseEventData* eventData)
{
    Selectable::OnSelect_impl(eventData);
    ActivateInputField();
}

void InputField::OnDeselect_impl(BaseEventData* eventData)
{
    // Ending the edit first clears m_HasDoneFocusTransition; otherwise a state change made by the
    // base call would be forced to Highlighted.
    DeactivateInputField();
    Selectable::OnDeselect_impl(eventData);
}

void InputField::OnPointerClick(PointerEventData* eventData)
{
    if (eventData->button != InputButton::Left)
        return;
    ActivateInputField();
}

void InputField::OnSubmit(BaseEventData*)
{
    if (!IsActive() || !IsInteractable())
        return;
    if (!get_isFocused())
        m_ShouldActivateNextUpdate = true;
}

void InputField::DoStateTransition_impl(SelectionState state, bool instant)
{
    // The first press is shown as Pressed and sets the flag. Later states, such as Normal after
    // release, are shown as Highlighted until DeactivateInputField clears it, so the field looks
    // active while being edited.
    if (m_HasDoneFocusTransition)
        state = SelectionState::Highlighted;
    else if (state == SelectionState::Pressed)
        m_HasDoneFocusTransition = true;
    Selectable::DoStateTransition_impl(state, instant);
}

// ---- lifecycle --------------------------------------------------------------------------------

void InputField::OnEnable_impl()
{
    Selectable::OnEnable_impl();
    // Later code reads the length straight from m_Text, so it must not stay null.
    if (m_Text == nullptr)
        m_Text = srt::StringNew("");
    // The drawn range starts out as the whole text.
    m_DrawStart = 0;
    m_DrawEnd = TextLength();
    if (m_CachedInputRenderer != nullptr)
        GiveCaretMaterial();
    if (m_TextComponent != nullptr)
    {
        // Changes to the text component's vertices also affect the caret and the visible text, so
        // both are refreshed. OnDisable_impl removes the same two callbacks.
        m_TextComponent->RegisterDirtyVerticesCallback(m_MarkDirtyAction);
        m_TextComponent->RegisterDirtyVerticesCallback(m_UpdateLabelAction);
    }
    UpdateLabel();
}

void InputField::OnDisable_impl()
{
    m_BlinkCoroutine = nullptr;
    // Runs while the text component and mesh are still there, as it may restore text, notify
    // listeners and mark the geometry dirty.
    DeactivateInputField();
    if (m_TextComponent != nullptr)
    {
        m_TextComponent->UnregisterDirtyVerticesCallback(m_MarkDirtyAction);
        m_TextComponent->UnregisterDirtyVerticesCallback(m_UpdateLabelAction);
    }
    // Must follow DeactivateInputField, so that a rebuild requested by its dirty mark does not
    // stay queued for a disabled field.
    CanvasUpdateRegistry::UnregisterFromRebuild(this);
    if (m_CachedInputRenderer != nullptr)
        m_CachedInputRenderer->Clear();
    if (m_Mesh != nullptr)
        Object::DestroyImmediate(m_Mesh.object());
    // Drops the reference to the destroyed mesh, so nothing can draw with it after the field is
    // enabled again.
    m_Mesh = nullptr;
    Selectable::OnDisable_impl();
}
} // namespace KavelEngine::UI
