/*
 * Keeps GUI input events in arrival order, filtered on entry, taken from the front and searched
 * from the back, in one process-wide queue.
 */
#include "Runtime/Input/GUIEventManager.h"

#include "Runtime/Core/Misc/RuntimeStatic.h"

namespace
{
constexpr int32_t kRefusedEventKind = 16;

RuntimeStatic<GUIEventManager> g_GUIEventManager(kMemInput, 16, "", "GUIEventManager");
} // namespace

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    if (event.type == InputEvent::kDefaultType || event.type == kRefusedEventKind)
        return;
    m_Events.push_back(event);
}

bool GUIEventManager::PopEvent(InputEvent& out)
{
    if (m_Events.empty())
        return false;
    out = m_Events.front();
    m_Events.pop_front();
    return true;
}

void GUIEventManager::RemoveEvent(int32_t index)
{
    if (index < 0 || index >= GetEventCount())
        return;
    // Later events move down by one, so a loop over indices must not advance after a removal.
    m_Events.erase(m_Events.begin() + index);
}

const InputEvent* GUIEventManager::FindLastEvent(int32_t displayIndex) const
{
    // The returned pointer refers into the queue and must not be kept across changes to it.
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
    {
        if (it->displayIndex == displayIndex)
            return &*it;
    }
    return nullptr;
}

GUIEventManager* GetGUIEventManagerPtr()
{
    return g_GUIEventManager.Get();
}

GUIEventManager& GetGUIEventManager()
{
    return *g_GUIEventManager.Get();
}
