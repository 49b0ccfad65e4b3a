#pragma once

#include "Classes/DisplaySurfaceGLES.h"
#include "Classes/DisplaySurfaceMTL.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class KavelRenderingView;
namespace sys
{
struct Screen;
class Window;
class View;
} // namespace sys

// The window, view and surface that show the engine's image on one screen.
class DisplayConnection
{
public:
    // Keeps the screen; no window, view or surface yet.
    explicit DisplayConnection(sys::Screen* screen);
    // Releases the surface's parts and its context.
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // Keeps window and view; the screen size becomes the view's bounds in
    // pixels.
    void createWithWindow(sys::Window* window, KavelRenderingView* view);
    // Makes the surface record of the selected API on first use.
    void initRendering();
    // Builds or rebuilds the surface parts the parameters and the view's
    // size call for.
    void recreateSurface(const RenderingSurfaceParams& params);
    // For a screen other than the main one (an assertion otherwise): a
    // window with the screen's bounds and a view in it, a rendering view
    // when asked, at the screen's scale; shown at once when asked. Nothing
    // when the connection has a view.
    void createView(bool useForRendering, bool showRightAway = true);
    void shouldShowWindow(bool show);
    // Applied after the next present.
    void requestRenderingResolution(double width, double height);
    void present();

    sys::Screen* screen() const { return m_Screen; }
    sys::Window* window() const { return m_Window; }
    sys::View* view() const { return m_View; }
    // The view as a rendering view; null for a plain view.
    KavelRenderingView* renderingView() const { return m_RenderingView; }
    double screenWidth() const { return m_ScreenWidth; }
    double screenHeight() const { return m_ScreenHeight; }
    double requestedRenderingWidth() const { return m_RequestedWidth; }
    double requestedRenderingHeight() const { return m_RequestedHeight; }
    KavelDisplaySurfaceBase* surface() const;
    // Only under OpenGL ES (an assertion otherwise).
    KavelDisplaySurfaceGLES* surfaceGLES() const;
    // Only under Metal (an assertion otherwise).
    KavelDisplaySurfaceMTL* surfaceMTL() const;

private:
    sys::Screen* m_Screen;
    // The window and view made for a screen other than the main one.
    std::unique_ptr<sys::Window> m_OwnedWindow;
    std::unique_ptr<sys::View> m_OwnedView;
    sys::Window* m_Window = nullptr;
    sys::View* m_View = nullptr;
    KavelRenderingView* m_RenderingView = nullptr;
    double m_ScreenWidth = 0.0;
    double m_ScreenHeight = 0.0;
    std::unique_ptr<KavelDisplaySurfaceGLES> m_Surface;
    std::unique_ptr<KavelDisplaySurfaceMTL> m_SurfaceMTL;
    bool m_NeedRecreateSurface = false;
    double m_RequestedWidth = -1.0;
    double m_RequestedHeight = -1.0;
};

// The registry of screens, each with its display connection; the main
// screen's is the main display.
class DisplayManager
{
public:
    // Creates the instance; a second call is reported and keeps the first.
    static void Initialize();
    // The instance, made on first use.
    static DisplayManager& Instance();
    // Ends the instance (tests and process end).
    static void Destroy();

    DisplayConnection* mainDisplay() const { return m_MainDisplay; }
    uint32_t displayCount() const { return static_cast<uint32_t>(m_Displays.size()); }
    // Null for a screen without a connection.
    DisplayConnection* display(const sys::Screen* screen) const;
    bool displayAvailable(const sys::Screen* screen) const { return display(screen) != nullptr; }
    // The connections that have a surface, in registration order.
    void enumerateDisplaysWithBlock(const std::function<void(DisplayConnection&)>& block) const;
    void registerScreen(sys::Screen* screen);
    void present();
    // Under Metal: every display with a surface fetches (start) or drops
    // (end) its frame's drawable. These and present may run on the render
    // thread while the main thread connects and disconnects screens.
    void startFrameRendering();
    void endFrameRendering();
    // The screens with a connection go to the scripts' display list.
    void updateDisplayListInKavel();
    // A screen the system connected: its connection, without view or surface.
    void screenDidConnect(sys::Screen* screen);
    // A screen the system took away: its connection and surface go, then
    // the scripts hear of the shorter list.
    void screenDidDisconnect(const sys::Screen* screen);

private:
    DisplayManager();
    std::vector<std::pair<const sys::Screen*, std::unique_ptr<DisplayConnection>>> m_Displays;
    DisplayConnection* m_MainDisplay = nullptr;
};

// The screen's native scale (1 when that is not a number).
float GetScreenScale(const sys::Screen& screen);

uint32_t DisplayManagerGetCount();
// Makes the screen's view and surface on first use (at the screen's pixel
// size), then answers the rendering size; 0 x 0 for a screen without a
// connection.
void DisplayManagerGetRenderingSize(const sys::Screen* screen, int32_t& width, int32_t& height);
// The main display's surface (of either API, or the OpenGL ES one) and
// context; null before its surface exists.
KavelDisplaySurfaceBase* MainDisplaySurface();
KavelDisplaySurfaceGLES* MainDisplaySurfaceGLES();
sys::EAGLContext* MainDisplayContextGLES();

// The main display's Metal objects for the Metal device; null before its
// surface exists or under another API.
MTLCommandQueue* KavelGetMainDisplayCommandQueue();
RenderSurface* KavelMainDisplayColorBuffer();
RenderSurface* KavelMainDisplayDepthBuffer();
// The main display makes its surface record (the Metal device asks at its
// construction).
void KavelInitMainDisplayRendering();
// The Metal device's end of frame: every display drops its drawable.
void KavelEndFrameRendering();

// The platform context services of the OpenGL ES device over the main
// display; the device calls them through its GL services.
bool ContextGLESCreate(int32_t esMajorVersion);
sys::EAGLContext* ContextGLESMainContext();
bool ContextGLESAcquire();
void ContextGLESRelease();
void ContextGLESPresentFrame();

// After a main-display rebuild: the device's default framebuffer becomes the
// one the main display renders into, and the screen manager gets its size.
// The device's thread ownership is taken for the call when another thread has it.
void MakeMainDisplayTheBackBuffer();
// The main display's engine buffers become the device's render targets;
// the Metal device asks for it before it reads the screen back.
void SetMainDisplayTargetsMTL();
