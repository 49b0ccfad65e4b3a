// The iOS classes on fake engine functions: fire dates cross as seconds since
// the platform's reference date, ad events reach their handlers in order, and
// the native objects are released once.
#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"
#include "ScriptAPI/iOS/IOS.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace KavelEngine::iOS;
using scriptapi_test::RaisedBy;

namespace
{
constexpr int64_t kReferenceTicks = 631139040000000000LL;

std::vector<std::string> g_IosCalls;
double g_IosFireSeconds = 0.0;

void IosRecord(const std::string& what)
{
    g_IosCalls.push_back(what);
}

// Static handlers of a test class, bound into the ad events.
struct IosHandlers : srt::Object
{
    KV_CLASS(IosHandlers);
    static void First() { IosRecord("first"); }
    static void Second() { IosRecord("second"); }
    static void Throws() { srt::RaiseInvalidOperation("handler failed"); }
};
void IosHandlers::RegisterClass(srt::ClassBuilder<IosHandlers>& c)
{
    c.method<&IosHandlers::First>("First");
    c.method<&IosHandlers::Second>("Second");
    c.method<&IosHandlers::Throws>("Throws");
}
const srt::ImageRegistration kIosImage[] = {
    [](srt::ImageBuilder& image) { image.add<IosHandlers>("IosTest", "IosHandlers"); },
};
const bool g_IosImageAtStart = (srt::DeclareImage("ScriptAPIIOSTests.dll", kIosImage, 1), true);

template <class D> D* Handler(const char* name)
{
    return static_cast<D*>(
        srt::DelegateNew(srt::ClassOf<D>(), nullptr, srt::ClassGetMethodByName(srt::ClassOf<IosHandlers>(), name, 0)));
}

template <class D> D* Combined(std::initializer_list<const char*> names)
{
    srt::Delegate* result = nullptr;
    for (const char* name : names)
        result = srt::Delegate::Combine(result, Handler<D>(name));
    return static_cast<D*>(result);
}

class IOSApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall(
            "KavelEngine.iOS.LocalNotification::InitWrapper",
            +[](ScriptingObject* self)
            {
                IosRecord("InitWrapper");
                kvapi::FromBinding<LocalNotification>(self)->m_NativeHandle.value = 1;
            });
        RegisterInternalCall(
            "KavelEngine.iOS.LocalNotification::Destroy",
            +[](ScriptingObject* self)
            {
                auto* n = kvapi::FromBinding<LocalNotification>(self);
                IosRecord(n->m_NativeHandle.value != 0 ? "Destroy" : "Destroy (clear)");
                n->m_NativeHandle.value = 0;
            });
        RegisterInternalCall(
            "KavelEngine.iOS.LocalNotification::GetFireDate", +[](ScriptingObject*) { return g_IosFireSeconds; });
        RegisterInternalCall(
            "KavelEngine.iOS.LocalNotification::SetFireDate",
            +[](ScriptingObject*, double seconds) { g_IosFireSeconds = seconds; });
        RegisterInternalCall(
            "KavelEngine.iOS.ADBannerView::Native_DestroyBanner",
            +[](void* banner) { IosRecord("DestroyBanner " + std::to_string(intptr_t(banner))); });
        RegisterInternalCall(
            "KavelEngine.iOS.ADInterstitialAd::Native_DestroyInterstitial",
            +[](void* ad) { IosRecord("DestroyInterstitial " + std::to_string(intptr_t(ad))); });
    }
    void SetUp() override
    {
        ASSERT_TRUE(g_IosImageAtStart);
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        g_IosCalls.clear();
    }
};

srt::DateTime Date(int64_t ticks, int kind)
{
    srt::DateTime date{};
    date._dateData = static_cast<uint64_t>(ticks) | (static_cast<uint64_t>(kind) << 62);
    return date;
}
} // namespace

TEST_F(IOSApiTest, FireDatesCrossAsSecondsSinceTheReferenceDate)
{
    auto* n = kvapi::NewObject<LocalNotification>();
    n->ctor();
    EXPECT_EQ(g_IosCalls, (std::vector<std::string>{"InitWrapper"}));

    const struct
    {
        double seconds;
        int64_t ticks;
    } reads[] = {{0.0, kReferenceTicks}, {1.5, kReferenceTicks + 15000000}, {-0.00000019, kReferenceTicks - 1}};
    for (const auto& r : reads)
    {
        g_IosFireSeconds = r.seconds;
        const srt::DateTime date = n->get_fireDate();
        EXPECT_EQ(date.get_Ticks(), r.ticks) << r.seconds;
        EXPECT_EQ(date.get_Kind(), 0) << r.seconds; // unspecified
    }
    EXPECT_EQ(LocalNotification::referenceDateTicks, kReferenceTicks);

    // Dates that are not UTC are taken in the current zone, here two hours behind UTC.
    const char* oldZone = std::getenv("TZ");
    const std::string saved = oldZone != nullptr ? oldZone : "";
    setenv("TZ", "KVT+2", 1);
    tzset();
    const struct
    {
        srt::DateTime date;
        double seconds;
    } writes[] = {
        {Date(kReferenceTicks + 15000000, 1), 1.5},
        {Date(kReferenceTicks, 2), 7200.0},
        {Date(kReferenceTicks + 15000000, 0), 7201.5},
    };
    for (const auto& w : writes)
    {
        g_IosFireSeconds = -1.0;
        n->set_fireDate(w.date);
        EXPECT_DOUBLE_EQ(g_IosFireSeconds, w.seconds) << w.date.get_Kind();
    }
    if (oldZone != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(IOSApiTest, DestroyAndFinalizerReleaseOnce)
{
    auto* n = kvapi::NewObject<LocalNotification>();
    n->ctor();
    n->Destroy();
    n->Destroy();
    n->Finalize();
    EXPECT_EQ(g_IosCalls, (std::vector<std::string>{"InitWrapper", "Destroy", "Destroy (clear)", "Destroy (clear)"}));

    g_IosCalls.clear();
    auto* banner = kvapi::NewObject<ADBannerView>();
    banner->nativeBanner.value = 42;
    banner->Finalize();
    auto* ad = kvapi::NewObject<ADInterstitialAd>();
    ad->nativeInterstitial.value = 0;
    ad->Finalize();
    EXPECT_EQ(g_IosCalls, (std::vector<std::string>{"DestroyBanner 42", "DestroyInterstitial 0"}));
}

TEST_F(IOSApiTest, AdEventsRunTheirHandlersInCombineOrder)
{
    using Banner = ADBannerView;
    using Ad = ADInterstitialAd;
    const struct
    {
        const char* name;
        void (*set)(std::initializer_list<const char*>);
        void (*fire)();
    } events[] = {
        {"BannerWasClicked",
         [](auto names) { Banner::BannerWasClicked = Combined<Banner::BannerWasClickedHandler>(names); },
         &Banner::FireBannerWasClicked},
        {"BannerWasLoaded",
         [](auto names) { Banner::BannerWasLoaded = Combined<Banner::BannerWasLoadedHandler>(names); },
         &Banner::FireBannerWasLoaded},
        {"BannerFailedToLoad",
         [](auto names) { Banner::BannerFailedToLoad = Combined<Banner::BannerFailedToLoadHandler>(names); },
         &Banner::FireBannerFailedToLoad},
        {"InterstitialWasLoaded",
         [](auto names) { Ad::InterstitialWasLoaded = Combined<Ad::InterstitialWasLoadedHandler>(names); },
         &Ad::FireInterstitialWasLoaded},
        {"InterstitialWasViewed",
         [](auto names) { Ad::InterstitialWasViewed = Combined<Ad::InterstitialWasViewedHandler>(names); },
         &Ad::FireInterstitialWasViewed},
    };
    for (const auto& e : events)
    {
        g_IosCalls.clear();
        e.set({});
        e.fire(); // no handler: nothing happens
        e.set({"Second", "First"});
        e.fire();
        EXPECT_EQ(g_IosCalls, (std::vector<std::string>{"second", "first"})) << e.name;

        g_IosCalls.clear();
        e.set({"First", "Throws", "Second"});
        EXPECT_EQ(RaisedBy(e.fire), "System.InvalidOperationException: handler failed") << e.name;
        EXPECT_EQ(g_IosCalls, (std::vector<std::string>{"first"})) << e.name;
        e.set({});
    }
}
