// The immediate-mode GUI's texture drawing on the GL device (Mesa): a repaint
// clip state sets up GUI coordinates (y down, pixels from the top left) on a
// 128 x 128 target, a nine-sliced quad lands on whole pixels, and the two
// clip shaders cut drawing off at the visible rectangle.

#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRendering.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/UI/IMGUI/GUIClipState.h"
#include "Runtime/UI/IMGUI/GUIDrawing.h"
#include "Runtime/UI/IMGUI/GUIState.h"
#include "Runtime/UI/IMGUI/GUIStyle.h"
#include "Runtime/UI/IMGUI/GUITexture.h"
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
        m_GUIMaterial = BuiltinMaterial("Internal-GUITexture");
        ASSERT_NE(m_GUIMaterial, nullptr);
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
        // The clip texture is a built-in one: it goes with the device, before
        // the fixture destroys every object.
        BuiltinTextures::DestroyAll();
        CanvasDrawingGLES::TearDown();
    }

    // A material on the built-in shader of that source folder; the clip
    // shaders get the clip texture, as the GUI's own clip materials do.
    Material* BuiltinMaterial(const char* folder)
    {
        Shader* shader = ProduceBuiltinShader(folder);
        if (shader == nullptr || !shader->IsSupported())
            return nullptr;
        Material* material = Material::CreateMaterial(shader, 0);
        if (std::string(folder) != "Internal-GUITexture")
            material->SetTexture(GUIPropertyName("_GUIClipTexture"), GetGUIClipTexture());
        return material;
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
// The visible rectangle (30, 30, 40, 40) inside a quad from (10, 10) to
// (110, 110): only pixels 30 .. 69 on both axes are drawn, for images and for
// text alike; text takes its colour from the vertices and only alpha from
// its texture.
TEST_F(IMGUIDrawingGLES, TheClipShadersDrawOnlyInsideTheVisibleRectangle)
{
    struct Case
    {
        const char* folder;
        ColorRGBA32 inside; // what a pattern texel (32, 32, 160) drawn white gives
    };
    const Case cases[] = {
        {"Internal-GUITextureClip", ColorRGBA32(32, 32, 160, 255)},
        {"Internal-GUITextureClipText", ColorRGBA32(255, 255, 255, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        Material* material = BuiltinMaterial(c.folder);
        ASSERT_NE(material, nullptr);
        const gfxtest::RGBAImage frame = Repaint(
            [&]
            {
                SetClipTextureRect(Rectf(30, 30, 40, 40));
                // One pattern texel stretched over the quad: source (0, 0)
                // .. (0.25, 0.25) is the bottom-left texel.
                DrawGUITexture(Rectf(10, 10, 100, 100), m_Pattern, Rectf(0, 0, 0.25f, 0.25f), GUITextureBorders(),
                               ColorRGBA32(255, 255, 255, 255), 1.0f, material);
            });
        const gfxtest::RGBA inside{c.inside.r, c.inside.g, c.inside.b, 255};
        const gfxtest::RGBA black{0, 0, 0, 255};
        for (const auto& [x, y] : {std::pair{30, 30}, {69, 69}, {30, 69}, {50, 50}})
            EXPECT_TRUE(gfxtest::PixelIs(frame, x, y, inside)) << x << ", " << y;
        for (const auto& [x, y] : {std::pair{29, 50}, {50, 29}, {70, 50}, {50, 70}, {15, 15}, {100, 100}})
            EXPECT_TRUE(gfxtest::PixelIs(frame, x, y, black)) << x << ", " << y;
    }
}
// A style as a skin's box has it: a nine-sliced background and a label, drawn
// with the clip materials the GUI finds by name and DejaVu Sans through the
// dynamic font path.
class IMGUIStyleGLES : public IMGUIDrawingGLES
{
protected:
    void RegisterMoreClasses() override
    {
        IMGUIDrawingGLES::RegisterMoreClasses();
        RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClass,
                               &PlayerSettings::InitializeClass, &PlayerSettings::PostInitializeClass, nullptr);
        RegisterClassCallbacks(Font::kClassID, &Font::RegisterClass, &Font::InitializeClass, nullptr,
                               &Font::CleanupClass);
        RegisterClassCallbacks(ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GUITexture::kClassID, &GUITexture::RegisterClass, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        IMGUIDrawingGLES::SetUp();
        if (HasFatalFailure())
            return;
        TextRenderingPrivate::TextRenderingModule::Create();
        SetManagerInContext(ManagerContext::kScriptMapper, Object::Produce(ScriptMapper::kClassID));
        for (const char* name :
             {"Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText", "Hidden/Internal-GUITexture"})
        {
            Shader* shader = ProduceBuiltinShader(std::string(name).substr(std::strlen("Hidden/")));
            ASSERT_NE(shader, nullptr);
            GetScriptMapper()->m_Shaders.m_ObjectToName[PPtr<Shader>(shader)] = name;
        }
        GetScriptMapper()->m_Shaders.RebuildNameIndex();

        m_Font = MakeDejaVuFont();
    }
    void TearDown() override
    {
        TextRenderingPrivate::TextRenderingModule::Destroy();
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        IMGUIDrawingGLES::TearDown();
    }

    Font* m_Font = nullptr;
};

TEST_F(IMGUIStyleGLES, ABoxWithALabelMatchesTheGolden)
{
    // 32 x 32 texels in 8 x 8 blocks, each block its own colour; borders of
    // one block.
    Texture2D* blocks = MakeTexture(32, [](int x, int y)
                                    { return ColorRGBA32(uint8_t(x / 8 * 64 + 32), uint8_t(y / 8 * 64 + 32), 160, 255); });
    GUIStyle box;
    box.states[kGUIStateNormal].background = blocks->GetInstanceID();
    box.states[kGUIStateNormal].textColor = ColorRGBA(1, 1, 0.5f, 1);
    box.border = {8, 8, 8, 8};
    box.padding = {4, 4, 4, 4};
    box.font = m_Font->GetInstanceID();
    box.alignment = 4; // middle centre
    GUIContent label;
    label.text = {'K', 'a', 'v', 'e', 'l'};
    const gfxtest::RGBAImage frame = Repaint(
        [&] { box.Draw(GetGUIState(0), Rectf(14, 34, 100, 60), label, false, false, false, false); });
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_UI_GOLDEN_FOLDER, frame, "IMGUILabelBox"));

    // The background's corner blocks keep their 8 x 8 pixels (the image
    // upright: its first row at the bottom), the box ends at its rectangle,
    // and the label's colour reached the middle of the box.
    for (const auto& [x, y] : {std::pair{14, 93}, {21, 86}})
        EXPECT_TRUE(gfxtest::PixelIs(frame, x, y, {32, 32, 160, 255})) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{113, 34}, {106, 41}})
        EXPECT_TRUE(gfxtest::PixelIs(frame, x, y, {224, 224, 160, 255})) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{13, 60}, {114, 60}, {60, 33}, {60, 94}})
        EXPECT_TRUE(gfxtest::PixelIs(frame, x, y, {0, 0, 0, 255})) << x << ", " << y;
    int labelPixels = 0;
    for (int y = 44; y < 84; ++y)
        for (int x = 24; x < 104; ++x)
        {
            const gfxtest::RGBA p = frame.At(x, y);
            labelPixels += p[0] > 240 && p[1] > 240 && p[2] < 160 ? 1 : 0;
        }
    EXPECT_GT(labelPixels, 20) << "the label drew in its text colour";
}
// A GUI texture as a camera's GUI layer draws it: pixels from the viewport's
// lower-left corner, y up, the texture times the element's colour, and its
// borders kept unstretched.
TEST_F(IMGUIStyleGLES, AGUITextureMatchesTheGolden)
{
    Texture2D* blocks = MakeTexture(32, [](int x, int y)
                                    { return ColorRGBA32(uint8_t(x / 8 * 64 + 32), uint8_t(y / 8 * 64 + 32), 160, 255); });
    GameObject* holder = MakeObject("texture", {GUITexture::kClassID});
    GUITexture& element = Get<GUITexture>(holder);
    holder->QueryTransform()->SetLocalScale(Vector3f(0, 0, 0));
    holder->QueryTransform()->SetLocalPosition(Vector3f(0, 0, 0));
    element.SetTexture(blocks);
    element.m_PixelInset = Rectf(16, 8, 96, 64);
    element.m_Color = ColorRGBA(1, 1, 1, 1);
    element.m_LeftBorder = element.m_RightBorder = element.m_TopBorder = element.m_BottomBorder = 8;
    const gfxtest::RGBAImage frame =
        Repaint([&] { element.RenderGUIElement(Rectf(0, 0, kCanvasFrameSize, kCanvasFrameSize)); });
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_UI_GOLDEN_FOLDER, frame, "GUITextureNineSlice"));
    // The inset spans x 16 .. 111 and, from the bottom, y 8 .. 71 (rows 56 ..
    // 119 from the top); the lower-left corner block keeps its 8 x 8 texels.
    for (const auto& [x, y] : {std::pair{16, 119}, {23, 112}})
        EXPECT_TRUE(gfxtest::PixelIs(frame, x, y, {32, 32, 160, 255})) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{111, 56}, {104, 63}})
        EXPECT_TRUE(gfxtest::PixelIs(frame, x, y, {224, 224, 160, 255})) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{15, 90}, {112, 90}, {60, 55}, {60, 120}})
        EXPECT_TRUE(gfxtest::PixelIs(frame, x, y, {0, 0, 0, 255})) << x << ", " << y;
}
} // namespace
