/*
 * Builds a small UI scene, draws one frame of it on the GL device and returns the pixels, so that
 * tests can compare them with goldens. SetUp prepares the screen, the device, the UI shader, one
 * material and two textures. A test then calls MakeScene and RenderFrame, which lays out and
 * batches the canvases, renders the camera into a texture, draws the overlays over it and reads
 * the result back. The device is either owned directly or reached through the threaded client.
 * That choice is read in SetUp, and TearDown follows the m_Client it left.
 */
#pragma once

// Canvases drawn on the GL device (Mesa) with the built-in UI shader, in a
// 128 x 128 frame: the fixture of the GL drawing tests, directly or behind
// the threaded client. Test code only.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/MeshRenderingClasses.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Tests/CanvasDrawingTestSupport.h"
#include "Runtime/UI/Tests/UITestSupport.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ui_test
{
using UI::Canvas;
using UI::CanvasRenderer;

// Tied to the 1/64 scale and the orthographic size of 1 below: 128 canvas units / 64 = 2 world
// units, the camera's full view height. Changing this number alone breaks the match of one canvas
// unit to one pixel.
constexpr int32_t kCanvasFrameSize = 128;

// The using-declarations make the owner's members public, so the fixture can hold a device as a
// member and call them instead of deriving from the owner.
struct CanvasGLESDevice : TestDeviceGLESOwner
{
    using TestDeviceGLESOwner::DestroyTestDevice;
    using TestDeviceGLESOwner::device;
    using TestDeviceGLESOwner::MakeTestDevice;
};

class CanvasFrameScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return kCanvasFrameSize; }
    int32_t GetHeight() const override { return kCanvasFrameSize; }
};

inline Shader* LoadBuiltinUIShader()
{
    return ProduceBuiltinShader("UI-Default");
}

class CanvasDrawingGLES : public UITest
{
protected:
    static void SetUpTestSuite()
    {
        // The last argument 0 keeps a value already set in the environment. The variable turns off
        // Mesa's software rasterizer threads and is set before the display is installed, so the
        // driver finds it when it starts.
        setenv("LP_NUM_THREADS", "0", 0);
        InstallTestDisplay();
    }
    void RegisterMoreClasses() override
    {
        RegisterMeshRenderingClasses();
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        SetScreenManagerFactory([]() -> ScreenManager* { return new CanvasFrameScreen; });
        InitScreenManager();
        UITest::SetUp();
        SetManagerInContext(ManagerContext::kTagManager, Object::Produce(TagManager::kClassID));
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce(TimeManager::kClassID));
        programBlocks.Select();
        InstallShaderTextBuilder();
        if (m_BehindRenderThread)
        {
            // The same device behind the threaded client and its render thread.
            InstallTestDisplay(false);
            // Both globals are copied before they are changed for the client, and TearDown puts
            // the copies back once the client is deleted.
            m_SavedGLCaps = GetGLCaps();
            m_SavedSlots = GetGfxDeviceCreationSlots();
            // The client creates its device through this slot, so the slot has to be replaced
            // before the client is made.
            GetGfxDeviceCreationSlots().createGLESDevice = &CreateTestDeviceGLESForClient;
            m_Client = CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxCreateThreaded);
            ASSERT_NE(m_Client, nullptr) << "no GLES 3 context on the surfaceless display";
            SetGfxDevice(m_Client);
        }
        else
        {
            ASSERT_TRUE(gles.MakeTestDevice()) << "no GLES 3 context on the surfaceless display";
            SetGfxDevice(gles.device.get());
        }
        SetGfxContextLevel(kGLLevelES30);
        CreateSharedPassContext();
        InitializeRenderManager();
        RenderLoopFunctions functions;
        functions.runForwardShaderRenderLoop = &RunForwardShaderRenderLoop;
        SetRenderLoopFunctions(&functions);
        ResolveStaticVertexFormats();
        // The programs are made with the device borrowed from the render
        // thread: made there, their parameter lists would come back in the
        // render thread's temporary memory.
        if (m_Client != nullptr)
            m_Client->AcquireThreadOwnership();
        m_Shader = LoadBuiltinUIShader();
        if (m_Client != nullptr)
            m_Client->ReleaseThreadOwnership();
        // A failed assertion ends SetUp early. Googletest then skips the test body but still runs
        // TearDown, which therefore has to cope with members that are still null.
        ASSERT_TRUE(m_Shader->IsSupported());
        m_Material = Material::CreateMaterial(m_Shader, 0);
        m_White = MakeTexture(2, [](int, int) { return ColorRGBA32(255, 255, 255, 255); });
        // 4 x 4 texels, each its own colour.
        m_Pattern = MakeTexture(4, [](int x, int y)
                                { return ColorRGBA32(uint8_t(x * 64 + 32), uint8_t(y * 64 + 32), 160, 255); });
    }
    // Takes things down from the users to what they use: the active target, the render manager,
    // the scene objects, the pass context, then the device.
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        // Waits for the render thread to work off its queue, so it is not still drawing with
        // objects destroyed below.
        if (m_Client != nullptr)
            m_Client->FinishRendering();
        SetRenderLoopFunctions(nullptr);
        CleanupRenderManager();
        UITest::TearDown();
        DestroySharedPassContext();
        SetShaderTextBuilder(nullptr);
        programBlocks.Restore();
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        // Cleared before the device is deleted, so the global pointer does not outlive it.
        SetGfxDevice(nullptr);
        SetGfxContextLevel(kGLLevelNone);
        if (m_Client != nullptr)
        {
            KavelDelete(m_Client, kMemGfxDevice);
            m_Client = nullptr;
            SetGfxThreadingMode(kGfxThreadingModeNone);
            GetGfxDeviceCreationSlots() = m_SavedSlots;
            GetGLCaps() = m_SavedGLCaps;
        }
        else
            gles.DestroyTestDevice();
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
    }

    // Calls texel(x, y) row by row with x running fastest. In the 4 x 4 pattern texel (3, 0) gets
    // red 3 * 64 + 32 = 224 and green 32, so the largest value still fits a byte.
    template <class Texel> Texture2D* MakeTexture(int size, Texel texel)
    {
        auto* texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
        texture->ResetToDefaults();
        EXPECT_TRUE(texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1, -1, 0));
        std::vector<ColorRGBA32> texels;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                texels.push_back(texel(x, y));
        EXPECT_TRUE(texture->SetPixels32(0, texels.data(), size * size));
        // Nearest filtering and clamping keep neighbouring or opposite texels from blending into
        // the result.
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        texture->Apply(false, false);
        return texture;
    }

    // The scene below a canvas of the given mode; canvas units are pixels
    // of the 128 x 128 frame around the canvas's centre.
    Canvas& MakeScene(int32_t renderMode)
    {
        // Made inactive, so that the canvas already has its render mode when it is activated.
        GameObject* root = MakeObject("canvas", {Canvas::kClassID}, false);
        Canvas& canvas = Get<Canvas>(root);
        canvas.SetRenderModeInternal(renderMode);
        root->Activate();
        if (renderMode == UI::kWorldSpace)
        {
            Rect(root).SetSizeDelta(Vector2f(128, 128));
            // One canvas unit becomes 1/64 world unit, the size of one pixel in RenderFrame's
            // camera. An overlay canvas skips this step.
            root->QueryTransform()->SetLocalScale(Vector3f(1.0f / 64, 1.0f / 64, 1.0f / 64));
        }
        for (const SceneQuad& quad : CanvasDrawingSceneQuads())
        {
            GameObject* child = MakeChild(quad.name, root, {CanvasRenderer::kClassID});
            CanvasRenderer& renderer = Get<CanvasRenderer>(child);
            renderer.SetMesh(MakeQuadMesh(quad.rect));
            renderer.SetMaterialCount(1);
            renderer.SetMaterial(m_Material, 0);
            renderer.SetTexture(quad.textured ? m_Pattern : m_White);
            renderer.SetColor(quad.color);
        }
        return canvas;
    }

    // One frame: the canvases built, then a camera clearing to opaque black
    // and drawing what it was handed, then the overlays.
    gfxtest::RGBAImage RenderFrame()
    {
        UI::CanvasManager& manager = *UI::GetCanvasManagerPtr();
        manager.UpdateCanvasRectTransforms(true);
        manager.WillRenderCanvases();
        // The camera and its target are made on the first call and reused, so a second frame of
        // the same test draws into the same texture.
        if (m_Camera == nullptr)
        {
            GameObject* eye = MakeObject("camera", {Camera::kClassID}, true, Transform::kClassID);
            eye->QueryTransform()->SetPosition(Vector3f(0, 0, -5));
            m_Camera = &Get<Camera>(eye);
            m_Camera->SetOrthographic(true);
            // This is half the view height: y runs from -1 to 1, 2 world units over 128 pixels.
            m_Camera->SetOrthographicSize(1.0f);
            m_Camera->SetClearFlags(Camera::kClearSolidColor);
            m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
            m_Target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
            m_Target->ResetToDefaults();
            m_Target->SetWidth(kCanvasFrameSize);
            m_Target->SetHeight(kCanvasFrameSize);
            EXPECT_TRUE(m_Target->Create());
            // The render thread reads the new surfaces' records while it makes
            // them, and the camera writes their actions: let it finish first.
            if (m_Client != nullptr)
                m_Client->FinishRendering();
            m_Camera->SetTargetTexture(m_Target);
        }
        m_Camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
        // The overlays are drawn into the active target and ReadFrame reads from it, so the target
        // is made active again after the camera has rendered.
        EXPECT_TRUE(RenderTexture::SetActive(m_Target));
        UI::DrawOverlayCanvases(0);
        return ReadFrame();
    }

    // A file that can't be read is reported as a non-fatal failure with the reader's message, and
    // the image is returned as the reader left it.
    static gfxtest::RGBAImage ReadGoldenFrame(const char* name)
    {
        gfxtest::RGBAImage image;
        std::string error;
        EXPECT_TRUE(gfxtest::ReadPngImage(std::string(KAVEL_UI_GOLDEN_FOLDER) + "/" + name + ".png", image, error))
            << error;
        return image;
    }

    gfxtest::RGBAImage ReadFrame()
    {
        gfxtest::RGBAImage frame(kCanvasFrameSize, kCanvasFrameSize);
        Image read(kCanvasFrameSize, kCanvasFrameSize, kTexFormatRGBA32);
        EXPECT_TRUE(GetGfxDevice()->ReadbackImage(read, 0, 0, kCanvasFrameSize, kCanvasFrameSize, 0, 0));
        const size_t row = size_t(kCanvasFrameSize) * 4;
        // The readback has its bottom row first and the PNG images their top row first, so rows
        // are swapped: frame row 0 comes from read row 127. Each row is 128 * 4 = 512 bytes.
        for (int y = 0; y < kCanvasFrameSize; ++y)
            std::memcpy(&frame.pixels[size_t(y) * row], read.GetRowPtr(kCanvasFrameSize - 1 - y), row);
        return frame;
    }

    CanvasGLESDevice gles;
    GLES3ProgramBlocks programBlocks;
    // Has to be set before SetUp runs; the threaded fixture does it in its constructor.
    bool m_BehindRenderThread = false;
    // Stays null with the direct device, and is what the other methods test to tell the two setups
    // apart.
    GfxDevice* m_Client = nullptr;
    GfxDeviceCreationSlots m_SavedSlots;
    GraphicsCapsGL m_SavedGLCaps;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Texture2D* m_White = nullptr;
    Texture2D* m_Pattern = nullptr;
    // Null until the first RenderFrame, which sets it together with m_Target.
    Camera* m_Camera = nullptr;
    RenderTexture* m_Target = nullptr;
};

} // namespace ui_test
