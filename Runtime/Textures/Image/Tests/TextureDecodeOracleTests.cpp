// Our decoders against Mesa's: the same blocks uploaded as a compressed
// texture, fetched texel by texel into an RGBA8 framebuffer and read back.

#include "Platform/System/GLESContext.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <astcenc.h>

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// ASTC is an extension to OpenGL ES 3.0, so the GLES3/gl3.h header has no names for these formats.
const GLenum kASTC4x4 = 0x93B0, kASTC6x6 = 0x93B4, kASTC12x12 = 0x93BD;

// A 32-bit xorshift generator, so a given seed always yields the same blocks and a failure can be
// repeated. Seed 1 becomes 270369 after the first round, whose low byte is 33. The seed must not
// be zero, since zero stays zero and every byte would be 0.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        b = static_cast<uint8_t>(seed);
    }
    return bytes;
}

// A current GLES 3 context on the surfaceless display, for the whole suite.
class TextureDecodeOracle : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The last argument 0 keeps a value already set in the environment. This comes before
        // context creation because Mesa looks at the variable when it loads a driver.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        s_Context = sys::EAGLContext::Create(3);
        if (!s_Context)
            return;
        // EGL returns the same display handle for the same arguments, so this call and the one in
        // the teardown name one display.
        const EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        // No surface is bound because drawing goes to a framebuffer object. If this fails, the
        // context is dropped and SetUp skips the tests instead of failing them.
        if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(s_Context->NativeContext())) !=
            EGL_TRUE)
            s_Context.reset();
    }
    static void TearDownTestSuite()
    {
        if (s_Context)
        {
            const EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                                             nullptr);
            // A context that is still current is only marked for destruction, so it is released
            // before the reset.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        s_Context.reset();
    }
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the bodies can use GL without
        // checking for a context.
        if (!s_Context)
            GTEST_SKIP() << "no OpenGL ES 3 context here";
    }

    // Compile status is not read here. A shader that does not compile makes the link fail, and
    // MesaDecode checks the link.
    static GLuint Compile(GLenum kind, const char* text)
    {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        return shader;
    }

    // Mesa's RGBA8 texels of one compressed level.
    static std::vector<uint8_t> MesaDecode(GLenum glFormat, int width, int height, const std::vector<uint8_t>& blocks)
    {
        // Draws one triangle that copies each texel to the pixel at the same coordinates, then
        // reads the pixels back. The checks are EXPECTs because ASSERT cannot be used in a
        // function that returns a value; the cleanup at the end is therefore always reached.
        GLuint texture = 0, target = 0, framebuffer = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // GL demands the exact byte count for the size and format, such as 16 * 16 * 8 = 2048 for
        // 64x64 in 8-byte blocks; anything else raises an error that the next check reports.
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, glFormat, width, height, 0, static_cast<GLsizei>(blocks.size()),
                               blocks.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // The default minifying filter expects mipmaps. With only level 0 present the texture
        // would be incomplete and the fetches would not return its texels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

        const GLuint program = glCreateProgram();
        // Vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3), a triangle that covers the whole
        // viewport without any vertex buffer.
        const GLuint vs = Compile(GL_VERTEX_SHADER, "#version 300 es\n"
                                                    "void main() {\n"
                                                    "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
                                                    "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                                                    "}\n");
        // gl_FragCoord lies at pixel centres, so 0.5 truncates to texel 0. Fetching by integer
        // coordinates involves no filtering or wrapping.
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, "#version 300 es\n"
                                                      "precision highp float;\n"
                                                      "uniform highp sampler2D source;\n"
                                                      "out vec4 colour;\n"
                                                      "void main() { colour = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }\n");
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        // Creating the render target replaced the source on this texture unit, so it has to be
        // bound again before the draw.
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(glGetUniformLocation(program, "source"), 0);
        // A context first made current without a surface starts with an empty viewport, so the
        // size must be set here.
        glViewport(0, 0, width, height);
        glDrawArrays(GL_TRIANGLES, 0, 3);

        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        // Four-byte pixels satisfy the default pack alignment, so rows have no padding. Row 0 is
        // the first texel row uploaded, so no flip is needed for the comparison.
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glDeleteProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &target);
        glDeleteTextures(1, &texture);
        return pixels;
    }

    // Shared by all tests of the suite; null means that no usable context could be made.
    static std::unique_ptr<sys::EAGLContext> s_Context;
};
std::unique_ptr<sys::EAGLContext> TextureDecodeOracle::s_Context;

// Valid ASTC blocks: a varied image encoded by the codec.
std::vector<uint8_t> EncodeASTC(int footprint, int width, int height)
{
    // The loop below averages a byte with the same channel of the previous pixel, four bytes back,
    // unless its index divides by 3: bytes 4 and 5 are blended, byte 6 stays random. It starts at
    // 4 because the first pixel has no predecessor.
    std::vector<uint8_t> image = RandomBytes(static_cast<size_t>(width) * height * 4, 7u + footprint);
    // Smooth runs so that the encoder picks more than void-extent blocks.
    for (size_t i = 4; i < image.size(); ++i)
        if (i % 3)
            image[i] = static_cast<uint8_t>((image[i - 4] + image[i]) / 2);
    astcenc_config config;
    astcenc_context* context = nullptr;
    EXPECT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, footprint, footprint, 1, ASTCENC_PRE_FASTEST, 0, &config),
              ASTCENC_SUCCESS);
    // The context is made for one thread, which is why the compress call passes thread index 0.
    EXPECT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
    void* slices[1] = {image.data()};
    astcenc_image input = {static_cast<unsigned>(width), static_cast<unsigned>(height), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // Partial blocks count as whole ones, at 16 bytes per block whatever the footprint: 36x36 with
    // footprint 6 gives 6 * 6 * 16 = 576 bytes.
    std::vector<uint8_t> blocks(static_cast<size_t>((width + footprint - 1) / footprint) *
                                ((height + footprint - 1) / footprint) * 16);
    EXPECT_EQ(astcenc_compress_image(context, &input, &swizzle, blocks.data(), blocks.size(), 0), ASTCENC_SUCCESS);
    astcenc_context_free(context);
    return blocks;
}
} // namespace

TEST_F(TextureDecodeOracle, ETCRandomBlocksMatchExactly)
{
    struct Case
    {
        TextureFormat format;
        GLenum glFormat;
        int blockBytes;
    };
    // ETC_RGB4 is compared with the ETC2 format, so its decoder must also agree on blocks whose
    // bits select the modes added by ETC2.
    const Case cases[] = {
        {kTexFormatETC_RGB4, GL_COMPRESSED_RGB8_ETC2, 8},
        {kTexFormatETC2_RGB, GL_COMPRESSED_RGB8_ETC2, 8},
        {kTexFormatETC2_RGBA1, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 8},
        {kTexFormatETC2_RGBA8, GL_COMPRESSED_RGBA8_ETC2_EAC, 16},
    };
    const int size = 64;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.format));
        const std::vector<uint8_t> blocks = RandomBytes(static_cast<size_t>(size / 4) * (size / 4) * c.blockBytes,
                                                        1234u + c.format);
        std::vector<uint8_t> ours(static_cast<size_t>(size) * size * 4);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, size, size, blocks.data(), blocks.size(), size, size,
                                                  ours.data()));
        const std::vector<uint8_t> mesa = MesaDecode(c.glFormat, size, size, blocks);
        // Reporting stops after 8 differences per case so that a broken decoder does not flood the
        // log. Byte 261 of a 64-wide image is reported as pixel 1,1 channel 1.
        int mismatches = 0;
        for (size_t i = 0; i < ours.size() && mismatches < 8; ++i)
            if (ours[i] != mesa[i])
            {
                ++mismatches;
                ADD_FAILURE() << "pixel " << (i / 4) % size << "," << (i / 4) / size << " channel " << i % 4 << ": "
                              << int(ours[i]) << " vs " << int(mesa[i]);
            }
    }
}

TEST_F(TextureDecodeOracle, ASTCBlocksMatchWithinOne)
{
    struct Case
    {
        TextureFormat format;
        GLenum glFormat;
        int footprint, size;
    };
    // Sizes are multiples of the footprint, so no block is cut at an edge. All four channels are
    // compared even for the RGB format, so the alpha held in its blocks must be decoded too.
    const Case cases[] = {
        {kTexFormatASTC_RGBA_4x4, kASTC4x4, 4, 32},
        {kTexFormatASTC_RGBA_6x6, kASTC6x6, 6, 36},
        {kTexFormatASTC_RGB_12x12, kASTC12x12, 12, 48},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.format));
        const std::vector<uint8_t> blocks = EncodeASTC(c.footprint, c.size, c.size);
        std::vector<uint8_t> ours(static_cast<size_t>(c.size) * c.size * 4);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.size, c.size, blocks.data(), blocks.size(), c.size,
                                                  c.size, ours.data()));
        const std::vector<uint8_t> mesa = MesaDecode(c.glFormat, c.size, c.size, blocks);
        int mismatches = 0;
        // The bytes are promoted to int before subtracting, so 3 - 5 is -2 and counts as a
        // difference of 2.
        for (size_t i = 0; i < ours.size() && mismatches < 8; ++i)
            if (std::abs(ours[i] - mesa[i]) > 1)
            {
                ++mismatches;
                ADD_FAILURE() << "pixel " << (i / 4) % c.size << "," << (i / 4) / c.size << " channel " << i % 4
                              << ": " << int(ours[i]) << " vs " << int(mesa[i]);
            }
    }
}
