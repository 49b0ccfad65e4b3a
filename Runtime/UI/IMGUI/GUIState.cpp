#include "Runtime/UI/IMGUI/GUIState.h"

#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
GUIState* g_GUIStates[kGUIDisplayCount] = {};
GUISharedState* g_GUISharedState = nullptr;

constexpr int32_t kGUIDisplayStackSize = 128;
int32_t g_DisplayStack[kGUIDisplayStackSize];
int32_t g_DisplayStackTop = -1;
} // namespace

ObjectGUIState::ObjectGUIState(MonoBehaviourGUILayoutCache& cache)
{
    if (cache.entries.size() < kValueCount)
    {
        cache.entries.resize_initialized(kValueCount, -1);
        cache.entries[kHasFocus] = 0;
    }
    m_Values = cache.entries.data();
}

void ObjectGUIState::SetIds(int32_t first, int32_t last, int32_t previous, int32_t next, bool hasFocus)
{
    m_Values[kFirst] = first;
    m_Values[kLast] = last;
    m_Values[kPrevious] = previous;
    m_Values[kNext] = next;
    m_Values[kHasFocus] = hasFocus ? 1 : 0;
}

GUIState::GUIState(int32_t display) : displayIndex(display)
{
    currentEvent = new InputEvent(display);
    currentEvent->type = kGUIIgnore;
    ownsEvent = true;
}

GUIState::~GUIState()
{
    if (ownsEvent)
        delete currentEvent;
}

void GUIState::SetEvent(InputEvent* event)
{
    if (event == currentEvent)
        return;
    if (ownsEvent)
        delete currentEvent;
    currentEvent = event;
    ownsEvent = false;
}

void GUIState::BeginOnGUI(ObjectGUIState& state)
{
    objectState = &state;
    state.Reset();
    color = backgroundColor = contentColor = ColorRGBA(1, 1, 1, 1);
    enabled = 1;
    changed = 0;
    depth = 1;
    ++onGUIDepth;
}

void GUIState::EndOnGUI()
{
    objectState = nullptr;
    --onGUIDepth;
}

GUIState* GetGUIStatePtr(int32_t display)
{
    return g_GUIStates[ClampGUIDisplay(display)];
}

GUIState& GetGUIState(int32_t display)
{
    return *g_GUIStates[ClampGUIDisplay(display)];
}

GUIState& GetCurrentGUIState()
{
    return GetGUIState(PeekGUIDisplay());
}

void PushGUIDisplay(int32_t display)
{
    if (g_DisplayStackTop + 1 < kGUIDisplayStackSize)
        g_DisplayStack[++g_DisplayStackTop] = display;
}

void PopGUIDisplay()
{
    if (g_DisplayStackTop >= 0)
        --g_DisplayStackTop;
}

int32_t PeekGUIDisplay()
{
    return g_DisplayStackTop >= 0 ? g_DisplayStack[g_DisplayStackTop] : 0;
}

void CreateGUIStates()
{
    g_GUISharedState = new GUISharedState();
    for (int32_t i = 0; i < kGUIDisplayCount; ++i)
    {
        g_GUIStates[i] = new GUIState(i);
        g_GUIStates[i]->shared = g_GUISharedState;
    }
    g_DisplayStackTop = -1;
}

void DestroyGUIStates()
{
    for (GUIState*& state : g_GUIStates)
    {
        delete state;
        state = nullptr;
    }
    delete g_GUISharedState;
    g_GUISharedState = nullptr;
    g_DisplayStackTop = -1;
}
