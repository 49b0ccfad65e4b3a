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
bool g_PendingPlatformEvents[kPendingPlatformEventCount + 1] = {};
PlatformEventDeliverer g_PlatformEventDeliverer = nullptr;

void InvokePlatformEventMethod(ScriptingMethodPtr method)
{
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.Invoke();
}

void SendApplicationPause(bool paused)
{
    MessageData data;
    data.SetBool(paused);
    SendMessageToEveryone(kOnApplicationPause, data);
}

void DeliverPlatformEventToScripts(int32_t event)
{
    const ScriptingClassTable& table = GetScriptingClassTable();
    switch (event)
    {
    case kEventDisplaysUpdated:
        return InvokePlatformEventMethod(table.method_Display_FireDisplaysUpdated);
    case kEventBannerWasClicked:
        return InvokePlatformEventMethod(table.method_iOS_ADBannerView_FireBannerWasClicked);
    case kEventBannerWasLoaded:
        return InvokePlatformEventMethod(table.method_iOS_ADBannerView_FireBannerWasLoaded);
    case kEventBannerFailedToLoad:
        return InvokePlatformEventMethod(table.method_iOS_ADBannerView_FireBannerFailedToLoad);
    case kEventInterstitialWasLoaded:
        return InvokePlatformEventMethod(table.method_iOS_ADInterstitialAd_FireInterstitialWasLoaded);
    case kEventInterstitialWasViewed:
        return InvokePlatformEventMethod(table.method_iOS_ADInterstitialAd_FireInterstitialWasViewed);
    case kEventApplicationPaused:
        return SendApplicationPause(true);
    case kEventApplicationResumed:
        return SendApplicationPause(false);
    default:
        return;
    }
}
} // namespace

void SetPendingPlatformEvent(int32_t event)
{
    if (event >= 1 && event <= kPendingPlatformEventCount)
        g_PendingPlatformEvents[event] = true;
}

bool IsPlatformEventPending(int32_t event)
{
    return event >= 1 && event <= kPendingPlatformEventCount && g_PendingPlatformEvents[event];
}

void DeliverPendingPlatformEvents()
{
    for (int32_t event = 1; event <= kPendingPlatformEventCount; ++event)
    {
        if (!g_PendingPlatformEvents[event])
            continue;
        // Cleared first: a script may raise the same event again for the next pass.
        g_PendingPlatformEvents[event] = false;
        if (g_PlatformEventDeliverer != nullptr)
            g_PlatformEventDeliverer(event);
        else
            DeliverPlatformEventToScripts(event);
    }
}

void SetPlatformEventDeliverer(PlatformEventDeliverer deliverer)
{
    g_PlatformEventDeliverer = deliverer;
}

void InstallPlatformEvents()
{
    GetPlayerSubsystems().deliverPlatformEvents = &DeliverPendingPlatformEvents;
    GetIOSPlatformServices().setPendingPlatformEvent = [](IOSPlatformEvent event)
    { SetPendingPlatformEvent(static_cast<int32_t>(event)); };
    GetKavelEngineInterface().queueApplicationPauseMessage = [](bool paused)
    { SetPendingPlatformEvent(paused ? kEventApplicationPaused : kEventApplicationResumed); };
}
