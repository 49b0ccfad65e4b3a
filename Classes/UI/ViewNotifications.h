#pragma once

#include <cstdint>
#include <vector>

namespace sys
{
struct Notification;
}

// An object that follows the root view controller's notifications. It says
// which ones it answers; only those are observed.
class KavelViewControllerListener
{
public:
    enum : uint32_t
    {
        kAnswersViewDidLayoutSubviews = 1u << 0,
        kAnswersViewDidDisappear = 1u << 1,
        kAnswersViewWillDisappear = 1u << 2,
        kAnswersViewDidAppear = 1u << 3,
        kAnswersViewWillAppear = 1u << 4,
        kAnswersInterfaceWillChangeOrientation = 1u << 5,
        kAnswersInterfaceDidChangeOrientation = 1u << 6,
    };

    KavelViewControllerListener() = default;
    KavelViewControllerListener(const KavelViewControllerListener&) = delete;
    KavelViewControllerListener& operator=(const KavelViewControllerListener&) = delete;
    // A listener that goes away is no longer called.
    virtual ~KavelViewControllerListener();

    virtual uint32_t AnsweredViewNotifications() const = 0;
    virtual void viewDidLayoutSubviews(const sys::Notification&) {}
    virtual void viewDidDisappear(const sys::Notification&) {}
    virtual void viewWillDisappear(const sys::Notification&) {}
    virtual void viewDidAppear(const sys::Notification&) {}
    virtual void viewWillAppear(const sys::Notification&) {}
    virtual void interfaceWillChangeOrientation(const sys::Notification&) {}
    virtual void interfaceDidChangeOrientation(const sys::Notification&) {}

private:
    friend void AddViewNotificationObservers(KavelViewControllerListener* listener);
    friend void RemoveViewNotificationObservers(KavelViewControllerListener* listener);
    std::vector<uint64_t> m_ViewObservers;
};

// Observes, from any sender, the view notifications the listener answers.
void AddViewNotificationObservers(KavelViewControllerListener* listener);
// Drops all of the listener's view-notification registrations.
void RemoveViewNotificationObservers(KavelViewControllerListener* listener);
