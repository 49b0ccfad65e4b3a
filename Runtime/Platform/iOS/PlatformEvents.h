#pragma once

#include <cstdint>

// Platform events that UIKit callbacks raise between frames and the player
// loop hands to scripts once per pass, in this order. Main thread.
enum PendingPlatformEvent : int32_t
{
    kEventDisplaysUpdated = 1,
    kEventBannerWasClicked = 2,
    kEventBannerWasLoaded = 3,
    kEventBannerFailedToLoad = 4,
    kEventInterstitialWasLoaded = 5,
    kEventInterstitialWasViewed = 6,
    kEventApplicationPaused = 7,
    kEventApplicationResumed = 8,
    kPendingPlatformEventCount = 8,
};

// Marks an event; a second mark before the delivery is delivered once.
// Other numbers are ignored.
void SetPendingPlatformEvent(int32_t event);
bool IsPlatformEventPending(int32_t event);
// Delivers and clears every marked event in order: the script class
// table's static Fire* methods (an exception is logged and the rest still
// run) and "OnApplicationPause" to every active game object.
void DeliverPendingPlatformEvents();

// Replaces the delivery of one event (tests); null restores the scripts'.
using PlatformEventDeliverer = void (*)(int32_t event);
void SetPlatformEventDeliverer(PlatformEventDeliverer deliverer);

// Fills the player's delivery slot, the platform services' event slot and
// the engine interface's pause queue.
void InstallPlatformEvents();
