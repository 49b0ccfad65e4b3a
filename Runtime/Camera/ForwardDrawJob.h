#pragma once

// One slice of the forward loop's sorted pass records, drawn in order: per
// record the per-object values, the pass when something it depends on
// changed, the lights of the pass, and a batch renderer that keeps
// consecutive equal-state records in one draw. Also the queue-callback
// nodes at their queues.

#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

class ForwardShaderRenderLoop;
class ShaderPassContext;
class Shader;
class SharedMaterialData;
struct ActiveLight;
struct ForwardLightBlock;
struct LightmapIndices;
struct ProxyVolumeData;
struct ReflectionProbeBlock;
struct RenderNode;
struct SharedRendererScene;
struct ShadowedLight;
namespace GfxDeviceAsyncCommand
{
class Arg;
class ArgScratch;
} // namespace GfxDeviceAsyncCommand
namespace Shadeform
{
class Pass;
}

// What must be equal for consecutive records to share one applied pass.
struct ForwardStateKey
{
    enum StateBits : uint32_t
    {
        kSubShaderMask = 0x7FFFu,
        kMirrored = 1u << 15,
        kLODFading = 1u << 16,
        kLODFadeNegative = 1u << 17,
        kReceivesShadows = 1u << 18,
    };

    const SharedMaterialData* materialData = nullptr;
    const Shader* shader = nullptr;
    const Shadeform::Pass* pass = nullptr;
    uint32_t stateBits = 0;
    uint32_t lightmapIndices = 0; // static in the low 16 bits, dynamic in the high
    const ForwardLightBlock* lightBlock = nullptr;

    LightmapIndices GetLightmapIndices() const;
};

// Keys without a light block never match; blocks match on their lights and
// fades (within 1e-6), not on their spherical harmonics.
bool ForwardStateKeysDiffer(const ForwardStateKey& a, const ForwardStateKey& b);

// The shadow state of one job: the pass context its keywords go into and
// whether a light's shadow keywords are set there.
struct ForwardShadowState
{
    ShaderPassContext* passContext;
    const ForwardShaderRenderLoop* loop;
    bool shadowKeywordsSet;
};

// Sets the light's shadow values and keywords for the next draw.
void ApplyLightShadows(ForwardShadowState& state, const ActiveLight& light, const ShadowedLight& shadowedLight,
                       bool directional);
// Clears the six shadow keywords when a light's are set.
void ClearLightShadows(ForwardShadowState& state);

// What the draw jobs read of the probe data copied into the shared renderer
// scene. The base has no reflection probes: every object takes the empty
// block of the lighting scene source. Proxy volumes come from the scene's copy.
class SceneProbeSource
{
public:
    virtual ~SceneProbeSource() = default;
    // The scene's two default probe entries.
    virtual void GetDefaultReflectionProbes(const SharedRendererScene& scene, ReflectionProbeBlock& out) const;
    // The blend of the scene's probes for a node that uses reflection probes.
    virtual void BlendReflectionProbes(const SharedRendererScene& scene, const RenderNode& node,
                                       const ReflectionProbeBlock& defaults, ReflectionProbeBlock& out) const;
    // The scene's light-probe proxy volumes; null for none.
    virtual const dynamic_array<ProxyVolumeData>* GetProxyVolumes(const SharedRendererScene& scene) const;
};
// The installed source, or the base one.
void SetSceneProbeSource(const SceneProbeSource* source);
const SceneProbeSource& GetSceneProbeSource();

// The node's per-object probe block: blended for a node that uses
// reflection probes, else the defaults.
void GetReflectionProbeData(const SharedRendererScene& scene, const RenderNode& node,
                            const ReflectionProbeBlock& defaults, ReflectionProbeBlock& out);

// The job the forward loop hands to the device, once per scratch.
void ForwardDrawJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* loop);
