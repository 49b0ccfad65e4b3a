/*
 * Keeps a process-wide list of living banners and another of living interstitials, and passes
 * raised events on to each ad's delegate. Constructors append to a list and destructors take the
 * ad out, so Live() holds no destroyed ads. An interstitial also tracks whether it is loaded and
 * which controller presents it, and each raise updates that state before the delegate hears of it.
 */
#include "Platform/System/Ads.h"

#include <algorithm>

namespace sys
{
namespace
{
std::vector<BannerView*>& LiveBanners()
{
    // Built on first use, so an ad constructed during static initialization in another source file
    // still finds a ready list.
    static std::vector<BannerView*> banners;
    return banners;
}

std::vector<InterstitialAd*>& LiveInterstitials()
{
    static std::vector<InterstitialAd*> ads;
    return ads;
}

template <class T> void Forget(std::vector<T*>& list, T* item)
{
    // remove() keeps the order of the remaining items, which Live() relies on for oldest first.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
} // namespace

BannerView::BannerView(int32_t adType) : m_AdType(adType)
{
    LiveBanners().push_back(this);
}

BannerView::~BannerView()
{
    Forget(LiveBanners(), this);
}

void BannerView::SizeThatFits(double /*parentWidth*/, double /*parentHeight*/, double& width, double& height) const
{
    width = m_AdType == 1 ? 300.0 : 320.0;
    height = m_AdType == 1 ? 250.0 : 50.0;
}

void BannerView::RaiseAdLoaded()
{
    if (m_Delegate != nullptr)
        m_Delegate->BannerViewDidLoadAd(*this);
}

void BannerView::RaiseAdFailed(const std::string& description)
{
    if (m_Delegate != nullptr)
        m_Delegate->BannerViewDidFailToReceiveAd(*this, description);
}

bool BannerView::RaiseActionBegin(bool willLeaveApplication)
{
    return m_Delegate == nullptr || m_Delegate->BannerViewActionShouldBegin(*this, willLeaveApplication);
}

void BannerView::RaiseActionFinished()
{
    if (m_Delegate != nullptr)
        m_Delegate->BannerViewActionDidFinish(*this);
}

// Hands out the list itself, not a copy. Creating or destroying a banner during a loop over it
// invalidates the iterators, and a delegate called from a raise may do just that.
const std::vector<BannerView*>& BannerView::Live()
{
    return LiveBanners();
}

InterstitialAd::InterstitialAd()
{
    LiveInterstitials().push_back(this);
}

InterstitialAd::~InterstitialAd()
{
    Forget(LiveInterstitials(), this);
}

bool InterstitialAd::PresentFromViewController(ViewController* controller)
{
    if (!m_Loaded || controller == nullptr)
        return false;
    // Presenting only records the controller. m_Loaded stays true, and RaiseActionFinished clears
    // the record.
    m_PresentedFrom = controller;
    return true;
}

void InterstitialAd::RaiseLoaded()
{
    m_Loaded = true;
    if (m_Delegate != nullptr)
        m_Delegate->InterstitialAdDidLoad(*this);
}

void InterstitialAd::RaiseUnloaded()
{
    m_Loaded = false;
    if (m_Delegate != nullptr)
        m_Delegate->InterstitialAdDidUnload(*this);
}

void InterstitialAd::RaiseFailed(const std::string& description)
{
    m_Loaded = false;
    if (m_Delegate != nullptr)
        m_Delegate->InterstitialAdDidFail(*this, description);
}

bool InterstitialAd::RaiseActionBegin(bool willLeaveApplication)
{
    return m_Delegate == nullptr || m_Delegate->InterstitialAdActionShouldBegin(*this, willLeaveApplication);
}

void InterstitialAd::RaiseActionFinished()
{
    m_PresentedFrom = nullptr;
    if (m_Delegate != nullptr)
        m_Delegate->InterstitialAdActionDidFinish(*this);
}

const std::vector<InterstitialAd*>& InterstitialAd::Live()
{
    return LiveInterstitials();
}
} // namespace sys
