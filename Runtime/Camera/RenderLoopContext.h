#pragma once

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderObject.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

class Camera;
class RenderNodeQueue;
class CameraShadowMapCache;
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

    // Queue up to 2500 / above it; filled once per render before any loop runs.
    dynamic_array<RenderObject> m_OpaqueObjects{kMemTempJobAlloc};
    dynamic_array<RenderObject> m_TransparentObjects{kMemTempJobAlloc};

    // The camera's values for this frame, copied so that loops and their
    // jobs read stable data while the camera may change.
    CullingParameters m_CullingParameters;
    int32_t m_ShadowCullingValue = -1;
    CameraShadowMapCache* m_ShadowCache = nullptr;
    // The camera's shadow cull data when its culling prepared one.
    const struct ShadowCasterCullContext* m_ShadowCullData = nullptr;
    Matrix4x4f m_WorldToCameraMatrix;
    Rectf m_RenderRectangle;
    Vector3f m_CameraPosition;
    bool m_SortByViewDepth = false;
    // The extra nodes that draw through a queue callback are left out.
    bool m_SkipQueueCallbackNodes = false;
    bool m_HasReplacementShader = false;
};

// Allocated with the temporary-job label; release it with that label. It
// becomes the context of renderLoop when one is given.
RenderLoopContext* CreateRenderLoopContext(Camera* camera, const ThreadSharedObject& queueOwner, RenderNodeQueue& queue,
                                           RenderLoop* renderLoop);
