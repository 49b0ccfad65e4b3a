/*
 * Keeps a mutex-guarded list of observers and calls the matching ones synchronously on the posting
 * thread. Post takes copies of the callbacks under the lock and runs them after releasing it.
 */
#include "Platform/System/Notifications.h"

#include <algorithm>

namespace sys
{
NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter center;
    return center;
}

uint64_t NotificationCenter::AddObserver(const std::string& name, Observer observer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.push_back(Entry{m_NextId, name, std::move(observer)});
    return m_NextId++;
}

void NotificationCenter::RemoveObserver(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [id](const Entry& e) { return e.id == id; }),
                    m_Entries.end());
}

void NotificationCenter::RemoveAllObservers()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.clear();
}

void NotificationCenter::Post(const std::string& name, const void* object, PlistValue userInfo)
{
    // Calling from copies, with the mutex released, lets an observer add, remove or post from
    // inside its own call; the mutex is not recursive, so holding it there would deadlock.
    std::vector<Observer> targets;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Entry& entry : m_Entries)
        {
            if (entry.name.empty() || entry.name == name)
                targets.push_back(entry.observer);
        }
    }
    const Notification notification{name, object, std::move(userInfo)};
    for (const Observer& observer : targets)
        observer(notification);
}
} // namespace sys
