// The facing billboard frame drawn by a camera through the threaded device
// client, whose render thread replays the commands and ends the geometry
// jobs on the GL device (Mesa): the frame read back is byte for byte the
// frame the directly driven device gave.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/Tests/ParticleGLESSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace particle_test;

namespace
{
// Puts a threaded device client in place as the global device for one test and undoes it
// afterwards. Capabilities and creation slots are process-wide, so both are saved before the
// client is created and written back once it is gone.
class ParticleClientGLES : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        // Mesa's software rasterizer reads this variable, and 0 keeps it from starting worker
        // threads. It is set before the display is installed, and the last argument keeps a value
        // already present in the environment.
        setenv("LP_NUM_THREADS", "0", 0);
        InstallTestDisplay();
    }
    void SetUp() override
    {
        RegisterParticleSceneClasses();
        GameObjectTest::SetUp();
        SetManagerInContext(ManagerContext::kTagManager, Produce<TagManager>());
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce(TimeManager::kClassID));
        m_SavedCaps = GetGLCaps();
        m_SavedSlots = GetGfxDeviceCreationSlots();
        // Must be in place before the client is created, as the client's GL device comes from this
        // slot.
        GetGfxDeviceCreationSlots().createGLESDevice = &CreateTestDeviceGLESForClient;
        m_Client =
            static_cast<GfxDeviceClient*>(CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxCreateThreaded));
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs;
        // hence its null checks on m_Client.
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
        m_Material = MakeWhiteSpriteMaterial();
    }
    void TearDown() override
    {
        if (m_Client != nullptr)
        {
            // Particle jobs are finished first and the render thread is drained next, so neither
            // is still working on objects when those are destroyed below.
            ParticleSystem::SyncJobs(true);
            m_Client->FinishRendering();
        }
        // The test ends with its target active, so it is deactivated before the objects are
        // destroyed.
        RenderTexture::SetActive(nullptr);
        SetRenderLoopFunctions(nullptr);
        CleanupRenderManager();
        GameObjectTest::TearDown();
        DestroySharedPassContext();
        SetShaderTextBuilder(nullptr);
        programBlocks.Restore();
        // Drains the client again, so commands queued while the objects were being destroyed are
        // replayed before the device goes away.
        if (m_Client != nullptr)
            m_Client->FinishRendering();
        // The global device is cleared before the client is deleted, so it never points at freed
        // memory.
        SetGfxDevice(nullptr);
        KavelDelete(m_Client, kMemGfxDevice);
        GetGfxDeviceCreationSlots() = m_SavedSlots;
        SetGfxThreadingMode(kGfxThreadingModeNone);
        SetGfxContextLevel(kGLLevelNone);
        GetGLCaps() = m_SavedCaps;
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
    }

    // Owned by the fixture and deleted in TearDown; null if creation failed.
    GfxDeviceClient* m_Client = nullptr;
    GfxDeviceCreationSlots m_SavedSlots;
    GraphicsCapsGL m_SavedCaps;
    GLES3ProgramBlocks programBlocks;
    Material* m_Material = nullptr;
};

TEST_F(ParticleClientGLES, TheFrameThroughTheRenderThreadIsTheDirectDevicesFrame)
{
    GameObject* object =
        MakeGameObject("Particles", {ParticleSystem::kClassID, ParticleSystemRenderer::kClassID}, false);
    // Position, size, colour and mode must stay equal to those of the facing billboard test on the
    // direct device, because both are compared with the same image.
    MakeOneParticle(object, m_Material, kParticleFacingBillboard, Vector3f(0.25f, -0.25f, 0), 1.0f,
                    ColorRGBA32(255, 128, 0, 255));
    GameObject* eye = MakeGameObject("camera", {Camera::kClassID});
    TransformOf(eye).SetPosition(Vector3f(0, 0, -5));
    auto* camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
    camera->SetOrthographic(true);
    // Half the view height is 1, so the square target shows -1 to 1 both ways. The particle spans
    // x from -0.25 to 0.75, which is 3/8 to 7/8 of the width.
    camera->SetOrthographicSize(1.0f);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    auto* target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
    target->ResetToDefaults();
    target->SetWidth(kTestDisplaySize);
    target->SetHeight(kTestDisplaySize);
    ASSERT_TRUE(target->Create());
    camera->SetTargetTexture(target);
    m_Client->AdvanceDynamicVBOFrame(DynamicVBO::NextFrame());
    camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
    // Made active again after rendering, so that the readback takes its pixels from this target.
    ASSERT_TRUE(RenderTexture::SetActive(target));

    gfxtest::RGBAImage frame(kTestDisplaySize, kTestDisplaySize);
    Image read(kTestDisplaySize, kTestDisplaySize, kTexFormatRGBA32);
    ASSERT_TRUE(m_Client->ReadbackImage(read, 0, 0, kTestDisplaySize, kTestDisplaySize, 0, 0));
    const size_t row = size_t(kTestDisplaySize) * 4;
    // Rows are copied in reverse: the first row of the frame is the last one read, which turns the
    // bottom-up readback into the top-down order of the PNG.
    for (int y = 0; y < kTestDisplaySize; ++y)
        std::memcpy(&frame.pixels[size_t(y) * row], read.GetRowPtr(kTestDisplaySize - 1 - y), row);

    gfxtest::RGBAImage direct;
    std::string error;
    // The image is only read here, not written. A failed load stops the test with the reader's
    // message instead of comparing against an empty image.
    ASSERT_TRUE(gfxtest::ReadPngImage(std::string(KAVEL_PARTICLE_GOLDEN_FOLDER) + "/particles-facing.png", direct,
                                      error))
        << error;
    EXPECT_TRUE(gfxtest::ImagesEqual(frame, direct));
}
} // namespace
