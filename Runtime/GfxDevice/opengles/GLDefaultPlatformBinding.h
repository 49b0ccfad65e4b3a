#pragma once

#include <cstdint>

class GfxDeviceStats;

// The GL services where no platform layer fills them: the surfaceless EGL
// stand-in. There is no window, so the display is a framebuffer object of
// RGBA8 colour and DEPTH24_STENCIL8 made on the main context, and a present
// reads it back into the presented frames.
struct DefaultGLBindingOptions
{
    // The display's size in pixels; 0 takes the configured main screen's.
    int32_t width = 0;
    int32_t height = 0;
    // Told of every present with the real device's statistics (an empty
    // record when there is no device).
    void (*reportFramePresent)(const GfxDeviceStats& stats) = nullptr;
};

// Fills the context, display and present slots of GetGLPlatformServices,
// and the device generation with 17 unless a slot is filled already; the
// OpenGL ES device is then what device creation makes for renderers 8, 11
// and 17. The
// main context, once made, lives until the process exits: tearing the
// driver down at exit leaves allocations behind.
void InstallDefaultGLPlatformBinding(const DefaultGLBindingOptions& options);
