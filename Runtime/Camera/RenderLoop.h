#pragma once

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

class Camera;
class RenderLoopContext;
class RenderTexture;
class Shader;
class ShaderPassContext;
class CameraShadowMapCache;
struct CullResults;

// The camera's resolved rendering path as the culling output stores it.
enum RenderingPath : int32_t
{
    kRenderingPathVertexLit = 0,
    kRenderingPathForward = 1,
    kRenderingPathLegacyDeferred = 2,
    kRenderingPathDeferredShading = 3,
};

constexpr bool IsDeferredRenderingPath(int32_t path)
{
    return path == kRenderingPathLegacyDeferred || path == kRenderingPathDeferredShading;
}

// Slots of the built-in render-texture numbers that command buffers use.
constexpr int32_t kRenderLoopTemporaryCount = 16;
// Reads the active colour target instead of a stored slot.
constexpr int32_t kRenderLoopActiveTargetSlot = 1;

// A camera's render-loop record: the context of the render under way and
// the temporary render textures the loops made for it, and the camera's
// image filters. Lives as long as the camera.
struct RenderLoop
{
    RenderLoopContext* context = nullptr;
    RenderTexture* temporaries[kRenderLoopTemporaryCount] = {};
    ImageFilters imageFilters;

    // Slots outside 0-15 hold nothing: reads give null, writes are dropped.
    void SetTemporary(int32_t slot, RenderTexture* texture);
    RenderTexture* GetTemporary(int32_t slot) const;
    ImageFilters& GetImageFilters() { return imageFilters; }
};

RenderLoop* CreateRenderLoop();
// Gives back what a render left behind, then frees the record. Null is ignored.
void DeleteRenderLoop(RenderLoop* renderLoop);

// Returns every held temporary to the pool, then releases the context.
void ReleaseRenderLoopTemporaries(RenderLoop& renderLoop);

// Renders the culled scene of the camera whose render the loop's context
// belongs to: builds the opaque and transparent lists, runs the loop of the
// rendering path and the passes around it. Main thread.
void DoRenderLoop(RenderLoop& renderLoop, int32_t renderingPath, CullResults& cullResults,
                  CameraShadowMapCache* shadowCache, bool skipQueueCallbackNodes);

// The after-opaque or the final image-filter chain with its camera events.
void RenderImageFilterStep(RenderLoop& renderLoop, RenderTexture* finalTarget, bool afterOpaque);

// The graphics settings' depth-normals shader when its setting is enabled
// and resolves to a shader; else null.
Shader* GetDepthNormalsShader();

// What a deferred loop hands back: the objects it cannot draw and the depth
// textures it made.
struct DeferredLoopOutput
{
    explicit DeferredLoopOutput(MemLabelId label) : leftovers(label) {}
    dynamic_array<RenderObject> leftovers;
    RenderTexture* depthTarget = nullptr;
    RenderTexture* depthNormals = nullptr;
    // The depth target has a depth surface of its own.
    bool resolvedDepth = false;
};

// The loops and passes the dispatcher runs, installed by the code that
// provides them. An empty slot does nothing.
struct RenderLoopFunctions
{
    // clearCamera: clear the camera target first (the forward opaque call).
    void (*runForwardShaderRenderLoop)(RenderLoopContext& context, dynamic_array<RenderObject>& objects,
                                       CullResults& cullResults, bool opaque, bool leftovers,
                                       bool clearCamera) = nullptr;
    void (*doDeferredShadingLoop)(RenderLoopContext& context, dynamic_array<RenderObject>& opaque,
                                  CullResults& cullResults, DeferredLoopOutput& output) = nullptr;
    void (*runPrepassRenderLoop)(RenderLoopContext& context, dynamic_array<RenderObject>& opaque,
                                 CullResults& cullResults, DeferredLoopOutput& output) = nullptr;
    void (*renderMotionVectors)(RenderLoopContext& context) = nullptr;
    // Draw into the bound target: the depth pass, and the replacement pass
    // of the depth-normals shader with the "RenderType" tag.
    void (*renderDepthPassFromList)(RenderLoopContext& context, const dynamic_array<RenderObject>& objects) = nullptr;
    void (*renderDepthNormalsFromList)(RenderLoopContext& context, const dynamic_array<RenderObject>& objects,
                                       Shader& depthNormalsShader) = nullptr;
    // Runs one chain of the filters (after-opaque or final) into finalTarget
    // (null for the back buffer); grabbedFromScreen: the scene was copied
    // from the back buffer into the chain's source.
    void (*renderImageFilters)(ImageFilters& filters, ShaderPassContext& passContext, RenderTexture* finalTarget,
                               bool forceIntoRT, bool afterOpaque, bool grabbedFromScreen, bool usingHDR) = nullptr;
    // Switches scene fog and returns the previous setting.
    bool (*exchangeFogEnabled)(bool enabled) = nullptr;
};
// Copies the functions; null empties every slot.
void SetRenderLoopFunctions(const RenderLoopFunctions* functions);
const RenderLoopFunctions& GetRenderLoopFunctions();
