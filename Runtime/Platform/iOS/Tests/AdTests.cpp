// Banner and interstitial ads: where a banner shows, how ad events pause the
// engine and reach the scripts' pending events, and when an interstitial
// loads again.
#include "Classes/KavelAds.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/System/RunLoop.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Platform/iOS/Tests/FakeEngine.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_AdCalls;

bool CaptureAdConsole(ConsoleKind, const char* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    // Only the ads' own lines (a pause also saves the preferences, which speaks up here).
    if (std::string(text).rfind("AD", 0) == 0)
        g_AdCalls.push_back(std::string("print ") + text);
    return false;
}

class AdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fake() = FakeEngine();
        Fake().Install();
        g_AdCalls.clear();
        IOSPlatformServices& services = GetIOSPlatformServices();
        services.setPendingPlatformEvent = [](IOSPlatformEvent event)
        { g_AdCalls.push_back("event " + std::to_string(static_cast<int>(event))); };
        services.setViewTouchMode = [](sys::View*, int32_t mode)
        { g_AdCalls.push_back("touch mode " + std::to_string(mode)); };
        services.clearViewTouchMode = [](sys::View*) { g_AdCalls.push_back("touch end"); };
        SetConsoleHook(&CaptureAdConsole);
        sys::RunLoop::Main().Reset();
    }
    void TearDown() override
    {
        SetConsoleHook(nullptr);
        GetIOSPlatformServices() = IOSPlatformServices();
        sys::RunLoop::Main().Reset();
    }
    // The pause calls and events since the last look, in order.
    std::vector<std::string> Heard()
    {
        std::vector<std::string> heard;
        for (const std::string& call : Fake().calls)
            if (call.rfind("setPlayerPause", 0) == 0)
                heard.push_back(call);
        Fake().calls.clear();
        heard.insert(heard.end(), g_AdCalls.begin(), g_AdCalls.end());
        g_AdCalls.clear();
        return heard;
    }
    sys::View m_Parent{sys::Rect{0.0, 0.0, 480.0, 320.0}};
};

void ExpectCentre(const sys::View& view, double x, double y, const std::string& what)
{
    EXPECT_DOUBLE_EQ(view.Frame().x + view.Frame().width * 0.5, x) << what;
    EXPECT_DOUBLE_EQ(view.Frame().y + view.Frame().height * 0.5, y) << what;
}
} // namespace

TEST_F(AdTest, BannersArePlacedByTheirLayoutCode)
{
    const struct
    {
        int32_t type;
        int32_t layout;
        bool shown;
        double x, y; // expected centre in a 480 x 320 parent
    } cases[] = {
        {0, 9, true, 240.0, 295.0}, // standard: bit 0 only, bottom centre
        {0, 0, true, 240.0, 25.0},  // top centre
        {1, 6, true, 330.0, 160.0}, // medium rectangle: right edge, vertical centre
        {1, 0, true, 150.0, 125.0}, // top left
        {1, 15, true, 100.0, 70.0}, // manual in both directions
        {0, -1, true, 240.0, 70.0}, // manual: the standard banner keeps the horizontal centre
        {1, -1, true, 100.0, 70.0},  {0, 9, false, 240.0, 370.0}, // hidden: below the bottom edge
        {1, 6, false, 330.0, 570.0},
    };
    for (const auto& c : cases)
    {
        const std::string what = "type " + std::to_string(c.type) + " layout " + std::to_string(c.layout);
        KavelADBanner* banner = KavelADBanner::Create(&m_Parent, c.layout, c.type);
        ASSERT_EQ(banner->view()->Superview(), &m_Parent);
        EXPECT_EQ(banner->view()->AutoresizingMask(), 18);
        banner->positionForUserLayout(100.0, 70.0);
        banner->showBanner(c.shown);
        EXPECT_EQ(banner->adVisible(), c.shown) << what;
        EXPECT_DOUBLE_EQ(banner->view()->Frame().width, c.type == 1 ? 300.0 : 320.0) << what;
        EXPECT_DOUBLE_EQ(banner->view()->Frame().height, c.type == 1 ? 250.0 : 50.0) << what;
        ExpectCentre(*banner->view(), c.x, c.y, what);
        banner->Release();
        sys::RunLoop::Main().RunOnce(); // the view leaves its parent here
        EXPECT_TRUE(m_Parent.Subviews().empty()) << what;
    }
}

TEST_F(AdTest, BannerEventsPauseAndReachTheScripts)
{
    KavelADBanner* banner = KavelADBanner::Create(&m_Parent, 1, 0);
    banner->showBanner(true);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"touch mode 1"}));

    sys::BannerView& view = *banner->view();
    view.RaiseAdLoaded();
    EXPECT_TRUE(view.RaiseActionBegin(false));
    view.RaiseActionFinished();
    EXPECT_EQ(Heard(),
              (std::vector<std::string>{"setPlayerPause 2 notify", "setPlayerPause 0 notify", "event 3", "event 2"}));
    // An action that leaves the application does not pause; its end still resumes.
    EXPECT_TRUE(view.RaiseActionBegin(true));
    view.RaiseActionFinished();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"setPlayerPause 0 notify", "event 2"}));

    // A failure while shown moves the banner off screen.
    view.RaiseAdFailed("no fill");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"print ADBannerView error: no fill\n", "event 4"}));
    EXPECT_FALSE(banner->adVisible());
    ExpectCentre(view, 240.0, 370.0, "failed");

    // A rotation hides the banner for its duration.
    banner->showBanner(true);
    banner->interfaceWillChangeOrientation();
    EXPECT_TRUE(view.IsHidden());
    banner->interfaceDidChangeOrientation();
    EXPECT_FALSE(view.IsHidden());

    banner->Release();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"touch end"}));
}

TEST_F(AdTest, InterstitialsReloadAfterTheirActionOnlyWhenAsked)
{
    sys::ViewController controller;
    for (bool autoReload : {false, true})
    {
        KavelInterstitialAd* ad = KavelInterstitialAd::Create(&controller, autoReload);
        ASSERT_NE(ad->interstitial(), nullptr);
        ad->interstitial()->RaiseLoaded();
        ad->show();
        EXPECT_EQ(ad->interstitial()->PresentedFrom(), &controller);
        // The game's view goes away under the ad and comes back after it.
        ad->viewDidDisappear();
        EXPECT_TRUE(ad->interstitial()->RaiseActionBegin(false));
        ad->interstitial()->RaiseActionFinished();
        ad->viewWillAppear();
        ad->viewDidDisappear(); // no longer heard
        EXPECT_EQ(Heard(), (std::vector<std::string>{"setPlayerPause 2 notify", "setPlayerPause 0 notify", "event 5",
                                                     "event 6"}));
        sys::RunLoop::Main().RunOnce(); // the reload runs on the main run loop
        EXPECT_EQ(ad->interstitial() != nullptr, autoReload);
        ad->Release();
    }

    // A failure always loads a new ad; an unload only with auto-reload.
    KavelInterstitialAd* ad = KavelInterstitialAd::Create(&controller, false);
    ad->interstitial()->RaiseLoaded();
    ad->show(); // marks this ad as the one presented
    Heard();
    ad->interstitial()->RaiseFailed("timed out");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"print ADInterstitialAd error: timed out\n"}));
    ASSERT_NE(ad->interstitial(), nullptr);
    EXPECT_EQ(ad->interstitial()->PresentedFrom(), nullptr); // a new ad
    EXPECT_NE(ad->interstitial()->Delegate(), nullptr);
    EXPECT_EQ(sys::InterstitialAd::Live().size(), 1u);
    ad->interstitial()->RaiseUnloaded();
    EXPECT_EQ(ad->interstitial(), nullptr);
    ad->Release();
}

TEST_F(AdTest, AReleasedInterstitialWaitsForItsQueuedReload)
{
    sys::ViewController controller;
    KavelInterstitialAd* ad = KavelInterstitialAd::Create(&controller, true);
    ad->interstitial()->RaiseLoaded();
    ad->show();
    ad->interstitial()->RaiseActionFinished();
    ad->Release(); // the scripts let go before the queued reload ran
    EXPECT_EQ(sys::RunLoop::Main().RunOnce(), 1);
    EXPECT_TRUE(sys::InterstitialAd::Live().empty());
}

TEST_F(AdTest, ScriptsReleaseTheirAdsAndANullHandleIsIgnored)
{
    RegisterADBannerViewBindings();
    RegisterADInterstitialAdBindings();
    auto* destroyBanner = srt::ResolveInternalCall<void(void*)>("KavelEngine.iOS.ADBannerView::Native_DestroyBanner");
    auto* destroyInterstitial =
        srt::ResolveInternalCall<void(void*)>("KavelEngine.iOS.ADInterstitialAd::Native_DestroyInterstitial");
    ASSERT_NE(destroyBanner, nullptr);
    ASSERT_NE(destroyInterstitial, nullptr);
    destroyBanner(nullptr);
    destroyInterstitial(nullptr);

    sys::ViewController controller;
    destroyBanner(KavelADBanner::Create(&m_Parent, 0, 0));
    destroyInterstitial(KavelInterstitialAd::Create(&controller, false));
    sys::RunLoop::Main().RunOnce();
    EXPECT_TRUE(m_Parent.Subviews().empty());
    EXPECT_TRUE(sys::BannerView::Live().empty());
    EXPECT_TRUE(sys::InterstitialAd::Live().empty());
}
