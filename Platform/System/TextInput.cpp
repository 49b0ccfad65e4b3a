/*
 * Models the system keyboard: which editor has it, what its keys do and which notifications
 * observers receive, along with the UTF-16 text helpers that typing needs. One file-wide pointer
 * names the editor with the keyboard; taking or giving it up changes the pointer first and posts
 * the notifications afterwards. Toolbars register themselves on construction, so a Done or Cancel
 * press can search them. Typed text is stored as UTF-8 but shown to the delegate as UTF-16.
 */
#include "Platform/System/TextInput.h"

#include "Platform/System/Device.h"
#include "Platform/System/Notifications.h"

#include <algorithm>

namespace sys
{
const char* const kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
const char* const kKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
const char* const kKeyboardFrameEndKey = "UIKeyboardFrameEndUserInfoKey";
const char* const kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

namespace
{
// Not owned; the editor's destructor clears it.
TextInputView* g_FirstResponder = nullptr;
// Not owned, in order of construction, which is what lets a press search the newest first.
std::vector<Toolbar*> g_Toolbars;

PlistValue FrameInfo(const Rect& frame)
{
    PlistValue info = PlistValue::MakeDictionary();
    PlistValue rect = PlistValue::MakeArray();
    for (double value : {frame.x, frame.y, frame.width, frame.height})
        rect.ArrayItems().push_back(PlistValue::Real(value));
    info.DictionaryItems()[kKeyboardFrameEndKey] = rect;
    return info;
}

// Neither the view nor a superview hidden; inWindow asks that the chain
// ends in a window too.
bool IsVisible(const View* view, bool inWindow)
{
    for (; view != nullptr; view = view->Superview())
    {
        if (view->IsHidden())
            return false;
        // The hidden check comes first, so a hidden window hides its contents. Views above a
        // window are not looked at.
        if (dynamic_cast<const Window*>(view) != nullptr)
            return true;
    }
    return !inWindow;
}

// The lowest range starts at U+0300, and ComposedSequenceLength relies on that bound to skip the
// slow path; a lower range would need the bound moved too.
bool IsCombining(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF);
}

// The code point at i and its length in units.
char32_t CodePointAt(const std::u16string& text, size_t i, size_t& length)
{
    const char16_t c = text[i];
    // A surrogate without its partner falls through and is returned as it is, with length 1. A
    // pair is joined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
    {
        length = 2;
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    length = 1;
    return c;
}
} // namespace

Rect KeyboardEndFrame()
{
    const Screen& screen = MainScreen();
    // On a screen 480 points high the top edge is at 480 - 216 = 264.
    return Rect{0.0, screen.height - kKeyboardHeight, screen.width, kKeyboardHeight};
}

TextInputView::~TextInputView()
{
    // An editor destroyed while it has the keyboard just lets go of it; no hide notifications are
    // posted.
    if (g_FirstResponder == this)
        g_FirstResponder = nullptr;
}

bool TextInputView::BecomeFirstResponder()
{
    if (g_FirstResponder == this)
        return true;
    // Asked before the current editor resigns, so a refusal leaves the keyboard where it was. Text
    // fields are not asked.
    if (!IsTextField() && m_Delegate != nullptr && !m_Delegate->ShouldBeginEditing(*this))
        return false;
    // The old editor's end and hide notifications come before the new editor's show notifications.
    if (g_FirstResponder != nullptr)
        g_FirstResponder->ResignFirstResponder();
    // Set before posting, so an observer that calls FirstResponder() gets the new editor.
    g_FirstResponder = this;
    const PlistValue info = FrameInfo(KeyboardEndFrame());
    NotificationCenter::Default().Post(kKeyboardDidChangeFrameNotification, nullptr, info);
    NotificationCenter::Default().Post(kKeyboardDidShowNotification, nullptr, info);
    return true;
}

void TextInputView::ResignFirstResponder()
{
    if (g_FirstResponder != this)
        return;
    // Cleared before posting, so a second resign from inside an observer returns at once.
    g_FirstResponder = nullptr;
    const Rect shown = KeyboardEndFrame();
    // The end frame is the shown one moved down by its own height, just below the screen: 264 +
    // 216 = 480 on a 480-point screen.
    const PlistValue info = FrameInfo(Rect{shown.x, shown.y + shown.height, shown.width, shown.height});
    NotificationCenter& center = NotificationCenter::Default();
    // Editing ends at once; the keyboard's own notifications follow its animation.
    if (IsTextField())
        center.Post(kTextFieldTextDidEndEditingNotification, this);
    center.Post(kKeyboardWillHideNotification, nullptr, info);
    center.Post(kKeyboardDidChangeFrameNotification, nullptr, info);
    center.Post(kKeyboardDidHideNotification, nullptr, info);
}

bool TextInputView::IsFirstResponder() const
{
    return g_FirstResponder == this;
}

void TextInputView::InsertText(const std::string& utf8)
{
    // The delegate sees only the inserted text, not the result. Without a delegate every insertion
    // is accepted; SetText never asks.
    if (m_Delegate != nullptr && !m_Delegate->ShouldChangeText(*this, Utf8ToUtf16(utf8)))
        return;
    m_Text += utf8;
}

void TextInputView::PressReturn()
{
}

void TextField::PressReturn()
{
    if (Delegate() != nullptr)
        Delegate()->ShouldReturn(*this);
}

void TextView::PressReturn()
{
    // Goes through InsertText, so the delegate can refuse a line break like any other text.
    InsertText("\n");
}

Toolbar::Toolbar(const Rect& frame) : View(frame)
{
    g_Toolbars.push_back(this);
}

Toolbar::~Toolbar()
{
    // PressToolbarItem dereferences every registered pointer, so a destroyed toolbar must not stay
    // in the list.
    g_Toolbars.erase(std::remove(g_Toolbars.begin(), g_Toolbars.end(), this), g_Toolbars.end());
}

TextInputView* FirstResponder()
{
    return g_FirstResponder;
}

bool PressKeyboardReturn()
{
    // True means that an editor had the keyboard, even if the key changed nothing.
    if (g_FirstResponder == nullptr)
        return false;
    g_FirstResponder->PressReturn();
    return true;
}

bool PressToolbarItem(int32_t systemItem)
{
    // The keyboard's accessory first, then the toolbars shown in a window,
    // then those not hidden, newest first.
    std::vector<Toolbar*> candidates;
    if (g_FirstResponder != nullptr)
    {
        // The cast gives null for an accessory that is missing or is no toolbar. The accessory is
        // not tested for visibility.
        if (auto* accessory = dynamic_cast<Toolbar*>(g_FirstResponder->inputAccessoryView))
            candidates.push_back(accessory);
    }
    // A toolbar shown in a window passes both rounds and is listed twice; its earlier place
    // decides.
    for (bool inWindow : {true, false})
    {
        for (auto it = g_Toolbars.rbegin(); it != g_Toolbars.rend(); ++it)
        {
            if (IsVisible(*it, inWindow))
                candidates.push_back(*it);
        }
    }
    for (Toolbar* toolbar : candidates)
    {
        for (const Toolbar::Item& item : toolbar->items)
        {
            // A matching item without an action is passed over, so a later toolbar can still take
            // the press.
            if (item.systemItem == systemItem && item.action)
            {
                // A copy: the action may rebuild the items.
                const std::function<void()> action = item.action;
                // The action may also destroy the toolbar, so nothing of it is touched after the
                // call.
                action();
                return true;
            }
        }
    }
    return false;
}

std::u16string Utf8ToUtf16(const std::string& utf8)
{
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size())
    {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The number of continuation bytes the lead byte announces; -1 marks a byte that cannot
        // start a sequence.
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        char32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        bool valid = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
        for (int k = 1; valid && k <= extra; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // The minimum for each length rejects overlong forms: C0 AF decodes to 0x2F, below 0x80.
        // `extra` is a valid index here because -1 has already cleared `valid`.
        if (valid && (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (!valid)
        {
            // Only one byte is skipped, so a valid character after a broken lead survives. A text
            // ending in E2 82 gives two U+FFFD, one for each byte.
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (c >= 0x10000)
        {
            // U+1F600 becomes 0xF600 here; its upper bits 0x3D and lower ten bits 0x200 give D83D
            // DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

size_t ComposedSequenceLengthSlow(const std::u16string& text, size_t start)
{
    size_t length = 0;
    CodePointAt(text, start, length);
    size_t i = start + length;
    while (i < text.size())
    {
        const char32_t next = CodePointAt(text, i, length);
        // "e" followed by U+0301 ends up with length 2.
        if (IsCombining(next))
            i += length;
        else if (next == 0x200D && i + 1 < text.size())
        {
            // A joiner binds the code point after it.
            i += 1;
            // Whatever follows the joiner is taken, combining or not: U+1F468 U+200D U+1F469
            // measures 2 + 1 + 2 = 5 units. A joiner at the very end of the text is not bound and
            // starts a sequence of its own.
            CodePointAt(text, i, length);
            i += length;
        }
        else
            break;
    }
    return i - start;
}

std::vector<std::pair<size_t, size_t>> ComposedCharacterSequences(const std::u16string& text)
{
    std::vector<std::pair<size_t, size_t>> sequences;
    for (size_t i = 0; i < text.size();)
    {
        // At least 1, so the loop advances and the sequences cover the text without gaps: "e",
        // U+0301, "x" gives (0, 2) and (2, 1).
        const size_t length = ComposedSequenceLength(text, i);
        sequences.emplace_back(i, length);
        i += length;
    }
    return sequences;
}
} // namespace sys
