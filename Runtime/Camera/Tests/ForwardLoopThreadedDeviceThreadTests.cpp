// A camera draws mesh renderers through the forward loop behind the threaded
// device client: the renderers' nodes are filled on job workers while the
// main thread edits meshes that no visible renderer uses, and the render
// thread replays a frame's commands while the next frame is culled and built.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/MeshRenderingClasses.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Core/Threads/ThreadId.h"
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
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ProgramRecordingDevice.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
GfxDevice* CreateRecordingBehindClient(GfxDeviceRenderer renderer)
{
    return KavelNew<ProgramRecordingDevice>(kMemGfxDevice, renderer);
}

// The mesh renderers' job filler, counting what it fills off the main thread.
std::atomic<uint32_t> g_FilledOnWorkers{0};
void CountingMeshJobFiller(RenderNodeJobContext& context)
{
    if (!IsMainThread())
        g_FilledOnWorkers.fetch_add(context.end - context.position, std::memory_order_relaxed);
    AddMeshRenderNodesThreaded(context);
}

class ForwardLoopThreadedDevice : public GameObjectTest
{
protected:
    void SetUp() override
    {
        RegisterMeshRenderingClasses();
        GameObjectTest::SetUp();
        SetManagerInContext(ManagerContext::kTagManager, Produce<TagManager>());
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce(TimeManager::kClassID));

        CreateJobSystem();
        m_SavedSlots = GetGfxDeviceCreationSlots();
        GetGfxDeviceCreationSlots().createGLESDevice = &CreateRecordingBehindClient;
        m_Client =
            static_cast<GfxDeviceClient*>(CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxCreateThreaded));
        ASSERT_NE(m_Client, nullptr);
        SetGfxDevice(m_Client);
        // Programs and pass states are made through the client, as the
        // render thread replays only what the client made.
        programBlocks.Select();
        InstallShaderTextBuilder();
        m_Shader = static_cast<Shader*>(Object::Produce(Shader::kClassID));
        m_Shader->AssignScript("Shader \"Test/Unlit\" { SubShader { " + MaterialTestPass("") + " } }");
        ASSERT_TRUE(m_Shader->IsSupported());
        CreateSharedPassContext();
        InitializeRenderManager();
        RenderLoopFunctions functions;
        functions.runForwardShaderRenderLoop = &RunForwardShaderRenderLoop;
        SetRenderLoopFunctions(&functions);
    }
    void TearDown() override
    {
        if (m_Client != nullptr)
            m_Client->FinishRendering();
        SetRenderLoopFunctions(nullptr);
        CleanupRenderManager();
        GameObjectTest::TearDown(); // meshes and programs go while the client is current
        DestroySharedPassContext();
        // The render thread gives back the programs through the current device.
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
    }

    // A quad of the given half size around the origin.
    Mesh* MakeQuad(float half)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        SetQuad(*mesh, half);
        return mesh;
    }
    static void SetQuad(Mesh& mesh, float half)
    {
        const Vector3f corners[] = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
        mesh.SetVertices(corners, 4);
        mesh.SetSubMeshCount(1, false);
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh.CreateMesh();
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
    // Orthographic at z = -5 looking down +z at the square from -1 to 1.
    Camera* MakeCamera()
    {
        GameObject* eye = MakeGameObject("camera", {Camera::kClassID});
        TransformOf(eye).SetPosition(Vector3f(0, 0, -5));
        auto* camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.0f);
        return camera;
    }

    RecordingGfxDevice& Real() const { return *static_cast<RecordingGfxDevice*>(m_Client->GetRealDevice()); }

    GLES3ProgramBlocks programBlocks;
    GfxDeviceCreationSlots m_SavedSlots;
    GfxDeviceClient* m_Client = nullptr;
    Shader* m_Shader = nullptr;
    DeadlockWatchdog watchdog;
};

TEST_F(ForwardLoopThreadedDevice, NodesFilledOnWorkersWhileOtherMeshesChangeDrawEveryVisibleRenderer)
{
    ASSERT_GT(GetJobWorkerCount(), 0);
    g_FilledOnWorkers = 0;
    RegisterRenderNodeHooks(kRendererMesh, &AddMeshRenderNodes, &CountingMeshJobFiller, nullptr, nullptr);
    constexpr int kVisible = 512; // four node jobs
    constexpr int kOther = 64;
    constexpr int kFrames = 4;
    Material* material = Material::CreateMaterial(m_Shader, 0);
    std::vector<Mesh*> drawn, other;
    for (int i = 0; i < 4; ++i)
    {
        drawn.push_back(MakeQuad(0.01f * float(i + 1)));
        other.push_back(MakeQuad(0.5f));
    }
    for (int i = 0; i < kVisible; ++i)
        MakeMeshRenderer(drawn[size_t(i) % drawn.size()], material,
                         Vector3f(-0.9f + 0.075f * float(i % 25), -0.9f + 0.075f * float(i / 25), 1.0f));
    // Far outside the view: culled away, but in the scene the workers walk.
    for (int i = 0; i < kOther; ++i)
        MakeMeshRenderer(other[size_t(i) % other.size()], material, Vector3f(100.0f + float(i), 0, 1.0f));
    Camera* camera = MakeCamera();

    for (int frame = 0; frame < kFrames; ++frame)
    {
        SCOPED_TRACE(frame);
        RenderManager::PrepareForRendering();
        CullResults results;
        camera->StandaloneCull(nullptr, "", results);
        ASSERT_EQ(results.visible.lists[kVisibleDynamic].count, uint32_t(kVisible));
        // The build the render would start, started here so that the main
        // thread can work while the workers fill the nodes.
        results.sharedRendererScene = KavelNew<SharedRendererScene>(kMemTempJobAlloc);
        RenderNodeBuild* build =
            ScheduleRenderNodeJobs(results.sharedRendererScene->queue, results.sceneCullParameters.renderers,
                                   results.visible.lists, results.lodData,
                                   kRenderNodeAddExtraNodes | kRenderNodeTypeHookOption);
        for (Mesh* mesh : other)
            SetQuad(*mesh, 0.25f + 0.125f * float(frame));
        // On a loaded machine the main thread could finish every job itself
        // before a worker is scheduled; give the workers a bounded chance.
        for (int wait = 0; wait < 2000 && g_FilledOnWorkers.load() == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FinishRenderNodeJobs(build);
        results.sharedRendererScene->lights.CopyFrom(results.activeLights);

        m_Client->BeginFrame();
        camera->Render(results, *GetSharedPassContext(), nullptr, Camera::kRenderFlagExplicitRender);
        m_Client->EndFrame();
    }
    m_Client->FinishRendering();
    const std::vector<std::string>& calls = Real().calls;
    // Each renderer is drawn on its own or as one mesh of a dynamic batch.
    EXPECT_EQ(kVisible * kFrames,
              std::count_if(calls.begin(), calls.end(), [](const std::string& call)
                            { return call.rfind("DrawBuffers ", 0) == 0 || call.rfind("DynamicBatchMesh ", 0) == 0; }));
    EXPECT_GT(g_FilledOnWorkers.load(), 0u);
    RegisterRenderNodeHooks(kRendererMesh, &AddMeshRenderNodes, &AddMeshRenderNodesThreaded, nullptr, nullptr);
}
} // namespace
