#pragma once

// The Metal device on the stand-in, made through the default platform
// binding with an 8 x 4 display and deterministic command-buffer completion.

#include "Platform/Metal/Metal.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

#include <gtest/gtest.h>

inline RenderTargetSetup Targets(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    // A null colour handle gives a count of 0, so a depth-only target needs no other helper; a
    // null depth handle is passed on as it is.
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    return setup;
}

// A program of the vertex or fragment stage; the stand-in takes the function
// from the text's declaration.
inline GpuProgram* CreateTestMetalProgram(GfxDevice& device, ShaderType stage)
{
    static const char kVertex[] = "vertex float4 xlatMtlMain(uint id [[vertex_id]]) { return float4(0); }\n";
    static const char kFragment[] = "fragment half4 xlatMtlMain() { return half4(1); }\n";
    // Any stage other than kShaderVertex takes the fragment branch. sizeof counts the array's
    // closing zero, so 1 is taken off to pass the length of the text alone.
    return stage == kShaderVertex
               ? device.CreateGpuProgram(kGpuProgramTypeMetalVertex, kVertex, sizeof(kVertex) - 1, nullptr, nullptr)
               : device.CreateGpuProgram(kGpuProgramTypeMetalFragment, kFragment, sizeof(kFragment) - 1, nullptr,
                                         nullptr);
}

class MetalDeviceTest : public ::testing::Test
{
protected:
    static constexpr int32_t kWidth = 8;
    static constexpr int32_t kHeight = 4;

    void SetUp() override
    {
        MTLStandInDeviceConfig config;
        config.deterministicCompletion = true;
        mtlDevice = MTLDevice::Create(config);
        DefaultMetalBindingOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.device = mtlDevice;
        InstallDefaultMetalPlatformBinding(options);
        // The presented frames are recorded outside the fixture, so those of an earlier test are
        // dropped before this device can present.
        sys::ClearPresentedFrames();
        sys::ConfigurePresentedFrames(4, "");
        device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal());
        // static_cast keeps a null pointer null, so a failed creation is caught here, before the
        // device is made current.
        ASSERT_NE(device, nullptr);
        SetRealGfxDevice(device);
        SetGfxDevice(device);
    }

    void TearDown() override
    {
        SetGfxDevice(nullptr);
        DestroyRealGfxDevice();
        // Runs after the device is destroyed, so the count includes whatever the destruction still
        // committed; the textures below are released only after that.
        CompleteAll();
        for (RenderSurfaceMetal* surface : surfaces)
        {
            MTLObject::release(surface->texture);
            MTLObject::release(surface->secondTexture);
            delete surface;
        }
        ReleaseDefaultMetalPlatformBinding();
        MTLObject::release(mtlDevice);
    }

    // The committed count is read at the time of the call, so buffers committed later need another
    // call.
    void CompleteAll() { MTLDevice::CompleteUpTo(mtlDevice, MTLDevice::CommittedCount(mtlDevice)); }

    // A surface with its own textures; depth surfaces get a stencil texture.
    RenderSurfaceMetal* MakeSurface(bool color, int32_t samples = 1, uint32_t format = MTLPixelFormatRGBA8Unorm)
    {
        auto* surface = new RenderSurfaceMetal{};
        surface->width = kWidth;
        surface->height = kHeight;
        surface->depth = 1;
        surface->samples = samples;
        surface->dim = kTexDim2D;
        surface->colorSurface = color ? 1 : 0;
        auto texture = [&](uint32_t pixelFormat, size_t sampleCount)
        {
            auto* d = new MTLTextureDescriptor();
            MTLTextureDescriptor::setPixelFormat(d, pixelFormat);
            MTLTextureDescriptor::setWidth(d, kWidth);
            MTLTextureDescriptor::setHeight(d, kHeight);
            MTLTextureDescriptor::setSampleCount(d, sampleCount);
            MTLTextureDescriptor::setTextureType(d, sampleCount > 1 ? MTLTextureType2DMultisample : MTLTextureType2D);
            MTLTexture* made = MTLDevice::newTextureWithDescriptor(mtlDevice, d);
            MTLObject::release(d);
            return made;
        };
        const size_t n = static_cast<size_t>(samples);
        surface->texture = texture(color ? format : uint32_t(MTLPixelFormatDepth32Float), n);
        // A depth surface gets stencil with the same sample count. A colour surface gets a second
        // texture only when multisampled: 4 samples give a 4-sample texture and a single-sample
        // one of the same format, 1 sample gives null.
        surface->secondTexture =
            color ? (samples > 1 ? texture(format, 1) : nullptr) : texture(MTLPixelFormatStencil8, n);
        // The fixture owns the surface from here on; a test that deleted it would have it freed
        // twice in TearDown.
        surfaces.push_back(surface);
        return surface;
    }

    // The first bytes of a texture's level 0 after every command buffer completed.
    std::vector<uint8_t> Bytes(MTLTexture* texture, size_t count)
    {
        CompleteAll();
        // The count is not checked against the storage: an 8 x 4 RGBA8 level holds 128 bytes, so
        // larger requests would read past it.
        const uint8_t* storage = MTLTexture::StorageOf(texture, 0, 0);
        return std::vector<uint8_t>(storage, storage + count);
    }

    struct SurfacePair
    {
        RenderSurfaceMetal* color;
        RenderSurfaceMetal* depth;
    };
    // A frame begun on a new colour and depth surface pair, cleared to red
    // (which opens the pass).
    SurfacePair BeginFrameClearedToRed()
    {
        const SurfacePair pair{MakeSurface(true), MakeSurface(false)};
        device->BeginFrame();
        device->SetRenderTargets(Targets(pair.color, pair.depth));
        device->Clear(kGfxClearColor, kRed, 1, 0);
        return pair;
    }
    static constexpr float kRed[4] = {1, 0, 0, 1};

    // Declared first, so it is destroyed last of the members, after TearDown has run.
    mtl::AutoreleasePool pool;
    LogCapture log; // keeps the device's start-up lines off the output
    MTLDevice* mtlDevice = nullptr;
    GfxDeviceMetal* device = nullptr;
    std::vector<RenderSurfaceMetal*> surfaces;
};
