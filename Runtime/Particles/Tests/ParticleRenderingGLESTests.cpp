// Particles drawn by a camera on the GL device (Mesa) with the built-in
// sprite shader on a white texture: each billboard mode and a mesh particle
// cover the pixels their corners span, in the particle's colour.

#include "Runtime/Camera/Tests/CameraGLESFixture.h"
#include "Runtime/Particles/Tests/ParticleGLESSupport.h"

#include <gtest/gtest.h>

using namespace particle_test;

namespace
{
class ParticleCameraGLES : public CameraGLESTest
{
protected:
    void RegisterClasses() override { RegisterParticleSceneClasses(); }
    void SetUp() override
    {
        CameraGLESTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Material = MakeWhiteSpriteMaterial();
    }
    ParticleSystemRenderer& MakeParticle(uint16_t mode, const Vector3f& position, float size, ColorRGBA32 color,
                                         const std::function<void(ParticleStorage&)>& edit = nullptr)
    {
        GameObject* object =
            MakeGameObject("Particles", {ParticleSystem::kClassID, ParticleSystemRenderer::kClassID}, false);
        return MakeOneParticle(object, m_Material, mode, position, size, color, edit);
    }
    static gfxtest::RGBAImage Box(float left, float right, float bottom, float top, gfxtest::RGBA color)
    {
        return ParticleBox(left, right, bottom, top, color);
    }

    Material* m_Material = nullptr;
};

void LookDown(Camera& camera)
{
    Transform& transform = *camera.GetGameObjectPtr()->QueryTransform();
    transform.SetPosition(Vector3f(0, 5, 0));
    transform.SetRotation(EulerToQuaternion(Vector3f(1.5707964f, 0, 0)));
}

TEST_F(ParticleCameraGLES, AFacingBillboardCoversItsSquareInItsColour)
{
    MakeParticle(kParticleFacingBillboard, Vector3f(0.25f, -0.25f, 0), 1.0f, ColorRGBA32(255, 128, 0, 255));
    RenderSquareView();
    const gfxtest::RGBAImage frame = ReadActiveFrame();
    EXPECT_TRUE(gfxtest::ImagesMatch(frame, Box(-0.25f, 0.75f, -0.75f, 0.25f, {255, 128, 0, 255})));
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_PARTICLE_GOLDEN_FOLDER, frame, "particles-facing"));
}

TEST_F(ParticleCameraGLES, AStretchedBillboardTrailsBehindItsVelocity)
{
    // Size 0.5 moving along +x: a tail two sizes long, half a unit wide.
    MakeParticle(kParticleStretchedBillboard, Vector3f(0.5f, 0, 0), 0.5f, ColorRGBA32(0, 255, 0, 255),
                 [](ParticleStorage& storage) { storage.velocityX[0] = 4.0f; });
    RenderSquareView();
    const gfxtest::RGBAImage frame = ReadActiveFrame();
    EXPECT_TRUE(gfxtest::ImagesMatch(frame, Box(-0.5f, 0.5f, -0.25f, 0.25f, {0, 255, 0, 255})));
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_PARTICLE_GOLDEN_FOLDER, frame, "particles-stretched"));
}

TEST_F(ParticleCameraGLES, FlatBillboardsAreSquaresOfEdgeSizeOverRootTwo)
{
    // A horizontal one seen from above, a vertical one from the side: both
    // 1 / sqrt(2) on a side for size 1.
    const float h = 0.35355338f;
    {
        SCOPED_TRACE("horizontal");
        ParticleSystemRenderer& r =
            MakeParticle(kParticleHorizontalBillboard, Vector3f(0, 0, 0), 1.0f, ColorRGBA32(0, 0, 255, 255));
        RenderSquareView(&LookDown);
        const gfxtest::RGBAImage frame = ReadActiveFrame();
        EXPECT_TRUE(gfxtest::ImagesMatch(frame, Box(-h, h, -h, h, {0, 0, 255, 255})));
        EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_PARTICLE_GOLDEN_FOLDER, frame, "particles-horizontal"));
        r.RemoveFromScene();
        DestroyGameObjectHierarchy(r.GetGameObject());
    }
    {
        SCOPED_TRACE("vertical");
        MakeParticle(kParticleVerticalBillboard, Vector3f(0, 0, 0), 1.0f, ColorRGBA32(255, 0, 255, 255));
        RenderSquareView();
        const gfxtest::RGBAImage frame = ReadActiveFrame();
        EXPECT_TRUE(gfxtest::ImagesMatch(frame, Box(-h, h, -h, h, {255, 0, 255, 255})));
        EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_PARTICLE_GOLDEN_FOLDER, frame, "particles-vertical"));
    }
}

TEST_F(ParticleCameraGLES, AMeshParticleDrawsItsMeshScaledByTheParticleSize)
{
    // A unit quad mesh facing the camera, size 0.5 at (-0.5, 0.5).
    auto* mesh = Produce<Mesh>();
    const Vector3f corners[4] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0),
                                 Vector3f(-0.5f, 0.5f, 0)};
    mesh->SetVertices(corners, 4);
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    mesh->RecalculateBounds();
    ParticleSystemRenderer& renderer =
        MakeParticle(kParticleMeshParticles, Vector3f(-0.5f, 0.5f, 0), 0.5f, ColorRGBA32(255, 255, 0, 255));
    renderer.SetMesh(0, mesh);
    renderer.UpdateMeshes();
    RenderSquareView();
    const gfxtest::RGBAImage frame = ReadActiveFrame();
    EXPECT_TRUE(gfxtest::ImagesMatch(frame, Box(-0.75f, -0.25f, 0.25f, 0.75f, {255, 255, 0, 255})));
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_PARTICLE_GOLDEN_FOLDER, frame, "particles-mesh"));
}
} // namespace

namespace
{
// A 2 x 2 sheet of four colours: a particle at its first frame shows the
// top-left tile only (tile rows count from the top of the texture).
TEST_F(ParticleCameraGLES, TheFirstFrameOfASheetShowsItsTopLeftTile)
{
    auto* sheet = Produce<Texture2D>();
    ASSERT_TRUE(sheet->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0));
    // Rows from the bottom: red, green; then blue, white on top.
    const ColorRGBA32 texels[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                   ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 255, 255)};
    ASSERT_TRUE(sheet->SetPixels32(0, texels, 4));
    sheet->SetFilterMode(kTexFilterNearest);
    sheet->SetWrapMode(kTexWrapClamp);
    sheet->Apply(false, false);
    m_Material->SetTexture(MaterialTestName("_MainTex"), sheet);
    ParticleSystemRenderer& renderer =
        MakeParticle(kParticleFacingBillboard, Vector3f(0, 0, 0), 1.0f, ColorRGBA32(255, 255, 255, 255));
    auto* system = static_cast<ParticleSystem*>(
        renderer.GetGameObjectPtr()->QueryComponentExactClassID(ParticleSystem::kClassID));
    UVModule& uv = system->GetUVModule();
    uv.enabled = true;
    uv.tilesX = 2;
    uv.tilesY = 2;
    uv.uvChannelMask = 1;
    RenderSquareView();
    const gfxtest::RGBAImage frame = ReadActiveFrame();
    EXPECT_TRUE(gfxtest::ImagesMatch(frame, Box(-0.5f, 0.5f, -0.5f, 0.5f, {0, 0, 255, 255})));
}
} // namespace
