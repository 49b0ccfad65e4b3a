#pragma once

#include <cstdint>

class DisplayManager;
namespace sys
{
class View;
}

// The sensor values the sensor layer hands in, each as a 3-vector.
enum class IOSMotionVector : int32_t
{
    kGyroRotationRate = 0,
    kRotationRate = 1,
    kGravity = 2,
    kUserAcceleration = 3,
};

// The cached device facts the entry points hand out as strings.
enum class IOSDeviceString : int32_t
{
    kModel = 0,
    kUniqueIdentifier = 1,
    kSystemName = 2,
    kSystemVersion = 3,
};

// Platform events that reach scripts at the next frame, in delivery order.
// The application pause events go through the engine interface's pause queue.
enum class IOSPlatformEvent : int32_t
{
    kDisplaysUpdated = 1,
    kBannerWasClicked = 2,
    kBannerWasLoaded = 3,
    kBannerFailedToLoad = 4,
    kInterstitialWasLoaded = 5,
    kInterstitialWasViewed = 6,
};

// What the engine entry points forward to the iOS platform layer: touch and
// sensor state, the sensors, the on-screen keyboard, device information, the
// pending platform events, the screen state, view touch modes and the display
// list. Each service fills its slots when it starts; an entry skips an empty
// slot and answers a neutral value (false, zero, an empty string).
struct IOSPlatformServices
{
    // Touch and sensor state.
    // The frame's touch update, ending with mouse emulation and the controller poll.
    void (*updateTouches)() = nullptr;
    void (*setMotionVector)(IOSMotionVector which, float x, float y, float z) = nullptr;
    void (*setAttitude)(float x, float y, float z, float w) = nullptr;
    // Called on the sensor layer's own thread; the event store takes its lock.
    void (*queueAcceleration)(float x, float y, float z, double timestamp) = nullptr;

    // Sensors.
    void (*updateMotionSensors)() = nullptr;
    bool (*isGyroAvailable)() = nullptr;

    // Shows the keyboard scripts asked for since the last frame, and clears the request.
    void (*performRequestedKeyboardShow)() = nullptr;

    // Device information: a string kept for the process, or null when unknown.
    const char* (*getDeviceString)(IOSDeviceString which) = nullptr;

    // Marks the event for delivery at the next frame; a second mark before
    // the delivery is delivered once.
    void (*setPendingPlatformEvent)(IOSPlatformEvent event) = nullptr;

    // The size scripts requested when positive, else the screen's, in pixels.
    void (*getRenderingResolution)(int32_t& width, int32_t& height) = nullptr;

    // Touch modes of views other than the main view: 1 located in the main
    // view, 0 ignored, anything else the view's own coordinates.
    void (*setViewTouchMode)(sys::View* view, int32_t mode) = nullptr;
    void (*clearViewTouchMode)(sys::View* view) = nullptr;

    // Hands the screens that have a display connection to the scripts' display list.
    void (*reportDisplayList)(DisplayManager* manager) = nullptr;
};

IOSPlatformServices& GetIOSPlatformServices();
