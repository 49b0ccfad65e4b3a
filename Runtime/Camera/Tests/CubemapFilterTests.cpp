/*
 * Runs the cubemap blend and convolution against a recording device and compares the quads they
 * draw, written as text, with expected lines. The device remembers the last target and property
 * sheet and, at the first vertex of a quad, joins them into a line such as "blur 0.25 1 3 S0 >
 * D1/4". The fixture makes the source and destination cubes, tells the device which is S and which
 * is D, and installs a script mapper through which the filters find their shaders by name. Lines
 * are compared in order, so the sequence of passes is checked as well as their content.
 */
#include "Runtime/Camera/CubemapFilters.h"
#include "Runtime/Camera/Tests/RecordingBlitFixture.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Shaders/TexturePropertyValue.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Each filter quad as one line: which textures it reads and writes, from
// the target set before it and the properties handed over with it.
class CubeFilterDevice : public RecordingGfxDevice
{
public:
    // The base class still records the call. The mip, face and surface are kept because the
    // vertices that follow do not carry them.
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        RecordingGfxDevice::SetRenderTargets(setup);
        m_Mip = setup.mipLevel;
        m_Face = setup.cubemapFace;
        m_Color = setup.colorCount > 0 ? setup.color[0] : nullptr;
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        RecordingGfxDevice::SetShaderPropertiesCopied(sheet);
        // Turned into text at once, since the caller may change the sheet after handing it over.
        m_Sheet = Describe(sheet);
    }
    void ImmediateBegin(GfxPrimitiveType type, const ShaderChannelBindings* channels) override
    {
        RecordingGfxDevice::ImmediateBegin(type, channels);
        m_Corner = 0;
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        RecordingGfxDevice::ImmediateVertex(x, y, z);
        // A quad sends several vertices, but just the first one after ImmediateBegin makes a line,
        // so there is one line and one depth per quad.
        if (m_Corner++ != 0)
            return;
        char text[160];
        std::snprintf(text, sizeof text, "%s > %s%d/%d", m_Sheet.c_str(), Target().c_str(), m_Mip, m_Face);
        draws.push_back(text);
        depths.push_back(z);
    }

    // Texture ids read as S and D in the lines.
    TextureID source, destination;
    RenderSurfaceHandle sourceSurface = nullptr, destinationSurface = nullptr;
    std::vector<std::string> draws;
    std::vector<float> depths;

private:
    static FastPropertyName Name(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }
    std::string Target() const
    {
        // The source is tested first, so when both cubes are the same texture the target reads as
        // S. A surface that is neither gives "?", which matches no expected line.
        return m_Color == sourceSurface ? "S" : m_Color == destinationSurface ? "D" : "?";
    }
    std::string Describe(const ShaderPropertySheet& sheet) const
    {
        int32_t count = 0;
        std::string text;
        // The presence of _Texel marks a blur pass; copy passes have no such prefix. Missing scale
        // or radius values print as -1 and so show up as a mismatch.
        if (const void* texel = sheet.FindValue(kShaderPropertyFloat, Name("_Texel"), count))
        {
            const float* scale = static_cast<const float*>(sheet.FindValue(kShaderPropertyFloat, Name("_Scale"), count));
            const float* radius =
                static_cast<const float*>(sheet.FindValue(kShaderPropertyFloat, Name("_Radius"), count));
            char blur[64];
            std::snprintf(blur, sizeof blur, "blur %g %g %g ", *static_cast<const float*>(texel),
                          scale ? *scale : -1.0f, radius ? *radius : -1.0f);
            text = blur;
        }
        if (const void* main = sheet.FindValue(kShaderPropertyTexture, Name("_MainTex"), count))
        {
            const TextureID id = static_cast<const TexturePropertyValue*>(main)->texID;
            text += id == source ? "S" : id == destination ? "D" : "?";
        }
        // The level follows the texture's letter directly, giving S0 or D7. A sheet with a level
        // and no texture gives the number alone, as the blend does.
        if (const void* level = sheet.FindValue(kShaderPropertyFloat, Name("_Level"), count))
        {
            char value[32];
            std::snprintf(value, sizeof value, "%g", *static_cast<const float*>(level));
            text += value;
        }
        return text;
    }

    int32_t m_Mip = 0;
    int32_t m_Face = -1;
    RenderSurfaceHandle m_Color = nullptr;
    std::string m_Sheet;
    int m_Corner = 0;
};

class CubemapFilterTest : public RecordingBlitTest
{
protected:
    void SetUp() override
    {
        RecordingBlitTest::SetUp();
        // Replaces the device the base class installed, so it must come after the base SetUp.
        SetGfxDevice(&cube);
        m_MipmappedRenderTextures = GetGraphicsCaps().hasMipmappedRenderTextures;
        // The capability is global; it is turned on so the cubes can have mip chains, and TearDown
        // restores the saved value.
        GetGraphicsCaps().hasMipmappedRenderTextures = true;
    }
    void TearDown() override
    {
        GetGraphicsCaps().hasMipmappedRenderTextures = m_MipmappedRenderTextures;
        RecordingBlitTest::TearDown();
    }

    RenderTexture* MakeCube(int32_t width)
    {
        RenderTexture* texture = MakeRT(width, width);
        // Dimension and mips are set before Create, which allocates according to them.
        texture->SetDimension(kTexDimCUBE);
        texture->SetMipMap(true);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    // Source and destination cubes of one width, named S and D in the draw lines.
    void MakeCubes(int32_t width, bool same)
    {
        source = MakeCube(width);
        destination = same ? source : MakeCube(width);
        // Read after MakeCube has created the textures, so the ids and surfaces belong to live
        // ones.
        cube.source = source->GetTextureID();
        cube.sourceSurface = source->GetColorSurface();
        cube.destination = destination->GetTextureID();
        cube.destinationSurface = destination->GetColorSurface();
    }
    void InstallFilterShaders(std::initializer_list<const char*> names)
    {
        // Each call builds a new mapper and makes it the current one, so the shaders of an earlier
        // call are no longer found. The fixture owns the mapper.
        auto* mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID));
        made.push_back(mapper);
        for (const char* name : names)
        {
            Shader* shader = MakeShader(std::string("Shader \"") + name + "\" { SubShader { " + MaterialTestPass("") +
                                        " } }");
            mapper->m_Shaders.m_ObjectToName[PPtr<Shader>(shader)] = name;
        }
        // The index is derived from the map filled above and must be rebuilt after the last entry,
        // or lookups by name would miss the new shaders.
        mapper->m_Shaders.RebuildNameIndex();
        SetManagerInContext(ManagerContext::kScriptMapper, mapper);
    }

    // "_value" of the blend material, the one material on the blend shader.
    float BlendFactor()
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        Object::FindInstanceIDsOfType(Material::kClassID, ids);
        FastPropertyName value;
        value.Init("_value");
        for (InstanceID id : ids)
        {
            auto* material = static_cast<Material*>(Object::FindInIDMap(id));
            if (material != nullptr && material->GetShader() != nullptr &&
                std::string(material->GetShader()->GetName()) == "Hidden/CubeBlend")
                return material->GetFloat(value);
        }
        // Clamped factors lie in 0 to 1, so -1 cannot be mistaken for one.
        return -1.0f;
    }

    // The lines of one group of quads, one per face of the mask.
    static void AddFaces(std::vector<std::string>& lines, const std::string& what, const std::string& into,
                         int32_t faceMask)
    {
        // Faces are added in rising order, as the filters draw them. A mask of 33 has bits 0 and 5
        // set and gives the lines for those two faces; 63 gives all six.
        for (int32_t face = 0; face < 6; ++face)
            if (faceMask & (1 << face))
                lines.push_back(what + " > " + into + "/" + std::to_string(face));
    }

    CubeFilterDevice cube;
    bool m_MipmappedRenderTextures = false;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};

TEST_F(CubemapFilterTest, BlendDrawsEveryMipAndFaceWithTheClampedFactor)
{
    InstallFilterShaders({"Hidden/CubeBlend"});
    // The factor is clamped to 0 to 1: 1.5 is used as 1 and -0.2 as 0. The wide cube checks a
    // longer mip chain.
    const struct
    {
        float t;
        float used;
        int32_t width;
    } cases[] = {{1.5f, 1.0f, 4}, {-0.2f, 0.0f, 4}, {0.25f, 0.25f, 128}};
    for (const auto& c : cases)
    {
        MakeCubes(c.width, false);
        // The device keeps collecting across cases, so its lists are emptied before each call.
        cube.draws.clear();
        cube.depths.clear();
        ASSERT_TRUE(BlendCubemap(source, source, destination, c.t));
        EXPECT_EQ(BlendFactor(), c.used) << c.t;
        std::vector<std::string> expected;
        int32_t mip = 0;
        // Halves the width down to 1 texel: 4, 2, 1 makes three mips, and 128 makes eight. Each
        // mip reads the same level it writes.
        for (int32_t size = c.width; size > 0; size /= 2, ++mip)
            AddFaces(expected, std::to_string(mip), "D" + std::to_string(mip), 63);
        EXPECT_EQ(cube.draws, expected) << c.t;
        EXPECT_EQ(mip, c.width == 128 ? 8 : 3);
        // This is 1 - 1/65536. The blend uses that one depth for every quad, unlike the
        // convolution, which moves it with each.
        for (float z : cube.depths)
            EXPECT_EQ(z, 0.99998474f);
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    }
}

// A missing shader or texture ends the call before the first quad: the blend returns false, the
// convolution -1. Having the copy shader without the blur shader is not enough.
TEST_F(CubemapFilterTest, MissingFilterShadersOrTexturesDrawNothing)
{
    MakeCubes(8, false);
    EXPECT_FALSE(BlendCubemap(source, source, destination, 0.5f));
    EXPECT_EQ(ConvolveCubemap(source, destination, 0, 63, 1, 3, true), -1);
    InstallFilterShaders({"Hidden/CubeCopy"});
    EXPECT_EQ(ConvolveCubemap(source, destination, 0, 63, 1, 3, true), -1);
    InstallFilterShaders({"Hidden/CubeCopy", "Hidden/CubeBlur"});
    EXPECT_EQ(ConvolveCubemap(nullptr, destination, 0, 63, 1, 3, true), -1);
    EXPECT_EQ(ConvolveCubemap(source, nullptr, 0, 63, 1, 3, true), -1);
    // Nothing clears the list in this test, so one check covers all the calls above.
    EXPECT_TRUE(cube.draws.empty());
}

TEST_F(CubemapFilterTest, AFinishedConvolutionBlursTheChainCopiesBackAndFillsTheGlossMips)
{
    InstallFilterShaders({"Hidden/CubeCopy", "Hidden/CubeBlur"});
    MakeCubes(8, false);
    EXPECT_EQ(ConvolveCubemap(source, destination, 0, 63, 1, 3, true), 1);

    std::vector<std::string> expected;
    // The blur goes back and forth between the cubes, each mip reading the one just written, so
    // odd mips end up in D and even ones in S. The first number is 2 divided by the width read:
    // 2/8 = 0.25, then 2/4 = 0.5, then 2/2 = 1.
    AddFaces(expected, "blur 0.25 1 3 S0", "D1", 63);
    AddFaces(expected, "blur 0.5 1 3 D1", "S2", 63);
    AddFaces(expected, "blur 1 1 3 S2", "D3", 63);
    // The even mips are then copied across, so that D holds the whole blurred chain before S is
    // filled again from it.
    AddFaces(expected, "S0", "D0", 63);
    AddFaces(expected, "S2", "D2", 63);
    // Mip 1: k^1.9 x 16 is below 1; mip 2: F = 1 gives -1 + (B - 1); the 1-texel mip reads level 7.
    AddFaces(expected, "D0", "S1", 63);
    char level[32];
    // (1/3)^1.9 * 16 is about 1.984, so the level comes to about -0.016. It is printed with %g
    // just as the device does, which makes the texts comparable.
    std::snprintf(level, sizeof level, "D%g", -1.0f + (std::pow(2.0f / 6.0f, 1.9f) * 16.0f - 1.0f));
    AddFaces(expected, level, "S2", 63);
    AddFaces(expected, "D7", "S3", 63);
    EXPECT_EQ(cube.draws, expected);

    // Asserted first, because the loop indexes by the depths and relies on one per expected line.
    ASSERT_EQ(cube.depths.size(), expected.size());
    // The depth moves by 1/65536 per quad over the whole call, without starting again for a new
    // pass. These steps are exact in a float, so equality can be asked for.
    for (size_t i = 0; i < cube.depths.size(); ++i)
        EXPECT_EQ(cube.depths[i], 1.0f - float(i + 1) / 65536.0f) << i;
    EXPECT_EQ(source->GetSettings().m_FilterMode, 2);
    EXPECT_EQ(destination->GetSettings().m_FilterMode, 2);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
}

TEST_F(CubemapFilterTest, ConvolutionStepsDrawTheirMipsOnlyAndReportTheLastFace)
{
    InstallFilterShaders({"Hidden/CubeCopy", "Hidden/CubeBlur"});
    // same uses one cube as both source and destination, first and last bound the mips to blur,
    // and groups lists the passes in order, each drawn for the faces of mask.
    const struct
    {
        int32_t width;
        bool same;
        int32_t flags, mask, first, last;
        bool finish;
        std::vector<std::pair<std::string, std::string>> groups; // what, into
        int32_t result;
    } cases[] = {
        // The level above the first blurred one is copied across first, unless flag 1 says not to.
        {8, false, 0, 1, 2, 2, false, {{"S1", "D1"}, {"blur 0.5 1 3 D1", "S2"}}, 0},
        {8, false, 1, 1, 2, 2, false, {{"blur 0.5 1 3 D1", "S2"}}, 0},
        // Odd mips come back from the destination; the result waits for the 1-texel mip.
        {8, false, 0, 33, 1, 1, false, {{"blur 0.25 1 3 S0", "D1"}, {"D1", "S1"}}, 0},
        {2, false, 0, 33, 1, 1, false, {{"blur 1 1 3 S0", "D1"}, {"D1", "S1"}}, 1},
        {2, false, 0, 1, 1, 1, false, {{"blur 1 1 3 S0", "D1"}, {"D1", "S1"}}, 0},
        // In place nothing is copied back and the result stays 0.
        {2, true, 0, 32, 1, 1, false, {{"blur 1 1 3 S0", "S1"}}, 0},
        // A finished chain without finish still copies back.
        {2, false, 0, 32, 1, 5, false, {{"blur 1 1 3 S0", "D1"}, {"D1", "S1"}}, 1},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE("case " + std::to_string(index++));
        // New cubes for each case, so the filter mode checked at the end starts from its initial
        // value.
        MakeCubes(c.width, c.same);
        cube.draws.clear();
        EXPECT_EQ(ConvolveCubemap(source, destination, c.flags, c.mask, c.first, c.last, c.finish), c.result);
        std::vector<std::string> expected;
        for (const auto& group : c.groups)
            AddFaces(expected, group.first, group.second, c.mask);
        EXPECT_EQ(cube.draws, expected);
        // The filter mode is switched to 2 just when the call reports 1. That needs the 1-texel
        // mip and face 5 in the mask: masks 33 and 32 qualify, mask 1 does not.
        EXPECT_EQ(source->GetSettings().m_FilterMode, c.result == 1 ? 2 : 0);
    }
}

// The player's data names every built-in shader by its declared name; the
// filters' shaders must be among them for a player to blend or convolve.
TEST_F(CubemapFilterTest, TheFiltersFindTheirShadersAmongTheBuiltinShaders)
{
    auto* mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID));
    made.push_back(mapper);
    std::vector<tools::ShaderAsset> shaders;
    std::string error;
    // Stops here with the reader's message, since without the shaders the later failures would say
    // little.
    ASSERT_TRUE(tools::ReadBuiltinShaders(tools::DataFolderOptions(), shaders, error)) << error;
    for (const tools::ShaderAsset& asset : shaders)
    {
        // These are the real shader assets under their declared names, in place of the small
        // generated ones the other tests install.
        Shader* shader = ProduceShaderFromAsset(asset);
        made.push_back(shader);
        mapper->m_Shaders.m_ObjectToName[PPtr<Shader>(shader)] = asset.name;
    }
    mapper->m_Shaders.RebuildNameIndex();
    SetManagerInContext(ManagerContext::kScriptMapper, mapper);

    // A width of 2 has just mips 0 and 1, so blurring mip 1 alone already completes the chain and
    // the result is 1.
    MakeCubes(2, false);
    EXPECT_TRUE(BlendCubemap(source, source, destination, 0.5f));
    EXPECT_EQ(ConvolveCubemap(source, destination, 0, 63, 1, 1, true), 1);
    EXPECT_FALSE(cube.draws.empty());
}
} // namespace
