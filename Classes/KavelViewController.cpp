/*
 * Supplies the root view controllers, one that autorotates and one for each fixed orientation, and
 * the application delegate's steps that move the single engine view between them. A rotation is
 * handled in two halves: the first stores the new orientation and turns the view's content, the
 * second lets the view rebuild its surface, with the keyboard's reorientation started and finished
 * around them. Device rotations come in through the controller callbacks, script requests through
 * checkOrientationRequest at each repaint. CreateUI has to come first, since it makes the first
 * root controller and gives it the view.
 */
#include "Classes/KavelViewController.h"

#include "Classes/KavelAppController.h"
#include "Classes/KavelView.h"
#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/System/Application.h"
#include "Platform/System/Bundle.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"

#include <cstdlib>
#include <memory>

RotationHandlers InstallRotationHandlers(bool hasTransitionHandler)
{
    RotationHandlers handlers;
    // Only one route is chosen, the size transition from system 8.0 on and the will/did pair
    // before it, so that one rotation does not run the shell's steps twice.
    if (hasTransitionHandler && osVersion80Plus)
        handlers.transition = true;
    else
        handlers.willDidRotate = true;
    return handlers;
}

void ReevaluateSupportedOrientations()
{
    sys::ViewController::AttemptRotationToDeviceOrientation();
}

// The route is fixed at construction, so osVersion80Plus must have its final value before the
// first controller is made.
KavelViewControllerBase::KavelViewControllerBase() : m_Handlers(InstallRotationHandlers(true))
{
}

bool KavelViewControllerBase::PrefersStatusBarHidden() const
{
    // Read once and kept for the life of the process. A missing key counts as hidden.
    static const bool hidden = []
    {
        const sys::PlistValue* value = sys::Bundle::Main().ObjectForInfoDictionaryKey("UIStatusBarHidden");
        return value == nullptr || value->BoolValue();
    }();
    return hidden;
}

int64_t KavelViewControllerBase::PreferredStatusBarStyle() const
{
    static const int64_t style = []
    {
        const sys::PlistValue* value = sys::Bundle::Main().ObjectForInfoDictionaryKey("UIStatusBarStyle");
        const std::string name = value != nullptr ? value->StringValue() : std::string();
        // Only the two black styles give 1; a missing key, an empty text or another name gives 0.
        return name == "UIStatusBarStyleBlackOpaque" || name == "UIStatusBarStyleBlackTranslucent" ? int64_t(1)
                                                                                                     : int64_t(0);
    }();
    return style;
}

// The appearance and layout overrides run the base class first and post afterwards, so observers
// find its work done. The notification carries the application's root view controller as its
// object, which need not be this controller.
void KavelViewControllerBase::ViewWillAppear(bool animated)
{
    sys::ViewController::ViewWillAppear(animated);
    PostViewNotification("kKavelViewWillAppear");
}

void KavelViewControllerBase::ViewDidAppear(bool animated)
{
    sys::ViewController::ViewDidAppear(animated);
    PostViewNotification("kKavelViewDidAppear");
}

void KavelViewControllerBase::ViewWillDisappear(bool animated)
{
    sys::ViewController::ViewWillDisappear(animated);
    PostViewNotification("kKavelViewWillDisappear");
}

void KavelViewControllerBase::ViewDidDisappear(bool animated)
{
    sys::ViewController::ViewDidDisappear(animated);
    PostViewNotification("kKavelViewDidDisappear");
}

void KavelViewControllerBase::ViewDidLayoutSubviews()
{
    sys::ViewController::ViewDidLayoutSubviews();
    PostViewNotification("kKavelViewDidLayoutSubviews");
}

namespace
{
// Lays the view out at once instead of waiting for the system, so that a new size is marked before
// the rotation's second half looks for the mark. A controller with no view, or with another kind
// of view, is left alone.
void LayOutControllerView(sys::ViewController& controller)
{
    if (KavelView* view = dynamic_cast<KavelView*>(controller.GetView()))
        view->LayoutSubviews();
}
} // namespace

void KavelViewControllerBase::WillRotateToInterfaceOrientation(int32_t orientation, double duration)
{
    if (m_Handlers.willDidRotate)
    {
        // Animations stay on only when the system's own autorotation is wanted. The setting is
        // global, and DidRotateFromInterfaceOrientation turns it on again.
        sys::SetViewAnimationsEnabled(KavelUseOSAutorotation());
        if (KavelAppController* app = GetAppController())
            app->interfaceWillChangeOrientationTo(orientation);
        KeyboardDelegate::StartReorientation();
        PostViewNotification("kKavelInterfaceWillChangeOrientation");
    }
    sys::ViewController::WillRotateToInterfaceOrientation(orientation, duration);
}

void KavelViewControllerBase::DidRotateFromInterfaceOrientation(int32_t orientation)
{
    if (m_Handlers.willDidRotate)
    {
        // Layout has to precede the delegate's step: DidRotate rebuilds the surface only if layout
        // has marked a size change, so the reverse order would keep the old buffers.
        LayOutControllerView(*this);
        if (KavelAppController* app = GetAppController())
            app->interfaceDidChangeOrientationFrom(orientation);
        KeyboardDelegate::FinishReorientation();
        sys::SetViewAnimationsEnabled(true);
        PostViewNotification("kKavelInterfaceDidChangeOrientation");
    }
    sys::ViewController::DidRotateFromInterfaceOrientation(orientation);
}

void KavelViewControllerBase::ViewWillTransitionToSize(double width, double height,
                                                       sys::TransitionCoordinator* coordinator)
{
    if (m_Handlers.transition)
    {
        // The system announces a size and a transform here, not an orientation, so the target is
        // worked out by applying the transform to the current orientation.
        const int32_t from = ClampOrientation(InterfaceOrientation());
        const sys::AffineTransform transform =
            coordinator != nullptr ? coordinator->TargetTransform() : sys::AffineTransform::Zero();
        const int32_t to = OrientationAfterTransform(from, transform);
        // Each orientation has the bit of its own number: 3 tests 1 << 3 = 8, which is in a mask
        // of 24 (3 and 4) but not in one of 6 (1 and 2). A target outside the mask skips the
        // shell's steps and goes straight to the base class.
        if ((SupportedInterfaceOrientations() & (1 << ClampOrientation(to))) != 0)
        {
            sys::SetViewAnimationsEnabled(KavelUseOSAutorotation());
            KeyboardDelegate::StartReorientation();
            if (KavelAppController* app = GetAppController())
                app->interfaceWillChangeOrientationTo(ClampOrientation(to));
            // The second half is handed to the coordinator and may run after this method has
            // returned. The old orientation is therefore captured by value, and the controller
            // must still exist when the handler runs.
            if (coordinator != nullptr)
                coordinator->AnimateAlongside(
                    [this, from]
                    {
                        LayOutControllerView(*this);
                        if (KavelAppController* app = GetAppController())
                            app->interfaceDidChangeOrientationFrom(from);
                        KeyboardDelegate::FinishReorientation();
                        sys::SetViewAnimationsEnabled(true);
                    });
        }
    }
    sys::ViewController::ViewWillTransitionToSize(width, height, coordinator);
}

int32_t KavelDefaultViewController::SupportedInterfaceOrientations() const
{
    if (!KavelShouldAutorotate())
        sys::ReportAssertionFailure("KavelDefaultViewController should be used only if kavel is set to autorotate");
    // Bit 0, the unknown orientation, is never set. With 1, 3 and 4 enabled the mask is 2 + 8 + 16
    // = 26; with none enabled it is 0.
    int32_t mask = 0;
    for (int32_t orientation = 1; orientation <= 4; ++orientation)
        if (KavelIsOrientationEnabled(orientation))
            mask |= 1 << orientation;
    return mask;
}

void KavelFixedOrientationViewController::ViewWillAppear(bool animated)
{
    // The orientation is updated before the base class posts kKavelViewWillAppear, so observers of
    // that notification already find the new value.
    if (KavelAppController* app = GetAppController())
        app->updateAppOrientation(m_Orientation);
    KavelViewControllerBase::ViewWillAppear(animated);
}

// The application delegate's view-controller steps.

sys::ViewController* KavelAppController::createAutorotatingKavelViewController()
{
    // Slot 0 keeps this controller for the delegate's lifetime. Its address must stay the same,
    // because isAutorotatingController recognises it by pointer.
    if (m_ViewControllerForOrientation[0] == nullptr)
        m_ViewControllerForOrientation[0] = std::make_unique<KavelDefaultViewController>();
    return m_ViewControllerForOrientation[0].get();
}

std::unique_ptr<sys::ViewController> KavelAppController::createKavelViewControllerForOrientation(int32_t orientation)
{
    switch (orientation)
    {
    case 1: return std::make_unique<KavelPortraitOnlyViewController>();
    case 2: return std::make_unique<KavelPortraitUpsideDownOnlyViewController>();
    case 3: return std::make_unique<KavelLandscapeRightOnlyViewController>();
    case 4: return std::make_unique<KavelLandscapeLeftOnlyViewController>();
    default: sys::ReportAssertionFailure("bad UIInterfaceOrientation provided"); return nullptr;
    }
}

sys::ViewController* KavelAppController::createRootViewControllerForOrientation(int32_t orientation)
{
    if (orientation == 0)
        sys::ReportAssertionFailure("Bad UIInterfaceOrientation provided");
    // The check keeps the index inside the five slots; -1 or 5 would read outside the array.
    if (orientation < 0 || orientation > 4)
    {
        // No slot for it: the factory reports it and gives nothing.
        createKavelViewControllerForOrientation(orientation);
        return nullptr;
    }
    // Each orientation's controller is made once and then reused, so a later return to 3 gets the
    // same object. The slot owns it and callers only borrow the pointer.
    if (m_ViewControllerForOrientation[orientation] == nullptr)
        m_ViewControllerForOrientation[orientation] = createKavelViewControllerForOrientation(orientation);
    return m_ViewControllerForOrientation[orientation].get();
}

sys::ViewController* KavelAppController::createRootViewController()
{
    sys::ViewController* controller = KavelShouldAutorotate()
                                          ? createAutorotatingKavelViewController()
                                          : createRootViewControllerForOrientation(
                                                ClampOrientation(KavelRequestedOrientation()));
    // While the orientation is still unknown, the controller's own one is taken as the starting
    // point, so that later rotations have something to turn from. Once it is known, the rotation
    // steps maintain it.
    if (m_CurOrientation == 0 && controller != nullptr)
        updateAppOrientation(InterfaceOrientationOf(controller));
    return controller;
}

bool KavelAppController::isAutorotatingController(const sys::ViewController* controller) const
{
    // Slot 0 is empty until the autorotating controller is first needed, so without the null test
    // a null controller would compare equal to it.
    return controller != nullptr && controller == m_ViewControllerForOrientation[0].get();
}

void KavelAppController::willStartWithViewController(sys::ViewController* controller)
{
    KavelView* view = dynamic_cast<KavelView*>(m_KavelView.get());
    if (view != nullptr)
    {
        view->SetContentScaleFactor(sys::MainScreen().scale);
        view->SetAutoresizingMask(18);
    }
    // This is a borrowed pointer to the view that m_KavelView owns. Later transitions hand this
    // same view from controller to controller.
    m_RootView = m_KavelView.get();
    if (controller != nullptr)
        controller->SetView(m_RootView);
}

void KavelAppController::willTransitionToViewController(sys::ViewController* to, sys::ViewController* from)
{
    // The old controller lets go of the view before the new one takes it, so two controllers never
    // hold it at once. The order also covers both being the same controller, which would otherwise
    // end up without a view.
    if (from != nullptr)
        from->SetView(nullptr);
    if (to != nullptr)
        to->SetView(m_RootView);
}

void KavelAppController::transitionToViewController(sys::ViewController* controller)
{
    // The handover needs the outgoing controller, so it must run before m_RootController is
    // replaced.
    willTransitionToViewController(controller, m_RootController);
    m_RootController = controller;
    if (m_Window != nullptr)
        m_Window->SetRootViewController(controller);
    // Laying out under the new controller marks the surface if the size changed, ready for the
    // DidRotate that orientInterface triggers next.
    if (KavelView* view = dynamic_cast<KavelView*>(m_RootView))
        view->LayoutSubviews();
}

void KavelAppController::updateAppOrientation(int32_t orientation)
{
    m_CurOrientation = orientation;
    if (KavelView* view = dynamic_cast<KavelView*>(m_KavelView.get()))
    {
        // Passing 0 as the earlier orientation sets the content orientation outright instead of
        // turning it. Both halves run back to back, and DidRotate does nothing unless a rebuild is
        // pending.
        view->WillRotateToOrientation(orientation, 0);
        view->DidRotate();
    }
}

void KavelAppController::interfaceWillChangeOrientationTo(int32_t orientation)
{
    // The old value is saved before it is overwritten, because the view turns its content by the
    // difference between the two.
    const int32_t old = static_cast<int32_t>(m_CurOrientation);
    m_CurOrientation = orientation;
    if (KavelView* view = dynamic_cast<KavelView*>(m_KavelView.get()))
        view->WillRotateToOrientation(orientation, old);
}

// The argument is not used: the first half has already stored the new orientation, and the view
// needs only its pending mark.
void KavelAppController::interfaceDidChangeOrientationFrom(int32_t)
{
    if (KavelView* view = dynamic_cast<KavelView*>(m_KavelView.get()))
        view->DidRotate();
}

void KavelAppController::orientInterface(int32_t orientation)
{
    // This is reached at every repaint while autorotation is off, so the settled case must cost
    // nothing. With the autorotating controller as root the work goes on even for an equal
    // orientation, since a fixed controller has to replace it.
    if (orientation == m_CurOrientation && !isAutorotatingController(m_RootController))
        return;
    // Outstanding rendering is finished first, because the steps below may replace the surface it
    // draws into.
    if (engineStarted)
        KavelFinishRendering();
    KeyboardDelegate::StartReorientation();
    sys::BeginTransaction();
    const int32_t old = static_cast<int32_t>(m_CurOrientation);
    // The order of these three steps matters: the content orientation turns, the transition lays
    // the view out under the new controller, and the last step rebuilds the buffers if that layout
    // marked them. Going from 1 to 3 stores 3 and installs the controller of slot 3, so the next
    // repaint returns early.
    interfaceWillChangeOrientationTo(orientation);
    transitionToViewController(createRootViewControllerForOrientation(orientation));
    interfaceDidChangeOrientationFrom(old);
    if (sys::Application* app = sys::Application::Shared())
        app->SetStatusBarOrientation(orientation);
    sys::CommitTransaction();
    KeyboardDelegate::FinishReorientation();
}

void KavelAppController::checkOrientationRequest()
{
    if (KavelShouldAutorotate())
    {
        // Once the autorotating controller is the root, repaints change nothing here. After
        // installing it, the system is asked to rotate at once, so a device already held sideways
        // need not be turned again.
        if (!isAutorotatingController(m_RootController))
        {
            transitionToViewController(createRootViewController());
            sys::ViewController::AttemptRotationToDeviceOrientation();
        }
    }
    else
    {
        orientKavel(ClampOrientation(KavelRequestedOrientation()));
    }
}

sys::ViewController* KavelAppController::topMostController() const
{
    sys::ViewController* controller = m_Window != nullptr ? m_Window->RootViewController() : nullptr;
    // Follows the chain of presented controllers to its end: if the root presents A and A presents
    // B, the result is B. Without a window or a root controller it is null.
    while (controller != nullptr && controller->PresentedViewController() != nullptr)
        controller = controller->PresentedViewController();
    return controller;
}

std::unique_ptr<sys::View> CreateSnapshotView(KavelAppController& controller)
{
    const sys::View* root = controller.rootView();
    if (!osVersion80Plus || root == nullptr)
        return nullptr;
    const sys::Rect& frame = root->Frame();
    // Only the size is taken over: a root view at 0, 20 of 320 by 460 gives a view at 0, 0 of 320
    // by 460.
    return std::make_unique<sys::View>(sys::Rect{0.0, 0.0, frame.width, frame.height});
}

void CreateUI(KavelAppController& controller)
{
    if (controller.kavelView() == nullptr)
        sys::ReportAssertionFailure("_kavelView should be inited at this point");
    if (controller.window() == nullptr)
        sys::ReportAssertionFailure("_window should be inited at this point");
    // Making the controller can already update the orientation of the main view, so that view has
    // to exist by now. The controller receives it only in willStartWithViewController, which also
    // sets the root view checked below.
    sys::ViewController* root = controller.createRootViewController();
    controller.setRootViewController(root);
    controller.willStartWithViewController(root);
    if (controller.rootView() == nullptr)
        sys::ReportAssertionFailure("_rootView  should be inited at this point");
    if (controller.rootViewController() == nullptr)
        sys::ReportAssertionFailure("_rootController should be inited at this point");
    if (controller.window() != nullptr)
        controller.window()->MakeKeyAndVisible();
    sys::SetViewAnimationsEnabled(false);

    ShowSplashScreen(controller.window());
    // The style as an integer, whether the list keeps a number or a text.
    const sys::PlistValue* style = sys::Bundle::Main().ObjectForInfoDictionaryKey("Kavel_LoadingActivityIndicatorStyle");
    // A missing key leaves -1. A text is converted from its leading digits, so "2" gives 2 and a
    // text that does not start with a number gives 0.
    int64_t indicatorStyle = -1;
    if (style != nullptr)
        indicatorStyle = style->GetType() == sys::PlistValue::Type::String ? std::atoll(style->StringValue().c_str())
                                                                            : style->IntegerValue();
    // The indicator is given the splash screen's instance, so this has to follow ShowSplashScreen.
    ShowActivityIndicator(SplashScreen::Instance(), static_cast<int32_t>(indicatorStyle));
}
