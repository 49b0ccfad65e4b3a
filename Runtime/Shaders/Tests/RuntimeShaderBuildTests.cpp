/*
 * Builds runtime shaders from text and checks the resulting sub-shaders, passes, property defaults
 * and messages. The fixture prepares the global registries, the LOD limit and the device before
 * each test and takes them down in reverse. Create runs one build and leaves the parse tree in
 * parsed and the messages in errors, so both describe the latest build only. The last test needs
 * no fixture: it checks which program blocks are skipped for a renderer and hardware tier, and
 * edits the global capabilities while it does so.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/RuntimeShaderBuild.h"
#include "Runtime/Shaders/ShaderPassBuild.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderBuildTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Shadeform;

namespace
{
// A pass both stages of which have one variant.
std::string PassText(const std::string& name)
{
    return "Pass { Name \"" + name +
           "\" Program \"vp\" { SubProgram \"gles3 \" { \"v\" } } Program \"fp\" { SubProgram \"gles3 \" { \"f\" } } }";
}

struct RuntimeShaderBuildTest : ::testing::Test
{
    void SetUp() override
    {
        // Names registered before this test are discarded first, so that it starts from a fresh
        // registry whatever ran before.
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        InitializeShaderTagRegistry();
        InitGlobalMaximumShaderLODOnce();
        // With the highest possible limit no sub-shader is passed over because of its LOD.
        SetGlobalMaximumShaderLOD(INT_MAX);
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The device is a member of the fixture, so the global pointer has to be cleared before
        // the fixture goes away.
        SetGfxDevice(nullptr);
        CleanupGlobalMaximumShaderLOD();
        CleanupShaderTagRegistry();
        CleanupPropertyNameRegistry();
    }

    using ShaderPtr = std::unique_ptr<RuntimeShader, void (*)(RuntimeShader*)>;
    // Shaders are freed through KavelDelete with their memory label, so the default deleter of
    // unique_ptr will not do.
    static void Destroy(RuntimeShader* shader)
    {
        if (shader != nullptr)
            KavelDelete(shader, kMemShader);
    }
    // The loops below compare the complete message list after each call, which relies on every
    // build starting with an empty one.
    ShaderPtr Create(const std::string& text, const ShaderBuildAsset* asset = nullptr)
    {
        return ShaderPtr(CreateRuntimeShaderFromText(text.data(), text.size(), lookup, parsed, errors,
                                                     kGfxRendererNull, asset),
                         &Destroy);
    }
    // Messages as "E:"/"W:" text and line.
    std::vector<std::pair<std::string, int32_t>> Messages() const
    {
        std::vector<std::pair<std::string, int32_t>> out;
        for (const ShaderError& e : errors.GetErrors())
            out.emplace_back((e.warning ? "W:" : "E:") + e.message, e.line);
        return out;
    }
    static FastPropertyName Name(const char* text)
    {
        FastPropertyName n;
        n.Init(text);
        return n;
    }

    LogCapture log; // the build's console notes stay off the output
    VariantTestDevice device;
    FakeLookup lookup;
    std::unique_ptr<ParserShader> parsed;
    ShaderErrors errors;
};

TEST_F(RuntimeShaderBuildTest, BuildsSubShadersPassesAndDefaults)
{
    ShaderPtr shader = Create(R"(Shader "S" {
Properties {
  _C ("c", Color) = (1, 0.5, 0.25, 1)
  [Gamma] _GV ("gv", Vector) = (0.5, 0.5, 0.5, 1)
  _V ("v", Vector) = (0.5, 0.5, 0.5, 1)
  _F ("f", Float) = 2
  _R ("r", Range(0, 4)) = 3
  _T ("t", 2D) = "white" {}
}
SubShader { Tags { "Queue" = "Transparent" } LOD 200 )" + PassText("A") + PassText("B") + R"( GrabPass { "_Behind" } }
})");
    ASSERT_NE(shader, nullptr) << (Messages().empty() ? "" : Messages()[0].first);
    ASSERT_EQ(shader->GetSubShaderCount(), 1);
    const SubShader& sub = shader->GetSubShader(0);
    // The two normal passes and the GrabPass count alike and keep their order in the text, which
    // puts the grab at index 2.
    ASSERT_EQ(sub.GetPassCount(), 3);
    EXPECT_EQ(sub.GetPass(0).m_Name, "A");
    EXPECT_EQ(sub.GetPass(1).m_Name, "B");
    EXPECT_EQ(sub.GetPass(2).m_Kind, kPassKindGrab);
    EXPECT_EQ(sub.GetPass(2).m_GrabTextureName, Name("_Behind"));
    EXPECT_EQ(sub.m_LOD, 200);
    EXPECT_EQ(sub.m_Tags.count(kShaderTagQueue), 1u);

    const ShaderPropertySheet& sheet = *shader->GetProperties();
    const struct
    {
        const char* name;
        ShaderPropertyType type;
        bool gamma;
        // The value of a float, or the x of a vector: _C is (1, 0.5, 0.25, 1) and gives 1. A Color
        // is a vector with the gamma bit, [Gamma] sets the same bit on a plain Vector, and a Range
        // is an ordinary float. The bit only marks the value: _GV still holds the 0.5 that was
        // written.
        float first;
    } cases[] = {{"_C", kShaderPropertyVector, true, 1},   {"_GV", kShaderPropertyVector, true, 0.5f},
                 {"_V", kShaderPropertyVector, false, 0.5f}, {"_F", kShaderPropertyFloat, false, 2},
                 {"_R", kShaderPropertyFloat, false, 3}};
    for (const auto& c : cases)
    {
        // The type is part of the lookup, so a property stored under another type is not found and
        // the index check fails.
        const int32_t index = sheet.FindPropertyIndex(Name(c.name), c.type);
        ASSERT_GE(index, 0) << c.name;
        EXPECT_EQ((sheet.GetDescs()[index] & kShaderPropGammaBit) != 0, c.gamma) << c.name;
        const float value = c.type == kShaderPropertyFloat ? sheet.GetFloat(index) : sheet.GetVector(index).x;
        EXPECT_FLOAT_EQ(value, c.first) << c.name;
    }
    EXPECT_GE(sheet.GetTextureValueOffset(Name("_T")), 0);
}

TEST_F(RuntimeShaderBuildTest, UsePassTakesPassesOfAnotherShader)
{
    // C occurs twice, at index 0 and 2, with D between them, to show that a UsePass takes all
    // passes of that name and skips the others.
    ShaderPtr other = Create("Shader \"A/B\" { SubShader { " + PassText("C") + PassText("D") + PassText("C") + " } }");
    ASSERT_NE(other, nullptr);
    // The lookup holds a plain pointer, which stays good because other lives until the end of the
    // test.
    lookup.shaders["A/B"] = other.get();

    const struct
    {
        // The last slash divides the text: "A/B/C" asks for pass C of shader "A/B". "/C" leaves no
        // shader name and "C" has no slash, so both are malformed and are reported with an error.
        const char* usePass;
        int32_t passes; // of the first sub-shader; -1: it was dropped
        const char* asked;
        const char* error;
    } cases[] = {
        {"A/B/C", 3, "A/B", nullptr},
        {"A/B/X", -1, "A/B", nullptr},
        {"Missing/C", -1, "Missing", nullptr},
        {"/C", -1, nullptr, "E:UsePass: unable to separate shader/passname part in '/C'"},
        {"C", -1, nullptr, "E:UsePass: unable to separate shader/passname part in 'C'"},
    };
    for (const auto& c : cases)
    {
        // Names asked for by the previous case would otherwise satisfy the search below.
        lookup.asked.clear();
        // The second sub-shader is what remains when the UsePass resolves to nothing.
        ShaderPtr shader = Create(std::string("Shader \"U\" { SubShader { ") + PassText("Own") + " UsePass \"" +
                                  c.usePass + "\" } SubShader { " + PassText("Next") + " } }");
        if (c.error != nullptr)
        {
            // Only the malformed name is reported.
            EXPECT_EQ(Messages(), (std::vector<std::pair<std::string, int32_t>>{{c.error, -1}})) << c.usePass;
            continue;
        }
        ASSERT_NE(shader, nullptr) << c.usePass;
        EXPECT_NE(std::find(lookup.asked.begin(), lookup.asked.end(), c.asked), lookup.asked.end()) << c.usePass;
        const SubShader& first = shader->GetSubShader(0);
        if (c.passes < 0)
        {
            // A UsePass that finds nothing costs its whole sub-shader, including the pass Own that
            // would have worked. The second sub-shader moves to index 0, and its pass Next is
            // stored in upper case.
            EXPECT_EQ(shader->GetSubShaderCount(), 1) << c.usePass;
            EXPECT_EQ(first.GetPass(0).m_Name, "NEXT") << c.usePass;
            continue;
        }
        // Own and the two passes named C make three, in that order.
        ASSERT_EQ(first.GetPassCount(), c.passes) << c.usePass;
        EXPECT_EQ(first.GetPass(1).m_Name, "C");
        EXPECT_EQ(&first.GetPass(1), &other->GetSubShader(0).GetPass(0)); // shared, not copied
        EXPECT_EQ(&first.GetPass(2), &other->GetSubShader(0).GetPass(2));
    }
}

TEST_F(RuntimeShaderBuildTest, FallbackToItselfIsAWarning)
{
    ShaderPtr shader = Create("Shader \"S\" { SubShader { " + PassText("P") + " } Fallback \"S\" }");
    ASSERT_NE(shader, nullptr);
    // A fallback to the shader's own name is dropped with a warning and the build still succeeds;
    // the second shader shows that a different name is kept.
    EXPECT_TRUE(shader->m_FallbackName.empty());
    EXPECT_EQ(Messages(), (std::vector<std::pair<std::string, int32_t>>{
                              {"W:can't fallback to the same shader name 'S'", 0}}));

    ShaderPtr other = Create("Shader \"S\" { SubShader { " + PassText("P") + " } Fallback \"T\" }");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_FallbackName, "T");
}

TEST_F(RuntimeShaderBuildTest, ShaderWithoutUsableSubShadersFails)
{
    FakeBuildAsset runtimeMade;
    runtimeMade.persistent = false;
    FakeBuildAsset persistent;
    const std::string noPasses = "Shader \"S\" { SubShader { Pass { Name \"NoPrograms\" } } }";
    // The asset picks the wording: without one, or with a persistent one, the general warning
    // appears, while a runtime-made asset gets the hint about the Material(string) constructor.
    // With Fallback Off the build fails without a message.
    const struct
    {
        std::string text;
        const ShaderBuildAsset* asset;
        const char* warning;
    } cases[] = {
        {noPasses, nullptr, "W:Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"},
        {noPasses, &persistent, "W:Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"},
        {noPasses, &runtimeMade,
         "W:Shader is not supported. Are you creating a fixed function shader using Material(string) constructor?"},
        {"Shader \"S\" { SubShader { Pass { } } Fallback Off }", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Create(c.text, c.asset), nullptr) << c.text;
        ASSERT_NE(parsed, nullptr); // the tree is kept for the caller
        if (c.warning != nullptr)
            EXPECT_EQ(Messages(), (std::vector<std::pair<std::string, int32_t>>{{c.warning, -1}})) << c.text;
        else
            EXPECT_TRUE(Messages().empty()) << c.text;
    }

    // Syntax errors leave no tree.
    EXPECT_EQ(Create("Shader \"S\" { SubShader {"), nullptr);
    // parsed still held the tree of the last case, so a failed parse has to clear it.
    EXPECT_EQ(parsed, nullptr);
}

TEST(ShaderProgramPlatform, BlocksForOtherPlatformsOrTiersAreSkipped)
{
    // This is a reference to the shared capabilities, so the fields changed below are saved first
    // and put back at the end.
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t savedTier = caps.activeTier;
    const int32_t savedCount = caps.shaderPlatformKeywordCount;
    const char* savedNames[2] = {caps.shaderPlatformKeywords[0], caps.shaderPlatformKeywords[1]};
    caps.shaderPlatformKeywords[0] = "gles3";
    caps.shaderPlatformKeywords[1] = "glcore";
    caps.shaderPlatformKeywordCount = 2;
    caps.activeTier = 0;
    const struct
    {
        // Platform names are compared as whole words: "gles " is skipped although gles3 begins
        // with it. With tier index 0 active, hw_tier01 is kept and hw_tier02 and hw_tier03 are
        // skipped. Renderer 16 accepts any platform text but still honours the tier, and a null
        // text is not skipped.
        int32_t renderer;
        const char* text;
        bool skipped;
    } cases[] = {
        {11, "gles ", true},           {11, "gles3 ", false},          {17, "glcore", false},
        {8, "metal", true},            {11, "gles3 hw_tier01", false}, {11, "gles3 hw_tier03", true},
        {11, "gles3 hw_tier02", true}, {0, "opengl", false},           {0, "gles3", true},
        {2, "d3d11", false},           {16, "anything", false},        {16, "hw_tier02", true},
        {11, nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsProgramForOtherPlatform(c.renderer, c.text), c.skipped)
            << c.renderer << " " << (c.text ? c.text : "null");
    caps.activeTier = savedTier;
    caps.shaderPlatformKeywordCount = savedCount;
    caps.shaderPlatformKeywords[0] = savedNames[0];
    caps.shaderPlatformKeywords[1] = savedNames[1];
}
} // namespace
