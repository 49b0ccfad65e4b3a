/*
 * Checks the function table that native plugins fetch from the interface registry by GUID. The
 * fixture looks the table up once the device exists, and the tests call its entries and compare
 * each answer with the device's own state. One test goes through the getters inside a frame,
 * before a pass is open; the other ends a pass through the table and follows the encoder and
 * render targets until a clear opens the next one.
 */
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "Runtime/GfxDevice/metal/PluginInterfaceMetal.h"
#include "Runtime/GfxDevice/metal/Tests/MetalDeviceFixture.h"

namespace
{
class MetalPluginInterfaceTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the lookup and the tests rely on its device. A failed
        // assertion here keeps the test body from running with a null table.
        MetalDeviceTest::SetUp();
        table = static_cast<const MetalPluginInterface*>(
            GetPluginInterfaceRegistry()->GetInterface(kMetalPluginInterfaceGUID));
        ASSERT_NE(table, nullptr);
    }

    RuntimeStaticsScope statics;
    const MetalPluginInterface* table = nullptr;
};
} // namespace

TEST_F(MetalPluginInterfaceTest, TheIdentifierFindsTheNineEntriesInOrder)
{
    // Both halves of the GUID count: the right high half with a low half of 0 finds nothing.
    EXPECT_EQ(GetPluginInterfaceRegistry()->GetInterface({kMetalPluginInterfaceGUID.high, 0}), nullptr);
    // Plugins call through this layout, so an added, removed or padded entry stops the build here.
    static_assert(sizeof(MetalPluginInterface) == 9 * sizeof(void*));
    EXPECT_EQ(table->metalBundle(), GetMetalPlatformServices().getMetalBundle());
    EXPECT_NE(table->metalBundle(), nullptr);
    EXPECT_EQ(table->metalDevice(), mtlDevice);
    device->BeginFrame();
    EXPECT_EQ(table->commandBuffer(), device->MetalCurrentCommandBuffer());
    EXPECT_NE(table->commandBuffer(), nullptr);
    // Beginning a frame supplies a command buffer but opens no render pass, hence no encoder yet.
    EXPECT_EQ(table->commandEncoder(), nullptr);

    RenderSurfaceMetal* color = MakeSurface(true, 4);
    RenderSurfaceMetal* depth = MakeSurface(false);
    RenderSurfaceMetal* plain = MakeSurface(true);
    const struct
    {
        RenderSurfaceMetal* surface;
        MTLTexture* resolve;
        MTLTexture* stencil;
    } cases[] = {
        {color, color->secondTexture, nullptr},
        {depth, nullptr, depth->secondTexture}, // a depth surface has no resolve texture
        {plain, nullptr, nullptr},              // a colour surface has no stencil texture
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(table->realSurface(c.surface), c.surface);
        // The count is read before the call, so the check sees just the one reference that the
        // call adds.
        const uint32_t held = MTLObject::retainCount(c.surface->texture);
        EXPECT_EQ(table->surfaceTexture(c.surface), c.surface->texture);
        // Retained and autoreleased: the pool gives the reference back.
        EXPECT_EQ(MTLObject::retainCount(c.surface->texture), held + 1);
        EXPECT_EQ(table->resolveTexture(c.surface), c.resolve);
        EXPECT_EQ(table->stencilTexture(c.surface), c.stencil);
    }
    EXPECT_EQ(table->surfaceTexture(nullptr), nullptr);
    device->PresentFrameNoArgs();
}

TEST_F(MetalPluginInterfaceTest, AfterEndEncodingTheEncoderIsNullUntilTheNextClearAndTheBackBufferIsTheTarget)
{
    RenderSurfaceMetal* color = BeginFrameClearedToRed().color;
    ASSERT_NE(table->commandEncoder(), nullptr);
    EXPECT_EQ(table->commandEncoder(), device->MetalCurrentRenderEncoder());

    table->endEncoding();
    EXPECT_EQ(table->commandEncoder(), nullptr);
    EXPECT_FALSE(device->IsRenderPassOpen());
    // Ending the pass also drops the colour surface as target, so later drawing goes to the back
    // buffer unless targets are set again.
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    EXPECT_EQ(device->GetCurrentRenderTargets().depth, device->GetBackBufferDepthSurface());
    table->endEncoding(); // no pass open: nothing happens
    EXPECT_EQ(table->commandEncoder(), nullptr);

    device->Clear(kGfxClearColor, kRed, 1, 0);
    EXPECT_NE(table->commandEncoder(), nullptr);
    device->PresentFrameNoArgs();
    // The second clear went to the back buffer, so the red found here was stored when the table
    // ended the first pass.
    EXPECT_EQ(Bytes(color->texture, 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}
