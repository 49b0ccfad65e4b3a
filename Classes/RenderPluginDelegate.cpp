/*
 * Ties render plug-ins to the application's life cycle. Once the main display exists,
 * mainDisplayInited keeps the surface and registers one observer for each life-cycle method the
 * object answers. A notification then comes back through a stored member pointer to the matching
 * virtual method. The array delegate takes the same path and passes what it receives on to its
 * elements, asking each one first whether it answers. The answer mask thus decides both which
 * observers exist and which elements are called.
 */
#include "Classes/RenderPluginDelegate.h"

#include "Platform/System/Notifications.h"

const char* const kAppDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const kAppDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kAppWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kAppDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const kAppWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const kAppWillTerminateNotification = "UIApplicationWillTerminateNotification";

RenderPluginDelegate::~RenderPluginDelegate()
{
    // The registered callbacks hold a plain pointer to this object, so they have to be gone before
    // its memory is.
    for (uint64_t observer : m_Observers)
        sys::NotificationCenter::Default().RemoveObserver(observer);
}

void RenderPluginDelegate::mainDisplayInited(KavelDisplaySurfaceBase* surface)
{
    // Each call registers again and adds to m_Observers without dropping earlier entries, so a
    // second call on one object would deliver every notification twice.
    m_MainDisplaySurface = surface;
    RegisterLifeCycleListener(this);
}

void RegisterLifeCycleListener(RenderPluginDelegate* listener)
{
    using Method = void (RenderPluginDelegate::*)(const sys::Notification&);
    struct Entry
    {
        uint32_t method;
        const char* notification;
        Method call;
    };
    // Pairs each life-cycle bit with its notification and handler. The three surface and frame
    // bits have no row because no notification drives them; they are called directly.
    static const Entry kEntries[] = {
        {kDidFinishLaunching, kAppDidFinishLaunchingNotification, &RenderPluginDelegate::didFinishLaunching},
        {kDidBecomeActive, kAppDidBecomeActiveNotification, &RenderPluginDelegate::didBecomeActive},
        {kWillResignActive, kAppWillResignActiveNotification, &RenderPluginDelegate::willResignActive},
        {kDidEnterBackground, kAppDidEnterBackgroundNotification, &RenderPluginDelegate::didEnterBackground},
        {kWillEnterForeground, kAppWillEnterForegroundNotification, &RenderPluginDelegate::willEnterForeground},
        {kWillTerminate, kAppWillTerminateNotification, &RenderPluginDelegate::willTerminate},
    };
    if (listener == nullptr)
        return;
    // The mask is read only here, at registration. A listener whose AnsweredMethods changes later
    // keeps the observers it has.
    for (const Entry& entry : kEntries)
        if (listener->RespondsTo(entry.method))
        {
            // Calling through a pointer to a virtual member still dispatches virtually, so the
            // subclass's override runs although the table names the base class.
            const Method call = entry.call;
            listener->m_Observers.push_back(sys::NotificationCenter::Default().AddObserver(
                entry.notification, [listener, call](const sys::Notification& n) { (listener->*call)(n); }));
        }
}

uint32_t RenderPluginArrayDelegate::AnsweredMethods() const
{
    // The mask is 0x1FE, bits 1 to 8. Testing it against kDidFinishLaunching (1) gives 0, so
    // registration makes five observers for the array and none for launching.
    return kDidBecomeActive | kWillResignActive | kDidEnterBackground | kWillEnterForeground | kWillTerminate |
           kOnBeforeMainDisplaySurfaceRecreate | kOnAfterMainDisplaySurfaceRecreate | kOnFrameResolved;
}

template <typename Call> void RenderPluginArrayDelegate::Forward(uint32_t method, Call call)
{
    // Null elements are allowed and skipped. The mask is asked again on every call, and the list
    // is walked in place, so a delegate must not change the array from inside a forwarded call.
    for (const std::shared_ptr<RenderPluginDelegate>& delegate : m_Delegates)
        if (delegate != nullptr && delegate->RespondsTo(method))
            call(*delegate);
}

void RenderPluginArrayDelegate::mainDisplayInited(KavelDisplaySurfaceBase* surface)
{
    // The base call keeps the surface for mainDisplaySurface() and registers the array itself; it
    // comes before the elements hear of the display.
    RenderPluginDelegate::mainDisplayInited(surface);
    // Required of every delegate, so every element gets it.
    for (const std::shared_ptr<RenderPluginDelegate>& delegate : m_Delegates)
        if (delegate != nullptr)
            delegate->mainDisplayInited(surface);
}

void RenderPluginArrayDelegate::onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // Every delegate gets the same params pointer, so a change made by one is seen by those after
    // it.
    Forward(kOnBeforeMainDisplaySurfaceRecreate,
            [params](RenderPluginDelegate& d) { d.onBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::onAfterMainDisplaySurfaceRecreate()
{
    Forward(kOnAfterMainDisplaySurfaceRecreate, [](RenderPluginDelegate& d) { d.onAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::onFrameResolved()
{
    Forward(kOnFrameResolved, [](RenderPluginDelegate& d) { d.onFrameResolved(); });
}

void RenderPluginArrayDelegate::didBecomeActive(const sys::Notification& n)
{
    Forward(kDidBecomeActive, [&n](RenderPluginDelegate& d) { d.didBecomeActive(n); });
}

void RenderPluginArrayDelegate::willResignActive(const sys::Notification& n)
{
    Forward(kWillResignActive, [&n](RenderPluginDelegate& d) { d.willResignActive(n); });
}

void RenderPluginArrayDelegate::didEnterBackground(const sys::Notification& n)
{
    Forward(kDidEnterBackground, [&n](RenderPluginDelegate& d) { d.didEnterBackground(n); });
}

void RenderPluginArrayDelegate::willEnterForeground(const sys::Notification& n)
{
    Forward(kWillEnterForeground, [&n](RenderPluginDelegate& d) { d.willEnterForeground(n); });
}

void RenderPluginArrayDelegate::willTerminate(const sys::Notification& n)
{
    Forward(kWillTerminate, [&n](RenderPluginDelegate& d) { d.willTerminate(n); });
}
