#pragma once

#include "Platform/System/View.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sys
{
class BannerView;
class InterstitialAd;

// What a banner tells its delegate.
class BannerViewDelegate
{
public:
    virtual ~BannerViewDelegate() = default;
    // Whether the user's action may go ahead.
    virtual bool BannerViewActionShouldBegin(BannerView& /*banner*/, bool /*willLeaveApplication*/) { return true; }
    virtual void BannerViewActionDidFinish(BannerView& /*banner*/) {}
    virtual void BannerViewDidLoadAd(BannerView& /*banner*/) {}
    virtual void BannerViewDidFailToReceiveAd(BannerView& /*banner*/, const std::string& /*description*/) {}
};

// A delegate may destroy the ad it hears from: a raise touches nothing of
// the ad after calling the delegate.

// A banner ad view. Ad type 0 is the standard banner (320 x 50 points), 1 the
// medium rectangle (300 x 250). Its ads arrive when the driver or a test
// raises them; without a delegate they go nowhere.
class BannerView : public View
{
public:
    explicit BannerView(int32_t adType);
    ~BannerView() override;

    int32_t AdType() const { return m_AdType; }
    BannerViewDelegate* Delegate() const { return m_Delegate; }
    void SetDelegate(BannerViewDelegate* delegate) { m_Delegate = delegate; }
    double ContentScaleFactor() const { return m_ContentScale; }
    void SetContentScaleFactor(double scale) { m_ContentScale = scale; }
    // The size the banner takes within a parent of the given size.
    void SizeThatFits(double parentWidth, double parentHeight, double& width, double& height) const;

    // Events: an ad arrived, no ad could be had, the user starts an action
    // (answered by the delegate; true without one) and the action ends.
    void RaiseAdLoaded();
    void RaiseAdFailed(const std::string& description);
    bool RaiseActionBegin(bool willLeaveApplication);
    void RaiseActionFinished();

    // The banners alive now, oldest first.
    static const std::vector<BannerView*>& Live();

private:
    int32_t m_AdType;
    double m_ContentScale = 1.0;
    BannerViewDelegate* m_Delegate = nullptr;
};

// What an interstitial ad tells its delegate.
class InterstitialAdDelegate
{
public:
    virtual ~InterstitialAdDelegate() = default;
    virtual bool InterstitialAdActionShouldBegin(InterstitialAd& /*ad*/, bool /*willLeaveApplication*/) { return true; }
    virtual void InterstitialAdDidLoad(InterstitialAd& /*ad*/) {}
    virtual void InterstitialAdDidUnload(InterstitialAd& /*ad*/) {}
    virtual void InterstitialAdActionDidFinish(InterstitialAd& /*ad*/) {}
    virtual void InterstitialAdDidFail(InterstitialAd& /*ad*/, const std::string& /*description*/) {}
};

// A full-screen ad presented from a view controller.
class InterstitialAd
{
public:
    InterstitialAd();
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    InterstitialAdDelegate* Delegate() const { return m_Delegate; }
    void SetDelegate(InterstitialAdDelegate* delegate) { m_Delegate = delegate; }
    bool IsLoaded() const { return m_Loaded; }
    // The controller it was last presented from, or null.
    ViewController* PresentedFrom() const { return m_PresentedFrom; }
    // Presents a loaded ad; false (nothing shown) for one that is not loaded.
    bool PresentFromViewController(ViewController* controller);

    void RaiseLoaded();
    void RaiseUnloaded();
    void RaiseFailed(const std::string& description);
    bool RaiseActionBegin(bool willLeaveApplication);
    void RaiseActionFinished();

    static const std::vector<InterstitialAd*>& Live();

private:
    InterstitialAdDelegate* m_Delegate = nullptr;
    ViewController* m_PresentedFrom = nullptr;
    bool m_Loaded = false;
};
} // namespace sys
