#pragma once

#include "Platform/System/View.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sys
{
// Keyboard notifications; their user info holds the keyboard's end frame
// in screen points under kKeyboardFrameEndKey as {x, y, width, height}.
extern const char* const kKeyboardDidShowNotification;
extern const char* const kKeyboardWillHideNotification;
extern const char* const kKeyboardDidHideNotification;
extern const char* const kKeyboardDidChangeFrameNotification;
extern const char* const kKeyboardFrameEndKey;
extern const char* const kTextFieldTextDidEndEditingNotification;

// The system keyboard's height in points; it shows at the screen's bottom.
constexpr double kKeyboardHeight = 216.0;
Rect KeyboardEndFrame();

class TextInputView;

// Asked before typed text changes an editor, and when return is pressed.
class TextInputDelegate
{
public:
    virtual ~TextInputDelegate() = default;
    // The replacement in UTF-16, as the system hands it over.
    virtual bool ShouldChangeText(TextInputView& view, const std::u16string& replacement) = 0;
    // A text field's return key; true lets the field handle it.
    virtual bool ShouldReturn(TextInputView& view) = 0;
    // A text view is about to edit.
    virtual bool ShouldBeginEditing(TextInputView& view) = 0;
};

// An editor: a view with text and text-input traits that can take the
// keyboard as first responder.
class TextInputView : public View
{
public:
    explicit TextInputView(const Rect& frame) : View(frame) {}
    ~TextInputView() override;

    const std::string& Text() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    // Replaces the whole text with typed text, as a selection of everything
    // and an insertion would.
    void ReplaceAllText(const std::string& text) { m_Text = text; }
    void SetDelegate(TextInputDelegate* delegate) { m_Delegate = delegate; }
    TextInputDelegate* Delegate() const { return m_Delegate; }

    int32_t keyboardType = 0;
    int32_t autocorrectionType = 0;
    bool secureTextEntry = false;
    int32_t keyboardAppearance = 0;
    int32_t autocapitalizationType = 0;
    int32_t returnKeyType = 0;
    double fontSize = 0.0;
    View* inputAccessoryView = nullptr;

    // Shows the keyboard (posting did-show and did-change-frame); false when
    // the delegate refuses to begin editing.
    bool BecomeFirstResponder();
    // Hides it (posting will-hide and did-hide, and a text field's end of editing).
    void ResignFirstResponder();
    bool IsFirstResponder() const;

    // Typed text: appended when the delegate lets it change.
    void InsertText(const std::string& utf8);
    // The return key.
    virtual void PressReturn();

protected:
    virtual bool IsTextField() const { return false; }

private:
    std::string m_Text;
    TextInputDelegate* m_Delegate = nullptr;
};

class TextField : public TextInputView
{
public:
    using TextInputView::TextInputView;
    std::string placeholder;
    int32_t borderStyle = 0;
    int32_t clearButtonMode = 0;
    void PressReturn() override;

protected:
    bool IsTextField() const override { return true; }
};

class TextView : public TextInputView
{
public:
    using TextInputView::TextInputView;
    void PressReturn() override;
};

// A toolbar with items: a custom view or a system item (0 Done, 1 Cancel)
// with its action.
class Toolbar : public View
{
public:
    struct Item
    {
        View* customView = nullptr;
        int32_t systemItem = -1;
        std::function<void()> action;
    };
    explicit Toolbar(const Rect& frame);
    ~Toolbar() override;
    std::vector<Item> items;
};

// The editor that has the keyboard, or null.
TextInputView* FirstResponder();

// The driver's keyboard keys: return, and the Done (0) or Cancel (1) item
// of the shown toolbar in front; false when nothing takes them.
bool PressKeyboardReturn();
bool PressToolbarItem(int32_t systemItem);

// UTF-8 to UTF-16 (invalid bytes become U+FFFD).
std::u16string Utf8ToUtf16(const std::string& utf8);
// The composed character sequences of a text as (start, length) in UTF-16
// units: a code point (a surrogate pair counts as one) with the combining
// marks, variation selectors and joiner sequences that follow it.
std::vector<std::pair<size_t, size_t>> ComposedCharacterSequences(const std::u16string& text);
// The length of the sequence that starts at start (below the text's size).
size_t ComposedSequenceLengthSlow(const std::u16string& text, size_t start);
inline size_t ComposedSequenceLength(const std::u16string& text, size_t start)
{
    // Most text: a unit that is no surrogate, followed by nothing that can
    // combine (every combining unit lies at U+0300 or above).
    const char16_t c = text[start];
    if ((c < 0xD800 || c > 0xDFFF) && (start + 1 == text.size() || text[start + 1] < 0x0300))
        return 1;
    return ComposedSequenceLengthSlow(text, start);
}
} // namespace sys
