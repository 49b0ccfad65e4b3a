#pragma once

// The connect client: turns the session broadcasts into the analytics
// conversation with the server. It identifies the player, fetches the remote
// configuration with an entity-tag check, builds the common header and sends
// the standard events; events made before it runs wait in a pending list.

#include "Runtime/Assets/AdsIdState.h"
#include "Runtime/Cloud/CloudServiceHandler.h"
#include "Runtime/Cloud/CommonHeader.h"
#include "Runtime/Cloud/ConnectConfig.h"
#include "Runtime/Cloud/HardwareStatistics.h"
#include "Runtime/Cloud/PersistentValues.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class KavelConnectSettings;

namespace KavelEngine::Connect
{
using CloudWebService::CloudServiceEvent;
using CloudWebService::CloudServiceHandler;
using CloudWebService::ConnectConfig;

enum ConnectClientState : int32_t
{
    kClientIdle = 0,
    kClientInitialized = 1,
    kClientStarted = 2,
    kClientRunning = 3,
    kClientPaused = 4,
    kClientStopped = 5,
};

// Where the values are kept when there is no persistent data folder.
constexpr const char* kConnectValuesPreference = "kavel.analytics_values";
constexpr const char* kConnectValuesFile = "values";
constexpr const char* kConnectConfigFile = "config";
constexpr const char* kConnectPlatformName = "iPhonePlayer";

class BaseKavelConnectClient : public CloudWebService::ICloudServiceHandlerListener
{
public:
    BaseKavelConnectClient(const char* eventPrefix, PersistentValues* values);
    ~BaseKavelConnectClient() override;
    BaseKavelConnectClient(const BaseKavelConnectClient&) = delete;
    BaseKavelConnectClient& operator=(const BaseKavelConnectClient&) = delete;

    // Main thread, from the handler's download queue.
    void OnConfigDownloaded(const std::string& fileName, const std::string& entityTag, bool modified,
                            int32_t status) override;
    // The cloud worker: hands the text to the main thread, which applies it.
    void OnConfigRead(const CloudWebService::CloudReadRequest& request, const std::string& content,
                      bool result) override;

    bool ChangeState(ConnectClientState requested);
    bool Initialize(const std::string& projectId);
    bool Stop();
    // Any thread.
    bool SendEvent(CloudServiceEvent& event, const char* prefix, bool immediate);
    // Main thread.
    void OnConfigApplied();

    ConnectClientState GetState() const { return static_cast<ConnectClientState>(m_State.load()); }
    int32_t GetProtocolVersion() const { return m_ProtocolVersion.load(); }
    CloudServiceHandler* GetHandler() const { return m_Handler.load(); }
    const ConnectConfig& GetConfig() const { return m_Config; }
    const CommonHeader& GetCommonHeader() const { return m_CommonHeader; }
    const PersistentValues& GetValues() const { return *m_Values; }
    bool IsConfigApplied() const { return m_ConfigApplied; }
    bool IsConnectEnabled() const { return m_ConnectEnabled; }
    size_t GetPendingEventCount();
    const std::string& GetConfigUrlOverride() const { return m_ConfigUrlOverride; }
    const std::string& GetEventUrlOverride() const { return m_EventUrlOverride; }

protected:
    virtual CloudServiceHandler* CreateServiceHandler() = 0;
    virtual void OnEnterInitialized();
    virtual void OnEnterStarted();
    virtual void OnEnterRunning();
    virtual void OnEnterPaused();
    virtual void OnEnterStopped();

    // Stores the state; returns the one it replaced.
    ConnectClientState EnterState(ConnectClientState state);
    void DownloadConfig();
    void SendCommonHeaderAndDispatchSettings();
    void LoadValues();
    void SaveValues();
    void ApplyConfigRead(const std::string& text, bool result);
    virtual std::string GetCloudUserId() = 0;

    std::atomic<int32_t> m_State{kClientIdle};
    // Read by SendEvent on any thread.
    std::atomic<int32_t> m_ProtocolVersion{0};
    const char* m_EventPrefix;
    std::string m_ProjectId;
    std::string m_ConfigUrlOverride;
    std::string m_EventUrlOverride;
    CloudWebService::DispatchSettings m_DispatchSettings;
    std::atomic<CloudServiceHandler*> m_Handler{nullptr};
    std::mutex m_PendingMutex;
    std::vector<CloudWebService::SharedEventRecord*> m_PendingEvents;
    DeviceInfoState m_DeviceInfo;
    CommonHeader m_CommonHeader;
    ConnectConfig m_Config;
    PersistentValues* m_Values;
    uint64_t m_SessionId = 0;
    uint64_t m_ElapsedTime = 0;
    uint64_t m_FocusTime = 0;
    uint64_t m_PlayTime = 0;
    uint64_t m_UserTime = 0;
    bool m_SessionChanged = false;
    bool m_UseFileStorage = false;
    bool m_ConfigApplied = false;
    bool m_ConfigReadOnce = false;
    bool m_ConnectEnabled = true;

private:
    struct ConfigReadPost;
    static void ConfigReadOnMainThread(void* data);
    // Lets a callback queued for the main thread find out that the client is gone.
    std::shared_ptr<BaseKavelConnectClient*> m_Alive;
};

class KavelConnectClient : public BaseKavelConnectClient, public IAdsIdListener
{
public:
    explicit KavelConnectClient(KavelConnectSettings* owner);
    ~KavelConnectClient() override;

    // Registers on the session broadcast; the connect settings call it first.
    void RegisterSessionListener();
    void OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsedMilliseconds);
    void OnAdsIdReceived(AdsIdState& state, bool trackingEnabled, const char* errorText) override;
    void OnAdsIdRetrieved(const std::string& identifier, bool trackingEnabled, const std::string& errorText);

protected:
    CloudServiceHandler* CreateServiceHandler() override;
    std::string GetCloudUserId() override;

private:
    static void SessionStateChanged(const void* self, int32_t state, uint64_t sessionId, uint64_t elapsed);

    KavelConnectSettings* m_Owner;
    PersistentValues m_OwnValues;
    bool m_Listening = false;
};
} // namespace KavelEngine::Connect
