// Canvas batch builds on every job worker and geometry jobs writing the
// Metal stand-in's CPU buffers, on the device directly and behind the
// threaded client: renderers change each frame, one is destroyed while its
// canvas's jobs run, a camera-mode canvas is built without being drawn.
// Small scenes: the races show without many renderers.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Tests/CanvasDrawingTestSupport.h"
#include "Runtime/UI/Tests/UITestSupport.h"
#include "Runtime/UI/UIVertex.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ui_test;
using UI::Canvas;
using UI::CanvasRenderer;

namespace
{
// 20 canvases of 25 renderers make 500 renderers, each changed on 60 frames.
constexpr int kThreadCanvases = 20;
constexpr int kThreadRenderers = 25;
constexpr int kThreadFrames = 60;

// The parameter picks the device: false uses it directly, true puts the threaded client in front.
// Tests build scenes with MakeCanvas, then alternate ChangeRenderers and RunFrame. Canvases are
// recorded in m_Canvases and cameras in m_Cameras, because RunFrame and TearDown walk those lists
// to wait and to clean up.
class CanvasBatchThreads : public UITest, public ::testing::WithParamInterface<bool>
{
protected:
    void RegisterMoreClasses() override
    {
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
    }
    void SetUp() override
    {
        UITest::SetUp();
        CreateJobSystem();
        m_Device = m_Metal.Start(GetParam(), 64);
        // A fatal failure here skips the rest of SetUp, but gtest still runs TearDown, hence the
        // null check there.
        ASSERT_NE(m_Device, nullptr);
        // A frame is open from here on: RunFrame closes it and opens the next before it returns.
        m_Device->BeginFrame();
        m_Material = static_cast<Material*>(Object::Produce(Material::kClassID));
        // The two quads differ in size, 10 by 10 and 20 by 5, so switching between them changes a
        // renderer's bounds and not only its vertices.
        m_Meshes[0] = MakeQuadMesh(Rectf(0, 0, 10, 10));
        m_Meshes[1] = MakeQuadMesh(Rectf(0, 0, 20, 5), false);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // Geometry jobs write into device buffers, so they must be finished before the device
            // stops rendering and before the objects and buffers go away.
            for (Canvas* canvas : m_Canvases)
                UI::WaitForGeometry(*canvas);
            m_Device->FinishRendering();
        }
        UITest::TearDown();
        m_Metal.Stop();
        // The job system outlives the objects and the device, whose work runs on its workers.
        DestroyJobSystem();
    }

    Canvas& MakeCanvas(int32_t mode, std::vector<CanvasRenderer*>& renderers)
    {
        // The root starts inactive so that the render mode is already set when Activate brings the
        // canvas to life.
        GameObject* root = MakeObject("canvas", {Canvas::kClassID}, false);
        Canvas& canvas = Get<Canvas>(root);
        canvas.SetRenderModeInternal(mode);
        root->Activate();
        for (int i = 0; i < kThreadRenderers; ++i)
        {
            GameObject* child = MakeChild("graphic", root, {CanvasRenderer::kClassID});
            // Places the renderers on a 5 by 5 grid with a step of 12: renderer 7 lands at (24,
            // 12). The 20 wide quads reach into the next column, so some neighbours overlap and
            // the builds have depths to sort out.
            child->QueryTransform()->SetLocalPosition(Vector3f(float(i % 5) * 12, float(i / 5) * 12, 0));
            CanvasRenderer& renderer = Get<CanvasRenderer>(child);
            renderer.SetMesh(m_Meshes[i % 2]);
            renderer.SetMaterialCount(1);
            renderer.SetMaterial(m_Material, 0);
            renderers.push_back(&renderer);
        }
        m_Canvases.push_back(&canvas);
        return canvas;
    }

    // Colour, mesh and clipping of every renderer change each frame.
    void ChangeRenderers(const std::vector<CanvasRenderer*>& renderers, int frame)
    {
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            CanvasRenderer& r = *renderers[i];
            r.SetColor(ColorRGBA(float(frame % 7) / 7, 1, float(i % 3) / 3, 1));
            // A third of the renderers lose their mesh each frame, and which third moves on with
            // the frame. On frame 0 these are 0, 3, 6 and so on up to 24, or 9 of 25.
            if ((frame + int(i)) % 3 == 0)
                r.SetMesh(nullptr);
            else
                r.SetMesh(frame % 2 == 0 ? m_Meshes[0] : m_Meshes[1]);
            // Clipping is on in even frames, with a rectangle that slides right by the frame
            // number, and off in odd ones.
            if (frame % 2 == 0)
                r.EnableRectClipping(Rectf(float(frame), 0, 40, 40));
            else
                r.DisableRectClipping();
        }
    }

    // The frame's build on the workers, the hand over to cameras, then what
    // drawing waits for; the camera lists are emptied as a render would.
    void RunFrame()
    {
        // The order matters: the build starts the work, the two emit calls hand its results to
        // cameras, and only then are the geometry jobs waited for, before the frame that uses
        // their buffers is ended.
        UI::GetCanvasManagerPtr()->WillRenderCanvases();
        UI::EmitWorldCanvases();
        UI::EmitCameraCanvases();
        for (Canvas* canvas : m_Canvases)
            UI::WaitForGeometry(*canvas);
        // No camera renders in these tests, so without this the lists would grow from frame to
        // frame and the emptiness check in the camera test would fail.
        for (Camera* camera : m_Cameras)
            camera->GetIntermediateRenderers().Clear(0);
        m_Device->EndFrame();
        m_Device->PresentFrameNoArgs();
        // Only the direct device has its submitted work completed by hand here.
        if (!GetParam())
            m_Metal.Complete();
        m_Device->BeginFrame();
    }

    MetalStandInDevice m_Metal;
    GfxDevice* m_Device = nullptr;
    Material* m_Material = nullptr;
    Mesh* m_Meshes[2] = {};
    std::vector<Canvas*> m_Canvases;
    std::vector<Camera*> m_Cameras;
};

TEST_P(CanvasBatchThreads, ManyCanvasesChangingEveryFrameBuildOnTheWorkers)
{
    std::vector<std::vector<CanvasRenderer*>> renderers(kThreadCanvases);
    // Every fourth canvas is a world-space one, which makes 5 world canvases and 15 overlays.
    for (int c = 0; c < kThreadCanvases; ++c)
        MakeCanvas(c % 4 == 0 ? UI::kWorldSpace : UI::kScreenSpaceOverlay, renderers[static_cast<size_t>(c)]);
    m_Cameras.push_back(&Get<Camera>(MakeObject("eye", {Camera::kClassID}, true, Transform::kClassID)));
    for (int frame = 0; frame < kThreadFrames; ++frame)
    {
        for (const std::vector<CanvasRenderer*>& list : renderers)
            ChangeRenderers(list, frame);
        RunFrame();
    }
    // The last build drew what the renderers hold: some of every canvas.
    for (Canvas* canvas : m_Canvases)
    {
        // The last frame is 59, an odd one, so clipping is off. Renderers 1, 4 and so on up to 22
        // have no mesh, which leaves 17 of 25 on each canvas to draw.
        const UI::CanvasBatchResult* batches = canvas->GetRenderData().FindBatchData();
        ASSERT_NE(batches, nullptr);
        EXPECT_GT(batches->vertexCount, 0u);
    }
}

TEST_P(CanvasBatchThreads, ARendererDestroyedWhileItsCanvasBuildsIsWaitedFor)
{
    std::vector<CanvasRenderer*> renderers;
    MakeCanvas(UI::kScreenSpaceOverlay, renderers);
    for (int frame = 0; frame < 6; ++frame)
    {
        ChangeRenderers(renderers, frame);
        UI::GetCanvasManagerPtr()->WillRenderCanvases();
        // The jobs of this frame's build may still run.
        CanvasRenderer* going = renderers.back();
        // The pointer leaves the list before the object is destroyed, so the next ChangeRenderers
        // does not touch a dead renderer. RunFrame then builds the same canvas again without it.
        renderers.pop_back();
        DestroyObjectImmediate(going);
        RunFrame();
    }
    const UI::CanvasBatchResult* batches = m_Canvases[0]->GetRenderData().FindBatchData();
    ASSERT_NE(batches, nullptr);
    // Six frames destroy six renderers, leaving 19 quads of four vertices, 76 at most. It is an
    // upper bound because some of those left have no mesh on the last frame.
    EXPECT_LE(batches->vertexCount, uint32_t(kThreadRenderers - 6) * 4);
}

TEST_P(CanvasBatchThreads, ACanvasBuiltWhileItsCameraIsOffChangesTheNextFrame)
{
    Camera& camera = Get<Camera>(MakeObject("eye", {Camera::kClassID}, true, Transform::kClassID));
    m_Cameras.push_back(&camera);
    std::vector<CanvasRenderer*> renderers;
    Canvas& canvas = MakeCanvas(UI::kScreenSpaceCamera, renderers);
    canvas.SetCameraInternal(&camera);
    for (int frame = 0; frame < 8; ++frame)
    {
        camera.SetEnabled(frame != 3);
        ChangeRenderers(renderers, frame);
        UI::GetCanvasManagerPtr()->WillRenderCanvases();
        UI::EmitCameraCanvases();
        // The list is empty on frame 3 alone, when the camera is off. RunFrame cleared it at the
        // end of the frame before, so a count above 0 comes from this frame's emit.
        EXPECT_EQ(camera.GetIntermediateRenderers().GetCount() == 0, frame == 3) << frame;
        RunFrame();
    }
}

// Each test runs twice, and the generator turns the bool into a readable suffix for the test name.
INSTANTIATE_TEST_SUITE_P(DirectAndThreaded, CanvasBatchThreads, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "BehindTheThreadedClient" : "OnTheDevice"; });
} // namespace
