// Capability detection against a scripted driver: strings, limits and
// extension lists chosen per case.

#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/opengles/GLCapsDetection.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// What the fake GL answers. The extensions are kept both as a list and as one string, because
// detection reads one or the other depending on the level.
struct ScriptedDriver
{
    std::string vendor = "Vendor", renderer = "Renderer", version = "OpenGL ES 3.0 Driver 1.0";
    std::vector<std::string> extensions;
    std::string extensionString;
    std::map<uint32_t, int32_t> integers;
};

// The GL table holds plain function pointers, so the replacements cannot capture anything and
// reach the script through this one static object. It outlives a test, which is why SetUp resets
// it.
ScriptedDriver& Script()
{
    static ScriptedDriver driver;
    return driver;
}

// Replaces the three queries that the script answers and leaves the rest of the table to the
// recorder.
void InstallScript(GLApi& api)
{
    api.glGetString = [](GLenum name) -> const GLubyte*
    {
        const ScriptedDriver& d = Script();
        // A name other than vendor, renderer or version gets the extension string.
        const std::string* text = name == GL_VENDOR     ? &d.vendor
                                  : name == GL_RENDERER ? &d.renderer
                                  : name == GL_VERSION  ? &d.version
                                                        : &d.extensionString;
        // Points into the script's own string, so the result holds only until that string is
        // changed.
        return reinterpret_cast<const GLubyte*>(text->c_str());
    };
    api.glGetStringi = [](GLenum, GLuint index) -> const GLubyte*
    { return reinterpret_cast<const GLubyte*>(Script().extensions.at(index).c_str()); };
    api.glGetIntegerv = [](GLenum name, GLint* value)
    {
        // The count always comes from the list, so it cannot disagree with what glGetStringi
        // returns.
        if (name == GL_NUM_EXTENSIONS)
            *value = static_cast<GLint>(Script().extensions.size());
        else
        {
            // A limit that nobody set reads as 0, and the lookup does not add it to the map.
            auto found = Script().integers.find(name);
            *value = found == Script().integers.end() ? 0 : found->second;
        }
    };
}

// The command line a case runs with; the program name comes first.
class ScopedArguments
{
public:
    explicit ScopedArguments(std::vector<const char*> args) : m_Args(std::move(args))
    {
        m_Args.insert(m_Args.begin(), "tests");
        SetupCommandLine(static_cast<int>(m_Args.size()), m_Args.data());
    }
    // Puts back a bare command line, so arguments such as -force-clamped do not leak into the next
    // detection.
    ~ScopedArguments()
    {
        // Static, so that the array still exists after the destructor has returned.
        static const char* const kEmpty[] = {"tests"};
        SetupCommandLine(1, kEmpty);
    }

private:
    // Kept as a member so that the array handed to SetupCommandLine lives as long as the scope.
    std::vector<const char*> m_Args;
};

// Detect fills the script, runs detection under the case's command line and returns the level it
// settled on. A test may set strings or limits in the script beforehand, but the extensions and
// the version numbers come from the arguments.
class GLCapsDetection : public RecordedGLTest
{
protected:
    // Detection writes a record of the test's own; only the GL layer's level
    // (which picks how extensions are listed) comes from the process record.
    int32_t Detect(GraphicsCaps& caps, int32_t level, int32_t major, int32_t minor, std::vector<std::string> extensions,
                   std::vector<const char*> args = {})
    {
        ScriptedDriver& d = Script();
        d.extensions = std::move(extensions);
        // The script is shared by all calls in a test, so the string of the previous call has to
        // go before this one is appended.
        d.extensionString.clear();
        for (const std::string& e : d.extensions)
            d.extensionString += e + " ";
        // The version is overwritten on each call, whereas the limits below go in with emplace,
        // which keeps a value that is already there. A case that set GL_MAX_SAMPLES to 8 keeps 8
        // and not the 4 from the list.
        d.integers[GL_MAJOR_VERSION] = major;
        d.integers[GL_MINOR_VERSION] = minor;
        // Limits a case has not set.
        for (auto [name, value] : {std::pair<uint32_t, int32_t>{GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 48},
                                   {GL_MAX_VERTEX_ATTRIBS, 16},
                                   {GL_MAX_COLOR_ATTACHMENTS, 12},
                                   {GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16},
                                   {GL_MAX_SAMPLES, 4},
                                   {GL_MAX_TRANSFORM_FEEDBACK_BUFFERS, 4}})
            d.integers.emplace(name, value);
        InstallScript(api);
        // Has to live until detection is done, since that is when the arguments are read; it
        // restores the command line on return.
        ScopedArguments commandLine(std::move(args));
        GetGLCaps().level = level;
        // The level goes in as the request and comes back as the result: 4.5 asked of a driver
        // that reports 3.3 returns kGLLevelGL33.
        DetectGLCaps(api, caps, level);
        return level;
    }
    void SetUp() override
    {
        RecordedGLTest::SetUp();
        Script() = ScriptedDriver();
    }
};
} // namespace

// A driver that reports less pulls the level down, and one that reports more does not raise it:
// 3.3 requested on 4.5 stays 3.3. A desktop 3.1 still settles at kGLLevelGL32.
TEST_F(GLCapsDetection, LevelSettlesAtTheSmallerOfRequestedAndReported)
{
    struct Case
    {
        int32_t requested, major, minor, settled;
    } cases[] = {
        {kGLLevelGL45, 3, 3, kGLLevelGL33},
        {kGLLevelGL45, 3, 1, kGLLevelGL32},
        {kGLLevelGL45, 4, 2, kGLLevelGL42},
        {kGLLevelGL33, 4, 5, kGLLevelGL33},
        {kGLLevelES30, 2, 0, kGLLevelES20},
        {kGLLevelES31AEP, 3, 0, kGLLevelES30},
        // Versions the rules do not map keep the request.
        {kGLLevelES30, 3, 2, kGLLevelES30},
        {kGLLevelGL45, 5, 0, kGLLevelGL45},
        {kGLLevelES31AEP, 3, 2, kGLLevelES31AEP},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.requested << " on " << c.major << "." << c.minor);
        GraphicsCaps caps;
        EXPECT_EQ(Detect(caps, c.requested, c.major, c.minor, {}), c.settled);
        // The settled level is stored in two places, and both must agree with the value returned.
        EXPECT_EQ(caps.gl.level, c.settled);
        EXPECT_EQ(caps.glLevel, c.settled);
    }
    // ES 2.0 does not ask for the version.
    GraphicsCaps caps;
    // The script reports version 9.9, so a query would show up as 9 in the fields below; they hold
    // the fixed 2 and 0.
    EXPECT_EQ(Detect(caps, kGLLevelES20, 9, 9, {}), kGLLevelES20);
    EXPECT_EQ(caps.gl.majorVersion, 2);
    EXPECT_EQ(caps.gl.minorVersion, 0);
}

// Each level is paired with a driver that reports a matching version, so the level does not change
// and the expectations belong to the level named in the row.
TEST_F(GLCapsDetection, LevelDecidesShaderLevelKeywordAndInstancing)
{
    struct Case
    {
        int32_t level, major, minor;
        int32_t shaderLevel;
        // The keyword ends in a space, which the string comparison checks as well.
        const char* keyword;
        // On the desktop rows instancing starts at 4.1: 3.2 and 4.0 go without it although the
        // same extensions are listed.
        bool instancing;
    } cases[] = {
        {kGLLevelES20, 2, 0, 30, "gles ", true},    {kGLLevelES30, 3, 0, 40, "gles3 ", true},
        {kGLLevelES31, 3, 2, 50, "gles3 ", true},   {kGLLevelGL32, 3, 2, 40, "glcore ", false},
        {kGLLevelGL40, 4, 0, 40, "glcore ", false}, {kGLLevelGL41, 4, 1, 41, "glcore ", true},
        {kGLLevelGL45, 4, 5, 50, "glcore ", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        GraphicsCaps caps;
        // Desktop levels 6-8 have uniform buffers and still no instancing.
        Detect(caps, c.level, c.major, c.minor, {"GL_EXT_draw_instanced", "GL_ARB_uniform_buffer_object"});
        EXPECT_EQ(caps.shaderLevel, c.shaderLevel);
        ASSERT_EQ(caps.shaderPlatformKeywordCount, 1);
        EXPECT_STREQ(caps.shaderPlatformKeywords[0], c.keyword);
        EXPECT_EQ(caps.hasInstancing, c.instancing);
        EXPECT_EQ(caps.isOpenGLES, IsGLESLevel(c.level));
        EXPECT_EQ(caps.notOpenGLES, !IsGLESLevel(c.level));
        EXPECT_EQ(caps.gl.isGLES, IsGLESLevel(c.level));
        EXPECT_EQ(caps.isCoreLevel, IsGLCoreLevel(c.level));
        // For these levels the flags from here on share one rule: they hold everywhere except on
        // ES 2.0.
        EXPECT_EQ(caps.aboveES2Level, c.level != kGLLevelES20);
        EXPECT_EQ(caps.es3OrCoreA, c.level != kGLLevelES20);
        EXPECT_EQ(caps.hasTransformFeedback, c.level != kGLLevelES20);
    }
}

// Runs detection twice with the same level, version and extensions. The command line is the only
// difference, so whatever differs in the results is due to -force-clamped.
TEST_F(GLCapsDetection, ForceClampedKeepsTheLevelAndDropsClampedExtensions)
{
    // One extension for each feature that clamping drops, plus the shadow samplers, which it must
    // leave alone.
    const std::vector<std::string> extensions = {"GL_KHR_texture_compression_astc_ldr",
                                                 "GL_IMG_texture_compression_pvrtc",
                                                 "GL_AMD_compressed_ATC_texture",
                                                 "GL_EXT_texture_compression_dxt1",
                                                 "GL_EXT_texture_filter_anisotropic",
                                                 "GL_NV_depth_nonlinear",
                                                 "GL_EXT_shadow_samplers"};
    GraphicsCaps open, clamped;
    Detect(open, kGLLevelES30, 3, 0, extensions);
    Detect(clamped, kGLLevelES30, 3, 0, extensions, {"-force-clamped"});

    EXPECT_EQ(open.gl.isClamped, 0);
    EXPECT_EQ(clamped.gl.isClamped, 1);
    EXPECT_TRUE(clamped.forceClampedFormats);
    // The level's own features stay.
    for (const GraphicsCaps* caps : {&open, &clamped})
    {
        EXPECT_EQ(caps->gl.level, kGLLevelES30);
        EXPECT_TRUE(caps->hasInstancing);
        EXPECT_TRUE(caps->gl.hasDrawBuffers);
        EXPECT_TRUE(caps->gl.hasSRGB);
        EXPECT_EQ(caps->gl.textureSwizzleSupport, 2);
        EXPECT_TRUE(caps->textureFormatSupported[41]); // ETC2 comes with ES 3
        // Shadow samplers are not subject to clamping.
        EXPECT_TRUE(caps->hasShadowSamplers);
        EXPECT_TRUE(caps->hasShadowMaps);
    }
    // Pairs a name for the failure message with a way to read the feature, so one loop can check
    // them all.
    const std::vector<std::pair<const char*, std::function<bool(const GraphicsCaps&)>>> dropped = {
        {"ASTC", [](const GraphicsCaps& c) { return c.textureFormatSupported[48]; }},
        {"PVRTC", [](const GraphicsCaps& c) { return c.textureFormatSupported[30]; }},
        {"ATC", [](const GraphicsCaps& c) { return c.textureFormatSupported[35]; }},
        {"DXT1", [](const GraphicsCaps& c) { return c.textureFormatSupported[10]; }},
        {"anisotropy", [](const GraphicsCaps& c) { return c.hasAnisotropicFiltering; }},
        {"depth nonlinear", [](const GraphicsCaps& c) { return c.gl.hasNonlinearDepth; }},
    };
    for (const auto& [name, read] : dropped)
    {
        SCOPED_TRACE(name);
        // Checking the open run first proves that the extension was recognised; without it a
        // feature that was never detected would pass as dropped.
        EXPECT_TRUE(read(open));
        EXPECT_FALSE(read(clamped));
    }
    EXPECT_EQ(open.maxAnisotropy, 16);
    // The driver's limit of 16 comes from the defaults in Detect. Clamped, it falls back to 1,
    // which means no anisotropic filtering.
    EXPECT_EQ(clamped.maxAnisotropy, 1);

    // At level 4 ASTC survives clamping.
    GraphicsCaps aep;
    // The same extension list and argument as in the clamped run above, which lost ASTC; just the
    // level and the reported version differ.
    Detect(aep, kGLLevelES31AEP, 3, 2, extensions, {"-force-clamped"});
    EXPECT_TRUE(aep.textureFormatSupported[48]);
}

// The string is read word by word. After "OpenGL ES" comes the version, whose major part is kept,
// and whatever follows is the driver, so "Mesa 22.3.6" stays whole; with nothing left the driver
// is "n/a". The second word must be exactly "ES": "ESX" gives major 0.
TEST_F(GLCapsDetection, VersionWordsGiveTheESVersionAndTheDriver)
{
    struct Case
    {
        const char* version;
        int32_t glesMajor;
        const char* driver;
        const char* full;
    } cases[] = {
        {"OpenGL ES 3.0 Vendor", 3, "Vendor", "OpenGL ES 3.0 Vendor"},
        {"OpenGL ES 3.2 Mesa 22.3.6", 3, "Mesa 22.3.6", "OpenGL ES 3.2 Mesa 22.3.6"},
        {"OpenGL ES 2.0", 2, "n/a", "OpenGL ES 2.0"},
        {"OpenGL ESX 3.0 Vendor", 0, "n/a", "OpenGL ESX 3.0 Vendor"},
        {"4.5 Core Vendor", 0, "n/a", "OpenGL 4.5 Core Vendor"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        Script().version = c.version;
        GraphicsCaps caps;
        // The level is settled from the integer queries, which say 3.0 here, so an odd version
        // string does not change it.
        Detect(caps, kGLLevelES30, 3, 0, {});
        EXPECT_EQ(caps.gl.glesMajorVersion, c.glesMajor);
        EXPECT_EQ(caps.driverName, c.driver);
        // The full string gets "OpenGL " in front when the driver leaves it out, as in "4.5 Core
        // Vendor"; versionString stays as reported.
        EXPECT_EQ(caps.fullVersionString, c.full);
        EXPECT_EQ(caps.versionString, c.version);
    }
}

// The swizzle value depends on both renderer and level: 0 for the AMD and ATI names, otherwise 1
// on ES 2.0 and 2 on ES 3.0. The Mali-400 appears twice because it counts as a legacy GPU on ES
// 2.0 but not on ES 3.0.
TEST_F(GLCapsDetection, RendererStringDecidesVendorFlagsAndSwizzle)
{
    struct Case
    {
        const char* renderer;
        int32_t level, major;
        int32_t swizzle;
        bool mali, adreno, amd, legacy;
    } cases[] = {
        {"AMD Radeon HD 4850", kGLLevelES30, 3, 0, false, false, true, false},
        {"ATI Radeon HD 3870", kGLLevelGL45, 4, 0, false, false, true, false},
        {"Mali-400 MP", kGLLevelES20, 2, 1, true, false, false, true},
        {"Adreno (TM) 640", kGLLevelES30, 3, 2, false, true, false, false},
        {"Mali-400 MP", kGLLevelES30, 3, 2, true, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        Script().renderer = c.renderer;
        GraphicsCaps caps;
        // The minor version is 5 for the desktop row, to report 4.5, and 0 for the ES rows.
        Detect(caps, c.level, c.major, c.level == kGLLevelGL45 ? 5 : 0, {"GL_EXT_texture_format_BGRA8888"});
        EXPECT_EQ(caps.gl.textureSwizzleSupport, c.swizzle);
        // The BGRA extension is listed in all cases, yet the format is supported only where
        // swizzling is available.
        EXPECT_EQ(caps.textureFormatSupported[14], c.swizzle != 0);
        EXPECT_EQ(caps.gl.isMali, c.mali);
        EXPECT_EQ(caps.gl.isAdreno, c.adreno);
        EXPECT_EQ(caps.gl.adrenoFramebufferWorkaround, c.adreno);
        EXPECT_EQ(caps.gl.isAMD, c.amd);
        EXPECT_EQ(caps.gl.isLegacyMobileGpu, c.legacy);
        EXPECT_TRUE(caps.gl.isPowerVR);
        EXPECT_TRUE(caps.gl.powerVRorMaliFramebufferWorkaround);
        EXPECT_EQ(caps.deviceName, c.renderer);
    }
}

// On ES 2.0 multisampling needs an extension, while ES 3 has it built in. Either way a sample
// count of 0 turns it off, and maxSamples is then 1, not 0.
TEST_F(GLCapsDetection, MultisamplingFollowsExtensionsAndSampleCount)
{
    struct Case
    {
        const char* name;
        int32_t level, major;
        std::vector<std::string> extensions;
        // The limit that the case scripts. The IMG extension has a query of its own; the other
        // rows use GL_MAX_SAMPLES.
        uint32_t samplesQuery;
        int32_t samples;
        bool multisampling, autoResolve;
        int32_t maxSamples;
    } cases[] = {
        {"IMG with no samples",
         kGLLevelES20,
         2,
         {"GL_IMG_multisampled_render_to_texture"},
         GL_MAX_SAMPLES_IMG,
         0,
         false,
         false,
         1},
        {"IMG with samples",
         kGLLevelES20,
         2,
         {"GL_IMG_multisampled_render_to_texture"},
         GL_MAX_SAMPLES_IMG,
         4,
         true,
         true,
         4},
        {"APPLE", kGLLevelES20, 2, {"GL_APPLE_framebuffer_multisample"}, GL_MAX_SAMPLES, 2, true, false, 2},
        {"none on ES 2.0", kGLLevelES20, 2, {}, GL_MAX_SAMPLES, 8, false, false, 1},
        {"ES 3", kGLLevelES30, 3, {}, GL_MAX_SAMPLES, 8, true, false, 8},
        {"ES 3 with no samples", kGLLevelES30, 3, {}, GL_MAX_SAMPLES, 0, false, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Replaces the whole map, so no limit survives from the case before. Detect then adds
        // GL_MAX_SAMPLES as 4 where it is absent, so the IMG row with 0 samples also shows that
        // this other limit is not used instead.
        Script().integers = {{c.samplesQuery, c.samples}};
        GraphicsCaps caps;
        Detect(caps, c.level, c.major, 0, c.extensions);
        EXPECT_EQ(caps.hasMultisampledRenderTextures, c.multisampling);
        // Of these rows, only the IMG extension with samples resolves by itself; APPLE and ES 3
        // multisample without it.
        EXPECT_EQ(caps.hasAutoResolvingMultisample, c.autoResolve);
        EXPECT_EQ(caps.gl.maxSamples, c.maxSamples);
    }
}

TEST_F(GLCapsDetection, PrintsTheDriverAndReportsAnEmptyExtensionList)
{
    Script().renderer = "Test GPU";
    LogCapture log;
    GraphicsCaps caps;
    Detect(caps, kGLLevelES30, 3, 0, {});
    EXPECT_TRUE(log.Contains("Renderer: Test GPU\n"));
    EXPECT_TRUE(log.Contains("Vendor:   Vendor\n"));
    EXPECT_TRUE(log.Contains("Version:  OpenGL ES 3.0 Driver 1.0\n"));
    EXPECT_TRUE(log.Contains("GLES:     3\n"));
    // An empty list is logged as a failed query, but detection carries on and prints the driver as
    // usual.
    EXPECT_TRUE(log.Contains("glGetString(GL_EXTENSIONS) - failure"));

    // Without this the failure message of the first run would still be there and the last check
    // would fail.
    log.clear();
    GraphicsCaps listed;
    Detect(listed, kGLLevelES30, 3, 0, {"GL_EXT_one", "GL_EXT_two"});
    EXPECT_TRUE(log.Contains("GL_EXT_one GL_EXT_two"));
    EXPECT_FALSE(log.Contains("glGetString(GL_EXTENSIONS) - failure"));
}

// Calls the format probe directly on a record filled by hand, with a scripted framebuffer status
// as the answer to each probe.
TEST_F(GLCapsDetection, ProbedFormatsFollowFramebufferCompleteness)
{
    api.glGenFramebuffers = &glrec::GenNames;
    struct Case
    {
        GLenum status;
        bool probed;
    } cases[] = {{GL_FRAMEBUFFER_UNSUPPORTED, false}, {GL_FRAMEBUFFER_COMPLETE, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        // A lambda that captures nothing can become a plain GL function pointer, so the status has
        // to be handed over through a static and not through the loop variable.
        static GLenum s_Status;
        s_Status = c.status;
        api.glCheckFramebufferStatus = [](GLenum) { return s_Status; };
        GraphicsCaps caps;
        // DetectGLCaps does not run here, so the level and the depth texture flag are given by
        // hand.
        caps.gl.level = kGLLevelES30;
        caps.hasDepthTextures = false;
        LogCapture log;
        DetectGLRenderTextureFormats(api, caps);
        // An incomplete probe is no error: nothing is logged.
        EXPECT_TRUE(log.lines().empty());
        // The listed formats must all switch with the status: none when it is unsupported, all
        // when it is complete.
        for (int format : {2, 4, 5, 6, 8, 11, 12, 13, 14, 15, 17, 18, 19, 22})
            EXPECT_EQ(caps.renderTextureFormatSupported[format], c.probed) << "format " << format;
        // Formats that are not probed.
        EXPECT_TRUE(caps.renderTextureFormatSupported[0]);
        EXPECT_FALSE(caps.renderTextureFormatSupported[1]);
        EXPECT_FALSE(caps.renderTextureFormatSupported[10]);
        EXPECT_TRUE(caps.renderTextureFormatSupported[16]);
        EXPECT_TRUE(caps.renderTextureFormatSupported[7]);
        // Each probe cleans up after itself.
        EXPECT_EQ(api.GetFramebufferBinding(0), 0u);
        // A probe uses a texture and a framebuffer together, so the two kinds of delete must come
        // in equal number.
        EXPECT_EQ(glrec::Calls("glDeleteFramebuffers").size(), glrec::Calls("glDeleteTextures").size());
        // Lets the next case compare its own deletes only.
        calls().clear();
    }
}
