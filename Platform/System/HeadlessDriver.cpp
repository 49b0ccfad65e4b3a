#include "Platform/System/HeadlessDriver.h"

#include "Platform/System/Application.h"
#include "Platform/System/DisplayLink.h"
#include "Platform/System/RunLoop.h"

#include <atomic>

namespace sys
{
namespace
{
std::atomic<int64_t> g_VirtualFrames{0};
std::atomic<bool> g_QuitRequested{false};
std::atomic<int> g_QuitStatus{0};
} // namespace

double HeadlessDriver::VirtualNow()
{
    return static_cast<double>(g_VirtualFrames.load()) * kFrameSeconds;
}

void HeadlessDriver::InstallVirtualClock()
{
    g_VirtualFrames = 0;
    RunLoop::Main().SetTimeSource(&HeadlessDriver::VirtualNow);
}

void HeadlessDriver::RequestQuit(int status)
{
    g_QuitStatus = status;
    g_QuitRequested = true;
}

void HeadlessDriver::Deliver(Application& application, const DriverEvent& event)
{
    ApplicationDelegate* delegate = application.Delegate();
    switch (event.kind)
    {
    case DriverEventKind::BecomeActive:
        delegate->DidBecomeActive();
        break;
    case DriverEventKind::ResignActive:
        delegate->WillResignActive();
        break;
    case DriverEventKind::EnterBackground:
        delegate->DidEnterBackground();
        break;
    case DriverEventKind::EnterForeground:
        delegate->WillEnterForeground();
        break;
    case DriverEventKind::MemoryWarning:
        delegate->DidReceiveMemoryWarning();
        break;
    case DriverEventKind::OpenURL:
        delegate->OpenURL(event.url, event.sourceApplication, event.payload);
        break;
    case DriverEventKind::LocalNotification:
        delegate->DidReceiveLocalNotification(event.payload);
        break;
    case DriverEventKind::Quit:
        RequestQuit(0);
        break;
    }
}

void HeadlessDriver::Step(Application* application)
{
    ++m_Frame;
    ++g_VirtualFrames;
    RunLoop::Main().RunOnce();
    DisplayLink::FireAll();
    if (application == nullptr)
        return;
    for (size_t i = 0; i < m_Events.size();)
    {
        if (m_Events[i].frame <= m_Frame)
        {
            const DriverEvent event = m_Events[i];
            m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(i));
            Deliver(*application, event);
        }
        else
            ++i;
    }
}

int HeadlessDriver::Run(Application& application, int frames, const PlistValue& launchOptions)
{
    g_QuitRequested = false;
    g_QuitStatus = 0;
    ApplicationDelegate* delegate = application.Delegate();
    delegate->WillFinishLaunching(launchOptions);
    delegate->DidFinishLaunching(launchOptions);
    delegate->DidBecomeActive();
    while (!g_QuitRequested && (frames < 0 || m_Frame < frames))
        Step(&application);
    if (!g_QuitRequested)
    {
        delegate->WillResignActive();
        delegate->DidEnterBackground();
        delegate->WillTerminate();
    }
    return g_QuitStatus;
}
} // namespace sys
