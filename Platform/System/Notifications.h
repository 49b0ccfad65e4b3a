#pragma once

#include "Platform/System/PropertyList.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace sys
{
struct Notification
{
    std::string name;
    const void* object = nullptr;
    // A dictionary, or null when the poster gave none.
    PlistValue userInfo;
};

// Delivers posted notifications synchronously to the observers of their name.
class NotificationCenter
{
public:
    using Observer = std::function<void(const Notification&)>;

    static NotificationCenter& Default();

    // An empty name observes every notification. Returns the id to remove it.
    uint64_t AddObserver(const std::string& name, Observer observer);
    void RemoveObserver(uint64_t id);
    void RemoveAllObservers();
    // Observers run in the order they were added; one added or removed while
    // a post runs takes effect with the next post.
    void Post(const std::string& name, const void* object, PlistValue userInfo = PlistValue());

private:
    struct Entry
    {
        uint64_t id;
        std::string name;
        Observer observer;
    };
    std::mutex m_Mutex;
    uint64_t m_NextId = 1;
    std::vector<Entry> m_Entries;
};
} // namespace sys
