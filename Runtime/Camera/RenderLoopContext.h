#pragma once

#include "Runtime/Core/Utilities/ThreadSharedObject.h"

class Camera;
class RenderNodeQueue;
struct RenderLoop;

// The per-camera-render record that the render loops, passes and their jobs
// share. The creator holds the first reference; every holder that outlives
// the call takes one and gives it back with ReleaseWithLabel(kMemTempJobAlloc).
class RenderLoopContext : public ThreadSharedObject
{
public:
    // Takes a reference on queueOwner, released when the context goes.
    RenderLoopContext(Camera* camera, const ThreadSharedObject& queueOwner, RenderNodeQueue& queue,
                      RenderLoop* renderLoop);
    ~RenderLoopContext() override;

    RenderLoopContext(const RenderLoopContext&) = delete;
    RenderLoopContext& operator=(const RenderLoopContext&) = delete;

    Camera* m_Camera;
    const ThreadSharedObject* m_RenderNodeQueueOwner;
    RenderNodeQueue* m_RenderNodeQueue;
    RenderLoop* m_RenderLoop;
};

// Allocated with the temporary-job label; release it with that label.
RenderLoopContext* CreateRenderLoopContext(Camera* camera, const ThreadSharedObject& queueOwner, RenderNodeQueue& queue,
                                           RenderLoop* renderLoop);
