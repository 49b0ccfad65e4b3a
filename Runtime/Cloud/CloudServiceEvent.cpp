/*
 * Builds cloud events as JSON. The base constructor opens an envelope document and a message
 * object that carries the event's type, the derived events add their fields to that message, and
 * Serialize writes either the bare message or the message inside the envelope under a versioned
 * type. The device event also gathers the names of changed fields, which its PrepareMessage adds
 * to the message.
 */
#include "Runtime/Cloud/CloudServiceEvent.h"

#include <cstdio>

namespace KavelEngine::CloudWebService
{
CloudServiceEvent::CloudServiceEvent(const char* name, int32_t priority) : m_Name(name), m_Priority(priority)
{
    m_Envelope.SetObject();
    // The message is created through the envelope document that it is later attached to as "msg".
    m_Message = m_Envelope.NewObject();
    m_Message.AddString("type", m_Name);
}

void CloudServiceEvent::SetTimestamp(uint64_t millisecondsSince1970)
{
    m_Message.AddUInt64("ts", millisecondsSince1970);
}

void CloudServiceEvent::Serialize(std::string& output, uint32_t version, const char* prefix)
{
    PrepareMessage();
    // Version 0 selects the bare message: no envelope is written and the prefix is ignored.
    if (version == 0)
    {
        m_Message.ToString(output);
        return;
    }
    std::string type;
    if (prefix != nullptr)
        type.append(prefix).append(".");
    // For the event "deviceInfo" at version 1, the prefix "a.b" gives "a.b.deviceInfo.v1" and a
    // null prefix gives "deviceInfo.v1". The message inside keeps its own plain type,
    // "deviceInfo".
    type.append(m_Name).append(".v").append(std::to_string(version));
    JsonValueRef envelope = m_Envelope.Root();
    envelope.AddString("type", type);
    PrepareMessage();
    envelope.AddValue("msg", m_Message);
    m_Envelope.ToString(output);
}
} // namespace KavelEngine::CloudWebService

namespace KavelEngine::Connect
{
AppRunningEvent::AppRunningEvent(uint32_t duration, uint32_t focusDuration, uint32_t playDuration,
                                 uint32_t userDuration)
    : CloudServiceEvent("appRunning", 0)
{
    m_Message.AddUInt("duration", duration);
    // A zero in one of the three optional durations leaves its key out, whereas "duration" is
    // written even when it is zero.
    if (focusDuration != 0)
        m_Message.AddUInt("focus_duration", focusDuration);
    if (playDuration != 0)
        m_Message.AddUInt("play_duration", playDuration);
    if (userDuration != 0)
        m_Message.AddUInt("user_duration", userDuration);
}

DeviceInfoEvent::DeviceInfoEvent() : CloudServiceEvent("deviceInfo", 2)
{
    // The array has to exist before the setters run, because NoteChanged records nothing when
    // m_Changed is not an array.
    m_Changed = m_Envelope.NewArray();
}

void DeviceInfoEvent::PrepareMessage()
{
    // The "changed" key appears only when at least one change was noted, so an event without
    // changes carries no empty list.
    if (m_Changed.IsArray() && m_Changed.Size() > 0)
        m_Message.AddValue("changed", m_Changed);
}

// The setters pass the same key that they write to the message, so the list can be matched against
// the message's fields.
void DeviceInfoEvent::NoteChanged(const char* name, bool changed)
{
    if (changed && m_Changed.IsArray())
        m_Changed.PushBackString(name);
}

void DeviceInfoEvent::SetMake(const std::string& make)
{
    m_Message.AddString("make", make);
}
void DeviceInfoEvent::SetModel(const std::string& model)
{
    m_Message.AddString("model", model);
}
void DeviceInfoEvent::SetVRDevice(const std::string& name, const std::string& model)
{
    m_Message.AddString("vr_device_name", name);
    m_Message.AddString("vr_device_model", model);
}
void DeviceInfoEvent::SetOSVersion(const std::string& version, bool changed)
{
    m_Message.AddString("os_ver", version);
    NoteChanged("os_ver", changed);
}
void DeviceInfoEvent::SetEngineVersion(const std::string& version, bool changed)
{
    m_Message.AddString("engine_ver", version);
    NoteChanged("engine_ver", changed);
}
void DeviceInfoEvent::SetCPU(const std::string& cpu)
{
    m_Message.AddString("cpu", cpu);
}
void DeviceInfoEvent::SetRAM(const std::string& ram)
{
    m_Message.AddString("ram", ram);
}
void DeviceInfoEvent::SetDeviceId(const std::string& id)
{
    m_Message.AddString("deviceid", id);
}
void DeviceInfoEvent::SetAdsId(const std::string& id)
{
    // An empty id leaves the key out instead of writing an empty string. The app name, install
    // mode, install store and licence setters follow the same rule.
    if (!id.empty())
        m_Message.AddString("adsid", id);
}
void DeviceInfoEvent::SetAdsTracking(bool enabled)
{
    m_Message.AddBool("ads_tracking", enabled);
}
void DeviceInfoEvent::SetDeviceInfoHash(uint32_t hash)
{
    m_Message.AddUInt("device_info_hash", hash);
}
void DeviceInfoEvent::SetAppVersion(const std::string& version, bool changed)
{
    if (!version.empty())
        m_Message.AddString("app_ver", version);
    // Noted outside the empty test, so a version that changed to empty is still listed as changed
    // although "app_ver" itself is absent.
    NoteChanged("app_ver", changed);
}
void DeviceInfoEvent::SetAppName(const std::string& name)
{
    if (!name.empty())
        m_Message.AddString("app_name", name);
}
void DeviceInfoEvent::SetAppInstallMode(const std::string& mode)
{
    if (!mode.empty())
        m_Message.AddString("app_install_mode", mode);
}
void DeviceInfoEvent::SetAppInstallStore(const std::string& store)
{
    if (!store.empty())
        m_Message.AddString("app_install_store", store);
}
void DeviceInfoEvent::SetRootedJailbroken(bool rooted, bool changed)
{
    // False is normally left out, but a change to false must still be reported: (false, false)
    // adds nothing, while (false, true) writes false and lists the key as changed.
    if (rooted || changed)
        m_Message.AddBool("rooted_jailbroken", rooted);
    NoteChanged("rooted_jailbroken", changed);
}
void DeviceInfoEvent::SetDebugBuild(bool debug, bool changed)
{
    // Unlike the rooted flag, this one is written even when it is false and unchanged.
    m_Message.AddBool("debug_build", debug);
    NoteChanged("debug_build", changed);
}
void DeviceInfoEvent::SetLicenseType(const std::string& type)
{
    if (!type.empty())
        m_Message.AddString("license_type", type);
}
} // namespace KavelEngine::Connect
