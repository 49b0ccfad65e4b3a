#pragma once

#include "Classes/UI/ViewNotifications.h"
#include "Platform/System/Ads.h"

#include <cstdint>
#include <memory>

// The platform's ads in the game's view: a banner laid out over the game and
// a full-screen interstitial. Both pause the engine while the user deals with
// an ad and report their events to scripts through the pending platform
// events. Main thread only.
//
// Both are counted references: creation gives the caller one, which the
// scripting side gives back through Native_DestroyBanner and
// Native_DestroyInterstitial; work queued on the main thread holds one too.
class KavelAdObject
{
public:
    void Retain() { ++m_References; }
    // The last release destroys the object.
    void Release();

protected:
    KavelAdObject() = default;
    virtual ~KavelAdObject() = default;

private:
    int32_t m_References = 1;
};

// Follows rotations through the view notifications from creation to release.
class KavelADBanner : public KavelAdObject, private sys::BannerViewDelegate, private KavelViewControllerListener
{
public:
    // Layout -1 is fully manual; otherwise bits 0-1 place the banner
    // vertically (top, bottom, centre, manual) and bits 2-3 horizontally
    // (left, right, centre, manual). A standard banner (type 0) uses only
    // bit 0 and stays centred horizontally. The banner starts hidden.
    static KavelADBanner* Create(sys::View* parent, int32_t layout, int32_t type = 0);

    sys::BannerView* view() const { return m_View.get(); }
    bool adVisible() const { return m_ShowingBanner; }
    void layoutBanner(int32_t layout);
    void positionForUserLayout(double x, double y);
    void showBanner(bool show);

private:
    uint32_t AnsweredViewNotifications() const override;
    // Hidden while the interface rotates.
    void interfaceWillChangeOrientation(const sys::Notification&) override;
    void interfaceDidChangeOrientation(const sys::Notification&) override;

    KavelADBanner(sys::View* parent, int32_t layout, int32_t type);
    ~KavelADBanner() override;
    void layoutBannerImpl();

    bool BannerViewActionShouldBegin(sys::BannerView& banner, bool willLeaveApplication) override;
    void BannerViewActionDidFinish(sys::BannerView& banner) override;
    void BannerViewDidLoadAd(sys::BannerView& banner) override;
    void BannerViewDidFailToReceiveAd(sys::BannerView& banner, const std::string& description) override;

    std::unique_ptr<sys::BannerView> m_View;
    double m_UserLayoutCenterX = 0.0;
    double m_UserLayoutCenterY = 0.0;
    int32_t m_BannerLayout = 0;
    bool m_ShowingBanner = false;
};

// Hears the game's view go and come back while a shown ad is up.
class KavelInterstitialAd : public KavelAdObject,
                            private sys::InterstitialAdDelegate,
                            private KavelViewControllerListener
{
public:
    // Loads an ad at once.
    static KavelInterstitialAd* Create(sys::ViewController* presentController, bool autoReload);

    sys::InterstitialAd* interstitial() const { return m_Interstitial.get(); }
    void reloadAD();
    // Presents the ad; the engine pauses while the game's view is away.
    void show();

private:
    uint32_t AnsweredViewNotifications() const override;
    void viewDidDisappear(const sys::Notification&) override;
    // The game's view is back: resumes and stops listening.
    void viewWillAppear(const sys::Notification&) override;

    KavelInterstitialAd(sys::ViewController* presentController, bool autoReload);
    ~KavelInterstitialAd() override;
    void loadAD();
    void unloadAD();
    void handleReloadAD();

    bool InterstitialAdActionShouldBegin(sys::InterstitialAd& ad, bool willLeaveApplication) override;
    void InterstitialAdDidLoad(sys::InterstitialAd& ad) override;
    void InterstitialAdDidUnload(sys::InterstitialAd& ad) override;
    void InterstitialAdActionDidFinish(sys::InterstitialAd& ad) override;
    void InterstitialAdDidFail(sys::InterstitialAd& ad, const std::string& description) override;

    std::unique_ptr<sys::InterstitialAd> m_Interstitial;
    sys::ViewController* m_PresentController;
    bool m_AutoReload;
    bool m_DidShowAd = false;
};

// The bindings that give back the scripting side's reference.
void RegisterADBannerViewBindings();
void RegisterADInterstitialAdBindings();
