#include "Runtime/Cloud/KavelConnectClient.h"

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Cloud/KavelConnectService.h"
#include "Runtime/Cloud/KavelConnectSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Strings/Hex.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerSettings.h"

namespace KavelEngine::Connect
{
using CloudWebService::SharedEventRecord;

struct BaseKavelConnectClient::ConfigReadPost
{
    std::weak_ptr<BaseKavelConnectClient*> client;
    std::string text;
    bool result;
};

BaseKavelConnectClient::BaseKavelConnectClient(const char* eventPrefix, PersistentValues* values)
    : m_EventPrefix(eventPrefix), m_Values(values), m_Alive(std::make_shared<BaseKavelConnectClient*>(this))
{
}

BaseKavelConnectClient::~BaseKavelConnectClient()
{
    m_Alive.reset();
    if (CloudServiceHandler* handler = m_Handler.exchange(nullptr))
    {
        // Drains the worker, so no read callback can still be on its way in.
        handler->Shutdown();
        handler->SetListener(nullptr);
        handler->Release();
    }
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    for (SharedEventRecord* record : m_PendingEvents)
        record->Release();
    m_PendingEvents.clear();
}

ConnectClientState BaseKavelConnectClient::EnterState(ConnectClientState state)
{
    int32_t previous = m_State.load();
    while (!m_State.compare_exchange_weak(previous, state))
    {
    }
    return static_cast<ConnectClientState>(previous);
}

bool BaseKavelConnectClient::ChangeState(ConnectClientState requested)
{
    const ConnectClientState current = GetState();
    if (requested == current)
        return false;
    ConnectClientState result = requested;
    switch (current)
    {
    case kClientIdle:
    case kClientStopped:
        if (requested != kClientInitialized)
            return false;
        break;
    case kClientInitialized:
        if (requested == kClientPaused)
            return false;
        if (requested == kClientRunning)
            result = kClientStarted;
        break;
    case kClientStarted:
        if (requested == kClientRunning && !m_ConnectEnabled)
            result = kClientPaused;
        break;
    case kClientRunning:
        break;
    case kClientPaused:
        if (requested == kClientRunning)
            result = m_ConfigApplied && !m_SessionChanged ? kClientRunning : kClientStarted;
        break;
    }
    if (result == current)
        return false;
    switch (result)
    {
    case kClientInitialized:
        OnEnterInitialized();
        break;
    case kClientStarted:
        OnEnterStarted();
        break;
    case kClientRunning:
        OnEnterRunning();
        break;
    case kClientPaused:
        OnEnterPaused();
        break;
    case kClientStopped:
        OnEnterStopped();
        break;
    case kClientIdle:
        break;
    }
    return true;
}

bool BaseKavelConnectClient::Initialize(const std::string& projectId)
{
    if (projectId.empty())
        return false;
    m_ProjectId = projectId;
    return ChangeState(kClientInitialized);
}

bool BaseKavelConnectClient::Stop()
{
    if (GetState() == kClientIdle || m_Handler == nullptr)
        return false;
    if (GetState() == kClientRunning)
        ChangeState(kClientPaused);
    ChangeState(kClientStopped);
    return true;
}

void BaseKavelConnectClient::OnEnterInitialized()
{
    EnterState(kClientInitialized);
    m_ConfigApplied = false;
    CloudWebService::CloudPlatformFacts& facts = CloudWebService::GetCloudPlatformFacts();
    const PlayerSettings* player = GetPlayerSettingsPtr();
    m_CommonHeader.appid = m_ProjectId;
    m_CommonHeader.userid = GetCloudUserId();
    m_CommonHeader.sdk_ver = "u" + facts.engineVersion();
    m_CommonHeader.platform = kConnectPlatformName;
    if (player != nullptr)
    {
        const uint32_t words[4] = {player->productGUID[0], player->productGUID[1], player->productGUID[2],
                                   player->productGUID[3]};
        char text[32];
        UUIDToHex(words, text);
        m_CommonHeader.localprojectid.assign(text, 32);
    }
    else
        m_CommonHeader.localprojectid.assign(32, '0');
    m_CommonHeader.deviceid = facts.deviceUniqueIdentifier();
    m_UseFileStorage = !facts.persistentDataPath().empty();
    if (m_Handler.load() == nullptr)
        m_Handler.store(CreateServiceHandler());
    if (CloudServiceHandler* handler = m_Handler.load())
    {
        handler->Initialize(m_ProjectId);
        handler->SetListener(this);
    }
}

void BaseKavelConnectClient::OnEnterStarted()
{
    const ConnectClientState previous = EnterState(kClientStarted);
    if (previous == kClientPaused && !m_ConfigApplied)
        return; // waits for the configuration on its way
    m_ConfigApplied = false;
    if (m_ConfigReadOnce)
        DownloadConfig();
    else if (m_Handler != nullptr)
        m_Handler.load()->ReadFileAsync(kConnectConfigFile);
}

void BaseKavelConnectClient::DownloadConfig()
{
    if (m_ConfigUrlOverride.empty())
        m_ConfigUrlOverride = m_Config.configBaseUrl;
    // Nothing leaves the machine without a configured endpoint.
    if (m_ConfigUrlOverride.empty() || m_Handler == nullptr)
        return;
    const std::string url = m_ConfigUrlOverride + "/" + m_ProjectId + ".json";
    CloudWebService::WWWRestHeaderMap headers;
    headers["platform"] = kConnectPlatformName;
    headers["userid"] = GetCloudUserId();
    if (!m_Values->configEntityTag.empty())
        headers["If-None-Match"] = m_Values->configEntityTag;
    m_Handler.load()->DownloadFile(kConnectConfigFile, url, &headers);
}

void BaseKavelConnectClient::OnConfigRead(const CloudWebService::CloudReadRequest&, const std::string& content,
                                          bool result)
{
    if (GetState() == kClientStopped)
        return;
    // The configuration, the values and the download queue belong to the
    // main thread; the worker only reads the file.
    auto* post = new ConfigReadPost{m_Alive, content, result};
    GetBackgroundJobQueue().ScheduleMainThreadCallback(&ConfigReadOnMainThread, post);
}

void BaseKavelConnectClient::ConfigReadOnMainThread(void* data)
{
    std::unique_ptr<ConfigReadPost> post(static_cast<ConfigReadPost*>(data));
    const std::shared_ptr<BaseKavelConnectClient*> alive = post->client.lock();
    if (alive != nullptr)
        (*alive)->ApplyConfigRead(post->text, post->result);
}

void BaseKavelConnectClient::ApplyConfigRead(const std::string& text, bool result)
{
    if (GetState() == kClientStopped)
        return;
    if (result)
        m_Config.ApplyJson(text);
    if (m_ConfigReadOnce)
    {
        OnConfigApplied();
        return;
    }
    m_ConfigReadOnce = true;
    LoadValues();
    DownloadConfig();
}

void BaseKavelConnectClient::OnConfigDownloaded(const std::string&, const std::string& entityTag, bool, int32_t)
{
    if (GetState() == kClientStopped)
        return;
    if (!entityTag.empty())
        m_Values->configEntityTag = entityTag;
    if (m_Handler != nullptr)
        m_Handler.load()->ReadFileAsync(kConnectConfigFile);
}

void BaseKavelConnectClient::OnConfigApplied()
{
    if (GetState() == kClientStopped)
        return;
    m_ConnectEnabled = m_Config.connectEnabled;
    if (!m_ConnectEnabled)
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        for (SharedEventRecord* record : m_PendingEvents)
            record->Release();
        m_PendingEvents.clear();
    }
    if (m_Config.protocolVersion >= 0)
        m_ProtocolVersion.store(m_Config.protocolVersion);
    m_ConfigApplied = true;
    if (GetState() == kClientStarted)
        ChangeState(kClientRunning);
}

void BaseKavelConnectClient::SendCommonHeaderAndDispatchSettings()
{
    if (m_Handler == nullptr)
        return;
    std::string header;
    CommonHeader::ToJson(m_CommonHeader, header);
    m_Handler.load()->SetCommonHeader(header, m_Config.maxEventsPerBlock, m_Config.blockTimeoutSeconds);
    CloudWebService::FillDispatchSettings(m_Config, m_ProtocolVersion.load(), m_EventUrlOverride, m_DispatchSettings);
    CloudWebService::WWWRestHeaderMap extra;
    if (m_CommonHeader.debug_device)
        extra["debug_device"] = "true";
    m_Handler.load()->SetDispatchSettings(m_DispatchSettings, extra);
}

void BaseKavelConnectClient::OnEnterRunning()
{
    EnterState(kClientRunning);
    const BuildSettings* build = GetBuildSettingsPtr();
    const bool debug = build != nullptr && build->isDebugBuild;
    if (m_SessionChanged || m_SessionId != m_CommonHeader.sessionid)
    {
        if (m_Handler != nullptr)
            m_Handler.load()->StartNewSession();
        m_CommonHeader.sessionid = m_SessionId;
        m_CommonHeader.debug_device = debug;
        SendCommonHeaderAndDispatchSettings();
        AppStartEvent start;
        SendEvent(start, m_EventPrefix, true);
        if (!m_Values->appInstalled)
        {
            AppInstallEvent install;
            SendEvent(install, m_EventPrefix, true);
            m_Values->appInstalled = true;
        }
    }
    else
    {
        m_CommonHeader.debug_device = debug;
        SendCommonHeaderAndDispatchSettings();
    }

    DeviceInfoEvent deviceInfo;
    const uint32_t hash = ComputeDeviceInfo(m_DeviceInfo, deviceInfo, m_Values->appInfoHash);
    if (hash != m_Values->appInfoHash)
    {
        m_Values->appInfoHash = hash;
        SendEvent(deviceInfo, m_EventPrefix, true);
    }

    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        for (SharedEventRecord* record : m_PendingEvents)
        {
            if (m_Handler != nullptr)
                m_Handler.load()->QueueEvent(record);
            record->Release();
        }
        m_PendingEvents.clear();
    }
    m_SessionChanged = false;
}

void BaseKavelConnectClient::OnEnterPaused()
{
    const uint64_t seconds = m_ElapsedTime / 1000;
    if (seconds != 0)
    {
        AppRunningEvent running(static_cast<uint32_t>(seconds), static_cast<uint32_t>(m_FocusTime / 1000),
                                static_cast<uint32_t>(m_PlayTime / 1000), static_cast<uint32_t>(m_UserTime / 1000));
        SendEvent(running, m_EventPrefix, false);
    }
    EnterState(kClientPaused);
    SaveValues();
    if (m_Handler != nullptr)
        m_Handler.load()->Pause(true);
}

void BaseKavelConnectClient::OnEnterStopped()
{
    AppStopEvent stop;
    SendEvent(stop, m_EventPrefix, true);
    EnterState(kClientStopped);
    if (m_Handler != nullptr)
    {
        m_Handler.load()->Stop();
        m_Handler.load()->StopDispatcher();
    }
}

bool BaseKavelConnectClient::SendEvent(CloudServiceEvent& event, const char* prefix, bool immediate)
{
    const int64_t now = CloudWebService::GetCloudPlatformFacts().millisecondsSince1970();
    event.SetTimestamp(static_cast<uint64_t>(now));
    std::string text;
    event.Serialize(text, static_cast<uint32_t>(m_ProtocolVersion.load()), prefix);
    SharedEventRecord* record = SharedEventRecord::Create(std::move(text), event.GetPriority());
    CloudServiceHandler* handler = m_Handler.load();
    if (handler != nullptr && (immediate || GetState() == kClientRunning))
    {
        const bool queued = handler->QueueEvent(record);
        record->Release();
        return queued;
    }
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    m_PendingEvents.push_back(record);
    return true;
}

size_t BaseKavelConnectClient::GetPendingEventCount()
{
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    return m_PendingEvents.size();
}

void BaseKavelConnectClient::SaveValues()
{
    std::string text;
    PersistentValues::Save(*m_Values, text);
    if (m_UseFileStorage)
    {
        if (m_Handler != nullptr)
            m_Handler.load()->WriteFile(kConnectValuesFile, text.data(), text.size());
    }
    else
        CloudWebService::SetCloudPreference(kConnectValuesPreference, text);
}

void BaseKavelConnectClient::LoadValues()
{
    std::string text;
    if (m_UseFileStorage)
    {
        if (m_Handler != nullptr && m_Handler.load()->ReadFile(kConnectValuesFile, text))
            PersistentValues::Load(*m_Values, text);
    }
    else
    {
        text = CloudWebService::GetCloudPreference(kConnectValuesPreference, std::string());
        if (!text.empty())
            PersistentValues::Load(*m_Values, text);
    }
}

KavelConnectClient::KavelConnectClient(KavelConnectSettings* owner)
    : BaseKavelConnectClient("analytics", &m_OwnValues), m_Owner(owner)
{
}

KavelConnectClient::~KavelConnectClient()
{
    if (m_Listening)
        GlobalCallbacks::Get().sessionStateChanged.Unregister(&KavelConnectClient::SessionStateChanged);
    m_Listening = false;
    Stop();
}

void KavelConnectClient::RegisterSessionListener()
{
    CallbackArray<int32_t, uint64_t, uint64_t>& list = GlobalCallbacks::Get().sessionStateChanged;
    const uint32_t before = list.GetNumRegistered();
    list.Register(&KavelConnectClient::SessionStateChanged, this);
    m_Listening = list.GetNumRegistered() != before;
}

void KavelConnectClient::SessionStateChanged(const void* self, int32_t state, uint64_t sessionId, uint64_t elapsed)
{
    static_cast<KavelConnectClient*>(const_cast<void*>(self))->OnSessionStateChanged(state, sessionId, elapsed);
}

void KavelConnectClient::OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsedMilliseconds)
{
    m_SessionChanged = sessionId != m_SessionId;
    m_SessionId = sessionId;
    m_ElapsedTime = elapsedMilliseconds;
    if (state == kSessionPaused)
    {
        ChangeState(kClientPaused);
        return;
    }
    if (state == kSessionStopped)
    {
        Stop();
        return;
    }
    if (state != kSessionStarted && state != kSessionResumed)
        return;
    if (GetState() == kClientIdle || GetState() == kClientStopped)
    {
        if (m_Owner != nullptr && m_Owner->m_TestMode)
        {
            if (!m_Owner->m_TestConfigUrl.empty())
                m_ConfigUrlOverride = m_Owner->m_TestConfigUrl;
            if (!m_Owner->m_TestEventUrl.empty())
                m_EventUrlOverride = m_Owner->m_TestEventUrl;
        }
        // Nothing leaves the machine unless a configuration endpoint is set.
        if (m_ConfigUrlOverride.empty() && m_Config.configBaseUrl.empty())
            return;
        const PlayerSettings* player = GetPlayerSettingsPtr();
        if (!Initialize(player != nullptr ? player->cloudProjectId : std::string()))
            return;
    }
    if (state == kSessionResumed && !m_SessionChanged)
    {
        ChangeState(kClientRunning);
        return;
    }
    if (ChangeState(kClientRunning) && GetManagerPtrFromContext(ManagerContext::kKavelAdsSettings) != nullptr &&
        CloudWebService::GetCloudPlatformFacts().advertisingIdentifierAvailable() && GetAdsIdState() != nullptr)
        GetAdsIdState()->RequestAdsId(this);
}

void KavelConnectClient::OnAdsIdReceived(AdsIdState& state, bool trackingEnabled, const char* errorText)
{
    OnAdsIdRetrieved(std::string(state.GetIdentifier().c_str(), state.GetIdentifier().size()), trackingEnabled,
                     errorText != nullptr ? errorText : "");
}

void KavelConnectClient::OnAdsIdRetrieved(const std::string& identifier, bool trackingEnabled,
                                          const std::string& errorText)
{
    if (!errorText.empty())
        return;
    DeviceInfoEvent event;
    if (!identifier.empty())
        event.SetAdsId(identifier);
    event.SetAdsTracking(trackingEnabled);
    SendEvent(event, m_EventPrefix, false);
}

CloudServiceHandler* KavelConnectClient::CreateServiceHandler()
{
    CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
    if (manager == nullptr)
        return nullptr;
    CloudServiceHandler* handler = manager->GetOrCreateHandler(CloudWebService::kCloudServiceAnalytics);
    if (handler != nullptr)
        handler->Retain(); // the client may outlive the manager at shutdown
    return handler;
}

std::string KavelConnectClient::GetCloudUserId()
{
    return m_Owner != nullptr ? m_Owner->GetCloudUserId() : std::string();
}
} // namespace KavelEngine::Connect
