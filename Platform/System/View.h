#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sys
{
// Touch phases, UIKit numbering.
enum TouchPhase : int32_t
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCancelled = 4,
};

// Touch types, UIKit numbering.
enum TouchType : int32_t
{
    kTouchDirect = 0,
    kTouchIndirect = 1,
    kTouchStylus = 2,
};

class View;

// One finger on the screen; a finger keeps its id from began to ended.
struct Touch
{
    int64_t id = 0;
    TouchPhase phase = kTouchBegan;
    double x = 0.0; // window points
    double y = 0.0;
    int32_t tapCount = 1;
    double timestamp = 0.0; // seconds on the main run loop's clock
    TouchType type = kTouchDirect;
    double force = 0.0;
    double maximumPossibleForce = 0.0;
    double majorRadius = 0.0;
    double majorRadiusTolerance = 0.0;
    // A stylus's angles, in radians.
    double altitudeAngle = 0.0;
    double azimuthAngle = 0.0;
    // The window delivering the touch fills these: the view it began in, the
    // previous location and the precise locations (window points; the same
    // as the plain ones unless the driver gave them).
    View* view = nullptr;
    double previousX = 0.0;
    double previousY = 0.0;
    bool hasPreciseLocation = false;
    double preciseX = 0.0;
    double preciseY = 0.0;
    double precisePreviousX = 0.0;
    double precisePreviousY = 0.0;

    // The location in a view's coordinates (window coordinates for null).
    void LocationInView(const View* inView, double& outX, double& outY) const;
    void PreviousLocationInView(const View* inView, double& outX, double& outY) const;
    void PreciseLocationInView(const View* inView, double& outX, double& outY) const;
    void PrecisePreviousLocationInView(const View* inView, double& outX, double& outY) const;
};

// A 2D affine transform as UIKit keeps it: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform
{
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

    static AffineTransform Rotation(double radians);
    static AffineTransform Zero() { return AffineTransform{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}; }
    // This transform followed by `then`.
    AffineTransform Concat(const AffineTransform& then) const;
    // A transform that cannot be inverted answers itself.
    AffineTransform Inverted() const;
};

// The transform that shows content in an interface orientation: identity for
// portrait and unknown values, a half turn for 2, +90 degrees for 3, -90 for 4.
AffineTransform TransformForInterfaceOrientation(int32_t orientation);

// What a rotation's size transition hands its controller: the rotation
// ahead, and completions run when it ends.
class TransitionCoordinator
{
public:
    explicit TransitionCoordinator(const AffineTransform& target) : m_Target(target) {}
    const AffineTransform& TargetTransform() const { return m_Target; }
    void AnimateAlongside(std::function<void()> completion) { m_Completions.push_back(std::move(completion)); }
    // Ends the transition: the completions in the order given.
    void Complete();

private:
    AffineTransform m_Target;
    std::vector<std::function<void()>> m_Completions;
};

// A rectangle in points.
struct Rect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// The least of a view hierarchy that the shell needs: a frame, a superview
// and subviews in back-to-front order. Views do not own one another; a view
// that goes away leaves its superview and lets go of its subviews.
class View
{
public:
    explicit View(const Rect& frame = Rect()) : m_Frame(frame) {}
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const Rect& Frame() const { return m_Frame; }
    void SetFrame(const Rect& frame) { m_Frame = frame; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    // The interface orientation the view's content is drawn in (1 portrait,
    // 2 upside down, 3 and 4 landscape; 0 unknown), kept by the view code.
    int32_t ContentOrientation() const { return m_ContentOrientation; }
    void SetContentOrientation(int32_t orientation) { m_ContentOrientation = orientation; }
    // The trait collection's force-touch capability: 0 unknown, 1
    // unavailable, 2 available.
    int32_t ForceTouchCapability() const { return m_ForceTouchCapability; }
    void SetForceTouchCapability(int32_t capability) { m_ForceTouchCapability = capability; }
    // UIKit's autoresizing bits (18: flexible width and height).
    int32_t AutoresizingMask() const { return m_AutoresizingMask; }
    void SetAutoresizingMask(int32_t mask) { m_AutoresizingMask = mask; }
    bool IsMultipleTouchEnabled() const { return m_MultipleTouchEnabled; }
    void SetMultipleTouchEnabled(bool enabled) { m_MultipleTouchEnabled = enabled; }
    // A point of the window this view is in, in this view's coordinates.
    void ConvertFromWindow(double x, double y, double& outX, double& outY) const;

    // Lays the view out after a size change; nothing by default.
    virtual void LayoutSubviews() {}

    View* Superview() const { return m_Superview; }
    const std::vector<View*>& Subviews() const { return m_Subviews; }
    // Moves the view here, in front of the other subviews. Adding a view to
    // itself or to one of its own subviews is refused.
    void AddSubview(View* view);
    void RemoveFromSuperview();
    void BringSubviewToFront(View* view);

    // The deepest visible view under the point (in this view's superview's
    // coordinates, as a frame is), or null.
    View* HitTest(double x, double y);
    // Touches that began in this view; by default they go to the superview.
    virtual void TouchesBegan(const std::vector<Touch>& touches);
    virtual void TouchesMoved(const std::vector<Touch>& touches);
    virtual void TouchesEnded(const std::vector<Touch>& touches);
    virtual void TouchesCancelled(const std::vector<Touch>& touches);

private:
    Rect m_Frame;
    bool m_Hidden = false;
    bool m_MultipleTouchEnabled = false;
    int32_t m_ContentOrientation = 0;
    int32_t m_ForceTouchCapability = 0;
    int32_t m_AutoresizingMask = 0;
    View* m_Superview = nullptr;
    std::vector<View*> m_Subviews;
};

// Shows one view, its root view.
class ViewController
{
public:
    virtual ~ViewController() = default;
    View* GetView() const { return m_View; }
    void SetView(View* view) { m_View = view; }
    // The interface orientation the controller shows (UIKit numbering); the
    // status bar's until the system rotates the controller.
    int32_t InterfaceOrientation() const;
    void SetInterfaceOrientation(int32_t orientation) { m_InterfaceOrientation = orientation; }
    // Orientation mask, bit (1 << orientation); all four by default.
    virtual int32_t SupportedInterfaceOrientations() const { return 30; }
    // The controller presented over this one, or null.
    ViewController* PresentedViewController() const { return m_Presented; }
    void SetPresentedViewController(ViewController* controller) { m_Presented = controller; }

    // Appearance calls.
    virtual void ViewWillAppear(bool /*animated*/) {}
    virtual void ViewDidAppear(bool /*animated*/) {}
    virtual void ViewWillDisappear(bool /*animated*/) {}
    virtual void ViewDidDisappear(bool /*animated*/) {}
    virtual void ViewDidLayoutSubviews() {}
    // Rotation as the system delivers it: the size transition from system 8.0,
    // will/did rotate below. The system's own methods do nothing here.
    virtual void WillRotateToInterfaceOrientation(int32_t /*orientation*/, double /*duration*/) {}
    virtual void DidRotateFromInterfaceOrientation(int32_t /*fromOrientation*/) {}
    virtual void ViewWillTransitionToSize(double /*width*/, double /*height*/, TransitionCoordinator* /*coordinator*/) {}

    // Asks the system to rotate to the device's orientation when the
    // supported orientations now allow it; counted, as nothing here rotates.
    static void AttemptRotationToDeviceOrientation();
    static int RotationAttempts();

private:
    View* m_View = nullptr;
    ViewController* m_Presented = nullptr;
    int32_t m_InterfaceOrientation = 0;
};

// A window: a view with a root view controller that can be made the key
// window. The main window is made with the main screen's bounds.
class Window : public View
{
public:
    // Hidden until made key and visible.
    explicit Window(const Rect& frame);
    ~Window() override;

    ViewController* RootViewController() const { return m_RootViewController; }
    void SetRootViewController(ViewController* controller) { m_RootViewController = controller; }
    // Makes the window the key window and shows it.
    void MakeKeyAndVisible();
    bool IsKeyWindow() const;

    // The key window, or null.
    static Window* KeyWindow();

    // Delivers a touch to the view it began in: the view under it at its
    // began phase (the window itself when no subview is there). Touches of
    // other windows, or whose finger never began here, are dropped.
    void SendTouch(const Touch& touch);
    // While a touch is delivered: every touch of the event, that is every
    // finger on the window, the delivered one included.
    const std::vector<Touch>& EventTouches() const { return m_EventTouches; }
    // Forgets the touches tracked in a view that goes away.
    static void ForgetView(const View* view);

private:
    ViewController* m_RootViewController = nullptr;
    struct TrackedTouch
    {
        int64_t id;
        View* view;
        Touch last;
    };
    std::vector<TrackedTouch> m_Touches;
    std::vector<Touch> m_EventTouches;
};

// View animations and animation transactions; nothing animates here, so
// both are flags the shell's switches can be checked against.
void SetViewAnimationsEnabled(bool enabled);
bool ViewAnimationsEnabled();
void BeginTransaction();
void CommitTransaction();
// Transactions begun and not yet committed.
int OpenTransactions();

// The device turned to an interface orientation: when the key window's root
// controller supports it, the controller hears the rotation (a size
// transition from system 8.0, will/did rotate below), the main screen's
// bounds turn with the interface, and the window and the controller's view
// take them and are laid out. False when nothing rotated.
bool RotateInterface(int32_t orientation, bool sizeTransition);

// The main screen's bounds, in points, at the origin.
Rect MainScreenBounds();
} // namespace sys
