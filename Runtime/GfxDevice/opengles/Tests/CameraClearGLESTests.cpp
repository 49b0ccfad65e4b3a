// A camera set up and cleared on Mesa: its solid-colour clear fills its pixel
// rectangle exactly and leaves the rest of its target alone. Without a render
// texture the target is the back buffer, which is the display.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Fixture with a GLES device on the test display and the texture and camera classes registered.
// Tests store the objects they make in camera and target, and TearDown destroys them.
class CameraClearGLES : public testing::Test, protected TestDeviceGLESOwner
{
protected:
    static void SetUpTestSuite() { InstallTestDisplay(); }
    void SetUp() override
    {
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        InitShaderKeywords();
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                               nullptr, &RenderTexture::CleanupClass);
        RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, nullptr, nullptr, nullptr);
        // The callbacks above must be in place first, since this step and the next work through
        // the registered classes.
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        // A fatal failure here skips the test body, but TearDown still runs, with camera and
        // target still null.
        ASSERT_TRUE(MakeTestDevice()) << "no GLES 3 context on the surfaceless display";
        SetGfxDevice(device.get());
    }
    void TearDown() override
    {
        // The target must not be active when it is destroyed. The objects then go while the device
        // and their classes still exist, the camera before the texture it may refer to.
        RenderTexture::SetActive(nullptr);
        for (Object* object : {static_cast<Object*>(camera), static_cast<Object*>(target)})
            if (object != nullptr)
                DestroySingleObject(object);
        SetGfxDevice(nullptr);
        DestroyTestDevice();
        Object::CleanupAllClasses();
        CleanupShaderKeywords();
        CleanupPropertyNameRegistry();
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it outlives the
    // objects made in a test.
    RuntimeForTest runtime;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
};

TEST_F(CameraClearGLES, SolidColorClearFillsExactlyThePixelRectangle)
{
    target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
    target->ResetToDefaults();
    target->SetWidth(32);
    target->SetHeight(16);
    ASSERT_TRUE(target->Create());
    ASSERT_TRUE(RenderTexture::SetActive(target));
    // The whole target starts blue, so a pixel the camera's clear leaves alone reads 0x0000FFFF.
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device->Clear(kGfxClearAll, blue, 1.0f, 0);

    camera = static_cast<Camera*>(Object::Produce(Camera::kClassID));
    camera->ResetToDefaults();
    camera->SetTargetTexture(target);
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f)); // pixels (8, 4, 16, 8)
    camera->SetClearFlags(Camera::kClearSolidColor);
    // In eight bits 0.2, 0.4 and 0.6 become 51, 102 and 153, so a cleared pixel reads 0x336699FF.
    camera->SetBackgroundColor(ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f));
    ShaderPassContext pass(kMemTempAlloc);
    camera->SetupRender(pass, kCameraSetupActivateTarget);
    EXPECT_EQ(camera->GetCurrentTargetTexture(), target);
    const RectInt viewport = device->GetViewport();
    EXPECT_EQ(viewport.x, 8);
    EXPECT_EQ(viewport.y, 4);
    EXPECT_EQ(viewport.width, 16);
    EXPECT_EQ(viewport.height, 8);
    camera->Clear();
    // glClear is bounded by the scissor rectangle and not by the viewport; a scissor test left on
    // would cut later drawing to the camera's rectangle.
    EXPECT_FALSE(device->IsScissorEnabled());

    struct Pixel
    {
        int32_t x, y;
        bool inside;
    };
    // The rectangle covers x 8 to 23 (8 + 16 - 1) and y 4 to 11 (4 + 8 - 1). Its four corners and
    // a middle pixel must change, while neighbours one pixel outside and two corners of the target
    // must not.
    const Pixel pixels[] = {{8, 4, true},    {23, 4, true}, {8, 11, true},  {23, 11, true},
                            {15, 7, true},   {7, 4, false}, {8, 3, false},  {24, 11, false},
                            {23, 12, false}, {0, 0, false}, {31, 15, false}};
    for (const Pixel& p : pixels)
        EXPECT_EQ(ActivePixel(p.x, p.y), p.inside ? 0x336699FFu : 0x0000FFFFu) << p.x << ", " << p.y;
}

// The back buffer is the display framebuffer, of the display's size: a camera
// without a target texture covers the display, a clear there shows on the
// display, and a later pass on the same target (here after the device's state
// was invalidated, as after work outside it) keeps what was drawn, also when
// the frame began with the back buffer's contents not needed.
TEST_F(CameraClearGLES, ClearsOnTheBackBufferReachTheDisplayAndStay)
{
    // Each row's colour differs from the row before, so a clear that failed to arrive would show
    // the old one. The probed pixel (2, 3) also lies inside the 8 by 8 viewport.
    const struct
    {
        RectInt viewport;
        bool invalidate;
        float color[4];
        uint32_t expected;
    } cases[] = {
        {{0, 0, kTestDisplaySize, kTestDisplaySize}, false, {0.0f, 0.0f, 1.0f, 1.0f}, 0x0000FFFFu},
        {{0, 0, kTestDisplaySize, kTestDisplaySize}, false, {1.0f, 0.0f, 0.0f, 1.0f}, 0xFF0000FFu},
        {{0, 0, 8, 8}, true, {0.2f, 0.4f, 0.6f, 1.0f}, 0x336699FFu},
        {{0, 0, kTestDisplaySize, kTestDisplaySize}, true, {0.0f, 1.0f, 0.0f, 1.0f}, 0x00FF00FFu},
    };
    for (RenderSurfaceHandle surface : {device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()})
    {
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->width, kTestDisplaySize);
        EXPECT_EQ(surface->height, kTestDisplaySize);
    }
    camera = static_cast<Camera*>(Object::Produce(Camera::kClassID));
    camera->ResetToDefaults();
    // Without a target texture the camera's pixel rectangle is the whole display.
    camera->SetTargetTexture(nullptr);
    const Rectf pixels = camera->GetPixelRect();
    EXPECT_EQ((std::vector<float>{pixels.x, pixels.y, pixels.width, pixels.height}),
              (std::vector<float>{0, 0, kTestDisplaySize, kTestDisplaySize}));

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        device->BeginFrame();
        ASSERT_TRUE(RenderTexture::SetActive(nullptr));
        EXPECT_NE(device->GetActiveRenderColorSurface(0), nullptr);
        device->SetViewport(c.viewport);
        device->Clear(kGfxClearAll, c.color, 1.0f, 0);
        if (c.invalidate)
            device->InvalidateState();
        // Both reads come after any invalidation and before EndFrame, so they show whether the
        // clear survives the target being taken up again.
        EXPECT_EQ(ReadDisplayPixel(*device, 2, 3), c.expected);
        EXPECT_EQ(ActivePixel(2, 3), c.expected);
        device->EndFrame();
    }
}
} // namespace
