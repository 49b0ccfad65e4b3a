// The clear and blit quads on Mesa with the built-in shaders as the data
// tools store them: a clear quad drawn into part of a render texture leaves
// the rest of the target as it was; a blit copies a texture upright or
// flipped.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/Tests/BuiltinShaderGLESTest.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
using ClearQuadGLES = BuiltinShaderGLESTest;
} // namespace

// The colour clear before the quad gives the whole target a known blue, so a pixel the quad should
// not have touched can be told from one it wrote. The checks sit on both sides of the viewport's
// edge.
TEST_F(ClearQuadGLES, TheQuadClearsTheViewportOnly)
{
    Shader* clear = LoadBuiltinShader("Hidden/InternalClear");
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->IsSupported());

    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    RenderTexture* texture = pool.Get(16, 16, kRTDepth24Stencil, 0, 0, kRTReadWriteLinear, 0, 1);
    ASSERT_NE(texture, nullptr);
    // Clears, draws and ActivePixel all work on the active target, so nothing below would mean
    // anything if this failed; hence an assertion rather than an expectation.
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device->Clear(kGfxClearAll, blue, 1.0f, 0);

    // The rectangle is x, y, width, height: columns 0 to 7 over all 16 rows. That makes (7, 15)
    // the last pixel inside and (8, 0) the first one outside.
    device->SetViewport({0, 0, 8, 16});
    DrawClearQuadWithShader(clear, kGfxClearColor | kGfxClearDepth, ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f), nullptr);
    // ActivePixel packs red into the top byte and alpha into the lowest. Green 0.5 is 127.5 of 255
    // and rounds up to 0x80, which gives 0xFF8000FF.
    EXPECT_EQ(ActivePixel(0, 0), 0xFF8000FFu);
    EXPECT_EQ(ActivePixel(7, 15), 0xFF8000FFu);
    EXPECT_EQ(ActivePixel(8, 0), 0x0000FFFFu);
    EXPECT_EQ(ActivePixel(15, 15), 0x0000FFFFu);

    // Pass 0 writes no colour.
    device->SetViewport({8, 0, 8, 16});
    // With no clear flags the green must not show up. Had the quad written colour, (12, 8) in the
    // right half would read 0x00FF00FF instead of the first clear's blue.
    DrawClearQuadWithShader(clear, 0, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(ActivePixel(12, 8), 0x0000FFFFu);

    // The texture stops being the active target before it goes back to the pool.
    RenderTexture::SetActive(nullptr);
    pool.Release(texture);
}

TEST_F(ClearQuadGLES, TheBlitQuadCopiesUprightOrFlipped)
{
    Shader* clear = LoadBuiltinShader("Hidden/InternalClear");
    Shader* blit = LoadBuiltinShader("Hidden/BlitCopy");
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(blit, nullptr);
    ASSERT_TRUE(blit->IsSupported());

    // The source: blue with a red bottom half.
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    RenderTexture* source = pool.Get(16, 16, kRTDepthNone, 0, 0, kRTReadWriteLinear, 0, 1);
    RenderTexture* destination = pool.Get(16, 16, kRTDepthNone, 0, 0, kRTReadWriteLinear, 0, 1);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    ASSERT_TRUE(RenderTexture::SetActive(source));
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device->Clear(kGfxClearColor, blue, 1.0f, 0);
    // Rows 0 to 7 are the bottom half, so the red quad leaves rows 8 to 15 blue. An image that
    // differs from top to bottom is what makes a flip visible.
    device->SetViewport({0, 0, 16, 8});
    DrawClearQuadWithShader(clear, kGfxClearColor, ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f), nullptr);
    // Confirms the source before it is copied, so that a failure further down points at the blit
    // and not at the clear quad.
    ASSERT_EQ(ActivePixel(4, 4), 0xFF0000FFu);

    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetTexture(mainTex, source);
    // The destination is not cleared between the two passes. The flipped pass expects the opposite
    // colour at both pixels, so a second draw that did nothing would fail.
    for (bool flip : {false, true})
    {
        SCOPED_TRACE(flip ? "flipped" : "upright");
        ASSERT_TRUE(RenderTexture::SetActive(destination));
        DrawPassOverTarget(*blit, 0, sheet, flip);
        // Row 2 lies in the bottom half and row 13 in the top half. Upright they read red and
        // blue; flipped they change places.
        EXPECT_EQ(ActivePixel(8, 2), flip ? 0x0000FFFFu : 0xFF0000FFu);
        EXPECT_EQ(ActivePixel(8, 13), flip ? 0xFF0000FFu : 0x0000FFFFu);
    }
    RenderTexture::SetActive(nullptr);
    pool.Release(source);
    pool.Release(destination);
}
