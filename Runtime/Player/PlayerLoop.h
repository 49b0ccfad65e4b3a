#pragma once

#include <cstdint>

// One frame of the engine, on the main thread. performRendering is false
// while the caller is paused: nothing is rendered or presented then.
void PlayerLoop(bool performRendering);

// Renders the main display and ends the frame; presents at once when asked.
void RenderAllDisplays(bool presentNow);
// The overlay step of one display (sRGB writes off around the GUI repaint hook).
void RenderDisplayOverlay(int32_t display);
void PresentFrame();
// Presents for timing 1, or for timing 0 when nothing was presented this frame.
void PresentFrameIfDue(int32_t timing);
// The end-of-frame delayed calls and the end-of-frame hook.
void EndOfFrameCallbacks();
// The temporary render-texture pool's frame step and the text-mesh clean-up hook.
void CleanupTemporaryRenderTextures();

// Loop state, for the iOS layer and tests.
bool IsInsidePlayerLoop();
bool IsPresentPending();
// Counts finished passes from 0.
uint32_t GetPlayerFrameCounter();
// Clears the present flags and the frame counter (engine start-up).
void ResetPlayerLoopState();
