#include "Runtime/Platform/iOS/KeyboardOnScreen.h"

#include "Classes/UI/Keyboard.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"

namespace
{
bool g_ShowRequested = false;
}

KeyboardOnScreen::KeyboardOnScreen(const std::string& text, int32_t keyboardType, bool autocorrection, bool multiline,
                                   bool secure, bool alert, const std::string& placeholder)
    : m_KeyboardType(keyboardType), m_Placeholder(placeholder), m_Autocorrection(autocorrection),
      m_Multiline(multiline), m_Secure(secure), m_Alert(alert)
{
    KavelKeyboardCreate(keyboardType, autocorrection, multiline, secure, alert, text.c_str(), placeholder.c_str());
    RequestKeyboardShow();
}

bool KeyboardOnScreen::IsActive() const
{
    return KavelKeyboardIsActive();
}

bool KeyboardOnScreen::IsDone() const
{
    return KavelKeyboardIsDone();
}

bool KeyboardOnScreen::WasCanceled() const
{
    return KavelKeyboardWasCanceled();
}

void KeyboardOnScreen::SetInputHidden(bool hidden)
{
    KavelKeyboardSetInputHidden(hidden);
}

std::string KeyboardOnScreen::GetText() const
{
    return KavelKeyboardGetText();
}

void KeyboardOnScreen::SetText(const std::string& text)
{
    KavelKeyboardSetText(text.c_str());
}

void KeyboardOnScreen::SetActive(bool active)
{
    if (active)
        KavelKeyboardShow();
    else
        KavelKeyboardHide();
}

void KeyboardOnScreen::Hide()
{
    KavelKeyboardHide();
}

void RequestKeyboardShow()
{
    KavelKeyboardPrepareShow();
    g_ShowRequested = true;
}

void PerformRequestedKeyboardShow()
{
    if (!g_ShowRequested)
        return;
    KavelKeyboardShow();
    g_ShowRequested = false;
}

bool IsKeyboardShowRequested()
{
    return g_ShowRequested;
}

void InstallKeyboardOnScreen()
{
    GetIOSPlatformServices().performRequestedKeyboardShow = &PerformRequestedKeyboardShow;
}
