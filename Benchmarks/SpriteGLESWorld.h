#pragma once

// The whole sprite frame on the GL device (Mesa's llvmpipe), shared by the
// programs that measure it beside a hand-written GLES loop and beside a peer
// library: the world the camera draws, the renderers, one frame as the
// player renders it, and the frame's pixels.

#include "Benchmarks/GLESCameraBenchmarkSupport.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

// The frame's target and the sprites' texture.
constexpr int32_t kFrameSide = 128;
constexpr int32_t kTextureSide = 8;

// Everything the whole-frame benchmarks draw with, on the GL device, which
// every row drawing with it makes current (PrepareGLESWorld): an 8 x 8
// point-sampled texture, one full-rect sprite on it, a material on the
// built-in sprite shader, and an orthographic camera seeing the square from
// -1 to 1 whole. Sprite renderers are added in a square grid that fills the
// view, one per cell.
class SpriteGLESWorld
{
public:
    SpriteGLESWorld()
    {
        if (bench.gles == nullptr)
            return;
        // As graphics start does.
        ResolveStaticVertexFormats();
        MakeCurrent();

        tools::ShaderAsset asset;
        std::string error;
        if (!tools::ReadShaderSource(tools::BuiltinShaderSourceFolder() + "/" + tools::kSpriteShaderFolder,
                                     tools::ShaderCodeForm::kBlob, asset, error))
            return;
        shader = ProduceShaderFromAsset(asset);
        material = Material::CreateMaterial(shader, 0);
        FastPropertyName color;
        color.Init("_Color");
        material->SetColor(color, ColorRGBA(1, 1, 1, 1));
        texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
        texture->InitTexture(kTextureSide, kTextureSide, kTexFormatRGBA32, 0, 1, -1, 0);
        std::vector<ColorRGBA32> texels;
        for (int32_t y = 0; y < kTextureSide; ++y)
            for (int32_t x = 0; x < kTextureSide; ++x)
                texels.push_back(Texel(x, y));
        texture->SetPixels32(0, texels.data(), int32_t(texels.size()));
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        texture->Apply(false, false);
        // Two units wide; each renderer scales it down to its cell.
        sprite = Sprite::Create(texture, Rectf(0, 0, kTextureSide, kTextureSide), Vector2f(0.5f, 0.5f),
                                kTextureSide / 2.0f, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), nullptr);
        camera = GLESCameraBench::MakeCamera(kFrameSide, target);
    }
    ~SpriteGLESWorld()
    {
        if (bench.gles == nullptr)
            return;
        SetRenderers(0);
        bench.StopRendering();
        if (camera != nullptr)
            DestroyGameObject(camera->GetGameObjectPtr());
        for (Object* object : std::initializer_list<Object*>{target, sprite, texture, material, shader})
            if (object != nullptr)
                DestroySingleObject(object);
        RegisterRenderNodeHooks(kRendererSprite, nullptr, nullptr, nullptr, nullptr);
    }

    // The rows on the null device set their own device and clear the node
    // hooks when they end; every GLES row makes the world's current again.
    void MakeCurrent()
    {
        SetGfxDevice(bench.gles.get());
        RegisterRenderNodeHooks(kRendererSprite, &AddSpriteRenderNodes, &AddSpriteRenderNodesThreaded, nullptr,
                                nullptr);
    }

    // The sprites' texel at (x, y), rows from the bottom.
    static ColorRGBA32 Texel(int32_t x, int32_t y)
    {
        return ColorRGBA32(uint8_t(x * 32 + 16), uint8_t(y * 32 + 16), uint8_t(((x + y) & 1) * 255), 255);
    }

    bool Ready() const
    {
        return bench.gles != nullptr && shader != nullptr && shader->IsSupported() && sprite != nullptr &&
               camera != nullptr;
    }

    // Exactly count sprite renderers, in a grid of the smallest square that
    // holds them; each sprite covers its cell.
    void SetRenderers(uint32_t count)
    {
        if (count == objects.size())
            return;
        // Out of the renderer scene before they go.
        for (GameObject* object : objects)
            object->SetActive(false);
        DestroyGameObjects(objects);
        objects.clear();
        homes.clear();
        transforms.clear();
        if (count == 0)
            return;
        const uint32_t side = uint32_t(std::ceil(std::sqrt(double(count))));
        const float cell = 2.0f / float(side);
        for (uint32_t i = 0; i < count; ++i)
        {
            GameObject* object = MakeActiveGameObject();
            auto* renderer = static_cast<SpriteRenderer*>(GLESCameraBench::ProduceReset(SpriteRenderer::kClassID));
            object->AddComponentInternal(renderer);
            Transform& transform = *object->QueryTransform();
            const Vector3f home(-1.0f + cell * (float(i % side) + 0.5f), -1.0f + cell * (float(i / side) + 0.5f), 0.0f);
            transform.SetPosition(home);
            homes.push_back(home);
            transforms.push_back(&transform);
            transform.SetLocalScale(Vector3f(cell * 0.5f, cell * 0.5f, 1.0f));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material, 0);
            renderer->SetSprite(sprite->GetInstanceID());
            objects.push_back(object);
        }
    }

    // The sprites' move of a frame: every one shifted by the same fraction
    // of its cell along x, the same for every frame number in every program.
    static float FrameShift(uint32_t frame, uint32_t count)
    {
        const float cell = 2.0f / std::ceil(std::sqrt(float(count)));
        return cell * 0.25f * (float(frame % 8) - 3.5f) / 3.5f;
    }
    void MoveRenderers(uint32_t frame)
    {
        const float shift = FrameShift(frame, uint32_t(objects.size()));
        for (size_t i = 0; i < objects.size(); ++i)
            transforms[i]->SetPosition(Vector3f(homes[i].x + shift, homes[i].y, 0.0f));
    }

    // One frame as the player draws it: the frame begins, the camera renders
    // (culling, node jobs, the forward loop's batched draws), the frame ends
    // and the dynamic vertex buffer moves to the next frame; then the
    // rasteriser finishes.
    void RenderEngineFrame()
    {
        bench.PlayerFrame([&] { camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, ""); });
    }

    // The target's pixels, RGBA rows from the bottom.
    std::vector<uint8_t> ReadFrame()
    {
        Image frame(kFrameSide, kFrameSide, kTexFormatRGBA32);
        if (!ReadFrameInto(frame))
            return {};
        const uint8_t* pixels = frame.GetImageData();
        return std::vector<uint8_t>(pixels, pixels + size_t(kFrameSide) * kFrameSide * 4);
    }
    // The same into an RGBA image of the target's size.
    bool ReadFrameInto(Image& frame)
    {
        RenderTexture::SetActive(target);
        return bench.gles->ReadbackImage(frame, 0, 0, kFrameSide, kFrameSide, 0, 0);
    }

    // First made, last gone.
    GLESCameraBench bench;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Texture2D* texture = nullptr;
    Sprite* sprite = nullptr;
    RenderTexture* target = nullptr;
    Camera* camera = nullptr;
    std::vector<GameObject*> objects;
    // Where each renderer's sprite sits unmoved, and its transform, kept as
    // a game that moves them would keep it.
    std::vector<Vector3f> homes;
    std::vector<Transform*> transforms;
};

inline LazyFixture<SpriteGLESWorld>& GetGLESWorld()
{
    static LazyFixture<SpriteGLESWorld> world;
    return world;
}

// The world with the benchmark's count of renderers; null (the benchmark
// skipped) when it cannot draw.
inline SpriteGLESWorld* PrepareGLESWorld(benchmark::State& state)
{
    SpriteGLESWorld& world = GetGLESWorld().Get();
    if (!world.Ready())
    {
        state.SkipWithError("no GLES 3 context or no sprite shader");
        return nullptr;
    }
    world.MakeCurrent();
    world.SetRenderers(uint32_t(state.range(0)));
    return &world;
}

inline void SetFrameCounters(benchmark::State& state, uint32_t sprites)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * sprites);
    // Sprites per second over 60 frames a second.
    state.counters["spritesIn16.7ms"] =
        benchmark::Counter(double(state.iterations()) * sprites / 60.0, benchmark::Counter::kIsRate);
}

// The classes the sprite frame needs, registered and initialized.
inline void StartSpriteObjectModel()
{
    StartObjectModel(
        {{NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr},
         {Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr},
         {ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr},
         {Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, &Material::CleanupClass},
         {Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
         {Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr},
         {RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
          &RenderTexture::CleanupClass},
         {Sprite::kClassID, &Sprite::RegisterClass, nullptr, nullptr},
         {TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr},
         {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
         {Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass, &Renderer::CleanupClass},
         {SpriteRenderer::kClassID, &SpriteRenderer::RegisterClass, nullptr, nullptr},
         {Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr}},
        &Renderer::PostInitializeClass);
}
