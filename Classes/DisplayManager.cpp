/*
 * Keeps one connection per screen, each with its window, view and either a Metal or an OpenGL ES
 * surface, and carries frame start, present and frame end to them. The single manager is created
 * on demand, fills its list from the known screens and follows connect and disconnect notices.
 * Surfaces come in two steps: initRendering makes the object for the selected API, recreateSurface
 * gives it buffers of the right size. The free functions at the end give the engine the main
 * display's surface, context and buffers. List changes and surface rebuilding take device
 * ownership, because the render thread walks the list.
 */
#include "Classes/DisplayManager.h"

#include "Classes/KavelAppController.h"
#include "Classes/KavelView.h"
#include "Platform/Metal/Metal.h"
#include "Platform/System/Device.h"
#include "Platform/System/EAGLLayer.h"
#include "Platform/System/GLESContext.h"
#include "Platform/System/Notifications.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include <cmath>

namespace
{
std::unique_ptr<DisplayManager>& ManagerSlot()
{
    // Holds the one manager. Notification handlers look it up here on each call instead of keeping
    // a pointer, so they survive Destroy.
    static std::unique_ptr<DisplayManager> manager;
    return manager;
}

// The engine's main context: the one the rendering API selection made.
sys::EAGLContext* g_MainContext = nullptr;

// The connection's surface when it is a Metal one.
KavelDisplaySurfaceMTL* MetalSurfaceOf(const DisplayConnection* connection)
{
    // The API is checked through surface() first, because surfaceMTL() reports an assertion when
    // the connection has an OpenGL ES surface.
    const KavelDisplaySurfaceBase* surface = connection != nullptr ? connection->surface() : nullptr;
    return surface != nullptr && surface->api == kRenderingAPIMetal ? connection->surfaceMTL() : nullptr;
}
} // namespace

float GetScreenScale(const sys::Screen& screen)
{
    // An infinite or NaN scale counts as 1, so it cannot spread into the pixel sizes.
    return std::isfinite(screen.scale) ? static_cast<float>(screen.scale) : 1.0f;
}

DisplayConnection::DisplayConnection(sys::Screen* screen) : m_Screen(screen)
{
    // A first size in pixels, taken from the whole screen: 1024 x 768 points at scale 2 gives 2048
    // x 1536. Attaching a window or building the surface replaces it.
    m_ScreenWidth = screen->width * screen->scale;
    m_ScreenHeight = screen->height * screen->scale;
}

DisplayConnection::~DisplayConnection()
{
    if (m_Surface != nullptr)
    {
        // The OpenGL ES surface has to be torn down explicitly before its memory goes; the Metal
        // one is simply destroyed.
        DestroySurfaceGLES(*m_Surface);
        m_Surface.reset();
    }
    m_SurfaceMTL.reset();
}

// Borrows the window and view; the caller keeps ownership. createView uses it too and puts the
// objects it made into the owning members itself.
void DisplayConnection::createWithWindow(sys::Window* window, KavelRenderingView* view)
{
    m_Window = window;
    m_View = view;
    m_RenderingView = view;
    const sys::Rect& bounds = view->Frame();
    const float scale = static_cast<float>(view->ContentScaleFactor());
    // Points are rounded before scaling, so the result is a whole number of points in pixels:
    // 375.4 points at scale 3 gives 375 × 3 = 1125.
    m_ScreenWidth = std::round(static_cast<float>(bounds.width)) * scale;
    m_ScreenHeight = std::round(static_cast<float>(bounds.height)) * scale;
}

KavelDisplaySurfaceBase* DisplayConnection::surface() const
{
    // At most one of the two surfaces exists, since initRendering makes one only when neither is
    // there.
    if (m_SurfaceMTL != nullptr)
        return m_SurfaceMTL.get();
    return m_Surface.get();
}

KavelDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    // Asking for the wrong kind of surface is reported as a caller's mistake. Without any surface
    // there is no report, just null.
    if (m_SurfaceMTL != nullptr || (m_Surface != nullptr && m_Surface->api == kRenderingAPIMetal))
        sys::ReportAssertionFailure("_surface->api != apiMetal");
    return m_Surface.get();
}

KavelDisplaySurfaceMTL* DisplayConnection::surfaceMTL() const
{
    if (m_Surface != nullptr)
        sys::ReportAssertionFailure("_surface->api == apiMetal");
    return m_SurfaceMTL.get();
}

void DisplayConnection::initRendering()
{
    // Repeated calls keep the existing surface. A connection without a rendering view, such as one
    // made with createView(false), never gets one.
    if (m_Surface != nullptr || m_SurfaceMTL != nullptr || m_RenderingView == nullptr)
        return;
    const int32_t api = KavelSelectedRenderingAPI();
    if (api == kRenderingAPIMetal)
    {
        auto* device = static_cast<MTLDevice*>(KavelGetMetalDevice());
        // Nothing has been created yet at this point, so a later call can try again.
        if (device == nullptr)
            return;
        m_SurfaceMTL = std::make_unique<KavelDisplaySurfaceMTL>();
        // The rendering view's Metal layer; its drawables show in the
        // presented frames.
        m_SurfaceMTL->layer = new CAMetalLayer();
        CAMetalLayer::SetPresentHandler(m_SurfaceMTL->layer, &ShowMetalDrawableInPresentedFrames);
        MTLAssign(&m_SurfaceMTL->device, device);
        m_SurfaceMTL->commandQueue = MTLDevice::newCommandQueue(device);
        m_SurfaceMTL->api = api;
        return;
    }
    if (api != kRenderingAPIOpenGLES2 && api != kRenderingAPIOpenGLES3)
        return;
    m_Surface = std::make_unique<KavelDisplaySurfaceGLES>();
    m_Surface->layer = &m_RenderingView->Layer();
    // Each display's context shares objects with the main one, so ContextGLESCreate must have
    // stored the main context before this runs.
    m_Surface->context = CreateSharedContextGLES(ContextGLESMainContext());
    m_Surface->api = api;
}

void DisplayConnection::recreateSurface(const RenderingSurfaceParams& params)
{
    // A new surface joins the render thread's frames while it waits.
    DeviceOwnershipScope owner;
    // Makes the surface object if this is the first call; with one already there, only its buffers
    // are rebuilt below.
    initRendering();
    const bool metal = m_SurfaceMTL != nullptr;
    // Covers a missing view as well: initRendering then leaves both surfaces null, and the view is
    // not touched below.
    if (!metal && (m_Surface == nullptr || m_Surface->context == nullptr))
        return;
    const sys::EAGLLayer& layer = m_RenderingView->Layer();
    const float scale = GetScreenScale(*m_Screen);
    // The size is taken from the layer again on each rebuild, so a changed layout takes effect
    // here.
    m_ScreenWidth = layer.boundsWidth * scale;
    m_ScreenHeight = layer.boundsHeight * scale;
    // Converting a negative or NaN double to unsigned is undefined, so anything not above zero
    // becomes 0. Fractions are cut: 1125.9 gives 1125.
    const auto pixels = [](double size) { return size > 0.0 ? static_cast<uint32_t>(size) : 0u; };
    if (metal)
        RecreateSurfaceMTL(*m_SurfaceMTL, params, pixels(m_ScreenWidth), pixels(m_ScreenHeight));
    else
        RecreateSurfaceGLES(*m_Surface, params, pixels(m_ScreenWidth), pixels(m_ScreenHeight));
}

void DisplayConnection::createView(bool useForRendering, bool showRightAway)
{
    // The main screen's window and view come from outside through createWithWindow, so making a
    // second pair here is refused.
    if (m_Screen == &sys::MainScreen())
    {
        sys::ReportAssertionFailure("DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    if (m_View != nullptr)
        return;
    // Window and view are laid out in points; the scale enters only with the pixel sizes.
    const sys::Rect bounds{0.0, 0.0, m_Screen->width, m_Screen->height};
    m_OwnedWindow = std::make_unique<sys::Window>(bounds);
    if (useForRendering)
    {
        auto view = std::make_unique<KavelRenderingView>(bounds, GetScreenScale(*m_Screen));
        // The raw pointers are stored before ownership moves. Moving a unique_ptr does not move
        // the view, so they stay valid.
        createWithWindow(m_OwnedWindow.get(), view.get());
        m_OwnedView = std::move(view);
    }
    else
    {
        // A plain view leaves m_RenderingView null, which is what keeps initRendering from making
        // a surface for this display.
        m_OwnedView = std::make_unique<sys::View>(bounds);
        m_Window = m_OwnedWindow.get();
        m_View = m_OwnedView.get();
        m_ScreenWidth = std::round(static_cast<float>(bounds.width)) * GetScreenScale(*m_Screen);
        m_ScreenHeight = std::round(static_cast<float>(bounds.height)) * GetScreenScale(*m_Screen);
    }
    if (showRightAway)
    {
        m_OwnedWindow->AddSubview(m_OwnedView.get());
        m_OwnedWindow->SetHidden(false);
    }
}

void DisplayConnection::shouldShowWindow(bool show)
{
    if (m_Window != nullptr)
        m_Window->SetHidden(!show);
}

// Only notes the wish. The next present carries it out after showing the frame, so the buffers are
// not replaced while the frame is being drawn.
void DisplayConnection::requestRenderingResolution(double width, double height)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_NeedRecreateSurface = true;
}

void DisplayConnection::present()
{
    if (m_SurfaceMTL != nullptr)
    {
        PreparePresentMTL(*m_SurfaceMTL);
        PresentSurfaceMTL(*m_SurfaceMTL);
    }
    else if (m_Surface != nullptr)
    {
        PreparePresentGLES(*m_Surface);
        PresentSurfaceGLES(*m_Surface);
    }
    // This pointer stays good across recreateSurface below, because an existing surface object is
    // kept and only its contents change.
    const KavelDisplaySurfaceBase* current = surface();
    if (current == nullptr || !m_NeedRecreateSurface)
        return;
    // The other settings are copied from the current surface, so a new resolution does not change
    // sampling, colour space, depth or texture cache use.
    RenderingSurfaceParams params;
    params.sampleCount = current->sampleCount;
    params.sRGB = current->sRGB;
    params.disableDepthAndStencil = current->disableDepthAndStencil;
    params.useTextureCache = current->cvTextureCache != nullptr ? 1 : 0;
    params.renderWidth = static_cast<int32_t>(m_RequestedWidth);
    params.renderHeight = static_cast<int32_t>(m_RequestedHeight);
    recreateSurface(params);
    m_NeedRecreateSurface = false;
    // The wish is replaced by the size the surface really has after the rebuild.
    m_RequestedWidth = current->targetWidth;
    m_RequestedHeight = current->targetHeight;
}

DisplayManager::DisplayManager()
{
    // Not yet reachable from the render thread.
    for (sys::Screen& screen : sys::Screens())
        m_Displays.emplace_back(&screen, std::make_unique<DisplayConnection>(&screen));
    // The lookup needs the filled list; it gives null if the main screen is not among the known
    // ones.
    m_MainDisplay = display(&sys::MainScreen());
    // Registered once for the process and never removed: the instance may
    // outlive the notification centre at exit. They reach whichever instance
    // exists.
    static const bool observing = []
    {
        sys::NotificationCenter& center = sys::NotificationCenter::Default();
        center.AddObserver(sys::kScreenDidConnectNotification, [](const sys::Notification& n)
        {
            if (ManagerSlot() != nullptr)
                ManagerSlot()->screenDidConnect(static_cast<sys::Screen*>(const_cast<void*>(n.object)));
        });
        center.AddObserver(sys::kScreenDidDisconnectNotification, [](const sys::Notification& n)
        {
            if (ManagerSlot() != nullptr)
                ManagerSlot()->screenDidDisconnect(static_cast<const sys::Screen*>(n.object));
        });
        return true;
    }();
    (void)observing;
}

void DisplayManager::Initialize()
{
    // Meant to run before anything calls Instance, which would already have created the manager.
    // The existing one is kept.
    if (ManagerSlot() != nullptr)
    {
        sys::ReportAssertionFailure("[DisplayManager Initialize] called after creating handler");
        return;
    }
    ManagerSlot().reset(new DisplayManager());
}

DisplayManager& DisplayManager::Instance()
{
    if (ManagerSlot() == nullptr)
        ManagerSlot().reset(new DisplayManager());
    return *ManagerSlot();
}

void DisplayManager::Destroy()
{
    // Ownership is taken first and held until the connections and their surfaces are gone.
    DeviceOwnershipScope owner;
    ManagerSlot().reset();
}

// The render thread walks the display list in its frame start, present and
// frame end; the list changes only while this thread owns the device, so
// never under a walk.
void DisplayManager::registerScreen(sys::Screen* screen)
{
    for (auto& entry : m_Displays)
        if (entry.first == screen)
        {
            // A screen connecting again gets a fresh connection: no camera may
            // keep the old one's buffers, and the main display follows it.
            if (const KavelDisplaySurfaceBase* surface = entry.second->surface())
                DetachCamerasFromDisplayBuffers(surface->engineColorBuffer, surface->engineDepthBuffer);
            DeviceOwnershipScope owner;
            // Compared before the replacement, because afterwards the old connection is destroyed
            // and m_MainDisplay would point to freed memory.
            const bool main = entry.second.get() == m_MainDisplay;
            entry.second = std::make_unique<DisplayConnection>(screen);
            if (main)
                m_MainDisplay = entry.second.get();
            return;
        }
    DeviceOwnershipScope owner;
    m_Displays.emplace_back(screen, std::make_unique<DisplayConnection>(screen));
}

// Compares screen addresses, not contents, and gives null for a screen that is not in the list.
DisplayConnection* DisplayManager::display(const sys::Screen* screen) const
{
    for (const auto& entry : m_Displays)
        if (entry.first == screen)
            return entry.second.get();
    return nullptr;
}

// Skips connections without a surface, so the block may use surface() without a null check.
void DisplayManager::enumerateDisplaysWithBlock(const std::function<void(DisplayConnection&)>& block) const
{
    for (const auto& entry : m_Displays)
        if (entry.second->surface() != nullptr)
            block(*entry.second);
}

void DisplayManager::present()
{
    enumerateDisplaysWithBlock([](DisplayConnection& connection) { connection.present(); });
}

void DisplayManager::startFrameRendering()
{
    // Only Metal surfaces have work at frame start and end; OpenGL ES displays are passed over
    // here and take part in present alone.
    for (const auto& entry : m_Displays)
        if (KavelDisplaySurfaceMTL* surface = MetalSurfaceOf(entry.second.get()))
            BeginDisplayFrameMTL(*surface);
}

void DisplayManager::endFrameRendering()
{
    for (const auto& entry : m_Displays)
        if (KavelDisplaySurfaceMTL* surface = MetalSurfaceOf(entry.second.get()))
            EndDisplayFrameMTL(*surface);
}

void DisplayManager::updateDisplayListInKavel()
{
    ReportDisplayListToScripts(this);
}

void DisplayManager::screenDidConnect(sys::Screen* screen)
{
    // The list is changed before it is reported, so scripts see the new screen.
    registerScreen(screen);
    updateDisplayListInKavel();
}

void DisplayManager::screenDidDisconnect(const sys::Screen* screen)
{
    for (auto it = m_Displays.begin(); it != m_Displays.end(); ++it)
        if (it->first == screen)
        {
            // No camera may keep the buffers that go with the connection.
            if (const KavelDisplaySurfaceBase* surface = it->second->surface())
                DetachCamerasFromDisplayBuffers(surface->engineColorBuffer, surface->engineDepthBuffer);
            DeviceOwnershipScope owner;
            // Cleared before the erase destroys the connection. Until another main display is set,
            // the main display functions below give null or do nothing.
            if (it->second.get() == m_MainDisplay)
                m_MainDisplay = nullptr;
            // Erasing invalidates the iterator, so the loop has to end right after it.
            m_Displays.erase(it);
            break;
        }
    updateDisplayListInKavel();
}

void DisplayManagerGetRenderingSize(const sys::Screen* screen, int32_t& width, int32_t& height)
{
    // The size stays 0 x 0 when the screen is unknown or no surface can be made.
    width = height = 0;
    DisplayConnection* connection = DisplayManager::Instance().display(screen);
    if (connection == nullptr)
        return;
    // Asking for the size of a secondary display is enough to give it a window, a view and then a
    // surface, but the window is not shown yet.
    if (connection->view() == nullptr)
        connection->createView(true);
    if (KavelSelectedRenderingAPI() == kRenderingAPIMetal)
    {
        const KavelDisplaySurfaceMTL* metal = connection->surfaceMTL();
        // A colour format of 0 marks a surface object that has no buffers yet. One already built
        // is only read, so asking again does not rebuild it.
        if (metal == nullptr || metal->colorFormat == 0)
        {
            RenderingSurfaceParams params{
                0, -1, -1, KavelWantsSRGBBuffers() ? 1 : 0, KavelDisableDepthAndStencil() ? 1 : 0, 0};
            connection->recreateSurface(params);
            // Fetched again, because recreateSurface may just have created the object where the
            // pointer was null.
            metal = connection->surfaceMTL();
        }
        if (metal != nullptr)
        {
            width = static_cast<int32_t>(metal->targetWidth);
            height = static_cast<int32_t>(metal->targetHeight);
        }
        return;
    }
    const KavelDisplaySurfaceGLES* surface = connection->surfaceGLES();
    // The OpenGL ES counterpart: framebuffer 0 means the buffers have not been built.
    if (surface == nullptr || surface->systemFramebuffer == 0)
    {
        RenderingSurfaceParams params{0, -1, -1, KavelWantsSRGBBuffers() ? 1 : 0,
                                      KavelDisableDepthAndStencil() ? 1 : 0, 0};
        connection->recreateSurface(params);
        // The engine goes on in the main display's context.
        if (sys::EAGLContext* main = MainDisplayContextGLES())
            SetCurrentContextGLES(main);
        surface = connection->surfaceGLES();
    }
    if (surface != nullptr)
    {
        width = static_cast<int32_t>(surface->targetWidth);
        height = static_cast<int32_t>(surface->targetHeight);
    }
}

uint32_t DisplayManagerGetCount()
{
    return DisplayManager::Instance().displayCount();
}

KavelDisplaySurfaceBase* MainDisplaySurface()
{
    // Instance creates the manager if needed, so these functions can be called before Initialize;
    // the main display itself may still be missing.
    const DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    return main != nullptr ? main->surface() : nullptr;
}

KavelDisplaySurfaceGLES* MainDisplaySurfaceGLES()
{
    const DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    return main != nullptr ? main->surfaceGLES() : nullptr;
}

sys::EAGLContext* MainDisplayContextGLES()
{
    // For use under OpenGL ES only: with a Metal main display the surface lookup reports an
    // assertion.
    const KavelDisplaySurfaceGLES* surface = MainDisplaySurfaceGLES();
    return surface != nullptr ? surface->context.get() : nullptr;
}

bool ContextGLESCreate(int32_t)
{
    // Stored before the main display is set up, because initRendering creates the display's
    // context as a sharer of this one.
    g_MainContext = KavelGetSelectedGLESContext();
    if (g_MainContext == nullptr)
        return false;
    KavelInitMainDisplayRendering();
    sys::EAGLContext* context = MainDisplayContextGLES();
    // The context made current is the main display's own, not the selected one it shares with.
    // Without a surface or context the result is false.
    return context != nullptr && context->MakeCurrent();
}

sys::EAGLContext* ContextGLESMainContext()
{
    return g_MainContext;
}

bool ContextGLESAcquire()
{
    SetCurrentContextGLES(MainDisplayContextGLES());
    return true;
}

void ContextGLESRelease()
{
    // Leaves the calling thread without a current context, so another thread can take the
    // display's context with ContextGLESAcquire.
    SetCurrentContextGLES(nullptr);
}

void ContextGLESPresentFrame()
{
    KavelNotifyPresent(nullptr);
}

namespace
{
KavelDisplaySurfaceMTL* MainDisplaySurfaceMTL()
{
    // Goes through MetalSurfaceOf, so under OpenGL ES the answer is null and no assertion is
    // reported.
    return MetalSurfaceOf(DisplayManager::Instance().mainDisplay());
}
} // namespace

MTLCommandQueue* KavelGetMainDisplayCommandQueue()
{
    // The queue belongs to the surface and exists from initRendering on, before any buffers are
    // built.
    const KavelDisplaySurfaceMTL* surface = MainDisplaySurfaceMTL();
    return surface != nullptr ? surface->commandQueue : nullptr;
}

RenderSurface* KavelMainDisplayColorBuffer()
{
    const KavelDisplaySurfaceBase* surface = MainDisplaySurface();
    // Null until the main display has a surface. The engine's buffer is read anew on each call, so
    // a rebuilt surface is picked up.
    return surface != nullptr ? AsEngineSurface(surface->engineColorBuffer) : nullptr;
}

RenderSurface* KavelMainDisplayDepthBuffer()
{
    const KavelDisplaySurfaceBase* surface = MainDisplaySurface();
    return surface != nullptr ? AsEngineSurface(surface->engineDepthBuffer) : nullptr;
}

void KavelInitMainDisplayRendering()
{
    // Only makes the surface object; its buffers wait for recreateSurface.
    if (DisplayConnection* main = DisplayManager::Instance().mainDisplay())
        main->initRendering();
}

void KavelEndFrameRendering()
{
    DisplayManager::Instance().endFrameRendering();
}

void MakeMainDisplayTheBackBuffer()
{
    const KavelDisplaySurfaceBase* surface = MainDisplaySurface();
    if (surface == nullptr)
        return;
    KavelSetBackBuffers(surface->engineColorBuffer, surface->engineDepthBuffer);
    // Without a graphics device nothing was wrapped; the screen manager
    // still hears the size.
    if (surface->engineColorBuffer == nullptr)
        SetScreenSize(static_cast<int32_t>(surface->targetWidth), static_cast<int32_t>(surface->targetHeight));
}

void SetMainDisplayTargetsMTL()
{
    // Reads the buffers at the moment of the call, so it has to be called again after the surface
    // is rebuilt. Without a main surface the current targets stay.
    if (const KavelDisplaySurfaceBase* surface = MainDisplaySurface())
        SetRenderTargetsToBuffers(surface->engineColorBuffer, surface->engineDepthBuffer);
}
