// A temporary render texture on Mesa: cleared while active, bound again and
// read back in pixels.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// Holds a real ES 3 device together with the object classes and the temporary texture pool, so a
// render texture can be created, cleared and read back as pixels.
class RenderTextureGLES : public testing::Test, protected TestDeviceGLESOwner
{
protected:
    // Replaces the display once for the suite; MakeTestDevice then keeps it for each test.
    static void SetUpTestSuite() { InstallTestDisplay(); }
    void SetUp() override
    {
        // Both classes hand in their callbacks before the passes over all classes run, so that
        // those passes can reach them.
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                               nullptr, &RenderTexture::CleanupClass);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        ASSERT_TRUE(MakeTestDevice()) << "no GLES 3 context on the surfaceless display";
        // The fixture keeps ownership; the global device is a plain pointer, which TearDown clears
        // before the device is destroyed.
        SetGfxDevice(device.get());
        CreateTemporaryRenderTexturePool();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the pool goes while the device is still installed, and the
        // classes are cleaned up last.
        DestroyTemporaryRenderTexturePool();
        SetGfxDevice(nullptr);
        DestroyTestDevice();
        Object::CleanupAllClasses();
    }

    // The active target's pixel (x, y), bottom-up, as 0xRRGGBBAA.
    RuntimeForTest runtime;
};

TEST_F(RenderTextureGLES, AClearedTemporaryTextureReadsBackItsColour)
{
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    RenderTexture* texture = pool.Get(16, 16, kRTDepth24Stencil, 0, 0, kRTReadWriteLinear, 0, 1);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->IsCreated());

    ASSERT_TRUE(RenderTexture::SetActive(texture));
    // Activating the texture also set the viewport to its size.
    EXPECT_EQ(device->GetViewport().width, 16);
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    device->Clear(kGfxClearAll, orange, 1.0f, 0);

    // Another target in between, then the texture bound again.
    RenderTexture* other = pool.Get(8, 8, kRTDepthNone, 0, 0, kRTReadWriteLinear, 0, 1);
    ASSERT_NE(other, nullptr);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    RenderTexture::SetActive(other);
    device->Clear(kGfxClearColor, blue, 1.0f, 0);
    // The last pixel of the 8 x 8 target: red and green 00, blue and alpha FF.
    EXPECT_EQ(ActivePixel(7, 7), 0x0000FFFFu);
    RenderTexture::SetActive(texture);
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    // Opposite corners show that the clear covered the whole texture and that the blue clear did
    // not touch it. Green 0.5 reads back as 80.
    EXPECT_EQ(ActivePixel(0, 0), 0xFF8000FFu);
    EXPECT_EQ(ActivePixel(15, 15), 0xFF8000FFu);
    pool.Release(other);

    RenderTexture::SetActive(nullptr);
    pool.Release(texture);
    // A request with the same description gets the released texture back instead of a new one.
    EXPECT_EQ(pool.Get(16, 16, kRTDepth24Stencil, 0, 0, kRTReadWriteLinear, 0, 1), texture);
}
} // namespace
