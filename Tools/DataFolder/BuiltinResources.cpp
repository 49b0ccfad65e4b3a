// The built-in resource files: the engine's built-in shaders at the local
// ids its resource table expects, the sprites' default material and the
// built-in meshes.
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"
#include "Tools/Shaders/MaterialBuilder.h"

#include <cstring>

namespace tools
{

std::string BuiltinShaderSourceFolder()
{
    return KAVEL_BUILTIN_SHADER_SOURCES;
}

const BuiltinShaderPlace kBuiltinShaderPlaces[kBuiltinShaderCount] = {
    {"Internal-ErrorShader", kDefaultResourcesFile, 17},
    {"Internal-Clear", kDefaultResourcesFile, 68},
    {"Internal-Colored", kDefaultResourcesFile, 69},
    {kSpriteShaderFolder, kBuiltinExtraFile, 10},
    {"BlitCopy", kBuiltinExtraFile, 12},
    {"Internal-GUITexture", kBuiltinExtraFile, 13},
    {"UI-Default", kBuiltinExtraFile, 14},
    {"UI-DefaultETC1", kBuiltinExtraFile, 15},
    {"Internal-DeferredLights", kDefaultResourcesFile, kDeferredLightsLocalID},
    {"Internal-DeferredProbeReflections", kDefaultResourcesFile, kDeferredReflectionsLocalID},
    {"Internal-LegacyDeferredLights", kDefaultResourcesFile, kLegacyDeferredLightsLocalID},
    {"Internal-StencilWrite", kDefaultResourcesFile, 73},
    {"Internal-CombineDepthNormals", kDefaultResourcesFile, 74},
    {"Internal-Halo", kDefaultResourcesFile, kLightHaloLocalID},
    {"Internal-Flare", kDefaultResourcesFile, kLensFlareLocalID},
    {"Internal-MotionVectors", kDefaultResourcesFile, kMotionVectorsLocalID},
    {"CubeBlend", kDefaultResourcesFile, 95},
    {"CubeCopy", kDefaultResourcesFile, 96},
    {"CubeBlur", kDefaultResourcesFile, 97},
};

BuiltObject SpriteMaterialObject(int64_t shaderLocalID)
{
    MaterialSource m;
    m.name = "Sprite Material";
    m.shaderPathID = shaderLocalID;
    m.texEnvs.push_back({"_MainTex"});
    m.colors.push_back({"_Color", {1, 1, 1, 1}});
    return MaterialObject(m);
}

bool ReadBuiltinShaders(const DataFolderOptions& options, std::vector<ShaderAsset>& out, std::string& error)
{
    out.clear();
    if (options.builtinShaders.empty())
        return true;
    for (const BuiltinShaderPlace& place : kBuiltinShaderPlaces)
    {
        ShaderAsset shader;
        if (!ReadShaderSource(options.builtinShaders + "/" + place.folder, ShaderCodeForm::kBlob, shader, error))
            return false;
        out.push_back(std::move(shader));
    }
    return true;
}

std::vector<uint8_t> BuildBuiltinResources(const std::vector<ShaderAsset>& shaders, const std::string& file)
{
    SerializedFileBuilder built;
    for (size_t i = 0; i < shaders.size(); ++i)
    {
        const BuiltinShaderPlace& place = kBuiltinShaderPlaces[i];
        if (file != place.file)
            continue;
        AddBuiltObject(built, place.localID, ShaderObject(shaders[i]));
        if (std::strcmp(place.folder, kSpriteShaderFolder) == 0)
            AddBuiltObject(built, kSpriteMaterialLocalID, SpriteMaterialObject(place.localID));
    }
    if (file == kDefaultResourcesFile)
        for (const BuiltinMesh& mesh : BuiltinMeshes())
            AddBuiltObject(built, mesh.localID, MeshObject(mesh.mesh));
    return built.Build();
}

} // namespace tools
