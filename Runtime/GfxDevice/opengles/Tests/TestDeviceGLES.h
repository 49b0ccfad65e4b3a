#pragma once

// The GL device as the GL tests make it, on Mesa.

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLDefaultPlatformBinding.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class TestDeviceGLES final : public GfxDeviceGLES
{
};

constexpr int32_t kTestDisplaySize = 64;

// A test device at the level for the threaded client's render thread, or
// null without a context.
inline GfxDevice* CreateTestDeviceGLESAtLevel(GLLevel level)
{
    auto* device = KavelNew<TestDeviceGLES>(kMemGfxDevice);
    if (!device->Init(level))
    {
        KavelDelete(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}
// The creation slots of a GLES device for the threaded client: ES 3.0, and
// the level with compute.
inline GfxDevice* CreateTestDeviceGLESForClient(GfxDeviceRenderer)
{
    return CreateTestDeviceGLESAtLevel(kGLLevelES30);
}
inline GfxDevice* CreateComputeTestDeviceGLESForClient(GfxDeviceRenderer)
{
    return CreateTestDeviceGLESAtLevel(kGLLevelES31AEP);
}

// The default binding on Mesa's software rasteriser with a small display.
// A display that other tests made at another size is replaced: the binding
// remakes its display with its context, so an ES 2 context stands in
// briefly and the device's ES 3 one comes with a display of this size.
inline void InstallTestDisplay(bool replaceDisplay = true)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    DefaultGLBindingOptions options;
    options.width = kTestDisplaySize;
    options.height = kTestDisplaySize;
    InstallDefaultGLPlatformBinding(options);
    GLPlatformServices& services = GetGLPlatformServices();
    if (replaceDisplay && services.createMasterGLContext(2))
        services.clearCurrentGLContext();
}

// What a GL test fixture holds: a GLES 3 test device on the test display,
// and the GL capability record the device fills, put back when it goes.
class TestDeviceGLESOwner
{
protected:
    // False when no GLES 3 context of the level can be made.
    bool MakeTestDevice(GLLevel level = kGLLevelES30)
    {
        InstallTestDisplay(false);
        m_SavedGLCaps = GetGLCaps();
        m_SavedCompute = GetGraphicsCaps().hasComputeShaders;
        device = std::make_unique<TestDeviceGLES>();
        return device->Init(level);
    }
    void DestroyTestDevice()
    {
        device.reset();
        GetGLCaps() = m_SavedGLCaps;
        GetGraphicsCaps().hasComputeShaders = m_SavedCompute;
    }

    // The active target's pixel at (x, y), read back through the device, as 0xRRGGBBAA.
    uint32_t ActivePixel(int32_t x, int32_t y)
    {
        Image rgba(1, 1, kTexFormatRGBA32);
        EXPECT_TRUE(device->ReadbackImage(rgba, x, y, 1, 1, 0, 0));
        const uint8_t* p = rgba.GetImageData();
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }

    std::unique_ptr<TestDeviceGLES> device;

private:
    GraphicsCapsGL m_SavedGLCaps;
    bool m_SavedCompute = false;
};

// The display's pixel at (x, y), bottom-up, as 0xRRGGBBAA.
inline uint32_t ReadDisplayPixel(GfxDeviceGLES& device, int32_t x, int32_t y)
{
    GLApi& api = device.GetApi();
    device.GetFramebuffers().PrepareRenderPass();
    GLint previous = 0;
    api.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    api.glBindFramebuffer(GL_READ_FRAMEBUFFER, GetGLPlatformServices().getDisplayFramebuffer());
    uint8_t rgba[4] = {};
    api.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    api.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return (uint32_t(rgba[0]) << 24) | (uint32_t(rgba[1]) << 16) | (uint32_t(rgba[2]) << 8) | rgba[3];
}

// Links a program from vertex and fragment source and makes it the device's
// current one; 0 when it does not link. The caller deletes it.
inline uint32_t UseTestProgram(GfxDeviceGLES& device, const char* vertexSource, const char* fragmentSource)
{
    GLApi& api = device.GetApi();
    uint32_t vertex = api.CreateShader(0, vertexSource);
    uint32_t fragment = api.CreateShader(4, fragmentSource);
    uint32_t program = api.CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
    api.LinkProgram(program);
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    if (!api.CheckProgram(program))
    {
        api.DeleteProgram(program);
        return 0;
    }
    SetDeviceProgram(api, device.GetMatrixDirtyBits(), program, false, 0);
    return program;
}

// Appends a 32-bit word to prepared parameter values.
inline void PutPreparedWord(std::vector<uint8_t>& out, uint32_t word)
{
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &word, 4);
}

// Prepared values holding one vector for parameter `index` and no textures.
inline std::vector<uint8_t> PreparedVectorValues(const float (&value)[4], uint32_t index = 0)
{
    std::vector<uint8_t> out;
    PutPreparedWord(out, index);
    for (float f : value)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        PutPreparedWord(out, bits);
    }
    PutPreparedWord(out, 0xFFFF);     // end of the global section
    PutPreparedWord(out, 0);          // no textures
    PutPreparedWord(out, 0xFFFFFFFF); // end
    return out;
}
