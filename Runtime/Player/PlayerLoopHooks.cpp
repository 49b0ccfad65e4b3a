/*
 * Owns the hook table and gives code outside the loop fixed ways to run its canvas and GUI slots.
 */
#include "Runtime/Player/PlayerLoopHooks.h"

namespace
{
// Constant initialization empties the table before dynamic initializers run, so none of them can
// see unset slots.
constinit PlayerLoopHooks g_PlayerLoopHooks = {};
}

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return g_PlayerLoopHooks;
}

void RunCameraCanvasHooks()
{
    CallPlayerLoopHook(kLoopHookCanvasCameraPlacement);
    CallPlayerLoopHook(kLoopHookCanvasWillRender);
}

void RunCanvasRenderHooks()
{
    CallPlayerLoopHook(kLoopHookCanvasWorldSpaceBatches);
    CallPlayerLoopHook(kLoopHookCanvasCameraSpaceBatches);
}

void RunDisplayCanvasHook(int32_t display)
{
    CallPlayerLoopHook(kLoopHookCanvasOverlay, display);
}

void RunGUIRepaintHook(int32_t display)
{
    CallPlayerLoopHook(kLoopHookGUIRepaint, display);
}
