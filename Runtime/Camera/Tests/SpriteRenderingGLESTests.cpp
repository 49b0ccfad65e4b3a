// Cameras render sprite renderers with the built-in sprite shader on the GL
// device (Mesa): point-sampled texels land on whole pixels, flips mirror
// them, tints multiply by exact fractions, and batched sprites give the
// picture that unbatched ones give.

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/CameraGLESFixture.h"
#include "Runtime/Camera/Tests/MeshRenderingClasses.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Meshes/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The 8 x 8 pattern: every texel its own colour.
gfxtest::RGBA PatternTexel(int x, int y)
{
    return {uint8_t(x * 32 + 16), uint8_t(y * 32 + 16), uint8_t(((x + y) & 1) * 255), 255};
}

// The built-in sprite shader as the data tools store it.
Shader* LoadBuiltinSpriteShader()
{
    return ProduceBuiltinShader(tools::kSpriteShaderFolder);
}

// An orthographic camera showing the square from -1 to 1 (32 pixels a unit
// on the 64 x 64 target), sprites with the built-in sprite shader.
class SpriteCameraGLES : public CameraGLESTest
{
protected:
    void RegisterClasses() override
    {
        RegisterMeshRenderingClasses();
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Sprite::kClassID, &Sprite::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(SpriteRenderer::kClassID, &SpriteRenderer::RegisterClass,
                               &SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass);
        RegisterClassCallbacks(BuildSettings::kClassID, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        CameraGLESTest::SetUp();
        if (HasFatalFailure())
            return;
        // As graphics start does: the sprites' vertex formats for this device.
        ResolveStaticVertexFormats();
        m_Shader = LoadBuiltinSpriteShader();
        ASSERT_TRUE(m_Shader->IsSupported());
        // As the sprites' default material sets it.
        m_Material = Material::CreateMaterial(m_Shader, 0);
        m_Material->SetColor(MaterialTestName("_Color"), ColorRGBA(1, 1, 1, 1));
        m_Texture = MakePatternTexture();
    }
    void TearDown() override
    {
        SetManagerInContext(ManagerContext::kBuildSettings, nullptr);
        CameraGLESTest::TearDown();
    }

    Texture2D* MakePatternTexture()
    {
        auto* texture = Produce<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1, 0));
        std::vector<ColorRGBA32> texels;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const gfxtest::RGBA c = PatternTexel(x, y);
                texels.emplace_back(c[0], c[1], c[2], c[3]);
            }
        EXPECT_TRUE(texture->SetPixels32(0, texels.data(), 64));
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        texture->Apply(false, false);
        return texture;
    }
    Sprite* MakePatternSprite(const Rectf& rect, float pixelsPerUnit)
    {
        Sprite* sprite = Sprite::Create(m_Texture, rect, Vector2f(0.5f, 0.5f), pixelsPerUnit, 0,
                                        kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), nullptr);
        EXPECT_NE(sprite, nullptr);
        return sprite;
    }
    SpriteRenderer& MakeSpriteRenderer(Sprite* sprite, const Vector3f& position)
    {
        GameObject* object = MakeGameObject("Sprite", {SpriteRenderer::kClassID});
        TransformOf(object).SetPosition(position);
        auto* renderer = static_cast<SpriteRenderer*>(object->QueryComponentExactClassID(SpriteRenderer::kClassID));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(m_Material, 0);
        renderer->SetSprite(sprite->GetInstanceID());
        return *renderer;
    }
    // Cleared to opaque black; the frame as read back, rows top to bottom.
    gfxtest::RGBAImage RenderFrame()
    {
        if (m_Target == nullptr)
        {
            GameObject* eye = MakeGameObject("camera", {Camera::kClassID});
            TransformOf(eye).SetPosition(Vector3f(0, 0, -5));
            m_Camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
            m_Camera->SetOrthographic(true);
            m_Camera->SetOrthographicSize(1.0f);
            m_Camera->SetClearFlags(Camera::kClearSolidColor);
            m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
            m_Target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
            m_Target->ResetToDefaults();
            m_Target->SetWidth(kTestDisplaySize);
            m_Target->SetHeight(kTestDisplaySize);
            EXPECT_TRUE(m_Target->Create());
            m_Camera->SetTargetTexture(m_Target);
        }
        m_Camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
        EXPECT_TRUE(RenderTexture::SetActive(m_Target));
        return ReadActiveFrame();
    }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Texture2D* m_Texture = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Target = nullptr;
};

// The whole pattern at 4 pixels a unit fills the target, each texel an 8 x 8
// block: every pixel shows its texel exactly, mirrored when flipped in x.
TEST_F(SpriteCameraGLES, PointSampledTexelsCoverWholePixelsAndFlipXMirrorsThem)
{
    SpriteRenderer& renderer = MakeSpriteRenderer(MakePatternSprite(Rectf(0, 0, 8, 8), 4.0f), Vector3f(0, 0, 0));
    for (bool flipX : {false, true})
    {
        SCOPED_TRACE(flipX ? "flip x" : "as cut");
        renderer.SetFlipX(flipX);
        const gfxtest::RGBAImage frame = RenderFrame();
        gfxtest::RGBAImage expected(kTestDisplaySize, kTestDisplaySize);
        for (int y = 0; y < kTestDisplaySize; ++y)
            for (int x = 0; x < kTestDisplaySize; ++x)
                expected.Set(x, y, PatternTexel(flipX ? 7 - x / 8 : x / 8, 7 - y / 8));
        EXPECT_TRUE(gfxtest::ImagesEqual(frame, expected));
    }
}

// The vertex colour multiplies the texel; alpha blends over the black clear.
// Fractions of 255 give exact bytes.
TEST_F(SpriteCameraGLES, TintMultipliesTheTexelByExactFractions)
{
    // Texel (7, 6) is (240, 208, 255): the one-texel sprite covers the target.
    SpriteRenderer& renderer = MakeSpriteRenderer(MakePatternSprite(Rectf(7, 6, 1, 1), 0.5f), Vector3f(0, 0, 0));
    const struct
    {
        ColorRGBA32 tint;
        gfxtest::RGBA expected;
    } cases[] = {
        {ColorRGBA32(255, 255, 255, 255), {240, 208, 255, 255}},
        {ColorRGBA32(85, 0, 51, 255), {80, 0, 51, 255}},  // a third, none, a fifth
        {ColorRGBA32(255, 0, 255, 51), {48, 0, 51, 214}}, // a fifth over black: alpha 0.2 x 0.2 + 0.8
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.tint.r) << ", " << int(c.tint.g) << ", " << int(c.tint.b) << ", "
                                        << int(c.tint.a));
        renderer.SetColor(c.tint.ToColorRGBA());
        const gfxtest::RGBAImage frame = RenderFrame();
        EXPECT_TRUE(gfxtest::ImagesEqual(frame, gfxtest::RGBAImage(kTestDisplaySize, kTestDisplaySize, c.expected)));
    }
}

// A thousand small sprites of one material, each with its own cut, tint and
// flips, on a grid of 2 x 2 pixel cells: the batched frame is the frame drawn
// one sprite at a time.
TEST_F(SpriteCameraGLES, AThousandBatchedSpritesMatchTheSameSpritesUnbatched)
{
    std::vector<Sprite*> cuts;
    for (int y = 0; y < 8; y += 2)
        for (int x = 0; x < 8; x += 2)
            cuts.push_back(MakePatternSprite(Rectf(float(x), float(y), 2, 2), 32.0f));
    constexpr int kSprites = 1000;
    constexpr int kColumns = kTestDisplaySize / 2;
    for (int i = 0; i < kSprites; ++i)
    {
        const float x = -1.0f + (float(i % kColumns) * 2 + 1) / 32.0f;
        const float y = -1.0f + (float(i / kColumns) * 2 + 1) / 32.0f;
        SpriteRenderer& renderer = MakeSpriteRenderer(cuts[size_t(i) % cuts.size()], Vector3f(x, y, 0));
        renderer.SetColor(ColorRGBA(float(1 + i % 4) / 4, float(1 + i % 3) / 3, 1, 1));
        renderer.SetFlipX(i % 2 == 1);
        renderer.SetFlipY(i % 7 == 3);
    }
    auto* build =
        static_cast<BuildSettings*>(Object::Produce(BuildSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerInContext(ManagerContext::kBuildSettings, build);
    build->enableDynamicBatching = true;
    const gfxtest::RGBAImage batched = RenderFrame();
    build->enableDynamicBatching = false;
    const gfxtest::RGBAImage single = RenderFrame();
    EXPECT_TRUE(gfxtest::ImagesMatch(batched, single));
    // The sprites were drawn from the bottom left; the last cell of the top
    // row is still clear.
    EXPECT_NE(batched.At(0, kTestDisplaySize - 1), (gfxtest::RGBA{0, 0, 0, 255}));
    EXPECT_EQ(batched.At(kTestDisplaySize - 1, 0), (gfxtest::RGBA{0, 0, 0, 255}));
}
} // namespace
