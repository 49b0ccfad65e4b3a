// A text mesh and a GUI text drawn by a camera on the GL device (Mesa) with
// DejaVu Sans through the dynamic font path and the built-in font shader,
// and a GUI texture through the built-in GUI texture shader, compared with
// the golden frames.

#include "Runtime/Camera/Tests/CameraGLESFixture.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Runtime/Text/TextRendering.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/UI/IMGUI/GUILayer.h"
#include "Runtime/UI/IMGUI/GUITexture.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

using TextRenderingPrivate::Font;
using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::TextMesh;

namespace
{
constexpr int32_t kTextFrameWidth = 128, kTextFrameHeight = 64;

class TextCameraGLES : public CameraGLESTest
{
protected:
    // The base fixture's set lacks the text and GUI classes, so a class that these tests produce
    // or attach by its ID has to be added here.
    void RegisterClasses() override
    {
        RegisterMeshRenderingClasses();
        RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                               &Behaviour::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClass,
                               &PlayerSettings::InitializeClass, &PlayerSettings::PostInitializeClass, nullptr);
        RegisterClassCallbacks(Font::kClassID, &Font::RegisterClass, &Font::InitializeClass, nullptr,
                               &Font::CleanupClass);
        RegisterClassCallbacks(TextMesh::kClassID, &TextMesh::RegisterClass, &TextMesh::InitializeClass, nullptr,
                               nullptr);
        RegisterClassCallbacks(GUILayer::kClassID, &GUILayer::RegisterClass, &GUILayer::InitializeClass, nullptr,
                               &GUILayer::CleanupClass);
        RegisterClassCallbacks(GUIText::kClassID, &GUIText::RegisterClass, nullptr, nullptr, &GUIText::CleanupClass);
        RegisterClassCallbacks(GUITexture::kClassID, &GUITexture::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        CameraGLESTest::SetUp();
        // An ASSERT that fails in the base SetUp leaves only that function, so this one has to
        // check for itself before it goes on.
        if (HasFatalFailure())
            return;
        ResolveStaticVertexFormats();
        TextRenderingPrivate::TextRenderingModule::Create();
        Shader* shader = ProduceBuiltinShader(tools::kBuiltinFontShaderFolder);
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(shader->IsSupported());

        // The font's default material is made by hand: the built-in font shader sampling the
        // font's own texture. Its _Color is white, so the orange of the GUI text comes from
        // m_Color.
        font = MakeDejaVuFont();
        Texture* texture = font->m_Texture;
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetTexture(MaterialTestName("_MainTex"), texture);
        material->SetColor(MaterialTestName("_Color"), ColorRGBA(1, 1, 1, 1));
        font->m_DefaultMaterial = material;
    }
    void TearDown() override
    {
        // Only the GUI texture test fills this slot; clearing it here also covers a test that an
        // ASSERT ended early.
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        TextRenderingPrivate::TextRenderingModule::Destroy();
        CameraGLESTest::TearDown();
    }

    // Cleared to opaque dark blue; the frame as read back, rows top to bottom.
    gfxtest::RGBAImage RenderTextFrame()
    {
        // The camera renders before this function returns, so callers place their objects first.
        // It stands at z = -5, the objects at z = 0.
        GameObject* eye = MakeGameObject("camera", {Camera::kClassID, GUILayer::kClassID});
        TransformOf(eye).SetPosition(Vector3f(0, 0, -5));
        auto* camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
        camera->SetOrthographic(true);
        // The size is half the view height: 2 units over 64 rows, and so 4 units over the 128
        // columns.
        camera->SetOrthographicSize(1.0f); // 32 pixels a unit
        camera->SetClearFlags(Camera::kClearSolidColor);
        // 0.25 * 255 rounds to 64, the blue that the GUI texture test expects outside its inset.
        camera->SetBackgroundColor(ColorRGBA(0, 0, 0.25f, 1));
        auto* target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        target->ResetToDefaults();
        target->SetWidth(kTextFrameWidth);
        target->SetHeight(kTextFrameHeight);
        // EXPECT and not ASSERT in this helper, because ASSERT needs a function that returns void.
        EXPECT_TRUE(target->Create());
        camera->SetTargetTexture(target);
        camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
        // ReadbackImage is given no source, so the target has to be the active one before the
        // pixels are read.
        EXPECT_TRUE(RenderTexture::SetActive(target));

        gfxtest::RGBAImage frame(kTextFrameWidth, kTextFrameHeight);
        Image read(kTextFrameWidth, kTextFrameHeight, kTexFormatRGBA32);
        EXPECT_TRUE(gles.device->ReadbackImage(read, 0, 0, kTextFrameWidth, kTextFrameHeight, 0, 0));
        const size_t row = size_t(kTextFrameWidth) * 4;
        // The readback holds the bottom row first: frame row 0 takes read row 63, so the tests
        // count y from the top.
        for (int y = 0; y < kTextFrameHeight; ++y)
            std::memcpy(&frame.pixels[size_t(y) * row], read.GetRowPtr(kTextFrameHeight - 1 - y), row);
        return frame;
    }

    Font* font = nullptr;
};
} // namespace

// The text mesh (white, one font pixel a screen pixel) centred in the upper
// half, the GUI text (orange, pixel correct) centred in the lower half.
TEST_F(TextCameraGLES, ATextMeshAndAGUITextMatchTheGolden)
{
    GameObject* world = MakeGameObject("world text", {MeshRenderer::kClassID, TextMesh::kClassID});
    // Half a unit is 16 pixels, so the text centre lands on row 32 - 16 = 16, the middle of the
    // upper half.
    TransformOf(world).SetPosition(Vector3f(0, 0.5f, 0));
    auto* renderer = static_cast<MeshRenderer*>(world->QueryComponentExactClassID(MeshRenderer::kClassID));
    renderer->SetMaterialCount(1);
    auto* textMesh = static_cast<TextMesh*>(world->QueryComponentExactClassID(TextMesh::kClassID));
    textMesh->m_Font = font;
    // Anchors number a 3 x 3 grid by rows: 4 is column 4 % 3 = 1 and row 4 / 3 = 1, the centre.
    textMesh->m_Anchor = 4;
    textMesh->m_Alignment = 1;
    // m_PixelScale cancels out, which leaves 1 / 32 of a unit for a font pixel. The 32 must follow
    // the orthographic size and the frame height.
    textMesh->m_CharacterSize = 1.0f / (32 * font->m_PixelScale);
    textMesh->ApplyToMeshRenderer();
    textMesh->SetText("Kavel");

    GameObject* screen = MakeGameObject("screen text", {GUIText::kClassID});
    // A GUI position is a fraction of the frame from its bottom left: column 64 and 16 pixels up,
    // which is row 48 from the top.
    TransformOf(screen).SetPosition(Vector3f(0.5f, 0.25f, 0));
    auto* guiText = static_cast<GUIText*>(screen->QueryComponentExactClassID(GUIText::kClassID));
    guiText->m_Font = font;
    guiText->m_Anchor = 4;
    guiText->m_Alignment = 1;
    guiText->m_Color = ColorRGBA32(255, 160, 0, 255);
    guiText->m_Text = "GUI 98";

    const gfxtest::RGBAImage frame = RenderTextFrame();
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_TEXT_GOLDEN_FOLDER, frame, "TextMeshAndGUIText"));

    // Some of each text reached the frame, in its colour and half.
    int white = 0, orange = 0;
    // These counts do not rely on the golden image, so an empty golden could not pass an empty
    // frame.
    for (int y = 0; y < kTextFrameHeight; ++y)
        for (int x = 0; x < kTextFrameWidth; ++x)
        {
            const gfxtest::RGBA c = frame.At(x, y);
            // A comparison adds 0 or 1. Blended edge pixels are left out: half white over the
            // background is about (128, 128, 160).
            white += y < kTextFrameHeight / 2 && c[0] > 200 && c[1] > 200 && c[2] > 200;
            orange += y >= kTextFrameHeight / 2 && c[0] > 200 && c[1] > 100 && c[1] < 200 && c[2] < 100;
        }
    EXPECT_GT(white, 20);
    EXPECT_GT(orange, 20);
}

// A 64 x 32 pixel GUI texture centred by its pixel inset (no scale), white
// tint: each texel of the 4 x 4 image covers 16 x 8 pixels, upright, and
// nothing lies outside the inset.
TEST_F(TextCameraGLES, AGUITextureMatchesTheGolden)
{
    SetManagerInContext(ManagerContext::kScriptMapper, Object::Produce(ScriptMapper::kClassID));
    Shader* shader = ProduceBuiltinShader("Internal-GUITexture");
    ASSERT_NE(shader, nullptr);
    // The name goes straight into the map, so the index used for lookups by name has to be rebuilt
    // afterwards.
    GetScriptMapper()->m_Shaders.m_ObjectToName[PPtr<Shader>(shader)] = "Hidden/Internal-GUITexture";
    GetScriptMapper()->m_Shaders.RebuildNameIndex();

    auto* image = Produce<Texture2D>();
    ASSERT_TRUE(image->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    std::vector<ColorRGBA32> texels;
    // Red tells the column and green the row, in steps 32, 96, 160, 224, so a flipped or swapped
    // axis changes the colours checked below.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels.push_back(ColorRGBA32(uint8_t(x * 64 + 32), uint8_t(y * 64 + 32), 160, 255));
    ASSERT_TRUE(image->SetPixels32(0, texels.data(), 16));
    // Nearest filtering keeps a 16 x 8 block one flat colour; blending between texels would upset
    // the exact checks at block edges.
    image->SetFilterMode(kTexFilterNearest);
    image->Apply(false, false);

    GameObject* element = MakeGameObject("gui texture", {GUITexture::kClassID});
    TransformOf(element).SetPosition(Vector3f(0.5f, 0.5f, 0));
    TransformOf(element).SetLocalScale(Vector3f(0, 0, 1));
    auto* texture = static_cast<GUITexture*>(element->QueryComponentExactClassID(GUITexture::kClassID));
    texture->SetTexture(image);
    texture->m_Color = ColorRGBA(1, 1, 1, 1);
    // Around the centre (64, 32) this covers columns 32 to 95 and rows 16 to 47.
    texture->m_PixelInset = Rectf(-32, -16, 64, 32);

    const gfxtest::RGBAImage frame = RenderTextFrame();
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_TEXT_GOLDEN_FOLDER, frame, "GUITexture"));
    // Rows of the frame run from the top: texel row 0 is the bottom one.
    EXPECT_TRUE(gfxtest::PixelIs(frame, 32, 47, {32, 32, 160, 255}));
    EXPECT_TRUE(gfxtest::PixelIs(frame, 95, 16, {224, 224, 160, 255}));
    // First pixel of texel (1, 1): (48 - 32) / 16 = 1 across and (47 - 39) / 8 = 1 up, so a shift
    // by one pixel can show.
    EXPECT_TRUE(gfxtest::PixelIs(frame, 48, 39, {96, 96, 160, 255}));
    // One pixel past the left, right, top and bottom edges, where the clear colour must remain.
    for (const auto& [x, y] : {std::pair{31, 32}, {96, 32}, {64, 15}, {64, 48}})
        EXPECT_TRUE(gfxtest::PixelIs(frame, x, y, {0, 0, 64, 255})) << x << ", " << y;
}
