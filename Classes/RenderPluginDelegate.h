#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct KavelDisplaySurfaceBase;
struct RenderingSurfaceParams;
namespace sys
{
struct Notification;
}

// The system's life-cycle notifications a listener may observe.
extern const char* const kAppDidFinishLaunchingNotification;
extern const char* const kAppDidBecomeActiveNotification;
extern const char* const kAppWillResignActiveNotification;
extern const char* const kAppDidEnterBackgroundNotification;
extern const char* const kAppWillEnterForegroundNotification;
extern const char* const kAppWillTerminateNotification;

// The optional methods of a render delegate, one bit each.
enum RenderPluginMethod : uint32_t
{
    kDidFinishLaunching = 1 << 0,
    kDidBecomeActive = 1 << 1,
    kWillResignActive = 1 << 2,
    kDidEnterBackground = 1 << 3,
    kWillEnterForeground = 1 << 4,
    kWillTerminate = 1 << 5,
    kOnBeforeMainDisplaySurfaceRecreate = 1 << 6,
    kOnAfterMainDisplaySurfaceRecreate = 1 << 7,
    kOnFrameResolved = 1 << 8,
};

// A native rendering plug-in following the main display and the
// application's life cycle. A subclass answers the optional methods it
// lists in AnsweredMethods; only those are ever called on it.
class RenderPluginDelegate
{
public:
    virtual ~RenderPluginDelegate();

    virtual uint32_t AnsweredMethods() const { return 0; }
    bool RespondsTo(uint32_t method) const { return (AnsweredMethods() & method) != 0; }

    // Keeps the surface and starts listening to the life-cycle notifications
    // this object answers.
    virtual void mainDisplayInited(KavelDisplaySurfaceBase* surface);
    virtual void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void onAfterMainDisplaySurfaceRecreate() {}
    virtual void onFrameResolved() {}
    virtual void didFinishLaunching(const sys::Notification&) {}
    virtual void didBecomeActive(const sys::Notification&) {}
    virtual void willResignActive(const sys::Notification&) {}
    virtual void didEnterBackground(const sys::Notification&) {}
    virtual void willEnterForeground(const sys::Notification&) {}
    virtual void willTerminate(const sys::Notification&) {}

    KavelDisplaySurfaceBase* mainDisplaySurface() const { return m_MainDisplaySurface; }

private:
    friend void RegisterLifeCycleListener(RenderPluginDelegate* listener);
    KavelDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
    // The observers registered for this object, removed when it goes.
    std::vector<uint64_t> m_Observers;
};

// Observes the life-cycle notification of every life-cycle method the
// listener answers, from any sender.
void RegisterLifeCycleListener(RenderPluginDelegate* listener);

// Forwards every call to each delegate of its list that answers it, in order.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    // Everything but didFinishLaunching.
    uint32_t AnsweredMethods() const override;
    void mainDisplayInited(KavelDisplaySurfaceBase* surface) override;
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void onAfterMainDisplaySurfaceRecreate() override;
    void onFrameResolved() override;
    void didBecomeActive(const sys::Notification& notification) override;
    void willResignActive(const sys::Notification& notification) override;
    void didEnterBackground(const sys::Notification& notification) override;
    void willEnterForeground(const sys::Notification& notification) override;
    void willTerminate(const sys::Notification& notification) override;

    std::vector<std::shared_ptr<RenderPluginDelegate>>& delegateArray() { return m_Delegates; }
    void setDelegateArray(std::vector<std::shared_ptr<RenderPluginDelegate>> delegates)
    {
        m_Delegates = std::move(delegates);
    }

private:
    template <typename Call> void Forward(uint32_t method, Call call);
    std::vector<std::shared_ptr<RenderPluginDelegate>> m_Delegates;
};
