// The Metal device on the stand-in: creation, frames and present, render
// passes with their load and store actions, clears, viewport and scissor.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/metal/Tests/MetalDeviceFixture.h"

TEST(MetalDeviceCreation, NoMetalDeviceMakesNoGfxDevice)
{
    MetalPlatformServices& services = GetMetalPlatformServices();
    // The services are reached by reference and outlive the test, so they start from default
    // values here. Only the screen size callback is then filled in, and creation has to cope with
    // the rest as they are.
    services = MetalPlatformServices();
    services.getScreenPixelSize = [](uint32_t& width, uint32_t& height)
    {
        width = 640;
        height = 1136;
    };
    LogCapture log;
    EXPECT_EQ(CreateGfxDeviceMetal(), nullptr);
    // The size is logged although creation returns null, so the screen is asked before creation
    // gives up.
    EXPECT_TRUE(log.Contains("Init: screen size 640x1136\n"));
    services = MetalPlatformServices();
}

TEST_F(MetalDeviceTest, TheDeviceStartsAsMetalWithItsDescriptorClassesAndDefaultAttributes)
{
    EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
    EXPECT_TRUE(device->PreparesProgramParameters());
    EXPECT_EQ(device->GetDeviceSetting(), -1);
    EXPECT_EQ(device->GetThirdDeviceValue(), 2);
    EXPECT_EQ(device->GetNativeDevice(), mtlDevice);
    EXPECT_NE(GetMetalDescriptorClasses().textureDescriptor, nullptr);
    EXPECT_NE(GetMetalDescriptorClasses().renderPassStencilAttachmentDescriptor, nullptr);
    float ones[4];
    // The buffer is exactly one attribute of four floats, 4 * 4 = 16 bytes, which is why this copy
    // may read all of it.
    std::memcpy(ones, MTLBuffer::contents(device->GetDefaultAttributeBuffer()), 16);
    EXPECT_EQ(ones[3], 1.0f);
    EXPECT_EQ(MTLBuffer::length(device->GetDefaultAttributeBuffer()), 16u);
    EXPECT_FALSE(device->IsScissorEnabled());
}

TEST_F(MetalDeviceTest, BeginFrameTakesTheDisplaySurfacesOncePerFrameAndPresentCommitsOnce)
{
    // Both are static because the replacement callback has to be a plain function pointer: a
    // lambda that captured locals would not convert to one.
    static int starts = 0;
    static void (*original)() = nullptr;
    MetalPlatformServices& services = GetMetalPlatformServices();
    original = services.startFrameRendering;
    services.startFrameRendering = []
    {
        ++starts;
        original();
    };
    // Statics keep their value if the test runs again in the same process, so the count is set
    // back by hand.
    starts = 0;
    device->BeginFrame();
    device->BeginFrame();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(device->IsInsideFrame());
    EXPECT_NE(device->MetalCurrentCommandBuffer(), nullptr);
    RenderSurfaceMetal* backBuffer = AsMetalSurface(device->GetBackBufferColorSurface());
    EXPECT_EQ(backBuffer->width, kWidth);
    EXPECT_NE(backBuffer->texture, nullptr) << "the drawable's texture";
    EXPECT_EQ(backBuffer->backBuffer, 1);

    // Both numbers are taken before the present, which commits the buffer and moves the frame
    // counter on.
    const int32_t frame = GetMetalFrameCounter();
    const uint64_t committed = MTLDevice::CommittedCount(mtlDevice);
    device->EndFrame();
    EXPECT_FALSE(device->IsInsideFrame());
    device->PresentFrameNoArgs();
    EXPECT_EQ(MTLDevice::CommittedCount(mtlDevice), committed + 1);
    EXPECT_EQ(GetMetalFrameCounter(), frame + 1);
    EXPECT_NE(device->MetalCurrentCommandBuffer(), nullptr) << "the next frame's buffer is begun";
    CompleteAll();
    // The completed frame is the number the counter had before the present, not the counter's
    // value now, which already belongs to the next frame.
    EXPECT_EQ(GetMetalCompletedFrame(), frame);
    device->BeginFrame();
    EXPECT_EQ(starts, 2);
    // The callback belongs to shared state, so the original goes back in before the test ends.
    services.startFrameRendering = original;
}

// The player's cleanup frees what the GPU's completions touch once
// FinishRendering returns: frames committed without waiting are completed
// by then (here nothing else completes them), and a read-back's own wait
// leaves nothing pending.
TEST_F(MetalDeviceTest, FinishRenderingReturnsOnceEveryCommittedFrameCompleted)
{
    device->FinishRendering(); // nothing committed yet
    int32_t lastFrame = 0;
    for (int i = 0; i < 3; ++i)
    {
        device->BeginFrame();
        // Read inside the frame, because PresentFrameNoArgs advances the counter; after the loop
        // this is the number of the third frame.
        lastFrame = GetMetalFrameCounter();
        device->EndFrame();
        device->PresentFrameNoArgs();
    }
    EXPECT_LT(GetMetalCompletedFrame(), lastFrame) << "the stand-in completes only when asked";
    device->FinishRendering();
    EXPECT_EQ(GetMetalCompletedFrame(), lastFrame);
    EXPECT_EQ(MTLDevice::CompletedCount(mtlDevice), MTLDevice::CommittedCount(mtlDevice));
    device->FinishRendering(); // again: nothing left to wait for
    EXPECT_EQ(GetMetalCompletedFrame(), lastFrame);
}

TEST_F(MetalDeviceTest, ClearValuesAndThePoisonPatternReachTheDrawable)
{
    struct Case
    {
        uint32_t flags;
        std::vector<uint8_t> pixel; // RGBA as presented
    };
    // A frame starts with the back buffer's colour load action 1, which does
    // not clear colour: without a colour clear the drawable keeps what the
    // pass did not write, the poison of its previous don't-care use or zero.
    const Case cases[] = {
        {kGfxClearColor | kGfxClearDepth, {255, 0, 128, 255}},
        {kGfxClearColor, {255, 0, 128, 255}},
    };
    for (const Case& c : cases)
    {
        device->BeginFrame();
        device->SetRenderTargets(Targets(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
        // The blue channel shows the rounding to bytes: 0.5 * 255 = 127.5 is presented as 128.
        const float color[4] = {1, 0, 0.5f, 1};
        device->Clear(c.flags, color, 1.0f, 0);
        device->EndFrame();
        device->PresentFrameNoArgs();
        // The list keeps the frames of earlier rounds too, so the newest one is read from its
        // back.
        const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().width, kWidth);
        EXPECT_EQ(std::vector<uint8_t>(frames.back().rgba.begin(), frames.back().rgba.begin() + 4), c.pixel);
    }

    // A drawable whose colour is not cared for shows the poison pattern.
    device->BeginFrame();
    RenderTargetSetup setup = Targets(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    // Load action 2 does not get in with the next SetRenderTargets, since the surfaces are the
    // current ones. It takes effect with the call after it, whose changed cubemap face makes the
    // setup count as new.
    setup.colorLoadAction[0] = 2;
    setup.flags = 1; // differs only beyond the compared bytes: ignored
    device->SetRenderTargets(setup);
    setup.mipLevel = 0;
    setup.cubemapFace = 0; // differs from the current face -1: applied
    device->SetRenderTargets(setup);
    // Opens the pass with no clear and no draw, so the load action alone decides the pixels.
    device->EnsureMetalRenderPass();
    device->PresentFrameNoArgs();
    const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
    EXPECT_EQ(frames.back().rgba[0], kMTLPoisonByte);
}

TEST_F(MetalDeviceTest, SettingTheSameTargetsAgainKeepsThePassAndIgnoresTheNewLoadActions)
{
    // The helper comes back with the pass already open, which is what makes the following
    // SetRenderTargets a repeat.
    const auto [color, depth] = BeginFrameClearedToRed();
    MTLRenderCommandEncoder* encoder = device->MetalCurrentRenderEncoder();
    ASSERT_NE(encoder, nullptr);
    const int32_t changes = device->GetFrameStats().draw.renderTargetChanges;
    RenderTargetSetup again = Targets(color, depth);
    // Had this action been taken over, the colour would be given up and the read-back at the end
    // would not be red.
    again.colorLoadAction[0] = 2;
    // The force flag does not get a repeated setup through either: encoder, change count and
    // stored load action all stay as they were.
    again.flags = kRenderTargetForceSet;
    device->SetRenderTargets(again);
    EXPECT_TRUE(device->IsRenderPassOpen());
    EXPECT_EQ(device->MetalCurrentRenderEncoder(), encoder);
    EXPECT_EQ(device->GetFrameStats().draw.renderTargetChanges, changes);
    EXPECT_EQ(device->GetCurrentRenderTargets().colorLoadAction[0], 0);
    device->PresentFrameNoArgs();
    EXPECT_EQ(Bytes(color->texture, 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

// No row draws anything, so whatever the textures hold afterwards comes from the load, clear and
// store actions alone.
TEST_F(MetalDeviceTest, LoadAndStoreActionsFollowTheClearFlagsAndTheTargetSet)
{
    struct Case
    {
        const char* name;
        uint32_t clearFlags;
        // Load action 0 keeps the old contents and 2 gives them up. Action 1 clears depth, but on
        // colour it behaves like a load: colour is cleared only through kGfxClearColor.
        uint8_t colorLoad, colorDiscard, depthLoad;
        int32_t samples;
        uint8_t expectedColor; // first byte of the colour (or its resolve) texture
        // Compared for exact equality, which works because 0.25 and 0.75 have exact float
        // representations.
        float expectedDepth;
    };
    // Colour starts as 7s, depth as 0.25; the clear colour's red is 1 and the clear depth 0.75.
    const Case cases[] = {
        {"depth-only clear loads colour", kGfxClearDepth, 0, 0, 0, 1, 7, 0.75f},
        {"depth-only clear on a don't-care colour", kGfxClearDepth, 2, 0, 0, 1, kMTLPoisonByte, 0.75f},
        {"colour load action 1 clears depth, not colour", 0, 1, 0, 1, 1, 7, 0.75f},
        {"no flags load both", 0, 0, 0, 0, 1, 7, 0.25f},
        {"a discarded colour is not stored", kGfxClearColor, 0, 1, 0, 1, kMTLPoisonByte, 0.25f},
        {"a multisampled colour is resolved even when discarded", kGfxClearColor, 0, 1, 0, 4, 255, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderSurfaceMetal* color = MakeSurface(true, c.samples);
        RenderSurfaceMetal* depth = MakeSurface(false);
        // A multisampled surface is resolved into its second texture, so that is the one to read.
        MTLTexture* colorResult = c.samples > 1 ? color->secondTexture : color->texture;
        std::vector<uint8_t> sevens(kWidth * kHeight * 4, 7);
        // The multisampled row is not prefilled; it clears colour, so its earlier contents do not
        // matter.
        if (c.samples == 1)
            MTLTexture::replaceRegion_mipmapLevel_withBytes_bytesPerRow(
                color->texture, {{0, 0, 0}, {kWidth, kHeight, 1}}, 0, sevens.data(), kWidth * 4);
        std::vector<float> quarter(kWidth * kHeight, 0.25f);
        // Depth is one 4-byte float per pixel, so a row takes kWidth * 4 bytes, just as in the
        // RGBA texture.
        MTLTexture::replaceRegion_mipmapLevel_withBytes_bytesPerRow(depth->texture, {{0, 0, 0}, {kWidth, kHeight, 1}},
                                                                    0, quarter.data(), kWidth * 4);
        device->BeginFrame();
        RenderTargetSetup setup = Targets(color, depth);
        setup.colorLoadAction[0] = c.colorLoad;
        setup.colorDiscard[0] = c.colorDiscard;
        setup.depthLoadAction = c.depthLoad;
        device->SetRenderTargets(setup);
        const float clearColor[4] = {1, 0, 0, 1};
        // Called even when the flags are 0, because it also supplies the values: in the third row
        // it is the depth load action that clears, and it clears to this 0.75.
        device->Clear(c.clearFlags, clearColor, 0.75f, 0);
        // Store actions apply when a pass ends, so the textures are read only after the frame is
        // presented.
        device->PresentFrameNoArgs();
        EXPECT_EQ(Bytes(colorResult, 1)[0], c.expectedColor);
        float depthValue;
        std::memcpy(&depthValue, Bytes(depth->texture, 4).data(), 4);
        EXPECT_EQ(depthValue, c.expectedDepth);
    }
}

// A clear inside an open pass is drawn as a quad in that pass; the stand-in
// records the draw without rasterising it.
TEST_F(MetalDeviceTest, AClearInsideAnOpenPassIsDrawnWithoutReopeningThePass)
{
    RenderSurfaceMetal* color = MakeSurface(true);
    RenderSurfaceMetal* depth = MakeSurface(false);
    device->BeginFrame();
    device->SetRenderTargets(Targets(color, depth));
    // Each clear has its own colour and depth, so the read-back tells which of them took effect.
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    device->Clear(kGfxClearColor | kGfxClearDepth, red, 0.5f, 0);
    const MTLRenderCommandEncoder* encoder = device->MetalCurrentRenderEncoder();
    // Forgets the draws so far, so that the single record expected below can only be the second
    // clear.
    MTLDevice::ClearDrawRecords(mtlDevice);
    // Green is passed without the colour flag and must not show up: the colour texture stays red.
    device->Clear(kGfxClearDepth, green, 0.125f, 0);
    EXPECT_TRUE(device->IsRenderPassOpen());
    EXPECT_EQ(device->MetalCurrentRenderEncoder(), encoder) << "the pass is not reopened";
    EXPECT_EQ(MTLDevice::DrawRecords(mtlDevice).size(), 1u);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), color) << "the pass stays on the same targets";
    device->PresentFrameNoArgs();
    EXPECT_EQ(Bytes(color->texture, 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    float depthValue;
    // The second clear's 0.125 is not expected here, because its quad is recorded but not
    // rasterised.
    std::memcpy(&depthValue, Bytes(depth->texture, 4).data(), 4);
    EXPECT_EQ(depthValue, 0.5f) << "the first clear opened the pass and cleared by its load action";
}

TEST_F(MetalDeviceTest, EndingAPassRevertsToTheBackBuffer)
{
    RenderSurfaceMetal* color = MakeSurface(true);
    device->BeginFrame();
    device->SetRenderTargets(Targets(color, nullptr));
    device->EnsureMetalRenderPass();
    // Ending the pass also drops the caller's targets and viewport. Code that wants to go on
    // drawing into its own surface has to set it again.
    device->EndMetalRenderPass();
    EXPECT_FALSE(device->IsRenderPassOpen());
    EXPECT_EQ(device->MetalCurrentRenderEncoder(), nullptr);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    EXPECT_EQ(device->GetActiveRenderDepthSurface(), device->GetBackBufferDepthSurface());
    const RectInt viewport = device->GetAppliedViewport();
    EXPECT_EQ(viewport.width, kWidth);
    EXPECT_EQ(viewport.height, kHeight);
}

TEST_F(MetalDeviceTest, BackBufferRectanglesAreAppliedFlippedAndReturnedAsGiven)
{
    device->BeginFrame();
    device->SetRenderTargets(Targets(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->EnsureMetalRenderPass();
    // Bottom-up rectangles become top-down ones with y = target height - y - height. The getter
    // still gives back the caller's rectangle, and only the applied one is flipped.
    device->SetViewport(RectInt{1, 0, 4, 3});
    EXPECT_EQ(device->GetViewport().y, 0);
    EXPECT_EQ(device->GetAppliedViewport().y, 1) << "4 - 0 - 3";
    EXPECT_EQ(device->GetAppliedViewport().height, 3);
    // Here the flip gives 4 - 3 - 4 = -3, so the rectangle spans rows -3 to 1. Cutting it at 0
    // leaves y 0 and a height of 1.
    device->SetScissorRect(RectInt{0, 3, 2, 4});
    EXPECT_EQ(device->GetScissorRect().y, 3);
    EXPECT_EQ(device->GetAppliedScissor().y, 0);
    EXPECT_EQ(device->GetAppliedScissor().height, 1) << "cut at the target's top";
    // Disabling does not leave the last rectangle in force: the applied scissor grows back to the
    // whole target.
    device->DisableScissor();
    EXPECT_FALSE(device->IsScissorEnabled());
    EXPECT_EQ(device->GetAppliedScissor().width, kWidth);
    EXPECT_EQ(device->GetAppliedScissor().height, kHeight);
    device->PresentFrameNoArgs();

    // Off the back buffer, rectangles are applied as given.
    RenderSurfaceMetal* color = MakeSurface(true);
    device->SetRenderTargets(Targets(color, nullptr));
    device->SetViewport(RectInt{1, 0, 4, 3});
    EXPECT_EQ(device->GetAppliedViewport().y, 0);
}
