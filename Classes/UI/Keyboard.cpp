/*
 * Runs one text input session at a time for the engine, which drives it through the KavelKeyboard
 * functions and polls for the result. Create loads text and traits into one of two editors, and
 * show attaches that editor while still hidden and gives it focus. The system's keyboard
 * notifications then supply the frame, and positionInput places the editor above it and reveals
 * it. Done, return, Cancel and the loss of focus end in hide, which sets the flag the engine
 * polls. The wish to hide the input field lives in file-level flags, so it can be set before a
 * keyboard exists.
 */
#include "Classes/UI/Keyboard.h"

#include "Classes/KavelAppController.h"
#include "Platform/System/Device.h"
#include "Platform/System/Notifications.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"

#include <algorithm>
#include <iterator>

namespace
{
// Lives to the process's end and is never destroyed at exit: its views and
// observers belong to the stand-in's own statics, which may be gone by then.
KeyboardDelegate* g_Keyboard = nullptr;
bool g_HideInput = false;
// Set with each new value of g_HideInput and cleared once updateInputHidden has applied it, so a
// request made while no keyboard is active waits for the next layout.
bool g_HideInputChanged = false;

constexpr int32_t kReturnKeyDefault = 0;
constexpr int32_t kReturnKeyDone = 9;
constexpr int32_t kCapitalizationNone = 0;
constexpr int32_t kCapitalizationSentences = 2;

// Single code points and ranges (first, last) that count as emoji on their own.
constexpr char16_t kEmojiRanges[][2] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604},
    {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F},
    {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
    {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

// Sums the inclusive ranges, so {0x2194, 0x2199} adds 6. The assertion below stops the build when
// an edit changes the total, but it checks the total and not the order that the lookup depends on.
constexpr int EmojiCodePointCount()
{
    int count = 0;
    for (const auto& range : kEmojiRanges)
        count += range[1] - range[0] + 1;
    return count;
}
static_assert(EmojiCodePointCount() == 163);

bool IsEmojiCodePoint(char16_t c)
{
    // Rejects plain ASCII and whatever lies beyond the table without a search.
    if (c < kEmojiRanges[0][0] || c > kEmojiRanges[std::size(kEmojiRanges) - 1][1])
        return false;
    // The ranges are sorted: the first whose end is not below c is the only candidate.
    const auto* range = std::lower_bound(std::begin(kEmojiRanges), std::end(kEmojiRanges), c,
                                         [](const char16_t (&r)[2], char16_t value) { return r[1] < value; });
    // For 0x2196 the candidate is {0x2194, 0x2199}, which starts at or below it, so it matches.
    // For 0x2605 the candidate is {0x260E, 0x260E}, which starts above it, so it does not.
    return range != std::end(kEmojiRanges) && (*range)[0] <= c;
}

// Judges a composed sequence by its first one or two UTF-16 units; later units are not looked at.
// The length must be at least 1, since the first unit is read without a check.
bool IsEmojiSequence(const char16_t* units, size_t length)
{
    const char16_t c = units[0];
    const char16_t d = length > 1 ? units[1] : 0;
    if (c >= 0xD800 && c <= 0xDBFF)
    {
        // A high surrogate at the end of the text has no partner to combine with.
        if (length < 2)
            return false;
        // Joins the surrogate pair: D83D DE00 gives 0x3D * 1024 + 0x200 + 0x10000 = 0x1F600, which
        // is inside the range tested below.
        const int32_t codePoint = (c - 0xD800) * 1024 + (d - 0xDC00) + 0x10000;
        return codePoint >= 0x1D000 && codePoint <= 0x1F9FF;
    }
    // U+20E3 is the combining keycap. It turns a digit, which is no emoji on its own, into one.
    if (d == 0x20E3 && length >= 2)
        return true;
    return IsEmojiCodePoint(c);
}

sys::Rect KeyboardRect(double x, double y, double width, double height)
{
    return sys::Rect{x, y, width, height};
}

// The smallest rectangle that holds both. Right and bottom edges are compared rather than sizes,
// because the two may start at different points.
sys::Rect KeyboardUnion(const sys::Rect& a, const sys::Rect& b)
{
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return KeyboardRect(left, top, right - left, bottom - top);
}

// Reads the keyboard's final frame as x, y, width and height. When the entry is missing or does
// not have four items it returns false and leaves the frame untouched, and the observers then
// ignore the notification.
bool KeyboardFrameFromNotification(const sys::Notification& notification, sys::Rect& frame)
{
    const sys::PlistValue* value = notification.userInfo.IsNull()
                                       ? nullptr
                                       : notification.userInfo.Find(sys::kKeyboardFrameEndKey);
    if (value == nullptr || value->ArrayItems().size() != 4)
        return false;
    const auto& items = value->ArrayItems();
    frame = KeyboardRect(items[0].RealValue(), items[1].RealValue(), items[2].RealValue(), items[3].RealValue());
    return true;
}

double KeyboardMainViewHeight()
{
    const sys::View* main = GetAppMainView();
    return main != nullptr ? main->Frame().height : sys::MainScreen().height;
}
} // namespace

// Walks the text one composed sequence at a time, so an accent combined with a letter is not
// judged as a character of its own. Progress depends on the sequence length being above zero.
// Empty text gives false.
bool ContainsEmoji(const std::u16string& text)
{
    for (size_t start = 0; start < text.size();)
    {
        const size_t length = sys::ComposedSequenceLength(text, start);
        if (IsEmojiSequence(text.data() + start, length))
            return true;
        start += length;
    }
    return false;
}

KeyboardDelegate::KeyboardDelegate()
{
    if (g_Keyboard != nullptr)
        sys::ReportAssertionFailure("You can have only one instance of KeyboardDelegate");

    // These rectangles are starting values. positionInput later sets the whole frame of the text
    // view and the toolbar, but just the width of the field, which keeps the position and height
    // given here.
    m_TextView = std::make_unique<sys::TextView>(KeyboardRect(0, 480, 480, 30));
    m_TextView->SetDelegate(this);
    m_TextView->fontSize = 18;
    m_TextView->SetHidden(true);

    m_TextField = std::make_unique<sys::TextField>(KeyboardRect(0, 0, 120, 30));
    m_TextField->SetDelegate(this);
    m_TextField->borderStyle = 3;
    m_TextField->fontSize = 20;
    m_TextField->clearButtonMode = 1;

    m_ViewToolbar = createToolbarWithView(nullptr);
    // The field must exist by now, since the toolbar stores a plain pointer to it. The member
    // order in the class also matters: the toolbar is declared after the field and so is destroyed
    // before it.
    m_FieldToolbar = createToolbarWithView(m_TextField.get());

    sys::NotificationCenter& center = sys::NotificationCenter::Default();
    // The observers capture this as a raw pointer, so every id has to be kept in m_Observers for
    // the destructor to remove.
    m_Observers.push_back(center.AddObserver(sys::kKeyboardDidShowNotification,
                                             [this](const sys::Notification& n)
                                             {
                                                 sys::Rect frame;
                                                 if (KeyboardFrameFromNotification(n, frame))
                                                     keyboardDidShow(frame);
                                             }));
    m_Observers.push_back(
        center.AddObserver(sys::kKeyboardWillHideNotification, [this](const sys::Notification&) { systemHideKeyboard(); }));
    m_Observers.push_back(center.AddObserver(sys::kKeyboardDidHideNotification,
                                             [this](const sys::Notification&)
                                             {
                                                 // A pending show request stays pending.
                                                 if (m_VisibleState != kShowRequested)
                                                     m_VisibleState = kHidden;
                                             }));
    m_Observers.push_back(center.AddObserver(sys::kKeyboardDidChangeFrameNotification,
                                             [this](const sys::Notification& n)
                                             {
                                                 sys::Rect frame;
                                                 if (KeyboardFrameFromNotification(n, frame))
                                                     keyboardDidChangeFrame(frame);
                                             }));
    // A field that loses focus ends the session just as the Done button does.
    m_Observers.push_back(center.AddObserver(sys::kTextFieldTextDidEndEditingNotification,
                                             [this](const sys::Notification&) { textInputDone(); }));
}

KeyboardDelegate::~KeyboardDelegate()
{
    // Observers go first, so that giving up focus below cannot call back into an object that is
    // being destroyed.
    for (uint64_t observer : m_Observers)
        sys::NotificationCenter::Default().RemoveObserver(observer);
    m_TextField->ResignFirstResponder();
    m_TextView->ResignFirstResponder();
    // Undoes the touch registration from createToolbarWithView while the toolbars are still alive.
    KavelEndTouchesForView(m_ViewToolbar.get());
    KavelEndTouchesForView(m_FieldToolbar.get());
}

void KeyboardDelegate::Initialize()
{
    if (g_Keyboard != nullptr)
        sys::ReportAssertionFailure("[KeyboardDelegate Initialize] called after creating keyboard");
    // Made before the old one goes, so that the second instance is reported.
    KeyboardDelegate* keyboard = new KeyboardDelegate();
    delete g_Keyboard;
    g_Keyboard = keyboard;
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (g_Keyboard == nullptr)
        g_Keyboard = new KeyboardDelegate();
    return g_Keyboard;
}

// Most entry points use this rather than Instance, so that asking about a keyboard or hiding it
// does not create one.
KeyboardDelegate* KeyboardDelegate::Existing()
{
    return g_Keyboard;
}

void KeyboardDelegate::Destroy()
{
    delete g_Keyboard;
    g_Keyboard = nullptr;
    // The hide request outlives an instance otherwise; clearing it lets the next keyboard start
    // with its input field shown.
    g_HideInput = false;
    g_HideInputChanged = false;
}

// Takes an active keyboard down for the rotation. hideUI leaves the state at kHiding, so
// m_Rotating has to remember that FinishReorientation must bring it back; a keyboard that was not
// active stays down.
void KeyboardDelegate::StartReorientation()
{
    if (g_Keyboard != nullptr && g_Keyboard->active())
    {
        g_Keyboard->hideUI();
        g_Keyboard->m_Rotating = true;
    }
}

void KeyboardDelegate::FinishReorientation()
{
    if (g_Keyboard != nullptr && g_Keyboard->m_Rotating)
    {
        g_Keyboard->showUI();
        g_Keyboard->m_Rotating = false;
    }
}

// Builds a bar with an optional view in front, followed by the Done and Cancel buttons. The view
// is not owned by the bar, and the buttons capture this, so the bar must not outlive the delegate.
std::unique_ptr<sys::Toolbar> KeyboardDelegate::createToolbarWithView(sys::View* view)
{
    auto toolbar = std::make_unique<sys::Toolbar>(KeyboardRect(0, 160, 320, 40));
    // Touches on the toolbar are the keyboard's, not the game's.
    KavelProcessTouchesForView(toolbar.get(), 0);
    toolbar->SetHidden(false);
    if (view != nullptr)
    {
        toolbar->items.push_back(sys::Toolbar::Item{view, -1, nullptr});
        toolbar->AddSubview(view);
    }
    toolbar->items.push_back(sys::Toolbar::Item{nullptr, 0, [this] { textInputDone(); }});
    toolbar->items.push_back(sys::Toolbar::Item{nullptr, 1, [this] { textInputCancel(); }});
    return toolbar;
}

void KeyboardDelegate::setTextInputTraits(sys::TextInputView& view, const KeyboardParams& params,
                                          int32_t capitalization)
{
    view.keyboardType = params.keyboardType;
    view.autocorrectionType = params.autocorrectionType;
    view.secureTextEntry = params.secure;
    view.keyboardAppearance = params.keyboardAppearance;
    view.autocapitalizationType = capitalization;
}

// Starts a new session: ends a running one, fills the chosen editor and clears the outcome flags.
// Nothing is shown until show is called.
void KeyboardDelegate::setKeyboardParams(const KeyboardParams& params)
{
    // Must come first, because hide works on the editor of the old session, which is replaced
    // below. It also sets m_Done, which is why the flags are cleared at the end.
    if (active())
        hide();
    m_InitialText = params.text != nullptr ? params.text : "";
    m_KeyboardType = params.keyboardType;
    // Types 3 and 7 are UIKit's URL and e-mail keyboards, where a capital at the start of a
    // sentence would be in the way.
    const int32_t capitalization =
        m_KeyboardType == 3 || m_KeyboardType == 7 ? kCapitalizationNone : kCapitalizationSentences;
    m_Multiline = params.multiline;
    if (m_Multiline)
    {
        m_TextView->SetText(m_InitialText);
        setTextInputTraits(*m_TextView, params, capitalization);
        m_InputView = m_TextView.get();
        // The text view is both what takes focus and what is placed on screen. In single-line mode
        // the two differ: the field takes focus while the toolbar around it is attached, moved and
        // hidden.
        m_EditView = m_TextView.get();
    }
    else
    {
        m_TextField->SetText(m_InitialText);
        setTextInputTraits(*m_TextField, params, capitalization);
        m_TextField->placeholder = params.placeholder != nullptr ? params.placeholder : "";
        m_InputView = m_TextField.get();
        m_EditView = m_FieldToolbar.get();
    }
    // Depends on m_KeyboardType, so it has to follow the assignment above.
    shouldHideInput(g_HideInput);
    m_Done = false;
    m_Canceled = false;
}

void KeyboardDelegate::show()
{
    showUI();
}

// Ends the session for the engine too, whereas hideUI merely takes the views down.
void KeyboardDelegate::hide()
{
    hideUI();
    m_Done = true;
}

// Does nothing until setKeyboardParams has chosen an editor.
void KeyboardDelegate::showUI()
{
    if (m_EditView == nullptr)
        return;
    // Stays hidden until the keyboard's frame is known; positionInput then places it and
    // updateInputHidden reveals it. Otherwise it would appear for a moment at its old position.
    m_EditView->SetHidden(true);
    if (sys::View* main = GetAppMainView())
        main->AddSubview(m_EditView);
    // Comes after the view is attached, because UIKit gives focus only to a view inside a window's
    // hierarchy.
    m_InputView->BecomeFirstResponder();
}

void KeyboardDelegate::hideUI()
{
    // Set before focus is given up. If the hide notifications arrive during that call they move
    // the state on to kHidden, which a later assignment would overwrite.
    m_VisibleState = kHiding;
    if (m_InputView != nullptr)
        m_InputView->ResignFirstResponder();
    if (m_EditView != nullptr)
    {
        m_EditView->RemoveFromSuperview();
        m_EditView->SetHidden(true);
    }
}

// The system took the keyboard away: the editor is hidden and the area emptied, but the session is
// not marked done.
void KeyboardDelegate::systemHideKeyboard()
{
    if (m_EditView != nullptr)
        m_EditView->SetHidden(true);
    m_Area = sys::Rect();
}

void KeyboardDelegate::updateInputHidden()
{
    if (g_HideInputChanged)
    {
        shouldHideInput(g_HideInput);
        g_HideInputChanged = false;
    }
    // With the field hidden its Done button is hidden too, so the return key takes on that role.
    m_TextField->returnKeyType = m_InputHidden ? kReturnKeyDone : kReturnKeyDefault;
    if (m_EditView != nullptr)
        m_EditView->SetHidden(m_InputHidden);
    if (m_InputView != nullptr)
        m_InputView->SetHidden(m_InputHidden);
}

void KeyboardDelegate::shouldHideInput(bool hide)
{
    // Only keyboards with a return key can do without the field.
    const int32_t t = m_KeyboardType;
    // Types 4, 5 and 6 keep their field even when hiding is requested, since it carries the Done
    // and Cancel buttons.
    m_InputHidden = hide && (t == 0 || t == 1 || t == 2 || t == 3 || t == 7);
}

// Puts the editor directly above the keyboard, whose top edge is y. With y = 264 the toolbar runs
// from 224 to 264.
void KeyboardDelegate::positionInput(const sys::Rect& keyboard, double x, double y)
{
    if (m_Multiline)
    {
        const double height = GetDeviceDPI() > 300.0f ? 75.0 : 100.0;
        m_TextView->SetFrame(KeyboardRect(0, y - height, keyboard.width, height));
    }
    else
    {
        m_FieldToolbar->SetFrame(KeyboardRect(0, y - 40, keyboard.width, 40));
        // The field leaves room for the Done and Cancel buttons.
        sys::Rect field = m_TextField->Frame();
        // On a keyboard 320 wide this leaves the field 320 - 154 = 166.
        field.width = keyboard.width - 154;
        m_TextField->SetFrame(field);
    }
    m_Area = KeyboardRect(x, y, keyboard.width, keyboard.height);
    updateInputHidden();
}

// The area covered on screen, including the editor while it is visible. A keyboard at y 200 with
// height 280 and a toolbar at y 160 with height 40 give y 160 and height 320.
sys::Rect KeyboardDelegate::queryArea() const
{
    if (m_EditView == nullptr || m_EditView->IsHidden())
        return m_Area;
    return KeyboardUnion(m_Area, m_EditView->Frame());
}

std::string KeyboardDelegate::getText() const
{
    // Cancel discards the edits: text that began as "abc" and was changed to "abcd" reads as "abc"
    // again.
    if (m_Canceled)
        return m_InitialText;
    return m_Multiline ? m_TextView->Text() : m_TextField->Text();
}

// Replaces the text in the editor but not m_InitialText, so a cancel still returns the text the
// session was created with.
void KeyboardDelegate::setText(const std::string& text)
{
    sys::TextInputView& editor = m_Multiline ? static_cast<sys::TextInputView&>(*m_TextView) : *m_TextField;
    // iOS 7 keeps stale text unless the whole text is replaced first.
    if (osVersion70Plus && !osVersion80Plus)
        editor.ReplaceAllText(text);
    editor.SetText(text);
}

// A requested show already counts as active, before the system has reported a keyboard.
bool KeyboardDelegate::active() const
{
    if (m_VisibleState == kShowRequested || m_VisibleState == kShown)
        return true;
    // The focus test serves multi-line input, where the edit view is the text view itself. In
    // single-line mode the edit view is the toolbar, and the state decides.
    const auto* editor = dynamic_cast<const sys::TextInputView*>(m_EditView);
    return editor != nullptr && editor->IsFirstResponder();
}

void KeyboardDelegate::textInputDone()
{
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    // Set before hide marks the session done, so that whoever sees it done can also tell that it
    // was cancelled.
    m_Canceled = true;
    hide();
}

bool KeyboardDelegate::ShouldChangeText(sys::TextInputView&, const std::u16string& replacement)
{
    // A replacement is refused as a whole: pasting a word with one emoji in it inserts nothing.
    // Deleting passes, as its replacement is empty.
    return !ContainsEmoji(replacement);
}

bool KeyboardDelegate::ShouldReturn(sys::TextInputView&)
{
    hide();
    return true;
}

bool KeyboardDelegate::ShouldBeginEditing(sys::TextInputView& view)
{
    view.inputAccessoryView = m_ViewToolbar.get();
    return true;
}

// Converts the origin and keeps the size. Without a main view the screen frame is returned as it
// is.
sys::Rect KeyboardDelegate::ToMainView(const sys::Rect& screenFrame) const
{
    sys::Rect frame = screenFrame;
    if (const sys::View* main = GetAppMainView())
        main->ConvertFromWindow(screenFrame.x, screenFrame.y, frame.x, frame.y);
    return frame;
}

void KeyboardDelegate::keyboardDidShow(const sys::Rect& screenFrame)
{
    // No session has been set up yet, so there is no editor to place.
    if (m_InputView == nullptr)
        return;
    const sys::Rect frame = ToMainView(screenFrame);
    positionInput(frame, frame.x, frame.y);
    m_VisibleState = kShown;
}

void KeyboardDelegate::keyboardDidChangeFrame(const sys::Rect& screenFrame)
{
    const sys::Rect frame = ToMainView(screenFrame);
    // A frame that starts at or below the bottom edge is off screen: in a main view 480 high, y =
    // 480 hides the editor and y = 264 places it.
    if (frame.y >= KeyboardMainViewHeight())
        systemHideKeyboard();
    else
        positionInput(frame, frame.x, frame.y);
}

void KavelKeyboardCreate(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                         const char* placeholder)
{
    KeyboardParams params;
    params.text = text;
    params.placeholder = placeholder;
    params.keyboardType = type >= 0 && type <= 7 ? type : 0;
    // UIKit's values: 0 leaves autocorrection to the system's default, 1 turns it off.
    params.autocorrectionType = autocorrection ? 0 : 1;
    params.keyboardAppearance = alert ? 1 : 0;
    params.multiline = multiline;
    params.secure = secure;
    KeyboardDelegate::Instance()->setKeyboardParams(params);
}

// Makes active() true ahead of the real show. A late notification that an earlier keyboard has
// hidden does not cancel the request.
void KavelKeyboardPrepareShow()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->setVisibleState(KeyboardDelegate::kShowRequested);
}

void KavelKeyboardShow()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->show();
}

void KavelKeyboardHide()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->hide();
}

void KavelKeyboardSetText(const char* text)
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->setText(text != nullptr ? text : "");
}

std::string KavelKeyboardGetText()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr ? keyboard->getText() : std::string();
}

bool KavelKeyboardIsActive()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->active();
}

bool KavelKeyboardIsDone()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->done();
}

bool KavelKeyboardWasCanceled()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->canceled();
}

// Takes effect at once on an active keyboard; otherwise the next setKeyboardParams or layout
// applies it.
void KavelKeyboardSetInputHidden(bool hidden)
{
    g_HideInput = hidden;
    g_HideInputChanged = true;
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard != nullptr && keyboard->active())
        keyboard->updateInputHidden();
}

bool KavelKeyboardIsInputHidden()
{
    // Returns the request, not the outcome: with a keyboard type that must keep its field this can
    // be true while the field is visible.
    return g_HideInput;
}

void InstallKeyboard()
{
    // The slot is not the sole way to get an instance, as KavelKeyboardCreate makes a missing one
    // through Instance.
    GetKavelShellInterface().createKeyboard = &KeyboardDelegate::Initialize;
}
