#pragma once

// The OnGUI pass: the registry of behaviours with an OnGUI method and the
// dispatch of each queued input event and each display repaint to them.
// Main thread only.

#include "Runtime/Core/Misc/MemoryPool.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/InputEvent.h"
#include "Runtime/UI/IMGUI/GUIState.h"

#include <cstdint>
#include <vector>

class MonoBehaviour;
class ObjectGUIState;

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // The GUI input hook: every queued event but mouse moves goes to its
    // display; used ones leave the queue, the others stay for the scripts.
    static void ProcessInputQueue();
    // The GUI repaint hook: a repaint event for the display.
    static void Repaint(int32_t display);
    // Dispatches one event to its display and writes the resulting type back
    // into it. An event of a display outside 0-7 is left as it is.
    void DoGUIEvent(InputEvent& event, bool processingInput);

    // Appends the node (leaving any other list first).
    void AddBehaviour(BehaviourListNode& node);
    size_t GetBehaviourCount() const;

    bool GetMouseUsed() const { return m_MouseUsed != 0; }
    float GetLastEventTime(int32_t display) const { return m_LastEventTime[ClampGUIDisplay(display)]; }
    const InputEvent& GetLastEvent(int32_t display) const { return m_LastEvents[ClampGUIDisplay(display)]; }
    GUIDisplayState& GetDisplayState(int32_t display) { return m_DisplayStates[ClampGUIDisplay(display)]; }

    // The focus cycling over the keyboard-control lists: the next (+1) or
    // previous (-1) control id, 0 when no list offers one.
    static int32_t CycleKeyboardFocus(const std::vector<ObjectGUIState*>& lists, int32_t direction);

private:
    // Behaviours are held by instance id: an OnGUI may destroy another
    // behaviour of the same dispatch.
    struct DepthEntry
    {
        int32_t depth;
        InstanceID behaviour;
        DepthEntry* previous;
        DepthEntry* next;
    };
    // False, without a call, for a behaviour that is gone.
    bool Run(InstanceID behaviour, int32_t layout, int32_t display);
    void InsertByDepth(int32_t depth, InstanceID behaviour);
    void ClearDepthList();

    BehaviourList m_Behaviours;
    uint8_t m_MouseUsed = 0;
    MemoryPool m_DepthPool;
    DepthEntry* m_DepthFirst = nullptr;
    DepthEntry* m_DepthLast = nullptr;
    std::vector<InstanceID> m_LayoutQueue;
    float m_LastEventTime[kGUIDisplayCount] = {};
    InputEvent m_LastEvents[kGUIDisplayCount];
    GUIDisplayState m_DisplayStates[kGUIDisplayCount];
};

// Null before the module has created it.
GUIManager* GetGUIManagerPtr();
void CreateGUIManager();
void DestroyGUIManager();
float GetLastGUIEventTime(int32_t display);
