/*
 * Ties banner and full-screen ads to the engine: it places the views, passes ad events on to the
 * engine's entry points and pauses the player around ad activity. Both ad classes are reference
 * counted and act as delegate and notification observer of their own ad, so their destructors undo
 * those links before the ad goes. Banner changes are stored in fields and then applied by one
 * layout routine. The interstitial instead swaps its ad object for a new one whenever it reloads.
 */
#include "Classes/KavelAds.h"

#include "Platform/System/Device.h"
#include "Platform/System/RunLoop.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Scripting/RegisterBindings.h"

// The last reference deletes the object, so a caller must not touch it after releasing.
void KavelAdObject::Release()
{
    if (--m_References == 0)
        delete this;
}

// ---- KavelADBanner ----

KavelADBanner* KavelADBanner::Create(sys::View* parent, int32_t layout, int32_t type)
{
    return new KavelADBanner(parent, layout, type);
}

KavelADBanner::KavelADBanner(sys::View* parent, int32_t layout, int32_t type)
    : m_View(std::make_unique<sys::BannerView>(type))
{
    AddViewNotificationObservers(this);
    m_View->SetContentScaleFactor(sys::MainScreen().scale);
    if (parent != nullptr)
        m_View->SetFrame(sys::Rect{0.0, 0.0, parent->Frame().width, parent->Frame().height});
    m_View->SetAutoresizingMask(18);
    m_View->SetDelegate(this);
    // The fields must be set and the view attached before the layout call, which does nothing
    // without a superview. As m_ShowingBanner is false, that first layout parks the banner below
    // the parent's bottom edge.
    m_BannerLayout = layout;
    m_ShowingBanner = false;
    if (parent != nullptr)
        parent->AddSubview(m_View.get());
    layoutBannerImpl();
    // Touches on the banner are located in the engine's main view.
    KavelProcessTouchesForView(m_View.get(), 1);
}

KavelADBanner::~KavelADBanner()
{
    RemoveViewNotificationObservers(this);
    KavelEndTouchesForView(m_View.get());
    // The view outlives this object by at least one run loop turn, so the delegate is cleared here
    // to keep it from calling back into a destroyed banner.
    m_View->SetDelegate(nullptr);
    // The view leaves its parent on a later turn of the main run loop, which
    // then lets go of it.
    std::shared_ptr<sys::BannerView> view(std::move(m_View));
    sys::RunLoop::Main().PerformAfterDelay([view] { view->RemoveFromSuperview(); }, 0.0);
}

void KavelADBanner::layoutBanner(int32_t layout)
{
    m_BannerLayout = layout;
    layoutBannerImpl();
}

// Takes the banner's centre, not its corner. The values are kept under every layout but used only
// where the layout code asks for a user position.
void KavelADBanner::positionForUserLayout(double x, double y)
{
    m_UserLayoutCenterX = x;
    m_UserLayoutCenterY = y;
    layoutBannerImpl();
}

void KavelADBanner::showBanner(bool show)
{
    // The hidden flag is cleared even when show is false, because a banner is put away by moving
    // it off the parent. The flag itself serves only to blank the view during a rotation.
    m_View->SetHidden(false);
    m_ShowingBanner = show;
    layoutBannerImpl();
}

uint32_t KavelADBanner::AnsweredViewNotifications() const
{
    return kAnswersInterfaceWillChangeOrientation | kAnswersInterfaceDidChangeOrientation;
}

void KavelADBanner::interfaceWillChangeOrientation(const sys::Notification&)
{
    // m_ShowingBanner is left as it is, so the end of the rotation knows whether to bring the view
    // back.
    m_View->SetHidden(true);
}

void KavelADBanner::interfaceDidChangeOrientation(const sys::Notification&)
{
    // A banner that was not showing keeps its hidden flag after the rotation; showBanner clears it
    // later.
    if (m_ShowingBanner)
        m_View->SetHidden(false);
    layoutBannerImpl();
}

// Works out the banner's centre from the layout code and turns it into a frame. For type 1, bits
// 0-1 choose the vertical place and bits 2-3 the horizontal one. Layout 9 (binary 1001) means
// bottom and centred: in a 320 x 480 parent a shown 320 x 50 banner gets centre (160, 455) and
// frame (0, 430, 320, 50).
void KavelADBanner::layoutBannerImpl()
{
    sys::View* parent = m_View->Superview();
    if (parent == nullptr)
        return;
    const double parentWidth = parent->Frame().width;
    const double parentHeight = parent->Frame().height;
    const double viewWidth = m_View->Frame().width;
    const double viewHeight = m_View->Frame().height;
    const int32_t type = m_View->AdType();

    double x = parentWidth * 0.5;
    // -1 must be tested before the bits are read: it has all bits set, so for other types the
    // lowest bit would select the bottom edge instead of the user's y. Those types stay centred
    // horizontally even here.
    if (m_BannerLayout == -1)
        x = type == 1 ? m_UserLayoutCenterX : parentWidth * 0.5;
    else if (type == 1)
    {
        switch ((m_BannerLayout >> 2) & 3)
        {
        case 0:
            x = viewWidth * 0.5;
            break;
        case 1:
            x = parentWidth - viewWidth * 0.5;
            break;
        case 2:
            x = parentWidth * 0.5;
            break;
        default:
            x = m_UserLayoutCenterX;
            break;
        }
    }

    // In a parent 480 high, a banner 50 high gets centre 530 and so starts at 505, out of view.
    double y = parentHeight + viewHeight; // hidden: below the bottom edge
    if (m_ShowingBanner)
    {
        if (m_BannerLayout == -1)
            y = m_UserLayoutCenterY;
        else
        {
            // Types other than 1 look at the lowest bit alone, so they can sit only at the top or
            // the bottom: layout 2 gives 0, the top.
            switch (type == 1 ? (m_BannerLayout & 3) : (m_BannerLayout & 1))
            {
            case 0:
                y = viewHeight * 0.5;
                break;
            case 1:
                y = parentHeight - viewHeight * 0.5;
                break;
            case 2:
                y = parentHeight * 0.5;
                break;
            default:
                y = m_UserLayoutCenterY;
                break;
            }
        }
    }
    x = static_cast<float>(x);
    y = static_cast<float>(y);

    double width = 0.0;
    double height = 0.0;
    m_View->SizeThatFits(parentWidth, parentHeight, width, height);
    // x and y are the centre, so half of the fitted size is taken off to get the corner.
    m_View->SetFrame(sys::Rect{x - width * 0.5, y - height * 0.5, width, height});
    parent->LayoutSubviews();
}

// The player is paused only when the ad's action stays inside the application. Returning true lets
// the action go ahead.
bool KavelADBanner::BannerViewActionShouldBegin(sys::BannerView&, bool willLeaveApplication)
{
    if (!willLeaveApplication)
        KavelPause(true);
    return true;
}

void KavelADBanner::BannerViewActionDidFinish(sys::BannerView&)
{
    // The player is resumed before the click is reported.
    KavelPause(false);
    KavelADBannerWasClicked();
}

void KavelADBanner::BannerViewDidLoadAd(sys::BannerView&)
{
    KavelADBannerWasLoaded();
}

void KavelADBanner::BannerViewDidFailToReceiveAd(sys::BannerView&, const std::string& description)
{
    ConsolePrintf("ADBannerView error: %s\n", description.c_str());
    // Cleared before the layout below, which then moves the failed banner off the parent. It stays
    // there until showBanner(true) is called again.
    m_ShowingBanner = false;
    KavelADBannerFailedToLoad();
    layoutBannerImpl();
}

// ---- KavelInterstitialAd ----

KavelInterstitialAd* KavelInterstitialAd::Create(sys::ViewController* presentController, bool autoReload)
{
    return new KavelInterstitialAd(presentController, autoReload);
}

// Loading starts at once, but notifications are not observed until show().
KavelInterstitialAd::KavelInterstitialAd(sys::ViewController* presentController, bool autoReload)
    : m_PresentController(presentController), m_AutoReload(autoReload)
{
    loadAD();
}

KavelInterstitialAd::~KavelInterstitialAd()
{
    RemoveViewNotificationObservers(this);
    unloadAD();
}

// Replaces whatever ad is held. The new one has its delegate before it is stored.
void KavelInterstitialAd::loadAD()
{
    auto ad = std::make_unique<sys::InterstitialAd>();
    ad->SetDelegate(this);
    unloadAD();
    m_Interstitial = std::move(ad);
}

// The delegate is detached first, so the ad cannot call back while it is destroyed. With no ad
// held this does nothing, which lets reloadAD and loadAD both call it in a row.
void KavelInterstitialAd::unloadAD()
{
    if (m_Interstitial != nullptr)
        m_Interstitial->SetDelegate(nullptr);
    m_Interstitial.reset();
}

// Always fetches a new ad, whatever m_AutoReload says; a failed load comes this way.
void KavelInterstitialAd::reloadAD()
{
    unloadAD();
    loadAD();
}

// Without auto reload this leaves no ad at all, and show() then presents nothing until another
// load.
void KavelInterstitialAd::handleReloadAD()
{
    unloadAD();
    if (m_AutoReload)
        loadAD();
}

uint32_t KavelInterstitialAd::AnsweredViewNotifications() const
{
    return kAnswersViewDidDisappear | kAnswersViewWillAppear;
}

void KavelInterstitialAd::show()
{
    // Showing again while up keeps one registration, so one disappearance
    // pauses once.
    RemoveViewNotificationObservers(this);
    AddViewNotificationObservers(this);
    m_DidShowAd = true;
    if (m_Interstitial != nullptr)
        m_Interstitial->PresentFromViewController(m_PresentController);
}

void KavelInterstitialAd::viewDidDisappear(const sys::Notification&)
{
    // Observed only from show() on, so this disappearance is taken as the ad covering the player's
    // view.
    KavelPause(true);
}

void KavelInterstitialAd::viewWillAppear(const sys::Notification&)
{
    KavelPause(false);
    // Ends the registration made by show(), so later disappearances of the view for other reasons
    // do not pause the player.
    RemoveViewNotificationObservers(this);
}

bool KavelInterstitialAd::InterstitialAdActionShouldBegin(sys::InterstitialAd&, bool)
{
    KavelInterstitialWasViewed();
    return true;
}

void KavelInterstitialAd::InterstitialAdDidLoad(sys::InterstitialAd&)
{
    KavelInterstitialWasLoaded();
}

void KavelInterstitialAd::InterstitialAdDidUnload(sys::InterstitialAd&)
{
    handleReloadAD();
}

void KavelInterstitialAd::InterstitialAdActionDidFinish(sys::InterstitialAd&)
{
    // Accepts one finish per show(): a repeated one finds the flag cleared and queues no second
    // reload.
    if (!m_DidShowAd)
        return;
    m_DidShowAd = false;
    // Later, on the main run loop; the queued call keeps this object alive.
    Retain();
    // Deferring the reload means the ad is not destroyed inside its own callback. Release must
    // come last in the queued call, since it may delete this object.
    sys::RunLoop::Main().PerformAfterDelay(
        [this]
        {
            handleReloadAD();
            Release();
        },
        0.0);
}

void KavelInterstitialAd::InterstitialAdDidFail(sys::InterstitialAd&, const std::string& description)
{
    ConsolePrintf("ADInterstitialAd error: %s\n", description.c_str());
    reloadAD();
}

// ---- Bindings ----

namespace
{
void ADBannerView_Native_DestroyBanner(void* banner)
{
    if (banner != nullptr)
        static_cast<KavelADBanner*>(banner)->Release();
}

// Gives up the scripts' reference instead of deleting, so an object with a reload still queued
// lives until that has run. The address must be that of the KavelInterstitialAd itself, as a cast
// from void* adjusts nothing.
void ADInterstitialAd_Native_DestroyInterstitial(void* interstitial)
{
    if (interstitial != nullptr)
        static_cast<KavelInterstitialAd*>(interstitial)->Release();
}
} // namespace

void RegisterADBannerViewBindings()
{
    RegisterInternalCall("KavelEngine.iOS.ADBannerView::Native_DestroyBanner", &ADBannerView_Native_DestroyBanner);
}

void RegisterADInterstitialAdBindings()
{
    RegisterInternalCall("KavelEngine.iOS.ADInterstitialAd::Native_DestroyInterstitial",
                         &ADInterstitialAd_Native_DestroyInterstitial);
}
