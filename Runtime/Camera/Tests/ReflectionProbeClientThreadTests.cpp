// A realtime cube probe inside six coloured walls, and a six-pass skybox,
// drawn through the threaded device client, whose render thread replays the
// commands on the GL device (Mesa): what is read back is what the directly
// driven device gives (the walls' colours on whole faces; the sky's pass 0
// at the centre and pass 2 at the right edge).

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/MeshRenderingClasses.h"
#include "Runtime/Camera/Tests/ReflectionProbeWallScene.h"
#include "Runtime/Camera/Tests/SixPassSkyShader.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/Skybox.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace probe_walls;

namespace
{
// Checks that rendering sent through a threaded GfxDeviceClient reads back with the expected
// pixels. SetUp makes only the object classes and managers. The device, render loop and blit
// shader come up in StartClient, which CheckFrames calls from inside the fresh process, and
// StopClient takes them down again in an order that keeps the client current while resources are
// destroyed. CheckFrames first captures a cube probe and compares whole faces, then renders a
// skybox through an ordinary camera and samples two pixels. The caps and creation slots that
// StartClient changes are global, so copies are kept in the fixture and put back at the end.
class ReflectionProbeClientGLES : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        // The last argument keeps a value already set in the environment. The variable sets the
        // number of Mesa's software rasteriser threads, and it has to be in place before the
        // display loads the driver.
        setenv("LP_NUM_THREADS", "0", 0);
        InstallTestDisplay();
    }
    void SetUp() override
    {
        RegisterMeshRenderingClasses();
        GameObjectTest::SetUp();
        SetManagerInContext(ManagerContext::kTagManager, Produce<TagManager>());
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce(TimeManager::kClassID));
    }
    // In a process of its own: a GL context made on the render thread stays
    // with that thread's end, and later tests that remake the display would
    // leave it unreachable.
    void StartClient()
    {
        // Set before anything can fail: if the assertion below leaves this method early, TearDown
        // still goes through StopClient, which restores the caps and slots.
        m_Started = true;
        m_SavedCaps = GetGLCaps();
        m_SavedSlots = GetGfxDeviceCreationSlots();
        // The slot decides which function makes the GLES device behind the client, so it is
        // replaced before the client is created.
        GetGfxDeviceCreationSlots().createGLESDevice = &CreateTestDeviceGLESForClient;
        m_Client =
            static_cast<GfxDeviceClient*>(CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxCreateThreaded));
        ASSERT_NE(m_Client, nullptr) << "no GLES 3 context on the surfaceless display";
        SetGfxDevice(m_Client);
        SetGfxContextLevel(kGLLevelES30);
        programBlocks.Select();
        InstallShaderTextBuilder();
        CreateSharedPassContext();
        InitializeRenderManager();
        RenderLoopFunctions functions;
        functions.runForwardShaderRenderLoop = &RunForwardShaderRenderLoop;
        SetRenderLoopFunctions(&functions);
        CreateTemporaryRenderTexturePool();
        InstallImageFilterSlots();
        // InstallBlitCopyShader writes the shader's name into the mapper GetScriptMapper returns,
        // so a mapper has to be in the context first.
        SetManagerInContext(ManagerContext::kScriptMapper, Object::Produce(ScriptMapper::kClassID));
        InstallBlitCopyShader();
    }
    void TearDown() override
    {
        // A fixture that never started a client, such as the one outside the fresh process, needs
        // the base tear-down alone. StopClient calls that itself, so each branch runs it once.
        if (m_Started)
            StopClient();
        else
            GameObjectTest::TearDown();
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
    }
    void StopClient()
    {
        // Cleared first, so another TearDown on the same fixture does not stop the client twice.
        m_Started = false;
        // The client is still null when its creation failed, and the rest of the clean-up has to
        // run even then.
        if (m_Client != nullptr)
            m_Client->FinishRendering();
        RenderTexture::SetActive(nullptr);
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        SetCameraRenderSetupHooks(nullptr);
        DestroyTemporaryRenderTexturePool();
        BuiltinTextures::DestroyAll();
        SetRenderLoopFunctions(nullptr);
        CleanupRenderManager();
        GameObjectTest::TearDown();
        DestroySharedPassContext();
        SetShaderTextBuilder(nullptr);
        programBlocks.Restore();
        // The clean-up above ran with the client as the device, so it finishes once more before it
        // is deleted.
        if (m_Client != nullptr)
            m_Client->FinishRendering();
        // The global device pointer is cleared before the delete, so it never points at a
        // destroyed client.
        SetGfxDevice(nullptr);
        KavelDelete(m_Client, kMemGfxDevice);
        // The accessor returns a reference, so this assignment puts back the whole set of slots,
        // createGLESDevice included.
        GetGfxDeviceCreationSlots() = m_SavedSlots;
        SetGfxThreadingMode(kGfxThreadingModeNone);
        SetGfxContextLevel(kGLLevelNone);
        GetGLCaps() = m_SavedCaps;
    }

    bool m_Started = false;
    GfxDeviceClient* m_Client = nullptr;
    GfxDeviceCreationSlots m_SavedSlots;
    GraphicsCapsGL m_SavedCaps;
    GLES3ProgramBlocks programBlocks;

    void CheckFrames();
};

// The client's read of the active target, as the test device's ActivePixel.
uint32_t ClientPixel(GfxDevice& device, int32_t x, int32_t y)
{
    Image rgba(1, 1, kTexFormatRGBA32);
    // EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(device.ReadbackImage(rgba, x, y, 1, 1, 0, 0));
    const uint8_t* p = rgba.GetImageData();
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Global because the hook that returns it is a lambda without captures. CheckFrames sets it before
// the render and clears it at the end.
Material* g_ClientSkyMaterial = nullptr;

// One test for both: a second GLES device behind a new client in the same
// process gets no context.
TEST_F(ReflectionProbeClientGLES, ProbeFacesAndTheSkyThroughTheRenderThreadAreTheDirectDevicesFrames)
{
    ExpectInFreshProcess([this] { CheckFrames(); }, [this] { TearDown(); });
}

void ReflectionProbeClientGLES::CheckFrames()
{
    StartClient();
    // A failed ASSERT in StartClient returns from StartClient only, so the failure has to be
    // looked up here before the device is used.
    if (HasFatalFailure())
        return;
    Shader* shader = LoadWallShader();
    ASSERT_TRUE(shader->IsSupported());
    MakeWalls(shader, [] { return MakeGameObject("wall", {MeshFilter::kClassID, MeshRenderer::kClassID}); });
    ReflectionProbe probe;
    MakeWallProbe(probe, Camera::kClearSolidColor);
    // Declared after the probe it is given by reference, so it is destroyed first, also when an
    // assertion leaves early.
    ReflectionProbes manager;
    manager.AddProbe(probe);
    ReflectionProbeRenderSet* set = manager.AcquireRenderSet(probe);
    ASSERT_TRUE(set->textures[0] != nullptr && set->textures[0]->IsCreated());
    manager.RenderCubeProbe(probe, *set->textures[0], 63, false);
    for (int32_t face = 0; face < 6; ++face)
    {
        ASSERT_TRUE(RenderTexture::SetActive(set->textures[0], 0, face));
        // The size matches the probe's resolution of 16, so all 256 pixels of the face are
        // compared and a single stray one fails the test.
        EXPECT_EQ(CountPixelsOtherThan(*m_Client, 16, kWalls[face].pixel), 0) << "face " << face;
    }
    RenderTexture::SetActive(nullptr);
    manager.RemoveProbe(probe);
    manager.ClearRenderSets(true);

    // The six-pass sky seen along +z.
    ResolveStaticVertexFormats();
    Shader* sky = LoadSixPassSkyShader("SkyboxClientGLES");
    ASSERT_TRUE(sky->IsSupported());
    g_ClientSkyMaterial = Material::CreateMaterial(sky, 0);
    // Starts from the hooks in force and replaces two of them, so the others stay as they are.
    CameraRenderSetupHooks hooks = GetCameraRenderSetupHooks();
    hooks.getSceneSkyboxMaterial = [] { return g_ClientSkyMaterial; };
    hooks.drawSkybox = [](Camera& camera, Material& material) { DrawCameraSkybox(&material, camera); };
    SetCameraRenderSetupHooks(&hooks);

    GameObject* eye = MakeGameObject("camera", {Camera::kClassID});
    TransformOf(eye).SetPosition(Vector3f(0, 0, -5));
    auto* camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
    // With a square target the half view is tan 60 = 1.73 wide at unit depth. Pixel 32 lies at
    // about 0.03, inside the front face of the sky cube. Pixel 62 lies at 0.95 * 1.73 = 1.65,
    // beyond the cube's edge at 1, so it shows a side face.
    camera->SetFov(120.0f);
    camera->SetClearFlags(Camera::kClearSkybox);
    camera->SetCullingMask(0); // the sky alone, not the walls
    auto* target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
    target->ResetToDefaults();
    target->SetWidth(64);
    target->SetHeight(64);
    ASSERT_TRUE(target->Create());
    camera->SetTargetTexture(target);
    camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
    ASSERT_TRUE(RenderTexture::SetActive(target));
    EXPECT_EQ(ClientPixel(*m_Client, 32, 32), 0xFF0000FFu);
    EXPECT_EQ(ClientPixel(*m_Client, 62, 32), 0x0000FFFFu);
    RenderTexture::SetActive(nullptr);
    // The camera lets go of the target, and the sky buffers are released while the client is still
    // the current device.
    camera->SetTargetTexture(nullptr);
    ReleaseSkyboxBuffers();
    g_ClientSkyMaterial = nullptr;
    // Undoes ResolveStaticVertexFormats: each static format is resolved to null again.
    StaticVertexFormat::ResolveAll([](uint32_t) -> VertexFormat* { return nullptr; });
}
} // namespace
