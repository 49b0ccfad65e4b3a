#include "Classes/DisplayManager.h"

#include "Classes/KavelAppController.h"
#include "Classes/KavelView.h"
#include "Platform/System/Device.h"
#include "Platform/System/EAGLLayer.h"
#include "Platform/System/GLESContext.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLContextRegistry.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include <cmath>

namespace
{
std::unique_ptr<DisplayManager>& ManagerSlot()
{
    static std::unique_ptr<DisplayManager> manager;
    return manager;
}

// The engine's main context: the one the rendering API selection made.
sys::EAGLContext* g_MainContext = nullptr;
} // namespace

float GetScreenScale(const sys::Screen& screen)
{
    return std::isfinite(screen.scale) ? static_cast<float>(screen.scale) : 1.0f;
}

DisplayConnection::DisplayConnection(sys::Screen* screen) : m_Screen(screen)
{
    m_ScreenWidth = screen->width * screen->scale;
    m_ScreenHeight = screen->height * screen->scale;
}

DisplayConnection::~DisplayConnection()
{
    if (m_Surface != nullptr)
    {
        DestroySurfaceGLES(*m_Surface);
        m_Surface.reset();
    }
}

void DisplayConnection::createWithWindow(sys::Window* window, KavelRenderingView* view)
{
    m_Window = window;
    m_View = view;
    const sys::Rect& bounds = view->Frame();
    const float scale = static_cast<float>(view->ContentScaleFactor());
    m_ScreenWidth = std::round(static_cast<float>(bounds.width)) * scale;
    m_ScreenHeight = std::round(static_cast<float>(bounds.height)) * scale;
}

KavelDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    if (m_Surface != nullptr && m_Surface->api == kRenderingAPIMetal)
        sys::ReportAssertionFailure("_surface->api != apiMetal");
    return m_Surface.get();
}

void DisplayConnection::initRendering()
{
    if (m_Surface != nullptr || m_View == nullptr)
        return;
    const int32_t api = KavelSelectedRenderingAPI();
    // The Metal surface is made by the Metal display code.
    if (api != kRenderingAPIOpenGLES2 && api != kRenderingAPIOpenGLES3)
        return;
    m_Surface = std::make_unique<KavelDisplaySurfaceGLES>();
    m_Surface->layer = &m_View->Layer();
    m_Surface->context = CreateSharedContextGLES(ContextGLESMainContext());
    m_Surface->api = api;
}

void DisplayConnection::recreateSurface(const RenderingSurfaceParams& params)
{
    initRendering();
    if (m_Surface == nullptr || m_Surface->context == nullptr)
        return;
    const sys::EAGLLayer& layer = m_View->Layer();
    const float scale = GetScreenScale(*m_Screen);
    m_ScreenWidth = layer.boundsWidth * scale;
    m_ScreenHeight = layer.boundsHeight * scale;
    const auto pixels = [](double size) { return size > 0.0 ? static_cast<uint32_t>(size) : 0u; };
    RecreateSurfaceGLES(*m_Surface, params, pixels(m_ScreenWidth), pixels(m_ScreenHeight));
}

void DisplayConnection::requestRenderingResolution(double width, double height)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_NeedRecreateSurface = true;
}

void DisplayConnection::present()
{
    if (m_Surface == nullptr)
        return;
    PreparePresentGLES(*m_Surface);
    PresentSurfaceGLES(*m_Surface);
    if (!m_NeedRecreateSurface)
        return;
    RenderingSurfaceParams params;
    params.sampleCount = m_Surface->sampleCount;
    params.sRGB = m_Surface->sRGB;
    params.disableDepthAndStencil = m_Surface->disableDepthAndStencil;
    params.useTextureCache = m_Surface->cvTextureCache != nullptr ? 1 : 0;
    params.renderWidth = static_cast<int32_t>(m_RequestedWidth);
    params.renderHeight = static_cast<int32_t>(m_RequestedHeight);
    recreateSurface(params);
    m_NeedRecreateSurface = false;
    m_RequestedWidth = m_Surface->targetWidth;
    m_RequestedHeight = m_Surface->targetHeight;
}

DisplayManager::DisplayManager()
{
    for (sys::Screen& screen : sys::Screens())
        registerScreen(&screen);
    m_MainDisplay = display(&sys::MainScreen());
}

void DisplayManager::Initialize()
{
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
    ManagerSlot().reset();
}

void DisplayManager::registerScreen(sys::Screen* screen)
{
    for (auto& entry : m_Displays)
        if (entry.first == screen)
        {
            entry.second = std::make_unique<DisplayConnection>(screen);
            return;
        }
    m_Displays.emplace_back(screen, std::make_unique<DisplayConnection>(screen));
}

DisplayConnection* DisplayManager::display(const sys::Screen* screen) const
{
    for (const auto& entry : m_Displays)
        if (entry.first == screen)
            return entry.second.get();
    return nullptr;
}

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

uint32_t DisplayManagerGetCount()
{
    return DisplayManager::Instance().displayCount();
}

sys::EAGLContext* MainDisplayContextGLES()
{
    const DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    const KavelDisplaySurfaceGLES* surface = main != nullptr ? main->surfaceGLES() : nullptr;
    return surface != nullptr ? surface->context.get() : nullptr;
}

bool ContextGLESCreate(int32_t)
{
    g_MainContext = KavelGetSelectedGLESContext();
    if (g_MainContext == nullptr)
        return false;
    if (DisplayConnection* main = DisplayManager::Instance().mainDisplay())
        main->initRendering();
    sys::EAGLContext* context = MainDisplayContextGLES();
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
    SetCurrentContextGLES(nullptr);
}

void ContextGLESPresentFrame()
{
    KavelNotifyPresent(nullptr);
}

void MakeMainDisplayTheBackBuffer()
{
    const DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    KavelDisplaySurfaceGLES* surface = main != nullptr ? main->surfaceGLES() : nullptr;
    if (surface == nullptr)
        return;
    if (GfxDeviceGLES* device = GetGLESDevice())
    {
        const bool owner = IsRealGfxDeviceThreadOwner();
        if (!owner)
            device->AcquireThreadOwnership();
        device->GetFramebuffers().SetDefaultFramebuffer(RenderingFramebufferGLES(*surface));
        device->SetActiveContext(reinterpret_cast<void*>(GLContextRegistry::kMainContext));
        if (!owner)
            device->ReleaseThreadOwnership();
    }
    SetScreenSize(static_cast<int32_t>(surface->targetWidth), static_cast<int32_t>(surface->targetHeight));
}
