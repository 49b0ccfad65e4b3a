#pragma once

#include "Platform/System/Application.h"
#include "Platform/System/View.h"

#include <cstdarg>
#include <cstdint>
#include <functional>

// Process-wide shell flags, all false at start.
extern bool osVersion70Plus, osVersion80Plus, osVersion81Plus, osVersion82Plus, osVersion90Plus, osVersion91Plus;
extern bool renderingInited, engineStarted, pausedBeforeResign, skipPresent, didResignActive, startScheduled;

class KavelAppController;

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
    void (*recreateGLESSurfaceIfNeeded)(KavelAppController& controller) = nullptr;
    void (*queueLocalNotification)(const sys::PlistValue& notification) = nullptr;
    void (*queueRemoteNotification)(const sys::PlistValue& payload) = nullptr;
    void (*resetInputSwitches)() = nullptr;
    void (*stopMotionSensors)() = nullptr;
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
    bool OpenURL(const std::string& url, const std::string& sourceApplication,
                 const sys::PlistValue& annotation) override;
    // 30: portrait, upside down and both landscapes; view controllers narrow it.
    int SupportedInterfaceOrientationsForWindow() const { return 30; }

    void StartKavel();
    // Hooks for subclasses: the end of launch, and the graphics device being ready.
    virtual void PreStartKavel() {}
    virtual void ShouldAttachRenderDelegate() {}

    void CreateDisplayLink();
    // Runs one frame at once, outside the display link.
    void Repaint();

    bool paused() const { return m_Paused; }
    void setPaused(bool paused) { m_Paused = paused; }
    int32_t renderingAPI() const { return m_RenderingAPI; }
    void setRenderingAPI(int32_t api) { m_RenderingAPI = api; }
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
    void removeSnapshotView();

    static std::unique_ptr<sys::ApplicationDelegate> Create();

private:
    class DisplayLinkHolder;
    std::unique_ptr<DisplayLinkHolder> m_DisplayLink;
    bool m_Paused = false;
    int32_t m_RenderingAPI = 0;
    std::function<void()> m_QuitHandler;
    std::unique_ptr<sys::Window> m_Window;
    std::unique_ptr<sys::View> m_KavelView;
    sys::View* m_RootView = nullptr;
    sys::ViewController* m_RootController = nullptr;
    std::unique_ptr<sys::View> m_SnapshotView;
    int64_t m_CurOrientation = 0;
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
// Camera (1) or microphone (2) permission: 0 not determined, 1 authorized,
// 2 anything else. There is no capture-permission service here, which the
// platform answers as authorized; other kinds give 2.
int GetCaptureAuthorizationStatus(int kind);
// Ends the process with status 0, unless the delegate has a quit handler,
// which is called instead.
void ExitApplication();
// The graphics device is ready (called by the engine's start-up).
void AppControllerGfxInited();

// Process entry: prepares the runtime and hands the process to the
// application with "KavelAppController" as its delegate.
int KavelMain(int argc, char** argv);
void InitShell();
// The console hook used when standard output is no regular file.
enum ConsoleKind : int32_t;
bool LogToSystemConsole(ConsoleKind kind, const char* format, va_list args);
