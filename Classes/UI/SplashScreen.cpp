/*
 * Puts the launch screen over a window and keeps its artwork, size and turn right while the device
 * rotates. ShowSplashScreen makes the controller, whose create() reads the Info.plist into
 * g_State, builds the splash view and turns it. The rotation callbacks then either pick new
 * artwork for a splash that rotates or turn a fixed one back. View, controller and helpers share
 * the file-level g_State, g_Splash and g_Controller, so one splash exists at a time, and
 * HideSplashScreen releases it.
 */
#include "Classes/UI/SplashScreen.h"

#include "Classes/KavelAppController.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/System/Bundle.h"
#include "Platform/System/Device.h"
#include "Runtime/Platform/iOS/ApplicationInfo.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Read from the Info.plist at each create:.
struct SplashState
{
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeRight = false;
    bool landscapeLeft = false;
    // Set for idioms other than 0 and for screens with a 736-point side. It decides both the
    // orientation suffix of the image file and whether the view follows a rotation.
    bool splashRotates = false;
    bool useLaunchStoryboard = false;
    // The launch storyboard is used and no portrait orientation is listed; a fixed splash is then
    // held at orientation 3 instead of 1.
    bool landscapeStoryboardOnly = false;
};
SplashState g_State;
std::unique_ptr<SplashScreen> g_Splash;
std::unique_ptr<SplashScreenController> g_Controller;

bool AnyPortrait()
{
    return g_State.portrait || g_State.portraitUpsideDown;
}
bool AnyLandscape()
{
    return g_State.landscapeRight || g_State.landscapeLeft;
}

// Prefers the suffix of the given orientation, but falls back to a kind the Info.plist lists:
// orientation 3 with just portrait listed gives "-Portrait". An orientation of 0 also ends in the
// fallback.
const char* OrientationSuffix(int32_t orientation)
{
    if (!g_State.splashRotates)
        return "";
    if ((orientation == 1 || orientation == 2) && AnyPortrait())
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && AnyLandscape())
        return "-Landscape";
    return AnyPortrait() ? "-Portrait" : "-Landscape";
}

// Tests both sides, so 320 x 568 and 568 x 320 match alike, however the screen reports its bounds.
bool HasSide(const sys::Rect& bounds, double side)
{
    return bounds.width == side || bounds.height == side;
}

// The asset-catalog name of the launch image for the idiom and screen size.
std::string CatalogLaunchImageName(int idiom, const sys::Rect& bounds)
{
    if (idiom == 1)
        return "LaunchImage~iPad";
    if (idiom != 0)
        return "LaunchImage";
    if (HasSide(bounds, 568.0))
        return "LaunchImage~568h";
    if (HasSide(bounds, 667.0))
        return "LaunchImage~667h";
    if (HasSide(bounds, 736.0))
        return "LaunchImage~736h";
    return "LaunchImage";
}

// The bundle file name (without ".png") of the launch image.
std::string LaunchImageFileName(int idiom, const sys::Rect& bounds, double scale, int32_t orientation)
{
    char name[128];
    if (idiom == 1)
    {
        // Capped at 2, since the iPad names built here go no higher than "@2x".
        const double s = std::min(scale, 2.0);
        std::snprintf(name, sizeof(name), "LaunchImage%s%s%s~ipad", osVersion70Plus ? "-700" : "",
                      OrientationSuffix(orientation), s <= 1.0 ? "" : "@2x");
        return name;
    }
    const bool is667 = HasSide(bounds, 667.0);
    const bool is736 = HasSide(bounds, 736.0);
    // A 375 x 667 screen at scale 2 with a fixed splash gives "LaunchImage-800-667h@2x"; a 414 x
    // 736 one at scale 3, in portrait with portrait listed, gives
    // "LaunchImage-800-Portrait-736h@3x".
    const char* size = HasSide(bounds, 568.0) ? "-568h" : is667 ? "-667h" : is736 ? "-736h" : "";
    const char* variant = is667 || is736 ? "-800" : osVersion70Plus ? "-700" : "";
    const double s = std::min(scale, 3.0);
    const char* scaleSuffix = s <= 1.0 ? "" : s <= 2.0 ? "@2x" : "@3x";
    // A 667-point screen that reports scale 3 still asks for the "@2x" file.
    if (is667 && s > 2.0)
        scaleSuffix = "@2x";
    std::snprintf(name, sizeof(name), "LaunchImage%s%s%s%s", variant, OrientationSuffix(orientation), size,
                  scaleSuffix);
    return name;
}

// The re-orientation after a rotation when the splash does not follow it.
void KeepFixedOrientation()
{
    // Also runs as a transition's completion, when HideSplashScreen may already have released the
    // view.
    if (g_State.splashRotates || g_Splash == nullptr)
        return;
    OrientView(g_Controller.get(), *g_Splash, g_State.landscapeStoryboardOnly ? 3 : 1);
}
} // namespace

SplashScreen::~SplashScreen()
{
    FreeSubviews();
}

SplashScreen* SplashScreen::Instance()
{
    return g_Splash.get();
}

SplashScreen::SplashScreen(const sys::Rect& frame) : m_BoundsWidth(frame.width), m_BoundsHeight(frame.height)
{
    SetFrame(frame);
}

void SplashScreen::SetTransform(const sys::AffineTransform& transform)
{
    m_Transform = transform;
    UpdateFrame();
}

void SplashScreen::SetBoundsSize(double width, double height)
{
    m_BoundsWidth = width;
    m_BoundsHeight = height;
    // The frame has to be updated first: LayoutSubviews works the bounds back out of the frame and
    // would otherwise restore the old size.
    UpdateFrame();
    LayoutSubviews();
}

void SplashScreen::UpdateFrame()
{
    // Maps the bounds through the transform; fabs drops the signs a turn brings in. Bounds of 320
    // x 568 under a quarter turn (a 0, b 1, c -1, d 0) give a frame of 568 x 320, and a centre at
    // (160, 284) puts its origin at (-124, 124).
    const sys::AffineTransform& t = m_Transform;
    const double width = std::fabs(m_BoundsWidth * t.a + m_BoundsHeight * t.c);
    const double height = std::fabs(m_BoundsWidth * t.b + m_BoundsHeight * t.d);
    const sys::Rect& frame = Frame();
    const double centreX = frame.x + frame.width * 0.5;
    const double centreY = frame.y + frame.height * 0.5;
    SetFrame(sys::Rect{centreX - width * 0.5, centreY - height * 0.5, width, height});
}

void SplashScreen::updateOrientation(int32_t orientation)
{
    // Points times scale give pixels, with any fraction cut off: 320 x 568 at scale 2 is reported
    // as 640 x 1136.
    UpdateScreenSizeAndOrientation(static_cast<int32_t>(static_cast<uint32_t>(m_BoundsWidth * m_ContentScale)),
                                   static_cast<int32_t>(static_cast<uint32_t>(m_BoundsHeight * m_ContentScale)),
                                   orientation);

    const int idiom = sys::Device::Current().UserInterfaceIdiom();
    const char* nibName = idiom == 1 ? "LaunchScreen-iPad" : idiom == 0 ? "LaunchScreen-iPhone" : nullptr;
    const std::string nibPath = nibName != nullptr ? sys::Bundle::Main().PathForResource(nibName, "nib") : "";
    // Needs both the nib in the bundle and the storyboard choice made in create(); if either
    // fails, the launch images are used.
    if (!nibPath.empty() && g_State.useLaunchStoryboard)
    {
        if (m_XibView == nullptr)
        {
            // Loaded on the first call and kept, so later rotations just report the new size and
            // orientation.
            m_XibView = sys::LoadNibView(nibPath);
            AddSubview(m_XibView.get());
            LayoutSubviews();
        }
        return;
    }

    const sys::Screen& screen = sys::MainScreen();
    const sys::Rect bounds = sys::MainScreenBounds();
    std::shared_ptr<sys::Image> image;
    if (osVersion70Plus)
        image = sys::ImageNamed(CatalogLaunchImageName(idiom, bounds));
    // The catalog name carries no orientation, the file name may. The file is tried before system
    // 7.0 or when the catalog has no such image.
    if (image == nullptr)
        image = sys::LoadImageFile(
            sys::Bundle::Main().PathForResource(LaunchImageFileName(idiom, bounds, screen.scale, orientation), "png"));

    if (m_ImageView == nullptr)
    {
        m_ImageView = std::make_unique<sys::ImageView>(image);
        AddSubview(m_ImageView.get());
    }
    else
    {
        // Swaps the image in the existing view, so repeated rotations do not stack up subviews.
        m_ImageView->SetImage(image);
    }
    LayoutSubviews();
}

void SplashScreen::LayoutSubviews()
{
    // A frame set from outside (the window after a rotation) gives the bounds.
    const sys::AffineTransform inverse = m_Transform.Inverted();
    const sys::Rect& frame = Frame();
    // The reverse of UpdateFrame: a 568 x 320 frame under a quarter turn gives bounds of 320 x
    // 568.
    m_BoundsWidth = std::fabs(frame.width * inverse.a + frame.height * inverse.c);
    m_BoundsHeight = std::fabs(frame.width * inverse.b + frame.height * inverse.d);
    sys::View* shown = m_XibView != nullptr ? m_XibView.get() : m_ImageView.get();
    if (shown != nullptr)
        shown->SetFrame(sys::Rect{0.0, 0.0, m_BoundsWidth, m_BoundsHeight});
}

void SplashScreen::FreeSubviews()
{
    m_ImageView.reset();
    m_XibView.reset();
}

SplashScreenController::SplashScreenController() : m_SplashHandlers(InstallRotationHandlers(true)) {}

SplashScreenController* SplashScreenController::Instance()
{
    return g_Controller.get();
}

void SplashScreenController::create(sys::Window* window)
{
    // Starts from a clean state because the loop below just adds flags and would keep those of an
    // earlier splash.
    g_State = SplashState();
    const sys::PlistValue* supported =
        sys::Bundle::Main().ObjectForInfoDictionaryKey("UISupportedInterfaceOrientations");
    if (supported != nullptr && supported->GetType() == sys::PlistValue::Type::Array)
    {
        for (const sys::PlistValue& item : supported->ArrayItems())
        {
            const std::string& name = item.StringValue();
            g_State.portrait |= name == "UIInterfaceOrientationPortrait";
            g_State.portraitUpsideDown |= name == "UIInterfaceOrientationPortraitUpsideDown";
            g_State.landscapeRight |= name == "UIInterfaceOrientationLandscapeRight";
            g_State.landscapeLeft |= name == "UIInterfaceOrientationLandscapeLeft";
        }
    }

    const int idiom = sys::Device::Current().UserInterfaceIdiom();
    const sys::Screen& screen = sys::MainScreen();
    g_State.splashRotates = idiom != 0 || HasSide(sys::MainScreenBounds(), 736.0);

    const char* storyboard = GetLaunchStoryboardName();
    const char* wanted = idiom == 0 ? "LaunchScreen-iPhone" : "LaunchScreen-iPad";
    g_State.useLaunchStoryboard = storyboard != nullptr && osVersion80Plus && std::strcmp(storyboard, wanted) == 0;
    g_State.landscapeStoryboardOnly = g_State.useLaunchStoryboard && !AnyPortrait();

    g_Splash = std::make_unique<SplashScreen>(sys::MainScreenBounds());
    // Must come before updateOrientation, which multiplies the bounds by this scale; the default
    // of 1.0 would report points as pixels.
    g_Splash->SetContentScaleFactor(screen.scale);

    if (g_State.splashRotates)
    {
        g_Splash->SetAutoresizingMask(18);
    }
    else
    {
        // A fixed splash settles on one kind of orientation. Portrait wins over landscape, and a
        // landscape storyboard with both sides listed keeps the right one, in line with the
        // orientation 3 passed to OrientView below.
        if (AnyPortrait())
            g_State.landscapeRight = g_State.landscapeLeft = false;
        if (g_State.landscapeRight && g_State.useLaunchStoryboard)
            g_State.landscapeLeft = false;
    }

    SetView(g_Splash.get());
    if (window != nullptr)
    {
        window->AddSubview(g_Splash.get());
        window->SetRootViewController(this);
        window->BringSubviewToFront(g_Splash.get());
    }

    const int32_t orientation = InterfaceOrientationOf(this);
    g_Splash->updateOrientation(orientation);
    // A rotating splash is turned to the orientation the controller already has, which from system
    // 8.0 amounts to no turn; a fixed one goes to 3 or 1.
    OrientView(this, *g_Splash, g_State.splashRotates ? orientation : g_State.landscapeStoryboardOnly ? 3 : 1);
}

int32_t SplashScreenController::SupportedInterfaceOrientations() const
{
    // Each bit is 1 shifted by the orientation number: portrait and landscape right give 2 | 8 =
    // 10. create() may have cleared landscape flags, so a fixed splash with portrait listed
    // reports no landscape bits.
    return (g_State.portrait ? 2 : 0) | (g_State.portraitUpsideDown ? 4 : 0) | (g_State.landscapeRight ? 8 : 0) |
           (g_State.landscapeLeft ? 16 : 0);
}

void SplashScreenController::WillRotateToInterfaceOrientation(int32_t orientation, double duration)
{
    // Runs before the turn with the orientation to come, so the artwork is already the new one
    // while the rotation animates.
    if (m_SplashHandlers.willDidRotate && g_State.splashRotates && g_Splash != nullptr)
        g_Splash->updateOrientation(ClampOrientation(orientation));
    sys::ViewController::WillRotateToInterfaceOrientation(orientation, duration);
}

void SplashScreenController::DidRotateFromInterfaceOrientation(int32_t orientation)
{
    if (m_SplashHandlers.willDidRotate)
        KeepFixedOrientation();
    sys::ViewController::DidRotateFromInterfaceOrientation(orientation);
}

void SplashScreenController::ViewWillTransitionToSize(double width, double height,
                                                      sys::TransitionCoordinator* coordinator)
{
    if (m_SplashHandlers.transition)
    {
        // Without a coordinator the zero transform counts as a turn of 0 degrees, which leaves the
        // orientation as it is.
        const sys::AffineTransform transform =
            coordinator != nullptr ? coordinator->TargetTransform() : sys::AffineTransform::Zero();
        const int32_t orientation = OrientationAfterTransform(InterfaceOrientationOf(this), transform);
        if (g_State.splashRotates && g_Splash != nullptr)
            g_Splash->updateOrientation(orientation);
        // The splash may be gone when the transition ends: the completion
        // looks it up then.
        if (coordinator != nullptr)
            coordinator->AnimateAlongside(&KeepFixedOrientation);
    }
    sys::ViewController::ViewWillTransitionToSize(width, height, coordinator);
}

void OrientView(const sys::ViewController* controller, SplashScreen& view, int32_t to)
{
    const sys::AffineTransform t = osVersion80Plus
                                       ? TransformBetweenOrientations(InterfaceOrientationOf(controller), to)
                                       : TransformForOrientation(to);
    // The turn still missing between the view's present transform and the new one, so it must be
    // computed before SetTransform. A quarter turn swaps bounds of 320 x 568 to 568 x 320, and the
    // frame stays 320 x 568. Repeating the call with nothing changed makes this the identity and
    // keeps the bounds.
    const sys::AffineTransform m = view.Transform().Inverted().Concat(t);
    const double w = view.BoundsWidth();
    const double h = view.BoundsHeight();
    view.SetTransform(t);
    view.SetBoundsSize(std::fabs(w * m.a + h * m.c), std::fabs(w * m.b + h * m.d));
}

void ShowSplashScreen(sys::Window* window)
{
    HideSplashScreen();
    // Stored before create() runs, so that Instance() and KeepFixedOrientation find the controller
    // as soon as the splash view exists.
    g_Controller = std::make_unique<SplashScreenController>();
    g_Controller->create(window);
}

void HideSplashScreen()
{
    if (g_Splash != nullptr)
    {
        // The window does not own its root controller: it must not keep the
        // one that goes away.
        sys::Window* window = dynamic_cast<sys::Window*>(g_Splash->Superview());
        if (window != nullptr && window->RootViewController() == g_Controller.get())
            window->SetRootViewController(nullptr);
        // The view leaves its superview while it is still alive; g_Splash owns it and destroys it
        // below. With no splash shown this block is skipped and the resets do nothing, so hiding
        // twice is harmless.
        g_Splash->RemoveFromSuperview();
        g_Splash->FreeSubviews();
    }
    g_Splash.reset();
    g_Controller.reset();
}
