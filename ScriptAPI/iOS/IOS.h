/*
 * Declares the script classes for iOS ads and notifications together with the function that
 * registers them. Each class derives from srt::Object and keeps its native counterpart in an
 * IntPtr field, which the ad finalizers pass on directly, while the notification classes pass the
 * whole object to their bindings. Ad events are static, so one handler list serves all instances
 * of a class.
 */
#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
}

// The iOS-only classes: ads reduced to their native handle, release and
// static events; local notifications; received remote notifications.
namespace KavelEngine::iOS
{
// Values only the engine interprets; they cross unchanged.
enum class CalendarUnit : int32_t
{
};
// The fixed underlying type lets the enum carry any 32-bit number without named values.
enum class CalendarIdentifier : int32_t
{
};

// Events carry no data and no sender: a handler learns that something happened, not to which
// banner.
struct ADBannerView : srt::Object
{
    KV_CLASS(ADBannerView);
    struct BannerWasClickedHandler : srt::MulticastDelegate
    {
        KV_CLASS(BannerWasClickedHandler);
        void Invoke();
    };
    struct BannerWasLoadedHandler : srt::MulticastDelegate
    {
        KV_CLASS(BannerWasLoadedHandler);
        void Invoke();
    };
    struct BannerFailedToLoadHandler : srt::MulticastDelegate
    {
        KV_CLASS(BannerFailedToLoadHandler);
        void Invoke();
    };

    // Passed to Native_DestroyBanner by Finalize.
    srt::IntPtr nativeBanner;

    // Each field holds a whole combined handler list, or null when there are no subscribers.
    // Inline gives all including sources one shared variable.
    static inline BannerWasClickedHandler* BannerWasClicked = nullptr;
    static inline BannerWasLoadedHandler* BannerWasLoaded = nullptr;
    static inline BannerFailedToLoadHandler* BannerFailedToLoad = nullptr;
    static void StaticInitializer();

    static void Native_DestroyBanner(srt::IntPtr banner);
    // Called by the engine by name.
    static void FireBannerWasClicked();
    static void FireBannerWasLoaded();
    static void FireBannerFailedToLoad();
    // Releases the native banner when the object is finalized.
    void Finalize();
};

struct ADInterstitialAd : srt::Object
{
    KV_CLASS(ADInterstitialAd);
    struct InterstitialWasLoadedHandler : srt::MulticastDelegate
    {
        KV_CLASS(InterstitialWasLoadedHandler);
        void Invoke();
    };
    struct InterstitialWasViewedHandler : srt::MulticastDelegate
    {
        KV_CLASS(InterstitialWasViewedHandler);
        void Invoke();
    };

    // Passed to Native_DestroyInterstitial by Finalize.
    srt::IntPtr nativeInterstitial;

    static inline InterstitialWasLoadedHandler* InterstitialWasLoaded = nullptr;
    static inline InterstitialWasViewedHandler* InterstitialWasViewed = nullptr;
    static void StaticInitializer();

    // The class's first member; it does nothing.
    void ctor() {}
    static void Native_DestroyInterstitial(srt::IntPtr interstitial);
    static void FireInterstitialWasLoaded();
    static void FireInterstitialWasViewed();
    void Finalize();
};

// Apart from the fire date, the properties are not stored here; each access is a native call.
struct LocalNotification : srt::Object
{
    KV_CLASS(LocalNotification);
    srt::IntPtr m_NativeHandle;

    // Ticks of 2001-01-01 00:00:00 UTC, the platform's reference date.
    static inline int64_t referenceDateTicks = 0;
    // Has to run before referenceDateTicks is used; both fire date accessors ask for it.
    static void StaticInitializer();

    void ctor();
    srt::DateTime get_fireDate();
    void set_fireDate(srt::DateTime value);

    // Bindings.
    void InitWrapper();
    // Counts seconds from the reference date, with fractions, where get_fireDate gives a DateTime.
    double GetFireDate();
    void SetFireDate(double seconds);
    srt::String* get_timeZone();
    void set_timeZone(srt::String* value);
    CalendarUnit get_repeatInterval();
    void set_repeatInterval(CalendarUnit value);
    CalendarIdentifier get_repeatCalendar();
    void set_repeatCalendar(CalendarIdentifier value);
    srt::String* get_alertBody();
    void set_alertBody(srt::String* value);
    srt::String* get_alertAction();
    void set_alertAction(srt::String* value);
    bool get_hasAction();
    void set_hasAction(bool value);
    srt::String* get_alertLaunchImage();
    void set_alertLaunchImage(srt::String* value);
    int32_t get_applicationIconBadgeNumber();
    void set_applicationIconBadgeNumber(int32_t value);
    srt::String* get_soundName();
    void set_soundName(srt::String* value);
    static srt::String* get_defaultSoundName();
    srt::Object* get_userInfo();
    void set_userInfo(srt::Object* value); // an IDictionary
    void Destroy();
    // Ends in the same native call as an explicit Destroy.
    void Finalize() { Destroy(); }
};

// Read-only view of a notification. Its constructor does no native set-up, unlike
// LocalNotification's, yet finalizing still calls Destroy.
struct RemoteNotification : srt::Object
{
    KV_CLASS(RemoteNotification);
    srt::IntPtr m_NativeHandle;

    void ctor() {}
    srt::String* get_alertBody();
    bool get_hasAction();
    int32_t get_applicationIconBadgeNumber();
    srt::String* get_soundName();
    srt::Object* get_userInfo();
    void Destroy();
    void Finalize() { Destroy(); }
};
} // namespace KavelEngine::iOS

namespace kvapi
{
// Takes the builder by reference, so a forward declaration of ImageBuilder is enough in this
// header.
void RegisterIOSTypes(srt::ImageBuilder& image);
} // namespace kvapi
