#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"

class GLApi;
class FramebufferDeviceGLES;
struct RenderSurfaceGLES;

// Render surfaces whose textures want mips once rendering into them ends;
// the framebuffer layer queues them when a pass starts and the queue is
// processed when the next one starts.
class MipGenerationQueueGLES
{
public:
    void Add(RenderSurfaceGLES* surface) { m_Surfaces.push_back(surface); }
    // Generates the mips of every queued surface's texture and empties the queue.
    void Process(GLApi& api, FramebufferDeviceGLES& textures);
    // Drops every entry of a surface that is going away.
    void Forget(const RenderSurfaceGLES* surface);
    bool IsEmpty() const { return m_Surfaces.empty(); }

private:
    dynamic_array<RenderSurfaceGLES*> m_Surfaces;
};
