// Canvases drawn on the GL device (Mesa) with the built-in UI shader: the
// same scene of three coloured quads and one textured quad as an overlay
// canvas and as a world-space canvas seen by a camera, against goldens.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/MeshRenderingClasses.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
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

using namespace ui_test;
using UI::Canvas;
using UI::CanvasRenderer;

namespace
{
constexpr int32_t kCanvasFrameSize = 128;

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

Shader* LoadBuiltinUIShader()
{
    tools::ShaderAsset asset;
    std::string error;
    EXPECT_TRUE(tools::ReadShaderSource(tools::BuiltinShaderSourceFolder() + "/UI-Default", tools::ShaderCodeForm::kBlob,
                                        asset, error))
        << error;
    return ProduceShaderFromAsset(asset);
}

class CanvasDrawingGLES : public UITest
{
protected:
    static void SetUpTestSuite()
    {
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
            m_SavedGLCaps = GetGLCaps();
            m_SavedSlots = GetGfxDeviceCreationSlots();
            GetGfxDeviceCreationSlots().createGLESDevice = [](GfxDeviceRenderer) -> GfxDevice*
            {
                TestDeviceGLES* device = KavelNew<TestDeviceGLES>(kMemGfxDevice);
                if (!device->Init(kGLLevelES30))
                    return KavelDelete(device, kMemGfxDevice), nullptr;
                return device;
            };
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
        m_Shader = LoadBuiltinUIShader();
        ASSERT_TRUE(m_Shader->IsSupported());
        m_Material = Material::CreateMaterial(m_Shader, 0);
        m_White = MakeTexture(2, [](int, int) { return ColorRGBA32(255, 255, 255, 255); });
        // 4 x 4 texels, each its own colour.
        m_Pattern = MakeTexture(4, [](int x, int y)
                                { return ColorRGBA32(uint8_t(x * 64 + 32), uint8_t(y * 64 + 32), 160, 255); });
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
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
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        texture->Apply(false, false);
        return texture;
    }

    // The scene below a canvas of the given mode; canvas units are pixels
    // of the 128 x 128 frame around the canvas's centre.
    Canvas& MakeScene(int32_t renderMode)
    {
        GameObject* root = MakeObject("canvas", {Canvas::kClassID}, false);
        Canvas& canvas = Get<Canvas>(root);
        canvas.SetRenderModeInternal(renderMode);
        root->Activate();
        if (renderMode == UI::kWorldSpace)
        {
            Rect(root).SetSizeDelta(Vector2f(128, 128));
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
        if (m_Camera == nullptr)
        {
            GameObject* eye = MakeObject("camera", {Camera::kClassID}, true, Transform::kClassID);
            eye->QueryTransform()->SetPosition(Vector3f(0, 0, -5));
            m_Camera = &Get<Camera>(eye);
            m_Camera->SetOrthographic(true);
            m_Camera->SetOrthographicSize(1.0f);
            m_Camera->SetClearFlags(Camera::kClearSolidColor);
            m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
            m_Target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
            m_Target->ResetToDefaults();
            m_Target->SetWidth(kCanvasFrameSize);
            m_Target->SetHeight(kCanvasFrameSize);
            EXPECT_TRUE(m_Target->Create());
            m_Camera->SetTargetTexture(m_Target);
        }
        m_Camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
        EXPECT_TRUE(RenderTexture::SetActive(m_Target));
        UI::DrawOverlayCanvases(0);
        return ReadFrame();
    }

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
        for (int y = 0; y < kCanvasFrameSize; ++y)
            std::memcpy(&frame.pixels[size_t(y) * row], read.GetRowPtr(kCanvasFrameSize - 1 - y), row);
        return frame;
    }

    CanvasGLESDevice gles;
    GLES3ProgramBlocks programBlocks;
    bool m_BehindRenderThread = false;
    GfxDevice* m_Client = nullptr;
    GfxDeviceCreationSlots m_SavedSlots;
    GraphicsCapsGL m_SavedGLCaps;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Texture2D* m_White = nullptr;
    Texture2D* m_Pattern = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Target = nullptr;
};

TEST_F(CanvasDrawingGLES, AnOverlayCanvasMatchesItsGolden)
{
    MakeScene(UI::kScreenSpaceOverlay);
    const gfxtest::RGBAImage frame = RenderFrame();
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_UI_GOLDEN_FOLDER, frame, "CanvasOverlay"));
    // Spot checks that do not depend on the golden: the red quad, the
    // half-transparent green one over it, the clear background.
    EXPECT_TRUE(gfxtest::PixelIs(frame, 20, 107, {255, 0, 0, 255}));
    EXPECT_TRUE(gfxtest::PixelIs(frame, 2, 2, {0, 0, 0, 255}));
    // A second frame with nothing changed draws the same.
    EXPECT_TRUE(gfxtest::ImagesEqual(RenderFrame(), frame));
}

// The device behind the threaded client and its render thread.
class CanvasDrawingGLESThreaded : public CanvasDrawingGLES
{
protected:
    CanvasDrawingGLESThreaded() { m_BehindRenderThread = true; }
};

// The goldens are the direct device's frames: the client gives them to the
// byte, for the overlay canvas and then for the same canvas in world space.
// One client in this suite: a second one made after it finds no context.
TEST_F(CanvasDrawingGLESThreaded, TheClientDrawsTheDirectDevicesFramesToTheByte)
{
    Canvas& canvas = MakeScene(UI::kScreenSpaceOverlay);
    EXPECT_TRUE(gfxtest::ImagesEqual(RenderFrame(), ReadGoldenFrame("CanvasOverlay")));

    canvas.SetRenderModeInternal(UI::kWorldSpace);
    GameObject* root = canvas.GetGameObjectPtr();
    root->QueryTransform()->SetLocalPosition(Vector3f(0, 0, 0));
    root->QueryTransform()->SetLocalScale(Vector3f(1.0f / 64, 1.0f / 64, 1.0f / 64));
    Rect(root).SetSizeDelta(Vector2f(128, 128));
    canvas.SetRenderDataFlags(Canvas::kRebuildAll);
    EXPECT_TRUE(gfxtest::ImagesEqual(RenderFrame(), ReadGoldenFrame("CanvasWorldSpace")));
}

TEST_F(CanvasDrawingGLES, AWorldSpaceCanvasSeenByACameraMatchesItsGolden)
{
    MakeScene(UI::kWorldSpace);
    const gfxtest::RGBAImage frame = RenderFrame();
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_UI_GOLDEN_FOLDER, frame, "CanvasWorldSpace"));
    EXPECT_TRUE(gfxtest::PixelIs(frame, 2, 2, {0, 0, 0, 255}));
}

float GUIZTestMode()
{
    FastPropertyName name;
    name.Init("kavel_GUIZTestMode");
    const ShaderPropertySheet& globals = GetSharedPassContext()->m_Properties;
    const int32_t offset = globals.GetFloatValueOffset(name);
    return offset >= 0 ? globals.GetFloat(offset) : -1.0f;
}

TEST_F(CanvasDrawingGLES, OverlaysDrawOnTheirDisplayOnlyAndEachHookSetsTheDepthTestMode)
{
    Canvas& canvas = MakeScene(UI::kScreenSpaceOverlay);
    canvas.SetTargetDisplayInternal(1);
    const gfxtest::RGBAImage frame = RenderFrame();
    EXPECT_TRUE(gfxtest::ImagesEqual(frame, gfxtest::RGBAImage(kCanvasFrameSize, kCanvasFrameSize, {0, 0, 0, 255})));
    EXPECT_EQ(GUIZTestMode(), UI::kGUIZTestAlways);
    UI::EmitWorldCanvases();
    EXPECT_EQ(GUIZTestMode(), UI::kGUIZTestLessEqual);
    UI::DrawOverlayCanvases(1);
    EXPECT_EQ(GUIZTestMode(), UI::kGUIZTestAlways);
    UI::EmitCameraCanvases();
    EXPECT_EQ(GUIZTestMode(), UI::kGUIZTestLessEqual);
}

TEST_F(CanvasDrawingGLES, WorldCanvasesGoToEveryEnabledCameraOnceAndTheCallbackServesAnyCamera)
{
    Canvas& canvas = MakeScene(UI::kWorldSpace);
    UI::CanvasManager& manager = *UI::GetCanvasManagerPtr();
    manager.WillRenderCanvases();
    Camera* cameras[3];
    for (Camera*& camera : cameras)
        camera = &Get<Camera>(MakeObject("eye", {Camera::kClassID}, true, Transform::kClassID));
    cameras[2]->SetEnabled(false);
    const auto emitted = [](Camera* camera) { return camera->GetIntermediateRenderers().GetCount(); };

    UI::EmitWorldCanvases();
    // One batch (one material): one renderer per enabled camera.
    EXPECT_EQ(emitted(cameras[0]), 1u);
    EXPECT_EQ(emitted(cameras[1]), 1u);
    EXPECT_EQ(emitted(cameras[2]), 0u);
    const BaseRenderer* renderer = cameras[0]->GetIntermediateRenderers().GetNodes()[0].renderer;
    // Layer value 0 and order 0.
    EXPECT_EQ(static_cast<int32_t>(renderer->GetRendererData().sortingKey), -2147450880);
    UI::EmitCanvasesForCamera(*cameras[2]);
    EXPECT_EQ(emitted(cameras[2]), 1u);

    // The renderers hold last frame's buffers: the next build writes new ones.
    UI::CanvasGeometry& geometry = canvas.GetRenderData().GetGeometry();
    const SharedGfxBuffer* held = geometry.vertexBuffer;
    EXPECT_GT(held->GetRefCount(), 1);
    canvas.SetRenderDataFlags(Canvas::kRebuildBatches);
    manager.WillRenderCanvases();
    EXPECT_NE(geometry.vertexBuffer, held);
    EXPECT_EQ(geometry.vertexBuffer->GetRefCount(), 1);
}

TEST_F(CanvasDrawingGLES, ACanvasWithNothingDrawnEmitsNothing)
{
    GameObject* root = MakeObject("canvas", {Canvas::kClassID});
    Get<Canvas>(root).SetRenderModeInternal(UI::kWorldSpace);
    Camera& camera = Get<Camera>(MakeObject("eye", {Camera::kClassID}, true, Transform::kClassID));
    UI::GetCanvasManagerPtr()->WillRenderCanvases();
    UI::EmitWorldCanvases();
    UI::EmitCanvasesForCamera(camera);
    EXPECT_EQ(camera.GetIntermediateRenderers().GetCount(), 0u);
}

TEST(CanvasSortingKey, LayersBeforeTheDefaultSortFirstWithoutOverflow)
{
    EXPECT_EQ(ComputeSortingKey(-2, 7), 0x7FFE8007u);
    EXPECT_EQ(ComputeSortingKey(0, 0), 0x80008000u);
    for (int16_t order : {int16_t(-32768), int16_t(0), int16_t(32767)})
    {
        EXPECT_LT(ComputeSortingKey(-2, 7), ComputeSortingKey(-1, order));
        EXPECT_LT(ComputeSortingKey(-1, order), ComputeSortingKey(0, -32768));
    }
}
} // namespace
