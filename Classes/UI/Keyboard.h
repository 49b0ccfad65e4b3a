#pragma once

#include "Platform/System/TextInput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What setKeyboardParams takes, in UIKit's values.
struct KeyboardParams
{
    const char* text = nullptr; // UTF-8; null for none
    const char* placeholder = nullptr;
    int32_t keyboardType = 0;
    int32_t autocorrectionType = 0;
    int32_t keyboardAppearance = 0;
    bool multiline = false;
    bool secure = false;
};

// The shell's on-screen keyboard: a single-line field in a toolbar with Done
// and Cancel, or a multi-line text view, above the system keyboard. One
// instance per process; main thread only.
class KeyboardDelegate : public sys::TextInputDelegate
{
public:
    // 0 show requested, 1 shown, 2 hiding, 3 hidden.
    enum VisibleState : int32_t
    {
        kShowRequested = 0,
        kShown = 1,
        kHiding = 2,
        kHidden = 3,
    };

    KeyboardDelegate();
    ~KeyboardDelegate() override;

    // Makes the instance, replacing an earlier one (which is reported).
    static void Initialize();
    // The instance, made when missing.
    static KeyboardDelegate* Instance();
    // The instance or null.
    static KeyboardDelegate* Existing();
    // Drops the instance (tests; the shell keeps it for the process).
    static void Destroy();
    // Around an interface rotation.
    static void StartReorientation();
    static void FinishReorientation();

    void setKeyboardParams(const KeyboardParams& params);
    void show();
    void hide();
    void showUI();
    void hideUI();
    void systemHideKeyboard();
    void updateInputHidden();
    void shouldHideInput(bool hide);
    void positionInput(const sys::Rect& keyboard, double x, double y);
    sys::Rect queryArea() const;
    std::string getText() const;
    void setText(const std::string& text);
    bool active() const;
    bool done() const { return m_Done; }
    bool canceled() const { return m_Canceled; }
    int32_t visibleState() const { return m_VisibleState; }
    void setVisibleState(int32_t state) { m_VisibleState = state; }

    void textInputDone();
    void textInputCancel();

    // The editors, for the shell and the tests.
    sys::TextField& textField() { return *m_TextField; }
    sys::TextView& textView() { return *m_TextView; }
    sys::Toolbar& fieldToolbar() { return *m_FieldToolbar; }
    sys::Toolbar& viewToolbar() { return *m_ViewToolbar; }
    sys::View* editView() const { return m_EditView; }
    sys::TextInputView* inputView() const { return m_InputView; }
    bool inputHidden() const { return m_InputHidden; }
    bool multiline() const { return m_Multiline; }
    int32_t keyboardType() const { return m_KeyboardType; }

    // TextInputDelegate.
    bool ShouldChangeText(sys::TextInputView& view, const std::u16string& replacement) override;
    bool ShouldReturn(sys::TextInputView& view) override;
    bool ShouldBeginEditing(sys::TextInputView& view) override;

private:
    std::unique_ptr<sys::Toolbar> createToolbarWithView(sys::View* view);
    void setTextInputTraits(sys::TextInputView& view, const KeyboardParams& params, int32_t capitalization);
    void keyboardDidShow(const sys::Rect& frame);
    void keyboardDidChangeFrame(const sys::Rect& frame);
    sys::Rect ToMainView(const sys::Rect& screenFrame) const;

    std::unique_ptr<sys::TextView> m_TextView;
    std::unique_ptr<sys::Toolbar> m_ViewToolbar;
    std::unique_ptr<sys::TextField> m_TextField;
    std::unique_ptr<sys::Toolbar> m_FieldToolbar;
    sys::TextInputView* m_InputView = nullptr;
    sys::View* m_EditView = nullptr;
    sys::Rect m_Area;
    std::string m_InitialText;
    int32_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
    int32_t m_VisibleState = kHidden;
    std::vector<uint64_t> m_Observers;
};

// Whether a UTF-16 replacement holds an emoji, by composed character sequence.
bool ContainsEmoji(const std::u16string& text);

// The C entry points of the engine's keyboard object. Keyboard types 0-7
// are UIKit's; other values become 0.
void KavelKeyboardCreate(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                         const char* placeholder);
void KavelKeyboardPrepareShow();
void KavelKeyboardShow();
void KavelKeyboardHide();
void KavelKeyboardSetText(const char* text);
// Empty without an instance.
std::string KavelKeyboardGetText();
bool KavelKeyboardIsActive();
bool KavelKeyboardIsDone();
bool KavelKeyboardWasCanceled();
void KavelKeyboardSetInputHidden(bool hidden);
bool KavelKeyboardIsInputHidden();

// Installs the shell's keyboard slot and the engine's keyboard services.
void InstallKeyboard();
