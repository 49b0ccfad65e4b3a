// The built-in shaders as the data tools write them, read back by the
// engine: their texts parse for each renderer, the stored assets load with
// the variants of that renderer only, and the tools' shader name table and
// material follow the engine's stored forms.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Tests/EngineReadSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShaderBuild.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassRuntime.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Tests/BuiltinShaderPasses.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/MaterialBuilder.h"

#include <cstring>
#include <fstream>
#include <memory>

namespace
{
// A renderer as its device sets the capability record up.
struct RendererCase
{
    GfxDeviceRenderer renderer;
    const char* platformKeyword; // null: none
    int32_t contextLevel;
    int32_t vertexType, fragmentType; // of the one variant each stage keeps
    size_t recordsPerProgram;         // variant blocks the parser keeps of the text
};
const RendererCase kRenderers[] = {
    {kGfxRendererOpenGLES3x, "gles3 ", kGLLevelES30, 4, 4, 1},
    {kGfxRendererOpenGLES20, "gles ", kGLLevelES20, 5, 5, 1},
    {kGfxRendererMetal, nullptr, kGLLevelNone, 23, 24, 3},
};

bool IsGLES(const RendererCase& r)
{
    return r.platformKeyword != nullptr;
}
// Variant blocks the parser keeps: Metal keeps every block but its extra
// keyword variants are the GLES ones (two levels).
size_t ExpectedRecords(const RendererCase& r, const tools::ShaderAsset& asset)
{
    const size_t extra = KeywordVariants(asset) - 1;
    return IsGLES(r) ? r.recordsPerProgram + extra : r.recordsPerProgram + 2 * extra;
}

std::vector<tools::ShaderAsset> BuiltinShaders(tools::ShaderCodeForm form)
{
    std::vector<tools::ShaderAsset> shaders;
    std::string error;
    for (const tools::BuiltinShaderPlace& place : tools::kBuiltinShaderPlaces)
    {
        tools::ShaderAsset shader;
        EXPECT_TRUE(
            tools::ReadShaderSource(tools::BuiltinShaderSourceFolder() + "/" + place.folder, form, shader, error))
            << error;
        shaders.push_back(shader);
    }
    return shaders;
}

StoredBytes StoredData(const std::vector<uint8_t>& data)
{
    return StoredBytes(
        [&](BinaryStreamWriter& writer)
        {
            for (uint8_t b : data)
                writer.Transfer(b, "b");
        });
}

class BuiltinShaderTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        ShaderAssetTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        savedKeyword = caps.shaderPlatformKeywords[0];
        savedKeywordCount = caps.shaderPlatformKeywordCount;
        InstallShaderTextBuilder();
    }
    void TearDown() override
    {
        ShaderAssetTest::TearDown();
        SetGfxDevice(nullptr);
        SetGfxContextLevel(kGLLevelNone);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.shaderPlatformKeywords[0] = savedKeyword;
        caps.shaderPlatformKeywordCount = savedKeywordCount;
    }

    // The device and capability record of a renderer.
    void UseRenderer(const RendererCase& r)
    {
        SetGfxDevice(nullptr);
        device = std::make_unique<VariantTestDevice>(r.renderer);
        SetGfxDevice(device.get());
        SetGfxContextLevel(r.contextLevel);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.shaderPlatformKeywords[0] = r.platformKeyword;
        caps.shaderPlatformKeywordCount = r.platformKeyword != nullptr ? 1 : 0;
    }

    Shader* LoadShader(const tools::ShaderAsset& asset, bool bigEndian)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID));
        made.push_back(shader);
        ReadObject(*shader, StoredData(tools::ShaderObject(asset, {}, bigEndian).data),
                   bigEndian ? kTransferSwapEndianness : 0);
        shader->AwakeAfterLoad(0);
        return shader;
    }

    std::unique_ptr<VariantTestDevice> device;
    const char* savedKeyword = nullptr;
    int32_t savedKeywordCount = 0;
};
} // namespace

TEST_F(BuiltinShaderTest, TextsParseOnEachRendererKeepingOnlyItsVariantBlocks)
{
    const std::vector<tools::ShaderAsset> shaders = BuiltinShaders(tools::ShaderCodeForm::kInline);
    for (const RendererCase& r : kRenderers)
    {
        UseRenderer(r);
        for (const tools::ShaderAsset& asset : shaders)
        {
            SCOPED_TRACE(asset.name + " on renderer " + std::to_string(r.renderer));
            ShaderErrors errors;
            Shadeform::ShaderTextHooks hooks;
            hooks.isProgramForOtherPlatform = &Shadeform::IsProgramForOtherPlatform;
            const std::unique_ptr<Shadeform::ParserShader> parsed =
                Shadeform::ParseShaderText(asset.script.data(), asset.script.size(), r.renderer, errors, hooks);
            ASSERT_NE(parsed, nullptr);
            EXPECT_TRUE(errors.GetErrors().empty());
            EXPECT_EQ(parsed->name, asset.name);
            ASSERT_EQ(parsed->subShaders.size(), 1u);
            const auto& passes = parsed->subShaders[0]->passes;
            ASSERT_EQ(passes.size(), static_cast<size_t>(ExpectedPasses(asset)));
            for (const auto& base : passes)
            {
                ASSERT_EQ(base->GetKind(), Shadeform::kParserPassNormal);
                const auto& pass = static_cast<const Shadeform::ParserPass&>(*base);
                for (int stage : {1, 2})
                {
                    ASSERT_NE(pass.programs[stage], nullptr);
                    EXPECT_EQ(pass.programs[stage]->subPrograms.size(), ExpectedRecords(r, asset));
                }
            }
        }
    }
}

TEST_F(BuiltinShaderTest, StoredShadersLoadWithTheRenderersOwnVariantsInEitherByteOrder)
{
    const std::vector<tools::ShaderAsset> shaders = BuiltinShaders(tools::ShaderCodeForm::kBlob);
    for (const RendererCase& r : kRenderers)
        for (bool bigEndian : {false, true})
        {
            UseRenderer(r);
            for (const tools::ShaderAsset& asset : shaders)
            {
                SCOPED_TRACE(asset.name + " on renderer " + std::to_string(r.renderer) +
                             (bigEndian ? " byte-swapped" : ""));
                LogCapture log;
                Shader* shader = LoadShader(asset, bigEndian);
                ASSERT_TRUE(shader->IsSupported());
                EXPECT_STREQ(shader->GetName(), asset.name.c_str());
                EXPECT_TRUE(shader->GetSubProgramBlob().empty());
                const Shadeform::RuntimeShader* runtime = shader->GetRuntimeShader();
                ASSERT_EQ(runtime->GetSubShaderCount(), 1);
                const Shadeform::SubShader& sub = runtime->GetSubShader(0);
                ASSERT_EQ(sub.GetPassCount(), ExpectedPasses(asset));
                for (int32_t p = 0; p < sub.GetPassCount(); ++p)
                    for (const auto& [stage, type] : {std::pair{1, r.vertexType}, std::pair{2, r.fragmentType}})
                    {
                        const Shadeform::Program* program = sub.GetPass(p).m_State.GetProgram(stage);
                        ASSERT_NE(program, nullptr);
                        ASSERT_EQ(program->GetVariantCount(),
                                  IsGLES(r) ? static_cast<int32_t>(KeywordVariants(asset)) : 1);
                        for (int32_t v = 0; v < program->GetVariantCount(); ++v)
                            EXPECT_EQ(program->GetVariant(v)->GetProgramType(), type);
                    }
                EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
            }
        }
}

TEST_F(BuiltinShaderTest, BlobFormLoadsTheVariantsOfTheInlineForm)
{
    std::vector<tools::ShaderAsset> inlined = BuiltinShaders(tools::ShaderCodeForm::kInline);
    std::vector<tools::ShaderAsset> blob = BuiltinShaders(tools::ShaderCodeForm::kBlob);
    // And a shader whose variants differ by keywords.
    TempFolder folder;
    std::ofstream(folder.path() + "/code.glsl") << "#ifdef VERTEX\nvoid main() {}\n#endif\n";
    std::string program = "SubProgram \"gles3 \" { Keywords { \"K1\" } {{GLSL:code.glsl}} } "
                          "SubProgram \"gles3 \" { Keywords { \"K1\" \"K2\" } {{GLSL:code.glsl}} } "
                          "SubProgram \"gles \" { {{GLSL:code.glsl}} }";
    std::ofstream(folder.path() + "/k.shader") << "Shader \"Test/Keywords\" { SubShader { Pass { Program \"vp\" { " +
                                                      program + " } Program \"fp\" { " + program + " } } } }";
    for (auto [form, into] :
         {std::pair{tools::ShaderCodeForm::kInline, &inlined}, std::pair{tools::ShaderCodeForm::kBlob, &blob}})
    {
        std::string error;
        into->emplace_back();
        ASSERT_TRUE(tools::ReadShaderSource(folder.path(), form, into->back(), error)) << error;
    }
    for (const RendererCase& r : {kRenderers[0], kRenderers[1]})
    {
        UseRenderer(r);
        for (size_t i = 0; i < blob.size(); ++i)
        {
            SCOPED_TRACE(blob[i].name);
            const Shadeform::SubShader& a = LoadShader(inlined[i], false)->GetRuntimeShader()->GetSubShader(0);
            const Shadeform::SubShader& b = LoadShader(blob[i], false)->GetRuntimeShader()->GetSubShader(0);
            ASSERT_EQ(a.GetPassCount(), b.GetPassCount());
            for (int32_t p = 0; p < a.GetPassCount(); ++p)
                for (int stage : {1, 2})
                {
                    const Shadeform::Program* pa = a.GetPass(p).m_State.GetProgram(stage);
                    const Shadeform::Program* pb = b.GetPass(p).m_State.GetProgram(stage);
                    ASSERT_EQ(pa->GetVariantCount(), pb->GetVariantCount());
                    for (int32_t v = 0; v < pa->GetVariantCount(); ++v)
                    {
                        EXPECT_EQ(pa->GetVariant(v)->GetCodeSize(), pb->GetVariant(v)->GetCodeSize());
                        EXPECT_EQ(pa->GetVariant(v)->GetKeywords(), pb->GetVariant(v)->GetKeywords());
                    }
                }
        }
    }
}

TEST_F(BuiltinShaderTest, UIShadersTakeTheirStencilAndColourMaskFromMaskProperties)
{
    const auto property = [](const char* name)
    {
        FastPropertyName id;
        id.Init(name);
        return ShaderStateValue::Property(id);
    };
    UseRenderer(kRenderers[0]);
    for (const tools::ShaderAsset& asset : BuiltinShaders(tools::ShaderCodeForm::kInline))
    {
        if (KeywordVariants(asset) == 1)
            continue;
        SCOPED_TRACE(asset.name);
        ShaderErrors errors;
        Shadeform::ShaderTextHooks hooks;
        hooks.isProgramForOtherPlatform = &Shadeform::IsProgramForOtherPlatform;
        const std::unique_ptr<Shadeform::ParserShader> parsed =
            Shadeform::ParseShaderText(asset.script.data(), asset.script.size(), kRenderers[0].renderer, errors, hooks);
        ASSERT_NE(parsed, nullptr);
        const auto& pass = static_cast<const Shadeform::ParserPass&>(*parsed->subShaders[0]->passes[0]);
        EXPECT_TRUE(pass.state.colorMask == property("_UIColorWrite"));
        EXPECT_TRUE(pass.state.stencilRef == property("_UIStencilRef"));
        EXPECT_TRUE(pass.state.stencilReadMask == property("_UIStencilRead"));
        EXPECT_TRUE(pass.state.stencilWriteMask == property("_UIStencilWrite"));
        EXPECT_TRUE(pass.state.stencilOp[0][Shadeform::kStencilComp] == property("_UIStencilFunc"));
        EXPECT_TRUE(pass.state.stencilOp[0][Shadeform::kStencilPass] == property("_UIStencilOp"));
        // The second fragment variant is the alpha-clip one.
        std::vector<std::string> names;
        ShaderKeywordSetGetSortedNames(pass.programs[2]->subPrograms[1]->keywords, names);
        EXPECT_EQ(names, (std::vector<std::string>{"KAVEL_UI_CLIP_ALPHA"}));
    }
}

TEST_F(BuiltinShaderTest, TheToolsShaderNameTableFindsEveryBuiltinShader)
{
    UseRenderer(kRenderers[0]);
    const std::vector<tools::ShaderAsset> shaders = BuiltinShaders(tools::ShaderCodeForm::kBlob);
    for (bool bigEndian : {false, true})
    {
        std::vector<tools::ShaderNameEntry> names;
        std::vector<Shader*> loaded;
        for (const tools::ShaderAsset& asset : shaders)
        {
            loaded.push_back(LoadShader(asset, false));
            // Without file-local references a stored reference's file id is the instance id.
            names.push_back({static_cast<int32_t>(loaded.back()->GetInstanceID()), 0, asset.name});
        }
        ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID));
        made.push_back(mapper);
        ReadObject(*mapper, StoredData(tools::ScriptMapperObject(names, false, bigEndian).data),
                   bigEndian ? kTransferSwapEndianness : 0);
        SetManagerInContext(ManagerContext::kScriptMapper, mapper);
        for (size_t i = 0; i < shaders.size(); ++i)
            EXPECT_EQ(mapper->FindShader(shaders[i].name), loaded[i]) << shaders[i].name;
    }
}

// The material's fields in the engine's stored encoding, the saved
// properties sorted by name whatever order they were given in.
TEST(BuiltinMaterial, FieldsFollowTheStoredMaterialLayout)
{
    tools::MaterialSource m;
    m.name = "Sprite Material";
    m.shaderFileID = 2;
    m.shaderPathID = 10;
    m.keywords = "A B";
    m.tags = {{"RenderType", "Transparent"}};
    m.texEnvs = {{"_MainTex", 0, 0, {2, 3}, {0.5f, 0.25f}}, {"_AlphaTex", 1, 7}};
    m.floats = {{"_Z", 1}, {"_A", 2}};
    m.colors = {{"_Tint", {1, 0, 0, 1}}, {"_Color", {0.5f, 0.5f, 0.5f, 1}}};
    const tools::BuiltObject object = tools::MaterialObject(m);
    EXPECT_EQ(object.classID, 21);
    EXPECT_EQ(object.tree.version, 6);
    EXPECT_EQ(ChildFields(object.tree),
              (std::vector<std::string>{"m_Name:string", "m_Shader:PPtr<Shader>", "m_ShaderKeywords:string",
                                        "m_LightmapFlags:unsigned int", "m_CustomRenderQueue:int", "stringTagMap:map",
                                        "m_SavedProperties:KavelPropertySheet"}));
    EXPECT_EQ(object.tree.children[6].version, 2);
    StoredDataCursor s(object.data);
    EXPECT_EQ(s.String(), "Sprite Material");
    EXPECT_EQ(s.Int(), 2);
    EXPECT_EQ(s.Int64(), 10);
    EXPECT_EQ(s.String(), "A B");
    EXPECT_EQ(s.Int(), 5);
    EXPECT_EQ(s.Int(), -1);
    ASSERT_EQ(s.Int(), 1);
    EXPECT_EQ(s.String(), "RenderType");
    EXPECT_EQ(s.String(), "Transparent");
    ASSERT_EQ(s.Int(), 2);
    const struct
    {
        const char* name;
        int32_t fileID;
        int64_t pathID;
        float values[4];
    } texEnvs[] = {{"_AlphaTex", 1, 7, {1, 1, 0, 0}}, {"_MainTex", 0, 0, {2, 3, 0.5f, 0.25f}}};
    for (const auto& e : texEnvs)
    {
        EXPECT_EQ(s.String(), e.name);
        EXPECT_EQ(s.Int(), e.fileID);
        EXPECT_EQ(s.Int64(), e.pathID);
        for (float v : e.values)
            EXPECT_EQ(s.Float(), v);
    }
    ASSERT_EQ(s.Int(), 2);
    EXPECT_EQ(s.String(), "_A");
    EXPECT_EQ(s.Float(), 2);
    EXPECT_EQ(s.String(), "_Z");
    EXPECT_EQ(s.Float(), 1);
    ASSERT_EQ(s.Int(), 2);
    EXPECT_EQ(s.String(), "_Color");
    for (float v : {0.5f, 0.5f, 0.5f, 1.0f})
        EXPECT_EQ(s.Float(), v);
    EXPECT_EQ(s.String(), "_Tint");
    for (float v : {1.0f, 0.0f, 0.0f, 1.0f})
        EXPECT_EQ(s.Float(), v);
    EXPECT_TRUE(s.AtEnd());
}

// The engine's material reader takes the tools' material in either byte
// order: keywords, flags, queue and every saved property come back.
TEST_F(BuiltinShaderTest, ToolsMaterialReadsBackInEitherByteOrder)
{
    tools::MaterialSource m;
    m.name = "Sprite Material";
    m.keywords = "A B";
    m.texEnvs = {{"_MainTex", 0, 0, {2, 3}, {0.5f, 0.25f}}};
    m.floats = {{"_Z", 1}, {"_A", 2}};
    m.colors = {{"_Color", {0.5f, 0.25f, 0.125f, 1}}};
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "byte-swapped" : "native");
        Material* material = static_cast<Material*>(Object::Produce(Material::kClassID));
        ASSERT_NE(material, nullptr);
        made.push_back(material);
        ReadObject(*material, StoredData(tools::MaterialObject(m, bigEndian).data),
                   bigEndian ? kTransferSwapEndianness : 0);
        EXPECT_STREQ(material->GetName(), "Sprite Material");
        EXPECT_EQ(material->GetShaderKeywords(), "A B");
        EXPECT_EQ(material->GetLightmapFlags(), 5u);
        EXPECT_EQ(material->GetCustomRenderQueue(), -1);
        const KavelPropertySheet& saved = material->GetSavedProperties();
        std::vector<std::pair<FastPropertyName, float>> floats;
        saved.GetSortedFloats(floats);
        ASSERT_EQ(floats.size(), 2u);
        EXPECT_STREQ(floats[0].first.GetName(), "_A");
        EXPECT_EQ(floats[0].second, 2.0f);
        EXPECT_STREQ(floats[1].first.GetName(), "_Z");
        EXPECT_EQ(floats[1].second, 1.0f);
        std::vector<std::pair<FastPropertyName, ColorRGBA>> colors;
        saved.GetSortedColors(colors);
        ASSERT_EQ(colors.size(), 1u);
        EXPECT_EQ(colors[0].second.b, 0.125f);
        std::vector<std::pair<FastPropertyName, KavelTexEnv>> texEnvs;
        saved.GetSortedTexEnvs(texEnvs);
        ASSERT_EQ(texEnvs.size(), 1u);
        EXPECT_EQ(texEnvs[0].second.m_Scale.y, 3.0f);
        EXPECT_EQ(texEnvs[0].second.m_Offset.x, 0.5f);
    }
}

namespace
{
void CollectFields(TypeTreeIterator it, int depth, std::vector<std::string>& out)
{
    for (; it; it = it.Next())
    {
        out.push_back(std::string(depth, ' ') + it.Type() + " " + it.Name());
        CollectFields(it.Children(), depth + 1, out);
    }
}
void CollectFields(const tools::TypeNode& node, int depth, std::vector<std::string>& out)
{
    out.push_back(std::string(depth, ' ') + node.type + " " + node.name);
    for (const tools::TypeNode& child : node.children)
        CollectFields(child, depth + 1, out);
}
} // namespace

// A file's stored tree that names a field otherwise than the engine does
// sends it through the converting reader, which skips that field: the
// engine's tree and the tools' must agree node for node.
TEST_F(BuiltinShaderTest, TheEnginesShaderTreeNamesTheFieldsAsTheToolsWriteThem)
{
    Shader* shader = MakeShader("Hidden/Tree");
    const std::unique_ptr<TypeTree> engine = BuildObjectTree(*shader);
    std::vector<std::string> engineFields, toolFields;
    CollectFields(TypeTreeIterator(engine.get(), 0), 0, engineFields);
    tools::ShaderAsset asset;
    asset.blob = {1, 2, 3};
    CollectFields(tools::ShaderObject(asset).tree, 0, toolFields);
    EXPECT_EQ(engineFields, toolFields);
}
