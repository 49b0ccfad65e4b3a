// Deferred frames behind the threaded device client: the records are sorted
// and split on job workers, the G-buffer draw runs through the device's job
// execution after the split, and the loop and its scratches are released
// only after the render thread has replayed what uses them.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/MeshRenderingClasses.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ProgramRecordingDevice.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Fills the GLES creation slot, so the threaded client gets a recording device as its real device
// and the test can read what the render thread replayed. It is allocated under kMemGfxDevice, the
// label TearDown also uses for the client; the test itself deletes only the client.
GfxDevice* CreateDeferredRecordingBehindClient(GfxDeviceRenderer renderer)
{
    return KavelNew<ProgramRecordingDevice>(kMemGfxDevice, renderer);
}

// Sets up a whole camera frame on a threaded client: game objects, job workers, the render manager
// and the two loop functions the frame may enter. The order in SetUp matters, and TearDown drains
// the client twice, because commands the render thread has not replayed yet may still use objects
// made here.
class DeferredLoopThreadedDevice : public GameObjectTest
{
protected:
    void SetUp() override
    {
        RegisterMeshRenderingClasses();
        RegisterClassCallbacks(GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
        GameObjectTest::SetUp();
        SetManagerInContext(ManagerContext::kTagManager, Produce<TagManager>());
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce(TimeManager::kClassID));
        GraphicsCaps& caps = GetGraphicsCaps();
        // The caps are global, so the three values changed here are kept for TearDown; otherwise
        // later suites in the same process would see deferred shading switched on.
        m_SavedCaps = {caps.hasDeferredShading, caps.hasRenderTextures, caps.renderTextureFormatSupported[0]};
        caps.hasDeferredShading = true;
        caps.hasRenderTextures = true;
        caps.renderTextureFormatSupported[0] = true;

        // The workers exist before the client and are destroyed after it, so a frame still being
        // replayed can finish its jobs.
        CreateJobSystem();
        m_SavedSlots = GetGfxDeviceCreationSlots();
        GetGfxDeviceCreationSlots().createGLESDevice = &CreateDeferredRecordingBehindClient;
        m_Client =
            static_cast<GfxDeviceClient*>(CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxCreateThreaded));
        ASSERT_NE(m_Client, nullptr);
        SetGfxDevice(m_Client);
        programBlocks.Select();
        InstallShaderTextBuilder();
        m_Shader = MakeShader("Shader \"Test/DeferredThreaded\" { SubShader { " +
                              MaterialTestPass("Tags { \"LightMode\" = \"Deferred\" }") + " } }");
        // Two passes are needed: with fewer the loop draws nothing at all, and the counts below
        // would fail for a reason that has nothing to do with threading.
        Shader* shading = MakeShader("Shader \"Hidden/TestThreadedShading\" { SubShader { " + MaterialTestPass("") +
                                     MaterialTestPass("") + " } }");
        auto* settings = static_cast<GraphicsSettings*>(Object::Produce(GraphicsSettings::kClassID));
        m_Settings = settings;
        SetManagerInContext(ManagerContext::kGraphicsSettings, settings);
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading)
            .m_Shader.SetInstanceID(shading->GetInstanceID());
        CreateSharedPassContext();
        CreateTemporaryRenderTexturePool();
        InitializeRenderManager();
        RenderLoopFunctions functions;
        functions.runForwardShaderRenderLoop = &RunForwardShaderRenderLoop;
        functions.doDeferredShadingLoop = &DoDeferredShadingLoop;
        SetRenderLoopFunctions(&functions);
    }
    void TearDown() override
    {
        // Drains the queue before the render manager, the pool and the settings go, since recorded
        // commands may still use their textures and shaders.
        if (m_Client != nullptr)
            m_Client->FinishRendering();
        SetRenderLoopFunctions(nullptr);
        CleanupRenderManager();
        DestroyTemporaryRenderTexturePool();
        SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
        DestroySingleObject(m_Settings);
        GameObjectTest::TearDown();
        DestroySharedPassContext();
        // Tearing down the objects and the pass context can record device work of its own. It has
        // to be replayed while the client still exists, so the queue is drained once more just
        // before the delete.
        if (m_Client != nullptr)
            m_Client->FinishRendering();
        SetGfxDevice(nullptr);
        KavelDelete(m_Client, kMemGfxDevice);
        GetGfxDeviceCreationSlots() = m_SavedSlots;
        SetGfxThreadingMode(kGfxThreadingModeNone);
        DestroyJobSystem();
        SetShaderTextBuilder(nullptr);
        programBlocks.Restore();
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasDeferredShading = m_SavedCaps.deferredShading;
        caps.hasRenderTextures = m_SavedCaps.renderTextures;
        caps.renderTextureFormatSupported[0] = m_SavedCaps.argb32;
    }

    Shader* MakeShader(const std::string& text)
    {
        auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID));
        shader->AssignScript(text);
        EXPECT_TRUE(shader->IsSupported());
        return shader;
    }
    Mesh* MakeQuad(float half)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        const Vector3f corners[] = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
        mesh->SetVertices(corners, 4);
        mesh->SetSubMeshCount(1, false);
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh->CreateMesh();
        return mesh;
    }
    void MakeMeshRenderer(Mesh* mesh, Material* material, const Vector3f& position)
    {
        GameObject* object = MakeGameObject("drawn", {MeshFilter::kClassID, MeshRenderer::kClassID});
        TransformOf(object).SetPosition(position);
        static_cast<MeshFilter*>(object->QueryComponentExactClassID(MeshFilter::kClassID))->SetSharedMesh(mesh);
        auto* renderer = static_cast<MeshRenderer*>(object->QueryComponentExactClassID(MeshRenderer::kClassID));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
    }

    // Read its calls only after FinishRendering: until then the render thread may still be
    // appending to them.
    RecordingGfxDevice& Real() const { return *static_cast<RecordingGfxDevice*>(m_Client->GetRealDevice()); }

    GLES3ProgramBlocks programBlocks;
    GfxDeviceCreationSlots m_SavedSlots;
    GfxDeviceClient* m_Client = nullptr;
    Shader* m_Shader = nullptr;
    Object* m_Settings = nullptr;
    struct
    {
        bool deferredShading;
        bool renderTextures;
        bool argb32;
    } m_SavedCaps = {};
    DeadlockWatchdog watchdog;
};

TEST_F(DeferredLoopThreadedDevice, FramesOfManyObjectsDrawEveryObjectIntoTheGBuffer)
{
    // Without workers the sort and the split would run on the calling thread, and the test would
    // pass without covering the job path.
    ASSERT_GT(GetJobWorkerCount(), 0);
    constexpr int kObjects = 5000;
    constexpr int kFrames = 2;
    Material* material = Material::CreateMaterial(m_Shader, 0);
    std::vector<Mesh*> meshes;
    // Four quads with half sizes 0.002, 0.004, 0.006 and 0.008. Neighbouring objects use different
    // meshes while sharing one material, so the records do not arrive in draw order.
    for (int i = 0; i < 4; ++i)
        meshes.push_back(MakeQuad(0.002f * float(i + 1)));
    // Lays the objects out in 100 columns and 50 rows. The last one, i = 4999, is in column 99 and
    // row 49, at x = -0.95 + 1.881 = 0.931 and y = -0.95 + 1.862 = 0.912, so the grid stays in
    // front of the camera and no object should be lost to culling.
    for (int i = 0; i < kObjects; ++i)
        MakeMeshRenderer(meshes[size_t(i) % meshes.size()], material,
                         Vector3f(-0.95f + 0.019f * float(i % 100), -0.95f + 0.038f * float(i / 100), 1.0f));
    GameObject* eye = MakeGameObject("camera", {Camera::kClassID});
    TransformOf(eye).SetPosition(Vector3f(0, 0, -5));
    auto* camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
    // Perspective: orthographic cameras render forward.
    camera->SetRenderingPathSetting(kRenderingPathDeferredShading);

    for (int frame = 0; frame < kFrames; ++frame)
    {
        SCOPED_TRACE(frame);
        RenderManager::PrepareForRendering();
        CullResults results;
        camera->StandaloneCull(nullptr, "", results);
        // Guards the premise: had the camera fallen back to another path, the draw count could
        // still be right without the G-buffer being involved.
        ASSERT_EQ(results.renderingPath, kRenderingPathDeferredShading);
        m_Client->BeginFrame();
        camera->Render(results, *GetSharedPassContext(), nullptr, Camera::kRenderFlagExplicitRender);
        m_Client->EndFrame();
        GetTemporaryRenderTexturePool()->GarbageCollect(16);
    }
    // EndFrame does not mean the frame was replayed. This waits for the render thread, after which
    // the recorded calls can be read here without a race.
    m_Client->FinishRendering();
    const std::vector<std::string>& calls = Real().calls;
    // An object may be drawn alone or as part of a dynamic batch, and each way logs one line per
    // object. The sum must be 5000 * 2 = 10000; a record lost or doubled where the split divides
    // the list would change it.
    EXPECT_EQ(kObjects * kFrames,
              std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call)
                            { return call.rfind("DrawBuffers ", 0) == 0 || call.rfind("DynamicBatchMesh ", 0) == 0; }));
    // The four G-buffer targets are bound once per frame, however many jobs the draws were split
    // over, so two frames give two calls.
    EXPECT_EQ(kFrames,
              std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("SetRenderTargets 4 ", 0) == 0; }));
}
} // namespace
