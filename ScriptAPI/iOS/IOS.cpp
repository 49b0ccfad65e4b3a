/*
 * Implements the script-facing iOS ad and notification classes as thin calls into native bindings,
 * and describes them to the script runtime. Instance accessors pass the object itself through
 * ToBinding and turn returned objects back with FromBinding; the value computed here is the fire
 * date, converted between DateTime ticks and seconds from referenceDateTicks. Ad events travel the
 * other way: a static Fire method runs the class's static initializer, then calls the handlers
 * held in a static field. Finalizers make the native release calls. RegisterIOSTypes adds the
 * types to the image, and the RegisterClass functions list their members.
 */
#include "ScriptAPI/iOS/IOS.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Events/EventAction.h"

#include <cmath>
#include <limits>

namespace KavelEngine::iOS
{
using kvapi::FromBinding;
using kvapi::ToBinding;

namespace
{
// Double to 64-bit integer as the script language's conversion gives it on
// the target: truncation toward zero, saturation, NaN as 0.
int64_t TruncateToInt64(double value)
{
    // NaN is the one value that differs from itself. It has to leave here: both range tests below
    // are false for it, and casting it to an integer is undefined in C++.
    if (!(value == value))
        return 0;
    // The bound is 2^63, which a double holds exactly. The largest int64_t, 2^63 - 1, has no exact
    // double and would round up to this value, so the test is >= against 2^63 itself.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    // Strict, unlike the upper test, because -2^63 is itself a valid int64_t and can go through
    // the cast.
    if (value < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    // The value is in range now, so the cast is defined and only drops the fraction: 2.9 gives 2
    // and -2.9 gives -2.
    return static_cast<int64_t>(value);
}

// Raises a static event of class C: its handlers run in combine order, and
// one that raises stops the rest.
template <class C, class D> void FireStaticEvent(D* const& field)
{
    // Must come before the field is read, since the static initializers of the ad classes set
    // their event fields to null. The field arrives by reference for the same reason: the handler
    // is loaded after the initializer has run, not when the argument is passed.
    kvapi::RunClassConstructor<C>();
    // Null means nobody has subscribed, and the event is then a no-op. The field is read once, so
    // the pointer tested is the pointer invoked.
    if (D* handler = field)
        EventAction<>::InvokeAll(handler);
}

// Ticks at midnight UTC of January 1st of the year, in the proleptic Gregorian calendar.
int64_t TicksOfNewYear(int64_t year)
{
    // Counts the full years before the given one. Year 1 gives 0 and so tick 0. The formula holds
    // from year 1 on, as the divisions below round toward zero and would miscount leap days for
    // negative values.
    const int64_t y = year - 1;
    // One extra day for each leap year passed: every fourth, less the centuries, plus every 400th.
    // For 2001, y is 2000 and the sum is 730000 + 500 - 20 + 5 = 730485 days.
    const int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    // A day has 86400 seconds of 10,000,000 ticks each. The product needs 64 bits: 730485 days
    // make 631139040000000000 ticks.
    return days * 864000000000LL;
}
} // namespace

// ---- ADBannerView ----

void ADBannerView::BannerWasClickedHandler::Invoke()
{
    // Runs the whole combined list, not just this delegate. The Fire methods call InvokeAll
    // directly and do not pass through Invoke, so a change made here alone would not affect events
    // raised by the engine.
    EventAction<>::InvokeAll(this);
}
void ADBannerView::BannerWasLoadedHandler::Invoke()
{
    EventAction<>::InvokeAll(this);
}
void ADBannerView::BannerFailedToLoadHandler::Invoke()
{
    EventAction<>::InvokeAll(this);
}

// Clears the event fields. Any handler stored before this runs would be lost, which is why
// FireStaticEvent triggers it before it looks at a field.
void ADBannerView::StaticInitializer()
{
    BannerWasClicked = nullptr;
    BannerWasLoaded = nullptr;
    BannerFailedToLoad = nullptr;
}

// Static, so it takes the raw pointer and no object. The binding name spells the parameter as the
// script type System.IntPtr while the C++ signature uses void*; change the two together.
void ADBannerView::Native_DestroyBanner(srt::IntPtr banner)
{
    KV_BINDING(void(void*), "KavelEngine.iOS.ADBannerView::Native_DestroyBanner(System.IntPtr)")
    (reinterpret_cast<void*>(banner.value));
}

// Passes the field itself, not a copy of its value, so that FireStaticEvent can read it after the
// class is initialized.
void ADBannerView::FireBannerWasClicked()
{
    FireStaticEvent<ADBannerView>(BannerWasClicked);
}

void ADBannerView::FireBannerWasLoaded()
{
    FireStaticEvent<ADBannerView>(BannerWasLoaded);
}

void ADBannerView::FireBannerFailedToLoad()
{
    FireStaticEvent<ADBannerView>(BannerFailedToLoad);
}

// Hands the stored pointer to the native release without testing it for zero and without clearing
// the field afterwards.
void ADBannerView::Finalize()
{
    // Static initialization comes before the static call below, although that call reads no static
    // field.
    kvapi::RunClassConstructor<ADBannerView>();
    Native_DestroyBanner(nativeBanner);
}

// ---- ADInterstitialAd ----

void ADInterstitialAd::InterstitialWasLoadedHandler::Invoke()
{
    EventAction<>::InvokeAll(this);
}
void ADInterstitialAd::InterstitialWasViewedHandler::Invoke()
{
    EventAction<>::InvokeAll(this);
}

// Same rule as for the banner: this empties the fields, so it has to run before a handler is read
// from them.
void ADInterstitialAd::StaticInitializer()
{
    InterstitialWasLoaded = nullptr;
    InterstitialWasViewed = nullptr;
}

void ADInterstitialAd::Native_DestroyInterstitial(srt::IntPtr interstitial)
{
    KV_BINDING(void(void*), "KavelEngine.iOS.ADInterstitialAd::Native_DestroyInterstitial(System.IntPtr)")
    (reinterpret_cast<void*>(interstitial.value));
}

void ADInterstitialAd::FireInterstitialWasLoaded()
{
    FireStaticEvent<ADInterstitialAd>(InterstitialWasLoaded);
}

void ADInterstitialAd::FireInterstitialWasViewed()
{
    FireStaticEvent<ADInterstitialAd>(InterstitialWasViewed);
}

// Follows the banner's pattern: initialize the class, then pass the stored pointer on as it is.
void ADInterstitialAd::Finalize()
{
    kvapi::RunClassConstructor<ADInterstitialAd>();
    Native_DestroyInterstitial(nativeInterstitial);
}

// ---- LocalNotification ----

void LocalNotification::StaticInitializer()
{
    // Gives 631139040000000000. Until this line has run the field is 0, and fire dates would be
    // counted from year 1 instead of 2001.
    referenceDateTicks = TicksOfNewYear(2001);
}

// Native set-up happens in InitWrapper; no static field is read on this path, so the class
// constructor is not requested here.
void LocalNotification::ctor()
{
    InitWrapper();
}

// Reads seconds relative to the reference date and adds them to it as ticks. With 86400.0 seconds
// the offset is 864000000000 ticks, which is 2001-01-02 00:00:00. The result counts in UTC; no
// conversion to local time is made.
srt::DateTime LocalNotification::get_fireDate()
{
    // Needed before referenceDateTicks is used below.
    kvapi::RunClassConstructor<LocalNotification>();
    const double seconds = GetFireDate();
    srt::DateTime date{};
    // Scaling to ticks before truncating keeps the fraction of a second: 1.5 seconds become
    // 15000000 ticks. Whatever is smaller than one tick is cut off toward zero.
    date.ctor_ticks(referenceDateTicks + TruncateToInt64(seconds * 10000000.0));
    return date;
}

// The inverse of get_fireDate, storing seconds from the reference date; earlier dates give
// negative seconds.
void LocalNotification::set_fireDate(srt::DateTime value)
{
    kvapi::RunClassConstructor<LocalNotification>();
    // The reference date is in UTC, so the value has to be in UTC as well before the two are
    // subtracted, or the result would be off by the local offset.
    const srt::DateTime utc = value.ToUniversalTime();
    // The subtraction is done in integers, where it is exact, and only the difference becomes a
    // double. Converting before dividing keeps fractions: 15000000 ticks give 1.5, where integer
    // division would give 1.
    SetFireDate(static_cast<double>(utc.get_Ticks() - referenceDateTicks) / 10000000.0);
}

// Joins the class prefix and the member text by literal concatenation, so member must be a string
// literal. Commas inside a signature are protected by its own parentheses.
#define KV_LOCAL_BINDING(signature, member) KV_BINDING(signature, "KavelEngine.iOS.LocalNotification::" member)

void LocalNotification::InitWrapper()
{
    KV_LOCAL_BINDING(void(ScriptingObject*), "InitWrapper()")(ToBinding(this));
}

// Raw seconds from the reference date; get_fireDate turns them into a DateTime.
double LocalNotification::GetFireDate()
{
    return KV_LOCAL_BINDING(double(ScriptingObject*), "GetFireDate()")(ToBinding(this));
}

void LocalNotification::SetFireDate(double seconds)
{
    KV_LOCAL_BINDING(void(ScriptingObject*, double), "SetFireDate(System.Double)")(ToBinding(this), seconds);
}

// The binding returns a plain ScriptingObject*, so the template argument of FromBinding supplies
// the string type. The other string getters work the same way.
srt::String* LocalNotification::get_timeZone()
{
    return FromBinding<srt::String>(
        KV_LOCAL_BINDING(ScriptingObject * (ScriptingObject*), "get_timeZone()")(ToBinding(this)));
}

void LocalNotification::set_timeZone(srt::String* value)
{
    KV_LOCAL_BINDING(void(ScriptingObject*, ScriptingObject*), "set_timeZone(System.String)")
    (ToBinding(this), ToBinding(value));
}

// The binding deals in int32_t, the enum's underlying type, so the cast keeps any number the
// native side returns, even though the enum names no values.
CalendarUnit LocalNotification::get_repeatInterval()
{
    return static_cast<CalendarUnit>(
        KV_LOCAL_BINDING(int32_t(ScriptingObject*), "get_repeatInterval()")(ToBinding(this)));
}

// Sends the number unchanged; no range is checked on this side.
void LocalNotification::set_repeatInterval(CalendarUnit value)
{
    KV_LOCAL_BINDING(void(ScriptingObject*, int32_t), "set_repeatInterval(KavelEngine.iOS.CalendarUnit)")
    (ToBinding(this), static_cast<int32_t>(value));
}

CalendarIdentifier LocalNotification::get_repeatCalendar()
{
    return static_cast<CalendarIdentifier>(
        KV_LOCAL_BINDING(int32_t(ScriptingObject*), "get_repeatCalendar()")(ToBinding(this)));
}

void LocalNotification::set_repeatCalendar(CalendarIdentifier value)
{
    KV_LOCAL_BINDING(void(ScriptingObject*, int32_t), "set_repeatCalendar(KavelEngine.iOS.CalendarIdentifier)")
    (ToBinding(this), static_cast<int32_t>(value));
}

srt::String* LocalNotification::get_alertBody()
{
    return FromBinding<srt::String>(
        KV_LOCAL_BINDING(ScriptingObject * (ScriptingObject*), "get_alertBody()")(ToBinding(this)));
}

void LocalNotification::set_alertBody(srt::String* value)
{
    KV_LOCAL_BINDING(void(ScriptingObject*, ScriptingObject*), "set_alertBody(System.String)")
    (ToBinding(this), ToBinding(value));
}

srt::String* LocalNotification::get_alertAction()
{
    return FromBinding<srt::String>(
        KV_LOCAL_BINDING(ScriptingObject * (ScriptingObject*), "get_alertAction()")(ToBinding(this)));
}

void LocalNotification::set_alertAction(srt::String* value)
{
    KV_LOCAL_BINDING(void(ScriptingObject*, ScriptingObject*), "set_alertAction(System.String)")
    (ToBinding(this), ToBinding(value));
}

bool LocalNotification::get_hasAction()
{
    return KV_LOCAL_BINDING(bool(ScriptingObject*), "get_hasAction()")(ToBinding(this));
}

void LocalNotification::set_hasAction(bool value)
{
    KV_LOCAL_BINDING(void(ScriptingObject*, bool), "set_hasAction(System.Boolean)")(ToBinding(this), value);
}

srt::String* LocalNotification::get_alertLaunchImage()
{
    return FromBinding<srt::String>(
        KV_LOCAL_BINDING(ScriptingObject * (ScriptingObject*), "get_alertLaunchImage()")(ToBinding(this)));
}

void LocalNotification::set_alertLaunchImage(srt::String* value)
{
    KV_LOCAL_BINDING(void(ScriptingObject*, ScriptingObject*), "set_alertLaunchImage(System.String)")
    (ToBinding(this), ToBinding(value));
}

int32_t LocalNotification::get_applicationIconBadgeNumber()
{
    return KV_LOCAL_BINDING(int32_t(ScriptingObject*), "get_applicationIconBadgeNumber()")(ToBinding(this));
}

void LocalNotification::set_applicationIconBadgeNumber(int32_t value)
{
    KV_LOCAL_BINDING(void(ScriptingObject*, int32_t), "set_applicationIconBadgeNumber(System.Int32)")
    (ToBinding(this), value);
}

srt::String* LocalNotification::get_soundName()
{
    return FromBinding<srt::String>(
        KV_LOCAL_BINDING(ScriptingObject * (ScriptingObject*), "get_soundName()")(ToBinding(this)));
}

void LocalNotification::set_soundName(srt::String* value)
{
    KV_LOCAL_BINDING(void(ScriptingObject*, ScriptingObject*), "set_soundName(System.String)")
    (ToBinding(this), ToBinding(value));
}

// Belongs to the class and not to one notification, so the binding takes no object, unlike its
// neighbours.
srt::String* LocalNotification::get_defaultSoundName()
{
    return FromBinding<srt::String>(KV_LOCAL_BINDING(ScriptingObject * (), "get_defaultSoundName()")());
}

// FromBinding without a template argument yields a plain srt::Object*; callers have to find out
// the actual type themselves.
srt::Object* LocalNotification::get_userInfo()
{
    return FromBinding(KV_LOCAL_BINDING(ScriptingObject * (ScriptingObject*), "get_userInfo()")(ToBinding(this)));
}

// The parameter is declared as a plain object, while the binding name says IDictionary. Nothing
// here checks the type, so the caller must pass a dictionary.
void LocalNotification::set_userInfo(srt::Object* value)
{
    KV_LOCAL_BINDING(void(ScriptingObject*, ScriptingObject*), "set_userInfo(System.Collections.IDictionary)")
    (ToBinding(this), ToBinding(value));
}

// Finalize calls this too, so an explicit call can be followed by a second one for the same
// object. No state is kept here to tell them apart.
void LocalNotification::Destroy()
{
    KV_LOCAL_BINDING(void(ScriptingObject*), "Destroy()")(ToBinding(this));
}
#undef KV_LOCAL_BINDING

// ---- RemoteNotification ----

#define KV_REMOTE_BINDING(signature, member) KV_BINDING(signature, "KavelEngine.iOS.RemoteNotification::" member)

// Goes through the RemoteNotification prefix. Both notification classes have a member of this
// name, and only the prefix keeps their bindings apart.
srt::String* RemoteNotification::get_alertBody()
{
    return FromBinding<srt::String>(
        KV_REMOTE_BINDING(ScriptingObject * (ScriptingObject*), "get_alertBody()")(ToBinding(this)));
}

bool RemoteNotification::get_hasAction()
{
    return KV_REMOTE_BINDING(bool(ScriptingObject*), "get_hasAction()")(ToBinding(this));
}

int32_t RemoteNotification::get_applicationIconBadgeNumber()
{
    return KV_REMOTE_BINDING(int32_t(ScriptingObject*), "get_applicationIconBadgeNumber()")(ToBinding(this));
}

srt::String* RemoteNotification::get_soundName()
{
    return FromBinding<srt::String>(
        KV_REMOTE_BINDING(ScriptingObject * (ScriptingObject*), "get_soundName()")(ToBinding(this)));
}

srt::Object* RemoteNotification::get_userInfo()
{
    return FromBinding(KV_REMOTE_BINDING(ScriptingObject * (ScriptingObject*), "get_userInfo()")(ToBinding(this)));
}

// Reached from Finalize as well as by direct call, as with LocalNotification.
void RemoteNotification::Destroy()
{
    KV_REMOTE_BINDING(void(ScriptingObject*), "Destroy()")(ToBinding(this));
}
#undef KV_REMOTE_BINDING

// ---- Registration, members in their order of declaration ----

namespace
{
// Shared by the five event delegates: each becomes a sealed multicast delegate with its own
// Invoke. The template keyword is required because the builder's type depends on D.
template <class D> void RegisterEventDelegate(srt::ClassBuilder<D>& c)
{
    c.template extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.template method<&D::Invoke>("Invoke");
}
} // namespace

// Each handler type needs its own RegisterClass, as the builder is typed by class; the work is
// left to the shared helper.
void ADBannerView::BannerWasClickedHandler::RegisterClass(srt::ClassBuilder<BannerWasClickedHandler>& c)
{
    RegisterEventDelegate(c);
}
void ADBannerView::BannerWasLoadedHandler::RegisterClass(srt::ClassBuilder<BannerWasLoadedHandler>& c)
{
    RegisterEventDelegate(c);
}
void ADBannerView::BannerFailedToLoadHandler::RegisterClass(srt::ClassBuilder<BannerFailedToLoadHandler>& c)
{
    RegisterEventDelegate(c);
}
void ADInterstitialAd::InterstitialWasLoadedHandler::RegisterClass(srt::ClassBuilder<InterstitialWasLoadedHandler>& c)
{
    RegisterEventDelegate(c);
}
void ADInterstitialAd::InterstitialWasViewedHandler::RegisterClass(srt::ClassBuilder<InterstitialWasViewedHandler>& c)
{
    RegisterEventDelegate(c);
}

void ADBannerView::RegisterClass(srt::ClassBuilder<ADBannerView>& c)
{
    c.flags(srt::TypeSealed);
    c.field<&ADBannerView::nativeBanner>("nativeBanner", srt::Private);
    c.static_field<&ADBannerView::BannerWasClicked>("BannerWasClicked", srt::Private);
    c.static_field<&ADBannerView::BannerWasLoaded>("BannerWasLoaded", srt::Private);
    c.static_field<&ADBannerView::BannerFailedToLoad>("BannerFailedToLoad", srt::Private);
    c.method<&ADBannerView::Native_DestroyBanner>("Native_DestroyBanner");
    // The engine looks up the Fire methods by name, so these strings have to stay as they are even
    // if the C++ functions are renamed.
    c.method<&ADBannerView::FireBannerWasClicked>("FireBannerWasClicked");
    c.method<&ADBannerView::FireBannerWasLoaded>("FireBannerWasLoaded");
    c.method<&ADBannerView::FireBannerFailedToLoad>("FireBannerFailedToLoad");
    // Registered through its own call and not as an ordinary method; this is what ties
    // Native_DestroyBanner to the end of the object's life.
    c.finalizer<&ADBannerView::Finalize>();
}

void ADInterstitialAd::RegisterClass(srt::ClassBuilder<ADInterstitialAd>& c)
{
    c.flags(srt::TypeSealed);
    c.field<&ADInterstitialAd::nativeInterstitial>("nativeInterstitial", srt::Private);
    c.static_field<&ADInterstitialAd::InterstitialWasLoaded>("InterstitialWasLoaded", srt::Private);
    c.static_field<&ADInterstitialAd::InterstitialWasViewed>("InterstitialWasViewed", srt::Private);
    // The constructor does nothing but is still declared to the runtime, in its place ahead of the
    // methods.
    c.constructor<&ADInterstitialAd::ctor>();
    c.method<&ADInterstitialAd::Native_DestroyInterstitial>("Native_DestroyInterstitial");
    c.method<&ADInterstitialAd::FireInterstitialWasLoaded>("FireInterstitialWasLoaded");
    c.method<&ADInterstitialAd::FireInterstitialWasViewed>("FireInterstitialWasViewed");
    c.finalizer<&ADInterstitialAd::Finalize>();
}

void LocalNotification::RegisterClass(srt::ClassBuilder<LocalNotification>& c)
{
    c.flags(srt::TypeSealed);
    c.field<&LocalNotification::m_NativeHandle>("m_NativeHandle", srt::Private);
    c.static_field<&LocalNotification::referenceDateTicks>("referenceDateTicks", srt::Private);
    c.constructor<&LocalNotification::ctor>();
    // Accessors are registered as plain get_ and set_ methods. A new one needs an entry here
    // besides its declaration and its binding.
    c.method<&LocalNotification::get_fireDate>("get_fireDate");
    c.method<&LocalNotification::set_fireDate>("set_fireDate");
    c.method<&LocalNotification::InitWrapper>("InitWrapper");
    c.method<&LocalNotification::GetFireDate>("GetFireDate");
    c.method<&LocalNotification::SetFireDate>("SetFireDate");
    c.method<&LocalNotification::get_timeZone>("get_timeZone");
    c.method<&LocalNotification::set_timeZone>("set_timeZone");
    c.method<&LocalNotification::get_repeatInterval>("get_repeatInterval");
    c.method<&LocalNotification::set_repeatInterval>("set_repeatInterval");
    c.method<&LocalNotification::get_repeatCalendar>("get_repeatCalendar");
    c.method<&LocalNotification::set_repeatCalendar>("set_repeatCalendar");
    c.method<&LocalNotification::get_alertBody>("get_alertBody");
    c.method<&LocalNotification::set_alertBody>("set_alertBody");
    c.method<&LocalNotification::get_alertAction>("get_alertAction");
    c.method<&LocalNotification::set_alertAction>("set_alertAction");
    c.method<&LocalNotification::get_hasAction>("get_hasAction");
    c.method<&LocalNotification::set_hasAction>("set_hasAction");
    c.method<&LocalNotification::get_alertLaunchImage>("get_alertLaunchImage");
    c.method<&LocalNotification::set_alertLaunchImage>("set_alertLaunchImage");
    c.method<&LocalNotification::get_applicationIconBadgeNumber>("get_applicationIconBadgeNumber");
    c.method<&LocalNotification::set_applicationIconBadgeNumber>("set_applicationIconBadgeNumber");
    c.method<&LocalNotification::get_soundName>("get_soundName");
    c.method<&LocalNotification::set_soundName>("set_soundName");
    c.method<&LocalNotification::get_defaultSoundName>("get_defaultSoundName");
    c.method<&LocalNotification::get_userInfo>("get_userInfo");
    c.method<&LocalNotification::set_userInfo>("set_userInfo");
    c.method<&LocalNotification::Destroy>("Destroy");
    c.finalizer<&LocalNotification::Finalize>();
}

// Lists getters and no setters: scripts can read a received notification but not change it through
// this class.
void RemoteNotification::RegisterClass(srt::ClassBuilder<RemoteNotification>& c)
{
    c.flags(srt::TypeSealed);
    c.field<&RemoteNotification::m_NativeHandle>("m_NativeHandle", srt::Private);
    c.constructor<&RemoteNotification::ctor>();
    c.method<&RemoteNotification::get_alertBody>("get_alertBody");
    c.method<&RemoteNotification::get_hasAction>("get_hasAction");
    c.method<&RemoteNotification::get_applicationIconBadgeNumber>("get_applicationIconBadgeNumber");
    c.method<&RemoteNotification::get_soundName>("get_soundName");
    c.method<&RemoteNotification::get_userInfo>("get_userInfo");
    c.method<&RemoteNotification::Destroy>("Destroy");
    c.finalizer<&RemoteNotification::Finalize>();
}
} // namespace KavelEngine::iOS

namespace kvapi
{
// Adds both enums first, then each class. An ad class is followed directly by its nested
// delegates, which name it as their outer type.
void RegisterIOSTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::iOS;
    // The empty callback registers the type without any named constants, matching the empty enum
    // in the header.
    image.add_enum<CalendarUnit>("KavelEngine.iOS", "CalendarUnit", [](srt::EnumBuilder<CalendarUnit>&) {});
    image.add_enum<CalendarIdentifier>("KavelEngine.iOS", "CalendarIdentifier",
                                       [](srt::EnumBuilder<CalendarIdentifier>&) {});
    image.add<ADBannerView>("KavelEngine.iOS", "ADBannerView");
    image.add_nested<ADBannerView, ADBannerView::BannerWasClickedHandler>("BannerWasClickedHandler");
    image.add_nested<ADBannerView, ADBannerView::BannerWasLoadedHandler>("BannerWasLoadedHandler");
    image.add_nested<ADBannerView, ADBannerView::BannerFailedToLoadHandler>("BannerFailedToLoadHandler");
    image.add<ADInterstitialAd>("KavelEngine.iOS", "ADInterstitialAd");
    image.add_nested<ADInterstitialAd, ADInterstitialAd::InterstitialWasLoadedHandler>("InterstitialWasLoadedHandler");
    image.add_nested<ADInterstitialAd, ADInterstitialAd::InterstitialWasViewedHandler>("InterstitialWasViewedHandler");
    image.add<LocalNotification>("KavelEngine.iOS", "LocalNotification");
    image.add<RemoteNotification>("KavelEngine.iOS", "RemoteNotification");
}
} // namespace kvapi
