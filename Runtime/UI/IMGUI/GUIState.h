#pragma once

// The per-display state that OnGUI code reads and writes while the GUI pass
// runs, the record all displays share, the state each display keeps between
// dispatches and the stack of displays being dispatched. Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Objects/InputEvent.h"
#include "Runtime/UI/IMGUI/GUIClipState.h"

#include <cstdint>

struct MonoBehaviourGUILayoutCache;

constexpr int32_t kGUIDisplayCount = 8;

// Event types the pass tests.
enum GUIEventType : int32_t
{
    kGUIMouseDown = 0,
    kGUIMouseUp = 1,
    kGUIMouseMove = 2,
    kGUIKeyDown = 4,
    kGUIScrollWheel = 6,
    kGUIRepaint = 7,
    kGUILayout = 8,
    kGUIIgnore = 11,
    kGUIUsed = 12,
};

// The keyboard-control list of one behaviour: the first and last focusable
// control ids, the ids before and after the focused control (-1 = none) and
// whether the behaviour holds the focus. A view over the behaviour's GUI
// cache, which keeps the values with the behaviour between calls.
class ObjectGUIState
{
public:
    explicit ObjectGUIState(MonoBehaviourGUILayoutCache& cache);

    int32_t GetFirstId() const { return m_Values[kFirst]; }
    int32_t GetLastId() const { return m_Values[kLast]; }
    int32_t GetPreviousId() const { return m_Values[kPrevious]; }
    int32_t GetNextId() const { return m_Values[kNext]; }
    bool HasFocus() const { return m_Values[kHasFocus] != 0; }
    void SetIds(int32_t first, int32_t last, int32_t previous, int32_t next, bool hasFocus);
    // All ids -1 and no focus: the state before every OnGUI call.
    void Reset() { SetIds(-1, -1, -1, -1, false); }

private:
    enum
    {
        kFirst,
        kLast,
        kPrevious,
        kNext,
        kHasFocus,
        kValueCount
    };
    int32_t* m_Values;
};

struct GUISharedState
{
    int32_t hotControl = 0;
    uint8_t hoverAllowed = 1;
};

// What one display keeps across dispatches and frames. The window list and
// control-name map are created by nothing in this system, so they stay null.
struct GUIDisplayState
{
    int32_t keyboardControl = 0;
    int32_t windowFocus = 1;
    void* windows = nullptr;
    void* controlNames = nullptr;
};

struct GUIState
{
    explicit GUIState(int32_t display);
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // Points the state at another event; the state never frees that one.
    void SetEvent(InputEvent* event);
    InputEvent& GetEvent() { return *currentEvent; }

    // The start and end of one behaviour's OnGUI call.
    void BeginOnGUI(ObjectGUIState& objectState);
    void EndOnGUI();

    int32_t keyboardControl = 0;
    void* windows = nullptr;
    void* controlNames = nullptr;
    ColorRGBA color{1, 1, 1, 1};
    ColorRGBA backgroundColor{1, 1, 1, 1};
    ColorRGBA contentColor{1, 1, 1, 1};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 1;
    int32_t windowFocus = 1;
    ObjectGUIState* objectState = nullptr;
    GUIClipState clipState;
    int32_t mouseUsed = 0;
    GUISharedState* shared = nullptr;
    InputEvent* currentEvent = nullptr;
    bool ownsEvent = false;
    int32_t onGUIDepth = 0;
    float pixelsPerPoint = 1.0f;
    int32_t displayIndex = 0;
};

// The displays' states; null before the module has created them. An index
// outside 0-7 answers display 0's state.
GUIState* GetGUIStatePtr(int32_t display);
GUIState& GetGUIState(int32_t display);
// The state of the display on top of the display stack (display 0 when empty).
GUIState& GetCurrentGUIState();
// 0-7 stays; any other index is display 0.
inline int32_t ClampGUIDisplay(int32_t display)
{
    return display >= 0 && display < kGUIDisplayCount ? display : 0;
}

// The 128-entry stack of displays being dispatched. A push onto a full stack
// and a pop of an empty one are ignored.
void PushGUIDisplay(int32_t display);
void PopGUIDisplay();
int32_t PeekGUIDisplay();

// Created and destroyed by the module.
void CreateGUIStates();
void DestroyGUIStates();
