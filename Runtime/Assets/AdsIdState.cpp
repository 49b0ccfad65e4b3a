#include "Runtime/Assets/AdsIdState.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"

#include <atomic>

namespace
{
RuntimeStatic<AdsIdState> g_AdsIdState(kMemManager, 16, "", "", kRuntimeStaticCreateOnInitialize, 0);
constinit std::atomic<AdsIdFetchFunction> g_AdsIdFetch{nullptr};

bool FetchAdsIdFromPlatform(AdsIdState& state)
{
    if (AdsIdFetchFunction fetch = g_AdsIdFetch.load(std::memory_order_acquire))
        return fetch(state);
    state.SetAdsId("", false); // no advertising-support service here
    return true;
}
} // namespace

AdsIdState* GetAdsIdState()
{
    return g_AdsIdState.Get();
}

void SetAdsIdFetchFunction(AdsIdFetchFunction fetch)
{
    g_AdsIdFetch.store(fetch, std::memory_order_release);
}

AdsIdState::AdsIdState() : m_Identifier(kMemString), m_ErrorText(kMemString) {}

AdsIdState::~AdsIdState()
{
    FreeListenerNodes();
}

void AdsIdState::SetAdsId(const char* identifier, bool trackingEnabled)
{
    m_Identifier = identifier != nullptr ? identifier : "";
    m_TrackingEnabled = trackingEnabled;
}

bool AdsIdState::RequestAdsId(IAdsIdListener* listener)
{
    AddListener(listener);
    {
        // The fetch rewrites the identifier string; two requests on different
        // threads must not do that at once, nor while a listener reads it.
        Mutex::AutoLock lock(m_Lock);
        FetchAdsIdFromPlatform(*this);
    }
    NotifyListeners();
    return true;
}

void AdsIdState::AddListener(IAdsIdListener* listener)
{
    ListenerNode* node = static_cast<ListenerNode*>(KAVEL_MALLOC(kMemDefault, sizeof(ListenerNode)));
    node->listener = listener;
    node->next = nullptr;
    Mutex::AutoLock lock(m_Lock);
    node->prev = m_Last;
    if (m_Last != nullptr)
        m_Last->next = node;
    else
        m_First = node;
    m_Last = node;
}

void AdsIdState::NotifyListeners()
{
    Mutex::AutoLock lock(m_Lock);
    for (ListenerNode* node = m_First; node != nullptr; node = node->next)
        node->listener->OnAdsIdReceived(*this, m_TrackingEnabled, m_ErrorText.c_str());
    FreeListenerNodes();
}

void AdsIdState::FreeListenerNodes()
{
    ListenerNode* node = m_First;
    m_First = m_Last = nullptr;
    while (node != nullptr)
    {
        ListenerNode* next = node->next;
        KAVEL_FREE(kMemDefault, node);
        node = next;
    }
}
