/*
 * Holds the one shared application, makes its delegate from a registry of class names, and runs
 * the process from start to exit status. ApplicationMain reads the command line, creates the
 * application, queues any scripted events, runs the headless driver, optionally with an SDL window
 * attached, and destroys the application. Delegate classes have to be registered before Create
 * looks their name up.
 */
#include "Platform/System/Application.h"

#include "Platform/System/Bundle.h"
#include "Platform/System/Device.h"
#include "Platform/System/DriverOptions.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/Sandbox.h"
#include "Platform/System/SdlDriver.h"
#include "Platform/System/SystemLog.h"

#include <cstdio>
#include <map>

namespace sys
{
const char* const kLaunchOptionsLocalNotificationKey = "UIApplicationLaunchOptionsLocalNotificationKey";
const char* const kLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";

namespace
{
std::map<std::string, DelegateFactory>& Factories()
{
    static std::map<std::string, DelegateFactory> factories;
    return factories;
}

std::unique_ptr<Application> g_Shared;
} // namespace

void RegisterDelegateClass(const std::string& name, DelegateFactory factory)
{
    // Registering a name again replaces the earlier factory.
    Factories()[name] = factory;
}

std::unique_ptr<ApplicationDelegate> CreateDelegate(const std::string& name)
{
    auto it = Factories().find(name);
    return it == Factories().end() ? nullptr : it->second();
}

Application* Application::Shared()
{
    return g_Shared.get();
}

// A second call destroys the earlier application and its delegate, so pointers taken from Shared()
// before it go stale.
Application* Application::Create(const std::string& delegateClass, std::vector<std::string> arguments)
{
    // The shared application exists while the delegate is made, as it does
    // when the platform creates both.
    g_Shared = std::make_unique<Application>();
    // Set before the delegate is made, so its constructor can already read Shared()->Arguments().
    // Delegate() is still null at that point.
    g_Shared->m_Arguments = std::move(arguments);
    g_Shared->m_Delegate = CreateDelegate(delegateClass);
    if (!g_Shared->m_Delegate)
    {
        g_Shared.reset();
        return nullptr;
    }
    return g_Shared.get();
}

void Application::Destroy()
{
    // reset() clears the pointer before it deletes the object, so Shared() already returns null
    // while the delegate's destructor runs.
    g_Shared.reset();
}

int ApplicationMain(int argc, char** argv, const char* /*principalClass*/, const char* delegateClass)
{
    // Copied before StartFromCommandLine is given argv, so the application keeps the arguments as
    // the process received them.
    std::vector<std::string> arguments(argv, argv + argc);
    DriverOptions options;
    int exitStatus = 0;
    if (!StartFromCommandLine(argc, argv, options, exitStatus))
        return exitStatus;
    HeadlessDriver::InstallVirtualClock();
    Application* application = Application::Create(delegateClass != nullptr ? delegateClass : "", arguments);
    if (application == nullptr)
    {
        SystemLog("Unable to instantiate the application delegate of class \"%s\"", delegateClass);
        return 1;
    }
    HeadlessDriver driver;
    if (!options.eventScript.empty())
    {
        std::vector<DriverEvent> events;
        std::string error;
        if (!LoadDriverEventScript(options.eventScript, events, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            // Destroyed explicitly on this path too. Otherwise the delegate would live on until
            // static destruction, when other globals may already be gone.
            Application::Destroy();
            return 1;
        }
        for (DriverEvent& event : events)
            driver.QueueEvent(std::move(event));
    }
#if KAVEL_SDL2
    const bool windowed = options.window && AttachSdlWindow(driver);
    const int status = driver.Run(*application, options.frames);
    if (windowed)
        DetachSdlWindow();
#else
    if (options.window)
        SystemLog("This build has no window driver (configure with -DKAVEL_SDL2=ON); running headless");
    const int status = driver.Run(*application, options.frames);
#endif
    Application::Destroy();
    return status;
}
} // namespace sys
