/*
 * Checks that the text inside a stage's #ifdef block is cut out of shader source, and that channel
 * names map to numbers. The first two tests feed source strings in and compare both the section
 * and the remainder. The last two check the name lookup directly and then through the shader text
 * parser.
 */
#include "Runtime/GfxDevice/ShaderSourceSections.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <string>

// A section starts right after the symbol, so it keeps the newline or tab found there, and stops
// before the matching #endif. The newline after that #endif belongs to neither output: "c\n#ifdef
// VERTEX ... #endif\nt" leaves "c\nt".
TEST(ShaderSourceSections, ExtractIfdefSections)
{
    struct Case
    {
        const char* what;
        const char* source;
        const char* result;
        const char* remainder;
    };
    const Case cases[] = {
        {"a longer symbol is no section", "a\n#ifdef VERTEXLIGHT\nv\n#endif\nb", "",
         "a\n#ifdef VERTEXLIGHT\nv\n#endif\nb"},
        {"nested blocks stay in the section", "c\n#ifdef VERTEX\nv\n#if A\nx\n#endif\nw\n#endif\nt",
         "\nv\n#if A\nx\n#endif\nw\n", "c\nt"},
        {"two sections and the text around them", "a\n#ifdef VERTEX\nv1\n#endif\nb\n#ifdef VERTEX\nv2\n#endif\nc\n",
         "\nv1\n\nv2\n", "a\nb\nc\n"},
        {"no section", "void main() {}", "", "void main() {}"},
        {"an unclosed section and what follows are not taken", "a\n#ifdef VERTEX\nv1\n#endif\nb\n#ifdef VERTEX\nv2\n",
         "\nv1\n", "a\nb\n#ifdef VERTEX\nv2\n"},
        {"the only section unclosed", "a\n#ifdef VERTEX\nv\n", "", "a\n#ifdef VERTEX\nv\n"},
        {"the pattern at the very end", "a\n#ifdef VERTEX", "", "a\n#ifdef VERTEX"},
        {"a tab after the symbol", "#ifdef VERTEX\tv\n#endif", "\tv\n", ""},
        {"another stage's section is common text", "#ifdef FRAGMENT\nf\n#endif\n#ifdef VERTEX\nv\n#endif\n", "\nv\n",
         "#ifdef FRAGMENT\nf\n#endif\n"},
    };
    for (const Case& c : cases)
    {
        // The old content proves that the remainder is overwritten even when no section is found.
        std::string remainder = "stale";
        EXPECT_EQ(ExtractIfdefSections("VERTEX", c.source, &remainder), c.result) << c.what;
        EXPECT_EQ(remainder, c.remainder) << c.what;
        EXPECT_EQ(ExtractIfdefSections("VERTEX", c.source, nullptr), c.result) << c.what;
    }
}

// Source and remainder are the same string here, so writing the remainder must not disturb the
// section being returned.
TEST(ShaderSourceSections, StagesCutOneAfterAnother)
{
    // Each call takes the previous remainder, in place, as the GLSL builder does.
    std::string text = "common\n#ifdef VERTEX\nvs\n#endif\n#ifdef FRAGMENT\nfs\n#endif\nend\n";
    EXPECT_EQ(ExtractIfdefSections("VERTEX", text, &text), "\nvs\n");
    EXPECT_EQ(ExtractIfdefSections("FRAGMENT", text, &text), "\nfs\n");
    EXPECT_EQ(text, "common\nend\n");
}

// Case is ignored, but the rest must match exactly: a trailing space gives -1, and so does
// TEXCOORD0, because the first set is spelled without a digit.
TEST(ShaderSourceSections, ChannelFromName)
{
    struct Case
    {
        const char* name;
        int32_t channel;
    };
    const Case cases[] = {
        {"VERTEX", 0},    {"normal", 1},    {"Color", 2},   {"TEXCOORD", 3},   {"texcoord1", 4},
        {"TexCoord2", 5}, {"TEXCOORD3", 6}, {"tangent", 7}, {"TEXCOORD0", -1}, {"TEXCOORD4", -1},
        {"POSITION", -1}, {"VERTEX ", -1},  {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetShaderChannelFromName(c.name), c.channel) << c.name;
}

TEST(ShaderSourceSections, ShaderTextParserNamesChannelsWithoutAHook)
{
    CleanupPropertyNameRegistry();
    InitializePropertyNameRegistry();
    InitializeShaderTagRegistry();
    const std::string text = "Shader \"S\" { SubShader { Pass { BindChannels { Bind \"tangent\", texcoord1 } } } }";
    ShaderErrors errors;
    auto tree = Shadeform::ParseShaderText(text.data(), text.size(), 11, errors);
    ASSERT_NE(tree, nullptr);
    const auto& pass = static_cast<Shadeform::ParserPass&>(*tree->subShaders[0]->passes[0]);
    // The value 7 is the channel number of "tangent" in the table above; the index 5 is the slot
    // that texcoord1 selects as a target.
    EXPECT_EQ(pass.state.channels.inputs[5], 7);
    // The tree is destroyed while both registries still exist, and these are then cleaned up in
    // reverse order of their setup.
    tree.reset();
    CleanupShaderTagRegistry();
    CleanupPropertyNameRegistry();
}
