// A trail that moved across an orthographic camera's view, drawn on the GL
// device (Mesa) with the built-in vertex-colour shader: its strip covers the
// band it swept, as wide as the trail, and its colours ramp from the object
// to the oldest point.

#include "Runtime/Camera/Tests/CameraGLESFixture.h"
#include "Runtime/Core/Geometry/TrailStrip.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/Meshes/TrailRenderer.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class TrailCameraGLES : public CameraGLESTest
{
protected:
    void RegisterClasses() override
    {
        RegisterMeshRenderingClasses();
        RegisterClassCallbacks(TrailRenderer::kClassID, &TrailRenderer::RegisterClass, &TrailRenderer::InitializeClass,
                               nullptr, &TrailRenderer::CleanupClass);
    }
};

// Red falls and green rises evenly along the trail: colour is linear in t.
ColorRGBA32 RampKey(int index)
{
    const auto up = uint8_t(std::lround(index * 63.75));
    return ColorRGBA32(uint8_t(255 - up), up, 0, 255);
}

TEST_F(TrailCameraGLES, ASweptTrailCoversItsBandWithItsColourRamp)
{
    ResolveStaticVertexFormats();
    Shader* shader = ProduceBuiltinShader("Internal-Colored");
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported());
    Material* material = Material::CreateMaterial(shader, 0);

    GameObject* object = MakeGameObject("Trail", {TrailRenderer::kClassID});
    auto* trail = static_cast<TrailRenderer*>(object->QueryComponentExactClassID(TrailRenderer::kClassID));
    trail->SetMaterialCount(1);
    trail->SetMaterial(material, 0);
    trail->SetTime(1000.0f);
    trail->SetStartWidth(0.5f);
    trail->SetEndWidth(0.5f);
    for (int i = 0; i < 5; ++i)
        trail->SetColor(i, RampKey(i));
    // Points at x -0.75, -0.25, 0.25, 0.75 and at the right edge, one per
    // frame, the object staying at the last.
    for (float x : {-0.75f, -0.25f, 0.25f, 0.75f, 1.0f})
    {
        TransformOf(object).SetPosition(Vector3f(x, 0, 0));
        Renderer::ProcessPendingRenderers(true);
    }
    ASSERT_EQ(trail->GetPointCount(), 5u);

    RenderSquareView();

    const gfxtest::RGBAImage frame = ReadActiveFrame();

    // 32 pixels a unit: the band is rows 24 to 39, from x -0.75 (column 8)
    // to the right edge. t runs from 0 at the object (x 1) through the
    // points, newest first (x 1, 0.75, 0.25, -0.25, -0.75 at t 0.2 to 1).
    const float xs[] = {1.0f, 1.0f, 0.75f, 0.25f, -0.25f, -0.75f};
    gfxtest::RGBAImage expected(kTestDisplaySize, kTestDisplaySize, {0, 0, 0, 255});
    ColorRGBA32 keys[5];
    for (int i = 0; i < 5; ++i)
        keys[i] = RampKey(i);
    const auto keyAt = [&](int point)
    {
        const ColorRGBA32 c = SamplePackedGradient(keys, uint32_t(float(point) / 5.0f * 262143.0f));
        return Vector3f(c.r, c.g, c.b);
    };
    for (int y = 24; y < 40; ++y)
        for (int x = 8; x < kTestDisplaySize; ++x)
        {
            const float wx = (float(x) + 0.5f) / 32.0f - 1.0f;
            int segment = 0;
            while (wx < xs[segment + 1])
                ++segment;
            const float f = (xs[segment] - wx) / (xs[segment] - xs[segment + 1]);
            const Vector3f c = keyAt(segment) * (1 - f) + keyAt(segment + 1) * f;
            expected.Set(x, y, {uint8_t(std::lround(c.x)), uint8_t(std::lround(c.y)), 0, 255});
        }
    EXPECT_TRUE(gfxtest::ImagesMatch(frame, expected));
}
} // namespace
