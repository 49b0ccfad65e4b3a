#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
// The ids of the full-screen panels.
enum class DialogId : int32_t
{
    None = 0,
    Marriage = 1,
    Fight = 2,
    Market = 3,
};

// An event without arguments of the panels.
struct PanelEventHandler : srt::MulticastDelegate
{
    KV_CLASS(PanelEventHandler);
    void Invoke();
};

// The base of the full-screen scene panels. Scaffolding: the id and the
// closed event the dialog manager needs; the stage panel issue completes
// showing and closing.
struct StagePanel : KavelEngine::MonoBehaviour
{
    KV_CLASS(StagePanel);
    DialogId id;
    PanelEventHandler* Closed;

    void AddClosedHandler(PanelEventHandler* handler);
    void RemoveClosedHandler(PanelEventHandler* handler);
    void Show_impl(srt::Object*) {} // completed by the stage panel issue
    KV_VIRTUAL(void, Show, (srt::Object * subject), (subject));
    // What Return does while the panel is open; nothing in the base.
    void DefaultAction_impl() {}
    KV_VIRTUAL(void, DefaultAction, (), ());
    void Close() {} // completed by the stage panel issue
};
} // namespace kvgame
