#include "Runtime/Textures/Texture/RenderTargetBinding.h"
#include "Runtime/Textures/Texture/Tests/RenderTextureTestSupport.h"

#include <string>

namespace
{
using RenderTargetBindingTest = RenderTextureFixture<>;

TEST_F(RenderTargetBindingTest, ArgumentsAreCheckedInOrder)
{
    RenderTexture& texture = Make();
    const RenderBufferRef rtColor = GetRenderTextureColorBuffer(&texture);
    const RenderBufferRef rtDepth = GetRenderTextureDepthBuffer(&texture);
    const RenderBufferRef screenColor{0, device.GetBackBufferColorSurface()};
    const RenderBufferRef screenDepth{0, device.GetBackBufferDepthSurface()};
    const RenderBufferRef bad{0, nullptr};
    struct Case
    {
        std::vector<RenderBufferRef> colors;
        const RenderBufferRef* depth;
        const char* message; // null: accepted
    };
    const Case cases[] = {
        {{}, &rtDepth, "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array."},
        {{rtColor}, nullptr, "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {{bad}, &bad, "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {{rtColor, bad}, &rtDepth, "Graphics.SetRenderTarget called with bad color RenderBuffer."},
        {{rtColor, screenColor},
         &rtDepth,
         "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and from-Screen "
         "RenderBuffers."},
        {{screenColor},
         &rtDepth,
         "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from "
         "RenderTexture"},
        {{rtColor},
         &screenDepth,
         "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from "
         "RenderTexture"},
        {{rtColor, rtColor}, &rtDepth, nullptr},
        {{screenColor}, &screenDepth, nullptr},
    };
    for (const Case& c : cases)
    {
        const char* message = CheckSetRenderTargetArguments(int32_t(c.colors.size()),
                                                            c.colors.empty() ? nullptr : c.colors.data(), c.depth);
        EXPECT_EQ(std::string(message != nullptr ? message : ""), std::string(c.message != nullptr ? c.message : ""));
    }
    EXPECT_TRUE(device.setups.empty());
}

TEST_F(RenderTargetBindingTest, PendingActionsApplyToOneBinding)
{
    RenderTexture& texture = Make();
    const RenderBufferRef color = GetRenderTextureColorBuffer(&texture);
    const RenderBufferRef depth = GetRenderTextureDepthBuffer(&texture);
    color.surface->discardAfterUse = 1;
    depth.surface->loadAction = 2;
    SetRenderTargetsFromScript(1, &color, depth, 0, -1, 0);
    ASSERT_EQ(device.setups.size(), 1u);
    EXPECT_EQ(device.setups[0].color[0], color.surface);
    EXPECT_EQ(device.setups[0].colorDiscard[0], 1);
    EXPECT_EQ(device.setups[0].depthLoadAction, 2);
    EXPECT_EQ(color.surface->discardAfterUse, 0);
    EXPECT_EQ(depth.surface->loadAction, 0);
    EXPECT_EQ(RenderTexture::GetActive(), &texture);

    SetRenderTargetsFromScript(1, &color, depth, 0, -1, 0);
    EXPECT_EQ(device.setups.back().colorDiscard[0], 0);
    EXPECT_EQ(device.setups.back().depthLoadAction, 0);
}

TEST_F(RenderTargetBindingTest, TheScreenIsBoundWithoutALiveRenderTexture)
{
    RenderTexture& texture = Make();
    RenderTexture& second = Make();
    const RenderBufferRef colors[2] = {GetRenderTextureColorBuffer(&texture), GetRenderTextureColorBuffer(&second)};
    const RenderBufferRef depth = GetRenderTextureDepthBuffer(&texture);
    SetRenderTargetsFromScript(2, colors, depth, 3, 2, 1);
    EXPECT_EQ(device.setups.back().colorCount, 2);
    EXPECT_EQ(device.setups.back().color[1], colors[1].surface);
    EXPECT_EQ(device.setups.back().cubemapFace, 2);
    EXPECT_EQ(device.setups.back().depthSlice, 1);
    EXPECT_EQ(device.setups.back().mipLevel, 0); // no mips to bind

    const RenderBufferRef screen[1] = {{0, device.GetBackBufferColorSurface()}};
    SetRenderTargetsFromScript(1, screen, {0, device.GetBackBufferDepthSurface()}, 0, -1, 0);
    EXPECT_EQ(device.setups.back().color[0], device.GetBackBufferColorSurface());
    EXPECT_EQ(device.setups.back().colorCount, 1);

    GetGraphicsCaps().hasRenderTextures = false;
    SetRenderTargetsFromScript(1, colors, depth, 0, -1, 0);
    EXPECT_EQ(device.setups.back().color[0], device.GetBackBufferColorSurface());
}
} // namespace
