// The script bindings whose engine side is this layer's: preferences and the
// on-screen keyboard. Strings cross as UTF-8, a null string reading as empty.
#include "Runtime/Platform/iOS/PlatformBindings.h"

#include "Classes/GameCenterBindings.h"
#include "Classes/GamePlugins.h"
#include "Classes/KavelAds.h"
#include "Classes/KavelAppController.h"
#include "Classes/UI/Keyboard.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/IOSNotifications.h"
#include "Runtime/Platform/iOS/KeyboardOnScreen.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Runtime/Scripting/PlatformBindingAccess.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <cstring>

namespace
{
bool PlayerPrefs_TrySetInt(ScriptingObjectPtr key, int32_t value)
{
    return PlayerPrefs::SetInt(ScriptingStringToUTF8(key), value);
}

bool PlayerPrefs_TrySetFloat(ScriptingObjectPtr key, float value)
{
    return PlayerPrefs::SetFloat(ScriptingStringToUTF8(key), value);
}

bool PlayerPrefs_TrySetSetString(ScriptingObjectPtr key, ScriptingObjectPtr value)
{
    return PlayerPrefs::SetString(ScriptingStringToUTF8(key), ScriptingStringToUTF8(value));
}

int32_t PlayerPrefs_GetInt(ScriptingObjectPtr key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(ScriptingStringToUTF8(key), defaultValue);
}

float PlayerPrefs_GetFloat(ScriptingObjectPtr key, float defaultValue)
{
    return PlayerPrefs::GetFloat(ScriptingStringToUTF8(key), defaultValue);
}

ScriptingObjectPtr PlayerPrefs_GetString(ScriptingObjectPtr key, ScriptingObjectPtr defaultValue)
{
    return ScriptingStringNew(
        PlayerPrefs::GetString(ScriptingStringToUTF8(key), ScriptingStringToUTF8(defaultValue)).c_str());
}

void PlayerPrefs_Save()
{
    PlayerPrefs::Sync();
}

// ---- KavelEngine.TouchScreenKeyboard ----
// A missing native keyboard never raises: reads give neutral values and
// writes do nothing.

KeyboardOnScreen* KeyboardOf(ScriptingObjectPtr self)
{
    return static_cast<KeyboardOnScreen*>(GetPlainHandle(self));
}

void TouchScreenKeyboard_InternalConstructorHelper(ScriptingObjectPtr self, const KeyboardOnScreenArguments* arguments,
                                                   ScriptingObjectPtr text, ScriptingObjectPtr placeholder)
{
    auto* keyboard = new KeyboardOnScreen(
        ScriptingStringToUTF8(text), static_cast<int32_t>(arguments->keyboardType), arguments->autocorrection != 0,
        arguments->multiline != 0, arguments->secure != 0, arguments->alert != 0, ScriptingStringToUTF8(placeholder));
    SetPlainHandle(self, keyboard);
}

void TouchScreenKeyboard_Destroy(ScriptingObjectPtr self)
{
    if (KeyboardOnScreen* keyboard = KeyboardOf(self))
    {
        SetPlainHandle(self, nullptr);
        delete keyboard;
    }
}

ScriptingObjectPtr TouchScreenKeyboard_get_text(ScriptingObjectPtr self)
{
    const KeyboardOnScreen* keyboard = KeyboardOf(self);
    return ScriptingStringNew(keyboard != nullptr ? keyboard->GetText().c_str() : "");
}

void TouchScreenKeyboard_set_text(ScriptingObjectPtr self, ScriptingObjectPtr text)
{
    if (KeyboardOnScreen* keyboard = KeyboardOf(self))
        keyboard->SetText(ScriptingStringToUTF8(text));
}

void TouchScreenKeyboard_set_hideInput(bool hidden)
{
    KavelKeyboardSetInputHidden(hidden);
}

bool TouchScreenKeyboard_get_active(ScriptingObjectPtr self)
{
    const KeyboardOnScreen* keyboard = KeyboardOf(self);
    return keyboard != nullptr && keyboard->IsActive();
}

void TouchScreenKeyboard_set_active(ScriptingObjectPtr self, bool active)
{
    if (KeyboardOnScreen* keyboard = KeyboardOf(self))
        keyboard->SetActive(active);
}

bool TouchScreenKeyboard_get_done(ScriptingObjectPtr self)
{
    const KeyboardOnScreen* keyboard = KeyboardOf(self);
    return keyboard != nullptr && keyboard->IsDone();
}

bool TouchScreenKeyboard_get_wasCanceled(ScriptingObjectPtr self)
{
    const KeyboardOnScreen* keyboard = KeyboardOf(self);
    return keyboard != nullptr && keyboard->WasCanceled();
}
} // namespace

void RegisterTouchScreenKeyboardBindings()
{
    RegisterInternalCall("KavelEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                         &TouchScreenKeyboard_InternalConstructorHelper);
    RegisterInternalCall("KavelEngine.TouchScreenKeyboard::Destroy", &TouchScreenKeyboard_Destroy);
    RegisterInternalCall("KavelEngine.TouchScreenKeyboard::get_text", &TouchScreenKeyboard_get_text);
    RegisterInternalCall("KavelEngine.TouchScreenKeyboard::set_text", &TouchScreenKeyboard_set_text);
    RegisterInternalCall("KavelEngine.TouchScreenKeyboard::set_hideInput", &TouchScreenKeyboard_set_hideInput);
    RegisterInternalCall("KavelEngine.TouchScreenKeyboard::get_active", &TouchScreenKeyboard_get_active);
    RegisterInternalCall("KavelEngine.TouchScreenKeyboard::set_active", &TouchScreenKeyboard_set_active);
    RegisterInternalCall("KavelEngine.TouchScreenKeyboard::get_done", &TouchScreenKeyboard_get_done);
    RegisterInternalCall("KavelEngine.TouchScreenKeyboard::get_wasCanceled", &TouchScreenKeyboard_get_wasCanceled);
}

void RegisterPlayerPrefsBindings()
{
    RegisterInternalCall("KavelEngine.PlayerPrefs::TrySetInt", &PlayerPrefs_TrySetInt);
    RegisterInternalCall("KavelEngine.PlayerPrefs::TrySetFloat", &PlayerPrefs_TrySetFloat);
    RegisterInternalCall("KavelEngine.PlayerPrefs::TrySetSetString", &PlayerPrefs_TrySetSetString);
    RegisterInternalCall("KavelEngine.PlayerPrefs::GetInt", &PlayerPrefs_GetInt);
    RegisterInternalCall("KavelEngine.PlayerPrefs::GetFloat", &PlayerPrefs_GetFloat);
    RegisterInternalCall("KavelEngine.PlayerPrefs::GetString", &PlayerPrefs_GetString);
    RegisterInternalCall("KavelEngine.PlayerPrefs::Save", &PlayerPrefs_Save);
}

void InstallPlatformBindings()
{
    AddBindingFamily("PlayerPrefs", &RegisterPlayerPrefsBindings);
    AddBindingFamily("TouchScreenKeyboard", &RegisterTouchScreenKeyboardBindings);
    AddBindingFamily("iOS.ADBannerView", &RegisterADBannerViewBindings);
    AddBindingFamily("iOS.ADInterstitialAd", &RegisterADInterstitialAdBindings);
    AddBindingFamily("iOS.LocalNotification", &RegisterLocalNotificationBindings);
    AddBindingFamily("iOS.RemoteNotification", &RegisterRemoteNotificationBindings);
    AddBindingFamily("SocialPlatforms.GameCenter.GameCenterPlatform", &RegisterGameCenterPlatformBindings);
    AddBindingFamily("SocialPlatforms.GameCenter.GcLeaderboard", &RegisterGcLeaderboardBindings);
    // The game's own share and achievement plug-ins, found by their names.
    AddBindingFamily("GamePlugins", &RegisterGamePluginBindings);
    // Notifications the application receives queue for the scripts.
    KavelShellInterface& shell = GetKavelShellInterface();
    shell.queueLocalNotification = &QueueLocalNotification;
    shell.queueRemoteNotification = &QueueRemoteNotification;
    TouchTableAccess touches;
    touches.count = &GetTouchCount;
    touches.get = [](uint32_t index, void* record)
    {
        Touch touch{};
        if (!GetTouch(index, touch))
            return false;
        static_assert(sizeof(touch) == kScriptTouchRecordSize);
        std::memcpy(record, &touch, sizeof(touch));
        return true;
    };
    SetTouchTableAccess(touches);
    ApplicationPlatformAccess application;
    application.openURL = &OpenURL;
    application.systemLanguage = &GetSystemLanguage;
    SetApplicationPlatformAccess(application);
}
