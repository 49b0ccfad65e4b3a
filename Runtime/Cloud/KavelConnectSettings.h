#pragma once

// The global manager that carries the project's cloud-service settings into
// the player, owns the session service and supplies the cloud user id; and
// the analytics manager, which has no settings of its own.

#include "Runtime/Cloud/KavelConnectClient.h"
#include "Runtime/Cloud/KavelConnectService.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <string>
#include <vector>

class KavelConnectSettings;
namespace KavelEngine::CloudWebService
{
class ExceptionReporter;
}

namespace KavelEngine::Connect
{
class BaseConnectSettings
{
public:
    virtual ~BaseConnectSettings() = default;
    virtual void OnRegistered(KavelConnectSettings* owner) { m_Owner = owner; }
    virtual void Reset() {}
    virtual void OnUnregistered() {}

protected:
    KavelConnectSettings* m_Owner = nullptr;
};

// Reports script exceptions while a session runs: a reporter is created at
// the session start (when enabled, with a project id and an event URL),
// flushed at each pause and destroyed at the stop.
class CrashReportingSettings : public BaseConnectSettings
{
public:
    KAVEL_DECLARE_TRANSFER_STRUCT(CrashReportingSettings)
    CrashReportingSettings() = default;
    CrashReportingSettings(const CrashReportingSettings&) = delete;
    CrashReportingSettings& operator=(const CrashReportingSettings&) = delete;
    ~CrashReportingSettings() override;
    void OnRegistered(KavelConnectSettings* owner) override;
    void Reset() override { m_Enabled = false; }
    void OnUnregistered() override;

    void OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsed);
    KavelEngine::CloudWebService::ExceptionReporter* GetReporter() const { return m_Reporter; }

    std::string m_EventUrl;
    bool m_Enabled = false;

private:
    static void SessionStateChanged(const void* self, int32_t state, uint64_t sessionId, uint64_t elapsed);
    void DestroyReporter();

    KavelEngine::CloudWebService::ExceptionReporter* m_Reporter = nullptr;
    bool m_Listening = false;
};

class KavelPurchasingSettings : public BaseConnectSettings
{
public:
    KAVEL_DECLARE_TRANSFER_STRUCT(KavelPurchasingSettings)
    void Reset() override
    {
        m_Enabled = false;
        m_TestMode = false;
    }

    bool m_Enabled = false;
    bool m_TestMode = false;
};

class KavelAnalyticsSettings : public BaseConnectSettings
{
public:
    KAVEL_DECLARE_TRANSFER_STRUCT(KavelAnalyticsSettings)
    void Reset() override
    {
        m_Enabled = false;
        m_InitializeOnStartup = true;
        m_TestMode = false;
    }

    bool m_Enabled = false;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    std::string m_TestEventUrl;
    std::string m_TestConfigUrl;
};
} // namespace KavelEngine::Connect

class KavelConnectSettings : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(KavelConnectSettings, GlobalGameManager, 310)
    KAVEL_DECLARE_SERIALIZE(KavelConnectSettings)

public:
    KavelConnectSettings(MemLabelId label, ObjectCreationMode mode);
    ~KavelConnectSettings() override;

    void CheckConsistency() override {}
    // Test URLs stay as they are.
    void ResetToDefaults() override;

    // Created once per installation and kept in the preference "kavel.cloud_userid".
    const std::string& GetCloudUserId();

    KavelEngine::Connect::KavelConnectService& GetService() { return m_Service; }
    KavelEngine::Connect::KavelConnectClient& GetClient() { return m_Client; }

    bool m_Enabled = false;
    bool m_TestMode = false;
    std::string m_TestEventUrl;
    std::string m_TestConfigUrl;
    KavelEngine::Connect::CrashReportingSettings m_CrashReportingSettings;
    KavelEngine::Connect::KavelPurchasingSettings m_KavelPurchasingSettings;
    KavelEngine::Connect::KavelAnalyticsSettings m_KavelAnalyticsSettings;

private:
    KavelEngine::Connect::KavelConnectService m_Service;
    // After the service: destroyed first, it stops before the service goes.
    KavelEngine::Connect::KavelConnectClient m_Client{this};
    std::string m_CloudUserId;
    std::vector<KavelEngine::Connect::BaseConnectSettings*> m_RegisteredSettings;
};

class KavelAnalyticsManager : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(KavelAnalyticsManager, GlobalGameManager, 303)

public:
    KavelAnalyticsManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};

KavelConnectSettings& GetKavelConnectSettings();
KavelConnectSettings* GetKavelConnectSettingsPtr();
KavelAnalyticsManager* GetKavelAnalyticsManagerPtr();
