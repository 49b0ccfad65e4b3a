#pragma once

// What the mesh-renderer benchmarks share: the object model with the
// rendering classes, the GL device (Mesa) with a 64 x 64 display, an unlit
// colour shader built by the data tools, and 10,000 mesh renderers of one
// 24-vertex cube mesh and one material in a 100 x 100 grid that an
// orthographic camera sees whole.

#include "Benchmarks/GLESCameraBenchmarkSupport.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

constexpr int32_t kBenchGridSide = 100;
constexpr int32_t kBenchRenderers = kBenchGridSide * kBenchGridSide;

// A device that draws nothing and keeps no log of the calls a draw makes:
// the per-object cost of the code above the device. Like the GL device, it
// takes program values prepared by the pass.
class NullBenchDevice : public FakeThreadableDevice
{
public:
    NullBenchDevice() { m_PreparesProgramParameters = true; }
    void SetShadersThreadable(GpuProgram* const*, const GpuProgramParameters* const*, const uint8_t* const*) override {}
    void BeforeDrawCall() override {}
    void SetInvertWinding(bool) override {}
    void SetShaderPropertiesCopied(const ShaderPropertySheet&) override {}
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int32_t) override {}
    void SetTextures(ShaderType, int32_t, const GfxTextureBinding*) override {}
    void Clear(uint32_t, const float*, float, int32_t) override {}
    // The vertex formats keep the declaration of the device that first asked
    // for good, as a player with its one device may: a null row run before a
    // GL row would leave the GL device a null declaration, with which it
    // draws nothing. The null device hands out the GL device's instead.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsDesc& channels) override
    {
        return declarations != nullptr ? declarations->GetVertexDeclaration(channels) : nullptr;
    }
    GfxDevice* declarations = nullptr;
};

// Everything the benchmarks draw with; made once per program on the GL
// device, which stays current for its whole life.
class MeshRendererBenchWorld
{
    // The object model with the rendering classes, for the world's whole
    // life: started before the GL bench below and stopped after it.
    struct ObjectModel
    {
        ObjectModel()
        {
            StartObjectModel(
                {{Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr},
                 {ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr},
                 {Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, &Material::CleanupClass},
                 {Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
                 {RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                  &RenderTexture::CleanupClass},
                 {Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr},
                 {TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr},
                 {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
                 {Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass, &Renderer::CleanupClass},
                 {MeshFilter::kClassID, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass, nullptr},
                 {MeshRenderer::kClassID, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass,
                  &MeshRenderer::CleanupClass},
                 {Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr}},
                &Renderer::PostInitializeClass);
        }
        ~ObjectModel() { StopObjectModel(); }
    };
    ObjectModel m_ObjectModel;

public:
    GLESCameraBench bench;

    MeshRendererBenchWorld()
    {
        if (bench.gles == nullptr)
            return;
        shader = LoadColorShader();
        material = Material::CreateMaterial(shader, 0);
        FastPropertyName color;
        color.Init("_Color");
        material->SetColor(color, ColorRGBA(0, 1, 0, 1));
        mesh = MakeCubeMesh();
        const float step = 2.0f / kBenchGridSide;
        for (int32_t i = 0; i < kBenchRenderers; ++i)
        {
            GameObject* object = MakeActiveGameObject();
            for (int32_t classID : {MeshFilter::kClassID, MeshRenderer::kClassID})
            {
                auto* component = static_cast<Component*>(GLESCameraBench::ProduceReset(classID));
                object->AddComponentInternal(component);
            }
            Transform& transform = *object->QueryTransform();
            transform.SetPosition(Vector3f(-1.0f + step * (static_cast<float>(i % kBenchGridSide) + 0.5f),
                                           -1.0f + step * (static_cast<float>(i / kBenchGridSide) + 0.5f), 0.0f));
            transform.SetLocalScale(Vector3f(step * 0.5f, step * 0.5f, step * 0.5f));
            static_cast<MeshFilter*>(object->QueryComponentExactClassID(MeshFilter::kClassID))->SetSharedMesh(mesh);
            renderer(object).SetMaterialCount(1);
            renderer(object).SetMaterial(material, 0);
            objects.push_back(object);
        }
        camera = GLESCameraBench::MakeCamera(kTestDisplaySize, target);
    }
    ~MeshRendererBenchWorld()
    {
        if (gles == nullptr)
            return;
        bench.StopRendering();
        DestroyGameObjects(objects);
        if (camera != nullptr)
            DestroyGameObject(camera->GetGameObjectPtr());
        DestroySingleObject(target);
        DestroySingleObject(material);
        DestroySingleObject(mesh);
        DestroySingleObject(shader);
    }

    bool Ready() const { return gles != nullptr && shader != nullptr && shader->IsSupported(); }

    static MeshRenderer& renderer(GameObject* object)
    {
        return *static_cast<MeshRenderer*>(object->QueryComponentExactClassID(MeshRenderer::kClassID));
    }

    void FinishGL() { bench.FinishGL(); }

    std::unique_ptr<TestDeviceGLES>& gles = bench.gles;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Mesh* mesh = nullptr;
    RenderTexture* target = nullptr;
    Camera* camera = nullptr;
    std::vector<GameObject*> objects;

private:
    // Object-space positions through the MVP matrix; the colour from _Color.
    static Shader* LoadColorShader()
    {
        const std::string code = "#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
                                 "in highp vec4 in_POSITION0;\n"
                                 "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
                                 "#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\n"
                                 "uniform mediump vec4 _Color;\nlayout(location = 0) out mediump vec4 SV_Target0;\n"
                                 "void main() { SV_Target0 = _Color; }\n#endif\n";
        const std::string text =
            "Shader \"Bench/UnlitColor\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) } SubShader { Pass { "
            "Cull Off Program \"vp\" { SubProgram \"gles3 \" { {{GLSL:color.glsl}} } } Program \"fp\" { SubProgram "
            "\"gles3 \" { {{GLSL:color.glsl}} } } } } }";
        const std::string folder = std::filesystem::temp_directory_path().string() + "/MeshRendererBench";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/Bench.shader", std::ios::binary) << text;
        std::ofstream(folder + "/color.glsl", std::ios::binary) << code;
        tools::ShaderAsset asset;
        std::string error;
        const bool read = tools::ReadShaderSource(folder, tools::ShaderCodeForm::kBlob, asset, error);
        std::filesystem::remove_all(folder);
        if (!read)
            return nullptr;
        const std::vector<uint8_t> data = tools::ShaderObject(asset).data;
        const StoredBytes stored([&](BinaryStreamWriter& writer)
                                 { writer.TransferTypelessData(static_cast<int32_t>(data.size()), data.data()); });
        Shader* loaded = static_cast<Shader*>(Object::Produce(Shader::kClassID));
        ReadObject(*loaded, stored);
        loaded->AwakeAfterLoad(0);
        return loaded;
    }

    // A unit cube of six faces, four corners each.
    static Mesh* MakeCubeMesh()
    {
        Vector3f corners[24];
        uint16_t indices[36];
        for (int32_t face = 0; face < 6; ++face)
        {
            const int32_t axis = face / 2;
            const float side = face % 2 == 0 ? -0.5f : 0.5f;
            for (int32_t c = 0; c < 4; ++c)
            {
                float p[3];
                p[axis] = side;
                p[(axis + 1) % 3] = (c == 1 || c == 2) ? 0.5f : -0.5f;
                p[(axis + 2) % 3] = c >= 2 ? 0.5f : -0.5f;
                corners[face * 4 + c] = Vector3f(p[0], p[1], p[2]);
            }
            const uint16_t a = static_cast<uint16_t>(face * 4);
            const uint16_t quad[6] = {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2),
                                      a, static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3)};
            std::copy(quad, quad + 6, indices + face * 6);
        }
        Mesh* cube = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        cube->SetVertices(corners, 24);
        cube->SetSubMeshCount(1, false);
        cube->SetIndices(indices, 36, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        cube->CreateMesh();
        return cube;
    }
};

// The program's one world, made on first use and reset before it ends.
inline LazyFixture<MeshRendererBenchWorld>& GetBenchWorld()
{
    static LazyFixture<MeshRendererBenchWorld> world;
    return world;
}

// The world's renderers culled by its camera and their nodes built, with
// the material's pass and an identity view and projection, so the cubes'
// world positions are clip positions.
struct CulledCubes
{
    CulledCubes() : world(GetBenchWorld().Get())
    {
        if (!world.Ready())
            return;
        world.camera->StandaloneCull(nullptr, "", results);
        queue = &results.GetOrCreateSharedRendererScene().queue;
        materialData = world.material->AcquireSharedMaterialData();
        pass = &world.shader->GetRuntimeShader()->GetSubShader(0).GetPass(0);
    }
    ~CulledCubes()
    {
        if (materialData != nullptr)
            materialData->ReleaseWithLabel(kMemMaterial);
    }
    bool Ready() const { return queue != nullptr && queue->GetNodeCount() == kBenchRenderers; }

    // Clears the target and sets the matrices; the pass is applied after.
    void BeginFrame(GfxDevice& device)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(identity);
        const float black[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        device.GetFrameStats().ClearFrame();
    }

    MeshRendererBenchWorld& world;
    CullResults results;
    RenderNodeQueue* queue = nullptr;
    SharedMaterialData* materialData = nullptr;
    Shadeform::Pass* pass = nullptr;
};

// Frames on the GL device into the world's target: each clears, applies
// the material's pass through a batch renderer, draws every node with draw
// and waits for the rasteriser.
template <class Draw> inline void RunGLESFrames(benchmark::State& state, Draw draw)
{
    CulledCubes bench;
    if (!bench.Ready())
    {
        state.SkipWithError("no GLES 3 context or no nodes");
        return;
    }
    GfxDevice& device = *bench.world.gles;
    for (auto _ : state)
    {
        // Frames begin and end as the player's do, so the device recycles
        // its per-frame buffers and the dynamic vertex buffer starts over.
        device.BeginFrame();
        RenderTexture::SetActive(bench.world.target);
        bench.BeginFrame(device);
        BatchRenderer batch(*bench.queue, true);
        batch.ApplyShaderPass(*GetSharedPassContext(), *bench.materialData, *bench.world.shader, *bench.pass, 0, 0,
                              false, nullptr);
        draw(bench, batch);
        device.EndFrame();
        device.AdvanceDynamicVBOFrame(DynamicVBO::NextFrame());
        bench.world.FinishGL();
    }
    if (device.GetFrameStats().draw.drawCalls <= 0)
        state.SkipWithError("the frames drew nothing");
    state.counters["drawCalls"] = device.GetFrameStats().draw.drawCalls;
    state.SetItemsProcessed(state.iterations() * kBenchRenderers);
}

// The per-node reference: per node its world matrix and one DrawBuffers of
// the cube, under the pass the batch renderer applied.
inline void DrawNodesOneByOne(CulledCubes& bench, BatchRenderer& batch)
{
    const ShaderChannelBindings& channels = *batch.GetAppliedChannels();
    MeshBuffers buffers;
    bench.world.mesh->GetMeshBuffers(buffers, channels.channelMask);
    for (uint32_t i = 0; i < kBenchRenderers; ++i)
    {
        const RenderNode& node = bench.queue->GetNode(i);
        SetupObjectMatrix(node.worldMatrix, node.transformType);
        DrawMeshSubMesh(buffers, *bench.world.mesh, channels, 0);
    }
}
