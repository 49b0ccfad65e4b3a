#pragma once

#include <cstdint>
#include <string>

// The engine's on-screen keyboard object behind the scripts' touch-screen
// keyboard. Making one opens the keyboard; it shows at the next repaint.
// Main thread only.
class KeyboardOnScreen
{
public:
    KeyboardOnScreen(const std::string& text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure,
                     bool alert, const std::string& placeholder);

    bool IsActive() const;
    bool IsDone() const;
    bool WasCanceled() const;
    void SetInputHidden(bool hidden);
    std::string GetText() const;
    void SetText(const std::string& text);
    void SetActive(bool active);
    void Hide();

    int32_t GetKeyboardType() const { return m_KeyboardType; }
    const std::string& GetPlaceholder() const { return m_Placeholder; }

private:
    int32_t m_KeyboardType;
    std::string m_Placeholder;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
};

// Prepares the keyboard and marks it to be shown at the next repaint.
void RequestKeyboardShow();
// Shows the keyboard when a show is marked, and clears the mark; once per repaint.
void PerformRequestedKeyboardShow();
bool IsKeyboardShowRequested();

void InstallKeyboardOnScreen();
