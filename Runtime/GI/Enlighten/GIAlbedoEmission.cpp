/*
 * Feeds one lighting system's surface colours to the lighting kit: albedo and emission are drawn
 * by the meta-pass image renderer, reduced into the system's texture data, and the kit's buffers
 * are then filled from those texels. UpdateSystemAlbedoEmission drives the whole path, from
 * collecting the system's renderers through RenderGIAlbedo and RenderGIEmission to the two kit
 * calls. UpdateRendererEmissionColour is a shortcut without rendering, which sets a single colour
 * for one instance and remakes only the emissive buffer. Both work on a RadiosityData whose
 * textures, buffers and workspace already exist, and return false when one they need is absent.
 * The image renderer is one replaceable function pointer shared by albedo and emission.
 */
#include "Runtime/GI/Enlighten/GIAlbedoEmission.h"

#include "Platform/LightingKit/LightingKit.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/GIMetaPostProcess.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/BaseObject.h"

#include <cstring>

namespace
{
GIMetaImageRenderer s_MetaImageRenderer = &RenderGIMetaToImage;

// Without postProcess the image is copied at full size, so destination must hold width × height ×
// 4 bytes; with it, the reduced size is enough.
bool RenderGIMeta(int32_t mode, int32_t width, int32_t height, const std::vector<GIMetaObject>& objects,
                  uint8_t* destination, int32_t levels, int32_t dilationPasses, uint32_t drawFlags, bool postProcess,
                  const TexelIdMap* ids)
{
    if (s_MetaImageRenderer == nullptr || width <= 0 || height <= 0)
        return false;
    std::vector<uint8_t> image;
    // The exact size is checked because the copy and the post-process below both take the buffer
    // to hold four bytes per texel.
    if (!s_MetaImageRenderer(mode, width, height, objects, drawFlags, image) ||
        image.size() != size_t(width) * size_t(height) * 4)
        return false;
    if (!postProcess)
    {
        std::memcpy(destination, image.data(), image.size());
        return true;
    }
    return PostProcessGIImage(image.data(), width, height, dilationPasses, levels, ids, destination);
}

Geo::GeoGuid AllOnesGuid()
{
    Geo::GeoGuid guid;
    std::memset(&guid, 0xff, sizeof(guid));
    return guid;
}
} // namespace

// Nothing is drawn here: the emissive texels already stored are read again, and the colour reaches
// the result through the material workspace.
bool UpdateRendererEmissionColour(const Hash128& instanceGuid, RadiosityData& data, const ColorRGBA& color)
{
    Enlighten::DynamicMaterialWorkspace* workspace = data.GetDynamicMaterialWorkspace();
    uint8_t* emissiveTexels = data.GetEmissiveTextureData();
    Enlighten::EmissiveBuffer* emissive = data.GetEmissiveBuffer();
    if (workspace == nullptr || emissiveTexels == nullptr || emissive == nullptr || data.materialData == nullptr)
        return false;
    const float linear[4] = {GIGammaToLinear(color.r), GIGammaToLinear(color.g), GIGammaToLinear(color.b), color.a};

    Geo::GeoGuid instance;
    // The engine hash and the kit's guid are different types, so the identity is carried over byte
    // by byte.
    std::memcpy(&instance, &instanceGuid, sizeof(instance));
    const Geo::GeoGuid any = AllOnesGuid();
    // Scratch memory for the two kit calls, sized from this system's material data and freed
    // before either result is acted on, so no return path keeps it.
    void* lookup = Geo::GeoAlloc(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data.materialData), 16);
    bool done =
        Enlighten::InitialiseMaterialEmissiveAsDynamic(workspace, data.materialData, instance, any, any, lookup);
    // The call stands left of the && so that it runs even when the step before it failed; done is
    // true only if both succeeded.
    done =
        Enlighten::SetMaterialEmissiveColour(workspace, data.materialData, instance, any, any, linear, lookup) && done;
    Geo::GeoFree(lookup);
    if (!done)
        return false;

    int32_t width = 0, height = 0;
    if (!GetRadiosityTextureSize(data, width, height))
        return false;
    const Enlighten::TextureParameters texture{emissiveTexels, width, height, width * 4};
    return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data.materialData, texture, 1, emissive,
                                                          kGIEmissiveFixedPointMaximum);
}

void SetGIMetaImageRenderer(GIMetaImageRenderer renderer)
{
    s_MetaImageRenderer = renderer;
}

bool RenderGIAlbedo(int32_t width, int32_t height, const std::vector<GIMetaObject>& objects, uint8_t* destination,
                    int32_t levels, int32_t dilationPasses, uint32_t drawFlags, bool postProcess, const TexelIdMap* ids)
{
    const GfxDevice* device = GetGfxDevice();
    // The test comes before the image renderer is reached, so it holds for a replaced renderer
    // too. Emission has no such test; UpdateSystemAlbedoEmission renders albedo first and so never
    // gets to emission on a null device.
    if (device == nullptr || device->GetRenderer() == kGfxRendererNull)
    {
        ConsoleErrorPrintf("Error: Global Illumination requires a graphics device to render albedo.\n");
        return false;
    }
    return RenderGIMeta(0, width, height, objects, destination, levels, dilationPasses, drawFlags, postProcess, ids);
}

bool RenderGIEmission(int32_t width, int32_t height, const std::vector<GIMetaObject>& objects, uint8_t* destination,
                      int32_t levels, int32_t dilationPasses, uint32_t drawFlags, bool postProcess,
                      const TexelIdMap* ids)
{
    return RenderGIMeta(1, width, height, objects, destination, levels, dilationPasses, drawFlags, postProcess, ids);
}

namespace
{
// Builds the draw list for one system, in the mapping's order. A system without renderers adds
// nothing, and the caller still renders with the empty list.
void CollectMetaObjects(const EnlightenSceneMapping& mapping, const Hash128& systemGuid,
                        std::vector<GIMetaObject>& objects)
{
    const int32_t systemIndex = mapping.FindSystemIndex(systemGuid);
    const EnlightenRendererInformation* renderers = mapping.GetSystemRenderers(systemIndex);
    const uint32_t count = mapping.GetSystemRendererCount(systemIndex);
    for (uint32_t i = 0; renderers != nullptr && i < count; ++i)
    {
        const EnlightenRendererInformation& information = renderers[i];
        GIMetaObject object;
        object.instanceID = information.renderer.GetInstanceID();
        // Stays null when the id finds no object or one that is not a Renderer. The entry is kept
        // all the same, with its placement asked for from the mapping's record.
        const BaseRenderer* renderer = nullptr;
        if (Object* found = Object::FindInIDMap(object.instanceID))
            if (found->IsDerivedFrom(Renderer::kClassID))
                renderer = static_cast<const Renderer*>(found);
        object.lightmapST = GetRendererDynamicLightmapST(renderer, information);
        Vector4f chunk;
        if (mapping.GetTerrainChunkUVST(object.instanceID, systemGuid, chunk))
        {
            // The chunk's own placement inside the terrain's lightmap area.
            object.terrainScale = Vector2f(chunk.x, chunk.y);
            object.terrainOffset = Vector2f(chunk.z, chunk.w);
            const Vector4f st = object.lightmapST;
            // Chains the two placements: the chunk's scale and offset apply first, the lightmap's
            // after. With st (0.5, 0.5, 0.25, 0) and chunk (0.5, 0.5, 0.5, 0) the scale becomes
            // 0.25 and the x offset 0.25 + 0.5 × 0.5 = 0.5.
            object.lightmapST = Vector4f(st.x * chunk.x, st.y * chunk.y, st.z + st.x * chunk.z, st.w + st.y * chunk.w);
        }
        objects.push_back(object);
    }
}
} // namespace

bool UpdateSystemAlbedoEmission(const Hash128& systemGuid, bool withEmission, bool includeBakedEmission)
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    return manager != nullptr && UpdateSystemAlbedoEmission(*manager, systemGuid, withEmission, includeBakedEmission);
}

// Everything needed is checked before the first allocation or draw, so a system with a piece
// missing is left untouched.
bool UpdateSystemAlbedoEmission(EnlightenRuntimeManager& manager, const Hash128& systemGuid, bool withEmission,
                                bool includeBakedEmission)
{
    RadiosityData* data = FindRadiosityData(manager.GetDataCache(), manager.FindDataHashByGuid(systemGuid));
    if (data == nullptr)
        return false;
    uint8_t* albedoTexels = data->GetAlbedoTextureData();
    uint8_t* emissiveTexels = data->GetEmissiveTextureData();
    Enlighten::AlbedoBuffer* albedo = data->GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* emissive = data->GetEmissiveBuffer();
    Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    int32_t width = 0, height = 0;
    if (albedoTexels == nullptr || emissiveTexels == nullptr || albedo == nullptr || emissive == nullptr ||
        workspace == nullptr || data->materialData == nullptr || !GetRadiosityTextureSize(*data, width, height))
        return false;
    // Room for the reduced image, not for the rendered one. A 64 × 32 system is drawn at 128 × 64,
    // and one reduction level brings it back to 64 × 32, which is 8192 bytes.
    const size_t bytes = size_t(width) * size_t(height) * 4;
    uint8_t* work = static_cast<uint8_t*>(KAVEL_MALLOC(kMemTempAlloc, bytes));
    if (work == nullptr)
        return false;

    std::vector<GIMetaObject> objects;
    CollectMetaObjects(GetRealtimeGISceneMapping(), systemGuid, objects);
    // Rendering goes to the work buffer, so a failed render leaves the albedo texels as they were.
    bool rendered = RenderGIAlbedo(2 * width, 2 * height, objects, work, 1, 1, 1, true, data->texelIdMap);
    if (rendered)
        std::memcpy(albedoTexels, work, bytes);
    if (rendered && withEmission)
    {
        // The same work buffer is used again, which is why the albedo was copied out first. Baked
        // emission adds bit 4 to the draw flags, making 6 out of 2.
        rendered = RenderGIEmission(2 * width, 2 * height, objects, work, 1, 1, includeBakedEmission ? 6u : 2u, true,
                                    data->texelIdMap);
        if (rendered)
            std::memcpy(emissiveTexels, work, bytes);
    }
    else if (rendered)
    {
        // Without emission the texels are cleared, because the emissive buffer is made from them
        // below and would otherwise keep the previous light.
        std::memset(emissiveTexels, 0, bytes);
    }
    KAVEL_FREE(kMemTempAlloc, work);
    if (!rendered)
        return false;

    // The row stride is in bytes: four per texel, with no padding between rows.
    const Enlighten::TextureParameters albedoTexture{albedoTexels, width, height, width * 4};
    if (!Enlighten::InitialiseAlbedoBufferFromTexture(workspace, data->materialData, albedoTexture, 1, albedo))
        return false;
    const Enlighten::TextureParameters emissiveTexture{emissiveTexels, width, height, width * 4};
    return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data->materialData, emissiveTexture, 1, emissive,
                                                          kGIEmissiveFixedPointMaximum);
}
