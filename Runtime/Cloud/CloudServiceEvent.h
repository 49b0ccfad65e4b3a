#pragma once

// A named JSON analytics message and the standard events of the connect client.

#include "Runtime/Cloud/JsonDocument.h"

#include <cstdint>
#include <string>

namespace KavelEngine::CloudWebService
{
class CloudServiceEvent
{
public:
    // Adds "type" = name as the message's first member.
    CloudServiceEvent(const char* name, int32_t priority);
    virtual ~CloudServiceEvent() = default;
    CloudServiceEvent(const CloudServiceEvent&) = delete;
    CloudServiceEvent& operator=(const CloudServiceEvent&) = delete;

    virtual void PrepareMessage() {}

    void SetTimestamp(uint64_t millisecondsSince1970);
    // Version 0: the message alone; otherwise the envelope
    // {"type":"prefix.name.vN","msg":{...}} (no prefix: "name.vN").
    void Serialize(std::string& output, uint32_t version, const char* prefix);

    const std::string& GetName() const { return m_Name; }
    int32_t GetPriority() const { return m_Priority; }
    JsonValueRef GetMessage() { return m_Message; }

protected:
    std::string m_Name;
    JsonDocument m_Envelope;
    JsonValueRef m_Message;
    int32_t m_Priority;
};
} // namespace KavelEngine::CloudWebService

namespace KavelEngine::Connect
{
using CloudWebService::CloudServiceEvent;

class AppStartEvent : public CloudServiceEvent
{
public:
    AppStartEvent() : CloudServiceEvent("appStart", 1) {}
};

class AppStopEvent : public CloudServiceEvent
{
public:
    AppStopEvent() : CloudServiceEvent("appStop", 1) {}
};

class AppInstallEvent : public CloudServiceEvent
{
public:
    AppInstallEvent() : CloudServiceEvent("appInstall", 1) {}
};

class AppRunningEvent : public CloudServiceEvent
{
public:
    // Seconds; "duration" always, the other three only when not 0.
    AppRunningEvent(uint32_t duration, uint32_t focusDuration = 0, uint32_t playDuration = 0,
                    uint32_t userDuration = 0);
};

class DeviceInfoEvent : public CloudServiceEvent
{
public:
    DeviceInfoEvent();

    // Adds the changed list as "changed" when it has entries; once.
    void PrepareMessage() override;

    void SetMake(const std::string& make);
    void SetModel(const std::string& model);
    void SetVRDevice(const std::string& name, const std::string& model);
    void SetOSVersion(const std::string& version, bool changed);
    void SetEngineVersion(const std::string& version, bool changed);
    void SetCPU(const std::string& cpu);
    void SetRAM(const std::string& ram);
    void SetDeviceId(const std::string& id);
    void SetAdsId(const std::string& id);
    void SetAdsTracking(bool enabled);
    void SetDeviceInfoHash(uint32_t hash);
    void SetAppVersion(const std::string& version, bool changed);
    void SetAppName(const std::string& name);
    void SetAppInstallMode(const std::string& mode);
    void SetAppInstallStore(const std::string& store);
    void SetRootedJailbroken(bool rooted, bool changed);
    void SetDebugBuild(bool debug, bool changed);
    void SetLicenseType(const std::string& type);

private:
    void NoteChanged(const char* name, bool changed);
    CloudWebService::JsonValueRef m_Changed;
};
} // namespace KavelEngine::Connect
