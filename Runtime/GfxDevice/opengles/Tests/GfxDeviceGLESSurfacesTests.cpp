// The GL device's render surfaces on Mesa: storage and shared textures,
// grabs into render textures and readback into CPU images, checked in pixels.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureEntriesGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t kRTFormatRGBA8 = 0, kRTFormatRGBAHalf = 2, kRTFormatRGB565 = 4, kRTFormatR8 = 16;
constexpr int32_t kSize = 8;
const float kColor[4] = {1.0f, 0.5f, 0.0f, 1.0f};

class GLESSurfaces : public testing::Test, protected TestDeviceGLESOwner
{
protected:
    static void SetUpTestSuite() { InstallTestDisplay(); }
    void SetUp() override { ASSERT_TRUE(MakeTestDevice()) << "no GLES 3 context on the surfaceless display"; }
    void TearDown() override
    {
        for (RenderSurfaceHandle& surface : m_Surfaces)
            device->DestroyRenderSurface(surface);
        DestroyTestDevice();
    }

    // A texture-backed surface, or a renderbuffer one when withTexture is false.
    RenderSurfaceGLES* MakeColor(int32_t format, bool withTexture = true, int32_t samples = 1, int32_t size = kSize)
    {
        const TextureID texture = withTexture ? device->CreateTextureID() : 0;
        RenderSurfaceHandle surface =
            device->CreateRenderColorSurface(texture, size, size, 1, samples, kTexDim2D, format, 0);
        m_Surfaces.push_back(surface);
        return static_cast<RenderSurfaceGLES*>(surface);
    }

    void RenderInto(RenderSurfaceHandle surface, const float color[4])
    {
        RenderTargetSetup setup;
        setup.color[0] = surface;
        setup.colorCount = 1;
        device->SetRenderTargets(setup);
        device->SetViewport(RectInt{0, 0, surface->width, surface->height});
        device->Clear(1, color, 1.0f, 0);
    }

    // A texture's level-0 pixel through a framebuffer of its own, as 0xRRGGBBAA;
    // 0 when the name is no complete colour attachment (a deleted texture).
    uint32_t TexturePixel(uint32_t name, int32_t x, int32_t y)
    {
        GLApi& api = device->GetApi();
        device->GetFramebuffers().PrepareRenderPass();
        GLuint framebuffer = 0;
        api.glGenFramebuffers(1, &framebuffer);
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        uint8_t rgba[4] = {};
        const bool complete = api.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete)
            api.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        while (api.glGetError() != GL_NO_ERROR)
        {
        }
        api.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, api.GetFramebufferBinding(0));
        api.glBindFramebuffer(GL_READ_FRAMEBUFFER, api.GetFramebufferBinding(1));
        api.glDeleteFramebuffers(1, &framebuffer);
        if (!complete)
            return 0;
        return (uint32_t(rgba[0]) << 24) | (uint32_t(rgba[1]) << 16) | (uint32_t(rgba[2]) << 8) | rgba[3];
    }

    uint32_t SurfacePixel(const RenderSurfaceGLES* surface, int32_t x, int32_t y)
    {
        return TexturePixel(device->GetTextureName(surface->textureID), x, y);
    }

    LogCapture log;
    std::vector<RenderSurfaceHandle> m_Surfaces;
};

TEST_F(GLESSurfaces, StorageIsATextureOrARenderbufferOfTheSurfaceSize)
{
    RenderSurfaceGLES* textured = MakeColor(kRTFormatRGBA8);
    const GLTextureEntry* entry = FindGLTextureEntry(textured->textureID);
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->name, 0u);
    EXPECT_EQ(entry->format, 3u);
    EXPECT_EQ(entry->internalFormat, static_cast<uint32_t>(GL_RGBA8));
    EXPECT_EQ(entry->width, kSize);
    EXPECT_EQ(entry->mipCount, 1);
    EXPECT_EQ(textured->renderbuffer, 0u);
    ASSERT_NE(textured->refCount, nullptr);
    EXPECT_EQ(*textured->refCount, 1);

    RenderSurfaceGLES* renderbuffer = MakeColor(kRTFormatRGBA8, false);
    EXPECT_NE(renderbuffer->renderbuffer, 0u);
    EXPECT_EQ(renderbuffer->flags & kSurfaceNoPlatformObject, 0u);

    RenderInto(textured, kColor);
    EXPECT_EQ(SurfacePixel(textured, 3, 3), 0xFF8000FFu); // llvmpipe turns 0.5 into 128
}

TEST_F(GLESSurfaces, ReleasingAnAliasKeepsTheTextureUntilTheLastUserGoes)
{
    RenderSurfaceGLES* surface = MakeColor(kRTFormatRGBA8);
    RenderInto(surface, kColor);
    const uint32_t name = device->GetTextureName(surface->textureID);

    // The alias is a second surface record sharing the first one's storage.
    RenderSurfaceHandle alias = device->AllocRenderSurface(true);
    device->CopyRenderSurfaceDescription(alias, surface);
    alias->textureID = device->CreateTextureID();
    device->AliasRenderSurfacePlatform(surface, alias->textureID);
    EXPECT_EQ(*surface->refCount, 2);
    EXPECT_EQ(device->GetTextureName(alias->textureID), name);

    RenderSurfaceHandle first = m_Surfaces.back();
    m_Surfaces.pop_back();
    device->DestroyRenderSurface(first);
    EXPECT_EQ(TexturePixel(name, 0, 0), 0xFF8000FFu) << "the alias still holds the texture";

    device->DestroyRenderSurface(alias);
    EXPECT_EQ(TexturePixel(name, 0, 0), 0u) << "the last user deletes the texture";
}

TEST_F(GLESSurfaces, ReadbackConvertsIntoTheImageFormatAtTheDestinationCorner)
{
    RenderSurfaceGLES* surface = MakeColor(kRTFormatRGBA8);
    const float half[4] = {0.0f, 1.0f, 0.0f, 0.5f};
    RenderInto(surface, half);

    Image rgba(kSize, kSize, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(rgba, 0, 0, kSize, kSize, 0, 0));
    const uint8_t* pixel = rgba.GetRowPtr(kSize - 1) + 4 * (kSize - 1);
    EXPECT_EQ((uint32_t(pixel[0]) << 24) | (pixel[1] << 16) | (pixel[2] << 8) | pixel[3], 0x00FF0080u);

    // Mesa's read format is GL_RGBA: alpha reaches the image through an RGBA32 buffer.
    Image alpha(4, 4, kTexFormatAlpha8);
    std::memset(alpha.GetImageData(), 7, 16);
    ASSERT_TRUE(device->ReadbackImage(alpha, 0, 0, 2, 2, 1, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(alpha.GetRowPtr(y)[x], (x >= 1 && x < 3 && y >= 2) ? 0x80 : 7) << x << ", " << y;
}

TEST_F(GLESSurfaces, ReadbackOutsideTheImageOrOfAnUnknownFormatReadsNothing)
{
    RenderSurfaceGLES* surface = MakeColor(kRTFormatRGBA8);
    RenderInto(surface, kColor);
    struct Case
    {
        TextureFormat format;
        int32_t width, height, destX, destY;
    } cases[] = {
        {kTexFormatRGBA32, 4, 4, 1, 0},  {kTexFormatRGBA32, 4, 4, 0, 1},   {kTexFormatRGBA32, 4, 4, -1, 0},
        {kTexFormatRGBA32, 5, 1, 0, 0},  {kTexFormatRGBA32, 0, 1, 0, 0},   {kTexFormatRGBA32, 2, 2, 3, 3},
        {kTexFormatRGBA32, 1, 1, 0, -1}, {kTexFormatRGBA4444, 1, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        Image image(4, 4, c.format);
        if (image.GetImageData() == nullptr)
            continue;
        const int bytes = image.GetRowBytes() * 4;
        std::memset(image.GetImageData(), 7, bytes);
        EXPECT_FALSE(device->ReadbackImage(image, 0, 0, c.width, c.height, c.destX, c.destY))
            << c.width << "x" << c.height << " at " << c.destX << ", " << c.destY;
        for (int i = 0; i < bytes; ++i)
            ASSERT_EQ(image.GetImageData()[i], 7) << "byte " << i;
    }
}

TEST_F(GLESSurfaces, GrabCopiesTheRegionByTheFormatsOfSourceAndTarget)
{
    // An R8 target from an RGBA8 renderbuffer: a plain texture copy of the red channel.
    RenderSurfaceGLES* source = MakeColor(kRTFormatRGBA8, false);
    RenderSurfaceGLES* red = MakeColor(kRTFormatR8, true, 1, 4);
    RenderSurfaceGLES* rgba = MakeColor(kRTFormatRGBA8, true, 1, 4);
    RenderInto(source, kColor);
    device->GrabIntoRenderTexture(red, nullptr, 2, 2, 4, 4);
    EXPECT_EQ(SurfacePixel(red, 0, 0), 0xFF0000FFu);

    // An RGBA8 target from an RGB565 renderbuffer: blitted, or read and uploaded without blits.
    RenderSurfaceGLES* rgb565 = MakeColor(kRTFormatRGB565, false);
    const float white[4] = {1, 1, 1, 1};
    for (bool blits : {true, false})
    {
        GetGLCaps().hasFramebufferBlit = blits;
        RenderInto(rgba, kColor);
        RenderInto(rgb565, white);
        device->GrabIntoRenderTexture(rgba, nullptr, 0, 0, 4, 4);
        EXPECT_EQ(SurfacePixel(rgba, 3, 3), 0xFFFFFFFFu) << "blits " << blits;
    }

    // Without blits nothing reaches a half-float target: an error, and nothing is copied.
    RenderSurfaceGLES* halfTarget = MakeColor(kRTFormatRGBAHalf, true, 1, 4);
    RenderInto(halfTarget, kColor);
    RenderInto(source, white);
    device->GrabIntoRenderTexture(halfTarget, nullptr, 0, 0, 4, 4);
    EXPECT_TRUE(log.Contains("Unsupported render texture format :21"));
}

TEST_F(GLESSurfaces, GrabOfAWholeMultisampledSourceResolvesIntoTheTarget)
{
    if (!GetGraphicsCaps().hasMultisampledRenderTextures || GetGLCaps().maxSamples < 4)
        GTEST_SKIP() << "no multisampling on this driver";
    RenderSurfaceGLES* source = MakeColor(kRTFormatRGBA8, false, 4);
    RenderSurfaceGLES* target = MakeColor(kRTFormatRGBA8);
    ASSERT_EQ(source->samples, 4);
    RenderInto(source, kColor);
    device->GrabIntoRenderTexture(target, nullptr, 0, 0, kSize, kSize);
    EXPECT_EQ(SurfacePixel(target, kSize - 1, 0), 0xFF8000FFu);

    // A part of it goes through a single-sampled copy first.
    RenderSurfaceGLES* small = MakeColor(kRTFormatRGBA8, true, 1, 4);
    const float blue[4] = {0, 0, 1, 1};
    RenderInto(source, blue);
    device->GrabIntoRenderTexture(small, nullptr, 4, 4, 4, 4);
    EXPECT_EQ(SurfacePixel(small, 3, 3), 0x0000FFFFu);
}
TEST_F(GLESSurfaces, ResolveNeedsColourSurfacesWithStorageAndLeavesTheTargetOtherwise)
{
    RenderSurfaceGLES* source = MakeColor(kRTFormatRGBA8, false);
    RenderSurfaceGLES* target = MakeColor(kRTFormatRGBA8);
    RenderSurfaceGLES* noTexture = MakeColor(kRTFormatRGBA8, false);
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, kSize, kSize, 1, kTexDim2D, 2, 0);
    m_Surfaces.push_back(depth);
    const float blue[4] = {0, 0, 1, 1};
    RenderInto(target, blue);
    RenderInto(source, kColor);
    struct Case
    {
        RenderSurfaceHandle from, to;
        const char* warning;
    } cases[] = {
        {depth, target, "RenderTexture: Resolving non-color surfaces."},
        {source, depth, "RenderTexture: Resolving non-color surfaces."},
        {source, noTexture, "RenderTexture: Resolving NULL buffers."},
        {target, target, "RenderTexture: Resolving NULL buffers."},
    };
    for (const Case& c : cases)
    {
        log.clear();
        device->ResolveColorSurface(c.from, c.to);
        EXPECT_TRUE(log.Contains(c.warning)) << c.warning;
    }
    EXPECT_EQ(SurfacePixel(target, 0, 0), 0x0000FFFFu);

    if (GetGraphicsCaps().hasMultisampledRenderTextures && !GetGraphicsCaps().hasAutoResolvingMultisample)
    {
        log.clear();
        device->ResolveColorSurface(source, target);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(SurfacePixel(target, 0, 0), 0xFF8000FFu);
    }
}
TEST_F(GLESSurfaces, DepthStorageComparesForShadowMapsAndSplitsStencilWithoutPackedFormats)
{
    constexpr uint32_t kShadowMap = 0x8;
    RenderSurfaceHandle shadow =
        device->CreateRenderDepthSurface(device->CreateTextureID(), kSize, kSize, 1, kTexDim2D, 1, kShadowMap);
    m_Surfaces.push_back(shadow);
    GLApi& api = device->GetApi();
    api.glBindTexture(GL_TEXTURE_2D, device->GetTextureName(shadow->textureID));
    GLint compareMode = 0, compareFunc = 0;
    api.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compareMode);
    api.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, &compareFunc);
    EXPECT_EQ(compareMode, GL_COMPARE_REF_TO_TEXTURE);
    EXPECT_EQ(compareFunc, GL_LEQUAL);

    // Copying the active depth into the texture raises no GL error.
    RenderSurfaceGLES* color = MakeColor(kRTFormatRGBA8);
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, kSize, kSize, 1, kTexDim2D, 1, 0);
    m_Surfaces.push_back(depth);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    device->Clear(3, kColor, 0.25f, 0);
    while (api.glGetError() != GL_NO_ERROR)
    {
    }
    device->ResolveDepthIntoTexture(color, shadow);
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const bool savedDepthCubemaps = GetGraphicsCaps().hasDepthCubemaps;
    GetGraphicsCaps().hasDepthCubemaps = true;
    for (bool packed : {true, false})
    {
        GetGLCaps().hasPackedDepthStencil = packed;
        auto* stencilled =
            static_cast<RenderSurfaceGLES*>(device->CreateRenderDepthSurface(0, kSize, kSize, 1, kTexDim2D, 2, 0));
        m_Surfaces.push_back(stencilled);
        EXPECT_NE(stencilled->renderbuffer, 0u);
        EXPECT_EQ(stencilled->stencilRenderbuffer != 0, !packed) << "packed " << packed;
    }
    GetGraphicsCaps().hasDepthCubemaps = savedDepthCubemaps;
}
} // namespace

TEST_F(GLESSurfaces, TheBackBufferKeepsWhatTheFrameDrewAcrossAPassIntoATexture)
{
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    RenderSurfaceGLES* target = MakeColor(kRTFormatRGBA8);
    for (bool viaRecords : {false, true})
    {
        SCOPED_TRACE(viaRecords ? "display named by its records" : "display from the frame start");
        device->BeginFrame();
        RenderTargetSetup setup;
        setup.color[0] = device->GetBackBufferColorSurface();
        setup.depth = device->GetBackBufferDepthSurface();
        setup.colorCount = 1;
        if (viaRecords)
            device->SetRenderTargets(setup);
        device->SetViewport(RectInt{0, 0, kTestDisplaySize, kTestDisplaySize});
        device->Clear(kGfxClearAll, green, 1.0f, 0);
        RenderInto(target, kColor);
        device->SetRenderTargets(setup);
        EXPECT_EQ(ActivePixel(kTestDisplaySize - 1, 0), 0x00FF00FFu);
        EXPECT_EQ(ReadDisplayPixel(*device, 0, kTestDisplaySize - 1), 0x00FF00FFu);
        EXPECT_EQ(SurfacePixel(target, 1, 1), 0xFF8000FFu);
        device->EndFrame();
    }
}
