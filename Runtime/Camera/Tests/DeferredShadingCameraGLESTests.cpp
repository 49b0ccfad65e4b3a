// A perspective camera on rendering path 3 drawing a small scene on the GL
// device (Mesa) through the real camera path, read back as pixels: the
// G-buffer contents, the stencil codes, a point light lit inside its sphere
// only and not on a layer it excludes, and the published depth texture.

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Tests/CameraGLESFixture.h"
#include "Runtime/Camera/Tests/DeferredVolumeMeshes.h"
#include "Runtime/Camera/Tests/GLESShaderFiles.h"
#include "Runtime/Camera/Tests/LightCullingTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/TexturePropertyValue.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/Textures/Texture/Texture2DArray.h"
#include "Runtime/Textures/Texture/Texture3D.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kDeferredCameraSize = 32;
constexpr int32_t kDeferredCameraExcludedLayer = 8;

// Programs of the test shaders: position only; the fragment part is given.
std::string DeferredCameraGLSL(const std::string& fragmentDeclarations, const std::string& fragmentBody)
{
    return "#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
           "in highp vec4 in_POSITION0;\n"
           "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
           "#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\n" +
           fragmentDeclarations + "void main() { " + fragmentBody + " }\n#endif\n";
}

// What the test deferred shader writes into the four targets: albedo, a
// second colour, the normal facing the camera (0, 0, -1) and, in the LDR
// light buffer, no emission (2^-0).
constexpr uint32_t kDeferredCameraGBufferOutputs[4] = {0xFF8040FFu, 0x004080C0u, 0x808000FFu, 0xFFFFFFFFu};

// The texture ids of "_CameraDepthTexture" as the camera's final-pass event
// sees it: an explicit render puts the globals back afterwards.
struct DeferredCameraDepthCapture
{
    static TextureID& Seen()
    {
        static TextureID id = 0;
        return id;
    }
    static CameraRenderSetupHooks& Previous()
    {
        static CameraRenderSetupHooks hooks;
        return hooks;
    }
    static void Run(Camera& camera, int32_t event, RenderNodeQueue& queue)
    {
        constexpr int32_t kAfterFinalPass = 9;
        if (event == kAfterFinalPass)
        {
            const ShaderPropertySheet& globals = GetSharedPassContext()->m_Properties;
            const int32_t offset = globals.GetTextureValueOffset(DeferredPropertyName("_CameraDepthTexture"));
            Seen() = offset >= 0 ? globals.GetTextureEntryAt(offset).texID : TextureID();
        }
        if (Previous().runCameraEvent != nullptr)
            Previous().runCameraEvent(camera, event, queue);
    }
};

class DeferredShadingCameraGLES : public CameraGLESTest
{
protected:
    void RegisterClasses() override
    {
        RegisterMeshRenderingClasses();
        RegisterClassCallbacks(GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
        // The built-in textures.
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Cubemap::kClassID, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Texture3D::kClassID, &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Texture2DArray::kClassID, &Texture2DArray::RegisterClass, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        CameraGLESTest::SetUp();
        if (HasFatalFailure())
            return;
        GraphicsCaps& caps = GetGraphicsCaps();
        savedDeferredCap = caps.hasDeferredShading;
        caps.hasDeferredShading = true;
        CreateTemporaryRenderTexturePool();
        RenderLoopFunctions functions = GetRenderLoopFunctions();
        functions.doDeferredShadingLoop = &DoDeferredShadingLoop;
        SetRenderLoopFunctions(&functions);
        DeferredCameraDepthCapture::Previous() = GetCameraRenderSetupHooks();
        CameraRenderSetupHooks hooks = GetCameraRenderSetupHooks();
        hooks.runCameraEvent = &DeferredCameraDepthCapture::Run;
        SetCameraRenderSetupHooks(&hooks);
        DeferredCameraDepthCapture::Seen() = 0;

        // The built-in shaders as the data tools store them.
        Shader* lights = LoadBuiltin("Internal-DeferredLights");
        Shader* stencilWrite = LoadBuiltin("Internal-StencilWrite");
        ASSERT_NE(lights, nullptr);
        ASSERT_NE(stencilWrite, nullptr);
        auto* mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID));
        mapper->m_Shaders.m_ObjectToName[PPtr<Shader>(stencilWrite)] = "Hidden/Internal-StencilWrite";
        mapper->m_Shaders.RebuildNameIndex();
        SetManagerInContext(ManagerContext::kScriptMapper, mapper);
        auto* settings = static_cast<GraphicsSettings*>(Object::Produce(GraphicsSettings::kClassID));
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading)
            .m_Shader.SetInstanceID(lights->GetInstanceID());
        SetManagerInContext(ManagerContext::kGraphicsSettings, settings);

        // The volume meshes at the ids the built-in resource table gives them.
        persistent = std::make_unique<FakePersistentManager>(1 << 24);
        InitializeBuiltinResources();
        ASSERT_TRUE(MakeBuiltinVolumeMeshes());

        gbufferShader = LoadGLESShaderFiles(
            "DeferredCameraGBuffer",
            {{"Test.shader", "Shader \"Test/GBuffer\" { SubShader { Pass { Tags { \"LightMode\" = \"Deferred\" } "
                             "Cull Off " +
                                 GLESProgramsFromFile("gbuffer.glsl") + " } } }"},
             {"gbuffer.glsl",
              DeferredCameraGLSL("layout(location = 0) out mediump vec4 SV_Target0;\n"
                                 "layout(location = 1) out mediump vec4 SV_Target1;\n"
                                 "layout(location = 2) out mediump vec4 SV_Target2;\n"
                                 "layout(location = 3) out mediump vec4 SV_Target3;\n",
                                 "SV_Target0 = vec4(1.0, 0.5, 0.25, 1.0); SV_Target1 = vec4(0.0, 0.25, 0.5, 0.75); "
                                 "SV_Target2 = vec4(0.5, 0.5, 0.0, 1.0); SV_Target3 = vec4(1.0);")}});
        ASSERT_TRUE(gbufferShader->IsSupported());
        BuiltinTextures::Initialize(); // the light's attenuation table
    }
    void TearDown() override
    {
        SetCameraRenderSetupHooks(&DeferredCameraDepthCapture::Previous());
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
        DestroyBuiltinResources();
        persistent.reset();
        BuiltinTextures::DestroyAll();
        DestroyTemporaryRenderTexturePool();
        GetGraphicsCaps().hasDeferredShading = savedDeferredCap;
        CameraGLESTest::TearDown();
    }

    static Shader* LoadBuiltin(const char* folder)
    {
        tools::ShaderAsset asset;
        std::string error;
        EXPECT_TRUE(tools::ReadShaderSource(tools::BuiltinShaderSourceFolder() + "/" + folder,
                                            tools::ShaderCodeForm::kBlob, asset, error))
            << error;
        Shader* shader = ProduceShaderFromAsset(asset);
        EXPECT_TRUE(shader != nullptr && shader->IsSupported()) << folder;
        return shader;
    }

    // A test shader of one pass over the whole target; state is the pass's
    // state block.
    Material* MakeOverlay(const char* name, const std::string& state, const std::string& declarations,
                          const std::string& body)
    {
        Shader* shader = LoadGLESShaderFiles(
            name, {{"Test.shader", std::string("Shader \"Test/") + name +
                                       "\" { Properties { _Code (\"Code\", Float) = 0 _Tint (\"Tint\", Color) = "
                                       "(1,1,1,1) } SubShader { Pass { ZTest Always ZWrite Off Cull Off " +
                                       state + " " + GLESProgramsFromFile("overlay.glsl") + " } } }"},
                   {"overlay.glsl", DeferredCameraGLSL(declarations, body)}});
        EXPECT_TRUE(shader->IsSupported());
        return Material::CreateMaterial(shader, 0);
    }

    void DrawOverlay(Material& material)
    {
        Matrix4x4f ortho, identity;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        identity.SetIdentity();
        gles.device->SetProjectionMatrix(ortho);
        gles.device->SetViewMatrix(identity);
        gles.device->SetWorldMatrix(identity);
        DrawBlitQuad(*gles.device, material.SetPass(0, *GetSharedPassContext(), 0), false, Rectf(0, 0, 1, 1));
    }

    // A plane at z = 0 from x0 to x1 and y -1.5 to 1.5, on the layer.
    void MakePlane(float x0, float x1, int32_t layer)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        const Vector3f corners[] = {{x0, -1.5f, 0}, {x1, -1.5f, 0}, {x1, 1.5f, 0}, {x0, 1.5f, 0}};
        mesh->SetVertices(corners, 4);
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh->CreateMesh();
        GameObject* plane = MakeGameObject("plane", {MeshFilter::kClassID, MeshRenderer::kClassID});
        plane->SetLayer(layer);
        static_cast<MeshFilter*>(plane->QueryComponentExactClassID(MeshFilter::kClassID))->SetSharedMesh(mesh);
        auto* renderer = static_cast<MeshRenderer*>(plane->QueryComponentExactClassID(MeshRenderer::kClassID));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(Material::CreateMaterial(gbufferShader, 0), 0);
    }

    // The scene seen from z = -5 (60 degrees, 32 x 32): a plane on layer 0
    // over the left half, one on the excluded layer over the right half,
    // background above and below them; a point light of range 1.5 at
    // (0, 0, -0.5) leaving out the excluded layer, lighting a circle of
    // radius 1.41 (7.8 pixels) around the middle of the planes. The camera
    // clears to blue.
    void RenderScene()
    {
        MakePlane(-3.0f, 0.0f, 0);
        MakePlane(0.0f, 3.0f, kDeferredCameraExcludedLayer);
        LightData& light = registry.Add(kLightPoint, Vector3f(0, 0, -0.5f), 1.5f);
        light.cullingMask = ~(1u << kDeferredCameraExcludedLayer);
        light.intensity = 8.0f;
        GameObject* eye = MakeGameObject("camera", {Camera::kClassID});
        TransformOf(eye).SetPosition(Vector3f(0, 0, -5));
        camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
        camera->SetNear(1.0f);
        camera->SetFar(20.0f);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
        camera->SetRenderingPathSetting(kRenderingPathDeferredShading);
        target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        target->ResetToDefaults();
        target->SetWidth(kDeferredCameraSize);
        target->SetHeight(kDeferredCameraSize);
        target->SetDepthFormat(kRTDepth24Stencil);
        ASSERT_TRUE(target->Create());
        camera->SetTargetTexture(target);
        camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
    }

    // The render texture a global texture property names, or null.
    static RenderTexture* GlobalRenderTexture(const char* property)
    {
        const ShaderPropertySheet& globals = GetSharedPassContext()->m_Properties;
        const int32_t offset = globals.GetTextureValueOffset(DeferredPropertyName(property));
        return offset >= 0 ? RenderTextureWithID(globals.GetTextureEntryAt(offset).texID) : nullptr;
    }
    static RenderTexture* RenderTextureWithID(TextureID id)
    {
        if (id == TextureID())
            return nullptr;
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        Object::FindInstanceIDsOfType(RenderTexture::kClassID, ids);
        for (InstanceID instance : ids)
        {
            auto* texture = static_cast<RenderTexture*>(Object::IDToPointer(instance));
            if (texture != nullptr && texture->GetTextureID() == id)
                return texture;
        }
        return nullptr;
    }

    // Within 3 per channel (8-bit and 10-bit targets, the light's falloff).
    void ExpectPixel(int32_t x, int32_t y, uint32_t expected, const char* what)
    {
        const uint32_t actual = gles.ActivePixel(x, y);
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(int((actual >> shift) & 0xFF), int((expected >> shift) & 0xFF), 3)
                << what << std::hex << ": pixel (" << std::dec << x << ", " << y << ") is " << std::hex << actual
                << ", expected " << expected;
    }

    std::unique_ptr<FakePersistentManager> persistent;
    TestLightRegistry registry;
    Shader* gbufferShader = nullptr;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    bool savedDeferredCap = false;
};

// Pixels, bottom-up: (4, 16) and (12, 16) on the layer-0 plane, (4, 16)
// beyond the light; (20, 16) on the excluded plane inside the light's
// sphere; (16, 2) and (16, 29) background.
TEST_F(DeferredShadingCameraGLES, GBufferHoldsTheObjectsAndTheStencilTheirCodes)
{
    RenderScene();
    ASSERT_FALSE(HasFatalFailure());
    const char* const names[4] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2",
                                  "_CameraGBufferTexture3"};
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(names[i]);
        RenderTexture* gbuffer = GlobalRenderTexture(names[i]);
        ASSERT_NE(gbuffer, nullptr);
        EXPECT_EQ(gbuffer->GetWidth(), kDeferredCameraSize);
        ASSERT_TRUE(RenderTexture::SetActive(gbuffer));
        for (int32_t x : {4, 20})
            ExpectPixel(x, 16, kDeferredCameraGBufferOutputs[i], "object");
        // The light buffer (target 3) has the light added there since.
        if (i != 3)
            ExpectPixel(12, 16, kDeferredCameraGBufferOutputs[i], "object in the light");
        for (int32_t y : {2, 29})
            ExpectPixel(16, y, 0, "clear");
    }

    // One full-screen quad per expected code, drawn where the stencil equals it.
    ASSERT_TRUE(RenderTexture::SetActive(target));
    const float black[4] = {0, 0, 0, 0};
    gles.device->Clear(kGfxClearColor, black, 1.0f, 0);
    Material* probe = MakeOverlay("DeferredStencilProbe",
                                  "Stencil { Ref [_Code] ReadMask 255 WriteMask 0 Comp Equal Pass Keep Fail Keep "
                                  "ZFail Keep }",
                                  "uniform mediump vec4 _Tint;\nlayout(location = 0) out mediump vec4 SV_Target0;\n",
                                  "SV_Target0 = _Tint;");
    FastPropertyName code = DeferredPropertyName("_Code");
    FastPropertyName tint = DeferredPropertyName("_Tint");
    // Layer 0: not background, no baked lighting, beyond the shadow distance
    // (none without quality settings); the excluded layer adds bit 3.
    const struct
    {
        uint32_t code;
        ColorRGBA tint;
    } codes[] = {{0x00, {0, 0, 1, 1}}, {0xE0, {1, 0, 0, 1}}, {0xE8, {0, 1, 0, 1}}};
    for (const auto& c : codes)
    {
        probe->SetFloat(code, float(c.code));
        probe->SetColor(tint, c.tint);
        DrawOverlay(*probe);
    }
    ExpectPixel(4, 16, 0xFF0000FFu, "layer 0");
    ExpectPixel(12, 16, 0xFF0000FFu, "layer 0 in the light");
    ExpectPixel(20, 16, 0x00FF00FFu, "excluded layer in the light");
    ExpectPixel(16, 2, 0x0000FFFFu, "background");
    ExpectPixel(16, 29, 0x0000FFFFu, "background");
    camera->SetTargetTexture(nullptr);
}

// The point light lights the layer-0 plane inside its sphere, positions
// taken from "_CameraDepthTexture", which is the "Deferred Depth" resolve: a
// test shader samples the planes' depth (z = 0 seen from 5 units, near 1,
// far 20) and the background's 1.
TEST_F(DeferredShadingCameraGLES, PointLightLightsItsSphereButNotTheExcludedLayer)
{
    RenderScene();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RenderTexture::SetActive(target));
    // At (12, 16) the plane point (-0.63, 0.09, 0) lies 0.81 from the light:
    // N.L 0.62, attenuation 0.12 at 0.29 of the range squared, intensity 8,
    // so 0.59 times the albedo (1, 0.5, 0.25).
    ExpectPixel(12, 16, 0x984C26FFu, "inside the light's sphere");
    ExpectPixel(4, 16, 0x000000FFu, "beyond the light's range");
    ExpectPixel(20, 16, 0x000000FFu, "excluded layer");
    ExpectPixel(16, 2, 0x0000FFFFu, "background keeps the clear");

    RenderTexture* depth = RenderTextureWithID(DeferredCameraDepthCapture::Seen());
    ASSERT_NE(depth, nullptr);
    EXPECT_STREQ(depth->GetName(), "Deferred Depth");
    EXPECT_EQ(depth->GetColorFormat(), kRTFormatDepth);

    RenderTexture* read = GetTemporaryRenderTexturePool()->Get(kDeferredCameraSize, kDeferredCameraSize, 0, 0, 0,
                                                               kRTReadWriteLinear, 0, 1);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(RenderTexture::SetActive(read));
    Material* sampler = MakeOverlay("DeferredDepthSampler", "",
                                    "uniform highp sampler2D _CameraDepthTexture;\n"
                                    "layout(location = 0) out mediump vec4 SV_Target0;\n",
                                    "SV_Target0 = vec4(texture(_CameraDepthTexture, gl_FragCoord.xy / 32.0).r);");
    sampler->SetTexture(DeferredPropertyName("_CameraDepthTexture"), depth);
    DrawOverlay(*sampler);
    // (21 / 19 - 40 / 95 + 1) / 2 = 0.842.
    const uint32_t plane = uint32_t(0.8421f * 255.0f + 0.5f);
    const uint32_t planeRGBA = plane << 24 | plane << 16 | plane << 8 | plane;
    ExpectPixel(4, 16, planeRGBA, "plane");
    ExpectPixel(20, 16, planeRGBA, "excluded plane");
    ExpectPixel(16, 2, 0xFFFFFFFFu, "background");
    GetTemporaryRenderTexturePool()->Release(read);
    camera->SetTargetTexture(nullptr);
}
} // namespace
