/*
 * Drives the on-screen keyboard through its KavelKeyboard entry points and checks delegate state,
 * layout and text against a simulated system. The fixture creates one delegate per test on a fixed
 * screen, and the tests then play the system's part by delivering text, pressing buttons and
 * posting notifications. The normal order is create, prepare, show and hide, and several tests
 * depart from it on purpose. The delegate, the screen and the first responder are process-wide
 * state, so teardown destroys the delegate and restores the screen.
 */
#include "Runtime/Platform/iOS/Tests/AssertionReports.h"
#include "Classes/UI/Keyboard.h"
#include "Platform/System/Device.h"
#include "Platform/System/Input.h"
#include "Platform/System/Notifications.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Platform/iOS/KeyboardOnScreen.h"
#include "Runtime/Platform/iOS/TouchInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The layout tests compute with this 667 x 375 screen, so it must be set before the
        // delegate is created.
        m_SavedScreen = sys::MainScreen();
        sys::MainScreen() = sys::Screen{667, 375, 2};
        InstallTouchInput();
        // Capturing starts before the delegate exists, so a report from the first Initialize would
        // also show up in the test that compares the whole list.
        CaptureAssertionReports();
        KeyboardDelegate::Initialize();
    }
    void TearDown() override
    {
        // One test destroys the delegate itself, so this call must also work when no instance is
        // left.
        KeyboardDelegate::Destroy();
        sys::SetAssertionHandler(nullptr);
        sys::MainScreen() = m_SavedScreen;
    }
    // Valid only while an instance exists: after Destroy, Existing() returns null and this would
    // dereference it.
    KeyboardDelegate& Keyboard() { return *KeyboardDelegate::Existing(); }
    // Leaves the keyboard fully shown, with the single-line field or the text view as input. Tests
    // that need the state between prepare and show make the three calls themselves.
    void Open(int32_t type, bool multiline = false, const char* text = "start")
    {
        KavelKeyboardCreate(type, true, multiline, false, false, text, "hint");
        KavelKeyboardPrepareShow();
        KavelKeyboardShow();
    }
    static void ExpectRect(const sys::Rect& r, double x, double y, double width, double height)
    {
        EXPECT_EQ(r.x, x);
        EXPECT_EQ(r.y, y);
        EXPECT_EQ(r.width, width);
        EXPECT_EQ(r.height, height);
    }

    sys::Screen m_SavedScreen;
};
} // namespace

TEST_F(KeyboardTest, TypesAndTraits)
{
    // Types 0 to 7 pass through unchanged, while 8 and -1 are out of range and fall back to type
    // 0. Types 3 and 7 expect capitalization 0, the others 2.
    struct Case
    {
        int32_t type, expectedType, capitalization;
    } cases[] = {{0, 0, 2}, {1, 1, 2}, {2, 2, 2}, {3, 3, 0}, {4, 4, 2},
                 {5, 5, 2}, {6, 6, 2}, {7, 7, 0}, {8, 0, 2}, {-1, 0, 2}};
    for (const Case& c : cases)
    {
        // Null text and hint are accepted, and the field then reads as empty. Nothing is shown
        // between rounds, so each create simply reconfigures the same field.
        KavelKeyboardCreate(c.type, false, false, true, true, nullptr, nullptr);
        const sys::TextField& field = Keyboard().textField();
        EXPECT_EQ(field.keyboardType, c.expectedType) << c.type;
        EXPECT_EQ(field.autocapitalizationType, c.capitalization) << c.type;
        EXPECT_EQ(field.autocorrectionType, 1);
        EXPECT_EQ(field.keyboardAppearance, 1);
        EXPECT_TRUE(field.secureTextEntry);
        EXPECT_EQ(field.Text(), "");
    }
    // The multiline flag moves the input from the field to the text view, so the traits are
    // checked there with the flags reversed.
    KavelKeyboardCreate(0, true, true, false, false, "x", "y");
    EXPECT_EQ(Keyboard().textView().autocorrectionType, 0);
    EXPECT_EQ(Keyboard().textView().keyboardAppearance, 0);
    EXPECT_EQ(Keyboard().inputView(), &Keyboard().textView());
}

TEST_F(KeyboardTest, StatesFollowTheSystemKeyboard)
{
    EXPECT_FALSE(KavelKeyboardIsActive());
    KavelKeyboardCreate(0, true, false, false, false, "a", "");
    // A prepared keyboard already counts as active although its visible state is still 0 and
    // nothing has the focus yet.
    KavelKeyboardPrepareShow();
    EXPECT_EQ(Keyboard().visibleState(), 0);
    EXPECT_TRUE(KavelKeyboardIsActive());
    KavelKeyboardShow();
    EXPECT_EQ(Keyboard().visibleState(), 1);
    EXPECT_EQ(sys::FirstResponder(), &Keyboard().textField());
    KavelKeyboardHide();
    EXPECT_EQ(Keyboard().visibleState(), 3); // hiding (2), then the system's did-hide
    EXPECT_TRUE(KavelKeyboardIsDone());
    EXPECT_FALSE(KavelKeyboardIsActive());

    // A did-hide from an earlier keyboard can arrive after the next one is prepared. It must not
    // end the new request, so the state stays 0 instead of going to 3.
    KavelKeyboardPrepareShow();
    sys::NotificationCenter::Default().Post(sys::kKeyboardDidHideNotification, nullptr);
    EXPECT_EQ(Keyboard().visibleState(), 0); // a pending show stays pending
}

TEST_F(KeyboardTest, OpeningWhileActiveHidesFirst)
{
    Open(0);
    sys::DeliverTextInput("abc");
    EXPECT_EQ(KavelKeyboardGetText(), "startabc");
    // Creating over a keyboard that is still up takes it down and starts afresh. Done and canceled
    // both read false, so a caller does not mistake this hide for the user finishing, and the
    // typed "startabc" gives way to the new text.
    KavelKeyboardCreate(1, true, false, false, false, "second", "");
    EXPECT_EQ(sys::FirstResponder(), nullptr);
    EXPECT_FALSE(KavelKeyboardIsDone());
    EXPECT_FALSE(KavelKeyboardWasCanceled());
    EXPECT_EQ(KavelKeyboardGetText(), "second");
}

TEST_F(KeyboardTest, DoneCancelAndReturn)
{
    Open(0);
    sys::DeliverTextInput("typed");
    // Item 1 cancels: the text goes back to what create was given, so "typed" is lost. A canceled
    // keyboard also counts as done, so callers must check for cancellation separately.
    EXPECT_TRUE(sys::PressToolbarItem(1));
    EXPECT_TRUE(KavelKeyboardWasCanceled());
    EXPECT_TRUE(KavelKeyboardIsDone());
    EXPECT_EQ(KavelKeyboardGetText(), "start");

    // Opening again must clear the canceled flag left by the first round; item 0 then accepts and
    // keeps the typed text.
    Open(0);
    sys::DeliverTextInput("typed");
    EXPECT_TRUE(sys::PressToolbarItem(0));
    EXPECT_TRUE(KavelKeyboardIsDone());
    EXPECT_FALSE(KavelKeyboardWasCanceled());
    EXPECT_EQ(KavelKeyboardGetText(), "starttyped");

    Open(0);
    EXPECT_TRUE(sys::PressKeyboardReturn());
    EXPECT_TRUE(KavelKeyboardIsDone());
    EXPECT_EQ(sys::FirstResponder(), nullptr);

    // The text can still be replaced after the keyboard has closed.
    KavelKeyboardSetText("set");
    EXPECT_EQ(KavelKeyboardGetText(), "set");
}

TEST_F(KeyboardTest, HiddenInputOnlyForKeyboardsWithAReturnKey)
{
    // Set once before the loop: the request outlasts every create and hide, so it has to be
    // withdrawn explicitly afterwards.
    KavelKeyboardSetInputHidden(true);
    for (int32_t type = 0; type < 8; ++type)
    {
        Open(type);
        // Types 4, 5 and 6 keep their toolbar despite the request, because without a return key
        // its buttons are what is left to finish with. Where the input is hidden, the return key
        // changes to type 9.
        const bool hidden = type <= 3 || type == 7;
        EXPECT_EQ(Keyboard().inputHidden(), hidden) << type;
        EXPECT_EQ(Keyboard().fieldToolbar().IsHidden(), hidden) << type;
        EXPECT_EQ(Keyboard().textField().returnKeyType, hidden ? 9 : 0) << type;
        KavelKeyboardHide();
    }
    KavelKeyboardSetInputHidden(false);
    Open(0);
    EXPECT_FALSE(Keyboard().fieldToolbar().IsHidden());
    EXPECT_EQ(Keyboard().textField().returnKeyType, 0);
}

TEST_F(KeyboardTest, InputSitsAboveTheKeyboard)
{
    // The screen is 667 x 375 points; the keyboard is 216 high.
    Open(0);
    // The keyboard's top edge is at 375 - 216 = 159, and the 40 point toolbar rests on it, so it
    // starts at 119. The reported area covers both: 40 + 216 = 256 high.
    ExpectRect(Keyboard().fieldToolbar().Frame(), 0, 159 - 40, 667, 40);
    EXPECT_EQ(Keyboard().textField().Frame().width, 667 - 154);
    EXPECT_EQ(Keyboard().textField().Frame().height, 30);
    ExpectRect(Keyboard().queryArea(), 0, 119, 667, 256);

    // Hiding the input takes effect on an open keyboard at once, and the area shrinks to the
    // keyboard's own 216 points.
    KavelKeyboardSetInputHidden(true);
    ExpectRect(Keyboard().queryArea(), 0, 159, 667, 216);
    KavelKeyboardSetInputHidden(false);

    Open(0, true);
    ExpectRect(Keyboard().textView().Frame(), 0, 159 - 75, 667, 75); // the device has 326 dpi
    EXPECT_EQ(Keyboard().textView().inputAccessoryView, &Keyboard().viewToolbar());
}

TEST_F(KeyboardTest, AFrameAtTheBottomCountsAsHidden)
{
    Open(0);
    sys::PlistValue info = sys::PlistValue::MakeDictionary();
    sys::PlistValue frame = sys::PlistValue::MakeArray();
    // The values are x, y, width and height. With y = 375 the frame begins exactly at the lower
    // screen edge, so nothing of the keyboard is visible although its size is still 216 and no
    // did-hide was posted.
    for (double v : {0.0, 375.0, 667.0, 216.0})
        frame.ArrayItems().push_back(sys::PlistValue::Real(v));
    info.DictionaryItems()[sys::kKeyboardFrameEndKey] = frame;
    sys::NotificationCenter::Default().Post(sys::kKeyboardDidChangeFrameNotification, nullptr, info);
    EXPECT_TRUE(Keyboard().fieldToolbar().IsHidden());
    ExpectRect(Keyboard().queryArea(), 0, 0, 0, 0);
}

TEST_F(KeyboardTest, EmojiAreRefusedWhole)
{
    // One emoji anywhere in the text is enough, as in "a" followed by U+2600. A "#" counts only
    // with the keycap mark U+20E3 behind it, and an ordinary combining accent does not count.
    // Neighbours pin the limits: U+3299 is in and U+3298 out, U+1F9FF is in and U+1FA00 out.
    const std::pair<std::u16string, bool> cases[] = {
        {u"#", false},           {u"#\u20E3", true},  {u"a\u2600", true},   {u"\U0001F600", true},
        {u"e\u0301", false},     {u"\u00A9", true},   {u"\u3299", true},    {u"\u3298", false},
        {u"\U0001F9FF", true},   {u"\U0001FA00", false}, {u"\U0001D000", true}, {u"plain text", false},
        {u"\u2764\uFE0F", true}, {u"", false},
    };
    for (const auto& [text, emoji] : cases)
        EXPECT_EQ(ContainsEmoji(text), emoji) << std::string(text.begin(), text.end());

    Open(0, false, "keep");
    // The insert is refused as a unit: the "a" in front of the symbol is not kept either. The next
    // input is U+1F600 in UTF-8, a surrogate pair in UTF-16.
    sys::DeliverTextInput("a\u2600");
    sys::DeliverTextInput("\xF0\x9F\x98\x80");
    EXPECT_EQ(KavelKeyboardGetText(), "keep");
    sys::DeliverTextInput("#");
    EXPECT_EQ(KavelKeyboardGetText(), "keep#");
}

TEST_F(KeyboardTest, ToolbarsTakeNoGameTouchesAndSecondInstancesAreReported)
{
    EXPECT_TRUE(IsIgnoredTouchView(&Keyboard().fieldToolbar()));
    EXPECT_TRUE(IsIgnoredTouchView(&Keyboard().viewToolbar()));
    // A second Initialize reports twice, in this order, and an instance is still there afterwards.
    KeyboardDelegate::Initialize();
    EXPECT_EQ(AssertionReports(), (std::vector<std::string>{"[KeyboardDelegate Initialize] called after creating keyboard",
                                                   "You can have only one instance of KeyboardDelegate"}));
    EXPECT_NE(KeyboardDelegate::Existing(), nullptr);
}

TEST_F(KeyboardTest, RotationHidesAndShowsAgain)
{
    Open(0);
    // Starting a rotation takes the focus away, and finishing gives it back to the same field
    // without another create.
    KeyboardDelegate::StartReorientation();
    EXPECT_EQ(sys::FirstResponder(), nullptr);
    KeyboardDelegate::FinishReorientation();
    EXPECT_EQ(sys::FirstResponder(), &Keyboard().textField());
    KeyboardDelegate::FinishReorientation(); // not rotating: nothing
    EXPECT_EQ(sys::FirstResponder(), &Keyboard().textField());
}

TEST_F(KeyboardTest, EntryPointsWithoutAnInstanceAnswerNeutrally)
{
    // Game code may call the entry points while no delegate exists. Setters then do nothing,
    // queries answer empty or false, and none of them creates an instance on the way.
    KeyboardDelegate::Destroy();
    KavelKeyboardShow();
    KavelKeyboardHide();
    KavelKeyboardSetText("x");
    KavelKeyboardPrepareShow();
    EXPECT_EQ(KavelKeyboardGetText(), "");
    EXPECT_FALSE(KavelKeyboardIsActive());
    EXPECT_FALSE(KavelKeyboardIsDone());
    EXPECT_FALSE(KavelKeyboardWasCanceled());
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr);
}

TEST_F(KeyboardTest, EngineKeyboardShowsAtTheNextRepaint)
{
    // Construction only files a request, so the focus stays empty until
    // PerformRequestedKeyboardShow carries it out and clears the request.
    KeyboardOnScreen keyboard("hello", 3, true, false, false, false, "url");
    EXPECT_EQ(sys::FirstResponder(), nullptr);
    EXPECT_TRUE(keyboard.IsActive()); // a show is requested
    EXPECT_TRUE(IsKeyboardShowRequested());
    PerformRequestedKeyboardShow();
    EXPECT_EQ(sys::FirstResponder(), &Keyboard().textField());
    EXPECT_FALSE(IsKeyboardShowRequested());
    EXPECT_EQ(keyboard.GetText(), "hello");
    keyboard.SetText("there");
    EXPECT_EQ(keyboard.GetText(), "there");
    keyboard.SetActive(false);
    EXPECT_TRUE(keyboard.IsDone());
    // Unlike construction, reactivating shows the keyboard without waiting for a repaint.
    keyboard.SetActive(true);
    EXPECT_EQ(sys::FirstResponder(), &Keyboard().textField());
    keyboard.Hide();
    EXPECT_FALSE(keyboard.IsActive());
}
