// A stencil mask on the GL device (Mesa) with the built-in UI shader: a mask
// quad that writes stencil 1 with no colour, then a larger quad drawn only
// where the stencil equals 1, as the UI toolkit's stencil materials set them.

#include "Runtime/UI/Tests/CanvasDrawingGLESFixture.h"

#include <gtest/gtest.h>

using namespace ui_test;
using UI::Canvas;
using UI::CanvasRenderer;

namespace
{
class CanvasStencilGLES : public CanvasDrawingGLES
{
protected:
    // A copy of the UI material with the stencil settings of one mask depth.
    Material* StencilCopy(float ref, float op, float comp, float read, float write, float colorMask, bool alphaClip)
    {
        Material* m = Material::CreateMaterial(m_Shader, 0);
        const std::pair<const char*, float> values[] = {{"_UIStencilRef", ref},     {"_UIStencilOp", op},
                                                        {"_UIStencilFunc", comp},   {"_UIStencilRead", read},
                                                        {"_UIStencilWrite", write}, {"_UIColorWrite", colorMask},
                                                        {"_UIAlphaClipOn", alphaClip ? 1.0f : 0.0f}};
        for (const auto& [property, value] : values)
        {
            FastPropertyName name;
            name.Init(property);
            m->SetFloat(name, value);
        }
        if (alphaClip)
            m->EnableKeyword("KAVEL_UI_CLIP_ALPHA");
        return m;
    }
    void AddQuad(GameObject* root, const char* name, const Rectf& rect, Material* material, const ColorRGBA& color)
    {
        GameObject* child = MakeChild(name, root, {CanvasRenderer::kClassID});
        CanvasRenderer& renderer = Get<CanvasRenderer>(child);
        renderer.SetMesh(MakeQuadMesh(rect));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        renderer.SetTexture(m_White);
        renderer.SetColor(color);
    }
};

TEST_F(CanvasStencilGLES, ContentUnderAMaskShowsOnlyWhereTheMaskWroteItsBit)
{
    GameObject* root = MakeObject("canvas", {Canvas::kClassID}, false);
    Get<Canvas>(root).SetRenderModeInternal(UI::kScreenSpaceOverlay);
    root->Activate();
    // The outermost mask: reference 1, replace, always, no colour.
    AddQuad(root, "mask", Rectf(-30, -30, 60, 60), StencilCopy(1, 2, 8, 255, 255, 0, true), ColorRGBA(1, 1, 1, 1));
    // A graphic below it: drawn where the stencil equals 1, stencil kept.
    AddQuad(root, "content", Rectf(-60, -60, 120, 120), StencilCopy(1, 0, 3, 1, 0, 15, false),
            ColorRGBA(1, 0, 0, 1));
    const gfxtest::RGBAImage frame = RenderFrame();
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_UI_GOLDEN_FOLDER, frame, "CanvasStencilMask"));
    EXPECT_TRUE(gfxtest::PixelIs(frame, 64, 64, {255, 0, 0, 255}));  // inside the mask
    EXPECT_TRUE(gfxtest::PixelIs(frame, 12, 12, {0, 0, 0, 255}));    // content outside the mask
    EXPECT_TRUE(gfxtest::PixelIs(frame, 100, 40, {0, 0, 0, 255}));   // likewise
    EXPECT_TRUE(gfxtest::PixelIs(frame, 2, 2, {0, 0, 0, 255}));      // background
}
} // namespace
