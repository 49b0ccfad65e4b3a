// Particles drawn by a camera on the GL device (Mesa) with the built-in
// sprite shader on a white texture: each billboard mode and a mesh particle
// cover the pixels their corners span, in the particle's colour.

#include "Runtime/Camera/Tests/CameraGLESFixture.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
const gfxtest::RGBA kBlack = {0, 0, 0, 255};

class ParticleCameraGLES : public CameraGLESTest
{
protected:
    void RegisterClasses() override
    {
        RegisterMeshRenderingClasses();
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(QualitySettings::kClassID, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(ParticleSystem::kClassID, &ParticleSystem::RegisterClass,
                               &ParticleSystem::InitializeClass, nullptr, &ParticleSystem::CleanupClass);
        RegisterClassCallbacks(ParticleSystemRenderer::kClassID, &ParticleSystemRenderer::RegisterClass,
                               &ParticleSystemRenderer::InitializeClass, nullptr,
                               &ParticleSystemRenderer::CleanupClass);
    }
    void SetUp() override
    {
        CameraGLESTest::SetUp();
        if (HasFatalFailure())
            return;
        ResolveStaticVertexFormats();
        tools::ShaderAsset asset;
        std::string error;
        ASSERT_TRUE(tools::ReadShaderSource(tools::BuiltinShaderSourceFolder() + "/" + tools::kSpriteShaderFolder,
                                            tools::ShaderCodeForm::kBlob, asset, error))
            << error;
        Shader* shader = ProduceShaderFromAsset(asset);
        ASSERT_TRUE(shader->IsSupported());
        m_Material = Material::CreateMaterial(shader, 0);
        m_Material->SetColor(MaterialTestName("_Color"), ColorRGBA(1, 1, 1, 1));
        auto* white = Produce<Texture2D>();
        ASSERT_TRUE(white->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0));
        const std::vector<ColorRGBA32> texels(4, ColorRGBA32(255, 255, 255, 255));
        ASSERT_TRUE(white->SetPixels32(0, texels.data(), 4));
        white->Apply(false, false);
        m_Material->SetTexture(MaterialTestName("_MainTex"), white);
    }

    // A system of one particle of the colour at the position, drawn in mode.
    ParticleSystemRenderer& MakeParticle(uint16_t mode, const Vector3f& position, float size, ColorRGBA32 color,
                                         const std::function<void(ParticleStorage&)>& edit = nullptr)
    {
        GameObject* object =
            MakeGameObject("Particles", {ParticleSystem::kClassID, ParticleSystemRenderer::kClassID}, false);
        auto* system = static_cast<ParticleSystem*>(object->QueryComponentExactClassID(ParticleSystem::kClassID));
        system->GetSettings().playOnAwake = false;
        object->Activate();
        auto* renderer =
            static_cast<ParticleSystemRenderer*>(object->QueryComponentExactClassID(ParticleSystemRenderer::kClassID));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(m_Material, 0);
        renderer->SetRenderMode(mode);
        renderer->SetMaxParticleSize(100.0f);
        ParticleStorage& storage = system->GetStorage();
        storage.Resize(1);
        storage.positionX[0] = position.x;
        storage.positionY[0] = position.y;
        storage.positionZ[0] = position.z;
        storage.velocityX[0] = storage.velocityY[0] = storage.velocityZ[0] = 0.0f;
        storage.animatedVelocityX[0] = storage.animatedVelocityY[0] = storage.animatedVelocityZ[0] = 0.0f;
        storage.rotationZ[0] = 0.0f;
        storage.sizeX[0] = size;
        storage.color[0] = color;
        storage.randomSeed[0] = 1;
        storage.age[0] = 0.0f;
        storage.invStartLifetime[0] = 1.0f;
        if (edit)
            edit(storage);
        system->UpdateBounds();
        system->HandBoundsToRenderer();
        renderer->RefreshSceneRegistration();
        Renderer::ProcessPendingRenderers(true);
        return *renderer;
    }

    // The frame with the pixels whose centres lie inside the box (32 pixels
    // a unit, y up) in the colour, the rest black.
    static gfxtest::RGBAImage Box(float left, float right, float bottom, float top, gfxtest::RGBA color)
    {
        gfxtest::RGBAImage image(kTestDisplaySize, kTestDisplaySize, kBlack);
        for (int y = 0; y < kTestDisplaySize; ++y)
            for (int x = 0; x < kTestDisplaySize; ++x)
            {
                const float wx = (float(x) + 0.5f) / 32.0f - 1.0f;
                const float wy = 1.0f - (float(y) + 0.5f) / 32.0f;
                if (wx > left && wx < right && wy > bottom && wy < top)
                    image.Set(x, y, color);
            }
        return image;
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
