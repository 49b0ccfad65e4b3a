// The forward draw job on the GL device (Mesa): hand-built pass records of
// a two-sub-mesh quad drawn with real passes reach the display as exact
// pixels, additive light passes adding one light at a time.

#include "Runtime/Camera/ForwardDrawJob.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kGLESRed = 0xFF0000FF, kGLESGreen = 0x00FF00FF, kGLESBlack = 0x000000FF;

// Clip-space positions drawn as they are; the colour from a property.
std::string ColorProgramCode(const char* colorProperty)
{
    return std::string("#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
                       "in highp vec4 in_POSITION0;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
                       "#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nuniform mediump vec4 ") +
           colorProperty +
           ";\nlayout(location = 0) out mediump vec4 SV_Target0;\nvoid main() { SV_Target0 = " + colorProperty +
           "; }\n#endif\n";
}

// The programs of a pass whose code is the file.
std::string ColorProgram(const char* codeFile)
{
    const std::string code = std::string("{{GLSL:") + codeFile + "}}";
    return "Program \"vp\" { SubProgram \"gles3 \" { " + code + " } } Program \"fp\" { SubProgram \"gles3 \" { " +
           code + " } }";
}

// The additive pass's light colour, written by the fake lighting per light.
FastPropertyName LightColorName()
{
    FastPropertyName name;
    name.Init("_TestLightColor");
    return name;
}

// Each additional light adds (64 / 255) x its fade to red; a spot light is
// scissored to the columns 32 to 47.
class GLESJobLighting : public ForwardLightingSource
{
public:
    void SetupForwardAddLight(float fade, const ActiveLight&, ShaderPassContext& passContext, const TextureBindingInfo&,
                              const TextureBindingInfo&) const override
    {
        passContext.m_Properties.SetVector(LightColorName(), Vector4f(64.0f / 255.0f * fade, 0, 0, 1), 0);
    }
    void SetLightScissor(const ActiveLight&, int32_t, const Rectf&, GfxDevice& device) const override
    {
        device.SetScissorRect({32, 0, 16, kTestDisplaySize});
    }
};

struct GLESDeviceHolder : TestDeviceGLESOwner
{
    using TestDeviceGLESOwner::DestroyTestDevice;
    using TestDeviceGLESOwner::device;
    using TestDeviceGLESOwner::MakeTestDevice;
};

Mesh* g_GLESJobMesh = nullptr;

void DrawGLESJobNode(const RenderNodeQueue&, uint32_t, const void* channels, int32_t subMesh)
{
    DrawMeshNow(*static_cast<const ShaderChannelBindings*>(channels), *g_GLESJobMesh, subMesh);
}

void DrawGLESJobBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, const void* channels)
{
    for (uint32_t i = 0; i < request.count; ++i)
        DrawGLESJobNode(queue, request.instances[i].nodeIndex, channels,
                        static_cast<int32_t>(request.instances[i].subsetIndex));
}

class ForwardDrawJobGLES : public MaterialTest
{
protected:
    static void SetUpTestSuite()
    {
        setenv("LP_NUM_THREADS", "0", 0);
        InstallTestDisplay();
    }
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        MaterialTest::SetUp();
        ASSERT_TRUE(gles.MakeTestDevice()) << "no GLES 3 context on the surfaceless display";
        SetGfxDevice(gles.device.get());
        SetGfxContextLevel(kGLLevelES30);
        gles.device->SetViewport(RectInt{0, 0, kTestDisplaySize, kTestDisplaySize});
        Matrix4x4f identity;
        identity.SetIdentity();
        gles.device->SetViewMatrix(identity);
        gles.device->SetProjectionMatrix(identity);
        const float black[4] = {0, 0, 0, 1};
        gles.device->Clear(kGfxClearAll, black, 1.0f, 0);
        SetForwardLightingSource(&lighting);

        g_GLESJobMesh = MakeTwoQuadMesh();
        scene = KavelNew<SharedRendererScene>(kMemTempJobAlloc);
        context = CreateRenderLoopContext(nullptr, *scene, scene->queue, nullptr);
        loop = KavelNew<ForwardShaderRenderLoop>(kMemTempJobAlloc, *context, scene);
    }
    void TearDown() override
    {
        loop->ReleaseWithLabel(kMemTempJobAlloc);
        context->ReleaseWithLabel(kMemTempJobAlloc);
        scene->ReleaseWithLabel(kMemTempJobAlloc);
        for (SharedMaterialData* data : materials)
            data->ReleaseWithLabel(kMemMaterial);
        SetForwardLightingSource(nullptr);
        // What holds programs or buffers of the GL device goes while it is current.
        DestroyMaterials();
        for (Object* object : glObjects)
            DestroySingleObject(object);
        g_GLESJobMesh = nullptr;
        SetGfxDevice(&device);
        SetGfxContextLevel(kGLLevelNone);
        gles.DestroyTestDevice();
        MaterialTest::TearDown();
    }

    // Sub-mesh 0 covers the lower left quarter of the display, sub-mesh 1
    // the upper right one.
    Mesh* MakeTwoQuadMesh()
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        glObjects.push_back(mesh);
        const Vector3f corners[] = {{-1, -1, 0}, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh->SetVertices(corners, 7);
        mesh->SetSubMeshCount(2, false);
        const uint16_t lowerLeft[] = {0, 1, 2, 0, 2, 3};
        const uint16_t upperRight[] = {2, 4, 5, 2, 5, 6};
        mesh->SetIndices(lowerLeft, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh->SetIndices(upperRight, 6, 1, kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh->CreateMesh();
        return mesh;
    }
    // A shader as the data tools store it, its programs compiled for this
    // device: the text and the two colour programs go into a folder first.
    Shader* MakeGLShader(const std::string& text)
    {
        const std::string folder = testing::TempDir() + "ForwardDrawJobGLES";
        std::filesystem::create_directories(folder);
        const std::pair<const char*, std::string> files[] = {{"Test.shader", text},
                                                             {"color.glsl", ColorProgramCode("_Color")},
                                                             {"light.glsl", ColorProgramCode("_TestLightColor")}};
        for (const auto& [name, content] : files)
            std::ofstream(folder + "/" + name, std::ios::binary) << content;
        tools::ShaderAsset asset;
        std::string error;
        EXPECT_TRUE(tools::ReadShaderSource(folder, tools::ShaderCodeForm::kBlob, asset, error)) << error;
        std::filesystem::remove_all(folder);
        const std::vector<uint8_t> data = tools::ShaderObject(asset).data;
        const StoredBytes stored([&](BinaryStreamWriter& writer)
                                 { writer.TransferTypelessData(static_cast<int32_t>(data.size()), data.data()); });
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID));
        glObjects.push_back(shader);
        ReadObject(*shader, stored);
        shader->AwakeAfterLoad(0);
        return shader;
    }
    SharedMaterialData* MakeColorMaterial(Shader* shader, const ColorRGBA& color)
    {
        Material* material = MakeMaterial(shader);
        material->SetColor(MaterialTestName("_Color"), color);
        materials.push_back(material->AcquireSharedMaterialData());
        return materials.back();
    }

    // One node of the quad mesh, moved right by x, with the materials in
    // its slots.
    void AddNode(std::vector<SharedMaterialData*> slots, RenderNodeQueue& queue, float x = 0.0f)
    {
        for (SharedMaterialData* data : slots)
            nodeMaterials.push_back({data, -1});
        RenderNode node{};
        node.worldMatrix.SetIdentity();
        node.worldMatrix.Get(0, 3) = x;
        node.lightmapIndex = 0xFFFF;
        node.dynamicLightmapIndex = 0xFFFF;
        node.lightProbeProxyVolumeIndex = -1;
        node.materials = nodeMaterials.data() + nodeMaterials.size() - slots.size();
        node.materialCount = static_cast<int32_t>(slots.size());
        node.drawCallback = &DrawGLESJobNode;
        node.batchDrawCallback = &DrawGLESJobBatch;
        node.drawFlags = 1;
        queue.GetNodeArray().push_back(node);
        queue.SetNodeCounts(static_cast<uint32_t>(queue.GetNodeArray().size()), 0);
    }
    // A render object of node 0 and its record; the light block has the lights.
    void AddRecord(Shader* shader, int32_t passIndex, int32_t lightMode, uint16_t subset, uint16_t slot,
                   std::vector<const ActiveLight*> additionalLights = {}, float lastFade = 1.0f)
    {
        RenderObject object{};
        object.shader = shader;
        object.subsetIndex = subset;
        object.materialIndex = slot;
        object.queue = 2000;
        loop->objects.push_back(object);
        uint32_t offset = 0;
        ForwardLightBlock& block =
            AppendForwardLightBlock(loop->lightData, static_cast<int32_t>(additionalLights.size()), offset);
        block.additionalLightCount = static_cast<int32_t>(additionalLights.size());
        block.lastAdditionalLightFade = lastFade;
        for (size_t i = 0; i < additionalLights.size(); ++i)
            const_cast<const ActiveLight**>(block.GetLights())[i] = additionalLights[i];
        loop->lightDataOffsets.push_back(static_cast<int32_t>(offset));
        const Shadeform::Pass& pass = shader->GetRuntimeShader()->GetSubShader(0).GetPass(passIndex);
        loop->records.push_back({&pass, static_cast<int32_t>(loop->objects.size() - 1),
                                 static_cast<uint32_t>(passIndex) | static_cast<uint32_t>(lightMode) << 8});
    }
    void RunJob()
    {
        ShaderPassContext shared(kMemShader);
        ForwardShaderRenderLoopScratch* scratch =
            KavelNew<ForwardShaderRenderLoopScratch>(kMemTempJobAlloc, *context, shared);
        scratch->endRecord = static_cast<uint32_t>(loop->records.size());
        scratch->highQueue = kForwardOpaqueHighQueue;
        scratch->lastJob = true;
        GfxDeviceAsyncCommand::ArgScratch* scratches[] = {scratch};
        gles.device->ExecuteAsync(1, &ForwardDrawJob, scratches, loop, JobFence());
        scratch->ReleaseWithLabel(kMemTempJobAlloc);
    }
    uint32_t Pixel(int32_t x, int32_t y) { return ReadDisplayPixel(*gles.device, x, y); }

    GLESDeviceHolder gles;
    GLESJobLighting lighting;
    std::vector<Object*> glObjects;
    std::vector<SharedMaterialData*> materials;
    std::vector<RenderNodeMaterial> nodeMaterials; // reserved before the nodes point into it
    SharedRendererScene* scene = nullptr;
    RenderLoopContext* context = nullptr;
    ForwardShaderRenderLoop* loop = nullptr;
};

TEST_F(ForwardDrawJobGLES, EachSubMeshDrawsWithTheMaterialOfItsSlot)
{
    Shader* unlit = MakeGLShader("Shader \"Test/UnlitColor\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) } "
                                 "SubShader { Pass { Cull Off " +
                                 ColorProgram("color.glsl") + " } } }");
    ASSERT_TRUE(unlit->IsSupported());
    nodeMaterials.reserve(2);
    AddNode({MakeColorMaterial(unlit, ColorRGBA(1, 0, 0, 1)), MakeColorMaterial(unlit, ColorRGBA(0, 1, 0, 1))},
            scene->queue);
    AddRecord(unlit, 0, kShaderLightModeAlways, 0, 0);
    AddRecord(unlit, 0, kShaderLightModeAlways, 1, 1);
    RunJob();
    EXPECT_EQ(Pixel(16, 16), kGLESRed);
    EXPECT_EQ(Pixel(48, 48), kGLESGreen);
    EXPECT_EQ(Pixel(48, 16), kGLESBlack);
}

TEST_F(ForwardDrawJobGLES, AdditivePassesAddEachLightOnceTheLastFadedAndSpotLightsScissored)
{
    Shader* lit =
        MakeGLShader("Shader \"Test/Additive\" { Properties { _Color (\"c\", Color) = (0, 0, 0, 1) } "
                     "SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Cull Off " +
                     ColorProgram("color.glsl") +
                     " } Pass { Tags { \"LightMode\" = \"ForwardAdd\" } Cull Off ZTest Always Blend One One " +
                     ColorProgram("light.glsl") + " } } }");
    ASSERT_TRUE(lit->IsSupported());
    ActiveLight lights[3] = {};
    lights[0].lightType = kLightDirectional;
    lights[1].lightType = kLightDirectional;
    lights[2].lightType = kLightSpot;
    nodeMaterials.reserve(1);
    AddNode({MakeColorMaterial(lit, ColorRGBA(0, 0, 0, 1))}, scene->queue);
    AddRecord(lit, 0, kShaderLightModeForwardBase, 1, 0);
    AddRecord(lit, 1, kShaderLightModeForwardAdd, 1, 0, {&lights[0], &lights[1], &lights[2]}, 0.5f);
    RunJob();
    EXPECT_EQ(Pixel(40, 40), 0xA00000FFu) << "64 + 64 + 64 x 0.5 inside the spot's rectangle";
    EXPECT_EQ(Pixel(56, 40), 0x800000FFu) << "the two directional lights only";
    EXPECT_EQ(Pixel(16, 16), kGLESBlack) << "outside the quad";
}

TEST_F(ForwardDrawJobGLES, TheTransparentLoopBlendsOverlappingQuadsFarToNear)
{
    Shader* transparent =
        MakeGLShader("Shader \"Test/Transparent\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) } "
                     "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Tags { \"LightMode\" = \"ForwardBase\" } "
                     "Cull Off ZWrite Off ZTest Always Blend SrcAlpha OneMinusSrcAlpha " +
                     ColorProgram("color.glsl") + " } } }");
    ASSERT_TRUE(transparent->IsSupported());
    CullResults cullResults;
    cullResults.renderingPath = kRenderingPathForward;
    SharedRendererScene& cullScene = cullResults.GetOrCreateSharedRendererScene();
    RenderLoopContext* cullContext = CreateRenderLoopContext(nullptr, cullScene, cullScene.queue, nullptr);
    cullContext->m_WorldToCameraMatrix.SetIdentity();

    // Node 0, far: sub-mesh 0, the lower left quarter, in red. Node 1,
    // near: the same moved right by a quarter of the display, in blue. They
    // overlap in columns 16 to 31; the near one comes first in the list.
    nodeMaterials.reserve(2);
    AddNode({MakeColorMaterial(transparent, ColorRGBA(1, 0, 0, 0.5f))}, cullScene.queue);
    AddNode({MakeColorMaterial(transparent, ColorRGBA(0, 0, 1, 0.5f))}, cullScene.queue, 0.5f);
    dynamic_array<RenderObject> objects(kMemTempAlloc);
    for (uint32_t i : {1u, 0u})
    {
        RenderObject object{};
        object.shader = transparent;
        object.nodeIndex = i;
        object.queue = 3000;
        object.subShaderIndex = -1;
        object.sortDistance = i == 1 ? -1.0f : -100.0f;
        objects.push_back(object);
    }

    RunForwardShaderRenderLoop(*cullContext, objects, cullResults, false, false, false);
    EXPECT_EQ(Pixel(8, 8) >> 8, 0x800000u) << "the far red quad alone";
    EXPECT_EQ(Pixel(24, 8) >> 8, 0x400080u) << "blue at one half over red at one half over black";
    EXPECT_EQ(Pixel(40, 8) >> 8, 0x000080u) << "the near blue quad alone";

    cullContext->ReleaseWithLabel(kMemTempJobAlloc);
}
} // namespace
