/*
 * Parses shader texts into a ParserShader tree and checks the tree together with the messages left
 * in the error list. The fixture sets up the name and tag registries, Parse runs the parser with
 * two small test hooks, and OnePass wraps a pass body in the text around it and returns the
 * resulting pass. Errors and tree are fixture members, so Logged describes the latest Parse, and a
 * reference from OnePass lasts until tree is replaced. Render states are compared as
 * ShaderStateValue, which holds a constant or the index of a property name.
 */
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Shadeform;

namespace
{
// Neighbours the parser asks: programs for "other" are skipped; vertex
// input names map through a small table.
bool FakeOtherPlatform(int32_t, const char* text) { return std::strstr(text, "other") != nullptr; }
// The result -1 tells the parser that the name is unknown, and the binding is then dropped, as the
// "unknown" line in ProgramBlocks shows.
int32_t FakeChannelFromName(const char* name)
{
    static const std::map<std::string, int32_t> kChannels = {{"vertex", 0}, {"normal", 1}, {"color", 2},
                                                             {"texcoord", 3}, {"texcoord1", 4}};
    auto it = kChannels.find(name);
    return it == kChannels.end() ? -1 : it->second;
}

struct ShaderTextParserTest : ::testing::Test
{
    void SetUp() override
    {
        // Clears names an earlier test may have left, so that the registry is built afresh.
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        InitializeShaderTagRegistry();
    }
    void TearDown() override
    {
        CleanupShaderTagRegistry();
        CleanupPropertyNameRegistry();
    }

    std::unique_ptr<ParserShader> Parse(const std::string& text)
    {
        // Tests compare the full message list, so messages of an earlier Parse must not stay in
        // it.
        errors.Clear();
        ShaderTextHooks hooks;
        hooks.isProgramForOtherPlatform = FakeOtherPlatform;
        hooks.channelFromName = FakeChannelFromName;
        return ParseShaderText(text.data(), text.size(), 11, errors, hooks);
    }
    // The one pass of a one-pass shader whose pass body is given.
    ParserPass& OnePass(const std::string& body, const std::string& subShaderState = "")
    {
        tree = Parse("Shader \"S\" { SubShader { " + subShaderState + " Pass { " + body + " } } }");
        EXPECT_NE(tree, nullptr) << body << "\n" << Dump();
        // After a failed parse the caller still gets a pass to read, so the test reports its
        // failures instead of crashing on a null tree. It is static because a reference to a local
        // would dangle.
        static ParserPass empty(MakeDefaultParsedPassState());
        if (tree == nullptr || tree->subShaders.empty() || tree->subShaders[0]->passes.empty())
            return empty;
        // The cast is unchecked. It relies on the first entry being the Pass written above, so
        // subShaderState must not bring in a UsePass or GrabPass.
        return static_cast<ParserPass&>(*tree->subShaders[0]->passes[0]);
    }
    std::vector<std::pair<std::string, int32_t>> Logged() const
    {
        std::vector<std::pair<std::string, int32_t>> out;
        for (const ShaderError& e : errors.GetErrors())
            out.emplace_back((e.warning ? "W:" : "E:") + e.message, e.line);
        return out;
    }
    std::string Dump() const
    {
        std::string s;
        for (const auto& m : Logged())
            s += m.first + " @" + std::to_string(m.second) + "\n";
        return s;
    }
    // Turns a name into its registry index, the form in which parsed states refer to a property.
    // The index is good for the running test, as the registry is rebuilt for the next one.
    static int32_t Id(const char* name)
    {
        FastPropertyName n;
        n.Init(name);
        return n.index;
    }

    ShaderErrors errors;
    std::unique_ptr<ParserShader> tree;
};

using ParseMessages = std::vector<std::pair<std::string, int32_t>>;
} // namespace

TEST_F(ShaderTextParserTest, WholeShaderTree)
{
    tree = Parse(R"(Shader "Group/Lit" {
Properties {
  [HideInInspector] [sRGB] [Foo] _Color ("Tint", Color) = (1, 0.5, 0.25)
  _Dir ("Direction", Vector) = (1, 2, 3, 4)
  _Gloss ("Gloss", Float) = 0.5
  _Count ("Count", Int) = (1, 2, 3)
  _Cut ("Cutoff", Range(0, 1)) = 0.25
  _MainTex ("Base", 2D) = "white" { }
  _Cube ("Env", Cube) = "" { TexGen CubeReflect Matrix [_M] LightmapMode 3D }
}
Category {
  Cull Front
  SubShader {
    Tags { "Queue" = "Transparent" "Queue" = "Geometry" }
    LOD 200
    Pass { Name "base" Tags { "LightMode" = "Always" } }
    UsePass "Other/Shader/PASS"
    GrabPass { "_Grab" Name "grab" Tags { "A" = "B" } }
    Pass { Cull Off }
  }
}
Fallback "First", 2
Fallback "Diffuse"
Dependency "Base" = "Other/Base"
CustomEditor "Editor"
})");
    ASSERT_NE(tree, nullptr) << Dump();
    EXPECT_EQ(tree->name, "Group/Lit");
    EXPECT_EQ(GetCurrentShaderName(), "Group/Lit");
    // Fallback appears twice and the later one wins.
    EXPECT_EQ(tree->fallback, "Diffuse");
    EXPECT_FALSE(tree->fallbackOff);
    EXPECT_EQ(tree->customEditor, "Editor");
    ASSERT_EQ(tree->dependencies.size(), 1u);
    EXPECT_EQ(tree->dependencies[0].second, "Other/Base");

    ASSERT_EQ(tree->properties.size(), 7u);
    const ParserProperty& color = tree->properties[0];
    EXPECT_EQ(color.type, kParsedPropColor);
    // Two of the three attributes turn into flag bits, 1 and 32, and do not stay in the attribute
    // list. Foo has no flag and is kept as text.
    EXPECT_EQ(color.flags, 1 | 32);
    EXPECT_EQ(color.attributes, std::vector<std::string>{"Foo"});
    EXPECT_EQ(color.description, "Tint");
    // The text gives three components, and the fourth is filled with 1.
    EXPECT_EQ(std::vector<float>(color.values, color.values + 4), (std::vector<float>{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(tree->properties[1].type, kParsedPropVector);
    EXPECT_EQ(tree->properties[1].values[3], 4.0f);
    EXPECT_EQ(tree->properties[2].type, kParsedPropFloat);
    EXPECT_EQ(tree->properties[2].values[0], 0.5f);
    // _Count is declared Int, but its default is a list in parentheses, which makes it a vector
    // property.
    EXPECT_EQ(tree->properties[3].type, kParsedPropVector);
    EXPECT_EQ(tree->properties[4].type, kParsedPropRange);
    // A range stores its default first, then the two limits: 0.25, 0, 1.
    EXPECT_EQ(std::vector<float>(tree->properties[4].values, tree->properties[4].values + 3),
              (std::vector<float>{0.25f, 0, 1}));
    EXPECT_EQ(tree->properties[5].type, kParsedPropTexture);
    EXPECT_EQ(tree->properties[5].defaultTexture, "white");
    EXPECT_EQ(tree->properties[5].textureDimension, 2);
    // The 3D inside the braces replaces the dimension given by Cube, so the result is 3.
    EXPECT_EQ(tree->properties[6].textureDimension, 3);

    ASSERT_EQ(tree->subShaders.size(), 1u);
    const ParserSubShader& sub = *tree->subShaders[0];
    EXPECT_EQ(sub.lod, 200);
    ShaderTagRegistry& tags = *GetShaderTagRegistry();
    // Queue is given twice; the later value replaces the earlier one and leaves a single entry.
    EXPECT_EQ(sub.tags, (ShaderTagMap{{tags.GetID("Queue"), tags.GetID("Geometry")}}));
    ASSERT_EQ(sub.passes.size(), 4u);
    // The kind is asserted before the static_cast, which has no check of its own and would misread
    // another kind of pass.
    ASSERT_EQ(sub.passes[0]->GetKind(), kParserPassNormal);
    const auto& first = static_cast<const ParserPass&>(*sub.passes[0]);
    // Names of Pass and GrabPass are turned to upper case, "base" to "BASE", while the path in
    // UsePass is kept as written.
    EXPECT_EQ(first.state.name, "BASE");
    // Cull Front is set in the Category, two levels up, and reaches the pass through the
    // sub-shader.
    EXPECT_EQ(first.state.cull, ShaderStateValue::Constant(1));
    EXPECT_EQ(first.state.lod, 200);
    // One tag of its own, LightMode, and the Queue tag inherited from the sub-shader.
    EXPECT_EQ(first.state.tags.size(), 2u);
    ASSERT_EQ(sub.passes[1]->GetKind(), kParserPassUse);
    EXPECT_EQ(static_cast<const ParserUsePass&>(*sub.passes[1]).name, "Other/Shader/PASS");
    ASSERT_EQ(sub.passes[2]->GetKind(), kParserPassGrab);
    const auto& grab = static_cast<const ParserGrabPass&>(*sub.passes[2]);
    EXPECT_EQ(grab.name, "GRAB");
    EXPECT_EQ(grab.textureName, "_Grab");
    EXPECT_EQ(grab.tags, (ShaderTagMap{{tags.GetID("A"), tags.GetID("B")}}));
    EXPECT_EQ(static_cast<const ParserPass&>(*sub.passes[3]).state.cull, ShaderStateValue::Constant(0));

    EXPECT_EQ(Logged(),
              (ParseMessages{{"W:Fixed function TexGen used; it doesn't do anything now", 9},
                          {"W:Fixed function texture matrix '_M' used; they don't do anything now", 9}}));
}

TEST_F(ShaderTextParserTest, DefaultRecordAndInheritance)
{
    const ParsedPassState d = MakeDefaultParsedPassState();
    // These values apply when a pass says nothing: comparison 4 is LEqual, cull 2 is Back, and
    // blend factors 1 and 0 are One and Zero, so the source replaces the target. Colour mask 15 is
    // 8 + 4 + 2 + 1, all four channels.
    EXPECT_EQ(d.zTest, ShaderStateValue::Constant(4));
    EXPECT_EQ(d.zWrite, ShaderStateValue::Constant(1));
    EXPECT_EQ(d.cull, ShaderStateValue::Constant(2));
    EXPECT_EQ(d.srcBlend, ShaderStateValue::Constant(1));
    EXPECT_EQ(d.destBlend, ShaderStateValue::Constant(0));
    EXPECT_EQ(d.colorMask, ShaderStateValue::Constant(15));
    EXPECT_EQ(d.stencilReadMask, ShaderStateValue::Constant(255));
    // The fog defaults refer to properties by name instead of holding constants. A colour keeps
    // the index in its property field, a single value in name.index.
    EXPECT_EQ(d.fogColor.property, Id("kavel_FogColor"));
    EXPECT_EQ(d.fogDensity.name.index, Id("kavel_FogDensity"));
    EXPECT_EQ(d.gpuProgramID, -1);
    EXPECT_EQ(d.channels.inputMask, 0u);

    // The first pass takes ZWrite Off from the Category and Cull Front from its sub-shader, and
    // the second overrides both. The other sub-shader stands outside the Category, so it must get
    // the defaults again; state set inside a block may not leak out of it.
    tree = Parse("Shader \"S\" { Category { ZWrite Off SubShader { Cull Front Pass { } Pass { Cull Back ZWrite On } "
                 "} } SubShader { Pass { } } }");
    ASSERT_NE(tree, nullptr) << Dump();
    ASSERT_EQ(tree->subShaders.size(), 2u);
    const auto& a = static_cast<const ParserPass&>(*tree->subShaders[0]->passes[0]).state;
    const auto& b = static_cast<const ParserPass&>(*tree->subShaders[0]->passes[1]).state;
    const auto& c = static_cast<const ParserPass&>(*tree->subShaders[1]->passes[0]).state;
    EXPECT_EQ(a.cull, ShaderStateValue::Constant(1));
    EXPECT_EQ(a.zWrite, ShaderStateValue::Constant(0));
    EXPECT_EQ(b.cull, ShaderStateValue::Constant(2));
    EXPECT_EQ(b.zWrite, ShaderStateValue::Constant(1));
    EXPECT_EQ(c.cull, ShaderStateValue::Constant(2));
    EXPECT_EQ(c.zWrite, ShaderStateValue::Constant(1));
}

TEST_F(ShaderTextParserTest, StateCommands)
{
    {
        // A factor pair without a comma sets the colour and alpha factors alike, and the later
        // Blend command decides.
        const auto& s = OnePass("Blend Off Blend One One").state;
        for (const auto* v : {&s.srcBlend, &s.destBlend, &s.srcBlendAlpha, &s.destBlendAlpha})
            EXPECT_EQ(*v, ShaderStateValue::Constant(1));
    }
    {
        // The pair after the comma is for alpha. [_S] gives a value with constant 0 and the index
        // of _S, and "Max, Sub" splits into operation 4 for colour and 1 for alpha.
        const auto& s = OnePass("Blend SrcAlpha OneMinusSrcAlpha, [_S] Zero BlendOp Max, Sub").state;
        EXPECT_EQ(s.srcBlend, ShaderStateValue::Constant(5));
        EXPECT_EQ(s.destBlend, ShaderStateValue::Constant(10));
        EXPECT_EQ(s.srcBlendAlpha, (ShaderStateValue{0, {Id("_S")}}));
        EXPECT_EQ(s.destBlendAlpha, ShaderStateValue::Constant(0));
        EXPECT_EQ(s.blendOp, ShaderStateValue::Constant(4));
        EXPECT_EQ(s.blendOpAlpha, ShaderStateValue::Constant(1));
    }
    {
        // Many commands stand in a row, so each must end where the next begins. ColorMask RB is 8
        // | 2 = 10, the three-component colour gets alpha 1, and LOD 3.9 is cut to 3.
        const auto& s = OnePass("ZTest Greater ZWrite [_ZW] AlphaTest GEqual [_Cut] Offset -1, 2.5 ColorMask RB "
                                "AlphaToMask On Color (1, 0, 0) Lighting On SeparateSpecular Off "
                                "ColorMaterial AmbientAndDiffuse GpuProgramID 7 LOD 3.9")
                            .state;
        EXPECT_EQ(s.zTest, ShaderStateValue::Constant(5));
        EXPECT_EQ(s.zWrite, (ShaderStateValue{0, {Id("_ZW")}}));
        EXPECT_EQ(s.alphaTestFunc, 7);
        EXPECT_EQ(s.alphaTestRef, (ShaderStateValue{0, {Id("_Cut")}}));
        EXPECT_EQ(s.offsetFactor, ShaderStateValue::Constant(-1));
        EXPECT_EQ(s.offsetUnits, ShaderStateValue::Constant(2.5f));
        EXPECT_EQ(s.colorMask, ShaderStateValue::Constant(10));
        EXPECT_EQ(s.alphaToMask, ShaderStateValue::Constant(1));
        EXPECT_EQ(s.color.rgba[3], ShaderStateValue::Constant(1));
        EXPECT_TRUE(s.lighting);
        EXPECT_EQ(s.colorMaterial, 2);
        EXPECT_EQ(s.gpuProgramID, 7);
        EXPECT_EQ(s.lod, 3);
    }
    {
        const auto& s = OnePass("Stencil { Ref 2 ReadMask 3 Pass Replace ZFailBack IncrWrap CompFront Less }").state;
        EXPECT_EQ(s.stencilRef, ShaderStateValue::Constant(2));
        EXPECT_EQ(s.stencilReadMask, ShaderStateValue::Constant(3));
        EXPECT_EQ(s.stencilWriteMask, ShaderStateValue::Constant(255));
        // The first index selects a set of operations: plain Pass writes set 0, a Front suffix set
        // 1 and a Back suffix set 2. A command touches just its own set, so after CompFront Less
        // the comparisons in sets 0 and 2 keep their default 8, Always.
        EXPECT_EQ(s.stencilOp[0][kStencilPass], ShaderStateValue::Constant(2));
        EXPECT_EQ(s.stencilOp[2][kStencilZFail], ShaderStateValue::Constant(6));
        EXPECT_EQ(s.stencilOp[1][kStencilComp], ShaderStateValue::Constant(2));
        EXPECT_EQ(s.stencilOp[0][kStencilComp], ShaderStateValue::Constant(8));
        EXPECT_EQ(s.stencilOp[2][kStencilComp], ShaderStateValue::Constant(8));
    }
    {
        const auto& s = OnePass("Fog { Mode Exp2 Color (0, 1, 0, 0.5) Density 0.1 Range 2, 9 } "
                                "Material { Diffuse [_D] Shininess 0.7 }")
                            .state;
        EXPECT_EQ(s.fogMode, 3);
        EXPECT_EQ(s.fogColor.rgba[3], ShaderStateValue::Constant(0.5f));
        EXPECT_EQ(s.fogDensity, ShaderStateValue::Constant(0.1f));
        // Range gives the start and then the end, so 9 lands in fogEnd.
        EXPECT_EQ(s.fogEnd, ShaderStateValue::Constant(9));
        // A colour taken from a property keeps both the index and the name text.
        EXPECT_EQ(s.matDiffuse.property, Id("_D"));
        EXPECT_EQ(s.matDiffuse.name, "_D");
        EXPECT_EQ(s.shininess, ShaderStateValue::Constant(0.7f));
    }
    {
        const auto& s = OnePass("BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord1 "
                                "Bind \"normal\", normal Bind \"color\", Attr3 }")
                            .state;
        // The array is indexed by target input and holds the source channel. "texcoord" is source
        // 3 in the test table and texcoord1 is input 4 + 1 = 5; "color" is source 2 and Attr3 is
        // input 12 + 3 = 15.
        EXPECT_EQ(s.channels.inputs[0], 0);
        EXPECT_EQ(s.channels.inputs[5], 3);
        EXPECT_EQ(s.channels.inputs[2], 1);
        EXPECT_EQ(s.channels.inputs[15], 2);
        EXPECT_EQ(s.channels.inputMask, (1u << 0) | (1u << 5) | (1u << 2) | (1u << 15));
        // Sources 0 to 3 are all bound, one bit for each.
        EXPECT_EQ(s.channels.channelMask, 0xFu);
    }
}

TEST_F(ShaderTextParserTest, ChannelBindingRules)
{
    const struct
    {
        // The source has to suit the input: input 2 (normal) takes source 1 but not 2, and input 1
        // (colour) takes 2 but not 0, while input 15 takes both 9 and 31. Input -1 names no slot
        // and is still valid.
        int32_t source, input;
        bool valid;
    } cases[] = {{1, 2, true}, {2, 2, false}, {5, 9, true}, {0, 0, true}, {9, 15, true}, {31, 15, true},
                 {2, 1, true}, {0, 1, false}, {8, 3, false}, {4, -1, true}};
    for (const auto& c : cases)
    {
        ShaderErrors e;
        ParsedChannelBindings b;
        EXPECT_EQ(BindParsedChannelValidated(b, c.source, c.input, e), c.valid) << c.source << " " << c.input;
        // A rejected pair must leave the bindings untouched, so the mask stays 0.
        EXPECT_EQ(b.channelMask != 0, c.valid);
        if (!c.valid)
        {
            ASSERT_EQ(e.GetErrors().size(), 1u);
            EXPECT_EQ(e.GetErrors().begin()->message,
                      "Invalid channel binding (" + std::to_string(c.source) + " to " + std::to_string(c.input) + ")");
            EXPECT_EQ(e.GetErrors().begin()->line, 0);
        }
    }
    // Damaged pairs are not bound at all.
    ParsedChannelBindings b;
    // Sources run from 0 to 31, one per bit of channelMask, and inputs from -1 to 27. These pairs
    // lie one step outside at each end.
    for (auto pair : {std::pair{-1, 3}, {32, 3}, {3, 28}, {3, -2}})
        BindParsedChannel(b, pair.first, pair.second);
    EXPECT_EQ(b.inputMask, 0u);
    EXPECT_EQ(b.channelMask, 0u);
    // The upper ends of both ranges are accepted together. Bit 31 is why the expected mask is an
    // unsigned shift.
    BindParsedChannel(b, 31, 27);
    EXPECT_EQ(b.inputs[27], 31);
    EXPECT_EQ(b.channelMask, 1u << 31);
}

TEST_F(ShaderTextParserTest, TextureStagesAndCombiners)
{
    const struct
    {
        const char* combine;
        // From the top byte down, a word packs scale, first source, operator and second source.
        // "Previous + Constant Double" is 02 00 02 02: scale 2, Previous 0, add 2, Constant 2.
        // Lerp and multiply-add put their extra source into the operator byte, 0x80 | 2 for
        // Constant and 0xA0 | 3 for Primary. "One - Primary" sets a bit on the source: 8 | 3 =
        // 0x0B.
        uint32_t color, alpha;
        const char* warning;
    } cases[] = {
        {"Texture * Primary, Texture Alpha", 0x01010103u, 0x01050004u, nullptr},
        {"Texture", 0x01010000u, 0x01010000u, nullptr},
        {"Previous + Constant Double", 0x02000202u, 0x02000202u, nullptr},
        {"Texture - One - Primary Quad", 0x0401040Bu, 0x0401040Bu, nullptr},
        {"Texture Lerp(Constant) Previous", 0x01018200u, 0x01018200u, nullptr},
        {"Texture * Primary + Previous", 0x0101A300u, 0x0101A300u, nullptr},
        {"Texture +- Primary", 0x01010203u, 0x01010203u, "Support for SetTexture combiner +- has been removed"},
        {"Texture Dot3 Primary", 0x01010203u, 0x01010203u, "Support for SetTexture combiner dot3 has been removed"},
        {"Texture Dot3rgba Primary", 0x01010203u, 0x01010203u,
         "Support for SetTexture combiner dot3rgba has been removed"},
        {"Texture * Primary +- Constant", 0x0101A302u, 0x0101A302u,
         "Support for SetTexture combiner *+- has been removed"},
        {"Texture * Primary - Constant", 0x0101A302u, 0x0101A302u,
         "Support for SetTexture combiner *- has been removed"},
        {"Texture, Previous + Primary", 0x01010000u, 0x01040207u, nullptr},
    };
    // The part after a comma sets the alpha word alone, and plain sources there become their alpha
    // forms by adding 4: "Previous + Primary" gives 04 and 07. Without a comma the alpha word
    // equals the colour word.
    for (const auto& c : cases)
    {
        const ParserPass& pass = OnePass(std::string("SetTexture [_MainTex] { combine ") + c.combine + " }");
        ASSERT_EQ(pass.stages.size(), 1u) << c.combine;
        EXPECT_EQ(pass.stages[0].texture, Id("_MainTex"));
        EXPECT_EQ(pass.stages[0].colorCombiner, c.color) << std::hex << c.combine;
        EXPECT_EQ(pass.stages[0].alphaCombiner, c.alpha) << std::hex << c.combine;
        // Removed operators still parse. They are stored as add, or as multiply-add after a
        // product, and leave one warning.
        const ParseMessages expected =
            c.warning ? ParseMessages{{std::string("W:") + c.warning, 1}} : ParseMessages{};
        EXPECT_EQ(Logged(), expected) << c.combine;
    }
    // A stage without a block gets the same word as "combine Texture". The matrix
    // kavel_LightmapMatrix sets a flag and gives no warning, whereas _Other is reported and leaves
    // the flag off.
    const ParserPass& pass = OnePass("SetTexture [_A] SetTexture [_B] { ConstantColor (1, 1, 1, 0) "
                                     "Matrix [kavel_LightmapMatrix] } SetTexture [_C] { Matrix [_Other] }");
    ASSERT_EQ(pass.stages.size(), 3u);
    EXPECT_EQ(pass.stages[0].colorCombiner, 0x01010000u);
    EXPECT_TRUE(pass.stages[1].hasConstantColor);
    EXPECT_TRUE(pass.stages[1].usesLightmapMatrix);
    EXPECT_EQ(pass.stages[1].constantColor[3], ShaderStateValue::Constant(0));
    EXPECT_FALSE(pass.stages[2].usesLightmapMatrix);
    EXPECT_EQ(Logged(), (ParseMessages{{"W:Fixed function texture matrix '_Other' used; they don't do anything now", 1}}));
}

// Render state given by property before a program block: the program's
// parameter words must still be read as such.
TEST_F(ShaderTextParserTest, PropertyStateValuesBeforeAProgramBlock)
{
    const ParserPass& pass = OnePass(R"(
ZTest [_ZTest] ColorMask [_Mask]
Program "vp" { SubProgram "gles3 " { "void main() {}" Vector 0 [_V] Float 16 [_F] SetTexture 0 [_T] 2D 0 } }
)");
    EXPECT_EQ(pass.state.zTest, (ShaderStateValue{0, {Id("_ZTest")}}));
    EXPECT_EQ(pass.state.colorMask, (ShaderStateValue{0, {Id("_Mask")}}));
    // Slot 1 holds the "vp" program and slot 2 the "fp" program.
    ASSERT_NE(pass.programs[1], nullptr);
    ASSERT_EQ(pass.programs[1]->subPrograms.size(), 1u);
    // Vector and Float parameters share one list, which makes two entries.
    EXPECT_EQ(pass.programs[1]->subPrograms[0]->vectorParams.size(), 2u);
    EXPECT_EQ(pass.programs[1]->subPrograms[0]->textures.size(), 1u);
    EXPECT_EQ(Logged(), ParseMessages{});
}

TEST_F(ShaderTextParserTest, ProgramBlocks)
{
    const ParserPass& pass = OnePass(R"(
Program "vp" { SubProgram "gles3 " { "first" } }
Program "vp" {
  SubProgram "gles3 " {
    Keywords { "A" "B" }
    "void main() {}"
    Bind "vertex" Vertex
    Bind "unknown" Normal
    Float 0 [_F]
    ScalarBool 1 [_B]
    Vector 16 [_V]
    VectorHalf 32 [_H] 3 2
    Matrix 48 [_M]
    MatrixHalf 64 [_MH] 3 4
    SetTexture 0 [_T] 2D 5
    SetTexture 1 [_U] Cube
    SetTexture [_W] 3D
    ConstBuffer "CB" 64
    Vector 0 [_InCB] 2
    BindCB "CB" 1
    SetBuffer 2 [_Buf]
  }
  SubProgram "other" { "skipped" GpuProgramIndex 3 }
  SubProgram { GpuProgramIndex 4 }
}
Program "fp" { }
Program "xx" { SubProgram { } }
)");
    ASSERT_NE(pass.programs[1], nullptr);
    EXPECT_EQ(pass.programs[0], nullptr);
    ASSERT_NE(pass.programs[2], nullptr);
    // An empty program block still creates its program, just without sub-programs.
    EXPECT_TRUE(pass.programs[2]->subPrograms.empty());
    // The later vp block is kept in spite of the error about it, so "first" is gone. The hook
    // skips the "other" sub-program, which leaves the "gles3 " one and the one with index 4.
    const auto& subs = pass.programs[1]->subPrograms;
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[1]->compiledIndex, 4);
    const ParserSubProgram& s = *subs[0];
    EXPECT_EQ(std::string(s.code.begin(), s.code.end()), "void main() {}");
    EXPECT_EQ(s.compiledIndex, -1);
    EXPECT_EQ(s.channels.inputs[0], 0);
    // Bit 0 alone is set, because the binding from "unknown" to Normal was dropped.
    EXPECT_EQ(s.channels.inputMask, 1u);
    // Four and not five: _InCB comes after ConstBuffer and belongs to that buffer. The numbers
    // behind VectorHalf are components and then array size, so "3 2" means two elements of three.
    ASSERT_EQ(s.vectorParams.size(), 4u);
    EXPECT_EQ(s.vectorParams[0].rowsOrColumns, 1);
    EXPECT_EQ(s.vectorParams[1].type, 2);
    EXPECT_EQ(s.vectorParams[2].rowsOrColumns, 4);
    EXPECT_EQ(s.vectorParams[3].type, 3);
    EXPECT_EQ(s.vectorParams[3].rowsOrColumns, 3);
    EXPECT_EQ(s.vectorParams[3].arraySize, 2);
    ASSERT_EQ(s.matrixParams.size(), 2u);
    EXPECT_EQ(s.matrixParams[0].rowsOrColumns, 4);
    EXPECT_EQ(s.matrixParams[1].type, 3);
    EXPECT_EQ(s.matrixParams[1].arraySize, 4);
    ASSERT_EQ(s.textures.size(), 3u);
    // The sampler may be left out: _U then uses its texture index 1. _W gives no index either, so
    // it takes the next one, 2, for both.
    EXPECT_EQ(s.textures[0].samplerIndex, 5);
    EXPECT_EQ(s.textures[0].dimension, 2);
    EXPECT_EQ(s.textures[1].samplerIndex, 1);
    EXPECT_EQ(s.textures[2].index, 2);
    EXPECT_EQ(s.textures[2].samplerIndex, 2);
    EXPECT_EQ(s.textures[2].dimension, 3);
    ASSERT_EQ(s.constantBuffers.size(), 1u);
    EXPECT_EQ(s.constantBuffers[0].size, 64);
    ASSERT_EQ(s.constantBuffers[0].vectorParams.size(), 1u);
    EXPECT_EQ(s.constantBuffers[0].vectorParams[0].name, "_InCB");
    ASSERT_EQ(s.constantBufferBindings.size(), 1u);
    EXPECT_EQ(s.constantBufferBindings[0].index, 1);
    ASSERT_EQ(s.buffers.size(), 1u);
    EXPECT_EQ(s.buffers[0].name, "_Buf");
    EXPECT_EQ(Logged(), (ParseMessages{{"E:Shader program of type 'vp' already exists", 25},
                                      {"E:Shader program had errors", 27}}));
}

TEST_F(ShaderTextParserTest, FallbackOffAndByteOrderMark)
{
    // The three mark bytes are skipped before the grammar starts. In the literal, the last hex
    // escape ends at S, which is no hex digit; a word beginning with A to F would be drawn into
    // it.
    const std::string text = "\xEF\xBB\xBFShader \"S\" { Fallback Off }";
    tree = Parse(text);
    ASSERT_NE(tree, nullptr) << Dump();
    // Fallback Off sets a flag of its own, apart from the fallback name.
    EXPECT_TRUE(tree->fallbackOff);
    // Two bytes are too short to hold the mark.
    EXPECT_EQ(Parse("\xEF\xBB"), nullptr);
    EXPECT_EQ(Logged(), (ParseMessages{{"E:Parse error: syntax error", 1}}));
}

TEST_F(ShaderTextParserTest, SyntaxErrorsStopAtTheirLine)
{
    const struct
    {
        const char* text;
        int32_t line;
    } cases[] = {
        {"", 1},
        {"Shader \"S\" {\n SubShader {\n }\n}", 3},
        {"Shader \"S\" { Properties {\n _T (\"t\", 2D) = \"white\"\n _R (\"r\", Range(0, 1)) = 0 } }", 3},
        {"Shader \"S\" {\n SubShader { Pass { ColorMask 3 } } }", 2},
        {"Shader \"S\" { } extra", 1},
        {"Shader \"S\" { SubShader { Pass { Lighting [_L] } } }", 1},
        {"Shader \"S\" { SubShader { Pass { \"unterminated } } }", 1},
        {"Shader \"S\" { SubShader { Pass { } }\n\n Pass { } }", 3},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Parse(c.text), nullptr) << c.text;
        // One message exactly: parsing ends at the first syntax error and gives no partial tree.
        EXPECT_EQ(Logged(), (ParseMessages{{"E:Parse error: syntax error", c.line}})) << c.text;
    }
    // The same properties parse once the braces are there, which shows that nothing else in the
    // third text was at fault.
    tree = Parse("Shader \"S\" { Properties {\n _T (\"t\", 2D) = \"white\" { }\n _R (\"r\", Range(0, 1)) = 0 } }");
    ASSERT_NE(tree, nullptr) << Dump();
    EXPECT_EQ(tree->properties.size(), 2u);
}

TEST_F(ShaderTextParserTest, DeepNestingStopsWithMemoryExhausted)
{
    // Nesting depth is limited. The 3000 open categories reach the limit before the text runs out,
    // so the message is about memory and not about the unclosed braces.
    std::string text = "Shader \"S\" { ";
    for (int i = 0; i < 3000; ++i)
        text += "Category { ";
    EXPECT_EQ(Parse(text), nullptr);
    EXPECT_EQ(Logged(), (ParseMessages{{"E:Parse error: memory exhausted", 1}}));

    // A hundred levels stay within the limit, and a sub-shader at the innermost one still lands in
    // the shader's own list.
    std::string fine = "Shader \"S\" { ";
    for (int i = 0; i < 100; ++i)
        fine += "Category { ";
    fine += "SubShader { Pass { } }";
    for (int i = 0; i < 100; ++i)
        fine += " }";
    // The loop closed the categories; this last brace closes the Shader block.
    tree = Parse(fine + " }");
    ASSERT_NE(tree, nullptr) << Dump();
    EXPECT_EQ(tree->subShaders.size(), 1u);
}
