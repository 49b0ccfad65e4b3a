// The skybox drawn by a camera that clears to it, on the GL device (Mesa):
// a six-pass test skybox, one solid colour per pass, seen along +z shows the
// colour of pass 0 at the image centre and pass 2 (+x) at the right edge.

#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/Tests/CameraGLESFixture.h"
#include "Runtime/Camera/Tests/SixPassSkyShader.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/GI/Skybox.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Shaders/Material.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
Material* g_SkyboxTestMaterial = nullptr;

class SkyboxCameraGLES : public CameraGLESTest
{
protected:
    void TearDown() override
    {
        ReleaseSkyboxBuffers();
        SetCameraRenderSetupHooks(nullptr);
        g_SkyboxTestMaterial = nullptr;
        CameraGLESTest::TearDown();
        StaticVertexFormat::ResolveAll([](uint32_t) -> VertexFormat* { return nullptr; });
    }
};

TEST_F(SkyboxCameraGLES, ASixSidedSkyShowsTheFaceOfEachPass)
{
    ResolveStaticVertexFormats();
    Shader* shader = LoadSixPassSkyShader("SkyboxGLES");
    ASSERT_TRUE(shader->IsSupported());
    g_SkyboxTestMaterial = Material::CreateMaterial(shader, 0);
    ASSERT_EQ(g_SkyboxTestMaterial->GetPassCount(), 6);

    CameraRenderSetupHooks hooks = GetCameraRenderSetupHooks();
    hooks.getSceneSkyboxMaterial = [] { return g_SkyboxTestMaterial; };
    hooks.drawSkybox = [](Camera& camera, Material& material) { DrawCameraSkybox(&material, camera); };
    SetCameraRenderSetupHooks(&hooks);

    RenderSquareView(
        [](Camera& camera)
        {
            camera.SetOrthographic(false);
            camera.SetFov(120.0f);
            camera.SetClearFlags(Camera::kClearSkybox);
        });
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t centre = gles.ActivePixel(32, 32);
    const uint32_t right = gles.ActivePixel(62, 32);
    EXPECT_EQ(centre, 0xFF0000FFu) << std::hex << centre;
    EXPECT_EQ(right, 0x0000FFFFu) << std::hex << right;
    EXPECT_TRUE(SkyboxBuffersExist());
    ReleaseSkyboxBuffers();
    EXPECT_FALSE(SkyboxBuffersExist());

    // A player running its native tests releases both buffers after each draw.
    static const char* const arguments[] = {"player", "-runNativeTests"};
    SetupCommandLine(2, arguments);
    RenderSquareView(
        [](Camera& camera)
        {
            camera.SetOrthographic(false);
            camera.SetFov(120.0f);
            camera.SetClearFlags(Camera::kClearSkybox);
        });
    SetupCommandLine(0, nullptr);
    EXPECT_EQ(gles.ActivePixel(32, 32), 0xFF0000FFu);
    EXPECT_FALSE(SkyboxBuffersExist());
    DestroySingleObject(g_SkyboxTestMaterial);
    DestroySingleObject(shader);
}
} // namespace
