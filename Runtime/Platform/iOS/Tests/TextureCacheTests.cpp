// Pixel buffers and the texture caches of both APIs: what a cache texture
// holds, what a texture rendered into gives its buffer back, the error texts,
// and the Metal display surface's fallback when the cache fails.
#include "Classes/DisplaySurfaceMTL.h"
#include "Classes/TextureCache.h"
#include "Platform/Metal/Metal.h"
#include "Platform/System/CoreVideo.h"
#include "Platform/System/GLESContext.h"
#include "Platform/System/MetalFramework.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/Tests/MetalAppControllerFixture.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
// The lines live for the whole process, so MetalTextureCacheTest::SetUp has to empty them before
// it installs the sink that fills them. Without that, one test's expected log would include the
// lines of the test before it.
std::vector<std::string>& CacheLog()
{
    static std::vector<std::string> lines;
    return lines;
}

// A w x h BGRA buffer whose bytes count up from `first`.
CVPixelBufferRef PatternBuffer(size_t width, size_t height, uint8_t first)
{
    // The caller owns the returned buffer and has to CFRelease it. A failed creation leaves null
    // here, which is passed on.
    CVPixelBufferRef buffer = nullptr;
    CVPixelBufferCreate(nullptr, width, height, kCVPixelFormatType_32BGRA, nullptr, &buffer);
    if (buffer == nullptr)
        return nullptr;
    CVPixelBufferLockBaseAddress(buffer, 0);
    auto* bytes = static_cast<uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
    // Treats the buffer as one packed run, which works because a row is width * 4 bytes with no
    // padding; the first test below checks that. Values wrap at 256. For 4 x 2 and a first byte of
    // 10 the 32 bytes run from 10 to 41.
    for (size_t i = 0; i < width * height * 4; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    CVPixelBufferUnlockBaseAddress(buffer, 0);
    return buffer;
}

// Takes a snapshot under a read-only lock, since the base address is null outside one. The lock
// also matters to the GL test: it is the step that brings rendered pixels back into the buffer, so
// a call here shows what was drawn. The buffer must not be null.
std::vector<uint8_t> BufferBytes(CVPixelBufferRef buffer)
{
    CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
    const auto* bytes = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
    std::vector<uint8_t> copy(bytes, bytes + CVPixelBufferGetBytesPerRow(buffer) * CVPixelBufferGetHeight(buffer));
    CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
    return copy;
}

TEST(PixelBufferTest, OnlyNonEmptyBGRABuffersAreMade)
{
    // One good case, then one changed argument at a time. A width of 2^40 with height 2 needs 2^43
    // bytes, which still fits a 64-bit size_t, so that refusal cannot come from the byte count
    // wrapping round.
    const struct
    {
        size_t width, height;
        uint32_t format;
        CVReturn status;
    } cases[] = {
        {4, 2, kCVPixelFormatType_32BGRA, kCVReturnSuccess},
        {0, 2, kCVPixelFormatType_32BGRA, kCVReturnInvalidSize},
        {4, 0, kCVPixelFormatType_32BGRA, kCVReturnInvalidSize},
        {4, 2, 0x34323076, kCVReturnInvalidPixelFormat},
        {size_t(1) << 40, 2, kCVPixelFormatType_32BGRA, kCVReturnInvalidSize},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Starts as a non-null junk value that is never dereferenced. If a failed creation left
        // the output alone, the null check below would catch it; starting from nullptr would hide
        // that.
        CVPixelBufferRef buffer = reinterpret_cast<CVPixelBufferRef>(&CacheLog);
        EXPECT_EQ(CVPixelBufferCreate(nullptr, c.width, c.height, c.format, nullptr, &buffer), c.status);
        EXPECT_EQ(buffer != nullptr, c.status == kCVReturnSuccess);
        if (buffer == nullptr)
            continue;
        EXPECT_EQ(CVPixelBufferGetBytesPerRow(buffer), c.width * 4);
        // The bytes are there only while locked.
        EXPECT_EQ(CVPixelBufferGetBaseAddress(buffer), nullptr);
        // An unlock has to pair with an earlier lock. With none held it is an error, not a
        // harmless no-op.
        EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), kCVReturnInvalidArgument);
        // A new buffer reads as zeros, so its content is defined before anything is written to it.
        EXPECT_EQ(BufferBytes(buffer), std::vector<uint8_t>(c.width * c.height * 4, 0));
        CFRelease(buffer);
    }
}

// The GL cache on Mesa: a texture holds the buffer's pixels in BGRA order,
// and what is drawn into it reaches the buffer when the buffer is locked.
TEST(PixelBufferTest, GLCacheTexturesHoldTheBuffersPixelsAndGiveRenderingBack)
{
    // Asks Mesa for its software renderer. The last argument of 0 keeps a value already set in the
    // environment, and the call comes before the context is created because the driver is chosen
    // then.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    std::unique_ptr<sys::EAGLContext> context = sys::EAGLContext::Create(3);
    ASSERT_NE(context, nullptr);
    // GL calls act on the thread's current context, so this has to succeed before the functions
    // are loaded and before the cache makes textures.
    ASSERT_TRUE(context->MakeCurrent());
    GLApi gl;
    LoadGLFunctionTable(gl, kGLLevelES30);
    CVOpenGLESTextureCacheRef cache = nullptr;
    ASSERT_EQ(CVOpenGLESTextureCacheCreate(nullptr, nullptr, context.get(), nullptr, &cache), kCVReturnSuccess);
    CVPixelBufferRef buffer = PatternBuffer(4, 2, 10);
    const std::vector<uint8_t> uploaded = BufferBytes(buffer);

    // Wrong plane, size or format are refused.
    const struct
    {
        int32_t width;
        uint32_t format;
        size_t plane;
        CVReturn status;
    } refused[] = {{4, GL_BGRA_EXT, 1, kCVReturnInvalidArgument},
                   {2, GL_BGRA_EXT, 0, kCVReturnInvalidArgument},
                   {4, GL_RGBA, 0, kCVReturnInvalidPixelFormat}};
    CVOpenGLESTextureRef texture = nullptr;
    // Each row differs from the accepted call below in one argument: plane 1 of a buffer that has
    // a single plane, width 2 for an image 4 wide, and RGBA for a BGRA buffer. The texture is
    // created afterwards with the same cache and buffer, so a refusal leaves both usable.
    for (const auto& r : refused)
        EXPECT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(nullptr, cache, buffer, nullptr, GL_TEXTURE_2D, GL_RGBA,
                                                               r.width, 2, r.format, GL_UNSIGNED_BYTE, r.plane,
                                                               &texture),
                  r.status);
    ASSERT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(nullptr, cache, buffer, nullptr, GL_TEXTURE_2D, GL_RGBA, 4,
                                                           2, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, &texture),
              kCVReturnSuccess);
    const GLuint name = CVOpenGLESTextureGetName(texture);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(CVOpenGLESTextureGetTarget(texture), static_cast<uint32_t>(GL_TEXTURE_2D));

    // Read through GL as RGBA: the buffer's blue and red trade places.
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    std::vector<uint8_t> rgba(uploaded.size());
    gl.glReadPixels(0, 0, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The first pixel is stored as 10, 11, 12, 13, meaning blue 10, green 11, red 12 and alpha 13,
    // so GL hands back 12, 11, 10, 13. Pixels are compared at equal offsets: the buffer's first
    // row is GL's y = 0, with no flip.
    for (size_t i = 0; i < rgba.size(); i += 4)
        EXPECT_EQ((std::vector<uint8_t>{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]}),
                  (std::vector<uint8_t>{uploaded[i + 2], uploaded[i + 1], uploaded[i], uploaded[i + 3]}));
    // Locking without rendering gives the same bytes back.
    EXPECT_EQ(BufferBytes(buffer), uploaded);
    // A render target: the clear reaches the buffer, as BGRA.
    gl.glViewport(0, 0, 4, 2);
    gl.glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    // The framebuffer is gone before the buffer is locked, so bringing the pixels back cannot rely
    // on the caller's framebuffer still being bound.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &framebuffer);
    const std::vector<uint8_t> rendered = BufferBytes(buffer);
    // Opaque red in BGRA order: blue 0, green 0, red 255, alpha 255.
    EXPECT_EQ(std::vector<uint8_t>(rendered.begin(), rendered.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));

    CVOpenGLESTextureCacheFlush(cache, 0);
    EXPECT_EQ(sys::CoreVideoFlushCount(cache), 1u);
    // Without Metal selected the Metal getter refuses.
    CaptureAssertionReports();
    // The getter checks the selected API, reports the failed condition by its source text and
    // still returns, with null. Capturing the reports lets the test go on past the assertion; the
    // handler is removed right after.
    EXPECT_EQ(GetMetalTextureFromCVTextureCache(texture), nullptr);
    EXPECT_EQ(AssertionReports(), (std::vector<std::string>{"KavelSelectedRenderingAPI() == apiMetal"}));
    sys::SetAssertionHandler(nullptr);
    CFRelease(texture);
    // The released texture's GL texture serves the next image of its size;
    // two flushes without one let it go.
    using IsTexture = GLboolean (*)(GLuint);
    const auto isTexture = reinterpret_cast<IsTexture>(GetGLProcAddress("glIsTexture"));
    ASSERT_NE(isTexture, nullptr);
    // CFRelease ended the test's hold on the texture, yet the GL name is still alive because the
    // cache keeps it for reuse.
    EXPECT_EQ(isTexture(name), GL_TRUE);
    ASSERT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(nullptr, cache, buffer, nullptr, GL_TEXTURE_2D, GL_RGBA, 4,
                                                           2, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, &texture),
              kCVReturnSuccess);
    EXPECT_EQ(CVOpenGLESTextureGetName(texture), name);
    CFRelease(texture);
    // The texture outlives the first flush after its release and goes at the second. The flush
    // made earlier, while the texture was still held, does not count towards the two.
    CVOpenGLESTextureCacheFlush(cache, 0);
    EXPECT_EQ(isTexture(name), GL_TRUE);
    CVOpenGLESTextureCacheFlush(cache, 0);
    EXPECT_EQ(isTexture(name), GL_FALSE);
    CFRelease(buffer);
    // Released while the context is still current, as GL objects can be deleted only through a
    // current context that owns them.
    CFRelease(cache);
    sys::EAGLContext::ClearCurrent();
}

// Under Metal, through the shell's selection.
class MetalTextureCacheTest : public MetalAppControllerTest
{
protected:
    // The sink goes in after the base set-up, so lines logged while the controller starts stay out
    // of the log the tests compare.
    void SetUp() override
    {
        MetalAppControllerTest::SetUp();
        CacheLog().clear();
        sys::SetSystemLogSink([](const std::string& line) { CacheLog().push_back(line); });
    }
    // Forced failures are process-wide and would spoil later tests. Setting kCVReturnSuccess lifts
    // them, and doing it here also covers a test that an ASSERT ended early.
    void TearDown() override
    {
        sys::SetCoreVideoFailure(sys::CoreVideoCall::kTextureCacheCreate, kCVReturnSuccess);
        sys::SetCoreVideoFailure(sys::CoreVideoCall::kTextureFromImage, kCVReturnSuccess);
        sys::SetSystemLogSink(nullptr);
        MetalAppControllerTest::TearDown();
    }
};

TEST_F(MetalTextureCacheTest, CacheTexturesAreBGRAAndFailuresAreReported)
{
    CVPixelBufferRef forCache = CreatePixelBufferForCache(4, 2);
    ASSERT_NE(forCache, nullptr);
    // With Metal selected, the buffer is asked to suit Metal and to be backed by an IOSurface, and
    // is not marked for GLES.
    const CVPixelBufferAttributes attributes = CVPixelBufferGetAttributes(forCache);
    EXPECT_TRUE(attributes.metalCompatibility && attributes.ioSurfaceBacked);
    EXPECT_FALSE(attributes.openGLESCompatibility);
    CFRelease(forCache);
    // An empty size gives null and adds no line to the log compared at the end.
    EXPECT_EQ(CreatePixelBufferForCache(0, 2), nullptr);

    void* cache = CreateTextureCache();
    ASSERT_NE(cache, nullptr);
    CVPixelBufferRef buffer = PatternBuffer(4, 2, 3);
    void* texture = CreateTextureFromCache(cache, buffer, 4, 2);
    ASSERT_NE(texture, nullptr);
    MTLTexture* metal = GetMetalTextureFromCVTextureCache(texture);
    ASSERT_NE(metal, nullptr);
    EXPECT_EQ(MTLTexture::pixelFormat(metal), static_cast<uint32_t>(MTLPixelFormatBGRA8Unorm));
    // The API-neutral getter returns the Metal texture's pointer as an integer, so both getters
    // name the same object.
    EXPECT_EQ(GetTextureFromCVTextureCache(texture), reinterpret_cast<uintptr_t>(metal));
    // 4 x 2 pixels of 4 bytes make 32, in rows of 16. Metal returns BGRA8 texels in stored order,
    // so they compare with the buffer directly, without the swap the GL read needs.
    std::vector<uint8_t> texels(32);
    MTLTexture::getBytes_bytesPerRow_fromRegion_mipmapLevel(metal, texels.data(), 16, MTLRegion{{0, 0, 0}, {4, 2, 1}},
                                                            0);
    EXPECT_EQ(texels, BufferBytes(buffer));
    // What is written into the texture is what the buffer holds next.
    const uint8_t white[4] = {255, 255, 255, 255};
    // Changes the pixel at (0, 0) alone. Its first byte was 3 from the pattern, so reading 255
    // afterwards proves that the write arrived.
    MTLTexture::replaceRegion_mipmapLevel_withBytes_bytesPerRow(metal, MTLRegion{{0, 0, 0}, {1, 1, 1}}, 0, white, 4);
    EXPECT_EQ(BufferBytes(buffer)[0], 255);
    FlushTextureCache(cache);
    EXPECT_EQ(sys::CoreVideoFlushCount(cache), 1u);
    // The mirror of the Metal getter's check: under Metal the GL getter reports the condition and
    // returns 0.
    EXPECT_EQ(GetGLTextureFromCVTextureCache(texture), 0u);
    EXPECT_EQ(AssertionReports(), (std::vector<std::string>{"KavelSelectedRenderingAPI() != apiMetal"}));

    // A size other than the image's, then failures the platform reports.
    EXPECT_EQ(CreateTextureFromCache(cache, buffer, 2, 2), nullptr);
    sys::SetCoreVideoFailure(sys::CoreVideoCall::kTextureFromImage, kCVReturnAllocationFailed);
    EXPECT_EQ(CreateTextureFromCache(cache, buffer, 4, 2), nullptr);
    sys::SetCoreVideoFailure(sys::CoreVideoCall::kTextureCacheCreate, kCVReturnError);
    EXPECT_EQ(CreateTextureCache(), nullptr);
    // The messages name the CVOpenGLES calls under Metal too. -6661 is the answer to the wrong
    // size, -6662 and -6660 are the two forced failures, in call order.
    EXPECT_EQ(CacheLog(), (std::vector<std::string>{"Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661",
                                                    "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6662",
                                                    "Error at CVOpenGLESTextureCacheCreate: -6660"}));
    CFRelease(texture);
    CFRelease(buffer);
    CFRelease(cache);
}

// A surface that asks for the cache renders into the cache's texture, which
// is BGRA8Unorm even with sRGB; when the cache or its texture fails, into a
// plain texture of the surface's format.
TEST_F(MetalTextureCacheTest, ASurfaceUsesTheCacheTargetOrFallsBackToAPlainTexture)
{
    const struct
    {
        const char* name;
        sys::CoreVideoCall failing;
        CVReturn status;
        bool fromCache;
    } cases[] = {
        {"cache target", sys::CoreVideoCall::kTextureFromImage, kCVReturnSuccess, true},
        {"no cache", sys::CoreVideoCall::kTextureCacheCreate, kCVReturnError, false},
        {"no texture from the cache", sys::CoreVideoCall::kTextureFromImage, kCVReturnError, false},
    };
    // A global shared with other tests, hence saved and restored. It has to be on for a sample
    // count of 2 to give the surface a multisampled target.
    const bool savedMSAA = supportsMSAA;
    supportsMSAA = true;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        sys::SetCoreVideoFailure(c.failing, c.status);
        KavelDisplaySurfaceMTL surface;
        surface.layer = new CAMetalLayer();
        MTLAssign(&surface.device, static_cast<MTLDevice*>(KavelGetMetalDevice()));
        surface.api = kRenderingAPIMetal;
        RenderingSurfaceParams params;
        params.sRGB = 1;
        params.sampleCount = 2;
        params.useTextureCache = 1;
        RecreateSurfaceMTL(surface, params, 8, 4);
        // Lifted as soon as the surface is built, so the failure hits just this call and not the
        // next row.
        sys::SetCoreVideoFailure(c.failing, kCVReturnSuccess);

        ASSERT_NE(surface.targetColorRT, nullptr);
        EXPECT_EQ(MTLObject::label(surface.targetColorRT), "targetColorRT");
        EXPECT_EQ(MTLTexture::width(surface.targetColorRT), 8u);
        // Both failure rows end with no cache texture, whether the cache was missing or only its
        // texture. This pointer therefore tells which kind of target the surface has.
        EXPECT_EQ(surface.cvTextureCacheTexture != nullptr, c.fromCache);
        const uint32_t format = c.fromCache ? MTLPixelFormatBGRA8Unorm : MTLPixelFormatBGRA8Unorm_sRGB;
        EXPECT_EQ(MTLTexture::pixelFormat(surface.targetColorRT), format);
        // The multisampled image resolves into a texture of its own format.
        ASSERT_NE(surface.targetAAColorRT, nullptr);
        EXPECT_EQ(MTLTexture::pixelFormat(surface.targetAAColorRT), format);
        if (c.fromCache)
        {
            // The colour target is the cache's own Metal texture, not a copy, so rendering lands
            // in the pixel buffer.
            EXPECT_EQ(surface.targetColorRT, GetMetalTextureFromCVTextureCache(surface.cvTextureCacheTexture));
            ASSERT_NE(surface.cvPixelBuffer, nullptr);
            EXPECT_EQ(CVPixelBufferGetWidth(static_cast<CVPixelBufferRef>(surface.cvPixelBuffer)), 8u);
        }
        // Tear-down must also clear a partly built state: in the last row the cache can be made
        // and only its texture fails.
        DestroySurfaceMTL(surface);
        EXPECT_EQ(surface.cvTextureCache, nullptr);
        EXPECT_EQ(surface.cvPixelBuffer, nullptr);
    }
    supportsMSAA = savedMSAA;
}
} // namespace
