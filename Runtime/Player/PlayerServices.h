#pragma once

#include "Runtime/Objects/AnimationBindingInterface.h"

#include <cstdint>

// Player services other subsystems call: the native plug-in registry, the
// platform number, language codes, sensor capabilities and the generic
// property binding of the animation module.

// ---- Native plug-ins ----
// A loaded native plug-in's entry points; any may be null. Render events go
// through the graphics device's own list (RegisterPluginRenderEvent).
using NativePluginDeviceEventFunc = void (*)(void* device, int32_t deviceType, int32_t eventType);
// Fills the output with the plug-in's audio effect definitions; returns their number.
using NativePluginAudioDefinitionsFunc = int32_t (*)(void* output);
struct NativePlugin
{
    NativePluginDeviceEventFunc deviceEvent = nullptr;
    NativePluginAudioDefinitionsFunc audioDefinitions = nullptr;
};

// Registration happens before the graphics device starts; the list is read
// without a lock afterwards.
void RegisterNativePlugin(const NativePlugin& plugin);
void UnregisterAllNativePlugins();

constexpr int32_t kGfxDeviceEventInitialize = 0;
constexpr int32_t kGfxDeviceEventShutdown = 1;
// The devices call this at creation and shutdown: on initialize remembers the
// device type, then GlobalCallbacks::gfxDeviceEvent with the event type, then
// every plug-in's device event function.
void NotifyPluginsOfDeviceEvent(void* device, int32_t deviceType, int32_t eventType);
// The device type of the last initialize event (0 before any).
int32_t GetLastGfxDeviceType();

int32_t GetAudioPluginCount();
// The definitions of plug-in `index`; 0 for an index out of range or a plug-in
// without audio effects.
int32_t GetAudioPluginDefinitions(int32_t index, void* output);

// ---- Platform facts ----
// The platform number of this player (iOS).
int32_t GetRuntimePlatform();
// The two-letter code of a system language number (0-39); "" for any other.
const char* GetLanguageCode(int32_t systemLanguage);
// The hardware report's sensor capabilities (mask bits 1 and 2).
bool PlatformHasSensorA();
bool PlatformHasSensorB();

// ---- Generic property binding ----
// Binds named float properties of a component through a getter and a setter
// per property; the value type says how the animation module reads them
// (100001 boolean, 100002 float). A property's index is the bound attribute.
class GenericPropertyBinding : public IAnimationBinding
{
public:
    using Getter = float (*)(Object& target, const BoundCurve& bound);
    using Setter = void (*)(Object& target, float value);
    static constexpr int32_t kMaxProperties = 16;
    static constexpr int32_t kNotBound = -1;

    // Stores the property under the CRC-32 of its name. A seventeenth is
    // refused with a logged error; returns whether it was stored.
    bool Register(const char* propertyName, int32_t typeID, Getter getter, Setter setter);

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    // Float curves whose path is a registered name; the attribute becomes its hash.
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    // The property's type id, its index written as the bound attribute;
    // kNotBound for an unknown hash or an object-reference curve.
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;

    int32_t GetCount() const { return m_Count; }
    uint32_t GetNameHash(int32_t index) const { return m_NameHashes[index]; }
    Getter GetGetter(int32_t index) const { return m_Getters[index]; }
    Setter GetSetter(int32_t index) const { return m_Setters[index]; }
    int32_t GetTypeID(int32_t index) const { return m_TypeIDs[index]; }

private:
    // The index of the property with that hash, or -1.
    int32_t FindProperty(uint32_t nameHash) const;

    uint32_t m_NameHashes[kMaxProperties] = {};
    Getter m_Getters[kMaxProperties] = {};
    Setter m_Setters[kMaxProperties] = {};
    int32_t m_TypeIDs[kMaxProperties] = {};
    int32_t m_Count = 0;
};
