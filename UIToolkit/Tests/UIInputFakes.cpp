/*
 * Answers the engine's input, cursor lock and unscaled time bindings from one shared record, g_In,
 * so that a test decides what the toolkit sees. Once RegisterFakeInput has entered the functions
 * in the binding table, a scripting API call lands in one of them and reads g_In at that moment. A
 * test therefore edits g_In between steps and calls NextFrame to drop the one-frame presses. Two
 * helpers build touches and pointer records to feed in.
 */
#include "UIToolkit/Tests/UIInputFakes.h"

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "UIToolkit/Tests/UIFakeEngine.h"

namespace uitest
{
using namespace KavelEngine;

// Registering the bindings does not reset this, so values carry over from one test to the next
// until assigned. NextFrame leaves held, axes, touches, scroll and time alone.
FakeInput g_In;

namespace
{
std::string ImString(ScriptingObject* s)
{
    return srt::StringToUTF8(kvapi::FromBinding<srt::String>(s));
}
bool ImMouseDown(int32_t b)
{
    return g_In.down.count(b) != 0;
}
bool ImMouseUp(int32_t b)
{
    return g_In.up.count(b) != 0;
}
bool ImMouseHeld(int32_t b)
{
    return g_In.held.count(b) != 0;
}
void ImMousePosition(Vector3f* p)
{
    reinterpret_cast<float*>(p)[0] = g_In.mouse[0];
    reinterpret_cast<float*>(p)[1] = g_In.mouse[1];
    reinterpret_cast<float*>(p)[2] = 0.0f;
}
void ImScroll(Vector2f* p)
{
    reinterpret_cast<float*>(p)[0] = g_In.scroll[0];
    reinterpret_cast<float*>(p)[1] = g_In.scroll[1];
}
bool ImMousePresent()
{
    return g_In.mousePresent;
}
bool ImTouchSupported()
{
    return g_In.touchSupported;
}
int32_t ImTouchCount()
{
    return static_cast<int32_t>(g_In.touches.size());
}
// The index is checked: at() throws for one outside 0 to touchCount - 1.
void ImGetTouch(int32_t i, void* out)
{
    *static_cast<Touch*>(out) = g_In.touches.at(static_cast<size_t>(i));
}
int32_t ImLockState()
{
    return g_In.lockState;
}
float ImAxisRaw(ScriptingObject* name)
{
    // An axis that was not set reads 0, and find keeps the lookup from adding an entry to the map.
    auto it = g_In.axes.find(ImString(name));
    return it == g_In.axes.end() ? 0.0f : it->second;
}
bool ImButtonDown(ScriptingObject* name)
{
    return g_In.buttonsDown.count(ImString(name)) != 0;
}
float ImTime()
{
    return g_In.time;
}

} // namespace

void RegisterFakeInput()
{
    // The static's initializer runs on the first call; later calls skip the lambda.
    static const bool once = []
    {
        srt::RegisterInternalCall("KavelEngine.Input::GetMouseButtonDown", &ImMouseDown);
        srt::RegisterInternalCall("KavelEngine.Input::GetMouseButtonUp", &ImMouseUp);
        srt::RegisterInternalCall("KavelEngine.Input::GetMouseButton", &ImMouseHeld);
        srt::RegisterInternalCall("KavelEngine.Input::INTERNAL_get_mousePosition", &ImMousePosition);
        srt::RegisterInternalCall("KavelEngine.Input::INTERNAL_get_mouseScrollDelta", &ImScroll);
        srt::RegisterInternalCall("KavelEngine.Input::get_mousePresent", &ImMousePresent);
        srt::RegisterInternalCall("KavelEngine.Input::get_touchSupported", &ImTouchSupported);
        srt::RegisterInternalCall("KavelEngine.Input::get_touchCount", &ImTouchCount);
        srt::RegisterInternalCall("KavelEngine.Input::INTERNAL_CALL_GetTouch", &ImGetTouch);
        srt::RegisterInternalCall("KavelEngine.Cursor::get_lockState", &ImLockState);
        srt::RegisterInternalCall("KavelEngine.Input::GetAxisRaw", &ImAxisRaw);
        srt::RegisterInternalCall("KavelEngine.Input::GetButtonDown", &ImButtonDown);
        srt::RegisterInternalCall("KavelEngine.Time::get_unscaledTime", &ImTime);
        return true;
    }();
    (void)once;
}

KavelEngine::Touch MakeTouch(int32_t finger, float x, float y, int32_t phase, int32_t type)
{
    KavelEngine::Touch t{};
    t.m_FingerId = finger;
    t.m_Position = KavelEngine::Vector2{x, y};
    t.m_Phase = phase;
    t.m_Type = type;
    return t;
}

KavelEngine::EventSystems::PointerEventData* UiPointer(KavelEngine::EventSystems::EventSystem* system,
                                                       KavelEngine::EventSystems::InputButton button)
{
    // UiKeep takes a GC handle that is not released here, so the record outlives the handler call
    // it is passed to.
    auto* data = UiKeep(kvapi::NewObject<KavelEngine::EventSystems::PointerEventData>());
    data->ctor(system);
    data->button = button;
    return data;
}
} // namespace uitest
