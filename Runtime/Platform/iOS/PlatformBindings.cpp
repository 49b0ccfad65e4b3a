// The script bindings whose engine side is this layer's. Preferences: keys
// and string values cross as UTF-8 (a null string reads as empty) to the
// typed store.
#include "Runtime/Platform/iOS/PlatformBindings.h"

#include "Runtime/Platform/iOS/DeviceInfo.h"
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
} // namespace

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
