/*
 * Keeps the engine's main view and the main display's render surface in step with the window.
 * Layout and rotation update the view's recorded size and content orientation, and a changed size
 * marks the surface as stale. The buffers are replaced only afterwards, through DidRotate or
 * RecreateGLESSurfaceIfNeeded, and the rebuild clears the mark. Touches that reach the view go on
 * to the engine together with the other fingers of their event. InitializeForAPI has to run before
 * LayerClass can give a class name.
 */
#include "Classes/KavelView.h"

#include "Classes/DisplayManager.h"
#include "Classes/KavelAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/System/Device.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/TouchInput.h"

namespace
{
const char* g_LayerClass = nullptr;
}

const char* KavelRenderingView::LayerClass()
{
    return g_LayerClass;
}

void KavelRenderingView::InitializeForAPI(int32_t api)
{
    if (api == kRenderingAPIOpenGLES2 || api == kRenderingAPIOpenGLES3)
        g_LayerClass = "CAEAGLLayer";
    else if (api == kRenderingAPIMetal)
        g_LayerClass = "CAMetalLayer";
}

KavelRenderingView::KavelRenderingView(const sys::Rect& frame, double scale) : sys::View(frame)
{
    SetContentScaleFactor(scale);
}

sys::EAGLLayer& KavelRenderingView::Layer()
{
    // The bounds are copied from the frame on each call, so a reference kept across a resize shows
    // the old size until Layer is called again.
    m_Layer.boundsWidth = Frame().width;
    m_Layer.boundsHeight = Frame().height;
    m_Layer.contentsScale = m_ContentScale;
    return m_Layer;
}

void KavelRenderingView::SetContentScaleFactor(double scale)
{
    m_ContentScale = scale;
    m_Layer.contentsScale = scale;
}

KavelView::KavelView(const sys::Rect& frame, double scale) : KavelRenderingView(frame, scale)
{
    SetMultipleTouchEnabled(true);
    // Recording the size here keeps the first layout with the same bounds from marking the surface
    // as changed, which a stored size of 0 by 0 would do.
    OnUpdateSurfaceSize(frame.width, frame.height);
}

std::unique_ptr<KavelView> KavelView::InitFromMainScreen()
{
    return std::make_unique<KavelView>(sys::MainScreenBounds(), GetScreenScale(sys::MainScreen()));
}

void KavelView::OnUpdateSurfaceSize(double width, double height)
{
    m_SurfaceWidth = width;
    m_SurfaceHeight = height;
    // Points become whole pixels by truncation: 375 points at scale 2 give 750, and 100.3 points
    // at scale 2 give 200. Zero, negative and NaN sizes fail the comparison and give 0, so they
    // never reach the unsigned cast.
    const auto pixels = [this](double points)
    {
        const double size = points * ContentScaleFactor();
        return size > 0.0 ? static_cast<int32_t>(static_cast<uint32_t>(size)) : 0;
    };
    SetContentOrientation(KavelOrientationChanged(pixels(width), pixels(height), ContentOrientation()));
}

void KavelView::RecreateGLESSurfaceIfNeeded()
{
    const KavelDisplaySurfaceBase* surface = MainDisplaySurface();
    if (!m_RecreateView && surface != nullptr)
    {
        int32_t width = 0;
        int32_t height = 0;
        KavelGetRenderingResolution(width, height);
        // The sample count takes part only where multisampling is supported; elsewhere a
        // difference in it must not force a rebuild. One differing property is enough to rebuild.
        const bool same = surface->targetWidth == static_cast<uint32_t>(width) &&
                          surface->targetHeight == static_cast<uint32_t>(height) &&
                          surface->disableDepthAndStencil == (KavelDisableDepthAndStencil() ? 1 : 0) &&
                          surface->sRGB == (KavelWantsSRGBBuffers() ? 1 : 0) &&
                          (!supportsMSAA || surface->sampleCount == KavelGetMSAASampleCount(0));
        if (same)
            return;
    }
    RecreateGLESSurface();
}

void KavelView::RecreateGLESSurface()
{
    // Until rendering is initialised this block is skipped and only the pending mark is cleared.
    if (renderingInited)
    {
        RenderingSurfaceParams params;
        KavelGetRenderingResolution(params.renderWidth, params.renderHeight);
        params.sampleCount = KavelGetMSAASampleCount(0);
        params.sRGB = KavelWantsSRGBBuffers() ? 1 : 0;
        params.disableDepthAndStencil = KavelDisableDepthAndStencil() ? 1 : 0;
        params.useTextureCache = 0;
        RenderPluginDelegate* delegate = GetAppRenderDelegate();
        // The delegate sees the parameters before the display builds the surface from them, and
        // hears again once the new surface is the back buffer.
        if (delegate != nullptr && delegate->RespondsTo(kOnBeforeMainDisplaySurfaceRecreate))
            delegate->onBeforeMainDisplaySurfaceRecreate(&params);
        if (DisplayConnection* main = DisplayManager::Instance().mainDisplay())
            main->recreateSurface(params);
        MakeMainDisplayTheBackBuffer();
        if (delegate != nullptr && delegate->RespondsTo(kOnAfterMainDisplaySurfaceRecreate))
            delegate->onAfterMainDisplaySurfaceRecreate();
        if (engineStarted)
        {
            // One frame is drawn into the new buffers without being shown. The flag has to be
            // raised before the frame runs, because the present callback reads it, and lowered
            // afterwards or later frames would stay hidden.
            skipPresent = true;
            if (!KavelIsPaused())
                RunAppPlayerFrame();
            skipPresent = false;
        }
    }
    m_RecreateView = false;
}

void KavelView::LayoutSubviews()
{
    const sys::Rect& bounds = Frame();
    // The comparison has to come before OnUpdateSurfaceSize, which overwrites the stored size; the
    // other way round no change would ever be seen. The buffers are not touched here, only marked.
    if (bounds.width != m_SurfaceWidth || bounds.height != m_SurfaceHeight)
        m_RecreateView = true;
    OnUpdateSurfaceSize(bounds.width, bounds.height);
    // A follower may change the subviews while it lays out: go over a copy.
    const std::vector<sys::View*> subviews = Subviews();
    for (sys::View* subview : subviews)
        if (auto* follower = dynamic_cast<KavelViewLayoutFollower*>(subview))
            follower->onKavelUpdateViewLayout();
}

void KavelView::WillRotateToOrientation(int32_t orientation, int32_t from)
{
    // Without an earlier orientation there is no turn to apply, so the content takes the new one
    // directly. Otherwise the turn between the two is applied to the current content orientation,
    // which may differ from the interface's.
    if (from == 0)
        SetContentOrientation(ClampOrientation(orientation));
    else
        SetContentOrientation(OrientationAfterTransform(
            ContentOrientation(), TransformBetweenOrientations(ClampOrientation(from), ClampOrientation(orientation))));
}

void KavelView::DidRotate()
{
    if (!m_RecreateView)
        return;
    RecreateGLESSurface();
    // The rebuild has already run one frame with presents skipped; this second one may be
    // presented, so the rotated picture does not wait for the next display link tick.
    if (engineStarted && !KavelIsPaused())
        RunAppPlayerFrame();
}

namespace
{
// Every touch of the event being delivered: the fingers of the window the
// view is in, or the handler's own touches outside a window's delivery.
const std::vector<sys::Touch>& EventTouchesOf(const sys::View& view, const std::vector<sys::Touch>& touches)
{
    // The search starts at the view itself and climbs to the nearest window. The result is a
    // reference to the window's list or to the argument, not a copy, so use it only during the
    // delivery.
    for (const sys::View* v = &view; v != nullptr; v = v->Superview())
        if (const auto* window = dynamic_cast<const sys::Window*>(v))
            return window->EventTouches().empty() ? touches : window->EventTouches();
    return touches;
}
} // namespace

void KavelView::TouchesBegan(const std::vector<sys::Touch>& touches)
{
    // The first list holds the fingers that changed, the second those of the whole event: with two
    // fingers down and one moving, the lists have one and two entries.
    ProcessTouchesBegan(touches, EventTouchesOf(*this, touches));
}

void KavelView::TouchesMoved(const std::vector<sys::Touch>& touches)
{
    ProcessTouchesMoved(touches, EventTouchesOf(*this, touches));
}

void KavelView::TouchesEnded(const std::vector<sys::Touch>& touches)
{
    ProcessTouchesEnded(touches, EventTouchesOf(*this, touches));
}

void KavelView::TouchesCancelled(const std::vector<sys::Touch>& touches)
{
    ProcessTouchesCancelled(touches, EventTouchesOf(*this, touches));
}
