#pragma once
// The light pre-pass loop (rendering path 2): a base pass writes normals,
// depth and a stencil code, the lights accumulate into a light buffer, and a
// final pass draws the objects again reading it. Objects without pre-pass
// passes are handed back to the dispatcher for the forward loop.
#include "Runtime/Camera/RenderObject.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class RenderNodeQueue;
struct RenderNode;

// What the pre-pass draw order compares: the nodes the objects point at.
struct PrepassObjectOrder
{
    const RenderNodeQueue* queue;
    bool distanceBuckets; // the forward opaque rule: off on GPUs with hidden-surface removal
};

// True when object a is drawn before object b.
bool PrepassObjectLess(const PrepassObjectOrder& order, const RenderObject& a, const RenderObject& b);

// Sorts the opaque list in place by the pre-pass draw order.
void SortPrepassObjects(dynamic_array<RenderObject>& objects, const PrepassObjectOrder& order);

// The pre-pass sub-shader of an object: its chosen one, else the shader's
// one for the pre-pass path; -1 for none.
int32_t GetPrepassSubShaderIndex(const RenderObject& object);

// The base pass's shadow-distance test: false only when the object and its
// bounds' reach along the view axis both lie beyond the culling distance.
bool PrepassWithinShadowDistance(const RenderObject& object, const RenderNode& node, const Matrix4x4f& worldToCamera,
                                 float shadowCullingDistance);

// The world bounds of the objects that receive shadows within the shadow
// distance; empty (+infinity .. -infinity) until one is added.
struct PrepassReceiverBounds
{
    PrepassReceiverBounds();
    void Add(const AABB& bounds);
    bool IsEmpty() const;

    MinMaxAABB box;
    bool forwardReceivers = false; // a leftover receives shadows
};

// Appends, in draw order, the objects without a pre-pass sub-shader to the
// leftovers; their shadow receivers grow the bounds and set forwardReceivers.
void SplitPrepassLeftovers(const RenderNodeQueue& queue, const dynamic_array<RenderObject>& objects,
                           const Matrix4x4f& worldToCamera, float shadowCullingDistance,
                           dynamic_array<RenderObject>& leftovers, PrepassReceiverBounds& bounds);

class DeferredRenderLoop;
class Material;
class RenderLoopContext;
class RenderTexture;
class ShaderPassContext;
struct CullResults;
struct DeferredLightList;
struct DeferredLoopOutput;

// Render-loop slots of the pre-pass textures.
constexpr int32_t kBuiltinRenderTextureBasePassDepthSlot = 6;
constexpr int32_t kBuiltinRenderTextureNormalsSpecSlot = 7;
constexpr int32_t kBuiltinRenderTextureLightBufferSlot = 8;

// The process-wide legacy deferred material (built-in shader 2, at least two
// passes: 0 for an LDR light buffer, 1 for an HDR one); null without one.
Material* GetLegacyDeferredMaterial();

// The dispatcher's loop for rendering path 2: the leftovers, the depth
// target, the depth-normals texture and the resolved flag go to output.
void RunPrepassRenderLoop(RenderLoopContext& context, dynamic_array<RenderObject>& opaque, CullResults& cullResults,
                          DeferredLoopOutput& output);

// Writes normals, depth and stencil codes of the pre-pass objects into the
// "Deferred NormalsSpec" buffer and returns it; the others go to the
// loop's leftovers.
RenderTexture* RenderPrepassBase(DeferredRenderLoop& loop, const dynamic_array<RenderObject>& objects,
                                 RenderTexture* cameraTarget, PrepassReceiverBounds& bounds);
// Draws the lights into the light buffer and registers it; without lights
// a 16 x 16 buffer stands in, without the legacy material nothing is made.
RenderTexture* RenderPrepassLights(DeferredRenderLoop& loop, DeferredLightList& list, RenderTexture* cameraTarget,
                                   TextureID depthTexture, RenderTexture* normals, const Vector4f& shadowFade, bool hdr,
                                   bool forwardReceivers);
// Draws the pre-pass objects again into the camera target, reading the
// light buffer (null: black in HDR, white otherwise).
void RenderPrepassFinal(DeferredRenderLoop& loop, const dynamic_array<RenderObject>& objects,
                        RenderTexture* cameraTarget, RenderTexture* lightBuffer, bool hdr);
// The base pass again into a depth texture of its own, for devices that
// cannot read the depth buffer; null when the pool gives none.
RenderTexture* RenderBasePassDepth(DeferredRenderLoop& loop, const dynamic_array<RenderObject>& objects,
                                   ShaderPassContext& passContext);
