#pragma once

#include "Platform/System/Application.h"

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
    void (*createKavelView)(KavelAppController& controller) = nullptr;
    void (*createDisplayManager)(KavelAppController& controller) = nullptr;
    void (*createUI)(KavelAppController& controller) = nullptr;
    void (*createKeyboard)() = nullptr;
    void (*updateDisplayListInKavel)() = nullptr;
    void (*showGameUI)(KavelAppController& controller) = nullptr;
    void (*createSnapshotView)(KavelAppController& controller) = nullptr;
    void (*removeSnapshotView)(KavelAppController& controller) = nullptr;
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
    // Set by the snapshot step while the application is inactive.
    bool hasSnapshotView() const { return m_HasSnapshotView; }
    void setHasSnapshotView(bool has) { m_HasSnapshotView = has; }

    static std::unique_ptr<sys::ApplicationDelegate> Create();

private:
    class DisplayLinkHolder;
    std::unique_ptr<DisplayLinkHolder> m_DisplayLink;
    bool m_Paused = false;
    int32_t m_RenderingAPI = 0;
    bool m_HasSnapshotView = false;
    std::function<void()> m_QuitHandler;
};

// The running application's delegate, or null.
KavelAppController* GetAppController();

// Shell helpers.
void PostAppNotification(const char* name, const sys::PlistValue& userInfo);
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
