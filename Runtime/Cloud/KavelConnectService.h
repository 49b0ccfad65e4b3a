#pragma once

// The player's session clock for the cloud services: scene loads, pauses,
// resumes and the quit become session states, kept in the player preferences
// and broadcast on the session-state callback list.

#include "Runtime/Assets/AdsIdState.h"

#include <cstdint>
#include <string>

class AwakeOrderQueue;
class WWW;

namespace KavelEngine::Connect
{
enum ConnectSessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

class KavelConnectService : public IAdsIdListener
{
public:
    KavelConnectService() = default;
    virtual ~KavelConnectService();
    KavelConnectService(const KavelConnectService&) = delete;
    KavelConnectService& operator=(const KavelConnectService&) = delete;

    void Register();
    void Unregister();

    void OnAdsIdReceived(AdsIdState& state, bool trackingEnabled, const char* errorText) override;
    // Posts the short statistics form, replacing the previous request.
    void SendStatisticsUpdate();

    int32_t GetState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }
    int64_t GetElapsedTime() const { return m_ElapsedTime; }
    WWW* GetUpdateRequest() const { return m_UpdateRequest; }

    // The session id drawn from a monotonic time in nanoseconds.
    static uint64_t MakeSessionId(uint64_t monotonicNanoseconds);

private:
    void SetSessionState(ConnectSessionState state);
    void RunStatisticsUpdateCheck();

    static void OnScenesLoaded(const void* self, int32_t scene, AwakeOrderQueue& queue, int32_t mode);
    static void OnPlayerPause(const void* self, bool paused);
    static void OnPlayerQuit(const void* self);

    bool m_Registered = false;
    int32_t m_State = kSessionStopped;
    uint64_t m_SessionId = 0;
    int64_t m_ElapsedTime = 0;
    int64_t m_ResumeTime = 0;
    int64_t m_BackgroundTime = 0;
    std::string m_AdvertisingIdentifier;
    bool m_AdTrackingEnabled = false;
    int64_t m_LastPauseTime = 0;
    WWW* m_UpdateRequest = nullptr;
};
} // namespace KavelEngine::Connect
