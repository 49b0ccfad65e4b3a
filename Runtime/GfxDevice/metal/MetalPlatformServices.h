#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxDeviceStats;
class MTLCommandQueue;
class MTLDevice;
class MTLTexture;
namespace sys
{
class FrameworkBundle;
}

// What the Metal device takes from the platform layer; filled by the iOS
// layer, or by the default binding below until it does. An empty slot is
// taken as absent.
struct MetalPlatformServices
{
    sys::FrameworkBundle* (*getMetalBundle)() = nullptr;
    // Null when Metal is not available.
    MTLDevice* (*getMetalDevice)() = nullptr;
    // The main display makes its Metal surface.
    void (*initMainDisplayRendering)() = nullptr;
    void (*getScreenPixelSize)(uint32_t& width, uint32_t& height) = nullptr;
    MTLCommandQueue* (*getMainDisplayCommandQueue)() = nullptr;
    RenderSurfaceHandle (*getMainDisplayColorSurface)() = nullptr;
    RenderSurfaceHandle (*getMainDisplayDepthSurface)() = nullptr;
    // Every display takes its next drawable into its colour surface.
    void (*startFrameRendering)() = nullptr;
    // Every display presents its drawable on the current command buffer.
    void (*endFrameRendering)() = nullptr;
    // The main display's engine buffers become the render targets, so that
    // the screen is read back from them.
    void (*setMainDisplayTargets)() = nullptr;
    // The frame's statistics go to the application delegate.
    void (*reportFramePresent)(const GfxDeviceStats& stats) = nullptr;
    bool (*isSystemVersionAtLeast81)() = nullptr;
};

MetalPlatformServices& GetMetalPlatformServices();

// A layer's present handler: the drawable's texture, BGRA, goes into the
// presented frames as RGBA. It runs as the presenting command buffer is
// committed, before the buffer completes, so it reads the storage itself.
void ShowMetalDrawableInPresentedFrames(MTLTexture* texture);

struct DefaultMetalBindingOptions
{
    // The drawable size in pixels; 0 takes the configured main screen's.
    int32_t width = 0;
    int32_t height = 0;
    // Null takes the system default device while Metal is made available.
    MTLDevice* device = nullptr;
    void (*reportFramePresent)(const GfxDeviceStats& stats) = nullptr;
};

// Fills the slots with one display on the stand-in's layer: its drawables
// become the main colour surface, a depth surface with stencil of the same
// size stands beside it, and each presented drawable is copied into the
// presented frames. Device creation then makes the Metal device for
// renderer 16. Also the way back: ReleaseDefaultMetalPlatformBinding drops
// the display and empties the slots.
void InstallDefaultMetalPlatformBinding(const DefaultMetalBindingOptions& options);
void ReleaseDefaultMetalPlatformBinding();
