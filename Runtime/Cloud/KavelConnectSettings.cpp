#include "Runtime/Cloud/KavelConnectSettings.h"

#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Cloud/ExceptionReporter.h"
#include "Runtime/Cloud/PersistentValues.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Strings/Hex.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/TransferFunctions.h"

using namespace KavelEngine::Connect;

template <class TransferFunction> void CrashReportingSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER_WITH_FLAGS(m_EventUrl, kMetaHideInEditor);
    TRANSFER_WITH_FLAGS(m_Enabled, kMetaHideInEditor);
    transfer.Align();
}

template <class TransferFunction> void KavelPurchasingSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER_WITH_FLAGS(m_Enabled, kMetaHideInEditor);
    TRANSFER_WITH_FLAGS(m_TestMode, kMetaHideInEditor);
    transfer.Align();
}

template <class TransferFunction> void KavelAnalyticsSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Enabled);
    TRANSFER(m_InitializeOnStartup);
    TRANSFER(m_TestMode);
    transfer.Align();
    TRANSFER(m_TestEventUrl);
    TRANSFER(m_TestConfigUrl);
}

CrashReportingSettings::~CrashReportingSettings()
{
    DestroyReporter();
}

void CrashReportingSettings::OnRegistered(KavelConnectSettings* owner)
{
    BaseConnectSettings::OnRegistered(owner);
    GlobalCallbacks::Get().sessionStateChanged.Register(&CrashReportingSettings::SessionStateChanged, this);
    m_Listening = true;
}

void CrashReportingSettings::OnUnregistered()
{
    if (m_Listening)
        GlobalCallbacks::Get().sessionStateChanged.Unregister(&CrashReportingSettings::SessionStateChanged);
    m_Listening = false;
    DestroyReporter();
}

void CrashReportingSettings::SessionStateChanged(const void* self, int32_t state, uint64_t sessionId, uint64_t elapsed)
{
    static_cast<CrashReportingSettings*>(const_cast<void*>(self))->OnSessionStateChanged(state, sessionId, elapsed);
}

void CrashReportingSettings::OnSessionStateChanged(int32_t state, uint64_t, uint64_t)
{
    using KavelEngine::CloudWebService::ExceptionReporter;
    switch (state)
    {
    case kSessionStarted:
    {
        const PlayerSettings* player = GetPlayerSettingsPtr();
        // Nothing leaves the machine unless an endpoint is configured.
        if (player == nullptr || player->cloudProjectId.empty() || !m_Enabled || m_EventUrl.empty() ||
            m_Reporter != nullptr || KavelEngine::CloudWebService::GetInstalledExceptionReporter() != nullptr)
            return;
        m_Reporter = new ExceptionReporter(m_EventUrl, player->cloudProjectId);
        KavelEngine::CloudWebService::InstallExceptionReporter(m_Reporter);
        break;
    }
    case kSessionPaused:
        if (m_Reporter != nullptr)
            m_Reporter->Flush();
        break;
    case kSessionStopped:
        DestroyReporter();
        break;
    default:
        break;
    }
}

void CrashReportingSettings::DestroyReporter()
{
    if (m_Reporter == nullptr)
        return;
    // Unreachable from the log before it goes.
    if (KavelEngine::CloudWebService::GetInstalledExceptionReporter() == m_Reporter)
        KavelEngine::CloudWebService::RemoveExceptionReporter();
    delete m_Reporter;
    m_Reporter = nullptr;
}

KAVEL_IMPLEMENT_CLASS(KavelConnectSettings)
KAVEL_IMPLEMENT_CLASS(KavelAnalyticsManager)

KavelConnectSettings::KavelConnectSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_Client.RegisterSessionListener();
    m_Service.Register();
    BaseConnectSettings* const settings[] = {&m_CrashReportingSettings, &m_KavelPurchasingSettings,
                                             &m_KavelAnalyticsSettings};
    for (BaseConnectSettings* s : settings)
    {
        m_RegisteredSettings.push_back(s);
        s->OnRegistered(this);
    }
}

KavelConnectSettings::~KavelConnectSettings()
{
    for (BaseConnectSettings* s : m_RegisteredSettings)
        s->OnUnregistered();
}

void KavelConnectSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Enabled = false;
    m_TestMode = false;
    for (BaseConnectSettings* s : m_RegisteredSettings)
        s->Reset();
}

template <class TransferFunction> void KavelConnectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Enabled);
    TRANSFER(m_TestMode);
    transfer.Align();
    TRANSFER(m_TestEventUrl);
    TRANSFER(m_TestConfigUrl);
    transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
    transfer.Transfer(m_KavelPurchasingSettings, "KavelPurchasingSettings");
    transfer.Transfer(m_KavelAnalyticsSettings, "KavelAnalyticsSettings");
}

KAVEL_IMPLEMENT_SERIALIZE(KavelConnectSettings)

const std::string& KavelConnectSettings::GetCloudUserId()
{
    static const char* const kCloudUserIdKey = "kavel.cloud_userid";
    if (!m_CloudUserId.empty())
        return m_CloudUserId;
    m_CloudUserId = KavelEngine::CloudWebService::GetCloudPreference(kCloudUserIdKey, "");
    if (m_CloudUserId.empty())
    {
        m_CloudUserId = ReadCloudUserIdFromValuesFile();
        if (!m_CloudUserId.empty())
            KavelEngine::CloudWebService::SetCloudPreference(kCloudUserIdKey, m_CloudUserId);
    }
    if (m_CloudUserId.empty())
    {
        uint8_t uuid[16];
        NewUUID(uuid);
        m_CloudUserId = UUIDToString(uuid);
        KavelEngine::CloudWebService::SetCloudPreference(kCloudUserIdKey, m_CloudUserId);
    }
    return m_CloudUserId;
}

KavelConnectSettings& GetKavelConnectSettings()
{
    return static_cast<KavelConnectSettings&>(GetManagerFromContext(ManagerContext::kKavelConnectSettings));
}

KavelConnectSettings* GetKavelConnectSettingsPtr()
{
    return static_cast<KavelConnectSettings*>(GetManagerPtrFromContext(ManagerContext::kKavelConnectSettings));
}

KavelAnalyticsManager* GetKavelAnalyticsManagerPtr()
{
    return static_cast<KavelAnalyticsManager*>(GetManagerPtrFromContext(ManagerContext::kKavelAnalyticsManager));
}
