#pragma once

#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"

#include <cstdint>
#include <map>
#include <memory>

// What the device keeps per platform GL context.
struct GLContextData
{
    GLContextData(uintptr_t handle, GLApi& api, FramebufferDeviceGLES& device);

    uintptr_t handle;
    GLApi& api;
    FramebufferCacheGLES framebuffers;
    // Made at construction where the level needs a bound vertex array, else 0.
    uint32_t defaultVertexArray;
};

// The device's GL contexts by platform handle. Render thread only, unlocked.
class GLContextRegistry : public GLContextDefaults, public SurfacePurgeQueueGLES
{
public:
    // The handle that asks for the main (first registered) context.
    static constexpr uintptr_t kMainContext = 1;

    explicit GLContextRegistry(FramebufferDeviceGLES& device) : m_Device(device) {}

    // Registers an unknown handle, makes its context current and resets the
    // GL state, also when it was current already.
    GLContextData& MakeCurrent(GLApi& api, uintptr_t handle);
    uint32_t GetDefaultFramebuffer() override;
    uint32_t GetDefaultVertexArray(GLApi& api) override;
    void QueueSurfacePurgeInOthers(RenderSurfaceGLES* surface) override;
    // Forgets every context's framebuffers (their GL objects are gone) and
    // leaves no context current.
    void ReleaseAll();

    GLContextData* GetCurrent() const { return m_Current; }
    GLContextData* GetMain() const { return m_Main; }
    size_t GetContextCount() const { return m_Contexts.size(); }

private:
    FramebufferDeviceGLES& m_Device;
    std::map<uintptr_t, std::unique_ptr<GLContextData>> m_Contexts;
    GLContextData* m_Current = nullptr;
    GLContextData* m_Main = nullptr;
};
