// The immediate-mode GUI's texture drawing on the GL device (Mesa): a repaint
// clip state sets up GUI coordinates (y down, pixels from the top left) on a
// 128 x 128 target, and a nine-sliced quad lands on whole pixels.

#include "Runtime/UI/IMGUI/GUIClipState.h"
#include "Runtime/UI/IMGUI/GUIDrawing.h"
#include "Runtime/UI/IMGUI/GUIState.h"
#include "Runtime/UI/Tests/CanvasDrawingGLESFixture.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{
class IMGUIDrawingGLES : public CanvasDrawingGLES
{
protected:
    void SetUp() override
    {
        CanvasDrawingGLES::SetUp();
        if (HasFatalFailure())
            return;
        tools::ShaderAsset asset;
        std::string error;
        ASSERT_TRUE(tools::ReadShaderSource(tools::BuiltinShaderSourceFolder() + "/Internal-GUITexture",
                                            tools::ShaderCodeForm::kBlob, asset, error))
            << error;
        m_GUIShader = ProduceShaderFromAsset(asset);
        ASSERT_TRUE(m_GUIShader->IsSupported());
        m_GUIMaterial = Material::CreateMaterial(m_GUIShader, 0);
        CreateGUIStates();
        m_Target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        m_Target->ResetToDefaults();
        m_Target->SetWidth(kCanvasFrameSize);
        m_Target->SetHeight(kCanvasFrameSize);
        ASSERT_TRUE(m_Target->Create());
    }
    void TearDown() override
    {
        DestroyGUIStates();
        CanvasDrawingGLES::TearDown();
    }

    // Clears to opaque black, begins a repaint on display 0 and draws.
    template <class Draw> gfxtest::RGBAImage Repaint(Draw draw)
    {
        EXPECT_TRUE(RenderTexture::SetActive(m_Target));
        const float black[4] = {0, 0, 0, 1};
        GetGfxDevice()->Clear(kGfxClearAll, black, 1.0f, 0);
        InputEvent event(0);
        event.type = kGUIRepaint;
        GUIState& state = GetGUIState(0);
        state.clipState.Begin(event);
        draw();
        state.clipState.End(event);
        return ReadFrame();
    }

    Shader* m_GUIShader = nullptr;
    Material* m_GUIMaterial = nullptr;
};

TEST_F(IMGUIDrawingGLES, AQuadCoversWholePixelsWithYDown)
{
    const gfxtest::RGBAImage frame = Repaint(
        [&] { DrawGUITexture(Rectf(10.4f, 10.6f, 20, 20), m_White, ColorRGBA32(255, 255, 255, 255), m_GUIMaterial); });
    // Pixels (10, 11) up to (29, 30) from the top left; the frame's rows run
    // from the top.
    EXPECT_TRUE(gfxtest::PixelIs(frame, 10, 11, {255, 255, 255, 255}));
    EXPECT_TRUE(gfxtest::PixelIs(frame, 29, 30, {255, 255, 255, 255}));
    EXPECT_TRUE(gfxtest::PixelIs(frame, 9, 11, {0, 0, 0, 255}));
    EXPECT_TRUE(gfxtest::PixelIs(frame, 10, 10, {0, 0, 0, 255}));
    EXPECT_TRUE(gfxtest::PixelIs(frame, 30, 30, {0, 0, 0, 255}));
    EXPECT_TRUE(gfxtest::PixelIs(frame, 29, 31, {0, 0, 0, 255}));
}

TEST_F(IMGUIDrawingGLES, ANineSlicedQuadKeepsItsCornersAndTints)
{
    // The 4 x 4 pattern with one-texel borders on a 40 x 40 quad: the corner
    // texels stay 10 x 10 pixels, the middle stretches.
    GUITextureBorders borders;
    borders.left = borders.right = borders.top = borders.bottom = 10;
    const gfxtest::RGBAImage frame = Repaint(
        [&]
        {
            DrawGUITexture(Rectf(20, 20, 80, 80), m_Pattern, Rectf(0, 0, 1, 1), borders,
                           ColorRGBA32(255, 255, 255, 255), 0.1f, m_GUIMaterial);
        });
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_UI_GOLDEN_FOLDER, frame, "IMGUINineSlice"));
    EXPECT_TRUE(gfxtest::PixelIs(frame, 2, 2, {0, 0, 0, 255}));
    // The texel at the image's bottom-left (x 0, y 0) sits at the quad's
    // lower-left corner: GUI y grows downwards, the image stays upright.
    EXPECT_TRUE(gfxtest::PixelIs(frame, 22, 97, {32, 32, 160, 255}));
    EXPECT_TRUE(gfxtest::PixelIs(frame, 97, 22, {224, 224, 160, 255}));
}
} // namespace
