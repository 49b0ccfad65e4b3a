// The GL drawing scene behind the threaded client and its render thread.

#include "Runtime/UI/Tests/CanvasDrawingGLESFixture.h"

#include <gtest/gtest.h>

using namespace ui_test;
using UI::Canvas;

namespace
{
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

} // namespace
