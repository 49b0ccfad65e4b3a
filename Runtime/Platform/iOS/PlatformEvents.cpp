#include "Runtime/Platform/iOS/PlatformEvents.h"

#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
bool g_Pending[kPendingPlatformEventCount + 1] = {};
PlatformEventDeliverer g_Deliverer = nullptr;

void InvokeStatic(ScriptingMethodPtr method)
{
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.Invoke();
}

void SendPause(bool paused)
{
    MessageData data;
    data.SetBool(paused);
    SendMessageToEveryone(kOnApplicationPause, data);
}

void DeliverToScripts(int32_t event)
{
    const ScriptingClassTable& table = GetScriptingClassTable();
    switch (event)
    {
    case kEventDisplaysUpdated:
        return InvokeStatic(table.method_Display_FireDisplaysUpdated);
    case kEventBannerWasClicked:
        return InvokeStatic(table.method_iOS_ADBannerView_FireBannerWasClicked);
    case kEventBannerWasLoaded:
        return InvokeStatic(table.method_iOS_ADBannerView_FireBannerWasLoaded);
    case kEventBannerFailedToLoad:
        return InvokeStatic(table.method_iOS_ADBannerView_FireBannerFailedToLoad);
    case kEventInterstitialWasLoaded:
        return InvokeStatic(table.method_iOS_ADInterstitialAd_FireInterstitialWasLoaded);
    case kEventInterstitialWasViewed:
        return InvokeStatic(table.method_iOS_ADInterstitialAd_FireInterstitialWasViewed);
    case kEventApplicationPaused:
        return SendPause(true);
    case kEventApplicationResumed:
        return SendPause(false);
    default:
        return;
    }
}
} // namespace

void SetPendingPlatformEvent(int32_t event)
{
    if (event >= 1 && event <= kPendingPlatformEventCount)
        g_Pending[event] = true;
}

bool IsPlatformEventPending(int32_t event)
{
    return event >= 1 && event <= kPendingPlatformEventCount && g_Pending[event];
}

void DeliverPendingPlatformEvents()
{
    for (int32_t event = 1; event <= kPendingPlatformEventCount; ++event)
    {
        if (!g_Pending[event])
            continue;
        // Cleared first: a script may raise the same event again for the next pass.
        g_Pending[event] = false;
        if (g_Deliverer != nullptr)
            g_Deliverer(event);
        else
            DeliverToScripts(event);
    }
}

void SetPlatformEventDeliverer(PlatformEventDeliverer deliverer)
{
    g_Deliverer = deliverer;
}

void InstallPlatformEvents()
{
    GetPlayerSubsystems().deliverPlatformEvents = &DeliverPendingPlatformEvents;
    GetIOSPlatformServices().setPendingPlatformEvent = [](IOSPlatformEvent event)
    { SetPendingPlatformEvent(static_cast<int32_t>(event)); };
    GetKavelEngineInterface().queueApplicationPauseMessage = [](bool paused)
    { SetPendingPlatformEvent(paused ? kEventApplicationPaused : kEventApplicationResumed); };
}
