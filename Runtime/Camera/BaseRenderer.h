#pragma once

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>

class BaseRenderer;
class Camera;
class RenderNodeQueue;
class ShaderPropertySheet;
class SharedMaterialData;
struct PerThreadPageAllocator;
struct RenderNode;

// The renderer kind in the low six bits of the flag word.
enum RendererType : uint32_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSprite = 3,
    kRendererTrail = 5,
    kRendererParticleSystem = 7,
    kRendererIntermediate = 9,
};
// Kinds up to this one are Renderer components with an instance id.
constexpr uint32_t kLastRendererComponentType = 8;
constexpr int kRendererTypeCallbackCount = 10;
constexpr int kRenderNodeHookTypeCount = 16;

// The 24-bit flag word shared by renderers and their nodes.
enum RendererFlagBits : uint32_t
{
    kRendererTypeMask = 0x3F,
    kShadowCastingShift = 6,
    kShadowCastingMask = 3u << kShadowCastingShift,
    kReceiveShadowsFlag = 1u << 8,
    kHasLastPositionDataFlag = 1u << 9,
    kMotionVectorsFlag = 1u << 10,
    kVisibleFlag = 1u << 11,
    kSingleLightProbeFlag = 1u << 12,
    kReflectionProbeUsageShift = 13,
    kReflectionProbeUsageMask = 3u << kReflectionProbeUsageShift,
    kLightProbeUsageShift = 15,
    kLightProbeUsageMask = 3u << kLightProbeUsageShift,
    kRendererFlagWordMask = 0xFFFFFF,
};
// Shadow casting 1, receives shadows, renders motion vectors.
constexpr uint32_t kDefaultRendererFlags = 0x540;

enum LightProbeUsage : uint32_t
{
    kLightProbeUsageOff = 0,
    kLightProbeUsageBlendProbes = 1,
    kLightProbeUsageProxyVolume = 2,
};

// Lightmap indices at or above this mean "no static lightmap".
constexpr uint16_t kLightmapIndexNotLightmapped = 0xFFFF;
constexpr uint16_t kLightmapIndexLightmappedWithoutTexture = 0xFFFE;

inline uint32_t GetRendererType(uint32_t flags)
{
    return flags & kRendererTypeMask;
}
inline uint32_t GetShadowCastingMode(uint32_t flags)
{
    return (flags & kShadowCastingMask) >> kShadowCastingShift;
}
inline uint32_t GetLightProbeUsage(uint32_t flags)
{
    return (flags & kLightProbeUsageMask) >> kLightProbeUsageShift;
}
inline uint32_t GetReflectionProbeUsage(uint32_t flags)
{
    return (flags & kReflectionProbeUsageMask) >> kReflectionProbeUsageShift;
}

// The leading block of the renderer data, which every node copies at once.
struct RendererNodeData
{
    Matrix4x4f worldMatrix;
    Matrix4x4f previousWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    uint32_t transformType;
    uint32_t sortingKey;
    ShaderPropertySheet* customProperties;
    Vector4f lightmapST;
    Vector4f dynamicLightmapST;
    uint16_t lightmapIndex;
    uint16_t dynamicLightmapIndex;
    int32_t lightProbeHint;
    uint32_t flags;
};

// The per-renderer data culling reads each frame.
struct RendererData : RendererNodeData
{
    bool transformDirty;
    bool boundsDirty;
    InstanceID lightProbeVolumeOverride;
    InstanceID probeAnchor;
};

// What a renderer's node is filled from: which renderer, its LOD fade, the
// slot to write and the filling thread's scratch.
struct RenderNodeFillItem
{
    BaseRenderer* renderer;
    float lodFade;
    uint32_t nodeIndex;
    PerThreadPageAllocator* scratch;
};

// The interface through which culling and the render loops see anything
// that draws.
class BaseRenderer
{
public:
    explicit BaseRenderer(uint32_t rendererType);
    virtual ~BaseRenderer();

    // The common fill; overrides run it first and add their draw data.
    // Returns the node index, or -1 when the renderer makes no node.
    virtual int32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillItem& item);
    virtual void InvokeRendererTypeCallbacks();
    virtual void OnBecameVisible() { m_RendererData.flags |= kVisibleFlag; }
    virtual void OnBecameInvisible() { m_RendererData.flags &= ~kVisibleFlag; }
    virtual int32_t GetLayer() const = 0;
    virtual int32_t GetMaterialCount() const = 0;
    virtual InstanceID GetMaterial(int32_t index) const = 0;
    virtual int32_t GetSubMeshIndex(int32_t index) const { return index; }
    virtual InstanceID GetStaticBatchMeshID() const { return 0; }
    virtual void StorePreviousMatrix() { m_RendererData.previousWorldMatrix = m_RendererData.worldMatrix; }
    // Refreshes the world matrix / local bounds as their dirty flags ask and
    // sets the world bounds; leaves the flags to the caller.
    virtual void UpdateWorldBounds() = 0;

    // What the scene and the node fill need of the component that carries
    // this interface; an intermediate renderer keeps the defaults.
    virtual InstanceID GetRendererInstanceID() const { return 0; }
    virtual void SetSceneHandle(int32_t /*handle*/) {}
    // Sends "OnWillRenderObject" to the component's game object.
    virtual void SendWillRenderObject() {}

    const AABB& GetWorldAABB();
    const AABB& GetLocalAABB();
    // Runs UpdateWorldBounds when a dirty flag is set and clears both.
    void RefreshBoundsIfDirty();

    uint32_t GetRendererType() const { return m_RendererData.flags & kRendererTypeMask; }
    // Per-renderer data beyond the shared mesh; none for every renderer here.
    virtual int32_t GetExtraDataCount() const { return 0; }
    uint32_t GetFlags() const { return m_RendererData.flags; }
    RendererData& GetRendererData() { return m_RendererData; }
    const RendererData& GetRendererData() const { return m_RendererData; }

protected:
    RendererData m_RendererData;
};

// The render manager's current camera and its world-to-camera matrix, for a
// renderer's own type-callback invocation; null while none renders.
using CurrentCameraFunc = Camera* (*)(Matrix4x4f& worldToCamera);
void SetRenderNodeCurrentCameraFunc(CurrentCameraFunc function);
