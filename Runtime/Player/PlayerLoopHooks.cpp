#include "Runtime/Player/PlayerLoopHooks.h"

namespace
{
constinit PlayerLoopHooks g_PlayerLoopHooks = {};
}

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return g_PlayerLoopHooks;
}

void RunCameraCanvasHooks()
{
    CallPlayerLoopHook(39);
    CallPlayerLoopHook(40);
}

void RunCanvasRenderHooks()
{
    CallPlayerLoopHook(41);
    CallPlayerLoopHook(42);
}

void RunDisplayCanvasHook(int32_t display)
{
    CallPlayerLoopHook(43, display);
}

void RunGUIRepaintHook(int32_t display)
{
    CallPlayerLoopHook(44, display);
}
