// Cameras render mesh renderers on the GL device (Mesa) through culling,
// the forward loop and its draw jobs, to exact pixels: sub-meshes with the
// materials of their slots, additive light passes adding one light at a
// time, transparent renderers blended far to near.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/CameraGLESFixture.h"
#include "Runtime/Camera/Tests/GLESShaderFiles.h"
#include "Runtime/Camera/Tests/MeshRenderingClasses.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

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
    return GLESProgramsFromFile(codeFile);
}

// Sub-mesh 0 covers the lower left quarter of the display, sub-mesh 1 the
// upper right one.
Mesh* MakeGLESTwoQuadMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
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

// A shader as the data tools store it, its programs compiled for the
// current device: the text and the two colour programs go into a folder
// first. The caller destroys it.
Shader* LoadGLESColorShader(const std::string& text)
{
    return LoadGLESShaderFiles("ForwardDrawJobGLES", {{"Test.shader", text},
                                                      {"color.glsl", ColorProgramCode("_Color")},
                                                      {"light.glsl", ColorProgramCode("_TestLightColor")}});
}

// The additive pass's light colour, written by the fake lighting per light.
FastPropertyName LightColorName()
{
    FastPropertyName name;
    name.Init("_TestLightColor");
    return name;
}

// Every object gets the additional lights; each adds (64 / 255) x its fade
// to red, and a spot light is scissored to the columns 16 to 31.
class GLESJobLighting : public ForwardLightingSource
{
public:
    void BuildForwardLightBlock(ForwardLightData& data, const SharedRendererScene&, uint32_t,
                                const ForwardLightSettings&, uint32_t& offset) const override
    {
        ForwardLightBlock& block = AppendForwardLightBlock(data, static_cast<int32_t>(lights.size()), offset);
        block.additionalLightCount = static_cast<int32_t>(lights.size());
        block.lastAdditionalLightFade = lastFade;
        for (size_t i = 0; i < lights.size(); ++i)
            const_cast<const ActiveLight**>(block.GetLights())[i] = lights[i];
    }
    void SetupForwardAddLight(float fade, const ActiveLight&, ShaderPassContext& passContext, BuiltinShaderValues&,
                              const TextureBindingInfo&, const TextureBindingInfo&) const override
    {
        passContext.m_Properties.SetVector(LightColorName(), Vector4f(64.0f / 255.0f * fade, 0, 0, 1), 0);
    }
    void SetLightScissor(const ActiveLight&, int32_t, const Rectf&, GfxDevice& device) const override
    {
        device.SetScissorRect({16, 0, 16, kTestDisplaySize});
    }

    std::vector<const ActiveLight*> lights;
    float lastFade = 1.0f;
};

// Cameras with the forward loop on the test device, mesh renderers and
// materials on shaders that the data tools build.
class ForwardCameraGLES : public CameraGLESTest
{
protected:
    // A mesh renderer of the quad mesh at the position, one material of the
    // shader per colour (so as many sub-meshes).
    void MakeQuadRenderer(const char* name, Shader* shader, std::vector<ColorRGBA> colors, const Vector3f& position)
    {
        if (m_Mesh == nullptr)
            m_Mesh = MakeGLESTwoQuadMesh();
        GameObject* quad = MakeGameObject(name, {MeshFilter::kClassID, MeshRenderer::kClassID});
        TransformOf(quad).SetPosition(position);
        static_cast<MeshFilter*>(quad->QueryComponentExactClassID(MeshFilter::kClassID))->SetSharedMesh(m_Mesh);
        auto* renderer = static_cast<MeshRenderer*>(quad->QueryComponentExactClassID(MeshRenderer::kClassID));
        renderer->SetMaterialCount(static_cast<int32_t>(colors.size()));
        for (size_t i = 0; i < colors.size(); ++i)
        {
            Material* material = Material::CreateMaterial(shader, 0);
            material->SetColor(MaterialTestName("_Color"), colors[i]);
            renderer->SetMaterial(material, static_cast<int32_t>(i));
        }
    }
    // An orthographic camera at z = -5 looking down +z at the square from
    // -1 to 1, cleared to black, renders into a display-sized texture,
    // which is left active for reading. setup changes the camera first.
    void RenderCamera(void (*setup)(Camera& camera) = nullptr) { RenderSquareView(setup); }

    Mesh* m_Mesh = nullptr;
};

TEST_F(ForwardCameraGLES, EachSubMeshOfAMeshRendererDrawsWithItsMaterial)
{
    Shader* unlit = LoadGLESColorShader("Shader \"Test/UnlitColor\" { Properties { _Color (\"c\", Color) = (1, 1, 1, "
                                        "1) } SubShader { Pass { Cull Off " +
                                        ColorProgram("color.glsl") + " } } }");
    ASSERT_TRUE(unlit->IsSupported());
    MakeQuadRenderer("quad", unlit, {ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1)}, Vector3f(0, 0, 0));
    RenderCamera();
    EXPECT_EQ(gles.ActivePixel(16, 16), kGLESRed);
    EXPECT_EQ(gles.ActivePixel(48, 48), kGLESGreen);
    EXPECT_EQ(gles.ActivePixel(48, 16), kGLESBlack);
}

TEST_F(ForwardCameraGLES, AdditivePassesAddEachLightOnceTheLastFadedAndSpotLightsScissored)
{
    Shader* lit =
        LoadGLESColorShader("Shader \"Test/Additive\" { Properties { _Color (\"c\", Color) = (0, 0, 0, 1) } "
                            "SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Cull Off " +
                            ColorProgram("color.glsl") +
                            " } Pass { Tags { \"LightMode\" = \"ForwardAdd\" } Cull Off ZTest Always Blend One One " +
                            ColorProgram("light.glsl") + " } } }");
    ASSERT_TRUE(lit->IsSupported());
    ActiveLight lights[3] = {};
    lights[0].lightType = kLightDirectional;
    lights[1].lightType = kLightDirectional;
    lights[2].lightType = kLightSpot;
    GLESJobLighting lighting;
    lighting.lights = {&lights[0], &lights[1], &lights[2]};
    lighting.lastFade = 0.5f;
    SetForwardLightingSource(&lighting);
    MakeQuadRenderer("quad", lit, {ColorRGBA(0, 0, 0, 1)}, Vector3f(0, 0, 0));
    RenderCamera();
    SetForwardLightingSource(nullptr);
    EXPECT_EQ(gles.ActivePixel(24, 8), 0xA00000FFu) << "64 + 64 + 64 x 0.5 inside the spot's rectangle";
    EXPECT_EQ(gles.ActivePixel(8, 8), 0x800000FFu) << "the two directional lights only";
    EXPECT_EQ(gles.ActivePixel(48, 48), kGLESBlack) << "outside the quad";
}

TEST_F(ForwardCameraGLES, OverlappingTransparentRenderersBlendFarToNear)
{
    Shader* transparent =
        LoadGLESColorShader("Shader \"Test/Transparent\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) } "
                            "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Tags { \"LightMode\" = "
                            "\"ForwardBase\" } Cull Off ZWrite Off ZTest Always Blend SrcAlpha OneMinusSrcAlpha " +
                            ColorProgram("color.glsl") + " } } }");
    ASSERT_TRUE(transparent->IsSupported());
    // The lower left quarter each; the near blue one, made first, a quarter
    // of the display to the right of the far red one: they overlap in
    // columns 16 to 31.
    MakeQuadRenderer("near", transparent, {ColorRGBA(0, 0, 1, 0.5f)}, Vector3f(0.5f, 0, 0));
    MakeQuadRenderer("far", transparent, {ColorRGBA(1, 0, 0, 0.5f)}, Vector3f(0, 0, 2));
    RenderCamera();
    EXPECT_EQ(gles.ActivePixel(8, 8) >> 8, 0x800000u) << "the far red quad alone";
    EXPECT_EQ(gles.ActivePixel(24, 8) >> 8, 0x400080u) << "blue at one half over red at one half over black";
    EXPECT_EQ(gles.ActivePixel(40, 8) >> 8, 0x000080u) << "the near blue quad alone";
}
} // namespace

namespace
{
// A camera asking for the depth texture renders the lower left quad at view
// depth 5 (near 1, far 11) into it before its forward pass; a reader quad
// in the upper right samples the texture there: 0.4 of the depth range.
TEST_F(ForwardCameraGLES, DepthTextureHoldsTheQuadsDepth)
{
    const std::string reader =
        "#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\nin highp vec4 in_POSITION0;\n"
        "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n#ifdef FRAGMENT\n"
        "#version 300 es\nprecision highp float;\nuniform highp sampler2D _CameraDepthTexture;\n"
        "layout(location = 0) out mediump vec4 SV_Target0;\n"
        "void main() { float d = texture(_CameraDepthTexture, vec2(0.25, 0.25)).r; SV_Target0 = vec4(d, d, d, 1.0); "
        "}\n#endif\n";
    Shader* caster = LoadGLESShaderFiles(
        "DepthTextureGLES",
        {{"Test.shader", "Shader \"Test/Caster\" { Properties { _Color (\"c\", Color) = (1, 0, 0, 1) } SubShader { "
                         "Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Cull Off " +
                             ColorProgram("color.glsl") + " } Pass { Cull Off " + ColorProgram("color.glsl") +
                             " } } }"},
         {"color.glsl", ColorProgramCode("_Color")}});
    Shader* sampler = LoadGLESShaderFiles(
        "DepthTextureGLES", {{"Test.shader", "Shader \"Test/DepthReader\" { SubShader { Pass { Cull Off ZTest Always " +
                                                 ColorProgram("reader.glsl") + " } } }"},
                             {"reader.glsl", reader}});
    ASSERT_TRUE(caster->IsSupported() && sampler->IsSupported());
    if (!GetGraphicsCaps().renderTextureFormatSupported[kRTFormatDepth])
        GTEST_SKIP() << "no depth render textures";

    CreateTemporaryRenderTexturePool();
    const RenderModuleHooks saved = GetRenderModuleHooks();
    RenderModuleHooks hooks = saved;
    hooks.updateDepthTextures = [](Camera& camera, CullResults& results, int32_t)
    { camera.UpdateDepthTextures(results, results.GetOrCreateSharedRendererScene()); };
    hooks.releaseDepthTexturesAndShadows = [](Camera& camera) { camera.ReleaseDepthTextures(); };
    SetRenderModuleHooks(&hooks);

    MakeQuadRenderer("depth", caster, {ColorRGBA(1, 0, 0, 1)}, Vector3f(0, 0, 0));
    MakeQuadRenderer("reader", sampler, {ColorRGBA(1, 1, 1, 1)}, Vector3f(1, 1, -2));
    RenderCamera(
        [](Camera& camera)
        {
            camera.SetNear(1.0f);
            camera.SetFar(11.0f);
            camera.SetDepthTextureMode(1);
        });
    const uint32_t pixel = gles.ActivePixel(48, 48);
    SetRenderModuleHooks(&saved);
    DestroyTemporaryRenderTexturePool();

    const int32_t expected = 102; // 0.4 x 255
    for (int32_t shift : {24, 16, 8})
        EXPECT_NEAR(static_cast<int32_t>((pixel >> shift) & 0xFFu), expected, 1) << std::hex << pixel;
    EXPECT_EQ(gles.ActivePixel(8, 8), kGLESRed) << "the depth quad's own colour";
}
} // namespace
