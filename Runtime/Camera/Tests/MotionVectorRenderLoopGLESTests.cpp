// The motion-vector texture of a camera on the GL device (Mesa), drawn by
// the shader the default data names, read back as floats: zero for a still
// frame, the screen-space offset of a known camera move everywhere, and of a
// known object move on the object.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/CameraGLESFixture.h"
#include "Runtime/Camera/Tests/GLESShaderFiles.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Shaders/TexturePropertyValue.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
constexpr float kMotionTolerance = 1e-3f;

// The offset as the texture holds it at a pixel.
struct MotionAt
{
    int32_t x, y;
    float dx, dy;
};

class MotionVectorsGLES : public CameraGLESTest
{
protected:
    void RegisterClasses() override
    {
        RegisterMeshRenderingClasses();
        RegisterClassCallbacks(GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        CameraGLESTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateTemporaryRenderTexturePool();
        RenderLoopFunctions functions = GetRenderLoopFunctions();
        functions.renderMotionVectors = &RenderMotionVectors;
        SetRenderLoopFunctions(&functions);
        settings = static_cast<GraphicsSettings*>(Object::Produce(GraphicsSettings::kClassID));
        SetManagerInContext(ManagerContext::kGraphicsSettings, settings);
    }
    void TearDown() override
    {
        SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
        DestroyTemporaryRenderTexturePool();
        CameraGLESTest::TearDown();
    }

    GraphicsSettings* settings = nullptr;

    // The shader the default data's graphics settings name for motion
    // vectors, loaded with the programs of the given platform keyword, and
    // named by the settings here.
    Shader* UseDefaultDataMotionShader(const char* platformKeyword)
    {
        // Eight settings of {mode, shader file, shader path id}; motion vectors are the sixth.
        constexpr int32_t kDefaultResources = 3;
        const std::vector<uint8_t> stored = tools::GraphicsSettingsObject(0, 0, kDefaultResources).data;
        int32_t entry[2];
        int64_t pathID = 0;
        std::memcpy(entry, stored.data() + 5 * 16, sizeof entry);
        std::memcpy(&pathID, stored.data() + 5 * 16 + 8, sizeof pathID);
        EXPECT_EQ(entry[0], 1);
        EXPECT_EQ(entry[1], kDefaultResources);
        const tools::BuiltinShaderPlace* place = nullptr;
        for (const tools::BuiltinShaderPlace& p : tools::kBuiltinShaderPlaces)
            if (p.localID == pathID && std::string(p.file) == tools::kDefaultResourcesFile)
                place = &p;
        if (place == nullptr)
        {
            ADD_FAILURE() << "no built-in shader at " << pathID;
            return nullptr;
        }
        tools::ShaderAsset asset;
        std::string error;
        EXPECT_TRUE(tools::ReadShaderSource(tools::BuiltinShaderSourceFolder() + "/" + place->folder,
                                            tools::ShaderCodeForm::kBlob, asset, error))
            << error;
        GraphicsCaps& caps = GetGraphicsCaps();
        const char* saved = caps.shaderPlatformKeywords[0];
        caps.shaderPlatformKeywords[0] = platformKeyword;
        Shader* motion = ProduceShaderFromAsset(asset);
        caps.shaderPlatformKeywords[0] = saved;
        settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader.SetInstanceID(motion->GetInstanceID());
        return motion;
    }

    // A quad over the lower left quarter of the view, drawn in grey.
    GameObject* MakeQuad()
    {
        Shader* unlit = LoadGLESShaderFiles(
            "MotionVectorsGLES",
            {{"Test.shader",
              "Shader \"Test/Grey\" { SubShader { Pass { Cull Off " + GLESProgramsFromFile("grey.glsl") + " } } }"},
             {"grey.glsl", "#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
                           "in highp vec4 in_POSITION0;\n"
                           "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                           "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\n"
                           "layout(location = 0) out mediump vec4 SV_Target0;\n"
                           "void main() { SV_Target0 = vec4(0.5); }\n#endif\n"}});
        EXPECT_TRUE(unlit->IsSupported());
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        const Vector3f corners[] = {{-1, -1, 0}, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}};
        mesh->SetVertices(corners, 4);
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh->CreateMesh();
        GameObject* quad = MakeGameObject("quad", {MeshFilter::kClassID, MeshRenderer::kClassID});
        static_cast<MeshFilter*>(quad->QueryComponentExactClassID(MeshFilter::kClassID))->SetSharedMesh(mesh);
        auto* renderer = static_cast<MeshRenderer*>(quad->QueryComponentExactClassID(MeshRenderer::kClassID));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(Material::CreateMaterial(unlit, 0), 0);
        return quad;
    }

    // Renders a frame, keeps its matrices as the previous ones, lets move()
    // change the scene, renders again and reads the motion texture.
    void RenderTwoFrames(Camera& camera, const std::function<void()>& move)
    {
        camera.StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
        if (RendererScene* scene = GetRendererScene())
            scene->StorePreviousMatrices();
        camera.UpdatePreviousViewProjectionMatrix();
        move();
        camera.StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
    }

    // The published motion texture, read back as floats at the pixels.
    void ExpectMotion(const std::vector<MotionAt>& expected, const char* what)
    {
        const ShaderPropertySheet& globals = GetSharedPassContext()->m_Properties;
        FastPropertyName name;
        name.Init("_CameraMotionVectorsTexture");
        const int32_t offset = globals.GetTextureValueOffset(name);
        ASSERT_GE(offset, 0) << what;
        const TextureID id = globals.GetTextureEntryAt(offset).texID;
        RenderTexture* motion = nullptr;
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        Object::FindInstanceIDsOfType(RenderTexture::kClassID, ids);
        for (InstanceID instance : ids)
        {
            auto* texture = static_cast<RenderTexture*>(Object::IDToPointer(instance));
            if (texture != nullptr && texture->GetTextureID() == id)
                motion = texture;
        }
        ASSERT_NE(motion, nullptr) << what;
        ASSERT_TRUE(RenderTexture::SetActive(motion)) << what;
        for (const MotionAt& at : expected)
        {
            Image read(1, 1, kTexFormatRGBAFloat);
            ASSERT_TRUE(gles.device->ReadbackImage(read, at.x, at.y, 1, 1, 0, 0)) << what;
            const float* texel = reinterpret_cast<const float*>(read.GetImageData());
            EXPECT_NEAR(texel[0], at.dx, kMotionTolerance) << what << " at " << at.x << ", " << at.y;
            EXPECT_NEAR(texel[1], at.dy, kMotionTolerance) << what << " at " << at.x << ", " << at.y;
        }
        RenderTexture::SetActive(nullptr);
    }
};

// Both the GLES 3 and the GLES 2 programs of the shader build on Mesa's
// GLES 3 context.
TEST_F(MotionVectorsGLES, TheDefaultDataNamesASupportedShaderWithTheLoopsThreePasses)
{
    for (const char* keyword : {"gles3 ", "gles "})
    {
        SCOPED_TRACE(keyword);
        Shader* motion = UseDefaultDataMotionShader(keyword);
        ASSERT_NE(motion, nullptr);
        ASSERT_TRUE(motion->IsSupported());
        EXPECT_EQ(IsMotionVectorsSupported(), GetGraphicsCaps().renderTextureFormatSupported[13]);
        const Shadeform::SubShader& sub = motion->GetRuntimeShader()->GetSubShader(motion->GetActiveSubShaderIndex());
        ASSERT_EQ(sub.GetPassCount(), 3);
        // The object pass first; the two camera passes take no light mode.
        EXPECT_EQ(sub.GetPass(0).m_State.lightMode, kShaderLightModeMotionVectors);
        for (int32_t pass : {1, 2})
            EXPECT_NE(sub.GetPass(pass).m_State.lightMode, kShaderLightModeMotionVectors) << pass;
    }
}

// The view spans two units across 64 pixels: half a unit is a quarter of
// the screen. Pixel (8, 8) lies on the quad, (48, 48) on the background.
TEST_F(MotionVectorsGLES, TheTextureHoldsTheScreenSpaceOffsetOfEachMove)
{
    if (!GetGraphicsCaps().renderTextureFormatSupported[13])
        GTEST_SKIP() << "no two-channel half-float render textures";
    GameObject* quad = MakeQuad();
    struct Case
    {
        const char* what;
        Vector3f cameraMove, objectMove;
        std::vector<MotionAt> expected;
    };
    const Case cases[] = {
        {"still", {0, 0, 0}, {0, 0, 0}, {{8, 8, 0, 0}, {48, 48, 0, 0}}},
        {"camera half a unit right", {0.5f, 0, 0}, {0, 0, 0}, {{8, 8, -0.25f, 0}, {48, 48, -0.25f, 0}}},
        {"camera half a unit up", {0, 0.5f, 0}, {0, 0, 0}, {{48, 48, 0, -0.25f}}},
        {"quad half a unit right", {0, 0, 0}, {0.5f, 0, 0}, {{24, 8, 0.25f, 0}, {48, 48, 0, 0}}},
    };
    Camera* camera = MakeSquareViewCamera();
    camera->SetDepthTextureMode(5);
    RenderTexture* target = MakeDisplayTarget();
    ASSERT_TRUE(target->Create());
    camera->SetTargetTexture(target);
    Transform& eye = TransformOf(camera->GetGameObjectPtr());
    // The GLES 2 and 3 programs share their code.
    ASSERT_NE(UseDefaultDataMotionShader("gles3 "), nullptr);
    for (const Case& c : cases)
    {
        eye.SetPosition(Vector3f(0, 0, -5));
        TransformOf(quad).SetPosition(Vector3f(0, 0, 0));
        RenderTwoFrames(*camera,
                        [&]
                        {
                            eye.SetPosition(Vector3f(0, 0, -5) + c.cameraMove);
                            TransformOf(quad).SetPosition(c.objectMove);
                        });
        ExpectMotion(c.expected, c.what);
    }
    camera->SetTargetTexture(nullptr);
}
} // namespace
