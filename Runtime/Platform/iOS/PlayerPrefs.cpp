/*
 * Keeps preferences as typed entries in the standard user defaults, reached by two routes. The
 * static PlayerPrefs calls convert and check the key, then write or read a value of one kind. The
 * engine's preference store, installed at the end, goes to the same defaults but uses its keys
 * unconverted.
 */
#include "Runtime/Platform/iOS/PlayerPrefs.h"

#include "Platform/System/PropertyList.h"
#include "Platform/System/Sandbox.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/Unicode/Utf.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PlatformFolders.h"

#include <algorithm>
#include <cstring>

namespace
{
// The store's key, or false when the key has no platform form.
bool StoreKey(const std::string& key, std::string& out)
{
    // The output is filled even when the answer is false, so callers use it only after a true
    // result. "a@b" comes out as "a_b".
    out = PlayerPrefs::ConvertKey(key);
    return unicode::IsValidUtf8(out.data(), out.size());
}
} // namespace

std::string PlayerPrefs::ConvertKey(const std::string& key)
{
    std::string converted = key;
    std::replace(converted.begin(), converted.end(), '@', '_');
    return converted;
}

bool PlayerPrefs::SetInt(const std::string& key, int32_t value)
{
    std::string storeKey;
    if (!StoreKey(key, storeKey))
        return false;
    sys::UserDefaults::Standard().SetObject(storeKey, sys::PlistValue::Integer(value, 'i'));
    return true;
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    std::string storeKey;
    if (!StoreKey(key, storeKey))
        return false;
    sys::UserDefaults::Standard().SetObject(storeKey, sys::PlistValue::Real(value, 'f'));
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    std::string storeKey;
    if (!StoreKey(key, storeKey))
        return false;
    // The result reports on the key alone, so a rejected value still answers true. Removing the
    // entry keeps an older string from being read back as if it were the new one.
    if (unicode::IsValidUtf8(value.data(), value.size()))
        sys::UserDefaults::Standard().SetObject(storeKey, sys::PlistValue::String(value));
    else
        sys::UserDefaults::Standard().RemoveObject(storeKey);
    return true;
}

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue)
{
    std::string storeKey;
    sys::PlistValue value;
    if (!StoreKey(key, storeKey) || !sys::UserDefaults::Standard().ObjectForKey(storeKey, value))
        return defaultValue;
    const char code = value.TypeCode();
    // strchr also finds the terminating zero of its string, so code 0 has to be ruled out first or
    // it would pass as an integer type.
    if (code == 0 || std::strchr("cCiIsSlLqQ", code) == nullptr)
        return defaultValue;
    return static_cast<int32_t>(value.IntegerValue());
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    std::string storeKey;
    sys::PlistValue value;
    if (!StoreKey(key, storeKey) || !sys::UserDefaults::Standard().ObjectForKey(storeKey, value))
        return defaultValue;
    const char code = value.TypeCode();
    // Integer entries are refused too: after SetInt("a", 3), GetFloat("a", 1.5f) gives 1.5.
    if (code != 'f' && code != 'd')
        return defaultValue;
    return static_cast<float>(value.RealValue());
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    std::string storeKey;
    sys::PlistValue value;
    if (!StoreKey(key, storeKey) || !sys::UserDefaults::Standard().ObjectForKey(storeKey, value) ||
        value.GetType() != sys::PlistValue::Type::String)
        return defaultValue;
    return value.StringValue();
}

void PlayerPrefs::Sync()
{
    // The values stay in memory and the next sync tries again.
    sys::UserDefaults& store = sys::UserDefaults::Standard();
    if (!store.Synchronize())
        ConsoleWarningPrintf("Player preferences could not be saved to \"%s\"\n", store.FilePath().c_str());
}

namespace
{
class UserDefaultsPreferenceStore : public PreferenceStore
{
public:
    // On false the caller's value is left untouched.
    bool GetString(const char* key, std::string& value) override
    {
        sys::PlistValue stored;
        if (key == nullptr || !sys::UserDefaults::Standard().ObjectForKey(key, stored) ||
            stored.GetType() != sys::PlistValue::Type::String)
            return false;
        value = stored.StringValue();
        return true;
    }
    // The key is not converted, so "a@b" set here and "a@b" set through PlayerPrefs are two
    // entries. Text that is not UTF-8 is ignored and the older value stays, where
    // PlayerPrefs::SetString would remove it.
    void SetString(const char* key, const std::string& value) override
    {
        if (key != nullptr && unicode::IsValidUtf8(key, std::strlen(key)) && unicode::IsValidUtf8(value.data(), value.size()))
            sys::UserDefaults::Standard().SetObject(key, sys::PlistValue::String(value));
    }
};
} // namespace

void InstallPlatformPreferenceStore()
{
    // Static because the engine is given its address, which has to stay valid after this call
    // returns.
    static UserDefaultsPreferenceStore store;
    SetApplicationRootFolder(sys::GetSandboxRoot());
    SetPreferenceStore(&store);
}
