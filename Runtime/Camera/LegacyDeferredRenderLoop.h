#pragma once
// The light pre-pass loop (rendering path 2): a base pass writes normals,
// depth and a stencil code, the lights accumulate into a light buffer, and a
// final pass draws the objects again reading it. Objects without pre-pass
// passes are handed back to the dispatcher for the forward loop.
#include "Runtime/Camera/RenderObject.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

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
