/*
 * Keeps a tree of views that do not own one another, delivers touches, and turns the key window's
 * interface between orientations. A touch enters at SendTouch, which finds a view with HitTest in
 * the began phase, remembers it by finger id and calls its handler; the default handlers pass it
 * up the superviews. RotateInterface tells the root controller, resizes the screen, the window and
 * the controller's view, then reports the end. The key window, window list, animation flag and
 * transaction count are globals without a lock, so these calls belong on one thread.
 */
#include "Platform/System/View.h"

#include "Platform/System/Application.h"
#include "Platform/System/Device.h"

#include <algorithm>
#include <cmath>

namespace sys
{
namespace
{
Window* g_KeyWindow = nullptr;
std::vector<Window*> g_Windows;
} // namespace

View::~View()
{
    // Tracked touches hold raw view pointers, so every window has to drop this one before it
    // dangles. Later phases of a finger that began here then find no entry in SendTouch and are
    // ignored.
    Window::ForgetView(this);
    RemoveFromSuperview();
    for (View* child : m_Subviews)
        child->m_Superview = nullptr;
}

void View::AddSubview(View* view)
{
    // Walking up from this view finds both the view itself and its ancestors. Accepting one of
    // them would close a loop, and the walks up and down the tree would never end.
    for (View* ancestor = this; ancestor != nullptr; ancestor = ancestor->m_Superview)
    {
        if (ancestor == view)
            return;
    }
    if (view == nullptr)
        return;
    // Detaching first keeps a view in one list at a time. A view that is already a subview here
    // moves to the end, which is the front.
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
}

void View::RemoveFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    std::vector<View*>& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_Superview = nullptr;
}

void View::BringSubviewToFront(View* view)
{
    auto it = std::find(m_Subviews.begin(), m_Subviews.end(), view);
    // Moves the view to the end and keeps the order of the rest: bringing B forward in A, B, C
    // gives A, C, B.
    if (it != m_Subviews.end())
        std::rotate(it, it + 1, m_Subviews.end());
}

// Subtracts each frame origin on the way up, leaving out the topmost view's own. With this view at
// (10, 20) in a superview at (100, 50) of the window, the window point (130, 90) becomes (20, 20).
void View::ConvertFromWindow(double x, double y, double& outX, double& outY) const
{
    // Frames are in superview coordinates; the root (the window) is the origin.
    for (const View* view = this; view != nullptr && view->m_Superview != nullptr; view = view->m_Superview)
    {
        x -= view->m_Frame.x;
        y -= view->m_Frame.y;
    }
    outX = x;
    outY = y;
}

namespace
{
void WindowPointInView(const View* view, double x, double y, double& outX, double& outY)
{
    if (view == nullptr)
    {
        outX = x;
        outY = y;
        return;
    }
    view->ConvertFromWindow(x, y, outX, outY);
}
} // namespace

void Touch::LocationInView(const View* inView, double& outX, double& outY) const
{
    WindowPointInView(inView, x, y, outX, outY);
}

void Touch::PreviousLocationInView(const View* inView, double& outX, double& outY) const
{
    WindowPointInView(inView, previousX, previousY, outX, outY);
}

void Touch::PreciseLocationInView(const View* inView, double& outX, double& outY) const
{
    WindowPointInView(inView, preciseX, preciseY, outX, outY);
}

void Touch::PrecisePreviousLocationInView(const View* inView, double& outX, double& outY) const
{
    WindowPointInView(inView, precisePreviousX, precisePreviousY, outX, outY);
}

View* View::HitTest(double x, double y)
{
    // The right and bottom edges lie outside, so neighbours that share an edge never both claim a
    // point: x 0 and width 100 takes 99.9 but not 100. Subviews are asked only after this test, so
    // the part of a subview beyond this frame gets no touches.
    if (m_Hidden || x < m_Frame.x || y < m_Frame.y || x >= m_Frame.x + m_Frame.width ||
        y >= m_Frame.y + m_Frame.height)
        return nullptr;
    // Front-most first; subviews' frames are in this view's coordinates.
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it)
    {
        if (View* hit = (*it)->HitTest(x - m_Frame.x, y - m_Frame.y))
            return hit;
    }
    return this;
}

void View::TouchesBegan(const std::vector<Touch>& touches)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesBegan(touches);
}

void View::TouchesMoved(const std::vector<Touch>& touches)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesMoved(touches);
}

void View::TouchesEnded(const std::vector<Touch>& touches)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesEnded(touches);
}

void View::TouchesCancelled(const std::vector<Touch>& touches)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesCancelled(touches);
}

Window::Window(const Rect& frame) : View(frame)
{
    SetHidden(true);
    g_Windows.push_back(this);
}

Window::~Window()
{
    // The window must leave the list here: ~View runs next and calls ForgetView, which walks the
    // list, and by then this window's m_Touches is already destroyed.
    g_Windows.erase(std::remove(g_Windows.begin(), g_Windows.end(), this), g_Windows.end());
    if (g_KeyWindow == this)
        g_KeyWindow = nullptr;
}

void Window::MakeKeyAndVisible()
{
    g_KeyWindow = this;
    SetHidden(false);
}

bool Window::IsKeyWindow() const
{
    return g_KeyWindow == this;
}

Window* Window::KeyWindow()
{
    return g_KeyWindow;
}

void Window::SendTouch(const Touch& incoming)
{
    Touch touch = incoming;
    auto tracked = std::find_if(m_Touches.begin(), m_Touches.end(),
                                [&touch](const TrackedTouch& t) { return t.id == touch.id; });
    if (touch.phase == kTouchBegan)
    {
        // The window's own frame places it on the screen; touches come in
        // window coordinates.
        View* view = HitTest(touch.x + Frame().x, touch.y + Frame().y);
        // A new finger that lands on no view is not tracked, so its later phases are dropped as
        // well.
        if (view == nullptr)
            return;
        // One entry per finger: a repeated began for a known id reuses its entry. After push_back
        // the old iterator is invalid, so it is taken again.
        if (tracked == m_Touches.end())
        {
            m_Touches.push_back(TrackedTouch{touch.id, view, touch});
            tracked = m_Touches.end() - 1;
        }
        tracked->view = view;
        touch.previousX = touch.x;
        touch.previousY = touch.y;
    }
    else
    {
        if (tracked == m_Touches.end())
            return;
        touch.previousX = tracked->last.x;
        touch.previousY = tracked->last.y;
    }
    if (!touch.hasPreciseLocation)
    {
        touch.preciseX = touch.x;
        touch.preciseY = touch.y;
    }
    // The entry still holds the touch delivered before this one. Storing the new touch any earlier
    // would make every previous location equal the current one.
    touch.precisePreviousX = touch.phase == kTouchBegan ? touch.preciseX : tracked->last.preciseX;
    touch.precisePreviousY = touch.phase == kTouchBegan ? touch.preciseY : tracked->last.preciseY;
    View* view = tracked->view;
    touch.view = view;
    tracked->last = touch;

    // The snapshot is taken before an ended finger is erased, so the event still includes it.
    // Other fingers appear as they were last delivered.
    m_EventTouches.clear();
    for (const TrackedTouch& t : m_Touches)
        m_EventTouches.push_back(t.last);
    // The entry goes before the handler runs. A handler may delete views, which changes m_Touches
    // through ForgetView, so no iterator into it is used from here on.
    if (touch.phase == kTouchEnded || touch.phase == kTouchCancelled)
        m_Touches.erase(tracked);

    if (touch.phase == kTouchBegan)
        view->TouchesBegan({touch});
    else if (touch.phase == kTouchEnded)
        view->TouchesEnded({touch});
    else if (touch.phase == kTouchCancelled)
        view->TouchesCancelled({touch});
    else
        view->TouchesMoved({touch});
    m_EventTouches.clear();
}

void Window::ForgetView(const View* view)
{
    for (Window* window : g_Windows)
    {
        std::vector<TrackedTouch>& touches = window->m_Touches;
        touches.erase(std::remove_if(touches.begin(), touches.end(),
                                     [view](const TrackedTouch& t) { return t.view == view; }),
                      touches.end());
    }
}

AffineTransform AffineTransform::Rotation(double radians)
{
    const double cs = std::cos(radians);
    const double sn = std::sin(radians);
    return AffineTransform{cs, sn, -sn, cs, 0.0, 0.0};
}

// Order matters. A move by (10, 0) followed by a quarter turn ends with the translation (0, 10);
// the turn followed by the move keeps (10, 0).
AffineTransform AffineTransform::Concat(const AffineTransform& t) const
{
    return AffineTransform{a * t.a + b * t.c,  a * t.b + b * t.d,  c * t.a + d * t.c,
                           c * t.b + d * t.d,  tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::Inverted() const
{
    const double det = a * d - b * c;
    if (det == 0.0)
        return *this;
    // For a scale of 2 with tx 6, det is 4, so the result scales by 0.5 with tx -12 / 4 = -3,
    // which undoes x' = 2x + 6.
    return AffineTransform{d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

namespace
{
bool g_ViewAnimations = true;
int g_OpenTransactions = 0;
} // namespace

void SetViewAnimationsEnabled(bool enabled)
{
    g_ViewAnimations = enabled;
}

bool ViewAnimationsEnabled()
{
    return g_ViewAnimations;
}

void BeginTransaction()
{
    ++g_OpenTransactions;
}

void CommitTransaction()
{
    // A commit without a matching begin is ignored, so the count never goes below zero.
    if (g_OpenTransactions > 0)
        --g_OpenTransactions;
}

int OpenTransactions()
{
    return g_OpenTransactions;
}

int32_t ViewController::InterfaceOrientation() const
{
    if (m_InterfaceOrientation != 0)
        return m_InterfaceOrientation;
    const Application* app = Application::Shared();
    return app != nullptr ? app->StatusBarOrientation() : 1;
}

void TransitionCoordinator::Complete()
{
    std::vector<std::function<void()>> completions;
    // Taking the list first lets a completion call AnimateAlongside without changing the vector
    // being walked. What it adds waits for another Complete, and nothing runs twice.
    completions.swap(m_Completions);
    for (const std::function<void()>& completion : completions)
        completion();
}

AffineTransform TransformForInterfaceOrientation(int32_t orientation)
{
    switch (orientation)
    {
    case 2: return AffineTransform::Rotation(M_PI);
    case 3: return AffineTransform::Rotation(M_PI / 2.0);
    case 4: return AffineTransform::Rotation(-M_PI / 2.0);
    default: return AffineTransform();
    }
}

bool RotateInterface(int32_t orientation, bool sizeTransition)
{
    Window* window = Window::KeyWindow();
    ViewController* controller = window != nullptr ? window->RootViewController() : nullptr;
    // The range test has to come before the shift, which is undefined for a negative or too large
    // count. The default mask 30 is 2 + 4 + 8 + 16, the bits of orientations 1 to 4.
    if (controller == nullptr || orientation < 1 || orientation > 4 ||
        (controller->SupportedInterfaceOrientations() & (1 << orientation)) == 0)
        return false;
    const int32_t from = controller->InterfaceOrientation();
    if (from == orientation)
        return false;
    // Undoes the old orientation, then applies the new one: from 1 to 3 this is +90 degrees, from
    // 3 to 4 it is -90 and -90, a half turn. The coordinator lives only for this call, so a
    // controller must not keep the pointer.
    TransitionCoordinator coordinator(
        TransformForInterfaceOrientation(from).Inverted().Concat(TransformForInterfaceOrientation(orientation)));
    if (sizeTransition)
        controller->ViewWillTransitionToSize(0.0, 0.0, &coordinator);
    else
        controller->WillRotateToInterfaceOrientation(orientation, 0.0);
    controller->SetInterfaceOrientation(orientation);
    // Screen bounds follow the interface: a quarter turn swaps the sides.
    Screen& screen = MainScreen();
    const bool portrait = orientation <= 2;
    // Swaps only when the shape has to change. A 400 by 800 screen turned to 3 becomes 800 by 400,
    // and going on from 3 to 4 leaves it alone.
    if (portrait != (screen.height >= screen.width))
        std::swap(screen.width, screen.height);
    const Rect bounds = MainScreenBounds();
    window->SetFrame(bounds);
    if (View* view = controller->GetView())
    {
        view->SetFrame(bounds);
        view->LayoutSubviews();
    }
    if (sizeTransition)
        coordinator.Complete();
    else
        controller->DidRotateFromInterfaceOrientation(from);
    return true;
}

Rect MainScreenBounds()
{
    const Screen& screen = MainScreen();
    return Rect{0.0, 0.0, screen.width, screen.height};
}
namespace
{
int g_RotationAttempts = 0;
}

void ViewController::AttemptRotationToDeviceOrientation()
{
    ++g_RotationAttempts;
}

int ViewController::RotationAttempts()
{
    return g_RotationAttempts;
}
} // namespace sys
