#pragma once

#include "Runtime/Objects/InputEvent.h"

#include <cstdint>
#include <deque>

// The input events of the current frame for the GUI layers, in the order
// they came. The touch layer queues, the GUI layers read and remove, and the
// player loop empties it at the end of every pass. Main thread only.
class GUIEventManager
{
public:
    // Events of kind 11 (none) and 16 are dropped; others are copied in.
    void QueueEvent(const InputEvent& event);
    // False, with out unchanged, when the queue is empty.
    bool PopEvent(InputEvent& out);
    int32_t GetEventCount() const { return static_cast<int32_t>(m_Events.size()); }
    // index below GetEventCount.
    const InputEvent& GetEvent(int32_t index) const { return m_Events[static_cast<size_t>(index)]; }
    InputEvent& GetEvent(int32_t index) { return m_Events[static_cast<size_t>(index)]; }
    // Out-of-range indices are ignored.
    void RemoveEvent(int32_t index);
    // The latest event of the display, or null.
    const InputEvent* FindLastEvent(int32_t displayIndex) const;
    void Clear() { m_Events.clear(); }

private:
    std::deque<InputEvent> m_Events;
};

// The process's queue, made by the runtime-static initialization; null before
// and after it.
GUIEventManager* GetGUIEventManagerPtr();
GUIEventManager& GetGUIEventManager();
