/*
 * Keeps the list of native plug-ins and passes graphics device events on to them, answers fixed
 * questions about the platform, and implements the name-to-accessor table used to animate float
 * properties. A property is first registered, then looked up by hash in GenerateBinding and
 * BindValue; from there on the reads and writes go by table index alone. The plug-in list has no
 * lock, while the last device type is atomic and can be read from other threads.
 */
#include "Runtime/Player/PlayerServices.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Crc32.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The function-local static is built on first use, so a registration made during static
// initialization still finds a constructed list.
std::vector<NativePlugin>& NativePlugins()
{
    static std::vector<NativePlugin> plugins;
    return plugins;
}

// Written by the thread that creates the device, read by any.
std::atomic<int32_t> g_LastGfxDeviceType{0};

constexpr int32_t kIPhonePlayerPlatform = 8;

// The position is the language number, so 0 gives "af", 10 "en" and 39 "vi"; inserting or sorting
// entries would renumber the rest.
const char* const kLanguageCodes[] = {"af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl",
                                      "en", "et", "fo", "fi", "fr", "de", "el", "he", "hu", "is",
                                      "id", "it", "ja", "ko", "lv", "lt", "no", "pl", "pt", "ro",
                                      "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi"};
constexpr int32_t kLanguageCodeCount = static_cast<int32_t>(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]));
} // namespace

void RegisterNativePlugin(const NativePlugin& plugin)
{
    NativePlugins().push_back(plugin);
}

void UnregisterAllNativePlugins()
{
    NativePlugins().clear();
}

void NotifyPluginsOfDeviceEvent(void* device, int32_t deviceType, int32_t eventType)
{
    // Stored before the callbacks run, so they can already read the new type. A shutdown event
    // leaves it unchanged.
    if (eventType == kGfxDeviceEventInitialize)
        g_LastGfxDeviceType.store(deviceType, std::memory_order_relaxed);
    GlobalCallbacks::Get().gfxDeviceEvent.Invoke(eventType);
    // Walks the live list, so a device event function must not register or clear plug-ins.
    for (const NativePlugin& plugin : NativePlugins())
        if (plugin.deviceEvent != nullptr)
            plugin.deviceEvent(device, deviceType, eventType);
}

int32_t GetLastGfxDeviceType()
{
    return g_LastGfxDeviceType.load(std::memory_order_relaxed);
}

int32_t GetAudioPluginCount()
{
    return static_cast<int32_t>(NativePlugins().size());
}

int32_t GetAudioPluginDefinitions(int32_t index, void* output)
{
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= GetAudioPluginCount())
        return 0;
    const NativePlugin& plugin = NativePlugins()[static_cast<size_t>(index)];
    return plugin.audioDefinitions != nullptr ? plugin.audioDefinitions(output) : 0;
}

int32_t GetRuntimePlatform()
{
    return kIPhonePlayerPlatform;
}

const char* GetLanguageCode(int32_t systemLanguage)
{
    return systemLanguage >= 0 && systemLanguage < kLanguageCodeCount ? kLanguageCodes[systemLanguage] : "";
}

bool PlatformHasSensorA()
{
    return true;
}

bool PlatformHasSensorB()
{
    return true;
}

namespace
{
uint32_t PropertyNameHash(const char* name)
{
    return CrcFinish(CrcUpdate(CrcBegin(), name, std::strlen(name)));
}
} // namespace

bool GenericPropertyBinding::Register(const char* propertyName, int32_t typeID, Getter getter, Setter setter)
{
    const char* name = propertyName != nullptr ? propertyName : "";
    if (m_Count >= kMaxProperties)
    {
        const std::string message = std::string("GenericPropertyBinding: more than ") + std::to_string(kMaxProperties) +
                                    " properties; \"" + name + "\" is not bound";
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    m_NameHashes[m_Count] = PropertyNameHash(name);
    m_Getters[m_Count] = getter;
    m_Setters[m_Count] = setter;
    m_TypeIDs[m_Count] = typeID;
    ++m_Count;
    return true;
}

int32_t GenericPropertyBinding::FindProperty(uint32_t nameHash) const
{
    // The first match wins: a name registered twice takes two slots, but only the earlier one is
    // found.
    for (int32_t i = 0; i < m_Count; ++i)
        if (m_NameHashes[i] == nameHash)
            return i;
    return -1;
}

float GenericPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    // Nothing is checked here: the bound curve needs a non-null target and an index written by a
    // successful BindValue.
    return m_Getters[bound.boundAttribute](*bound.targetObject, bound);
}

void GenericPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    m_Setters[bound.boundAttribute](*bound.targetObject, value);
}

bool GenericPropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const
{
    if (pptrCurve || attribute == nullptr)
        return false;
    const uint32_t hash = PropertyNameHash(attribute);
    if (FindProperty(hash) < 0)
        return false;
    // Only the attribute is filled in; the other fields of the binding stay as the caller set
    // them.
    outBinding.attribute = hash;
    return true;
}

int32_t GenericPropertyBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const
{
    const int32_t index = FindProperty(binding.attribute);
    if (index < 0 || binding.isPPtrCurve)
        return kNotBound;
    bound.boundAttribute = static_cast<uint32_t>(index);
    return m_TypeIDs[index];
}
