// Contexts, level choice and names, and the blit program against a recording GL table.

#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextRegistry.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeFramebufferDevice.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"

namespace
{
// The base class supplies the recording table `api`; the device is built on that table and the
// registry on the device. Members are constructed in declaration order, so `registry` has to stay
// below `device`.
class GLContexts : public RecordedGLTest
{
protected:
    void SetUp() override
    {
        RecordedGLTest::SetUp();
        // Set after the base SetUp, so nothing the base stores in the table can overwrite it.
        api.glGenFramebuffers = &glrec::GenNames;
    }
    FakeFramebufferDevice device{api};
    GLContextRegistry registry{device};
};

// Runs a block with the command line holding one option. The command line
// is kept, not copied: the arguments live as long as the process.
template <typename F> void WithOption(const char* option, F f)
{
    // Static because the command line keeps the pointer to this array. Each lambda type gets its
    // own copy of the template and so its own array.
    static const char* args[2];
    args[0] = "tests";
    args[1] = option;
    SetupCommandLine(2, args);
    f();
    // A count of 1 hides the option again: args[1] still holds it, but lies past the end.
    SetupCommandLine(1, args);
}
} // namespace

TEST_F(GLContexts, MakeCurrentRegistersHandlesAndAlwaysResetsState)
{
    // Asking for the main context before any exists registers handle 1.
    GLContextData& main = registry.MakeCurrent(api, GLContextRegistry::kMainContext);
    EXPECT_EQ(main.handle, GLContextRegistry::kMainContext);
    EXPECT_EQ(registry.GetMain(), &main);
    EXPECT_EQ(registry.GetContextCount(), 1u);

    // A non-zero default framebuffer makes the later bind recognisable, since 0 is what a context
    // starts with here.
    main.framebuffers.SetDefaultFramebuffer(30);
    // Drops what the first MakeCurrent recorded, so the counts below belong to the second call
    // alone.
    calls().clear();
    // The current context again: still a full reset, binding its default framebuffer.
    registry.MakeCurrent(api, GLContextRegistry::kMainContext);
    EXPECT_EQ(glrec::Calls("glDepthFunc").size(), 1u);
    EXPECT_EQ(glrec::Calls("glBindFramebuffer").front(), glrec::Call("glBindFramebuffer", GL_FRAMEBUFFER, 30));

    // A handle not seen before adds a second context and makes it current, while the main one
    // stays registered as main.
    GLContextData& other = registry.MakeCurrent(api, 0x5000);
    EXPECT_EQ(registry.GetCurrent(), &other);
    EXPECT_EQ(registry.GetMain(), &main);
    // The default framebuffer 30 belongs to the main context; the new context binds its own
    // default, 0.
    EXPECT_EQ(api.GetFramebufferBinding(0), 0u);
    // Compares addresses: switching back finds the same object, so the count stays at 2 and the
    // earlier references still hold.
    EXPECT_EQ(&registry.MakeCurrent(api, GLContextRegistry::kMainContext), &main);
    EXPECT_EQ(registry.GetContextCount(), 2u);

    // A purge reaches every context but the current one.
    RenderSurfaceGLES surface = MakeTestSurface(9, 4, 4, 3);
    // Both contexts point at the same surface. The main one is current since the switch above, so
    // the purge empties the other's setup (colorCount 0) and leaves the main one's at 1.
    other.framebuffers.SetRenderTargets(RenderTargetSetupGLES::Single(&surface, nullptr));
    main.framebuffers.SetRenderTargets(RenderTargetSetupGLES::Single(&surface, nullptr));
    registry.QueueSurfacePurgeInOthers(&surface);
    EXPECT_EQ(other.framebuffers.GetPendingSetup().colorCount, 0u);
    EXPECT_EQ(main.framebuffers.GetPendingSetup().colorCount, 1u);

    registry.ReleaseAll();
    EXPECT_EQ(registry.GetCurrent(), nullptr);
}

TEST_F(GLContexts, LevelForRendererKind)
{
    // Static storage lets the lambda below read the value without a capture, while the loop
    // changes it between calls.
    static int32_t s_API = 0;
    GLPlatformServices& services = GetGLPlatformServices();
    // The services are shared by the whole process, so a full copy is taken here and put back
    // after the loop.
    const GLPlatformServices saved = services;
    services.getSelectedRenderingAPI = [] { return s_API; };
    struct Case
    {
        int32_t kind, api, level;
    } cases[] = {{8, 0, kGLLevelES20},     {17, 0, kGLLevelGL45},    {11, 2, kGLLevelES20},    {11, 3, kGLLevelES30},
                 {11, 5, kGLLevelES31AEP}, {11, 7, kGLLevelES31AEP}, {11, 1, kGLLevelES31AEP}, {16, 3, kGLLevelNone}};
    // Kind 11 depends on the selected API: 2 gives ES 2.0, 3 gives ES 3.0, and 1, 5 and 7 give ES
    // 3.1 AEP. Kinds 8 and 17 get their level with API 0, and kind 16 has none even with API 3.
    for (const Case& c : cases)
    {
        s_API = c.api;
        EXPECT_EQ(GetGLLevelForRenderer(c.kind), c.level) << "kind " << c.kind << " api " << c.api;
    }
    services = saved;
}

TEST_F(GLContexts, LevelNamesWithAndWithoutClamping)
{
    struct Case
    {
        int32_t level;
        const char* name;
        const char* clamped;
    } cases[] = {
        {0, " <OpenGL>", " <OpenGL>"},
        {kGLLevelES20, " <OpenGL ES 2.0>", " <OpenGL ES 2.0 (no extensions)>"},
        {kGLLevelES30, " <OpenGL ES 3.0>", " <OpenGL ES 3.0 (no extensions)>"},
        {kGLLevelES31AEP, " <OpenGL ES 3.1 AEP>", " <OpenGL ES 3.1 AEP (no extensions)>"},
        {kGLLevelGL21, " <OpenGL 2.1 (deprecated)>", " <OpenGL 2.1 (deprecated)>"},
        {kGLLevelGL45, " <OpenGL 4.5>", " <OpenGL 4.5 (no extensions)>"},
    };
    // Level 0 and GL 2.1 read the same with the option on; the others gain "(no extensions)"
    // inside the brackets. WithOption removes the option again, so the plain name of the next case
    // is not affected.
    for (const Case& c : cases)
    {
        EXPECT_STREQ(GetGLLevelName(c.level), c.name);
        WithOption("-force-clamped", [&] { EXPECT_STREQ(GetGLLevelName(c.level), c.clamped); });
    }
}

TEST_F(GLContexts, BlitSourcesByLevelAndVariant)
{
    // Compared in full, since ES 2.0 has no #version line and the text starts with the defines.
    // One vec4 carries the position in xy and the texture coordinate in zw, which is scaled by
    // uvOffsetAndScale.zw and then moved by its xy.
    EXPECT_EQ(BlitProgramGLES::GetVertexSource(kGLLevelES20),
              "\n#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
              "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n\n"
              "precision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
              "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
              "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n");
    // Variant 0 writes alpha as 1.0. The output variable is declared through DECLARE_FRAG_COLOR,
    // which the ES 2.0 defines above leave out because gl_FragColor is built in there.
    EXPECT_EQ(BlitProgramGLES::GetFragmentSource(kGLLevelES30, 0, false),
              "#version 300 es\n#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
              "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n"
              "#define SAMPLE_TEXTURE_2D texture\n\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n"
              "#ifdef DECLARE_FRAG_COLOR\n    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\nvoid main()\n{\n"
              "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = vec4(c.rgb, 1.0);\n}\n");
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(BlitProgramGLES::GetVertexSource(kGLLevelGL45).rfind("#version 150\n", 0), 0u);
    // Variant 1 keeps the source alpha. With the last argument true the colour goes through
    // LinearToSRGB and alpha does not; with false the texel is written unchanged.
    const std::string srgb = BlitProgramGLES::GetFragmentSource(kGLLevelES30, 1, true);
    EXPECT_NE(srgb.find("uniform sampler2D tex;\nvec3 LinearToSRGB(vec3 c)\n{\n"), std::string::npos);
    EXPECT_NE(srgb.find("FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);"), std::string::npos);
    EXPECT_NE(BlitProgramGLES::GetFragmentSource(kGLLevelES30, 1, false).find("FRAG_COLOR = c;"), std::string::npos);
}

TEST_F(GLContexts, ABlitProgramThatDoesNotLinkIsNotKept)
{
    FakeThreadableDevice gfx;
    BlitProgramGLES blit;
    // The recorder answers the link status query with this value, so Prepare sees a failed link.
    glrec::S().programValues[GL_LINK_STATUS] = GL_FALSE;
    LogCapture log;
    EXPECT_FALSE(blit.Prepare(gfx, api, 0, false));
    EXPECT_EQ(blit.GetProgram(), 0u);
    EXPECT_EQ(glrec::Calls("glDeleteProgram").size(), 1u);
    // No vertex or index data is uploaded for a failed program, so the link result has to be
    // checked before the buffers are filled.
    EXPECT_TRUE(glrec::Calls("glBufferData").empty());

    // The same object is used again: a failed Prepare must leave it able to try once more. The two
    // uploads counted below all come from this second attempt.
    glrec::S().programValues[GL_LINK_STATUS] = GL_TRUE;
    EXPECT_TRUE(blit.Prepare(gfx, api, 0, false));
    EXPECT_NE(blit.GetProgram(), 0u);
    EXPECT_EQ(glrec::Calls("glBufferData").size(), 2u);
    blit.Release(api);
    EXPECT_EQ(blit.GetProgram(), 0u);
}
