#include "Runtime/Cloud/KavelConnectService.h"

#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Cloud/HardwareStatistics.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerSettings.h"

#include <limits>

namespace KavelEngine::Connect
{
namespace
{
const char* const kSessionIdKey = "kavel.player_sessionid";
const char* const kElapsedTimeKey = "kavel.player_session_elapsed_time";
const char* const kBackgroundTimeKey = "kavel.player_session_background_time";
constexpr int64_t kSessionTimeoutMs = 1800000;
constexpr int64_t kStatisticsUpdatePauseSeconds = 1800;

// Preferences are outside data: kept to 0 ... 2^63-1 so the session
// arithmetic cannot overflow.
int64_t ReadSessionPreference(const char* key)
{
    const uint64_t value = StringToUInt64(CloudWebService::GetCloudPreference(key, "0").c_str());
    return value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
               ? std::numeric_limits<int64_t>::max()
               : static_cast<int64_t>(value);
}

void WriteSessionPreference(const char* key, uint64_t value)
{
    CloudWebService::SetCloudPreference(key, std::to_string(value));
}

// a - b without overflow.
int64_t SessionSaturatingSub(int64_t a, int64_t b)
{
    int64_t result;
    if (__builtin_sub_overflow(a, b, &result))
        return b > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return result;
}

int64_t SessionSaturatingAdd(int64_t a, int64_t b)
{
    int64_t result;
    if (__builtin_add_overflow(a, b, &result))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return result;
}

bool StatisticsAllowed()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->submitAnalytics && IsInteractiveSession();
}
} // namespace

uint64_t KavelConnectService::MakeSessionId(uint64_t monotonicNanoseconds)
{
    const uint32_t t = static_cast<uint32_t>(monotonicNanoseconds);
    const uint32_t c = t * 0x6AB51B9Du + 0x714ACB3Fu;
    const uint32_t x = t ^ (t << 11);
    const uint32_t w = c ^ x ^ (x >> 8) ^ (c >> 19);
    return (static_cast<uint64_t>(w & 0x7FFFFFFFu) << 32) | w;
}

KavelConnectService::~KavelConnectService()
{
    Unregister();
    if (m_UpdateRequest != nullptr)
        m_UpdateRequest->Release();
    m_UpdateRequest = nullptr;
}

void KavelConnectService::Register()
{
    m_Registered = true;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerPause.Register(&OnPlayerPause, this);
    callbacks.playerQuit.Register(&OnPlayerQuit, this);
    callbacks.sceneLoaded.Register(&OnScenesLoaded, this);
}

void KavelConnectService::Unregister()
{
    if (!m_Registered)
        return;
    m_Registered = false;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerPause.Unregister(&OnPlayerPause);
    callbacks.playerQuit.Unregister(&OnPlayerQuit);
    callbacks.sceneLoaded.Unregister(&OnScenesLoaded);
}

void KavelConnectService::OnScenesLoaded(const void* self, int32_t, AwakeOrderQueue&, int32_t mode)
{
    if (mode == 2 || mode == 4)
        static_cast<KavelConnectService*>(const_cast<void*>(self))->SetSessionState(kSessionStarted);
}

void KavelConnectService::OnPlayerPause(const void* self, bool paused)
{
    static_cast<KavelConnectService*>(const_cast<void*>(self))
        ->SetSessionState(paused ? kSessionPaused : kSessionResumed);
}

void KavelConnectService::OnPlayerQuit(const void* self)
{
    static_cast<KavelConnectService*>(const_cast<void*>(self))->SetSessionState(kSessionStopped);
}

void KavelConnectService::OnAdsIdReceived(AdsIdState& state, bool trackingEnabled, const char*)
{
    m_AdvertisingIdentifier.assign(state.GetIdentifier().c_str(), state.GetIdentifier().size());
    m_AdTrackingEnabled = trackingEnabled;
}

void KavelConnectService::SetSessionState(ConnectSessionState state)
{
    if (state == m_State || (m_State == kSessionStopped && state != kSessionStarted))
        return;
    CloudWebService::CloudPlatformFacts& facts = CloudWebService::GetCloudPlatformFacts();
    const int64_t now = facts.millisecondsSince1970();
    const int32_t previous = m_State;
    m_State = state;

    if (state == kSessionStarted)
    {
        m_SessionId = static_cast<uint64_t>(ReadSessionPreference(kSessionIdKey));
        m_ElapsedTime = ReadSessionPreference(kElapsedTimeKey);
        m_BackgroundTime = ReadSessionPreference(kBackgroundTimeKey);
    }
    if (state == kSessionResumed)
        RunStatisticsUpdateCheck();

    if (state == kSessionStarted || state == kSessionResumed)
    {
        m_ResumeTime = now;
        if (m_SessionId == 0 || SessionSaturatingSub(now, m_BackgroundTime) > kSessionTimeoutMs || m_ElapsedTime == 0)
        {
            m_ElapsedTime = 0;
            m_SessionId = MakeSessionId(facts.monotonicNanoseconds());
            WriteSessionPreference(kSessionIdKey, m_SessionId);
            WriteSessionPreference(kElapsedTimeKey, 0);
        }
    }
    // A stop while paused keeps the elapsed time: the background stay is not foreground time.
    else if (state == kSessionPaused || previous != kSessionPaused)
    {
        const int64_t foreground = std::max<int64_t>(0, SessionSaturatingSub(now, m_ResumeTime));
        m_ElapsedTime = std::max<int64_t>(0, SessionSaturatingAdd(m_ElapsedTime, foreground));
        m_BackgroundTime = now;
        WriteSessionPreference(kElapsedTimeKey, static_cast<uint64_t>(m_ElapsedTime));
        WriteSessionPreference(kBackgroundTimeKey, static_cast<uint64_t>(m_BackgroundTime));
        if (StatisticsAllowed())
            m_LastPauseTime = facts.wallClockSeconds();
    }

    GlobalCallbacks::Get().sessionStateChanged.Invoke(m_State, m_SessionId, static_cast<uint64_t>(m_ElapsedTime));
}

void KavelConnectService::RunStatisticsUpdateCheck()
{
    if (!StatisticsAllowed())
        return;
    const int64_t now = CloudWebService::GetCloudPlatformFacts().wallClockSeconds();
    if (SessionSaturatingSub(now, m_LastPauseTime) <= kStatisticsUpdatePauseSeconds)
        return;
    m_LastPauseTime = 0;
    if (GetManagerPtrFromContext(ManagerContext::kKavelAdsSettings) != nullptr &&
        CloudWebService::GetCloudPlatformFacts().advertisingIdentifierAvailable() && GetAdsIdState() != nullptr)
        GetAdsIdState()->RequestAdsId(this);
    SendStatisticsUpdate();
}

void KavelConnectService::SendStatisticsUpdate()
{
    if (m_UpdateRequest != nullptr)
        m_UpdateRequest->Release();
    m_UpdateRequest = CloudWebService::PostStatisticsForm(
        "/HWStatsUpdate.cgi", CloudWebService::BuildStatisticsUpdateForm(m_AdvertisingIdentifier, m_AdTrackingEnabled));
}
} // namespace KavelEngine::Connect
