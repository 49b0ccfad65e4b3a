#pragma once

#include "Runtime/Core/Strings/LabeledString.h"
#include "Runtime/Core/Threads/Mutex.h"

class AdsIdState;

// Told the device's advertising identifier and tracking flag when a request
// it queued is served. The identifier is read from the state inside the call.
class IAdsIdListener
{
public:
    virtual void OnAdsIdReceived(AdsIdState& state, bool trackingEnabled, const char* errorText) = 0;

protected:
    ~IAdsIdListener() = default;
};

// The process-wide record of the last advertising identifier and tracking
// flag, and of the listeners waiting for them.
class AdsIdState
{
public:
    AdsIdState();
    ~AdsIdState();
    AdsIdState(const AdsIdState&) = delete;
    AdsIdState& operator=(const AdsIdState&) = delete;

    // Queues the listener, fetches the two values from the platform and calls
    // every queued listener once. Always true.
    bool RequestAdsId(IAdsIdListener* listener);
    void AddListener(IAdsIdListener* listener);
    // Calls the queued listeners in request order and empties the queue.
    void NotifyListeners();

    // Written by the platform's fetch.
    void SetAdsId(const char* identifier, bool trackingEnabled);
    const LabeledString& GetIdentifier() const { return m_Identifier; }
    bool IsTrackingEnabled() const { return m_TrackingEnabled; }
    const LabeledString& GetErrorText() const { return m_ErrorText; }

private:
    struct ListenerNode
    {
        ListenerNode* prev;
        ListenerNode* next;
        IAdsIdListener* listener;
    };
    void FreeListenerNodes();

    LabeledString m_Identifier;
    bool m_TrackingEnabled = false;
    LabeledString m_ErrorText;
    ListenerNode* m_First = nullptr;
    ListenerNode* m_Last = nullptr;
    Mutex m_Lock;
};

// Null before the runtime-statics initialization pass and after clean-up.
AdsIdState* GetAdsIdState();

// The platform layer's fetch: writes the identifier (empty when the
// advertising-support service is unavailable) and the tracking flag (false
// when unavailable) into the state. Without one installed the platform has
// no such service, and requests answer empty and not tracking.
using AdsIdFetchFunction = bool (*)(AdsIdState& state);
void SetAdsIdFetchFunction(AdsIdFetchFunction fetch);
