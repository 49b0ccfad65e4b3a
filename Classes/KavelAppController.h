#pragma once

#include "Platform/System/Application.h"
#include "Platform/System/View.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>

// Process-wide shell flags, all false at start.
extern bool osVersion70Plus, osVersion80Plus, osVersion81Plus, osVersion82Plus, osVersion90Plus, osVersion91Plus;
extern bool renderingInited, engineStarted, pausedBeforeResign, startScheduled;
// Written on the main thread and read by the present callback, which runs on
// the render thread when there is one.
extern std::atomic<bool> skipPresent, didResignActive;

class KavelAppController;
class RenderPluginDelegate;
struct KavelFrameStats;
namespace sys
{
class EAGLContext;
class FrameworkBundle;
class DisplayLink;
} // namespace sys

// Shell steps that the view, display, keyboard, notification and sensor code
// install; an empty slot skips its step.
struct KavelShellInterface
{
    void (*selectRenderingAPI)(KavelAppController& controller) = nullptr;
    void (*initializeRenderingViewForAPI)(int32_t api) = nullptr;
    // The main view the engine draws into.
    std::unique_ptr<sys::View> (*createKavelView)(KavelAppController& controller) = nullptr;
    void (*createDisplayManager)(KavelAppController& controller) = nullptr;
    void (*createUI)(KavelAppController& controller) = nullptr;
    void (*createKeyboard)() = nullptr;
    void (*updateDisplayListInKavel)() = nullptr;
    void (*showGameUI)(KavelAppController& controller) = nullptr;
    // A picture of the root view shown while the application is inactive, or null.
    std::unique_ptr<sys::View> (*createSnapshotView)(KavelAppController& controller) = nullptr;
    // Follows the orientation scripts asked for, at every repaint.
    void (*checkOrientationRequest)(KavelAppController& controller) = nullptr;
    void (*recreateGLESSurfaceIfNeeded)(KavelAppController& controller) = nullptr;
    void (*queueLocalNotification)(const sys::PlistValue& notification) = nullptr;
    void (*queueRemoteNotification)(const sys::PlistValue& payload) = nullptr;
    void (*resetInputSwitches)() = nullptr;
    void (*stopMotionSensors)() = nullptr;
    // Presents every display (the display manager's present).
    void (*presentDisplays)() = nullptr;
};
KavelShellInterface& GetKavelShellInterface();

// The application delegate: turns the life-cycle events into calls on the
// engine's entry points.
class KavelAppController : public sys::ApplicationDelegate
{
public:
    KavelAppController();
    ~KavelAppController() override;

    bool WillFinishLaunching(const sys::PlistValue& options) override;
    bool DidFinishLaunching(const sys::PlistValue& options) override;
    void DidBecomeActive() override;
    void WillResignActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;
    void DidReceiveMemoryWarning() override;
    void WillTerminate() override;
    void DidReceiveLocalNotification(const sys::PlistValue& notification) override;
    void DidReceiveRemoteNotification(const sys::PlistValue& payload) override;
    bool OpenURL(const std::string& url, const std::string& sourceApplication,
                 const sys::PlistValue& annotation) override;
    std::string LoadedSceneName() const override;
    // 30: portrait, upside down and both landscapes; view controllers narrow it.
    int SupportedInterfaceOrientationsForWindow() const { return 30; }

    void StartKavel();
    // Hooks for subclasses: the end of launch, and the graphics device being ready.
    virtual void PreStartKavel() {}
    virtual void ShouldAttachRenderDelegate() {}

    // Chooses the rendering API once, at launch, from the build's candidates.
    void SelectRenderingAPI();
    // Makes the display link (one frame per tick) at the target frame rate.
    void CreateDisplayLink();
    // The display link's action: pauses the link around one repaint, which
    // is skipped while the application is inactive.
    void RepaintDisplayLink();
    // The pending shell steps, then one frame unless the player is paused.
    void Repaint();
    // A frame's present, from the back ends; skipped while presents are
    // skipped or the application is inactive.
    void CallbackPresent(const KavelFrameStats* stats);
    // Sets the display link's frame interval from frames per second.
    void CallbackFramerateChange(int32_t framesPerSecond);

    bool paused() const;
    void setPaused(bool paused);
    // 0 before selection (reported through the assertion handler).
    int32_t renderingAPI() const;
    void setRenderingAPI(int32_t api) { m_RenderingAPI = api; }
    bool acceptInputBeforeFrame() const { return m_AcceptInputBeforeFrame; }
    // Null before CreateDisplayLink.
    sys::DisplayLink* displayLink() const;
    const std::function<void()>& quitHandler() const { return m_QuitHandler; }
    void setQuitHandler(std::function<void()> handler) { m_QuitHandler = std::move(handler); }
    // The main window, made at launch with the main screen's bounds. The
    // setter ignores its argument: the window belongs to the controller.
    sys::Window* window() const { return m_Window.get(); }
    void setWindow(sys::Window*) {}
    sys::View* kavelView() const { return m_KavelView.get(); }
    // The main view as installed in the root view controller, and that
    // controller; set by the view code.
    sys::View* rootView() const { return m_RootView; }
    void setRootView(sys::View* view) { m_RootView = view; }
    sys::ViewController* rootViewController() const { return m_RootController; }
    void setRootViewController(sys::ViewController* controller) { m_RootController = controller; }
    // The current interface orientation, UIKit numbering (0 unknown).
    int64_t interfaceOrientation() const { return m_CurOrientation; }
    void setInterfaceOrientation(int64_t orientation) { m_CurOrientation = orientation; }
    // Shown while the application is inactive, or null.
    sys::View* snapshotView() const { return m_SnapshotView.get(); }
    // The render plug-in following the main display, or null; a subclass
    // sets it from ShouldAttachRenderDelegate.
    RenderPluginDelegate* renderDelegate() const { return m_RenderDelegate.get(); }
    void setRenderDelegate(std::shared_ptr<RenderPluginDelegate> delegate) { m_RenderDelegate = std::move(delegate); }
    void removeSnapshotView();

    static std::unique_ptr<sys::ApplicationDelegate> Create();

    // One frame of the player, in the main display's context.
    void RunPlayerFrame();

    // Root view controllers: element 0 autorotates, 1-4 keep one interface
    // orientation each; made on first use and kept.
    sys::ViewController* createAutorotatingKavelViewController();
    // A new fixed-orientation controller; nil for a bad orientation.
    std::unique_ptr<sys::ViewController> createKavelViewControllerForOrientation(int32_t orientation);
    sys::ViewController* createRootViewControllerForOrientation(int32_t orientation);
    sys::ViewController* createRootViewController();
    bool isAutorotatingController(const sys::ViewController* controller) const;
    void willStartWithViewController(sys::ViewController* controller);
    void willTransitionToViewController(sys::ViewController* to, sys::ViewController* from);
    void transitionToViewController(sys::ViewController* controller);
    void updateAppOrientation(int32_t orientation);
    void interfaceWillChangeOrientationTo(int32_t orientation);
    void interfaceDidChangeOrientationFrom(int32_t orientation);
    void orientInterface(int32_t orientation);
    void orientKavel(int32_t orientation) { orientInterface(orientation); }
    // At every repaint: follows a change of the orientation scripts asked for.
    void checkOrientationRequest();
    sys::ViewController* topMostController() const;

private:
    class DisplayLinkHolder;

    std::unique_ptr<DisplayLinkHolder> m_DisplayLink;
    int32_t m_RenderingAPI = 0;
    bool m_AcceptInputBeforeFrame = false;
    bool m_InputPumpDateTaken = false;
    double m_InputPumpDate = 0.0;
    std::function<void()> m_QuitHandler;
    std::unique_ptr<sys::Window> m_Window;
    std::unique_ptr<sys::View> m_KavelView;
    sys::View* m_RootView = nullptr;
    sys::ViewController* m_RootController = nullptr;
    std::unique_ptr<sys::View> m_SnapshotView;
    int64_t m_CurOrientation = 0;
    std::shared_ptr<RenderPluginDelegate> m_RenderDelegate;
    std::unique_ptr<sys::ViewController> m_ViewControllerForOrientation[5];
};

// The running application's delegate, or null.
KavelAppController* GetAppController();

// Shell helpers.
// Posted with the application's delegate as the object.
void PostAppNotification(const char* name, const sys::PlistValue& userInfo);
// Posted with the root view controller as the object, without user info.
void PostViewNotification(const char* name);
sys::ViewController* GetAppRootViewController();
sys::View* GetAppMainView();
// The main view's content orientation; 0 (unknown) without a main view.
int32_t GetAppContentOrientation();
// Camera (1) or microphone (2) permission: 0 not determined, 1 authorized,
// 2 anything else. There is no capture-permission service here, which the
// platform answers as authorized; other kinds give 2.
int GetCaptureAuthorizationStatus(int kind);
// The processor count the device reports: the simulated device's when it
// names one, else the machine's.
int ShellProcessorCount();
// Ends the process with status 0, unless the delegate has a quit handler,
// which is called instead.
void ExitApplication();
// The graphics device is ready (called by the engine's start-up).
void AppControllerGfxInited();
// The application delegate's render delegate, or null.
RenderPluginDelegate* GetAppRenderDelegate();
// The application delegate's RunPlayerFrame; nothing without a delegate.
void RunAppPlayerFrame();
// Shows the engine's view: the main display's buffers are built, the root
// view goes into the window, and one frame runs without being shown before a
// full repaint.
void ShowGameUI(KavelAppController& controller);
// Makes the root view controller and shows the window with the splash screen.
void CreateUI(KavelAppController& controller);
// A picture of the root view as it is on screen, the root view's size, for
// the time the application is inactive (from system 8.0); null before that
// system or without a root view.
std::unique_ptr<sys::View> CreateSnapshotView(KavelAppController& controller);

// The display link's frame interval for a target frame rate: the integer
// part of 60 / rate, at least 1 (1 for rates of 0 or less).
int32_t DisplayLinkFrameInterval(int32_t framesPerSecond);

// Entry points of the back ends into the shell.
void KavelNotifyGfxInited();
void KavelNotifyPresent(const KavelFrameStats* stats);
// What the rendering API selection kept: the context of the last OpenGL ES
// attempt, and the Metal framework bundle and device when Metal was chosen.
sys::EAGLContext* KavelGetSelectedGLESContext();
// Fills the GL services with the main display's context services: the
// device renders into the main display's surface and presents through
// callbackPresent:. Also installs the shell steps of the main view and the
// display manager.
void InstallGLPlatformServices();
// Fills the Metal device's platform slots with the display manager's Metal
// surfaces (main display, drawables per frame, present through the shell).
void InstallMetalPlatformServices();
sys::FrameworkBundle* KavelGetMetalBundle();
void* KavelGetMetalDevice();
// The API the selection tries before the build's list (-kavel-gfx-api);
// kRenderingAPINone for the build's order. Choosing Metal also installs the
// Metal services of the display manager.
void KavelSetFirstRenderingAPI(int32_t api);

// Asks the engine for a screenshot stored as fileName in the Documents folder
// before the player frame that runs at driver frame `frame` or later (the
// -kavel-screenshot option); a frame below 1 asks for none.
void SetCommandLineScreenshot(int64_t frame, const std::string& fileName);

// Process entry: prepares the runtime and hands the process to the
// application with "KavelAppController" as its delegate.
int KavelMain(int argc, char** argv);
void InitShell();
// The console hook used when standard output is no regular file.
enum ConsoleKind : int32_t;
bool LogToSystemConsole(ConsoleKind kind, const char* format, va_list args);
