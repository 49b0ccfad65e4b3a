/*
 * Checks how GLSL source text is prepared before GL compiles it, and how vertex inputs found in
 * the text get their locations. The first tests need no GL: they compare the split, insertion and
 * precision functions with exact expected strings, so that even a moved line break fails. The
 * attribute tests run the binder against recorded GL calls and check two results together, the
 * calls made and the channel bindings filled in. Those bindings are also an input, because inputs
 * already taken in them steer where the tangent goes.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GfxDevice/opengles/GLSLSourceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"

#include <gtest/gtest.h>

TEST(GLSLSource, StagesAreTheCommonTextWithTheirSections)
{
    // The common text is whatever lies outside the sections, and it is placed ahead of each
    // section's body. The tint declaration therefore precedes the vertex code in the result,
    // although it follows it in the source.
    const std::string source = "#version 300 es\n"
                               "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
                               "uniform vec4 tint;\n"
                               "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = tint; }\n#endif\n"
                               "#ifdef GEOMETRY\n#endif\n"
                               "#ifdef HULL\nhull();\n#endif\n\t \n";
    // Only the ends are trimmed: the common text's tail stays inside.
    const GLSLStageTexts stages = SplitGLSLStages(source);
    EXPECT_EQ(stages.vertex, "#version 300 es\nuniform vec4 tint;\n\t \n\nvoid main() { gl_Position = vec4(0.0); }");
    EXPECT_EQ(stages.fragment, "#version 300 es\nuniform vec4 tint;\n\t \n\nout vec4 c;\nvoid main() { c = tint; }");
    EXPECT_EQ(stages.geometry, "") << "an empty section is no stage";
    EXPECT_EQ(stages.domain, "");
    EXPECT_EQ(stages.hull, "#version 300 es\nuniform vec4 tint;\n\t \n\nhull();");
}

TEST(GLSLSource, InsertionsFollowTheVersionAndExtensionLines)
{
    struct Case
    {
        const char* text;
        const char* result;
    };
    // Blank space ahead of #version is stepped over, but another directive is not: with #define
    // first, the insertion goes to the very start. A version line without a line break gets the
    // insertion directly behind its last character, giving "esX".
    const Case cases[] = {
        {"void main() {}", "X\nvoid main() {}"},
        {"  \n#version 100\nvoid main() {}", "  \n#version 100\nX\nvoid main() {}"},
        {"#version 300 es\n#extension GL_OES_foo : enable\nint a;",
         "#version 300 es\n#extension GL_OES_foo : enable\nX\nint a;"},
        {"#version 300 es", "#version 300 esX\n"},
        {"#define A 1\n#version 300 es\n", "X\n#define A 1\n#version 300 es\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InsertAfterGLSLPreamble(c.text, "X\n"), c.result) << c.text;
}

TEST(GLSLSource, FragmentTextsGetADefaultPrecisionOnESLevelsOnly)
{
    struct Case
    {
        const char* text;
        int32_t level;
        bool highp;
        bool adreno;
        const char* result;
    };
    // A precision statement for float anywhere in the text, even after a function, keeps the text
    // as it is. Otherwise the highp flag picks the precision. In the last case the define comes
    // ahead of the precision line, and both follow #version.
    const Case cases[] = {
        {"#version 100\nvoid main() {}", 1, false, false, "#version 100\nprecision mediump float;\nvoid main() {}"},
        {"#version 300 es\nvoid main() {}", 2, true, false, "#version 300 es\nprecision highp float;\nvoid main() {}"},
        {"void f() {}\nprecision mediump float;", 2, true, false, "void f() {}\nprecision mediump float;"},
        {"precision highp float;\nvoid main() {}", 1, false, false, "precision highp float;\nvoid main() {}"},
        {"#version 330\nvoid main() {}", 7, false, false, "#version 330\nvoid main() {}"},
        {"#version 300 es\nvoid main() {}", 2, false, true,
         "#version 300 es\n#define KAVEL_ADRENO_ES3 1\nprecision mediump float;\nvoid main() {}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrepareGLSLFragmentText(c.text, c.level, c.highp, c.adreno), c.result) << c.text;
}

TEST(GLSLSource, VertexTextsThatSampleNeedVertexTextureFetch)
{
    struct Case
    {
        const char* text;
        bool fetch;
        bool accepted;
    };
    // The sampling call is recognised by its spelling: texture2D and tex2D are refused without
    // vertex texture fetch, while the plain texture call passes either way.
    const Case cases[] = {
        {"v = texture2D(s, uv);", false, false},
        {"v = tex2D(s, uv);", false, false},
        {"v = texture2D(s, uv);", true, true},
        {"v = texture(s, uv);", false, true},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The function edits the string it is given, so each case works on a copy.
        std::string text = c.text;
        EXPECT_EQ(PrepareGLSLVertexText(text, c.fetch, false), c.accepted) << c.text;
        EXPECT_EQ(log.Contains("GLES20: vprog textures are used, but not supported.\n"), !c.accepted) << c.text;
    }
    std::string adreno = "#version 300 es\nvoid main() {}";
    ASSERT_TRUE(PrepareGLSLVertexText(adreno, true, true));
    EXPECT_EQ(adreno, "#version 300 es\n#define KAVEL_ADRENO_ES3 1\nvoid main() {}");
}

namespace
{
class GLSLAttributes : public RecordedGLTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because the replacement below changes an entry of the api
        // it prepares. At builds both the recorded and the expected strings, so their formats
        // cannot drift apart.
        RecordedGLTest::SetUp();
        // The recorder logs pointers as "ptr"; these names matter.
        api.glBindAttribLocation = [](GLuint program, GLuint location, const GLchar* name)
        { calls().push_back(At(static_cast<int>(location), name, program)); };
    }
    std::vector<std::string> Bound(const char* text)
    {
        // Calls and bindings are both reset, so each use starts with all inputs free. The program
        // number 9 matches the default in At.
        calls().clear();
        bindings = ShaderChannelBindings();
        BindGLSLVertexAttributeLocations(api, text, bindings, 9);
        return glrec::Calls("glBindAttribLocation");
    }
    static std::string At(int location, const char* name, GLuint program = 9)
    {
        return "glBindAttribLocation " + std::to_string(program) + " " + std::to_string(location) + " " + name;
    }
    static std::vector<std::string>& calls() { return glrec::S().calls; }
    ShaderChannelBindings bindings;
};
} // namespace

TEST_F(GLSLAttributes, InputsGetTheirLocationsAndChannels)
{
    // Both names of an input bind; the tangent takes the first free input from 6.
    EXPECT_EQ(Bound("in vec4 in_POSITION0; attribute vec4 _glesVertex; in vec3 in_NORMAL0;"
                    "in vec4 in_TEXCOORD0; in vec4 in_TEXCOORD7; in vec4 in_TANGENT0;"),
              (std::vector<std::string>{At(0, "_glesVertex"), At(0, "in_POSITION0"), At(2, "in_NORMAL0"),
                                        At(3, "in_TEXCOORD0"), At(10, "in_TEXCOORD7"), At(5, "in_TANGENT0")}));
    // The array is indexed by input, not by location. Position and normal have equal numbers, but
    // from input 4 on the location is one lower: input 4 is at location 3, 6 at 5 and 11 at 10.
    EXPECT_EQ(bindings.channelForInput[0], 0);
    EXPECT_EQ(bindings.channelForInput[2], 1);
    EXPECT_EQ(bindings.channelForInput[4], 3);
    EXPECT_EQ(bindings.channelForInput[11], -1) << "TexCoord7 is no vertex channel";
    EXPECT_EQ(bindings.channelForInput[6], 7);

    bindings = ShaderChannelBindings();
    // Input 6 is taken beforehand, so the tangent moves on to input 7 and location 6. The binder
    // is called directly here because Bound would reset the bindings.
    bindings.Bind(4, 6);
    calls().clear();
    BindGLSLVertexAttributeLocations(api, "attribute vec4 _glesTANGENT;", bindings, 9);
    EXPECT_EQ(glrec::Calls("glBindAttribLocation"), (std::vector<std::string>{At(6, "_glesTANGENT")}));
    EXPECT_EQ(bindings.channelForInput[7], 7);

    EXPECT_EQ(Bound("in vec4 in_INTERNALTESSPOS0;"), (std::vector<std::string>{At(0, "in_INTERNALTESSPOS0")}));
    EXPECT_EQ(bindings.channelForInput[0], 0);
    EXPECT_EQ(Bound("attribute vec4 _glesInternalTessPos; // INTERNALTESSPOS"),
              (std::vector<std::string>{At(0, "_glesInternalTessPos")}));
    EXPECT_TRUE(Bound("attribute vec4 _gles_unused__;").empty());
}

TEST_F(GLSLAttributes, ALocationBeyondTheDeviceEndsTheBinding)
{
    // Locations 0 to 7 remain. TEXCOORD0 sits at 3, so TEXCOORD5 would need 8, one too many.
    // Binding stops there, and the tangent is left out too, although its location 5 would fit.
    GetGLCaps().maxVertexAttribs = 8;
    LogCapture log;
    EXPECT_EQ(Bound("in vec4 in_COLOR0; in vec4 in_TEXCOORD5; in vec4 in_TEXCOORD6; in vec4 in_TANGENT0;"),
              (std::vector<std::string>{At(1, "in_COLOR0")}));
    EXPECT_TRUE(log.Contains("Shader uses too many vertex attributes for this platform"));
}
