/*
 * Delivers input and repaint events to the OnGUI code of behaviours, one display at a time.
 * ProcessInputQueue sends a copy of each queued event except mouse moves through DoGUIEvent and
 * then removes the used ones; Repaint sends the display's last event again as a repaint.
 * DoGUIEvent loads the display's saved focus and windows into the GUI state, runs a layout pass
 * that sorts behaviours by depth, runs the event itself and saves the state back. Input starts at
 * the lowest depth and stops once used, while repaint starts at the highest, so the lowest depth
 * is drawn on top.
 */
#include "Runtime/UI/IMGUI/GUIManager.h"

#include "Runtime/Core/Misc/UserAuthorizationDialog.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/UI/IMGUI/GUIDispatch.h"
#include "Runtime/UI/IMGUI/IMGUIModule.h"

#include <cstring>

namespace
{
GUIManager* g_GUIManager = nullptr;
constexpr int32_t kCursorLocked = 1;
constexpr uint16_t kTabCharacter = 9;
constexpr uint16_t kBackTabCharacter = 25;
constexpr int32_t kShiftModifier = 1;

void InvokeStatic(ScriptingMethodPtr method, int32_t argument, bool withArgument)
{
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    if (withArgument)
        invocation.AddInt(argument);
    invocation.Invoke();
}

// Two records are the same queued event when every field matches.
bool SameEvent(const InputEvent& a, const InputEvent& b)
{
    const char* nameA = a.GetCommandName() != nullptr ? a.GetCommandName() : "";
    const char* nameB = b.GetCommandName() != nullptr ? b.GetCommandName() : "";
    return a.type == b.type && std::memcmp(a.data0, b.data0, sizeof a.data0) == 0 &&
           std::memcmp(a.mousePosition, b.mousePosition, sizeof a.mousePosition) == 0 &&
           std::memcmp(a.data1, b.data1, sizeof a.data1) == 0 && a.modifiers == b.modifiers &&
           std::memcmp(a.data2, b.data2, sizeof a.data2) == 0 && a.character == b.character &&
           a.keyCode == b.keyCode && a.displayIndex == b.displayIndex && std::strcmp(nameA, nameB) == 0;
}
} // namespace

GUIAuthorizationDialogLookup& GetGUIAuthorizationDialogLookup()
{
    // Held in a static and returned by reference, so assigning to it replaces the lookup that
    // DoGUIEvent calls for each event.
    static GUIAuthorizationDialogLookup lookup = []
    { return GetUserAuthorizationDialogBehaviour(GetUserAuthorizationDialogState()); };
    return lookup;
}

GUIManager::GUIManager()
    : m_DepthPool(false, "GUI depth list", sizeof(DepthEntry), 4096, kMemEditorGui, alignof(DepthEntry))
{
    for (int32_t i = 0; i < kGUIDisplayCount; ++i)
    {
        m_LastEvents[i] = InputEvent(0);
        m_LastEvents[i].type = 0;
    }
}

GUIManager::~GUIManager()
{
    ClearDepthList();
    // The nodes are not owned here and may outlive the manager, so they are unlinked before the
    // slot list goes away.
    for (BehaviourList::Slot& slot : m_Behaviours.slots)
        if (slot.node != nullptr)
            slot.node->RemoveFromList();
}

void GUIManager::AddBehaviour(BehaviourListNode& node)
{
    // No closing up here: a behaviour may join during a dispatch's walk,
    // which closes the list up when it ends.
    node.RemoveFromList();
    // The node has just been unlinked, so adding a behaviour twice leaves it with one slot, not
    // two.
    m_Behaviours.Append(node, BehaviourDirectUpdate{});
}

size_t GUIManager::GetBehaviourCount() const
{
    // A slot emptied by a leaving behaviour stays until the list is compacted: 5 slots with 2
    // empty count as 3.
    return m_Behaviours.slots.size() - m_Behaviours.emptySlots;
}

void GUIManager::ClearDepthList()
{
    for (DepthEntry* entry = m_DepthFirst; entry != nullptr;)
    {
        DepthEntry* next = entry->next;
        m_DepthPool.Deallocate(entry);
        entry = next;
    }
    m_DepthFirst = m_DepthLast = nullptr;
}

// Keeps the list sorted by depth as it grows; an equal depth goes after the
// entries already there, so the sort is stable.
void GUIManager::InsertByDepth(int32_t depth, InstanceID behaviour)
{
    auto* entry = static_cast<DepthEntry*>(m_DepthPool.Allocate());
    // If the pool gives no block, the behaviour is left out of this event's depth-ordered passes.
    if (entry == nullptr)
        return;
    entry->depth = depth;
    entry->behaviour = behaviour;
    // The search runs back from the tail. Inserting 5 into 0, 5, 10 passes 10, stops at the 5 and
    // links in after it; when nothing is left to stop at, the entry becomes the head.
    DepthEntry* after = m_DepthLast;
    while (after != nullptr && after->depth > depth)
        after = after->previous;
    entry->previous = after;
    entry->next = after != nullptr ? after->next : m_DepthFirst;
    if (entry->next != nullptr)
        entry->next->previous = entry;
    else
        m_DepthLast = entry;
    if (after != nullptr)
        after->next = entry;
    else
        m_DepthFirst = entry;
}

// Resolves the id at the moment of the call, because OnGUI code that ran earlier may have
// destroyed the behaviour; one that is gone counts as not having used the event.
bool GUIManager::Run(InstanceID id, int32_t layout, int32_t display)
{
    Object* object = Object::IDToPointer(id);
    if (object == nullptr || !object->IsDerivedFrom(MonoBehaviour::kClassID))
        return false;
    GUICall call{layout, 0, display, false};
    static_cast<MonoBehaviour*>(object)->InvokeOnGUI(&call, nullptr, nullptr);
    return call.used;
}

void GUIManager::ProcessInputQueue()
{
    GUIManager* manager = g_GUIManager;
    GUIEventManager* queue = GetGUIEventManagerPtr();
    if (manager == nullptr || queue == nullptr)
        return;
    // Recorded before any OnGUI code runs, so events popped during the dispatch still reach the
    // next repaint. A display with no queued event keeps its earlier record.
    for (int32_t d = 0; d < kGUIDisplayCount; ++d)
        if (const InputEvent* last = queue->FindLastEvent(d))
            manager->m_LastEvents[d] = *last;

    // OnGUI code may pop events meanwhile, so the pass walks a copy and
    // removes the used events by what they hold, not by where they were.
    std::vector<InputEvent> events;
    events.reserve(static_cast<size_t>(queue->GetEventCount()));
    for (int32_t i = 0; i < queue->GetEventCount(); ++i)
        events.push_back(queue->GetEvent(i));
    std::vector<size_t> used;
    for (size_t i = 0; i < events.size(); ++i)
    {
        if (events[i].type == kGUIMouseMove)
            continue;
        // DoGUIEvent writes the resulting type into its argument. Working on a copy leaves
        // events[i] as it was queued, which the matching below depends on.
        InputEvent copy = events[i];
        if (copy.type == kGUIMouseDown || copy.type == kGUIMouseUp || copy.type == kGUIKeyDown)
            if (TimeManager* time = GetTimeManagerPtr())
                manager->m_LastEventTime[ClampGUIDisplay(copy.displayIndex)] =
                    static_cast<float>(time->GetRealtime());
        manager->DoGUIEvent(copy, true);
        if (copy.type == kGUIUsed)
            used.push_back(i);
    }
    for (size_t u : used)
    {
        // One record goes per used event: of two identical queued events with only one used, the
        // other stays in the queue.
        for (int32_t j = 0; j < queue->GetEventCount(); ++j)
            if (SameEvent(queue->GetEvent(j), events[u]))
            {
                queue->RemoveEvent(j);
                break;
            }
    }
}

void GUIManager::Repaint(int32_t display)
{
    GUIManager* manager = g_GUIManager;
    if (manager == nullptr)
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->SetResetRequest(false);
    // Clamping only protects the array read. The event keeps the display it was asked for, so
    // DoGUIEvent drops it when that is out of range.
    InputEvent event = manager->m_LastEvents[ClampGUIDisplay(display)];
    event.type = kGUIRepaint;
    event.displayIndex = display;
    manager->DoGUIEvent(event, false);
}

// Only the type travels back through event, which is how the caller learns that it was used.
// processingInput chooses between the input walk, which stops at the first use, and the repaint
// walk, which visits every entry.
void GUIManager::DoGUIEvent(InputEvent& event, bool processingInput)
{
    const int32_t d = event.displayIndex;
    if (d < 0 || d >= kGUIDisplayCount)
        return;
    GUIState& state = GetGUIState(d);
    IMGUIScriptingClasses& classes = GetIMGUIScriptingClasses();
    InvokeStatic(classes.makeMasterEventCurrent, d, true);
    *state.currentEvent = event;
    InputEvent& current = *state.currentEvent;
    PushGUIDisplay(d);

    GUIDisplayState& saved = m_DisplayStates[d];
    state.keyboardControl = saved.keyboardControl;
    state.windowFocus = saved.windowFocus;
    state.windows = saved.windows;
    state.controlNames = saved.controlNames;
    state.pixelsPerPoint = 1.0f;

    // Both exits below need this. It stores what the OnGUI code left behind and clears the shared
    // window and control-name pointers, so that they do not linger there between displays.
    const auto saveState = [&]
    {
        saved.keyboardControl = state.keyboardControl;
        saved.windowFocus = state.windowFocus;
        saved.windows = state.windows;
        saved.controlNames = state.controlNames;
        state.windows = nullptr;
        state.controlNames = nullptr;
    };

    MonoBehaviour* dialog = GetGUIAuthorizationDialogLookup()();
    // With nobody to run, the state is still saved and the display popped, to balance the push
    // above.
    if (dialog == nullptr && GetBehaviourCount() == 0)
    {
        saveState();
        m_MouseUsed = 0;
        PopGUIDisplay();
        event.type = current.type;
        return;
    }
    if (ScreenManager* screen = GetScreenManagerPtr())
        if (screen->GetCursorLockState() == kCursorLocked)
            current.mousePosition[0] = current.mousePosition[1] = -10000.0f;

    // OnGUI code can change current.type, so the later mouse tests need the type the event arrived
    // with.
    const int32_t originalType = current.type;
    int32_t tabDirection = 0;
    if (current.type == kGUIKeyDown && (current.character == kTabCharacter || current.character == kBackTabCharacter))
        tabDirection = (current.modifiers & kShiftModifier) != 0 ? -1 : 1;

    bool used = false;
    m_LayoutQueue.clear();
    // A present dialog is the only thing queued, so the registered behaviours get neither layout
    // nor the event while it is up.
    if (dialog != nullptr)
        m_LayoutQueue.push_back(dialog->GetInstanceID());
    else
    {
        m_LayoutQueue.reserve(GetBehaviourCount());
        // Behaviours may leave the registry (or join it) during their OnGUI:
        // the walk rereads the slots and skips the emptied ones.
        for (size_t i = 0; i < m_Behaviours.slots.size(); ++i)
        {
            auto* behaviour = static_cast<MonoBehaviour*>(m_Behaviours.slots[i].owner);
            if (behaviour == nullptr || (behaviour->GetGUITargetDisplays() & (1 << d)) == 0)
                continue;
            // Behaviours with layout wait for the depth sort. Those without run at once in list
            // order, ahead of the sorted ones, and are skipped after one of them has used the
            // event.
            if (behaviour->GetUseGUILayout())
                m_LayoutQueue.push_back(behaviour->GetInstanceID());
            else if (!used)
                used = Run(behaviour->GetInstanceID(), 0, d);
        }
    }

    ClearDepthList();
    if (!m_LayoutQueue.empty())
    {
        const int32_t type = current.type;
        current.type = kGUILayout;
        for (InstanceID behaviour : m_LayoutQueue)
        {
            Run(behaviour, 1, d);
            // The depth is read straight after each run, before the next behaviour can set its
            // own.
            InsertByDepth(state.depth, behaviour);
        }
        current.type = type;
    }

    if (processingInput)
    {
        // Mouse use carries over from event to event: a used press followed by an unused release
        // still reads as used, until a repaint resets it.
        state.mouseUsed = m_MouseUsed;
        if (!used)
            for (DepthEntry* entry = m_DepthFirst; entry != nullptr && !used; entry = entry->next)
                used = Run(entry->behaviour, 1, d);
        // A used event's type is 12 by now: the test is on the type it came with.
        if (originalType == kGUIMouseDown && !used)
            state.keyboardControl = 0;
        if (originalType == kGUIMouseDown || originalType == kGUIMouseUp)
            state.mouseUsed = state.mouseUsed != 0 || used;
    }
    else
    {
        state.mouseUsed = 0;
        m_MouseUsed = 0;
        for (DepthEntry* entry = m_DepthLast; entry != nullptr; entry = entry->previous)
            Run(entry->behaviour, 1, d);
    }

    if (tabDirection != 0 && !used && m_DepthFirst != nullptr)
    {
        std::vector<ObjectGUIState> states;
        std::vector<ObjectGUIState*> lists;
        for (DepthEntry* entry = m_DepthFirst; entry != nullptr; entry = entry->next)
            if (Object* object = Object::IDToPointer(entry->behaviour))
                if (object->IsDerivedFrom(MonoBehaviour::kClassID))
                    states.emplace_back(static_cast<MonoBehaviour*>(object)->GetGUILayoutCache());
        // Pointers are taken only once the vector is complete, since its growth would move the
        // states they point to.
        for (ObjectGUIState& s : states)
            lists.push_back(&s);
        state.keyboardControl = CycleKeyboardFocus(lists, tabDirection);
    }

    saveState();
    m_MouseUsed = state.mouseUsed != 0 ? 1 : 0;
    if (m_MouseUsed != 0)
        InvokeStatic(classes.setMouseMoved, 0, false);
    // Compacting moves slots, so it has to wait until the walk over them has ended.
    m_Behaviours.CompactIfSparse();
    PopGUIDisplay();
    event.type = current.type;
}

// Answers the control id to focus next, or 0 when no list offers one; an id of -1 means none. The
// focused list is tried first, then the others in turn with wrap-around, and last that list again
// from its far end. With 3 lists, focus in list 1 and no next id there, the forward search visits
// 2, 0, 1.
int32_t GUIManager::CycleKeyboardFocus(const std::vector<ObjectGUIState*>& lists, int32_t direction)
{
    const int32_t n = static_cast<int32_t>(lists.size());
    if (n == 0)
        return 0;
    int32_t focused = -1;
    for (int32_t i = 0; i < n && focused < 0; ++i)
        if (lists[i]->HasFocus())
            focused = i;
    if (direction > 0)
    {
        if (focused >= 0 && lists[focused]->GetNextId() != -1)
            return lists[focused]->GetNextId();
        const int32_t start = focused >= 0 ? (focused + 1) % n : 0;
        for (int32_t k = 0; k < n; ++k)
            if (const int32_t id = lists[(start + k) % n]->GetFirstId(); id != -1)
                return id;
        return 0;
    }
    if (focused >= 0 && lists[focused]->GetPreviousId() != -1)
        return lists[focused]->GetPreviousId();
    // Adding n keeps the remainder from going negative: with 3 lists and focus in list 0, the
    // search starts at 2 and goes on to 1 and 0.
    const int32_t start = focused >= 0 ? (focused - 1 + n) % n : n - 1;
    for (int32_t k = 0; k < n; ++k)
        if (const int32_t id = lists[(start - k + n) % n]->GetLastId(); id != -1)
            return id;
    return 0;
}

GUIManager* GetGUIManagerPtr()
{
    return g_GUIManager;
}

void CreateGUIManager()
{
    // A second call keeps the existing manager and the behaviours registered with it.
    if (g_GUIManager == nullptr)
        g_GUIManager = new GUIManager();
}

void DestroyGUIManager()
{
    delete g_GUIManager;
    g_GUIManager = nullptr;
}

float GetLastGUIEventTime(int32_t display)
{
    return g_GUIManager != nullptr ? g_GUIManager->GetLastEventTime(display) : 0.0f;
}
