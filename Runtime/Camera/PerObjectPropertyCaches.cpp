/*
 * Sends per-object shader values to a batch renderer while avoiding needless batch breaks, and
 * evaluates light probes from a snapshot of the lighting scene. Each cache needs Init first: it
 * stores the renderer and writes defaults straight into the built-in values. Update then compares
 * a node's data with what was last sent and, where it must send, calls Flush before setting the
 * new per-object values, so nodes already batched keep theirs. The probe functions work on a
 * LightmapSnapshot filled by TakeLightmapSnapshot from the current LightingSceneSource; a sampling
 * names a tetrahedron and its weights, which the Interpolate functions turn into lighting or
 * occlusion.
 */
#include "Runtime/Camera/PerObjectPropertyCaches.h"

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cmath>
#include <cstring>

namespace
{
const LightingSceneSource g_NoLightingScene;
// Not owned: whoever sets a source keeps it alive until another one or null replaces it.
const LightingSceneSource* g_LightingScene = nullptr;

const Vector4f kDefaultLightmapST(1.0f, 1.0f, 0.0f, 0.0f);

int SignClass(float value)
{
    return value == 0.0f ? 0 : (value < 0.0f ? -1 : 1);
}

// One value either straight into the built-in block or as a per-object value.
void WriteVector(BatchRenderer& batch, bool perObject, int32_t builtin, const Vector4f& value)
{
    if (perObject)
        batch.SetPerObjectVector(builtin, value);
    else
        batch.GetBuiltinValues().vectors[builtin] = value;
}

void WriteTexture(BatchRenderer& batch, bool perObject, int32_t builtin, TextureID texture, int32_t dimension)
{
    if (perObject)
    {
        batch.SetPerObjectTexture(builtin, texture, dimension);
        return;
    }
    BuiltinTextureEntry& entry = batch.GetBuiltinValues().textures[builtin];
    entry.textureID = texture;
    entry.dimension = dimension;
}

// The tetrahedron of a sampling, or null when its index is not one of the data's.
const Tetrahedron* FindSampledTetrahedron(const LightmapSnapshot& snapshot,
                                                    const LightProbeSampling& sampling)
{
    const LightProbeDataView& probes = snapshot.probes;
    if (probes.tetrahedra == nullptr || sampling.index < 0 ||
        static_cast<uint32_t>(sampling.index) >= probes.tetrahedronCount)
        return nullptr;
    return &probes.tetrahedra[sampling.index];
}

// Outer cells have a negative fourth probe.
int SampledProbeCount(const Tetrahedron& tetrahedron)
{
    return tetrahedron.indices[3] < 0 ? 3 : 4;
}
} // namespace

void LightmapScaleOffsetCache::Init(BatchRenderer& batchRenderer)
{
    m_BatchRenderer = &batchRenderer;
    BuiltinShaderValues& builtins = batchRenderer.GetBuiltinValues();
    builtins.vectors[kBuiltinVectorLightmapST] = kDefaultLightmapST;
    builtins.vectors[kBuiltinVectorDynamicLightmapST] = kDefaultLightmapST;
    // The built-in values already hold the defaults, so leading nodes without lightmaps cause no
    // flush.
    m_DefaultsSent = true;
}

// Only a run of default nodes shares a batch here; a node with its own transform flushes each
// time, even if it equals the previous one. The sequence default, lit, lit, default, default after
// Init flushes three times. Statically batched nodes count as default whatever their lightmap
// indices.
void LightmapScaleOffsetCache::Update(const RenderNode& node)
{
    const bool noStatic = node.lightmapIndex >= kLightmapIndexLightmappedWithoutTexture;
    const bool noDynamic = node.dynamicLightmapIndex > 0xFFFD;
    if ((noStatic && noDynamic) || node.staticBatchID != 0)
    {
        if (m_DefaultsSent)
            return;
        m_DefaultsSent = true;
        m_BatchRenderer->Flush();
        m_BatchRenderer->SetPerObjectVector(kBuiltinVectorLightmapST, kDefaultLightmapST);
        m_BatchRenderer->SetPerObjectVector(kBuiltinVectorDynamicLightmapST, kDefaultLightmapST);
        return;
    }
    m_DefaultsSent = false;
    m_BatchRenderer->Flush();
    m_BatchRenderer->SetPerObjectVector(kBuiltinVectorLightmapST, node.lightmapST);
    m_BatchRenderer->SetPerObjectVector(kBuiltinVectorDynamicLightmapST, node.dynamicLightmapST);
}

Vector4f MakeLODFadeVector(float fade)
{
    const float magnitude = std::fabs(fade);
    const float step = std::floor(16.0f * magnitude);
    return Vector4f(magnitude, step > 15.0f ? 0.9375f : step / 16.0f, 0.0f, 0.0f);
}

void LODFadeCache::Init(BatchRenderer& batchRenderer)
{
    m_BatchRenderer = &batchRenderer;
    m_Last = 0.0f;
    batchRenderer.GetBuiltinValues().vectors[kBuiltinVectorLODFade] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

// Positive fades are resent only when they reach another sixteenth: after 0.26, 0.30 is skipped
// (both step 4) and 0.32 is sent (step 5). Negative fades are resent when they differ by more than
// 1e-6. A change of sign class is always sent. m_Last stays at the value last sent, so small
// changes add up until they pass the threshold.
void LODFadeCache::Update(float fade)
{
    const int lastClass = SignClass(m_Last);
    if (lastClass == SignClass(fade))
    {
        if (lastClass == 0)
            return;
        if (lastClass < 0 && std::fabs(m_Last - fade) <= 1e-6f)
            return;
        if (lastClass > 0 && std::floor(16.0f * m_Last) == std::floor(16.0f * fade))
            return;
    }
    m_BatchRenderer->Flush();
    m_BatchRenderer->SetPerObjectVector(kBuiltinVectorLODFade, MakeLODFadeVector(fade));
    m_Last = fade;
}

// Bypasses the cache: it writes to the device at once and also sets the keywords, which
// LODFadeCache::Update leaves alone.
void SetLODFadeDirect(GfxDevice& device, ShaderPassContext& passContext, float fade)
{
    device.GetBuiltinValues().vectors[kBuiltinVectorLODFade] = MakeLODFadeVector(fade);
    SetLODFadeKeywords(passContext, SignClass(fade));
}

void SetLODFadeKeywords(ShaderPassContext& passContext, int32_t state)
{
    ShaderKeywordSet& keywords = passContext.m_Keywords;
    // Both go off first so that at most one is on afterwards; state 0 leaves both off.
    keywords.Disable(kKeywordLODFadePercentage);
    keywords.Disable(kKeywordLODFadeCrossfade);
    if (state < 0)
        keywords.Enable(kKeywordLODFadePercentage);
    else if (state > 0)
        keywords.Enable(kKeywordLODFadeCrossfade);
}

void SetWorldTransformSign(GfxDevice& device, bool mirrored)
{
    // Only w is written; the other three components keep their values.
    device.GetBuiltinValues().vectors[kBuiltinVectorWorldTransformParams].w = mirrored ? -1.0f : 1.0f;
}

void ReflectionProbeCache::Init(BatchRenderer& batchRenderer)
{
    m_BatchRenderer = &batchRenderer;
    GetLightingSceneSource().GetEmptyReflectionProbeBlock(m_Last);
    Write(m_Last, false);
}

void ReflectionProbeCache::Update(const ReflectionProbeBlock& block)
{
    // Compares raw bytes, padding included. Differing padding costs an extra flush but can never
    // hide a real change.
    if (std::memcmp(&block, &m_Last, sizeof block) != 0)
        Send(block);
}

void ReflectionProbeCache::Send(const ReflectionProbeBlock& block)
{
    m_BatchRenderer->Flush();
    m_Last = block;
    Write(block, true);
}

void ReflectionProbeCache::Write(const ReflectionProbeBlock& block, bool perObject)
{
    for (int32_t i = 0; i < 2; ++i)
    {
        const ReflectionProbeEntry& probe = block.probes[i];
        // Each probe fills four consecutive built-ins: HDR decode, box maximum, box minimum,
        // position. The second probe's four must therefore directly follow the first's. The blend
        // factor travels in w of the first probe's minimum.
        const int32_t first = kBuiltinVectorSpecCube0HDR + 4 * i;
        const Vector3f min = probe.boxCenter - probe.boxExtents;
        const Vector3f max = probe.boxCenter + probe.boxExtents;
        WriteVector(*m_BatchRenderer, perObject, first, probe.hdrDecode);
        WriteVector(*m_BatchRenderer, perObject, first + 1, Vector4f(max.x, max.y, max.z, 1.0f));
        WriteVector(*m_BatchRenderer, perObject, first + 2, Vector4f(min.x, min.y, min.z, i == 0 ? block.blend : 1.0f));
        WriteVector(*m_BatchRenderer, perObject, first + 3, probe.position);
    }
    WriteTexture(*m_BatchRenderer, perObject, kBuiltinTextureSpecCube0, block.probes[0].texture, kTexDimCUBE);
    WriteTexture(*m_BatchRenderer, perObject, kBuiltinTextureSpecCube1, block.probes[1].texture, kTexDimCUBE);
}

void GetProxyVolumeData(const dynamic_array<ProxyVolumeData>& volumes, int32_t index, ProxyVolumeData& out)
{
    // An index the list lacks would read past it.
    if (index < 0 || static_cast<size_t>(index) >= volumes.size())
        return;
    out = volumes[static_cast<size_t>(index)];
}

void ProxyVolumeCache::Init(BatchRenderer& batchRenderer)
{
    m_BatchRenderer = &batchRenderer;
    std::memset(&m_Current, 0, sizeof m_Current);
    m_Current.worldToObject.SetIdentity();
    m_LastIndex = -1;
    Write(m_Current, false, false);
}

// Only the index is compared, so data that changes under the same index is not resent. For -1
// m_Current keeps the previous volume's data, and Write marks it disabled.
void ProxyVolumeCache::Update(const dynamic_array<ProxyVolumeData>& volumes, int32_t index)
{
    if (index == m_LastIndex)
        return;
    GetProxyVolumeData(volumes, index, m_Current);
    Send(m_Current, index != -1);
    m_LastIndex = static_cast<int16_t>(index);
}

void ProxyVolumeCache::Send(const ProxyVolumeData& data, bool enabled)
{
    m_BatchRenderer->Flush();
    Write(data, enabled, true);
}

void ProxyVolumeCache::Write(const ProxyVolumeData& data, bool enabled, bool perObject)
{
    const Vector3f& extents = data.boundsExtents;
    const Vector3f min = data.boundsCenter - extents;
    const float lengthSquared = extents.x * extents.x + extents.y * extents.y + extents.z * extents.z;
    // One over the full box size: extents of 2, 4 and 5 give 0.25, 0.125 and 0.1. A disabled
    // volume or a box of almost no size gets 1 instead of a huge or infinite factor.
    const Vector4f sizeInverse = enabled && lengthSquared > 1e-10f
                                     ? Vector4f(0.5f / extents.x, 0.5f / extents.y, 0.5f / extents.z, 0.0f)
                                     : Vector4f(1.0f, 1.0f, 1.0f, 0.0f);
    const Vector4f parameters(enabled ? 1.0f : 0.0f, data.flags != 0 ? 1.0f : 0.0f, data.parameter, 0.0f);
    WriteVector(*m_BatchRenderer, perObject, kBuiltinVectorProbeVolumeMin, Vector4f(min.x, min.y, min.z, 0.0f));
    WriteVector(*m_BatchRenderer, perObject, kBuiltinVectorProbeVolumeSizeInv, sizeInverse);
    WriteVector(*m_BatchRenderer, perObject, kBuiltinVectorProbeVolumeParams, parameters);
    if (perObject)
        m_BatchRenderer->SetPerObjectMatrix(kBuiltinMatrixProbeVolumeWorldToObject, data.worldToObject);
    else
        m_BatchRenderer->GetBuiltinValues().matrices[kBuiltinMatrixProbeVolumeWorldToObject] = data.worldToObject;
    WriteTexture(*m_BatchRenderer, perObject, kBuiltinTextureProbeVolumeSH, data.texture, kTexDim3D);
}

void LightingSceneSource::GetAmbientProbe(SphericalHarmonicsL2& out) const
{
    out.SetZero();
}

void LightingSceneSource::GetEmptyReflectionProbeBlock(ReflectionProbeBlock& out) const
{
    std::memset(&out, 0, sizeof out);
}

void SetLightingSceneSource(const LightingSceneSource* source)
{
    g_LightingScene = source;
}

const LightingSceneSource& GetLightingSceneSource()
{
    return g_LightingScene != nullptr ? *g_LightingScene : g_NoLightingScene;
}

// The probe view holds pointers into the source's arrays, so these must outlive the snapshot's
// use. If fetching the data fails, the view is reset but kSnapshotHasLightProbes is still set;
// readers must test the pointers, not the flag. The second flag is set only along with the first.
void TakeLightmapSnapshot(LightmapSnapshot& snapshot)
{
    const LightingSceneSource& source = GetLightingSceneSource();
    source.GetAmbientProbe(snapshot.ambientProbe);
    snapshot.secondProbeFactor = source.GetSecondProbeFactor();
    snapshot.probes = LightProbeDataView();
    const bool hasProbes = source.HasLightProbes();
    if (hasProbes && !source.GetLightProbeData(snapshot.probes))
        snapshot.probes = LightProbeDataView();
    snapshot.flags = 0;
    if (hasProbes)
    {
        snapshot.flags |= kSnapshotHasLightProbes;
        if (source.SecondLightProbeConditionHolds())
            snapshot.flags |= kSnapshotSecondProbeCondition;
    }
}

// The snapshot only decides whether to search; the search itself runs on the render node probe
// source. Without tetrahedra the result is index -1 with zero weights, which InterpolateProbeSH
// turns into zero.
LightProbeSampling FindProbeTetrahedron(const LightmapSnapshot& snapshot, const Vector3f& position, int32_t hint)
{
    LightProbeSampling sampling = {{0.0f, 0.0f, 0.0f, 0.0f}, -1};
    if (snapshot.probes.tetrahedra == nullptr || snapshot.probes.tetrahedronCount == 0)
        return sampling;
    sampling.index = GetRenderNodeProbeSource().FindProbeTetrahedron(position, hint, sampling.weights);
    return sampling;
}

LightProbeSampling SetSingleProbeSampling(int32_t probe)
{
    // Here index holds a probe number, not a tetrahedron number as in FindProbeTetrahedron. It
    // suits GetProbeSH; the Interpolate functions would look it up as a tetrahedron.
    return {{0.0f, 0.0f, 0.0f, 0.0f}, probe};
}

// Adds the second coefficient set, scaled by the snapshot's factor, to the first. Each set has its
// own count, and one that lacks the probe contributes nothing.
void GetProbeSH(const LightmapSnapshot& snapshot, int32_t probe, SphericalHarmonicsL2& out)
{
    const LightProbeDataView& probes = snapshot.probes;
    out.SetZero();
    if (probe < 0)
        return;
    const uint32_t at = static_cast<uint32_t>(probe);
    if (probes.coefficients != nullptr && at < probes.probeCount)
        out = probes.coefficients[at];
    if (probes.secondCoefficients != nullptr && at < probes.secondCount)
        out.AddWeighted(probes.secondCoefficients[at], snapshot.secondProbeFactor);
}

void InterpolateProbeSH(const LightmapSnapshot& snapshot, const LightProbeSampling& sampling, SphericalHarmonicsL2& out)
{
    out.SetZero();
    const Tetrahedron* tetrahedron = FindSampledTetrahedron(snapshot, sampling);
    if (tetrahedron == nullptr)
        return;
    // An outer cell's fourth index is negative and names no probe, so its fourth weight is
    // ignored.
    const int count = SampledProbeCount(*tetrahedron);
    for (int i = 0; i < count; ++i)
    {
        SphericalHarmonicsL2 probe;
        GetProbeSH(snapshot, tetrahedron->indices[i], probe);
        out.AddWeighted(probe, sampling.weights[i]);
    }
}

float GetProbeOcclusion(const LightmapSnapshot& snapshot, int32_t probe, int32_t lightBakeID)
{
    const LightProbeDataView& probes = snapshot.probes;
    // Probe indices come from stored tetrahedra: one the entries lack has none for the light.
    if (probes.occlusion == nullptr || probe < 0 || static_cast<uint32_t>(probe) >= probes.occlusionCount)
        return 1.0f;
    const LightProbeOcclusion& entry = probes.occlusion[probe];
    // An entry stores occlusion for a single baked light; any other light gets 1, the same as
    // having no entry.
    return entry.m_BakedLightIndex == lightBakeID ? entry.m_Occlusion : 1.0f;
}

// The weighted sum of the corner values: weights 0.5, 0.25, 0.25 and 0 with occlusions 0.2, 1, 1
// and 1 give 0.1 + 0.25 + 0.25 = 0.6. The sum is not normalised, so it relies on weights that add
// up to 1. Without occlusion data or a valid tetrahedron the result is 1.
float InterpolateProbeOcclusion(const LightmapSnapshot& snapshot, const LightProbeSampling& sampling,
                                int32_t lightBakeID)
{
    const Tetrahedron* tetrahedron = FindSampledTetrahedron(snapshot, sampling);
    if (snapshot.probes.occlusion == nullptr || snapshot.probes.occlusionCount == 0 || tetrahedron == nullptr)
        return 1.0f;
    const int count = SampledProbeCount(*tetrahedron);
    float occlusion = 0.0f;
    for (int i = 0; i < count; ++i)
        occlusion += sampling.weights[i] * GetProbeOcclusion(snapshot, tetrahedron->indices[i], lightBakeID);
    return occlusion;
}
