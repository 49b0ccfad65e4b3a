/*
 * Renders one light's casters into a pooled shadow texture, from a header that the shadow-map job
 * has filled in. DrawShadowMap gets the texture, waits for the job, sets the light's shader values
 * and splits the work into one or more commands. Each command runs DrawShadowMapAsync, which sets
 * up the cube faces, cascade tiles or spot view and has DrawShadowCasters sort, batch and draw the
 * casters. The commands share the header as read-only data, while each has its own scratch with a
 * caster list and pass context that it may change. The job's fence has to be waited on before
 * casters, matrices or light values are read from the header.
 */
#include "Runtime/Camera/ShadowMapRendering.h"

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/BillboardParams.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/DepthReplacementPass.h"
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ParallelSort.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/Camera/ShadowShaderState.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kShadowMapDepthFormat = 1; // 16 bits
constexpr int32_t kFilterPoint = 0;
constexpr int32_t kFilterBilinear = 1;

Plane ToPlane(const FrustumPlane& p)
{
    return Plane(p.x, p.y, p.z, p.w);
}

// Colour and depth are both cleared to 1, so a texel no caster covers holds the upper end of the
// range whichever of the two the map's format keeps.
void ClearShadowMapTarget()
{
    ClearWithFallbackQuad(kGfxClearAll, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0, nullptr);
}

// The light's command buffers of one light event, prepared and executed.
void RunLightEvent(const LightData& light, int32_t event, ShaderPassContext& passContext, bool prepare)
{
    // A light without command buffers makes this a no-op, so callers need no check of their own.
    if (light.commandBuffers == nullptr)
        return;
    RenderNodeQueue queue(kMemTempJobAlloc);
    if (prepare)
        light.commandBuffers->PrepareEvent(event, passContext, queue);
    else
        light.commandBuffers->ExecuteEvent(event, passContext, queue);
}

// Applied to point and spot lights only; directional lights get their bias from
// ComputeDirectionalShadowBias, which has no doubling.
bool ShadowBiasDoubled()
{
    return GetGraphicsCaps().isOpenGLES2Level;
}
} // namespace

// The pass context is copied into the scratch because DrawShadowCasters changes its LOD fade
// keywords while drawing, and commands must not disturb each other's keywords.
ShadowMapJobHeaderScratch::ShadowMapJobHeaderScratch(RenderTexture* texture, const ShaderPassContext& context)
    : shadowMap(texture), passContext(kMemTempJobAlloc), casters(kMemTempJobAlloc)
{
    passContext.CopyFrom(context);
}

// The result is at least 1, which matters because DrawShadowMap divides by it. For a point light
// it is 1, 2, 3 or 6, so that the six faces split evenly: 8 workers and 400 casters give 3
// commands of two faces each. Other lights get one command per started block of 128 casters,
// capped by the workers: 300 casters and 8 workers give 300 / 128 + 1 = 3.
int32_t ComputeShadowCommandCount(int32_t lightType, int32_t workers, int32_t casterCount)
{
    const int32_t w = std::max(workers, 1);
    const int32_t c = std::max(casterCount, 0);
    if (lightType == kLightPoint)
    {
        if (w >= 6 && c > 768)
            return 6;
        if (w >= 3 && c > 384)
            return 3;
        if (w >= 2 && c > 256)
            return 2;
        return 1;
    }
    return std::max(1, std::min(w, c / 128 + 1));
}

// Packs the draw order into one integer, from the top bit down: two-sided (63), material identity
// (40-62), second flag (39), sort value (23-38), submesh (15-22), depth (0-14). State changes thus
// outrank depth, which only orders parts that are otherwise equal. DrawShadowCasters reads the key
// back with shifts of 40 and 63, so a change of layout has to be made there too.
uint64_t MakeShadowCasterSortKey(float depth01, int32_t subMesh, uint32_t sortValue, bool secondFlag,
                                 uint32_t materialSortIdentity, bool twoSided)
{
    // NaN is replaced first, because clamp would let it through and converting it to an integer is
    // undefined. A depth of 0.5 becomes 8191 after truncation.
    const float depth = std::isnan(depth01) ? 0.0f : std::clamp(depth01, 0.0f, 1.0f);
    uint64_t key = static_cast<uint64_t>(depth * 16383.0f) & 0x7FFFu;
    key |= (static_cast<uint64_t>(static_cast<uint32_t>(subMesh)) & 0xFFu) << 15;
    key |= (static_cast<uint64_t>(sortValue) & 0xFFFFu) << 23;
    key |= (secondFlag ? uint64_t(1) : uint64_t(0)) << 39;
    key |= (static_cast<uint64_t>(materialSortIdentity) & 0x7FFFFFu) << 40;
    key |= (twoSided ? uint64_t(1) : uint64_t(0)) << 63;
    return key;
}

// The sign is dropped here and reaches the shader through SetLODFadeKeywords instead. The second
// component is the fade rounded down to sixteenths and capped at 15/16: 0.3 gives 4 / 16 = 0.25,
// and 1.0 gives 0.9375.
Vector4f ComputeShadowLODFade(float fade)
{
    const float a = std::fabs(fade);
    return Vector4f(a, std::min(std::floor(a * 16.0f) / 16.0f, 0.9375f), 0.0f, 0.0f);
}

// The depth bias is scaled by the projection's z scale, so it follows the cascade's depth range:
// bias 0.05 with a scale of -0.02 gives 0.001. The normal bias is measured in texels, using the
// larger texel side: 0.4 with texels of 0.1 gives 0.04, and 0.1 after the soft filter's widening.
Vector4f ComputeDirectionalShadowBias(float bias, float projectionM22, float normalBias, float texelSizeX,
                                      float texelSizeY, bool softFilter)
{
    Vector4f value(-bias * projectionM22, 1.0f, normalBias * std::max(texelSizeX, texelSizeY), 0.0f);
    if (softFilter)
        value.z *= 2.5f;
    return value;
}

// Every condition must hold; if one fails, the directional normal bias stays unwidened. The
// quality values come from the header, so all commands of one map reach the same answer.
bool UsesSoftShadowFilter(const ShadowMapJobHeader& header)
{
    return header.shadowType == kShadowTypeSoft && GetGraphicsCaps().shaderLevel >= 30 &&
           header.useCascadedShadowMaps &&
           IsSoftShadowFilterAvailable(header.qualityShadows, header.qualityShadowDistance);
}

void RestoreWireframe(bool savedFlag)
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetWireframe(savedFlag);
}

// Draws the casters whose visibleCascades has bit cascadeIndex set. The caller must already have
// set the target, the view and projection matrices and the light's shadow bias vector. The casters
// may be a slice of the light's list, but parts must be the whole array, since firstPart and
// endPart index into it.
void DrawShadowCasters(int32_t cascadeIndex, const ShadowCasterCullContext& cullData, ShaderPassContext& passContext,
                       const dynamic_array<CasterEntry>& casters, const dynamic_array<CasterPartEntry>& parts,
                       const RenderNodeQueue& renderNodes, bool allowDynamicBatching)
{
    GfxDevice& device = *GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();

    dynamic_array<ShadowCasterSortRecord> records(kMemTempJobAlloc);
    // The same matrix serves every cascade and face, because the depth it yields only affects the
    // sort order and not what is rasterised.
    const Matrix4x4f& toClip = cullData.shadowWorldToClip;
    for (size_t i = 0; i < casters.size(); ++i)
    {
        const CasterEntry& caster = casters[i];
        if ((caster.visibleCascades & (1 << cascadeIndex)) == 0)
            continue;
        const RenderNode& node = renderNodes.GetNode(static_cast<uint32_t>(caster.nodeIndex));
        const Vector3f& c = caster.bounds->m_Center;
        const float w = toClip.Get(3, 0) * c.x + toClip.Get(3, 1) * c.y + toClip.Get(3, 2) * c.z + toClip.Get(3, 3);
        const float z = toClip.Get(2, 0) * c.x + toClip.Get(2, 1) * c.y + toClip.Get(2, 2) * c.z + toClip.Get(2, 3);
        // The perspective divide is skipped for w = 0, which sorts the caster at depth 0. Values
        // outside 0 to 1 are clamped when the key is made.
        const float depth = w != 0.0f ? z / w : 0.0f;
        const bool twoSided = GetShadowCastingMode(node.flags) == 2;
        for (uint64_t p = caster.firstPart; p < caster.endPart; ++p)
        {
            const CasterPartEntry& part = parts[p];
            const uint64_t key =
                MakeShadowCasterSortKey(depth, part.subMeshIndex, node.sortingKey, node.secondarySortValue != 0,
                                        part.material->shadowCasterHash, twoSided);
            records.push_back(ShadowCasterSortRecord{key, static_cast<int32_t>(i), p});
        }
    }
    JobFence sorted = ParallelSort(records.data(), records.size(), JobFence());
    // The sort works on the records' own memory, so it has to finish before they are read or the
    // array goes out of scope.
    SyncFence(sorted);
    // Leaving here is possible without any clean-up because no device state has been changed yet.
    if (records.empty())
        return;

    device.SetGlobalDepthBias(1.0f, 1.0f);
    BuiltinShaderValues& builtins = device.GetBuiltinValues();
    builtins.vectors[kBuiltinVectorLODFade] = Vector4f(0, 0, 0, 0);
    SetLODFadeKeywords(passContext, 0);
    // Taken from the device on entry, so a caller that needs a normal bias must set the vector
    // again before each call: the loop may leave the variant without it behind.
    const Vector4f fullBias = builtins.vectors[kBuiltinVectorLightShadowBias];
    Vector4f noNormalBias = fullBias;
    noNormalBias.z = 0.0f;
    {
        BatchRenderer batch(renderNodes, allowDynamicBatching);
        bool previousParticleType = false;
        float currentFade = 0.0f;
        int currentFadeStep = 0;
        int currentFadeSign = 0;
        uint64_t currentHigh = ~uint64_t(0);
        uint32_t currentBatching = 0;
        bool first = true;
        const Shadeform::Pass* pass = nullptr;
        int32_t passIndex = 0;
        for (const ShadowCasterSortRecord& record : records)
        {
            const CasterEntry& caster = casters[static_cast<size_t>(record.casterIndex)];
            const CasterPartEntry& part = parts[record.partIndex];
            const RenderNode& node = renderNodes.GetNode(static_cast<uint32_t>(caster.nodeIndex));
            const uint32_t type = GetRendererType(node.flags);
            // Renderer types 4 to 7 are drawn without the normal bias. The batch is flushed before
            // the vector changes, so that nodes already queued are drawn with the bias they were
            // added under.
            const bool particleType = type >= 4 && type <= 7;
            if (first || particleType != previousParticleType)
            {
                batch.Flush();
                builtins.vectors[kBuiltinVectorLightShadowBias] = particleType ? noNormalBias : fullBias;
                previousParticleType = particleType;
            }
            const float fade = caster.lodFade;
            // Only a change of sixteenth breaks the batch here. Fades 0.30 and 0.31 both fall in
            // step 4 and share the quantised value 0.25, so the vector is rewritten without a
            // flush.
            const int fadeStep = static_cast<int>(std::floor(std::fabs(fade) * 16.0f));
            if (first || fadeStep != currentFadeStep || fade != currentFade)
            {
                if (fadeStep != currentFadeStep)
                    batch.Flush();
                builtins.vectors[kBuiltinVectorLODFade] = ComputeShadowLODFade(fade);
                currentFadeStep = fadeStep;
                currentFade = fade;
            }
            const int fadeSign = fade < 0.0f ? -1 : (fade > 0.0f ? 1 : 0);
            // The high bits hold the material identity and the two-sided flag, so equal values
            // mean the pass and cull mode can stay as they are.
            const uint64_t high = record.key >> 40;
            // Keywords, cull mode and pass apply to whole batches, so whatever is queued must be
            // drawn before they change. The pass is looked up again only when the high bits
            // change; a new fade sign or property hash applies the same pass once more with the
            // new state.
            if (first || fadeSign != currentFadeSign || high != currentHigh || node.propertiesHash != currentBatching)
            {
                batch.Flush();
                SetLODFadeKeywords(passContext, fadeSign);
                device.SetForceCullMode((record.key >> 63) != 0 ? kCullOff : kCullUnknown);
                if (first || high != currentHigh)
                    pass = part.shader->GetShadowCasterPassFor(part.subShaderIndex, passIndex);
                if (pass != nullptr)
                    batch.ApplyShaderPass(passContext, *part.material, *part.shader,
                                          const_cast<Shadeform::Pass&>(*pass), passIndex, node.drawFlags, false,
                                          nullptr);
                currentFadeSign = fadeSign;
                currentHigh = high;
                currentBatching = node.propertiesHash;
            }
            else if (part.shader->CastsShadowsFor(fade))
                batch.Flush();
            first = false;
            // A shader without a shadow-caster pass gives null, and its parts are skipped until
            // the high bits change and another pass is looked up.
            if (pass != nullptr)
                batch.Add({static_cast<uint32_t>(caster.nodeIndex), static_cast<uint32_t>(part.subMeshIndex)});
        }
        batch.Flush();
    }
    // Projection is not restored, since the caller sets it for each face or cascade. Depth bias
    // and cull mode go back to neutral values rather than saved ones.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(kCullUnknown);
}

// Runs once per scratch, possibly beside the light's other commands, so it writes only to its own
// scratch and the device, never to the header.
void DrawShadowMapAsync(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* argHeader)
{
    auto& scratch = static_cast<ShadowMapJobHeaderScratch&>(*argScratch);
    const auto& header = static_cast<const ShadowMapJobHeader&>(*argHeader);
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : *GetGfxDevice();
    // Casters must be filled for the map to hold their depth, so wireframe is off while drawing
    // and put back at the end.
    const bool savedWireframe = device.GetWireframe();
    device.SetWireframe(false);
    const bool point = header.lightType == kLightPoint;
    // Cube faces flip the winding.
    device.SetInvertWinding(point);
    BuiltinShaderValues& builtins = device.GetBuiltinValues();
    {
        BillboardParamsScope billboard(scratch.passContext.m_Keywords, builtins);
        if (point)
        {
            for (int32_t f = scratch.firstFace; f <= scratch.lastFace; ++f)
            {
                RenderTexture::SetActive(scratch.shadowMap, 0, f);
                // Each face is cleared by the one command that owns it; DrawShadowMap clears the
                // map only for the other light types.
                ClearShadowMapTarget();
                device.SetProjectionMatrix(header.cubeFaceProjection[f]);
                device.SetViewMatrix(header.cubeFaceView[f]);
                device.UpdateViewProjectionMatrix();
                billboard.Set(false, header.cubeFaceView[f], header.lightPosition);
                FrustumPlane extracted[6];
                ExtractProjectionPlanes(header.cubeFaceProjection[f] * header.cubeFaceView[f], extracted);
                Plane planes[4];
                for (int k = 0; k < 4; ++k)
                    planes[k] = ToPlane(extracted[k]);
                // Culls against the first four planes of this face and stores the result as bit 0,
                // matching the cascade index 0 passed below. This overwrites the mask for every
                // face, which is why each command needs its own copy of the casters.
                for (CasterEntry& caster : scratch.casters)
                    caster.visibleCascades = IntersectAABBPlaneBounds(*caster.bounds, planes, 4) ? 1 : 0;
                DrawShadowCasters(0, header.cullData, scratch.passContext, scratch.casters, header.casterParts,
                                  header.renderNodes, scratch.allowDynamicBatching);
            }
        }
        else if (header.lightType == kLightDirectional)
        {
            // There is no clear here: several commands may draw into the same map, and a clear
            // would wipe what another has drawn. DrawShadowMap has done it beforehand.
            RenderTexture::SetActive(scratch.shadowMap);
            const bool soft = UsesSoftShadowFilter(header);
            const bool single = header.cascadeCount == 1;
            int32_t s = 0;
            for (int32_t row = 0; row < header.rows; ++row)
                for (int32_t column = 0; column < header.columns; ++column, ++s)
                {
                    // Tiles are filled row by row, and a disabled cascade still uses up its tile.
                    // With two columns and tiles of 1024, cascade 2 lands in row 1, column 0, at
                    // offset (0, 1024).
                    const CascadeViewRecord& cascade = header.cascades[s];
                    if (!cascade.enabled)
                        continue;
                    device.SetProjectionMatrix(cascade.projectionMatrix);
                    device.SetViewMatrix(cascade.viewMatrix);
                    billboard.Set(false, cascade.viewMatrix, cascade.lightMatrix.GetPosition());
                    // The projection is read back from the device, so this must come after
                    // SetProjectionMatrix for the same cascade.
                    builtins.vectors[kBuiltinVectorLightShadowBias] =
                        ComputeDirectionalShadowBias(header.bias, device.GetProjectionMatrix().Get(2, 2),
                                                     header.normalBias, cascade.texelSizeX, cascade.texelSizeY, soft);
                    const RectInt tile = {column * header.tileWidth, row * header.tileHeight, header.tileWidth,
                                          header.tileHeight};
                    device.SetViewport(tile);
                    // With a single cascade the outermost ring of texels keeps its cleared value,
                    // so lookups clamped to the map's edge find no caster there. A 1024 tile is
                    // drawn in its inner 1022 x 1022 texels.
                    if (single)
                        device.SetScissorRect(RectInt{tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2});
                    DrawShadowCasters(s, header.cullData, scratch.passContext, scratch.casters, header.casterParts,
                                      header.renderNodes, scratch.allowDynamicBatching);
                    if (single)
                        device.DisableScissor();
                }
        }
        else
        {
            RenderTexture::SetActive(scratch.shadowMap);
            device.SetProjectionMatrix(header.spotProjection);
            device.SetViewMatrix(header.spotView);
            billboard.Set(false, header.spotView, header.lightPosition);
            const float bias = ShadowBiasDoubled() ? 2.0f * header.bias : header.bias;
            // The normal bias component is zero, so particle and other renderers end up with the
            // same bias for spot lights.
            builtins.vectors[kBuiltinVectorLightShadowBias] = Vector4f(bias, 0.0f, 0.0f, 0.0f);
            DrawShadowCasters(0, header.cullData, scratch.passContext, scratch.casters, header.casterParts,
                              header.renderNodes, scratch.allowDynamicBatching);
        }
    }
    device.SetInvertWinding(false);
    device.SetWireframe(savedWireframe);
}

// Returns a texture taken from the temporary pool, which the caller has to give back, or null if
// there is no pool, device or texture. On null the job may still be running, since its fence is
// waited on later; the header stays the caller's in either case.
RenderTexture* DrawShadowMap(ShadowMapJobHeader& header, ShaderPassContext& passContext)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    GfxDevice* device = GetGfxDevice();
    if (pool == nullptr || device == nullptr)
        return nullptr;
    // Size, format and cube flag are read before the job's fence is waited on, so they must be
    // final when the job is started.
    RenderTexture* texture = pool->Get(header.width, header.height, kShadowMapDepthFormat, header.format,
                                       header.isCube ? kTempRTCube : 0u, kRTReadWriteLinear, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Shadowmap");
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The second shadow workaround switch forbids bilinear shadow sampling.
    const bool bilinear = header.format == kRTFormatShadowmap &&
                          (header.useCascadedShadowMaps || header.light->shadowType == kShadowTypeSoft) &&
                          !caps.shadowWorkaroundB;
    texture->SetFilterMode(bilinear ? kFilterBilinear : kFilterPoint);
    texture->ApplySettings();
    // A pooled texture may not have its device resources yet. If creating them fails it goes back
    // to the pool, as the caller gets no pointer to release.
    if (!texture->IsCreated() && !texture->Create())
    {
        pool->Release(texture);
        return nullptr;
    }
    const LightData& light = *header.light;
    // Both events are prepared while the job may still be running. They are executed later, event
    // 0 after the clear and event 1 after the casters.
    RunLightEvent(light, 0, passContext, true);
    RunLightEvent(light, 1, passContext, true);
    // From here on the casters, matrices and light values written by the job can be read.
    SyncFence(header.jobFence);

    const Vector3f& position = header.lightPosition;
    if (header.lightType == kLightPoint)
    {
        // The last component is the inverse range: a range of 10 gives 0.1, and a range of zero
        // gives 0 instead of a division by zero.
        SetDeferredBuiltinVector(
            *device, "_LightPositionRange",
            Vector4f(position.x, position.y, position.z, header.lightRange > 0.0f ? 1.0f / header.lightRange : 0.0f));
        SetDeferredBuiltinVector(*device, "_WorldSpaceLightPos0", Vector4f(position.x, position.y, position.z, 1.0f));
        // The point-light branch of DrawShadowMapAsync sets no bias, so its draws rely on this
        // value being in place before the commands start.
        const float bias = ShadowBiasDoubled() ? 2.0f * header.bias : header.bias;
        device->GetBuiltinValues().vectors[kBuiltinVectorLightShadowBias] = Vector4f(bias, 0.0f, 0.0f, 0.0f);
    }
    else if (header.lightType == kLightDirectional)
    {
        const Vector3f& d = header.lightDirection;
        // Towards the light, as the lighting passes have it.
        SetDeferredBuiltinVector(*device, "_WorldSpaceLightPos0", Vector4f(-d.x, -d.y, -d.z, 0.0f));
    }
    else
        SetDeferredBuiltinVector(*device, "_WorldSpaceLightPos0", Vector4f(position.x, position.y, position.z, 1.0f));

    if (header.lightType != kLightPoint)
    {
        RenderTexture::SetActive(texture);
        ClearShadowMapTarget();
    }
    RunLightEvent(light, 0, passContext, false);

    // Without jobified rendering one worker is assumed, which always yields a single command.
    const int32_t workers = passContext.m_JobifiedRendering ? std::max(GetJobWorkerCount(), 1) : 1;
    const int32_t casterCount = static_cast<int32_t>(header.casters.size());
    const int32_t n = ComputeShadowCommandCount(header.lightType, workers, casterCount);
    const BuildSettings* build = GetBuildSettingsPtr();
    // Missing build settings count as batching enabled, but jobified rendering turns it off
    // regardless.
    const bool dynamicBatching = (build == nullptr || build->enableDynamicBatching) && !passContext.m_JobifiedRendering;
    dynamic_array<ShadowMapJobHeaderScratch*> scratches(kMemTempJobAlloc);
    scratches.reserve(static_cast<size_t>(n));
    const int32_t perScratch = casterCount / n;
    for (int32_t k = 0; k < n; ++k)
    {
        auto* scratch = KavelNew<ShadowMapJobHeaderScratch>(kMemTempJobAlloc, texture, passContext);
        scratch->allowDynamicBatching = dynamicBatching;
        if (header.lightType == kLightPoint)
        {
            // Every command gets all casters, because each face culls them for itself. With three
            // commands the faces are 0-1, 2-3 and 4-5.
            scratch->casters.assign(header.casters.begin(), header.casters.end());
            scratch->firstFace = k * (6 / n);
            scratch->lastFace = scratch->firstFace + 6 / n - 1;
        }
        else
        {
            const int32_t first = k * perScratch;
            // The last command takes the remainder of the division: 301 casters over 3 commands
            // give 100, 100 and 101.
            const int32_t end = k == n - 1 ? casterCount : first + perScratch;
            scratch->casters.assign(header.casters.begin() + first, header.casters.begin() + end);
        }
        scratches.push_back(scratch);
    }
    // The cast below reinterprets the pointer array without adjusting any pointer, so ArgScratch
    // has to stay at the start of ShadowMapJobHeaderScratch.
    static_assert(sizeof(ShadowMapJobHeaderScratch*) == sizeof(GfxDeviceAsyncCommand::ArgScratch*), "");
    device->ExecuteAsync(n, &DrawShadowMapAsync,
                         reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(scratches.data()), &header,
                         header.jobFence);
    // The commands set render targets of their own, so the map is made active again for the event
    // 1 command buffers.
    RenderTexture::SetActive(texture);
    RunLightEvent(light, 1, passContext, false);
    for (ShadowMapJobHeaderScratch* scratch : scratches)
        scratch->ReleaseWithLabel(kMemTempJobAlloc);
    return texture;
}
