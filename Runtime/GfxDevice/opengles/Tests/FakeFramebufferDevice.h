#pragma once

// The device side of the framebuffer layer for tests: texture names by id,
// clears on the bound framebuffer through the GLApi, and a log of the rest.

#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"

#include <map>
#include <string>
#include <vector>

class FakeFramebufferDevice : public FramebufferDeviceGLES
{
public:
    explicit FakeFramebufferDevice(GLApi& api) : m_Api(api) {}

    uint32_t GetTextureName(TextureID texture) override
    {
        const auto found = textures.find(texture);
        return found == textures.end() ? 0 : found->second;
    }
    void ClearBound(uint32_t flags, const float color[4], float depth, int32_t stencil) override
    {
        events.push_back("clear " + std::to_string(flags));
        const uint32_t mask = ((flags & kGfxClearColor) ? GL_COLOR_BUFFER_BIT : 0u) |
                              ((flags & kGfxClearDepth) ? GL_DEPTH_BUFFER_BIT : 0u) |
                              ((flags & kGfxClearStencil) ? GL_STENCIL_BUFFER_BIT : 0u);
        m_Api.Clear(mask, color, false, stencil, depth);
    }
    void QueueMipGeneration(RenderSurfaceGLES*) override { events.push_back("queue mips"); }
    void GenerateQueuedMips() override {}
    void ForgetSurface(RenderSurfaceGLES*) override { events.push_back("forget"); }
    void DestroySurfaceObjects(RenderSurfaceGLES*) override { events.push_back("destroy"); }

    std::map<TextureID, uint32_t> textures;
    std::vector<std::string> events;

private:
    GLApi& m_Api;
};

// A colour or depth surface backed by a device texture.
inline RenderSurfaceGLES MakeTestSurface(TextureID texture, int32_t width, int32_t height, GLFormat format,
                                         bool color = true)
{
    RenderSurfaceGLES surface{};
    surface.textureID = texture;
    surface.width = width;
    surface.height = height;
    surface.depth = 1;
    surface.samples = 1;
    surface.dim = kTexDim2D;
    surface.colorSurface = color ? 1 : 0;
    surface.format = format;
    return surface;
}
