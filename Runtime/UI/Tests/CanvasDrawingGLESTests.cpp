// Canvases drawn on the GL device (Mesa) with the built-in UI shader: the
// same scene of three coloured quads and one textured quad as an overlay
// canvas and as a world-space canvas seen by a camera, against goldens.

#include "Runtime/UI/Tests/CanvasDrawingGLESFixture.h"

#include <gtest/gtest.h>

using namespace ui_test;
using UI::Canvas;

namespace
{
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
