/*
 * Drives the application from process entry to exit. KavelMain prepares the simulated system and
 * the runtime, then hands over to the application loop, which calls the delegate methods here.
 * Launching sets up the engine without graphics, picks a rendering API and builds the window and
 * views; the engine itself starts from the main run loop after the first activation. From then on
 * the display link ticks Repaint, which runs a player frame unless the engine is paused. Many
 * steps go through the shell interface, a table of function pointers tested for null before use,
 * and a few global flags decide whether frames are run and presented.
 */
#include "Classes/KavelAppController.h"

#include "Classes/DisplayManager.h"
#include "Classes/KavelView.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/ShellOptions.h"
#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/SplashScreen.h"

#include "Platform/System/Bundle.h"
#include "Platform/System/Capture.h"
#include "Platform/System/Device.h"
#include "Platform/System/DisplayLink.h"
#include "Platform/System/DriverOptions.h"
#include "Platform/System/GLESContext.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/MetalFramework.h"
#include "Platform/System/Notifications.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/Sandbox.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/GfxDevice/opengles/DisplayBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/PlatformHelpers.h"

#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

// InitShell sets these from the device's system version before the delegate exists.
// SelectRenderingAPI depends on them: while they are still false it can accept nothing but OpenGL
// ES 2.
bool osVersion70Plus = false, osVersion80Plus = false, osVersion81Plus = false, osVersion82Plus = false,
     osVersion90Plus = false, osVersion91Plus = false;
// Main-thread state of the start and of the pause. startScheduled keeps a second activation,
// arriving before the engine has started, from queueing StartKavel again, which would report an
// assertion failure.
bool renderingInited = false, engineStarted = false, pausedBeforeResign = false, startScheduled = false;
// Atomic because a present may come from a render thread, where CallbackPresent reads both.
// didResignActive also stops the repaints of the display link.
std::atomic<bool> skipPresent{false}, didResignActive{false};

namespace
{
// Stands for the address of the module registration data: registering native
// modules with the script runtime is a step without work here.
const char g_RegisteredModules[1] = {0};

// What the rendering API selection keeps for the back ends; main thread.
std::unique_ptr<sys::EAGLContext> g_SelectedGLESContext;
// The bundle and the device are set together, and only once a device was obtained, so a null
// device means that Metal was not selected.
std::unique_ptr<sys::FrameworkBundle> g_MetalBundle;
void* g_MetalDevice = nullptr;
// The API -kavel-gfx-api asks the selection to try first; none by default.
int32_t g_FirstRenderingAPI = kRenderingAPINone;

// A choice without an API of its own gives none, which leaves the order of trial to
// KavelGetRenderingAPIs alone.
int32_t FirstRenderingAPIOf(sys::GfxApiChoice choice)
{
    switch (choice)
    {
    case sys::GfxApiChoice::kMetal:
        return kRenderingAPIMetal;
    case sys::GfxApiChoice::kGLES3:
        return kRenderingAPIOpenGLES3;
    case sys::GfxApiChoice::kGLES2:
        return kRenderingAPIOpenGLES2;
    default:
        return kRenderingAPINone;
    }
}

// Looks "MTLCreateSystemDefaultDevice" up in the program's own symbols and
// asks it for a device.
void* CreateSystemDefaultMetalDevice()
{
    // A null name opens the program itself, so the function is found at run time without a link
    // dependency; where the symbol is absent the result is a null device and the selection moves
    // on.
    void* program = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL);
    if (program == nullptr)
        return nullptr;
    using CreateDeviceFunction = void* (*)();
    const auto create = reinterpret_cast<CreateDeviceFunction>(dlsym(program, "MTLCreateSystemDefaultDevice"));
    void* device = create != nullptr ? create() : nullptr;
    // This only gives back the handle's reference; the main program itself stays loaded.
    dlclose(program);
    return device;
}

// The present of the default Metal binding; the shell reads no statistics.
void ReportPresentToShell(const GfxDeviceStats&)
{
    // The main display takes a pending screenshot before it shows the
    // frame. The capture belongs to the main thread; a device on a render
    // thread presents there, and the request then stays pending.
    if (IsMainThread() && KavelIsScreenshotPending())
        KavelCaptureScreenshot();
    KavelNotifyPresent(nullptr);
}

// The engine learns the screen's pixel size and orientation when the main
// view lays out; until a view does, the shell reports the main screen once,
// so that a running player never sees a size of 0.
void ReportMainScreenSize()
{
    const sys::Screen& screen = sys::MainScreen();
    // Adding 0.5 before the cast rounds to the nearest pixel: a product of 1079.9998 is reported
    // as 1080, not 1079. Orientations outside 1 to 4, such as 0 or 5, are reported as 1.
    const int orientation = sys::Device::Current().Orientation();
    KavelOrientationChanged(static_cast<int32_t>(screen.width * screen.scale + 0.5),
                            static_cast<int32_t>(screen.height * screen.scale + 0.5),
                            orientation >= 1 && orientation <= 4 ? orientation : 1);
}

// The screenshot the command line asks for: the driver frame before which it
// is requested (-1 once requested or when none is asked for) and the file name.
int64_t g_ScreenshotFrame = -1;
std::string g_ScreenshotName;

// Flushes each line, so that a reader on a pipe sees it at once and the lines before an abrupt end
// are not lost in the buffer.
void PrintLine(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}
} // namespace

// A processor count set for the device wins; 0 or less means that none was set, and the real count
// is used.
int ShellProcessorCount()
{
    const int configured = sys::Device::Current().Settings().processorCount;
    return configured > 0 ? configured : GetProcessorCount();
}

// The table is built on the first call, so it can be filled in without regard to the order of
// static initialization. It is one mutable object for the whole process.
KavelShellInterface& GetKavelShellInterface()
{
    static KavelShellInterface shell;
    return shell;
}

// Ties a display link to its controller. The callback keeps a reference to the controller, which
// is valid because the controller owns the holder and so outlives the link.
class KavelAppController::DisplayLinkHolder
{
public:
    explicit DisplayLinkHolder(KavelAppController& controller)
        : link([&controller] { controller.RepaintDisplayLink(); })
    {
    }

    sys::DisplayLink link;
};

// Both are defaulted here rather than in the class because destroying the owned DisplayLinkHolder
// needs its complete type, which is defined just above.
KavelAppController::KavelAppController() = default;
KavelAppController::~KavelAppController() = default;

std::unique_ptr<sys::ApplicationDelegate> KavelAppController::Create()
{
    return std::make_unique<KavelAppController>();
}

// Gives null both before the application exists and when its delegate is of another type, so
// callers need a single test.
KavelAppController* GetAppController()
{
    sys::Application* application = sys::Application::Shared();
    return application != nullptr ? dynamic_cast<KavelAppController*>(application->Delegate()) : nullptr;
}

bool KavelAppController::WillFinishLaunching(const sys::PlistValue&)
{
    return true;
}

// The steps build on each other: the rendering view is initialized for the API selected before it,
// and the display manager reads the window and the view from the controller. Graphics and the
// first level wait for StartKavel.
bool KavelAppController::DidFinishLaunching(const sys::PlistValue& options)
{
    const KavelShellInterface& shell = GetKavelShellInterface();
    PrintLine("-> applicationDidFinishLaunching()");

    // A notification that launched the application arrives in the options. It goes to the same
    // queue as one that DidReceiveLocalNotification hears of later.
    if (const sys::PlistValue* local = options.Find(sys::kLaunchOptionsLocalNotificationKey))
    {
        if (shell.queueLocalNotification != nullptr)
            shell.queueLocalNotification(*local);
    }
    if (const sys::PlistValue* remote = options.Find(sys::kLaunchOptionsRemoteNotificationKey))
    {
        if (shell.queueRemoteNotification != nullptr)
            shell.queueRemoteNotification(*remote);
    }

    sys::Device& device = sys::Device::Current();
    if (!device.IsGeneratingOrientationNotifications())
        device.BeginGeneratingOrientationNotifications();

    KavelInitApplicationNoGraphics(sys::Bundle::Main().Path().c_str());

    if (shell.selectRenderingAPI != nullptr)
        shell.selectRenderingAPI(*this);
    else
        SelectRenderingAPI();
    if (shell.initializeRenderingViewForAPI != nullptr)
        shell.initializeRenderingViewForAPI(m_RenderingAPI);
    m_Window = std::make_unique<sys::Window>(sys::MainScreenBounds());
    if (shell.createKavelView != nullptr)
        m_KavelView = shell.createKavelView(*this);
    ReportMainScreenSize();
    if (shell.createDisplayManager != nullptr)
        shell.createDisplayManager(*this);
    if (shell.createUI != nullptr)
        shell.createUI(*this);
    PreStartKavel();
    if (shell.createKeyboard != nullptr)
        shell.createKeyboard();
    return true;
}

// Queued once by DidBecomeActive. Graphics come before the first level, and the display link is
// created only after the level is loaded and the game's UI is shown, so no tick reaches an engine
// that is still starting.
void KavelAppController::StartKavel()
{
    const KavelShellInterface& shell = GetKavelShellInterface();
    if (engineStarted)
        sys::ReportAssertionFailure("[KavelAppController startKavel:] called after Kavel has been initialized");

    KavelInitApplicationGraphics();
    if (shell.updateDisplayListInKavel != nullptr)
        shell.updateDisplayListInKavel();
    KavelLoadFirstLevel();
    if (shell.showGameUI != nullptr)
        shell.showGameUI(*this);
    // ShowGameUI has already set this before its first frame; setting it here covers a shell
    // without that entry.
    engineStarted = true;
    CreateDisplayLink();
    KavelSetPlayerFocus(true);
}

bool KavelAppController::paused() const
{
    return KavelIsPaused();
}

void KavelAppController::setPaused(bool paused)
{
    KavelPause(paused);
}

// The assertion also fires after a selection in which no candidate worked, since the API then
// stays at none.
int32_t KavelAppController::renderingAPI() const
{
    if (m_RenderingAPI == kRenderingAPINone)
        sys::ReportAssertionFailure(
            "[KavelAppController renderingAPI] called before [KavelAppController selectRenderingApi]");
    return m_RenderingAPI;
}

// Takes the first candidate that can really be set up: the API asked for, then the built ones in
// their own order without repeating it. With Metal asked for and a built list of GLES3, Metal,
// GLES2, the order of trial is Metal, GLES3, GLES2. If all fail, the API stays at none.
void KavelAppController::SelectRenderingAPI()
{
    if (m_RenderingAPI != kRenderingAPINone)
    {
        sys::ReportAssertionFailure("[KavelAppController selectRenderingApi] called twice");
        return;
    }
    // Four slots are enough: one for the API asked for and up to three from the built list.
    int32_t candidates[4];
    int count = 0;
    if (g_FirstRenderingAPI != kRenderingAPINone)
        candidates[count++] = g_FirstRenderingAPI;
    int32_t built[3];
    const int builtCount = KavelGetRenderingAPIs(3, built);
    for (int i = 0; i < builtCount; ++i)
        if (built[i] != g_FirstRenderingAPI)
            candidates[count++] = built[i];
    int32_t selected = kRenderingAPINone;
    for (int i = 0; i < count && selected == kRenderingAPINone; ++i)
    {
        const int32_t api = candidates[i];
        if (api == kRenderingAPIOpenGLES2 || (api == kRenderingAPIOpenGLES3 && osVersion70Plus))
        {
            // Creating the context is itself the test for support. The context that works is kept
            // for KavelGetSelectedGLESContext; a null one lets the loop try the next candidate.
            g_SelectedGLESContext = sys::EAGLContext::Create(api);
            if (g_SelectedGLESContext != nullptr)
                selected = api;
        }
        else if (api == kRenderingAPIMetal && osVersion80Plus)
        {
            std::unique_ptr<sys::FrameworkBundle> bundle = sys::FrameworkBundle::Load(sys::kMetalFrameworkPath);
            if (bundle == nullptr)
                continue;
            // A bundle without a device is unloaded again.
            void* device = CreateSystemDefaultMetalDevice();
            if (device == nullptr)
                continue;
            g_MetalBundle = std::move(bundle);
            g_MetalDevice = device;
            selected = api;
            // Installed only after Metal has won, so a run on OpenGL ES leaves the Metal services
            // and the createMetalDevice slot untouched.
            InstallMetalPlatformServices();
        }
    }
    m_RenderingAPI = selected;
}

sys::DisplayLink* KavelAppController::displayLink() const
{
    return m_DisplayLink != nullptr ? &m_DisplayLink->link : nullptr;
}

void KavelAppController::CreateDisplayLink()
{
    m_DisplayLink = std::make_unique<DisplayLinkHolder>(*this);
    // Rate changes that came before the link existed could not reach it, so the current target
    // rate is applied as soon as there is one.
    CallbackFramerateChange(KavelGetTargetFrameRate());
}

void KavelAppController::CallbackFramerateChange(int32_t framesPerSecond)
{
    const int32_t interval = DisplayLinkFrameInterval(framesPerSecond);
    // Pending input is handled at the end of a frame only when every tick renders and more than
    // one processor is there; RunPlayerFrame reads this flag.
    m_AcceptInputBeforeFrame = interval == 1 && ShellProcessorCount() > 1;
    if (m_DisplayLink != nullptr)
        m_DisplayLink->link.SetFrameInterval(interval);
}

void KavelAppController::RepaintDisplayLink()
{
    // A long frame must not queue further ticks.
    m_DisplayLink->link.SetPaused(true);
    // While the application is inactive the link goes on ticking but nothing is repainted, so
    // returning to the foreground only has to clear the flag.
    if (!didResignActive)
        Repaint();
    m_DisplayLink->link.SetPaused(false);
}

// Orientation and surface are brought up to date before the frame, so that it is drawn at the
// current size. These steps and the keyboard's run even while the engine is paused; only the
// player frame is left out.
void KavelAppController::Repaint()
{
    const KavelShellInterface& shell = GetKavelShellInterface();
    if (shell.checkOrientationRequest != nullptr)
        shell.checkOrientationRequest(*this);
    if (shell.recreateGLESSurfaceIfNeeded != nullptr)
        shell.recreateGLESSurfaceIfNeeded(*this);
    KavelDeliverKeyboardShow();
    if (!KavelIsPaused())
        RunPlayerFrame();
}

// A frame of 0 or less requests nothing. With 30 given and a player whose first frame comes at
// virtual frame 32, the request is made at 32 and then cleared, so it happens once.
void SetCommandLineScreenshot(int64_t frame, const std::string& fileName)
{
    g_ScreenshotFrame = frame;
    g_ScreenshotName = fileName;
}

// Does not look at the pause itself: Repaint and ShowGameUI test it before they call. Input is
// updated ahead of the player loop so that the loop works with this frame's input.
void KavelAppController::RunPlayerFrame()
{
    // A frame asked for before the player's first frame is taken at that one.
    if (g_ScreenshotFrame > 0 && sys::HeadlessDriver::VirtualFrame() >= g_ScreenshotFrame)
    {
        g_ScreenshotFrame = -1;
        KavelRequestScreenshot(g_ScreenshotName.c_str(), 0);
    }
    // The frame runs in the main display's context, unless a render thread
    // owns the device and with it that context.
    const KavelDisplaySurfaceBase* surface = MainDisplaySurface();
    // Declared at function level so that it lasts to the end of the frame, including the input
    // handled after the player loop.
    std::unique_ptr<ScopedContextGLES> context;
    if (surface != nullptr && IsRealGfxDeviceThreadOwner())
        context = std::make_unique<ScopedContextGLES>(*surface);
    RunCommandLineAutopilot(sys::HeadlessDriver::VirtualFrame());
    KavelUpdateInput();
    KavelPlayerLoop();
    if (!m_InputPumpDateTaken)
    {
        // Taken at the first frame and then kept. Renewing it is not needed, because any moment
        // already past makes the check below a poll.
        m_InputPumpDateTaken = true;
        m_InputPumpDate = sys::RunLoop::Main().Now();
    }
    // Handles the input already pending (the limit lies in the past), without waiting.
    if (m_AcceptInputBeforeFrame && !sys::RunLoop::Main().IsIdleUntil(m_InputPumpDate))
        sys::RunLoop::Main().RunOnce();
}

void KavelAppController::CallbackPresent(const KavelFrameStats*)
{
    if (skipPresent || didResignActive)
        return;
    const KavelShellInterface& shell = GetKavelShellInterface();
    if (shell.presentDisplays != nullptr)
        shell.presentDisplays();
}

// The number of display ticks per frame at 60 ticks a second, rounded down: 30 gives 2, 25 gives
// 2.4 and so 2, 45 gives 1. A rate of 120 gives 0, which is raised to 1. A rate of 0 or less means
// no target, so each tick renders.
int32_t DisplayLinkFrameInterval(int32_t framesPerSecond)
{
    if (framesPerSecond <= 0)
        return 1;
    const int32_t interval = static_cast<int32_t>(60.0f / static_cast<float>(framesPerSecond));
    return interval < 1 ? 1 : interval;
}

void KavelNotifyGfxInited()
{
    AppControllerGfxInited();
}

void KavelNotifyPresent(const KavelFrameStats* stats)
{
    if (KavelAppController* controller = GetAppController())
        controller->CallbackPresent(stats);
}

sys::EAGLContext* KavelGetSelectedGLESContext()
{
    return g_SelectedGLESContext.get();
}

// Fills two tables: the services of the GL back end, and the shell entries for views, displays and
// UI, which launching uses whichever API is selected. It therefore has to run before
// DidFinishLaunching reads them.
void InstallGLPlatformServices()
{
    GLPlatformServices& services = GetGLPlatformServices();
    services.getSelectedRenderingAPI = &KavelSelectedRenderingAPI;
    services.getIOSDeviceGeneration = &GetDeviceGeneration;
    services.createMasterGLContext = &ContextGLESCreate;
    services.makeMainGLContextCurrent = [] { ContextGLESAcquire(); };
    services.clearCurrentGLContext = &ContextGLESRelease;
    services.getCurrentGLContextHandle = []
    {
        const sys::EAGLContext* context = GetCurrentContextGLES();
        return context != nullptr ? reinterpret_cast<uintptr_t>(context->NativeContext()) : uintptr_t(0);
    };
    // Only the main display's context has the display as its framebuffer.
    services.getDisplayFramebuffer = []
    {
        const KavelDisplaySurfaceGLES* surface = MainDisplaySurfaceGLES();
        return surface != nullptr && GetCurrentContextGLES() == surface->context.get()
                   ? RenderingFramebufferGLES(*surface)
                   : 0u;
    };
    services.getDisplaySize = [](int32_t& width, int32_t& height)
    {
        const KavelDisplaySurfaceGLES* surface = MainDisplaySurfaceGLES();
        // The size is reported only while the main display's own context is current and its
        // framebuffer exists; otherwise it is 0 by 0, so code drawing in another context does not
        // take the display's size for its own.
        const bool shown = surface != nullptr && surface->systemFramebuffer != 0 &&
                           GetCurrentContextGLES() == surface->context.get();
        width = shown ? static_cast<int32_t>(surface->targetWidth) : 0;
        height = shown ? static_cast<int32_t>(surface->targetHeight) : 0;
    };
    services.presentGLFrame = &ContextGLESPresentFrame;
    // The context's final-blit record is the back end's; its GL objects go
    // with the device.
    services.releasePlatformBlitProgram = &ReleaseDisplayBlitGLES;
    GetGfxDeviceCreationSlots().createGLESDevice = &CreateGfxDeviceGLES;

    KavelShellInterface& shell = GetKavelShellInterface();
    shell.selectRenderingAPI = [](KavelAppController& controller) { controller.SelectRenderingAPI(); };
    shell.initializeRenderingViewForAPI = &KavelRenderingView::InitializeForAPI;
    shell.createKavelView = [](KavelAppController&) -> std::unique_ptr<sys::View>
    { return KavelView::InitFromMainScreen(); };
    shell.createDisplayManager = [](KavelAppController& controller)
    {
        // The manager has to be initialized before Instance is used. The main display then takes
        // over the window and view that launching has just created.
        DisplayManager::Initialize();
        if (DisplayConnection* main = DisplayManager::Instance().mainDisplay())
            main->createWithWindow(controller.window(), static_cast<KavelView*>(controller.kavelView()));
        // The per-display sizes the cameras read come from the display manager.
        GetKavelEngineInterface().getRenderingSize = [](int index, int32_t& width, int32_t& height)
        {
            // An index without a screen leaves width and height as the caller set them.
            std::deque<sys::Screen>& screens = sys::Screens();
            if (index >= 0 && static_cast<size_t>(index) < screens.size())
                DisplayManagerGetRenderingSize(&screens[index], width, height);
        };
    };
    shell.updateDisplayListInKavel = [] { DisplayManager::Instance().updateDisplayListInKavel(); };
    shell.recreateGLESSurfaceIfNeeded = [](KavelAppController& controller)
    {
        if (KavelView* view = static_cast<KavelView*>(controller.kavelView()))
            view->RecreateGLESSurfaceIfNeeded();
    };
    shell.presentDisplays = [] { DisplayManager::Instance().present(); };
    shell.createUI = &CreateUI;
    shell.checkOrientationRequest = [](KavelAppController& controller) { controller.checkOrientationRequest(); };
    shell.showGameUI = &ShowGameUI;
    shell.createSnapshotView = &CreateSnapshotView;
}

void InstallMetalPlatformServices()
{
    MetalPlatformServices& services = GetMetalPlatformServices();
    // Starts from a fresh table, so that entries not set below hold their defaults and nothing
    // from an earlier installation remains.
    services = MetalPlatformServices();
    services.getMetalBundle = &KavelGetMetalBundle;
    services.getMetalDevice = [] { return static_cast<MTLDevice*>(KavelGetMetalDevice()); };
    services.initMainDisplayRendering = &KavelInitMainDisplayRendering;
    services.getScreenPixelSize = [](uint32_t& width, uint32_t& height)
    {
        // Before there is a main display the size is 0 by 0.
        const DisplayConnection* main = DisplayManager::Instance().mainDisplay();
        width = main != nullptr ? static_cast<uint32_t>(main->screenWidth()) : 0u;
        height = main != nullptr ? static_cast<uint32_t>(main->screenHeight()) : 0u;
    };
    services.getMainDisplayCommandQueue = &KavelGetMainDisplayCommandQueue;
    services.getMainDisplayColorSurface = &KavelMainDisplayColorBuffer;
    services.getMainDisplayDepthSurface = &KavelMainDisplayDepthBuffer;
    services.startFrameRendering = [] { DisplayManager::Instance().startFrameRendering(); };
    services.endFrameRendering = &KavelEndFrameRendering;
    services.setMainDisplayTargets = &SetMainDisplayTargetsMTL;
    services.reportFramePresent = &ReportPresentToShell;
    services.isSystemVersionAtLeast81 = [] { return true; };
    GetGfxDeviceCreationSlots().createMetalDevice = &CreateGfxDeviceMetal;
}

// Counts only when called before SelectRenderingAPI, which reads it while building its candidates;
// KavelMain calls it before the application starts.
void KavelSetFirstRenderingAPI(int32_t api)
{
    g_FirstRenderingAPI = api;
}

sys::FrameworkBundle* KavelGetMetalBundle()
{
    return g_MetalBundle.get();
}

void* KavelGetMetalDevice()
{
    return g_MetalDevice;
}

// Either undoes what WillResignActive did or, on the first activation, queues the engine's start.
// The snapshot is taken away first in both cases.
void KavelAppController::DidBecomeActive()
{
    PrintLine("-> applicationDidBecomeActive()");
    removeSnapshotView();

    if (engineStarted)
    {
        // Ends only the pause that WillResignActive made. A game that was already paused when it
        // lost the foreground stays paused, but still gets its focus back.
        if (KavelIsPaused() && !pausedBeforeResign)
        {
            KavelWillResume();
            KavelPause(false);
        }
        KavelSetPlayerFocus(true);
    }
    else if (!startScheduled)
    {
        startScheduled = true;
        // A delay of 0 does not call StartKavel in place: the activation callback returns first,
        // and the long start then runs from the main run loop.
        sys::RunLoop::Main().PerformAfterDelay([this] { StartKavel(); }, 0.0);
    }
    didResignActive = false;
}

void KavelAppController::WillResignActive()
{
    PrintLine("-> applicationWillResignActive()");
    if (engineStarted)
    {
        KavelSetPlayerFocus(false);
        pausedBeforeResign = KavelIsPaused();
        // Behaviors other than 0 and 1 leave the engine unpaused and without a snapshot, yet the
        // display link still stops repainting because didResignActive is set below.
        const int32_t behavior = KavelGetAppBackgroundBehavior();
        if (!pausedBeforeResign && (behavior == 0 || behavior == 1))
        {
            KavelWillPause();
            // One last frame after the engine was told of the pause. It has to come before
            // KavelPause, or Repaint would skip the frame, and before didResignActive is set, or
            // CallbackPresent would not show it.
            Repaint();
            KavelPause(true);
            // Queued so that it runs after this method has set didResignActive. Run in place, it
            // would find the flag still clear and leave without a snapshot.
            sys::DispatchMainAsync(
                [this]
                {
                    // A quick return to the foreground wins over the snapshot.
                    if (!didResignActive)
                        return;
                    const KavelShellInterface& shell = GetKavelShellInterface();
                    m_SnapshotView = shell.createSnapshotView != nullptr ? shell.createSnapshotView(*this) : nullptr;
                    if (m_SnapshotView != nullptr && m_RootView != nullptr)
                        m_RootView->AddSubview(m_SnapshotView.get());
                });
        }
    }
    didResignActive = true;
}

// Does nothing without a snapshot, as on the first activation. The view leaves its parent before
// it is destroyed, because the parent was given only a plain pointer to it.
void KavelAppController::removeSnapshotView()
{
    if (m_SnapshotView != nullptr)
        m_SnapshotView->RemoveFromSuperview();
    m_SnapshotView.reset();
}

void KavelAppController::DidEnterBackground()
{
    PrintLine("-> applicationDidEnterBackground()");
}

void KavelAppController::WillEnterForeground()
{
    PrintLine("-> applicationWillEnterForeground()");
    const KavelShellInterface& shell = GetKavelShellInterface();
    // Before the engine has started the surface is left alone: AppControllerGfxInited builds it
    // once the device exists.
    if (engineStarted && shell.recreateGLESSurfaceIfNeeded != nullptr)
        shell.recreateGLESSurfaceIfNeeded(*this);
}

void KavelAppController::DidReceiveMemoryWarning()
{
    PrintLine("WARNING -> applicationDidReceiveMemoryWarning()");
}

void KavelAppController::WillTerminate()
{
    PrintLine("-> applicationWillTerminate()");
    KavelCleanup();
    const KavelShellInterface& shell = GetKavelShellInterface();
    if (shell.stopMotionSensors != nullptr)
        shell.stopMotionSensors();
}

// Gives the active scene's path, or an empty string while there is no scene manager or no active
// scene.
std::string KavelAppController::LoadedSceneName() const
{
    const RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    const RuntimeScene* scene = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
    return scene != nullptr ? scene->GetPath() : std::string();
}

// A local notification is posted to the shell's listeners as well as queued; a remote one is only
// queued.
void KavelAppController::DidReceiveLocalNotification(const sys::PlistValue& notification)
{
    PostAppNotification("kKavelDidReceiveLocalNotification", notification);
    const KavelShellInterface& shell = GetKavelShellInterface();
    if (shell.queueLocalNotification != nullptr)
        shell.queueLocalNotification(notification);
}

void KavelAppController::DidReceiveRemoteNotification(const sys::PlistValue& payload)
{
    const KavelShellInterface& shell = GetKavelShellInterface();
    if (shell.queueRemoteNotification != nullptr)
        shell.queueRemoteNotification(payload);
}

// Leaves out empty parts, so a listener has to test whether a key is present. The URL is reported
// as handled whether or not anyone listens.
bool KavelAppController::OpenURL(const std::string& url, const std::string& sourceApplication,
                                 const sys::PlistValue& annotation)
{
    sys::PlistValue info = sys::PlistValue::MakeDictionary();
    if (!url.empty())
        info.DictionaryItems()["url"] = sys::PlistValue::String(url);
    if (!sourceApplication.empty())
        info.DictionaryItems()["sourceApplication"] = sys::PlistValue::String(sourceApplication);
    if (!annotation.IsNull())
        info.DictionaryItems()["annotation"] = annotation;
    PostAppNotification("kKavelOnOpenURL", info);
    return true;
}

void PostAppNotification(const char* name, const sys::PlistValue& userInfo)
{
    sys::NotificationCenter::Default().Post(name, GetAppController(), userInfo);
}

void PostViewNotification(const char* name)
{
    sys::NotificationCenter::Default().Post(name, GetAppRootViewController());
}

// Passes on the null of GetAppController, so it can be called before the application exists.
// GetAppMainView does the same, and GetAppContentOrientation turns a missing view into 0.
sys::ViewController* GetAppRootViewController()
{
    KavelAppController* controller = GetAppController();
    return controller != nullptr ? controller->rootViewController() : nullptr;
}

sys::View* GetAppMainView()
{
    KavelAppController* controller = GetAppController();
    return controller != nullptr ? controller->kavelView() : nullptr;
}

int32_t GetAppContentOrientation()
{
    const sys::View* view = GetAppMainView();
    return view != nullptr ? view->ContentOrientation() : 0;
}

// Kind 1 is video and 2 is audio. The answer is 0 for not yet asked, 1 for authorized and 2 for
// everything else, so kind 3 gives 2. A system that cannot tell the status counts as authorized.
int GetCaptureAuthorizationStatus(int kind)
{
    // Only video and audio capture have a permission to ask about.
    if (kind != 1 && kind != 2)
        return 2;
    if (!sys::CaptureDevice::AnswersAuthorizationStatus())
        return 1;
    const int32_t status = sys::CaptureDevice::AuthorizationStatusForMediaType(
        kind == 1 ? sys::CaptureMediaType::kVideo : sys::CaptureMediaType::kAudio);
    return status == sys::kCaptureAuthorizationNotDetermined ? 0
           : status == sys::kCaptureAuthorizationAuthorized  ? 1
                                                             : 2;
}

void ExitApplication()
{
    // Set before anything else, so that no further frame is repainted or presented while the
    // application goes down.
    didResignActive = true;
    KavelAppController* controller = GetAppController();
    // Without a quit handler the process ends here, with its buffered output written. With one,
    // the ending is left to the handler, and this function can return to its caller.
    if (controller == nullptr || !controller->quitHandler())
    {
        std::fflush(stdout);
        std::exit(ApplicationExitStatus());
    }
    controller->quitHandler()();
}

// Runs once the graphics device exists. The API's own rendering setup comes before the test for a
// controller, so it is done even without an application; the plugin delegate then hears of the
// main display before its buffers are built.
void AppControllerGfxInited()
{
    KavelAppController* controller = GetAppController();
    const int32_t api = KavelSelectedRenderingAPI();
    if (api == kRenderingAPIMetal)
        InitRenderingMTL();
    else if (api == kRenderingAPIOpenGLES2 || api == kRenderingAPIOpenGLES3)
        InitRenderingGLES();
    renderingInited = true;
    if (controller == nullptr)
        return;
    controller->ShouldAttachRenderDelegate();
    if (RenderPluginDelegate* delegate = controller->renderDelegate())
        delegate->mainDisplayInited(MainDisplaySurface());
    // The main display's buffers are built now that the device exists.
    if (KavelView* view = dynamic_cast<KavelView*>(controller->kavelView()))
        view->RecreateGLESSurface();
    // Screenshots are allowed only from here on, after the view has rebuilt the surface they are
    // taken from.
    if (KavelDisplaySurfaceBase* surface = MainDisplaySurface())
        surface->allowScreenshot = 1;
}

RenderPluginDelegate* GetAppRenderDelegate()
{
    const KavelAppController* controller = GetAppController();
    return controller != nullptr ? controller->renderDelegate() : nullptr;
}

void ShowGameUI(KavelAppController& controller)
{
    HideActivityIndicator();
    HideSplashScreen();
    if (KavelView* view = dynamic_cast<KavelView*>(controller.kavelView()))
        view->RecreateGLESSurface();
    // Without a separate root view the game's own view becomes the window's content.
    sys::View* root = controller.rootView() != nullptr ? controller.rootView() : controller.kavelView();
    if (root != nullptr && controller.window() != nullptr)
    {
        controller.window()->AddSubview(root);
        controller.window()->SetRootViewController(controller.rootViewController());
        controller.window()->BringSubviewToFront(root);
    }
    engineStarted = true;
    // The first frame is rendered but not shown; the repaint shows the next.
    skipPresent = true;
    if (!KavelIsPaused())
        controller.RunPlayerFrame();
    skipPresent = false;
    controller.Repaint();
}

void RunAppPlayerFrame()
{
    if (KavelAppController* controller = GetAppController())
        controller->RunPlayerFrame();
}

bool LogToSystemConsole(ConsoleKind, const char* format, va_list args)
{
    sys::SystemLogV(format, args);
    return true;
}

void InitShell()
{
    InstallUncaughtExceptionHandler();

    const std::string& version = sys::Device::Current().SystemVersion();
    // A device at version 8.1 sets the flags for 7.0, 8.0 and 8.1 and leaves those from 8.2 on
    // clear.
    osVersion70Plus = sys::CompareVersions(version, "7.0") >= 0;
    osVersion80Plus = sys::CompareVersions(version, "8.0") >= 0;
    osVersion81Plus = sys::CompareVersions(version, "8.1") >= 0;
    osVersion82Plus = sys::CompareVersions(version, "8.2") >= 0;
    osVersion90Plus = sys::CompareVersions(version, "9.0") >= 0;
    osVersion91Plus = sys::CompareVersions(version, "9.1") >= 0;

    // Output that cannot tell its position (a pipe, a terminal) is not kept
    // anywhere; the system log gets the lines then.
    std::printf("\n");
    // ftell gives -1 on a stream that cannot seek. With output sent to a regular file it gives at
    // least 1 after the line above, and the hook is not installed.
    if (std::ftell(stdout) < 0)
        SetConsoleHook(&LogToSystemConsole);
}

// The order counts: options and version flags are in place before the runtime starts, and the
// delegate class is registered before ApplicationMain, which is given only its name.
int KavelMain(int argc, char** argv)
{
    // The simulated device, sandbox and bundle come first: the shell reads them.
    sys::DriverOptions options;
    int exitStatus = 0;
    // A false result means that the run ends here, with the status that the start has filled in.
    if (!sys::StartFromCommandLine(argc, argv, options, exitStatus))
        return exitStatus;
    ApplyShellOptions(options);
    KavelSetFirstRenderingAPI(FirstRenderingAPIOf(options.gfxApi));
    InitShell();
    KavelInitRuntime(argc, argv);
    sys::SystemLog("-> registered mono modules %p\n", static_cast<const void*>(g_RegisteredModules));
    if (GetKavelShellInterface().resetInputSwitches != nullptr)
        GetKavelShellInterface().resetInputSwitches();
    // With the signal ignored, writing to a closed pipe or socket returns an error to the writer
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    sys::RegisterDelegateClass("KavelAppController", &KavelAppController::Create);
    return sys::ApplicationMain(argc, argv, nullptr, "KavelAppController");
}
