#pragma once

// The Metal device on a deterministic stand-in device, for the Metal
// benchmarks.

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"

// A Metal device on a deterministic stand-in device, inside a frame.
struct MetalBench
{
    mtl::AutoreleasePool pool;
    MTLDevice* mtlDevice = nullptr;
    GfxDeviceMetal* device = nullptr;

    MetalBench()
    {
        MTLStandInDeviceConfig config;
        config.deterministicCompletion = true;
        mtlDevice = MTLDevice::Create(config);
        DefaultMetalBindingOptions options;
        options.width = 64;
        options.height = 64;
        options.device = mtlDevice;
        InstallDefaultMetalPlatformBinding(options);
        device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal());
        SetRealGfxDevice(device);
        device->BeginFrame();
    }
    ~MetalBench()
    {
        DestroyRealGfxDevice();
        MTLDevice::CompleteUpTo(mtlDevice, MTLDevice::CommittedCount(mtlDevice));
        ReleaseDefaultMetalPlatformBinding();
        MTLObject::release(mtlDevice);
    }
    // Presents, lets the GPU finish and begins the next frame.
    void NextFrame()
    {
        device->PresentFrameNoArgs();
        MTLDevice::CompleteUpTo(mtlDevice, MTLDevice::CommittedCount(mtlDevice));
        device->BeginFrame();
    }
};
