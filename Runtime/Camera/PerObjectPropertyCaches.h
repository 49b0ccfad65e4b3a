#pragma once

// Shader values that change per object without belonging to the material:
// lightmap scale and offset, LOD fade, reflection probes and the light-probe
// proxy volume. Each cache is bound to one job's batch renderer, remembers
// what it sent last and sends only a changed value, flushing the pending
// batch first, so equal values keep a batch going. Also the light-probe
// sampling that the loops read from a per-frame snapshot.

#include "Runtime/Camera/LightProbeRecords.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class BatchRenderer;
class GfxDevice;
class ShaderPassContext;

// Built-in numbers of the values written here.
enum PerObjectBuiltinValue : int32_t
{
    kBuiltinVectorWorldTransformParams = 37,
    kBuiltinVectorLODFade = 60,
    kBuiltinVectorLightmapST = 61,
    kBuiltinVectorDynamicLightmapST = 62,
    kBuiltinVectorSpecCube0HDR = 108, // then BoxMax, BoxMin, ProbePosition; probe 1 follows
    kBuiltinVectorProbeVolumeMin = 119,
    kBuiltinVectorProbeVolumeSizeInv = 120,
    kBuiltinVectorProbeVolumeParams = 121,
    kBuiltinMatrixProbeVolumeWorldToObject = 18,
    kBuiltinTextureSpecCube0 = 19,
    kBuiltinTextureSpecCube1 = 20,
    kBuiltinTextureProbeVolumeSH = 24,
};

// Built-in keyword numbers of the LOD fade modes.
constexpr int32_t kKeywordLODFadePercentage = 24;
constexpr int32_t kKeywordLODFadeCrossfade = 25;

class LightmapScaleOffsetCache
{
public:
    // Writes the defaults (1, 1, 0, 0) to the device's built-in values.
    void Init(BatchRenderer& batchRenderer);
    // Defaults are sent once per run of objects that use them; a lightmapped
    // object's values are sent every time.
    void Update(const RenderNode& node);

private:
    BatchRenderer* m_BatchRenderer = nullptr;
    bool m_DefaultsSent = false;
};

class LODFadeCache
{
public:
    void Init(BatchRenderer& batchRenderer);
    // Positive fades that share a 1/16 step, and negative ones within 1e-6,
    // count as unchanged.
    void Update(float fade);

private:
    BatchRenderer* m_BatchRenderer = nullptr;
    float m_Last = 0.0f;
};

// The fade vector (|f|, f quantised to 1/16 steps, 0, 0).
Vector4f MakeLODFadeVector(float fade);
// Straight into the device's built-in values, with the keywords of its sign.
void SetLODFadeDirect(GfxDevice& device, ShaderPassContext& passContext, float fade);
// -1 "LOD_FADE_PERCENTAGE", +1 "LOD_FADE_CROSSFADE", 0 neither.
void SetLODFadeKeywords(ShaderPassContext& passContext, int32_t state);
// w of "kavel_WorldTransformParams": -1 mirrored, else 1 (built-in values only).
void SetWorldTransformSign(GfxDevice& device, bool mirrored);

struct ReflectionProbeEntry
{
    Vector3f boxCenter;
    Vector3f boxExtents;
    TextureID texture; // the probe's cubemap
    Vector4f hdrDecode;
    Vector4f position;
};

// The per-object result of the reflection-probe system.
struct ReflectionProbeBlock
{
    ReflectionProbeEntry probes[2];
    float blend;
};
static_assert(sizeof(ReflectionProbeBlock) == 124, "compared as raw bytes");

class ReflectionProbeCache
{
public:
    // Starts from the probe system's empty block, written to the device's
    // built-in values.
    void Init(BatchRenderer& batchRenderer);
    // Sends the block when any of its bytes differs from the last one sent.
    void Update(const ReflectionProbeBlock& block);
    void Send(const ReflectionProbeBlock& block);

private:
    void Write(const ReflectionProbeBlock& block, bool perObject);

    ReflectionProbeBlock m_Last;
    BatchRenderer* m_BatchRenderer = nullptr;
};

// One light-probe proxy volume of the scene.
struct ProxyVolumeData
{
    TextureID texture; // the volume's 3D SH texture
    float parameter;
    Vector3f boundsCenter;
    Vector3f boundsExtents;
    Matrix4x4f worldToObject;
    uint8_t flags;
};

// Copies the volume when index is not -1; out keeps what it held for -1 and
// for an index the list does not have.
void GetProxyVolumeData(const dynamic_array<ProxyVolumeData>& volumes, int32_t index, ProxyVolumeData& out);

class ProxyVolumeCache
{
public:
    // Writes the empty volume to the device's built-in values.
    void Init(BatchRenderer& batchRenderer);
    // Sends the node's volume when its index differs from the last one sent;
    // -1 sends a disabled volume that keeps the previous volume's data.
    void Update(const dynamic_array<ProxyVolumeData>& volumes, int32_t index);
    void Send(const ProxyVolumeData& data, bool enabled);

private:
    void Write(const ProxyVolumeData& data, bool enabled, bool perObject);

    ProxyVolumeData m_Current;
    int16_t m_LastIndex = -1;
    BatchRenderer* m_BatchRenderer = nullptr;
};


// The scene's baked light-probe data as the sampling reads it.
struct LightProbeDataView
{
    const Tetrahedron* tetrahedra = nullptr;
    uint32_t tetrahedronCount = 0;
    const SphericalHarmonicsL2* coefficients = nullptr;
    uint32_t probeCount = 0;
    const LightProbeOcclusion* occlusion = nullptr;
    uint32_t occlusionCount = 0;
    const SphericalHarmonicsL2* secondCoefficients = nullptr; // optional
    uint32_t secondCount = 0;
};

enum LightmapSnapshotFlags : uint8_t
{
    kSnapshotHasLightProbes = 1,
    kSnapshotSecondProbeCondition = 2,
};

// Taken once per loop call on the main thread, read by all its jobs.
struct LightmapSnapshot
{
    SphericalHarmonicsL2 ambientProbe;
    float secondProbeFactor;
    LightProbeDataView probes; // empty when the scene's probe data is not valid
    uint8_t flags;
};

// What the per-object values read of the lighting system's scene data. The
// base answers "no probes": zero ambient, an all-zero empty reflection block.
class LightingSceneSource
{
public:
    virtual ~LightingSceneSource() = default;
    virtual void GetAmbientProbe(SphericalHarmonicsL2& out) const;
    // The lightmap settings' factor of the second coefficient set.
    virtual float GetSecondProbeFactor() const { return 0.0f; }
    virtual bool HasLightProbes() const { return false; }
    // False when the light probes' data is not valid.
    virtual bool GetLightProbeData(LightProbeDataView& /*out*/) const { return false; }
    // The lightmap settings' second light-probe condition.
    virtual bool SecondLightProbeConditionHolds() const { return false; }
    virtual void GetEmptyReflectionProbeBlock(ReflectionProbeBlock& out) const;
};
// The installed source, or the base one.
void SetLightingSceneSource(const LightingSceneSource* source);
const LightingSceneSource& GetLightingSceneSource();

void TakeLightmapSnapshot(LightmapSnapshot& snapshot);

// Light-probe sampling over a snapshot.
LightProbeSampling FindProbeTetrahedron(const LightmapSnapshot& snapshot, const Vector3f& position, int32_t hint);
LightProbeSampling SetSingleProbeSampling(int32_t probe);
// Zero for a probe the data does not hold.
void GetProbeSH(const LightmapSnapshot& snapshot, int32_t probe, SphericalHarmonicsL2& out);
void InterpolateProbeSH(const LightmapSnapshot& snapshot, const LightProbeSampling& sampling,
                        SphericalHarmonicsL2& out);
// 1 where a probe has no entry for the light, the index is invalid or the
// data holds no occlusion.
float InterpolateProbeOcclusion(const LightmapSnapshot& snapshot, const LightProbeSampling& sampling,
                                int32_t lightBakeID);
float GetProbeOcclusion(const LightmapSnapshot& snapshot, int32_t probe, int32_t lightBakeID);
