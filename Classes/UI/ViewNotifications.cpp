/*
 * Connects a listener's virtual methods to named notifications through one table of bit, name and
 * handler. Adding walks the table, registers the rows whose bit the listener answers and stores
 * the returned ids in the listener; removing hands those ids back.
 */
#include "Classes/UI/ViewNotifications.h"

#include "Platform/System/Notifications.h"

namespace
{
using Handler = void (KavelViewControllerListener::*)(const sys::Notification&);
struct Entry
{
    uint32_t bit;
    const char* name;
    Handler handler;
};
// A new notification needs a bit, a virtual method and a row here; without the row its bit is
// ignored.
const Entry kEntries[] = {
    {KavelViewControllerListener::kAnswersViewDidLayoutSubviews, "kKavelViewDidLayoutSubviews",
     &KavelViewControllerListener::viewDidLayoutSubviews},
    {KavelViewControllerListener::kAnswersViewDidDisappear, "kKavelViewDidDisappear",
     &KavelViewControllerListener::viewDidDisappear},
    {KavelViewControllerListener::kAnswersViewWillDisappear, "kKavelViewWillDisappear",
     &KavelViewControllerListener::viewWillDisappear},
    {KavelViewControllerListener::kAnswersViewDidAppear, "kKavelViewDidAppear",
     &KavelViewControllerListener::viewDidAppear},
    {KavelViewControllerListener::kAnswersViewWillAppear, "kKavelViewWillAppear",
     &KavelViewControllerListener::viewWillAppear},
    {KavelViewControllerListener::kAnswersInterfaceWillChangeOrientation, "kKavelInterfaceWillChangeOrientation",
     &KavelViewControllerListener::interfaceWillChangeOrientation},
    {KavelViewControllerListener::kAnswersInterfaceDidChangeOrientation, "kKavelInterfaceDidChangeOrientation",
     &KavelViewControllerListener::interfaceDidChangeOrientation},
};
} // namespace

// The callbacks hold a raw listener pointer, so they must be gone before the object is.
KavelViewControllerListener::~KavelViewControllerListener()
{
    RemoveViewNotificationObservers(this);
}

// The mask is read once, at registration. A mask of 18 (2 + 16) matches the viewDidDisappear and
// viewWillAppear rows and stores two ids.
void AddViewNotificationObservers(KavelViewControllerListener* listener)
{
    if (listener == nullptr)
        return;
    const uint32_t answered = listener->AnsweredViewNotifications();
    sys::NotificationCenter& center = sys::NotificationCenter::Default();
    for (const Entry& entry : kEntries)
    {
        if ((answered & entry.bit) == 0)
            continue;
        // Calling through the member pointer is still a virtual call, so the derived class's
        // override runs.
        const Handler handler = entry.handler;
        listener->m_ViewObservers.push_back(center.AddObserver(
            entry.name, [listener, handler](const sys::Notification& n) { (listener->*handler)(n); }));
    }
}

void RemoveViewNotificationObservers(KavelViewControllerListener* listener)
{
    if (listener == nullptr)
        return;
    sys::NotificationCenter& center = sys::NotificationCenter::Default();
    for (uint64_t id : listener->m_ViewObservers)
        center.RemoveObserver(id);
    // Emptied so that a second removal, such as the destructor's, finds nothing to do.
    listener->m_ViewObservers.clear();
}
