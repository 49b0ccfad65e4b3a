#include "Runtime/GI/Enlighten/GIAlbedoEmission.h"

#include "Platform/LightingKit/LightingKit.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"

#include <cstring>

namespace
{
Geo::GeoGuid AllOnesGuid()
{
    Geo::GeoGuid guid;
    std::memset(&guid, 0xff, sizeof(guid));
    return guid;
}
} // namespace

bool UpdateRendererEmissionColour(const Hash128& instanceGuid, RadiosityData& data, const ColorRGBA& color)
{
    Enlighten::DynamicMaterialWorkspace* workspace = data.GetDynamicMaterialWorkspace();
    uint8_t* emissiveTexels = data.GetEmissiveTextureData();
    Enlighten::EmissiveBuffer* emissive = data.GetEmissiveBuffer();
    if (workspace == nullptr || emissiveTexels == nullptr || emissive == nullptr || data.materialData == nullptr)
        return false;
    const float linear[4] = {GIGammaToLinear(color.r), GIGammaToLinear(color.g), GIGammaToLinear(color.b), color.a};

    Geo::GeoGuid instance;
    std::memcpy(&instance, &instanceGuid, sizeof(instance));
    const Geo::GeoGuid any = AllOnesGuid();
    void* lookup = Geo::GeoAlloc(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data.materialData), 16);
    bool done = Enlighten::InitialiseMaterialEmissiveAsDynamic(workspace, data.materialData, instance, any, any, lookup);
    done = Enlighten::SetMaterialEmissiveColour(workspace, data.materialData, instance, any, any, linear, lookup) &&
           done;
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
