#pragma once

#include "Platform/System/PropertyList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sys
{
// Receives the application's life-cycle events, all on the main thread.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool WillFinishLaunching(const PlistValue& /*options*/) { return true; }
    virtual bool DidFinishLaunching(const PlistValue& /*options*/) { return true; }
    virtual void DidBecomeActive() {}
    virtual void WillResignActive() {}
    virtual void DidEnterBackground() {}
    virtual void WillEnterForeground() {}
    virtual void DidReceiveMemoryWarning() {}
    virtual void WillTerminate() {}
    virtual void DidReceiveLocalNotification(const PlistValue& /*notification*/) {}
    // A push payload (a dictionary) that arrived while the application runs.
    virtual void DidReceiveRemoteNotification(const PlistValue& /*payload*/) {}
    // Any argument may be empty/null, meaning "not given".
    virtual bool OpenURL(const std::string& /*url*/, const std::string& /*sourceApplication*/,
                         const PlistValue& /*annotation*/)
    {
        return false;
    }
    // The scene the application shows, for the driver's run summary; empty
    // when there is none.
    virtual std::string LoadedSceneName() const { return std::string(); }
};

// Delegates are created by class name, as the process entry names them.
using DelegateFactory = std::unique_ptr<ApplicationDelegate> (*)();
void RegisterDelegateClass(const std::string& name, DelegateFactory factory);
std::unique_ptr<ApplicationDelegate> CreateDelegate(const std::string& name);

// Keys of the launch options.
extern const char* const kLaunchOptionsLocalNotificationKey;
extern const char* const kLaunchOptionsRemoteNotificationKey;

// The shared application object.
class Application
{
public:
    // Null before ApplicationMain created it.
    static Application* Shared();

    ApplicationDelegate* Delegate() const { return m_Delegate.get(); }
    bool IsIdleTimerDisabled() const { return m_IdleTimerDisabled; }
    void SetIdleTimerDisabled(bool disabled) { m_IdleTimerDisabled = disabled; }
    const std::vector<std::string>& Arguments() const { return m_Arguments; }
    // The interface orientation the status bar is drawn in (UIKit numbering).
    int32_t StatusBarOrientation() const { return m_StatusBarOrientation; }
    void SetStatusBarOrientation(int32_t orientation) { m_StatusBarOrientation = orientation; }
    bool IsStatusBarHidden() const { return m_StatusBarHidden; }
    void SetStatusBarHidden(bool hidden) { m_StatusBarHidden = hidden; }

    // Makes the shared application with a delegate of the named class
    // (tests; ApplicationMain does this itself). Null when the name is unknown.
    static Application* Create(const std::string& delegateClass, std::vector<std::string> arguments);
    static void Destroy();

private:
    std::unique_ptr<ApplicationDelegate> m_Delegate;
    std::vector<std::string> m_Arguments;
    bool m_IdleTimerDisabled = false;
    int32_t m_StatusBarOrientation = 1;
    bool m_StatusBarHidden = false;
};

// Creates the application and its delegate, then hands the process to the
// driver chosen by the stand-in's command-line options. Returns the process
// exit status.
int ApplicationMain(int argc, char** argv, const char* principalClass, const char* delegateClass);
} // namespace sys
