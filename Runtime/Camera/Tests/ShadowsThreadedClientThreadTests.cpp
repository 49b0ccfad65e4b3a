// Four shadowed lights (a directional light with four cascades, a spot, a
// point and a second directional light) over 5,000 casters, frame after
// frame, behind the threaded device client with every job worker: caster
// culling and the shadow-map jobs on the workers, the maps' caster commands
// on the device's workers, the render thread replaying what they record.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/LightCullingTestSupport.h"
#include "Runtime/Camera/Tests/MeshRenderingClasses.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/GI/RenderSettingsSources.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ProgramRecordingDevice.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
// Placed in the createGLESDevice slot during SetUp, so the device behind the threaded client is
// one that logs its calls. Real() casts on the strength of this: returning another device type
// here means changing that cast too.
GfxDevice* CreateShadowRecordingBehindClient(GfxDeviceRenderer renderer)
{
    return KavelNew<ProgramRecordingDevice>(kMemGfxDevice, renderer);
}

// Runs the threaded client over a recording device, so a test can count what reached the render
// thread without a GPU. The device creation slots and the format flags are global state, so SetUp
// saves them in members and TearDown writes them back for the tests that follow.
class ShadowsThreadedClient : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // The classes are registered ahead of the Produce calls below, which create objects by
        // class ID.
        RegisterMeshRenderingClasses();
        RegisterClassCallbacks(QualitySettings::kClassID, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
        GameObjectTest::SetUp();
        SetManagerInContext(ManagerContext::kTagManager, Produce<TagManager>());
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce(TimeManager::kClassID));
        quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::kClassID));
        quality->ResetToDefaults();
        SetManagerInContext(ManagerContext::kQualitySettings, quality);
        settings = static_cast<GraphicsSettings*>(Object::Produce(GraphicsSettings::kClassID));
        settings->GetTierSettings(GetGraphicsCaps().activeTier.load()).useCascadedShadowMaps = true;
        SetManagerInContext(ManagerContext::kGraphicsSettings, settings);

        // The job system starts before the client and is destroyed after it, so the client does
        // not exist without it.
        CreateJobSystem();
        // Copied by value before the overwrite: the getter returns a reference, so the next
        // assignment changes the global slots at once.
        m_SavedSlots = GetGfxDeviceCreationSlots();
        GetGfxDeviceCreationSlots().createGLESDevice = &CreateShadowRecordingBehindClient;
        m_Client =
            static_cast<GfxDeviceClient*>(CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxCreateThreaded));
        // A failure here leaves SetUp early, and googletest then skips the test body but still
        // calls TearDown. That is why TearDown checks m_Client for null before using it.
        ASSERT_NE(m_Client, nullptr);
        SetGfxDevice(m_Client);
        // The recording device makes any surface: the shadow-map formats too.
        std::copy_n(GetGraphicsCaps().renderTextureFormatSupported, kRTFormatCount, m_SavedFormats);
        // The previous flags were copied out just above. Setting these first would make TearDown
        // restore the forced values instead.
        GetGraphicsCaps().renderTextureFormatSupported[kRTFormatShadowmap] = true;
        GetGraphicsCaps().renderTextureFormatSupported[kRTFormatDepth] = true;
        programBlocks.Select();
        InstallShaderTextBuilder();
        m_Shader = static_cast<Shader*>(Object::Produce(Shader::kClassID));
        // The passes cover the three kinds of draw the test needs: the base pass, the
        // additional-light pass with shadow support, and the caster pass that fills the shadow
        // maps.
        m_Shader->AssignScript("Shader \"Test/Shadowed\" { SubShader { " +
                               MaterialTestPass("Tags { \"LightMode\" = \"ForwardBase\" }") +
                               MaterialTestPass("Tags { \"LightMode\" = \"ForwardAdd\" \"ShadowSupport\" = \"True\" }") +
                               MaterialTestPass("Tags { \"LightMode\" = \"ShadowCaster\" }") + " } }");
        ASSERT_TRUE(m_Shader->IsSupported());
        CreateSharedPassContext();
        InitializeRenderManager();
        RenderLoopFunctions functions;
        functions.runForwardShaderRenderLoop = &RunForwardShaderRenderLoop;
        SetRenderLoopFunctions(&functions);
        CreateTemporaryRenderTexturePool();
        InstallRenderSettingsSources();
    }
    void TearDown() override
    {
        // Waits for the render thread to catch up, so that no queued command still refers to the
        // textures and objects destroyed below.
        if (m_Client != nullptr)
            m_Client->FinishRendering();
        UninstallRenderSettingsSources();
        DestroyTemporaryRenderTexturePool();
        SetRenderLoopFunctions(nullptr);
        CleanupRenderManager();
        GameObjectTest::TearDown();
        DestroySharedPassContext();
        // Destroying the objects and the pass context may have queued further device work, so the
        // client is drained a second time before it is deleted.
        if (m_Client != nullptr)
            m_Client->FinishRendering();
        // The global device pointer is cleared first, so it does not point at the client once that
        // is deleted.
        SetGfxDevice(nullptr);
        KavelDelete(m_Client, kMemGfxDevice);
        std::copy_n(m_SavedFormats, kRTFormatCount, GetGraphicsCaps().renderTextureFormatSupported);
        GetGfxDeviceCreationSlots() = m_SavedSlots;
        SetGfxThreadingMode(kGfxThreadingModeNone);
        DestroyJobSystem();
        SetShaderTextBuilder(nullptr);
        programBlocks.Restore();
        SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
        SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
    }

    // The cast is unchecked and holds because SetUp put the recording device behind the client.
    // The render thread writes to this device, so call FinishRendering before reading its log, as
    // ReplayedDraws does.
    RecordingGfxDevice& Real() const { return *static_cast<RecordingGfxDevice*>(m_Client->GetRealDevice()); }

    // The draws the render thread has replayed so far.
    int64_t ReplayedDraws() const
    {
        // Without this wait the log could still be growing on the render thread while it is read
        // here, and the count would fall short.
        m_Client->FinishRendering();
        const std::vector<std::string>& calls = Real().calls;
        // rfind with position 0 is a starts-with test, and the trailing space keeps longer call
        // names that share the prefix from matching. The total covers the whole log, so a caller
        // takes the difference of two readings to get one frame.
        return std::count_if(calls.begin(), calls.end(), [](const std::string& call)
                             { return call.rfind("DrawBuffers ", 0) == 0 || call.rfind("DynamicBatchMesh ", 0) == 0; });
    }

    GLES3ProgramBlocks programBlocks;
    GfxDeviceCreationSlots m_SavedSlots;
    GfxDeviceClient* m_Client = nullptr;
    bool m_SavedFormats[kRTFormatCount] = {};
    Shader* m_Shader = nullptr;
    QualitySettings* quality = nullptr;
    GraphicsSettings* settings = nullptr;
    TestLightRegistry registry;
    DeadlockWatchdog watchdog;
};
} // namespace

TEST_F(ShadowsThreadedClient, FourShadowedLightsOver5000CastersFrameAfterFrame)
{
    // With no workers the jobs would have no other threads to run on, so the test stops instead of
    // passing without testing them.
    ASSERT_GT(GetJobWorkerCount(), 0);
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
    // A square of side 0.4 in the z = 0 plane, split along the diagonal from corner 0 to corner 2
    // and shared by the 5,000 casters.
    const Vector3f corners[] = {{-0.2f, -0.2f, 0}, {0.2f, -0.2f, 0}, {0.2f, 0.2f, 0}, {-0.2f, 0.2f, 0}};
    mesh->SetVertices(corners, 4);
    mesh->SetSubMeshCount(1, false);
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    mesh->CreateMesh();
    Material* material = Material::CreateMaterial(m_Shader, 0);
    // The fixed seed gives the same scene on each run of a given build. The checks compare counts
    // within one run, so they do not depend on exact positions.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-12.0f, 12.0f);
    std::uniform_real_distribution<float> ahead(2.0f, 40.0f);
    for (int i = 0; i < 5000; ++i)
    {
        GameObject* object = MakeGameObject("caster", {MeshFilter::kClassID, MeshRenderer::kClassID});
        // x spans -12 to 12, y is halved to -6 to 6, and z runs from 2 to 40, which fits between
        // the camera's near plane at 0.3 and far plane at 100.
        TransformOf(object).SetPosition(Vector3f(across(random), across(random) * 0.5f, ahead(random)));
        static_cast<MeshFilter*>(object->QueryComponentExactClassID(MeshFilter::kClassID))->SetSharedMesh(mesh);
        auto* renderer = static_cast<MeshRenderer*>(object->QueryComponentExactClassID(MeshRenderer::kClassID));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
    }
    GameObject* eye = MakeGameObject("camera", {Camera::kClassID});
    auto* camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
    camera->SetNear(0.3f);
    camera->SetFar(100.0f);

    // The pointers are held while further lights are added, so the registry must return references
    // that stay valid as it grows.
    LightData* lights[4] = {
        &registry.AddSpot(Vector3f(0, 20, 0), Normalize(Vector3f(0.2f, -1, 0.3f)), 100.0f),
        &registry.AddSpot(Vector3f(0, 4, 8), Normalize(Vector3f(0, -0.5f, 1)), 30.0f),
        &registry.Add(kLightPoint, Vector3f(3, 0, 15), 12.0f),
        &registry.AddSpot(Vector3f(0, 20, 0), Normalize(Vector3f(-1, -1, 0.2f)), 100.0f),
    };
    // These two were added through AddSpot because it takes a direction; changing the type
    // afterwards makes them directional.
    lights[0]->type = kLightDirectional;
    lights[3]->type = kLightDirectional;
    lights[1]->spotAngle = 70.0f;
    for (LightData* light : lights)
    {
        light->shadowType = 1;
        light->renderMode = 1;
        light->intensity = 1.0f;
    }

    // With the lights' shadows off first: what the camera draws alone.
    auto renderFrame = [&]
    {
        RenderManager::PrepareForRendering();
        camera->StandaloneRender(0, nullptr, "");
    };
    for (LightData* light : lights)
        light->shadowType = 0;
    // This reading also drains the client, so draws from earlier work are not charged to the frame
    // that follows.
    int64_t before = ReplayedDraws();
    renderFrame();
    const int64_t unshadowed = ReplayedDraws() - before;
    // A zero baseline would mean the camera drew nothing, and the comparison below would prove
    // little.
    ASSERT_GT(unshadowed, 0);
    for (LightData* light : lights)
        light->shadowType = 1;

    // Every shadowed frame draws the same casters into the maps.
    std::vector<int64_t> shadowed;
    // Nothing in the scene changes between these frames, so a differing count points to draws lost
    // or repeated on the way through the threads.
    for (int frame = 0; frame < 4; ++frame)
    {
        before = ReplayedDraws();
        renderFrame();
        shadowed.push_back(ReplayedDraws() - before);
    }
    for (int64_t draws : shadowed)
    {
        EXPECT_EQ(draws, shadowed[0]);
        // The margin makes a few stray extra draws insufficient: with a baseline of 300, a
        // shadowed frame needs at least 1,301.
        EXPECT_GT(draws, unshadowed + 1000) << "the shadow maps draw casters";
    }
}
