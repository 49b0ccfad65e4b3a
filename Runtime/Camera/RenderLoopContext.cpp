/*
 * Builds the shared record of one camera render and ties it to the queue's owner: the constructor
 * takes a reference that the destructor gives back, so the owner outlives the context.
 */
#include "Runtime/Camera/RenderLoopContext.h"

#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

RenderLoopContext::RenderLoopContext(Camera* camera, const ThreadSharedObject& queueOwner, RenderNodeQueue& queue,
                                     RenderLoop* renderLoop)
    : m_Camera(camera), m_RenderNodeQueueOwner(&queueOwner), m_RenderNodeQueue(&queue), m_RenderLoop(renderLoop)
{
    queueOwner.AddRef();
}

RenderLoopContext::~RenderLoopContext()
{
    // This can be the last reference, so the owner must be freeable with this label.
    m_RenderNodeQueueOwner->ReleaseWithLabel(kMemTempJobAlloc);
}

RenderLoopContext* CreateRenderLoopContext(Camera* camera, const ThreadSharedObject& queueOwner, RenderNodeQueue& queue,
                                           RenderLoop* renderLoop)
{
    RenderLoopContext* context = KavelNew<RenderLoopContext>(kMemTempJobAlloc, camera, queueOwner, queue, renderLoop);
    if (renderLoop != nullptr)
        renderLoop->context = context;
    return context;
}
