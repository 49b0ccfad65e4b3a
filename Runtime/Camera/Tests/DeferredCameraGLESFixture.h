#pragma once

// Perspective cameras on the deferred rendering paths drawing a small scene
// on the GL device (Mesa) through the real camera path, with the built-in
// light shaders and volume meshes as the data tools make them. Test code
// only; a fixture derived from it names the scene's shader and the built-in
// light shader of its path.

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LegacyDeferredRenderLoop.h"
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

constexpr int32_t kDeferredCameraSize = 32;
constexpr int32_t kDeferredCameraExcludedLayer = 8;

// Programs of the test shaders: position only; the fragment part is given.
inline std::string DeferredCameraGLSL(const std::string& fragmentDeclarations, const std::string& fragmentBody)
{
    return "#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
           "in highp vec4 in_POSITION0;\n"
           "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
           "#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\n" +
           fragmentDeclarations + "void main() { " + fragmentBody + " }\n#endif\n";
}

// The texture ids of globals as the camera's final-pass event sees them: an
// explicit render puts the globals back afterwards.
struct DeferredCameraGlobalsCapture
{
    static constexpr const char* kNames[3] = {"_CameraDepthTexture", "_CameraNormalsTexture", "_LightBuffer"};
    static TextureID* Seen()
    {
        static TextureID ids[3] = {};
        return ids;
    }
    static TextureID SeenAs(const char* name)
    {
        for (int32_t i = 0; i < 3; ++i)
            if (std::string(kNames[i]) == name)
                return Seen()[i];
        return TextureID();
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
            for (int32_t i = 0; i < 3; ++i)
            {
                const int32_t offset = globals.GetTextureValueOffset(DeferredPropertyName(kNames[i]));
                Seen()[i] = offset >= 0 ? globals.GetTextureEntryAt(offset).texID : TextureID();
            }
        }
        if (Previous().runCameraEvent != nullptr)
            Previous().runCameraEvent(camera, event, queue);
    }
};

class DeferredCameraGLESTest : public CameraGLESTest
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
    void Start() override
    {
        CameraGLESTest::Start();
        if (HasFatalFailure())
            return;
        GraphicsCaps& caps = GetGraphicsCaps();
        savedDeferredCaps[0] = caps.hasDeferredShading;
        savedDeferredCaps[1] = caps.hasDeferredLighting;
        caps.hasDeferredShading = true;
        caps.hasDeferredLighting = true;
        CreateTemporaryRenderTexturePool();
        RenderLoopFunctions functions = GetRenderLoopFunctions();
        functions.doDeferredShadingLoop = &DoDeferredShadingLoop;
        functions.runPrepassRenderLoop = &RunPrepassRenderLoop;
        SetRenderLoopFunctions(&functions);
        DeferredCameraGlobalsCapture::Previous() = GetCameraRenderSetupHooks();
        CameraRenderSetupHooks hooks = GetCameraRenderSetupHooks();
        hooks.runCameraEvent = &DeferredCameraGlobalsCapture::Run;
        SetCameraRenderSetupHooks(&hooks);
        for (int32_t i = 0; i < 3; ++i)
            DeferredCameraGlobalsCapture::Seen()[i] = 0;

        // The built-in marking shader as the data tools store it.
        Shader* stencilWrite = LoadBuiltin("Internal-StencilWrite");
        ASSERT_NE(stencilWrite, nullptr);
        auto* mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID));
        mapper->m_Shaders.m_ObjectToName[PPtr<Shader>(stencilWrite)] = "Hidden/Internal-StencilWrite";
        mapper->m_Shaders.RebuildNameIndex();
        SetManagerInContext(ManagerContext::kScriptMapper, mapper);
        settings = static_cast<GraphicsSettings*>(Object::Produce(GraphicsSettings::kClassID));
        SetManagerInContext(ManagerContext::kGraphicsSettings, settings);

        // The volume meshes at the ids the built-in resource table gives them.
        persistent = std::make_unique<FakePersistentManager>(1 << 24);
        InitializeBuiltinResources();
        ASSERT_TRUE(MakeBuiltinVolumeMeshes());
        BuiltinTextures::Initialize(); // the light's attenuation table
    }
    void TearDown() override
    {
        if (!started)
        {
            CameraGLESTest::TearDown();
            return;
        }
        if (client != nullptr)
            client->FinishRendering();
        SetCameraRenderSetupHooks(&DeferredCameraGlobalsCapture::Previous());
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
        DestroyBuiltinResources();
        persistent.reset();
        BuiltinTextures::DestroyAll();
        DestroyTemporaryRenderTexturePool();
        GetGraphicsCaps().hasDeferredShading = savedDeferredCaps[0];
        GetGraphicsCaps().hasDeferredLighting = savedDeferredCaps[1];
        CameraGLESTest::TearDown();
    }

    static Shader* LoadBuiltin(const char* folder)
    {
        Shader* shader = ProduceBuiltinShader(folder);
        EXPECT_TRUE(shader != nullptr && shader->IsSupported()) << folder;
        return shader;
    }
    // Puts the built-in shader of the folder into the graphics settings' slot.
    void UseBuiltin(int32_t slot, const char* folder)
    {
        Shader* shader = LoadBuiltin(folder);
        ASSERT_NE(shader, nullptr);
        settings->GetBuiltinShaderSettings(slot).m_Shader.SetInstanceID(shader->GetInstanceID());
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

    // A plane at z = 0 from x0 to x1 and y -1.5 to 1.5, on the layer, drawn
    // with the scene shader.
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
        renderer->SetMaterial(Material::CreateMaterial(sceneShader, 0), 0);
    }

    // The scene seen from z = -5 (60 degrees, 32 x 32) on the path: a plane
    // on layer 0 over the left half, one on the excluded layer over the
    // right half, background above and below them; with light, a point
    // light of range 1.5 at (0, 0, -0.5) leaving out the excluded layer,
    // lighting a circle of radius 1.41 (7.8 pixels) around the middle of the
    // planes. The camera clears to blue.
    void RenderScene(int32_t path, bool light = true)
    {
        MakePlane(-3.0f, 0.0f, 0);
        MakePlane(0.0f, 3.0f, kDeferredCameraExcludedLayer);
        if (light)
        {
            LightData& point = registry.Add(kLightPoint, Vector3f(0, 0, -0.5f), 1.5f);
            point.cullingMask = ~(1u << kDeferredCameraExcludedLayer);
            point.intensity = 8.0f;
        }
        RenderCamera(path);
    }
    // The camera at z = -5 (60 degrees, 32 x 32) renders the scene on the
    // path into a render texture of its own, clearing to blue.
    void RenderCamera(int32_t path)
    {
        MakeCamera(path);
        camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
    }
    // The camera and its target of RenderCamera, not rendered yet.
    void MakeCamera(int32_t path)
    {
        GameObject* eye = MakeGameObject("camera", {Camera::kClassID});
        TransformOf(eye).SetPosition(Vector3f(0, 0, -5));
        camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
        camera->SetNear(1.0f);
        camera->SetFar(20.0f);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
        camera->SetRenderingPathSetting(path);
        if (prepareCamera != nullptr)
            prepareCamera(*camera);
        target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        target->ResetToDefaults();
        target->SetWidth(kDeferredCameraSize);
        target->SetHeight(kDeferredCameraSize);
        target->SetDepthFormat(kRTDepth24Stencil);
        ASSERT_TRUE(target->Create());
        camera->SetTargetTexture(target);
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
    GraphicsSettings* settings = nullptr;
    Shader* sceneShader = nullptr;
    void (*prepareCamera)(Camera& camera) = nullptr; // before the render
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    bool savedDeferredCaps[2] = {};
};
