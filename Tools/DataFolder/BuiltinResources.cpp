// The built-in resource files: the engine's built-in shaders at the local
// ids its resource table expects, the sprites' default material, the
// built-in font with the built-in GUI skin, and the built-in meshes.
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/DataFolder/TextureObjects.h"
#include "Tools/Font/FontBuilder.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"
#include "Tools/Shaders/MaterialBuilder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tools
{

// The macro is expanded when the tools are compiled, so this folder is fixed in the program and
// does not depend on a data folder's options.
std::string BuiltinShaderSourceFolder()
{
    return KAVEL_BUILTIN_SHADER_SOURCES;
}

// Row order is a contract: ReadBuiltinShaders reads one shader per row, and the code that places
// or names shader i looks up row i here. A row can move as long as all of them go through this
// table. The row count must match kBuiltinShaderCount, because a missing row would be zero-filled
// and leave a null folder for the path to be built from.
const BuiltinShaderPlace kBuiltinShaderPlaces[kBuiltinShaderCount] = {
    {"Internal-ErrorShader", kDefaultResourcesFile, 17},
    {"Internal-Clear", kDefaultResourcesFile, 68},
    {"Internal-Colored", kDefaultResourcesFile, 69},
    {kSpriteShaderFolder, kBuiltinExtraFile, 10},
    {"BlitCopy", kBuiltinExtraFile, 12},
    {"Internal-GUITexture", kBuiltinExtraFile, 13},
    {"UI-Default", kBuiltinExtraFile, 14},
    {"UI-DefaultETC1", kBuiltinExtraFile, 15},
    {"Internal-GUITextureClip", kBuiltinExtraFile, 16},
    {"Internal-GUITextureClipText", kBuiltinExtraFile, 17},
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
    {kBuiltinFontShaderFolder, kDefaultResourcesFile, kBuiltinFontShaderLocalID},
};

// The shader is given by local id alone, so the material has to be stored in the same file as the
// sprite shader. BuildBuiltinResources ensures that by adding the two together.
BuiltObject SpriteMaterialObject(int64_t shaderLocalID)
{
    MaterialSource m;
    m.name = "Sprite Material";
    m.shaderPathID = shaderLocalID;
    m.texEnvs.push_back({"_MainTex"});
    m.colors.push_back({"_Color", {1, 1, 1, 1}});
    return MaterialObject(m);
}

namespace
{
constexpr int32_t kBuiltinFontAtlasSide = 256;
constexpr int32_t kAlpha8Format = 1;
// The default cookie of spot lights: "Soft.psd", at the id the engine's
// resource table expects.
constexpr int64_t kSoftCookieLocalID = 10001;
// One byte per texel makes the image 16 * 16 = 256 bytes, which is both the stated size and the
// number of bytes the loops push.
constexpr int32_t kSoftCookieSide = 16;

// A round falloff, opaque at the centre and clear at the edge.
BuiltObject SoftCookieObject()
{
    Texture2DSource t;
    t.name = "Soft";
    t.width = t.height = kSoftCookieSide;
    t.format = kAlpha8Format;
    t.imageSize = kSoftCookieSide * kSoftCookieSide;
    t.colorSpace = 0;
    // Offsets are measured from texel centres and scaled so that the half side is 1. For x = 7, dx
    // is (7.5 - 8) / 8 = -0.0625, so the four middle texels come out at 253; a corner has dx = dy
    // = -0.9375 and comes out at 0.
    const float half = kSoftCookieSide * 0.5f;
    for (int32_t y = 0; y < kSoftCookieSide; ++y)
        for (int32_t x = 0; x < kSoftCookieSide; ++x)
        {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            // Towards the corners the squared distance passes 1. The clamp keeps the value from
            // going negative, which the cast to an unsigned byte could not represent.
            const float falloff = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
            t.bytes.push_back(static_cast<uint8_t>(falloff * 255.0f + 0.5f));
        }
    return Texture2DFileObject(t);
}

// Adds three objects that point at one another by local id with file id 0, the file itself: the
// font names its material and texture, and the material names the texture and the font shader. The
// shader's row in kBuiltinShaderPlaces must therefore stay in the default resources file. The
// order of adding is free, as the caller sorts by id.
void AddBuiltinFont(SerializedFileBuilder& built, const std::vector<uint8_t>& fontFile)
{
    font::FontData f;
    f.name = "Arial";
    f.convertCase = -2; // dynamic
    f.fontSize = 16;
    f.fontNames = {"Arial"};
    f.fontData = fontFile;
    f.defaultMaterial = {0, kBuiltinFontMaterialLocalID};
    f.texture = {0, kBuiltinFontTextureLocalID};
    AddBuiltObject(built, kBuiltinFontLocalID, font::BuildFont(f));

    Texture2DSource t;
    t.name = "Font Texture";
    t.width = t.height = kBuiltinFontAtlasSide;
    t.format = kAlpha8Format;
    t.imageSize = kBuiltinFontAtlasSide * kBuiltinFontAtlasSide;
    // The atlas starts blank: 256 * 256 = 65536 zero bytes, matching imageSize.
    t.bytes.assign(static_cast<size_t>(t.imageSize), 0);
    t.colorSpace = 0;
    AddBuiltObject(built, kBuiltinFontTextureLocalID, Texture2DFileObject(t));

    MaterialSource m;
    m.name = "Font Material";
    m.shaderPathID = kBuiltinFontShaderLocalID;
    m.texEnvs.push_back({"_MainTex", 0, kBuiltinFontTextureLocalID});
    m.colors.push_back({"_Color", {1, 1, 1, 1}});
    AddBuiltObject(built, kBuiltinFontMaterialLocalID, MaterialObject(m));
}
} // namespace

// An empty result has two meanings, told apart by the error text. With no path given the font is
// simply left out and the error stays untouched; a face that cannot be opened, or that holds no
// bytes, sets the error.
std::vector<uint8_t> ReadBuiltinFont(const DataFolderOptions& options, std::string& error)
{
    if (options.builtinFont.empty())
        return {};
    std::ifstream in(options.builtinFont, std::ios::binary);
    std::vector<uint8_t> bytes;
    if (in.is_open())
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
        error = "cannot read the built-in font's face " + options.builtinFont;
        return {};
    }
    return bytes;
}

// On success the list is either empty, when no shader folder is given, or holds one shader per
// table row in row order. On failure it keeps the shaders read before the failing one, so it must
// not be used then.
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

// Called once per built-in file with the same full shader list; rows that belong to the other file
// are skipped. The list may be empty but must not be longer than the table, since its index is
// used there unchecked.
std::vector<uint8_t> BuildBuiltinResources(const std::vector<ShaderAsset>& shaders, const std::string& file,
                                           const std::vector<uint8_t>& builtinFont)
{
    SerializedFileBuilder built;
    for (size_t i = 0; i < shaders.size(); ++i)
    {
        const BuiltinShaderPlace& place = kBuiltinShaderPlaces[i];
        if (file != place.file)
            continue;
        AddBuiltObject(built, place.localID, ShaderObject(shaders[i]));
        // The sprite material exists only along with its shader, so a build without shaders has
        // neither.
        if (std::strcmp(place.folder, kSpriteShaderFolder) == 0)
            AddBuiltObject(built, kSpriteMaterialLocalID, SpriteMaterialObject(place.localID));
    }
    if (file == kDefaultResourcesFile && !builtinFont.empty())
        AddBuiltinFont(built, builtinFont);
    // The cookie and the meshes need no input, so the default resources file gets them even when
    // both shaders and font are left out.
    if (file == kDefaultResourcesFile)
        AddBuiltObject(built, kSoftCookieLocalID, SoftCookieObject());
    // The skin's font is the built-in one.
    if (file == kDefaultResourcesFile && !builtinFont.empty())
        AddBuiltinSkin(built);
    if (file == kDefaultResourcesFile)
        for (const BuiltinMesh& mesh : BuiltinMeshes())
            AddBuiltObject(built, mesh.localID, MeshObject(mesh.mesh));
    // The object table lists local ids in ascending order.
    std::stable_sort(built.objects.begin(), built.objects.end(),
                     [](const SerializedFileBuilder::Object& a, const SerializedFileBuilder::Object& b)
                     { return a.localID < b.localID; });
    return built.Build();
}

} // namespace tools
