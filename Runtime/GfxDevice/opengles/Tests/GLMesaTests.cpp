// The GL layer on Mesa's software rasteriser, headless: one ES 3.2 context
// for the whole process, current on the main thread.

#include "Platform/System/GLESContext.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeFramebufferDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// The context is made on the first call and the same pointer is returned from then on. A null
// result from Create is kept too, so if no context can be made every SetUp fails in the same way.
sys::EAGLContext* ProcessContext()
{
    static std::unique_ptr<sys::EAGLContext> context = []
    {
        // The last argument 0 keeps a value already in the environment, so a run can override both
        // settings. They are set before Create because Mesa reads them while it brings the driver
        // up.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        return sys::EAGLContext::Create(3);
    }();
    return context.get();
}

// Each test gets a new GLApi but the same driver context, so SetUp and TearDown must keep the
// process-wide capability records and the current api pointer from leaking between tests. GL
// objects are not cleaned up here: a test deletes what it creates.
class MesaGL : public testing::Test
{
protected:
    void SetUp() override
    {
        sys::EAGLContext* context = ProcessContext();
        ASSERT_NE(context, nullptr) << "no GLES 3 context on the surfaceless display";
        ASSERT_TRUE(context->MakeCurrent());
        m_Saved = GetGLCaps();
        GraphicsCapsGL& gl = GetGLCaps();
        // Starting from a default record drops whatever an earlier detection wrote. The old record
        // has to be copied before this, as TearDown puts it back.
        gl = GraphicsCapsGL();
        gl.level = kGLLevelES31AEP;
        gl.hasTextureStorage = true;
        gl.hasDebugLabel = true;
        gl.hasES2Compatibility = true;
        gl.bufferUploadTarget = kGLBufferArray;
        gl.maxVertexAttribs = 11;
        m_SavedLevel = GetGraphicsCaps().glLevel;
        InitGLApi(api, nullptr, gl.level);
        // The context outlives the test, so its bindings may be those the previous test left. The
        // reset brings the new api's cache and the context into agreement.
        api.ResetState(nullptr);
    }
    void TearDown() override
    {
        // api is a member of the fixture, so the process-wide pointer must be cleared before the
        // fixture is destroyed.
        SetCurrentGLApi(nullptr);
        GetGLCaps() = m_Saved;
        GetGraphicsCaps().glLevel = m_SavedLevel;
        sys::EAGLContext::ClearCurrent();
    }

    GLApi api;

private:
    GraphicsCapsGL m_Saved;
    int32_t m_SavedLevel = 0;
};

// Repacks the bits of a 32-bit float as a 16-bit one. For example 1.5f is 0x3FC00000: exponent
// field 127 becomes 15, the mantissa shifts down to 0x200, and the result is 0x3E00. In the same
// way -1.0f gives 0xBC00.
uint16_t ToHalf(float value)
{
    // Exact for the small values used here (normal, no rounding needed).
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // Zero has exponent field 0, which the rebias below would turn into -112. Only the sign is
    // kept, so -0.0f becomes 0x8000.
    if (value == 0.0f)
        return static_cast<uint16_t>((bits >> 16) & 0x8000);
    const uint32_t sign = (bits >> 16) & 0x8000;
    // Moves the exponent from bias 127 to bias 15. The result must lie in 1 to 30; the non-zero
    // test values run from 0.0625 (11) to 8.0 (18).
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127 + 15;
    const uint32_t mantissa = (bits >> 13) & 0x3FF;
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent) << 10) | mantissa);
}
} // namespace

TEST_F(MesaGL, EntryPointsResolveForTheContextLevel)
{
    EXPECT_EQ(sys::EAGLContext::GetCurrent(), ProcessContext());
// The entry lists apply this macro to each name, giving one expectation per entry point, and #name
// puts the unresolved one in the failure message.
#define GL_EXPECT_CORE(name) EXPECT_NE(reinterpret_cast<void*>(api.name), nullptr) << #name;
    GL_CORE_ENTRIES_ES20(GL_EXPECT_CORE)
    GL_CORE_ENTRIES_ES30(GL_EXPECT_CORE)
    GL_CORE_ENTRIES_ES31(GL_EXPECT_CORE)
#undef GL_EXPECT_CORE
    ASSERT_TRUE(api.QueryExtension("GL_EXT_debug_label"));
    EXPECT_NE(api.glLabelObjectEXT, nullptr);
    // An extension the driver does not list must leave its entry null, so callers can test the
    // pointer.
    EXPECT_FALSE(api.QueryExtension("GL_APPLE_framebuffer_multisample"));
    EXPECT_EQ(api.glResolveMultisampleFramebufferAPPLE, nullptr);
    EXPECT_EQ(api.GetExtensionString()[0], ' ');
    EXPECT_NE(api.GetDriverString(1), nullptr);

    // A label set through the EXT entry reads back.
    GLuint buffer = api.CreateBuffer(kGLBufferArray, 16, nullptr, GL_STATIC_DRAW);
    api.SetObjectLabel(0, buffer, 0, "vertices");
    char label[32] = {};
    GLsizei length = 0;
    api.GetObjectLabel(0, buffer, sizeof(label), &length, label);
    EXPECT_STREQ(label, "vertices");
    api.DeleteBuffer(buffer);
    // GL holds an error flag until it is read, so one check at the end covers the calls above. The
    // capture starts here so that only this check's output is looked at.
    LogCapture errors;
    CheckGLError(api, "labels", __FILE__, __LINE__);
    EXPECT_TRUE(errors.lines().empty());
}

TEST_F(MesaGL, ABrokenShaderGivesTheCompileReport)
{
    LogCapture log;
    // Stage 4 is the fragment stage and 0 the vertex stage, as the two working shaders below show.
    // The undeclared name makes the compile fail.
    uint32_t shader = api.CreateShader(4, "#version 300 es\nvoid main() { broken; }\n");
    // CheckShader takes the name by reference: on failure it also resets it to kGLUnknownName, so
    // the caller is not left holding a dead shader.
    EXPECT_FALSE(api.CheckShader(shader));
    EXPECT_EQ(shader, kGLUnknownName);
    EXPECT_TRUE(log.Contains("-------- Shader compilation failed\n"));
    EXPECT_TRUE(log.Contains("void main() { broken; }\n"));
    EXPECT_TRUE(log.Contains("fragment evaluation shader\n"));

    uint32_t vertex = api.CreateShader(0, "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n");
    // ES has no default float precision in fragment shaders, so without the precision line this
    // one would not compile either.
    uint32_t fragment =
        api.CreateShader(4, "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    ASSERT_TRUE(api.CheckShader(vertex));
    ASSERT_TRUE(api.CheckShader(fragment));
    // The arguments follow the stage order, with 0 for the three stages between vertex and
    // fragment that this program does not use.
    uint32_t program = api.CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
    api.LinkProgram(program);
    EXPECT_TRUE(api.CheckProgram(program));
    // The shaders can go as soon as the link is done; GL keeps an attached shader alive until its
    // program is deleted.
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    api.DeleteProgram(program);
}

TEST_F(MesaGL, UploadedTexelsReadBackExactly)
{
    const uint8_t rgba8[16] = {0, 64, 128, 255, 255, 1, 2, 3, 10, 20, 30, 40, 200, 150, 100, 50};
    // Pure red, green, blue and white. Full 5-bit and 6-bit channels widen to exactly 255, and the
    // absent alpha reads back as 255, which gives the expected bytes below.
    const uint16_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    // Each value fits a half float without rounding, so the same array serves as the expected
    // result for both float formats. Values above 1 and below 0 would show up any clamping.
    const float floats[16] = {0.0f, 0.25f, 0.5f,  1.0f,    2.0f, -1.0f, 0.125f, 8.0f,
                              1.5f, 3.0f,  0.75f, 0.0625f, 4.0f, 0.5f,  0.25f,  1.0f};
    uint16_t halves[16];
    for (int i = 0; i < 16; ++i)
        halves[i] = ToHalf(floats[i]);
    const uint8_t rgb565Expected[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

    struct Case
    {
        const char* name;
        GLFormat format;
        const void* data;
        int32_t bytes;
        bool readFloat;
        const void* expected;
    } cases[] = {
        {"RGBA8", 3, rgba8, sizeof(rgba8), false, rgba8},
        {"RGB565", 15, rgb565, sizeof(rgb565), false, rgb565Expected},
        {"RGBA16F", 21, halves, sizeof(halves), true, floats},
        {"RGBA32F", 25, floats, sizeof(floats), true, floats},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One mip level of 2x2 texels. The upload below names face 0 and level 0, and its byte
        // count must match the format: 16 bytes for RGBA8, 8 for RGB565, 32 for RGBA16F and 64 for
        // RGBA32F.
        uint32_t texture = api.CreateTexture(kTexDim2D, c.format, 1, 2, 2, 1);
        api.UploadTextureImage(texture, kTexDim2D, 0, c.format, 0, 2, 2, 1, c.bytes, c.data);
        GLuint framebuffer = 0;
        api.glGenFramebuffers(1, &framebuffer);
        // Draw and read targets are separate on ES 3: reading needs the read binding.
        api.BindFramebuffer(0, framebuffer);
        api.BindFramebuffer(1, framebuffer);
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        ASSERT_EQ(api.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        if (c.readFloat)
        {
            float pixels[16] = {};
            api.glReadPixels(0, 0, 2, 2, GL_RGBA, GL_FLOAT, pixels);
            // Compared bit for bit with no tolerance, which works because none of the values is
            // rounded on the way.
            EXPECT_EQ(std::memcmp(pixels, c.expected, sizeof(pixels)), 0);
        }
        else
        {
            uint8_t pixels[16] = {};
            api.glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            // Vectors are compared rather than raw memory so that a failure prints the bytes.
            EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 16),
                      std::vector<uint8_t>(static_cast<const uint8_t*>(c.expected),
                                           static_cast<const uint8_t*>(c.expected) + 16));
        }
        // Unbound through the api first: the raw delete below goes straight to the driver, and a
        // binding the api tracks would otherwise still name the deleted framebuffer.
        api.BindFramebuffer(0, 0);
        api.BindFramebuffer(1, 0);
        api.glDeleteFramebuffers(1, &framebuffer);
        api.DeleteTexture(texture);
        LogCapture errors;
        CheckGLError(api, c.name, __FILE__, __LINE__);
        EXPECT_TRUE(errors.lines().empty());
    }
}

TEST_F(MesaGL, ContextsShareObjectsAndTrackWhichIsCurrent)
{
    const uint32_t texture = api.CreateTexture(kTexDim2D, 3, 1, 2, 2, 1);
    {
        // Passing the process context as the second argument puts both contexts in one share
        // group. Textures are shared between them, but bindings and error flags belong to each
        // context.
        std::unique_ptr<sys::EAGLContext> shared = sys::EAGLContext::Create(3, ProcessContext());
        ASSERT_NE(shared, nullptr);
        ASSERT_TRUE(shared->MakeCurrent());
        EXPECT_EQ(sys::EAGLContext::GetCurrent(), shared.get());
        EXPECT_TRUE(api.glGetError() == GL_NO_ERROR);
        // The texture made in the first context exists in the shared one.
        GLint width = 0;
        api.glBindTexture(GL_TEXTURE_2D, texture);
        // The variable receives the immutable-storage flag, not a size. Binding a name unknown to
        // this context would create an empty texture whose flag is GL_FALSE, so GL_TRUE proves
        // that the original object was found.
        api.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &width);
        EXPECT_EQ(width, GL_TRUE);
        // There is no framebuffer 0 without a window.
        api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_EQ(api.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_UNDEFINED));
        // The context is released from the thread before the end of the scope destroys it.
        EXPECT_TRUE(sys::EAGLContext::ClearCurrent());
        EXPECT_EQ(sys::EAGLContext::GetCurrent(), nullptr);
    }
    // Tests of the desktop paths get a 4.5 core context.
    std::unique_ptr<sys::EAGLContext> desktop = sys::EAGLContext::CreateDesktopCore();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->API(), sys::EAGLContext::kDesktopCoreAPI);
    ASSERT_TRUE(desktop->MakeCurrent());
    // The api's entry points were looked up under the ES context and are called here under a
    // desktop one.
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    desktop.reset(); // releases itself from the thread
    EXPECT_EQ(sys::EAGLContext::GetCurrent(), nullptr);

    // The process context must be current again before the delete, as no context is current at
    // this point and a GL call would have nothing to act on.
    ASSERT_TRUE(ProcessContext()->MakeCurrent());
    uint32_t name = texture;
    api.DeleteTexture(name);
}

TEST_F(MesaGL, EveryDimensionAllocatesAndUploadsEachLevel)
{
    GraphicsCaps& main = GetGraphicsCaps();
    // Both flags are process-wide, so they are saved here and put back at the end. They are raised
    // before the enum translation is set up again, not after.
    const bool saved3D = main.has3DTextures, savedArrays = main.has2DArrayTextures;
    main.has3DTextures = main.has2DArrayTextures = true;
    InitGLEnumTranslation(api.GetTranslation(), GetGLCaps(), GetGLCaps().level);

    struct Case
    {
        const char* name;
        int32_t dimension, levels, layers;
    } cases[] = {
        {"2D", kTexDim2D, 3, 1}, {"cube", kTexDimCUBE, 3, 6}, {"3D", kTexDim3D, 3, 4}, {"array", kTexDim2DArray, 3, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only 3D textures and arrays pass their layers as depth. A cube passes 1 and has its six
        // faces uploaded one by one.
        const int32_t depth = c.dimension == kTexDim3D || c.dimension == kTexDim2DArray ? c.layers : 1;
        const uint32_t texture = api.CreateTexture(c.dimension, 3, c.levels, 4, 4, depth);
        for (int32_t level = 0; level < c.levels; ++level)
        {
            const int32_t size = 4 >> level;
            // A 3D texture halves its depth with each level, so 4 slices become 2 and then 1. An
            // array keeps both layers at every level.
            const int32_t levelDepth = c.dimension == kTexDim3D ? std::max(depth >> level, 1) : depth;
            // Each texel holds its level and layer, so a read-back names where it came from.
            std::vector<uint8_t> texels(static_cast<size_t>(size * size * levelDepth * 4));
            const int32_t uploads = c.dimension == kTexDimCUBE ? 6 : 1;
            for (int32_t face = 0; face < uploads; ++face)
            {
                for (size_t i = 0; i < texels.size(); i += 4)
                {
                    // The divisor is the byte size of one slice. At level 1 a slice is 2 * 2 * 4 =
                    // 16 bytes, so the texel at byte 20 belongs to layer 1.
                    const int32_t layer = static_cast<int32_t>(i / (size * size * 4));
                    // For example, level 2 of cube face 5 is filled with 20, 50, 7, 255. The
                    // largest level, face and layer all fit in a byte.
                    texels[i] = static_cast<uint8_t>(level * 10);
                    texels[i + 1] = static_cast<uint8_t>(face * 10 + layer);
                    texels[i + 2] = 7;
                    texels[i + 3] = 255;
                }
                api.UploadTextureImage(texture, c.dimension, face, 3, level, size, size, levelDepth,
                                       static_cast<int32_t>(texels.size()), texels.data());
            }
        }
        // Read back the last level of the last face or layer.
        const int32_t last = c.levels - 1;
        // With last = 2 this gives 0 for 3D, as only one slice remains, 1 for the array, 5 for the
        // cube and 0 for 2D.
        const int32_t layer = c.dimension == kTexDim3D ? std::max(depth >> last, 1) - 1 : c.layers - 1;
        GLuint framebuffer = 0;
        api.glGenFramebuffers(1, &framebuffer);
        // Draw and read targets are separate on ES 3: reading needs the read binding.
        api.BindFramebuffer(0, framebuffer);
        api.BindFramebuffer(1, framebuffer);
        // Cube faces have consecutive target enums starting at positive X, so adding the index
        // selects the face. 3D slices and array layers have no such targets and are attached by
        // number.
        if (c.dimension == kTexDimCUBE)
            api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer,
                                       texture, last);
        else if (c.dimension == kTexDim2D)
            api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, last);
        else
            api.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, last, layer);
        ASSERT_EQ(api.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        uint8_t pixel[4] = {};
        // The last level is 1x1, so this single pixel is the whole image.
        api.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        // The second channel should read 50 for the cube, 1 for the array and 0 for 2D and 3D.
        const int32_t expectedFace = c.dimension == kTexDimCUBE ? layer : 0;
        const int32_t expectedLayer = c.dimension == kTexDimCUBE ? 0 : (c.dimension == kTexDim2D ? 0 : layer);
        EXPECT_EQ(pixel[0], last * 10);
        EXPECT_EQ(pixel[1], expectedFace * 10 + expectedLayer);
        api.BindFramebuffer(0, 0);
        api.BindFramebuffer(1, 0);
        api.glDeleteFramebuffers(1, &framebuffer);
        uint32_t name = texture;
        api.DeleteTexture(name);
        LogCapture errors;
        CheckGLError(api, c.name, __FILE__, __LINE__);
        EXPECT_TRUE(errors.lines().empty());
    }
    main.has3DTextures = saved3D;
    main.has2DArrayTextures = savedArrays;
}

TEST_F(MesaGL, DetectionReadsTheDriverAndProbesRenderTextures)
{
    int32_t level = kGLLevelES30;
    InitGLApi(api, nullptr, level);
    // A reference to the process record, not a copy, so the checks after the second InitGLApi see
    // the newly detected values.
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(level, kGLLevelES30);
    EXPECT_EQ(caps.gl.level, kGLLevelES30);
    // rfind with position 0 tests for a prefix. The rest of the name varies with the driver build
    // and the machine.
    EXPECT_EQ(caps.deviceName.rfind("llvmpipe (", 0), 0u) << caps.deviceName;
    EXPECT_EQ(caps.shaderLevel, 40);
    // Asserted rather than expected, because the next check reads element 0.
    ASSERT_EQ(caps.shaderPlatformKeywordCount, 1);
    EXPECT_STREQ(caps.shaderPlatformKeywords[0], "gles3 ");
    EXPECT_EQ(caps.gl.glesMajorVersion, 3);
    EXPECT_EQ(caps.driverName.rfind("Mesa ", 0), 0u) << caps.driverName;
    EXPECT_EQ(caps.gl.majorVersion, 3);
    EXPECT_GE(caps.gl.minorVersion, 2);

    struct Flag
    {
        const char* name;
        bool value, expected;
    } flags[] = {
        {"S3TC", caps.hasS3TCCompression, true},
        {"ETC2", caps.textureFormatSupported[41], true},
        {"ASTC", caps.textureFormatSupported[48], true},
        {"float", caps.textureFormatSupported[20], true},
        {"PVRTC", caps.textureFormatSupported[30], false},
        {"ATC", caps.textureFormatSupported[35], false},
        {"shadow samplers", caps.hasShadowSamplers, false},
        {"auto-resolving multisample", caps.hasAutoResolvingMultisample, false},
        {"multisampled render textures", caps.hasMultisampledRenderTextures, true},
        {"separate framebuffer targets", caps.gl.hasMultisampleResolve, true},
        {"copy buffers", caps.gl.hasCopyBuffer, true},
    };
    for (const Flag& f : flags)
        EXPECT_EQ(f.value, f.expected) << f.name;
    // SetUp stored kGLBufferArray, so this value can only come from detection.
    EXPECT_EQ(caps.gl.bufferUploadTarget, kGLBufferCopyWrite);
    EXPECT_EQ(caps.gl.framebufferBindTarget, static_cast<int32_t>(GL_FRAMEBUFFER));

    // What the probe finds on llvmpipe: every colour format the level allows
    // renders; depth, shadow and the 32-bit default are not probed.
    const bool expected[kRTFormatCount] = {true, true, true, false, true, true, true, true, true,  true,  false, true,
                                           true, true, true, true,  true, true, true, true, false, false, true};
    for (int format = 0; format < kRTFormatCount; ++format)
        EXPECT_EQ(caps.renderTextureFormatSupported[format], expected[format]) << "format " << format;
    // Probing must leave no framebuffer of its own bound for drawing.
    EXPECT_EQ(api.GetFramebufferBinding(0), 0u);

    // The ES 2.0 level on the same context reads the ES 2.0 extension list.
    level = kGLLevelES20;
    InitGLApi(api, nullptr, level);
    EXPECT_EQ(caps.gl.level, kGLLevelES20);
    EXPECT_FALSE(caps.gl.hasShaderTextureLod);
    EXPECT_STREQ(caps.shaderPlatformKeywords[0], "gles ");
    // These three formats are expected to render at the ES 3.0 level above, so the difference
    // comes from the requested level and not from the driver.
    for (int format : {17, 18, 19})
        EXPECT_FALSE(caps.renderTextureFormatSupported[format]) << "format " << format;

    level = kGLLevelES31AEP;
    InitGLApi(api, nullptr, level);
}

TEST_F(MesaGL, DontCareLoadClearsOnTileBasedPathsAndKeepLoadKeeps)
{
    // Mesa is treated as the platform's tile-based GPU.
    int32_t level = kGLLevelES30;
    InitGLApi(api, nullptr, level);
    api.ResetState(nullptr);
    // The don't-care row below relies on this workaround being on, so the test stops here without
    // it.
    ASSERT_TRUE(GetGLCaps().powerVRorMaliFramebufferWorkaround);

    const uint32_t texture = api.CreateTexture(kTexDim2D, 3, 1, 4, 4, 1);
    uint32_t depthStencil = 0;
    api.glGenRenderbuffers(1, &depthStencil);
    api.glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 4, 4);
    FakeFramebufferDevice device(api);
    device.textures[1] = texture;
    FramebufferCacheGLES cache(api, device);
    // The context has no window and so no usable framebuffer 0; this one takes its place as the
    // cache's default.
    const uint32_t fallback = api.CreateFramebuffer();
    cache.SetDefaultFramebuffer(fallback);
    RenderSurfaceGLES surface = MakeTestSurface(1, 4, 4, 3);
    // Depth and stencil in a renderbuffer (no texture for id 2).
    RenderSurfaceGLES depth = MakeTestSurface(2, 4, 4, 31, false);
    depth.renderbuffer = depthStencil;
    // The device opens depth and stencil writes for its clears; the fake does not.
    api.glDepthMask(GL_TRUE);
    api.glStencilMask(0xFF);

    // Keep must return what the first pass cleared to: red, depth 0.0 and stencil 5, packed as
    // 0x00000005. Don't-care must return opaque black, depth 1.0 and stencil 0, packed as
    // 0xFFFFFF00. No channel that differs can pass by accident, since the two rows share only
    // blue, green and alpha.
    struct Case
    {
        uint8_t load;
        uint8_t expected[4];
        uint32_t depthStencil; // depth in the top 24 bits, stencil in the low 8
    } cases[] = {{kSurfaceLoadKeep, {255, 0, 0, 255}, 0x00000005u},
                 {kSurfaceLoadDontCare, {0, 0, 0, 255}, 0xFFFFFF00u}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.load));
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        cache.SetRenderTargets(RenderTargetSetupGLES::Single(&surface, &depth));
        cache.Clear(kGfxClearAll, red, 0.0f, 5);
        // Switching to other targets ends the use of these surfaces, so setting them again below
        // is a real change that applies their load actions.
        cache.SetRenderTargetsByIndex(0, false);
        cache.PrepareRenderPass();

        // Changed only after the first pass has filled the surfaces. The setup holds pointers to
        // them, so the next SetRenderTargets picks up the new actions.
        surface.loadAction = depth.loadAction = c.load;
        cache.SetRenderTargets(RenderTargetSetupGLES::Single(&surface, &depth));
        cache.PrepareRenderPass();
        api.BindFramebuffer(1, cache.GetActiveFramebuffer());
        uint8_t pixel[4] = {};
        api.glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), std::vector<uint8_t>(c.expected, c.expected + 4));
        // The start value matches neither expected result, so a read that writes nothing cannot
        // pass.
        uint32_t packed = 0xDEADBEEFu;
        api.glReadPixels(2, 2, 1, 1, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, &packed);
        EXPECT_EQ(packed, c.depthStencil) << std::hex << packed;
    }
    api.BindFramebuffer(0, 0);
    api.BindFramebuffer(1, 0);
    // The surface is released from the cache while its texture still exists; the texture and
    // renderbuffer are deleted after that.
    cache.ReleaseSurface(&surface, nullptr);
    uint32_t name = texture;
    api.DeleteTexture(name);
    api.glDeleteRenderbuffers(1, &depthStencil);
    uint32_t framebuffer = fallback;
    api.DeleteFramebuffer(framebuffer, 0);
    LogCapture errors;
    CheckGLError(api, "don't-care loads", __FILE__, __LINE__);
    EXPECT_TRUE(errors.lines().empty());
    level = kGLLevelES31AEP;
    InitGLApi(api, nullptr, level);
}

TEST_F(MesaGL, AnIncompleteFramebufferIsReportedOnlyWhenAsked)
{
    // Nothing is attached to it, which is what makes it incomplete.
    uint32_t framebuffer = api.CreateFramebuffer();
    LogCapture log;
    // The quiet call has to come first, as both calls write to the same capture and the log must
    // still be empty after this one.
    EXPECT_FALSE(api.CheckFramebufferStatus(framebuffer, false));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(api.CheckFramebufferStatus(framebuffer, true));
    EXPECT_TRUE(log.Contains("Framebuffer fail: INCOMPLETE_MISSING_ATTACHMENT\nDetailed description:\n"));
    // The previous draw binding is back.
    EXPECT_EQ(api.GetFramebufferBinding(0), 0u);
    api.DeleteFramebuffer(framebuffer, 0);
    EXPECT_EQ(framebuffer, kGLUnknownName);
}

TEST_F(MesaGL, BlitDrawsATextureExactlyAndRestoresViewportAndScissor)
{
    // The four alpha values are all below 255, so the opaque result expected later shows that the
    // blit writes full alpha instead of copying it.
    const uint8_t checker[16] = {255, 0, 0, 10, 0, 255, 0, 20, 0, 0, 255, 30, 255, 255, 255, 40};
    const uint32_t source = api.CreateTexture(kTexDim2D, 3, 1, 2, 2, 1);
    api.UploadTextureImage(source, kTexDim2D, 0, 3, 0, 2, 2, 1, sizeof(checker), checker);
    // These calls act on the bound texture, so they must come while the source is still bound and
    // before the destination is created. Nearest filtering keeps neighbouring texels from mixing.
    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const uint32_t destination = api.CreateTexture(kTexDim2D, 3, 1, 2, 2, 1);
    const uint32_t framebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(0, framebuffer);
    api.BindFramebuffer(1, framebuffer);
    api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, destination, 0);
    // Set on the driver directly, because a viewport given to the fake device would not reach GL.
    api.glViewport(0, 0, 2, 2);
    // The fake device keeps raster state to itself; the blit needs no culling.
    api.SetCullMode(0);

    FakeThreadableDevice gfx;
    FakeFramebufferDevice textures(api);
    // Texture id 5 now leads to the source; the blit calls below pass that id, not the GL name.
    textures.textures[5] = source;
    GLUnitTextureState units;
    uint32_t dirty = 0;
    BlitTargetGLES target{gfx, api, units, textures, dirty};
    BlitProgramGLES blit;
    ASSERT_TRUE(blit.Prepare(gfx, api, 0, false));
    blit.DrawFull(target, 5);
    // The draw reports the state it disturbed through the caller's variable, here the three lowest
    // bits.
    EXPECT_EQ(dirty, 7u);

    uint8_t pixels[16] = {};
    api.glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    const uint8_t opaque[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 16), std::vector<uint8_t>(opaque, opaque + 16));

    // All eight numbers differ, so a field that is swapped or left over from the blit's own
    // viewport shows up in the checks below.
    gfx.SetViewport({1, 2, 3, 4});
    gfx.SetScissorRect({5, 6, 7, 8});
    blit.DrawRegion(target, 2, 2, 5, 0, 0, 1, 1, {0, 0, 2, 2});
    EXPECT_EQ(gfx.GetViewport().x, 1);
    EXPECT_EQ(gfx.GetViewport().height, 4);
    EXPECT_TRUE(gfx.IsScissorEnabled());
    EXPECT_EQ(gfx.GetScissorRect().width, 7);

    blit.Release(api);
    api.BindFramebuffer(0, 0);
    api.BindFramebuffer(1, 0);
    uint32_t name = framebuffer;
    api.DeleteFramebuffer(name, 0);
    uint32_t a = source, b = destination;
    api.DeleteTexture(a);
    api.DeleteTexture(b);
    LogCapture errors;
    CheckGLError(api, "blit", __FILE__, __LINE__);
    EXPECT_TRUE(errors.lines().empty());
}
