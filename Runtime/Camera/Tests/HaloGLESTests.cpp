// A halo drawn by a camera's render on the GL device (Mesa) with the built-in
// light-halo shader: its strip fills the square of its size around it, the
// colour times the falloff texture's alpha added to the cleared target.

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/Tests/CameraGLESFixture.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class HaloCameraGLES : public CameraGLESTest
{
protected:
    void RegisterClasses() override
    {
        RegisterMeshRenderingClasses();
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        SetRenderModuleHooks(nullptr);
        SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
        CameraGLESTest::TearDown();
        // The formats resolved for this device go with it; later suites
        // must not draw through them.
        StaticVertexFormat::ResolveAll([](uint32_t) -> VertexFormat* { return nullptr; });
    }
};

TEST_F(HaloCameraGLES, AHaloFillsItsSquareAddedToTheBackground)
{
    ResolveStaticVertexFormats();
    Shader* shader = ProduceBuiltinShader("Internal-Halo");
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported());
    auto* settings = Produce<GraphicsSettings>();
    SetManagerInContext(ManagerContext::kGraphicsSettings, settings);
    settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader.SetInstanceID(shader->GetInstanceID());

    // A falloff of half alpha everywhere.
    auto* falloff = Produce<Texture2D>();
    ASSERT_TRUE(falloff->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0));
    const std::vector<ColorRGBA32> texels(4, ColorRGBA32(255, 255, 255, 128));
    ASSERT_TRUE(falloff->SetPixels32(0, texels.data(), 4));
    falloff->Apply(false, false);
    GetSharedPassContext()->m_Properties.SetTexture(MaterialTestName("_HaloFalloff"), falloff);

    InstallHaloAndFlareHooks();
    HaloManager& halos = *GetHaloManager();
    halos.UpdateHalo(halos.AddHalo(), Vector3f(0, 0, 0), ColorRGBA32(255, 0, 255, 255), 1, 0.5f);
    RenderSquareView([](Camera& camera) { camera.SetBackgroundColor(ColorRGBA(0, 0, 40 / 255.0f, 1)); });

    // 32 pixels a unit: the square from -0.5 to 0.5 is columns and rows 16 to 47.
    const gfxtest::RGBAImage frame = ReadActiveFrame();
    gfxtest::RGBAImage expected(kTestDisplaySize, kTestDisplaySize, {0, 0, 40, 255});
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x)
            expected.Set(x, y, {128, 0, 168, 255});
    EXPECT_TRUE(gfxtest::ImagesMatch(frame, expected));
}
} // namespace
