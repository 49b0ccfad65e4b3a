#pragma once

// The particle scene of the GL tests: the built-in sprite shader on a white
// texture, systems of one particle with their renderers, and the expected
// frame of a box. Test code only.

#include "Runtime/Camera/Tests/MeshRenderingClasses.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace particle_test
{
inline const gfxtest::RGBA kParticleBlack = {0, 0, 0, 255};

// The classes of the scene beside the mesh-rendering ones.
inline void RegisterParticleSceneClasses()
{
    RegisterMeshRenderingClasses();
    RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(QualitySettings::kClassID, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ParticleSystem::kClassID, &ParticleSystem::RegisterClass, &ParticleSystem::InitializeClass,
                           nullptr, &ParticleSystem::CleanupClass);
    RegisterClassCallbacks(ParticleSystemRenderer::kClassID, &ParticleSystemRenderer::RegisterClass,
                           &ParticleSystemRenderer::InitializeClass, nullptr, &ParticleSystemRenderer::CleanupClass);
}

// The sprite material on a white texture, made through the current device.
inline Material* MakeWhiteSpriteMaterial()
{
    ResolveStaticVertexFormats();
    Shader* shader = ProduceBuiltinShader(tools::kSpriteShaderFolder);
    EXPECT_TRUE(shader->IsSupported());
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetColor(MaterialTestName("_Color"), ColorRGBA(1, 1, 1, 1));
    auto* white = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    EXPECT_TRUE(white->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0));
    const std::vector<ColorRGBA32> texels(4, ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(white->SetPixels32(0, texels.data(), 4));
    white->Apply(false, false);
    material->SetTexture(MaterialTestName("_MainTex"), white);
    return material;
}

// On an inactive game object with a system and its renderer: one particle
// of the colour at the position, drawn in mode with the material, in the
// renderer scene.
inline ParticleSystemRenderer& MakeOneParticle(GameObject* object, Material* material, uint16_t mode,
                                               const Vector3f& position, float size, ColorRGBA32 color,
                                               const std::function<void(ParticleStorage&)>& edit = nullptr)
{
    auto* system = static_cast<ParticleSystem*>(object->QueryComponentExactClassID(ParticleSystem::kClassID));
    system->GetSettings().playOnAwake = false;
    object->Activate();
    auto* renderer =
        static_cast<ParticleSystemRenderer*>(object->QueryComponentExactClassID(ParticleSystemRenderer::kClassID));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material, 0);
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

// The frame with the pixels whose centres lie inside the box (32 pixels a
// unit around the centre, y up) in the colour, the rest black.
inline gfxtest::RGBAImage ParticleBox(float left, float right, float bottom, float top, gfxtest::RGBA color)
{
    gfxtest::RGBAImage image(kTestDisplaySize, kTestDisplaySize, kParticleBlack);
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
} // namespace particle_test
